/*
 * Downloads a URL over HTTPRequest with up to Attempts tries, either stepwise (Start, then Poll
 * until it reports finished) or blocking (Fetch, Probe, Get). Every path shares the single
 * mRequest, so starting a new transfer discards the previous request and the data it handed out.
 * Start resets the attempt count and the received total, NewRequest turns the bytes still allowed
 * into each attempt's cap, and Poll retires one attempt per finished request. Get and Probe reuse
 * the same target and request state but leave the attempt count alone.
 */
#include "updater/content/FileTransfer.h"

#include "updater/network/HTTPConnection.h"
#include "updater/network/HTTPRequest.h"
#include "updater/network/ServerAddress.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace Updater
{

namespace
{

void Sleep(int milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

}

FileTransfer::FileTransfer()
{
    ReadProxySettings(mProxy);
}

FileTransfer::~FileTransfer() = default;

bool FileTransfer::SetTarget(const Wm3::String& url)
{
    ServerAddress address;
    if (!SplitServerAddress(url.GetText(), address))
    {
        return false;
    }
    mHost = address.mHost.c_str();
    mPath = address.mPath.c_str();
    mPort = address.mPort;
    mSecure = address.mSecure;
    return true;
}

bool FileTransfer::Start(const Wm3::String& url, const Wm3::String& body)
{
    // The old request and attempts go first, so a bad address leaves nothing to poll and Poll
    // reports finished without data.
    mRequest.reset();
    mAttemptsLeft = 0;
    if (!SetTarget(url))
    {
        return false;
    }
    mBody = body;
    mAttemptsLeft = Attempts;
    mReceived = 0;
    return true;
}

void FileTransfer::NewRequest()
{
    // The cap is what the earlier attempts left, at least 1, so a spent budget still refuses any
    // real reply: a 1,048,576-byte limit after 48,576 received gives 1,000,000. A limit of 0 is
    // passed on as 0.
    const std::int64_t cap = mMaxReplySize > 0 ? std::max<std::int64_t>(mMaxReplySize - mReceived, 1) : 0;
    mRequest = std::make_unique<HTTPRequest>(mHost, mPort, mPath, mBody, mProxy, true, mSecure, cap);
}

bool FileTransfer::Poll(bool& ok, char*& data, int& length, std::chrono::steady_clock::time_point until)
{
    ok = false;
    // Covers a failed Start and a Poll without Start: finished, ok false.
    if (mAttemptsLeft <= 0)
    {
        return true;
    }
    if (!mRequest)
    {
        NewRequest();
    }
    if (!mRequest->Update(until))
    {
        return false;
    }
    // Added only once an attempt has finished, so the next NewRequest cap subtracts it.
    mReceived += mRequest->GetReceivedCount();
    const int status = mRequest->GetStatus();
    // A 200 reply with an empty body does not count as success and is retried like any other
    // failure.
    if (mRequest->GetLength() > 0 && status == 200)
    {
        data = mRequest->GetData();
        length = mRequest->GetLength();
        ok = true;
    }
    // A 404 or a refused reply cannot improve on retry; zeroing here makes the decrement below end
    // the transfer at once.
    if (status == 404 || mRequest->IsReplyRefused())
    {
        mAttemptsLeft = 0;
    }
    // From 3 attempts, the third failure reaches 0 and Poll reports finished with ok false.
    --mAttemptsLeft;
    if (ok || mAttemptsLeft <= 0)
    {
        return true;
    }
    // The next Poll builds a fresh request for the next attempt.
    mRequest.reset();
    return false;
}

bool FileTransfer::IsReplyRefused() const
{
    return mRequest && mRequest->IsReplyRefused();
}

std::int64_t FileTransfer::GetReceivedCount() const
{
    return mReceived;
}

bool FileTransfer::Fetch(const Wm3::String& url, const Wm3::String& body, char*& data, int& length)
{
    if (!Start(url, body))
    {
        return false;
    }
    bool ok = false;
    // Poll is called with no wait, so the 10 ms sleep paces the loop.
    while (!Poll(ok, data, length))
    {
        Sleep(PollIntervalMs);
    }
    return ok;
}

bool FileTransfer::Probe(const Wm3::String& url)
{
    for (int attempt = 0; attempt < Attempts; ++attempt)
    {
        const HTTPRequest* request = Get(url);
        // A null request means the address did not split; retrying cannot help.
        if (!request)
        {
            return false;
        }
        if (request->GetStatus() == 200)
        {
            return true;
        }
        // Any other status, including a failed request, uses up one of the Attempts tries.
        if (request->GetStatus() == 404)
        {
            return false;
        }
    }
    return false;
}

HTTPRequest* FileTransfer::Get(const Wm3::String& url)
{
    mRequest.reset();
    if (!SetTarget(url))
    {
        return nullptr;
    }
    // Get always sends an empty body and restarts the received total, but leaves mAttemptsLeft as
    // it was.
    mBody = Wm3::String();
    mReceived = 0;
    NewRequest();
    for (;;)
    {
        const bool done = mRequest->Update();
        const int status = mRequest->GetStatus();
        // A redirect status (301, 302) or no status yet keeps the loop going; any other status
        // ends it even before the body is read.
        if (done || (status != 0 && status != 301 && status != 302))
        {
            break;
        }
        Sleep(PollIntervalMs);
    }
    // The connection is closed only on a request that did not fail.
    if (!mRequest->IsFailed())
    {
        mRequest->GetConnection()->Close();
    }
    return mRequest.get();
}

}
