#pragma once

#include <string>
#include <sys/types.h>

// A virtual X server of the test's own on a display number the server picks
// itself (so parallel tests never collide), 1024 x 768 at 24 bits. It is stopped
// when the object goes.
class XvfbServer
{
public:
    XvfbServer();
    ~XvfbServer();
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    bool IsRunning() const { return mProcess > 0; }
    // Why the server is not running.
    const std::string& GetError() const { return mError; }
    // ":<number>".
    const std::string& GetName() const { return mName; }

private:
    pid_t mProcess = -1;
    std::string mName;
    std::string mError;
};

// Skips the test, saying why, when the server did not start.
#define SKIP_WITHOUT_XVFB(server) \
    if (!(server).IsRunning()) \
    GTEST_SKIP() << "Xvfb could not be started: " << (server).GetError()
