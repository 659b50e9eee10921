#pragma once

#include "support/TestData.h"

#include <filesystem>
#include <string>
#include <vector>

namespace UpdaterTest
{

// The test HTTP server (tests/data/updater/http_server.py) as a process of its own
// on a free loopback port, for the lifetime of the object. Serving: files below the
// root, the behaviours its "/_..." paths ask for, and a log of the requests.
// Recording: the exact bytes of every request, answered "200 ok".
class HttpFixtureServer
{
public:
    enum class Mode
    {
        Serve,
        Record
    };

    // The folder is the root served, or where requests are recorded.
    explicit HttpFixtureServer(const std::filesystem::path& folder, Mode mode = Mode::Serve);
    ~HttpFixtureServer();
    HttpFixtureServer(const HttpFixtureServer&) = delete;
    HttpFixtureServer& operator=(const HttpFixtureServer&) = delete;

    int GetPort() const { return mPort; }
    // "127.0.0.1:" and the port.
    std::string GetAddress() const;
    // Serving: the request targets so far, in order, each "METHOD target".
    std::vector<std::string> Requests() const;
    // Serving: the bodies of the POST requests so far, in order.
    std::vector<std::string> PostBodies() const;
    // Recording: the bytes of request n (from 1); empty when it has not come.
    std::string RecordedRequest(int n) const;

    // A loopback port where nothing listens: connects to it are refused.
    static int ClosedPort();

private:
    std::filesystem::path mFolder;
    TestSupport::TempDir mScratch;
    int mProcessId = 0;
    int mPort = 0;
};

}
