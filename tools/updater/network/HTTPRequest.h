#pragma once

#include "foundation/core/String.h"
#include "updater/foundation/BlockAllocator.h"

#include <chrono>
#include <cstdint>
#include <memory>

namespace Updater
{

class HTTPConnection;
class ReplySink;
struct ProxySettings;

// One transfer (target, body, proxy), polled by its owner until it is done. In
// non-blocking mode nothing waits on the network; in blocking mode the constructor
// returns once the request is sent. The owner then reads the status and the data
// and deletes the request.
class HTTPRequest
{
public:
    // A GET for an empty body, else a POST. Secure: over TLS ("https"). A reply
    // above the size cap (0: the process's, HttpSettings) brings no data.
    HTTPRequest(const Wm3::String& host, int port, const Wm3::String& path, const Wm3::String& body,
        const ProxySettings& proxy, bool nonBlocking, bool secure = false, std::int64_t maxBodySize = 0);
    ~HTTPRequest();
    HTTPRequest(const HTTPRequest&) = delete;
    HTTPRequest& operator=(const HTTPRequest&) = delete;

    // Moves the transfer on; answers whether it is done. Until the given time it
    // waits for data and reads while it comes (HTTPConnection::Poll).
    bool Update(std::chrono::steady_clock::time_point until = {});
    // The connection could not be made, or the request not sent.
    bool IsFailed() const;
    // The reply was dropped for its size, for want of memory or by the sink;
    // asking again would bring the same.
    bool IsReplyRefused() const;
    // The bodies of 200 replies go to the sink as they arrive, none of them held
    // (GetData stays null); set before the first Update. The sink outlives the
    // request.
    void SetReplySink(ReplySink* sink);
    // The body of a 200 reply once done; null when there is none.
    char* GetData();
    // The byte count of that body, held or given to the sink; 0 until done.
    int GetLength() const;
    HTTPConnection* GetConnection() const { return mConnection.get(); }
    int GetStatus() const;
    void GetReplyText(Wm3::String& text) const;
    int GetReceivedCount() const;
    int GetContentLength() const;

private:
    std::unique_ptr<HTTPConnection> mConnection;
    Wm3::ByteBuffer mData;
    bool mDone = false;
};

}
