#pragma once

#include "updater/foundation/BlockAllocator.h"
#include "updater/network/Connection.h"
#include "updater/network/ReplySink.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Updater
{

// One HTTP transfer at a time to the connection's target, moved on by polling so
// that no call waits on the network (except Request in blocking mode, which waits
// until the request is sent). The transport is libcurl; what goes on the wire is
// fixed here:
//
//   GET:  "GET " target " HTTP/1.0\r\nHost: " host port "\r\n\r\n"
//   POST: "POST " target (keep alive ? " HTTP/1.1" : " HTTP/1.0") "\r\nHost: " host port
//         "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " N
//         "\r\n\r\n" body
//
// where port is empty for the scheme's own port and ":" + port otherwise, and the
// target is the path, or "http://" host port path through a proxy and for a
// keep-alive POST. A login for the proxy adds its authorization line. Bytes of the
// path below '!' or above '~' are percent-encoded.
//
// Replies: 200 gives the body (room for its Content-Length, within the size cap,
// is reserved as address space), or hands it to the reply sink as it arrives,
// holding none of it; 301 and 302 are followed here (SetUrl) up to the redirect
// cap of HttpSettings, their bodies counted against the size cap with the
// reply's; any other status ends the transfer with no data and the
// status readable. A reply cut short (fewer bytes than its Content-Length, a
// broken chunk, a closed, silent or slow connection, the deadline) ends it with no
// data; so does a body above the size cap, one there is no memory for or one the
// sink does not take, which is refused (IsReplyRefused): asking again would bring
// the same. A redirect keeps the old query only on the same host, port and
// scheme: another server never learns what the query carried. A proxy that cannot
// be reached is given up for the life of the connection and the connect is tried
// once directly. Log lines go to the "net" channel; the limits are HttpSettings'.
class HTTPConnection : public Connection
{
public:
    HTTPConnection(bool keepAlive, bool nonBlocking);
    ~HTTPConnection() override;

    // Starts a GET (empty body) or a POST of the body. False when a request is
    // outstanding or the transfer cannot be started (state 13).
    bool Request(const Wm3::String& body);
    // Moves the transfer on; true once it has ended, well or not (and when there is
    // none). The output then holds the body of a 200 reply and is emptied
    // otherwise. Until the given time the call waits on the transfer's sockets and
    // reads while data comes, so that a transfer moves at the line's speed; by
    // default it reads what has arrived and returns.
    bool Poll(Wm3::ByteBuffer& output, std::chrono::steady_clock::time_point until = {});
    // Stops any transfer; state 0.
    void Close();

    // The status of the last reply; 0 before one.
    int GetStatus() const { return mStatus; }
    // The reply's text beside its body: always empty.
    void GetReplyText(Wm3::String& text) const;
    // Bytes received for the current request, headers included: its reply and
    // those of the redirects before it.
    int GetReceivedCount() const { return mReceivedCount; }
    // The reply's Content-Length, or the body bytes received so far without one.
    int GetContentLength() const;
    bool IsProxyFailed() const { return mProxyFailed; }
    // The last reply was dropped for its size, for want of memory or by the sink.
    bool IsReplyRefused() const { return mTooLarge || mOutOfMemory || mSinkRefused; }
    // A size cap for the replies of this connection below the process's
    // (HttpSettings); 0 keeps the process's.
    void SetMaxBodySize(std::int64_t size) { mMaxBodySize = size; }
    // Where the bodies of 200 replies go from now on instead of the output (null:
    // the output); the sink outlives the transfer.
    void SetReplySink(ReplySink* sink) { mSink = sink; }
    // The body bytes of the last reply that ended well (in the output or the
    // sink); 0 for any other end.
    std::int64_t GetDeliveredLength() const { return mDeliveredLength; }

private:
    // Configures the transfer for the target and starts it; false (state 13) when
    // it cannot be started.
    bool Start();
    // Ends the finished transfer with libcurl's result; true when it has ended,
    // false when a redirect or a direct attempt has started another.
    bool Finish(int result, Wm3::ByteBuffer& output);
    // Takes a redirect's location as the new target and starts it; false when the
    // location is refused or the transfer cannot start.
    bool SetUrl(const Wm3::String& location);
    bool UsesProxy() const;
    std::int64_t MaxBodySize() const;
    void StopTransfer();
    // Ends the transfer without data: state 0 (13 when failed).
    bool EndWithoutData(Wm3::ByteBuffer& output, bool failed);

    static std::size_t OnHeader(char* bytes, std::size_t size, std::size_t count, void* connection);
    static std::size_t OnBody(char* bytes, std::size_t size, std::size_t count, void* connection);
    static int OnRequestReady(void* connection, char*, char*, int, int);

    void* mMulti = nullptr;
    void* mEasy = nullptr;
    void* mHeaderList = nullptr;
    bool mKeepAlive;
    bool mNonBlocking;
    bool mRunning = false;
    bool mThroughProxy = false;
    bool mProxyFailed = false;
    bool mTooLarge = false;
    bool mOutOfMemory = false;
    bool mSinkRefused = false;
    // Begin was called for the current reply's body.
    bool mSinkBegun = false;
    ReplySink* mSink = nullptr;
    std::int64_t mDeliveredLength = 0;
    int mRedirects = 0;
    std::int64_t mMaxBodySize = 0;
    Wm3::String mBody;
    Wm3::ByteBuffer mReplyBody;
    int mStatus = 0;
    std::int64_t mDeclaredLength = -1;
    std::int64_t mBodyLength = 0;
    // The body bytes of the redirects' replies before the current one: the size cap
    // holds for the request as a whole.
    std::int64_t mEarlierBodyLength = 0;
    Wm3::String mLocation;
    int mReceivedCount = 0;
    std::chrono::steady_clock::time_point mLastActivity;
};

}
