#pragma once

#include "foundation/core/String.h"
#include "updater/network/ProxySettings.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace Updater
{

class HTTPRequest;

// A small retrying download over HTTPRequest: up to three attempts per target, a
// 404 or a reply refused for its size ends them at once. Addresses are "[http://|https://]host[:port]/path" (the
// scheme compared ignoring case; "https" goes over TLS); a port below 1 is the
// scheme's own. The proxy is the user's, read at construction.
//
// The data that Poll and Fetch hand out belongs to the current request and stays
// valid until the transfer starts another one or is destroyed.
class FileTransfer
{
public:
    FileTransfer();
    virtual ~FileTransfer();
    FileTransfer(const FileTransfer&) = delete;
    FileTransfer& operator=(const FileTransfer&) = delete;

    // Sets the target and body (empty: a GET, else a POST) and three attempts;
    // false, with no attempt left, when the address has no host and path.
    bool Start(const Wm3::String& url, const Wm3::String& body);
    // Moves the transfer on, waiting for data and reading while it comes until the
    // given time (by default not at all); true once it has finished, ok then
    // telling whether data holds the body of a 200 reply of at least one byte.
    bool Poll(bool& ok, char*& data, int& length, std::chrono::steady_clock::time_point until = {});
    // Start and Poll every 10 ms until finished; true when data was received.
    bool Fetch(const Wm3::String& url, const Wm3::String& body, char*& data, int& length);
    // Whether the address answers 200, asking up to three times (not after a 404).
    bool Probe(const Wm3::String& url);
    // Asks for the address until its status has come, then closes the connection;
    // null when the address has no host and path. The request belongs to the
    // transfer.
    HTTPRequest* Get(const Wm3::String& url);

    const Wm3::String& GetHost() const { return mHost; }
    int GetPort() const { return mPort; }
    const Wm3::String& GetPath() const { return mPath; }
    bool IsSecure() const { return mSecure; }
    int GetAttemptsLeft() const { return mAttemptsLeft; }
    // The last reply was dropped for its size or for want of memory.
    bool IsReplyRefused() const;
    // The bytes the attempts since Start have received, headers included.
    std::int64_t GetReceivedCount() const;
    // The attempts since Start together may bring this many bytes: a reply above
    // what the earlier ones left brings no data (0: the process's cap of any
    // reply, HttpSettings).
    void SetMaxReplySize(std::int64_t size) { mMaxReplySize = size; }

    static constexpr int Attempts = 3;
    static constexpr int PollIntervalMs = 10;

private:
    // Splits the address into host, port and path; false without a host and path.
    bool SetTarget(const Wm3::String& url);
    void NewRequest();

    std::unique_ptr<HTTPRequest> mRequest;
    ProxySettings mProxy;
    Wm3::String mHost;
    int mPort = 0;
    Wm3::String mPath;
    bool mSecure = false;
    Wm3::String mBody;
    int mAttemptsLeft = 0;
    std::int64_t mMaxReplySize = 0;
    // What the finished attempts since Start received.
    std::int64_t mReceived = 0;
};

}
