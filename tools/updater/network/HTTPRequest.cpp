/*
 * Wraps one HTTPConnection without keep-alive as a single request: the constructor sets target,
 * proxy and size cap and sends at once, Update polls until the connection reports an end, and the
 * getters read the status from the connection and the body from mData, which Poll fills.
 */
#include "updater/network/HTTPRequest.h"

#include "updater/network/HTTPConnection.h"

#include <algorithm>
#include <cstdint>

namespace Updater
{

HTTPRequest::HTTPRequest(const Wm3::String& host, int port, const Wm3::String& path, const Wm3::String& body,
    const ProxySettings& proxy, bool nonBlocking, bool secure, std::int64_t maxBodySize)
    : mConnection(std::make_unique<HTTPConnection>(false, nonBlocking))
{
    mConnection->SetTarget(host, port, path, secure);
    mConnection->SetProxy(proxy);
    mConnection->SetMaxBodySize(maxBodySize);
    // A request that cannot start counts as done at once, so Update never polls it and IsFailed
    // then reports state 13.
    mDone = !mConnection->Request(body);
}

HTTPRequest::~HTTPRequest() = default;

bool HTTPRequest::Update(std::chrono::steady_clock::time_point until)
{
    if (!mDone && mConnection->Poll(mData, until))
    {
        mDone = true;
    }
    return mDone;
}

bool HTTPRequest::IsFailed() const
{
    return mConnection->GetState() == 13;
}

bool HTTPRequest::IsReplyRefused() const
{
    return mConnection->IsReplyRefused();
}

void HTTPRequest::SetReplySink(ReplySink* sink)
{
    mConnection->SetReplySink(sink);
}

int HTTPRequest::GetLength() const
{
    if (!mDone)
    {
        return 0;
    }
    // A delivered length above INT32_MAX is reported as INT32_MAX.
    return static_cast<int>(std::min<std::int64_t>(mConnection->GetDeliveredLength(), INT32_MAX));
}

char* HTTPRequest::GetData()
{
    // Null rather than a pointer into an empty buffer, which is what a failed reply or one given
    // to the sink leaves.
    return mData.empty() ? nullptr : mData.data();
}

int HTTPRequest::GetStatus() const
{
    return mConnection->GetStatus();
}

void HTTPRequest::GetReplyText(Wm3::String& text) const
{
    mConnection->GetReplyText(text);
}

int HTTPRequest::GetReceivedCount() const
{
    return mConnection->GetReceivedCount();
}

int HTTPRequest::GetContentLength() const
{
    return mConnection->GetContentLength();
}

}
