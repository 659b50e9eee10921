/*
 * Runs one HTTP GET or POST per Request through libcurl's multi interface, so that Poll can
 * advance it in slices up to a time point. Start builds a fresh transfer from the Connection
 * target, with URL, request target, headers, limits, proxy and callbacks. OnHeader, OnBody and
 * OnRequestReady record the status, the length, the Location and the body bytes, and move the
 * state to 5. Poll passes each finished transfer to Finish, which delivers a 200 body, follows
 * 301/302 through SetUrl, retries directly after a proxy connect failure, or ends through
 * EndWithoutData. mRunning marks the easy handle as added to the multi handle.
 */
#include "updater/network/HTTPConnection.h"

#include "foundation/logging/LogChannel.h"
#include "updater/network/HttpSettings.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>

namespace Updater
{

namespace
{

// The members keep libcurl handles as untyped pointers, and these casts give them back their
// types.
CURLM* Multi(void* handle)
{
    return static_cast<CURLM*>(handle);
}

CURL* Easy(void* handle)
{
    return static_cast<CURL*>(handle);
}

void InitializeLibrary()
{
    // call_once runs libcurl's global setup once per process, however many connections are built
    // and from whichever thread.
    static std::once_flag sOnce;
    std::call_once(sOnce, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Host names, IPv4 and bracketless IPv6 addresses: nothing that could change
// what the address means.
bool IsPlainHost(const std::string& host)
{
    // Only letters, digits, '-', '.', '_' and ':' pass, so a name with '/', '@', spaces or
    // brackets never reaches a URL; an empty name fails too.
    return !host.empty() && std::all_of(host.begin(), host.end(), [](unsigned char character) {
        return std::isalnum(character) || character == '-' || character == '.' || character == '_' || character == ':';
    });
}

std::string HostForUrl(const std::string& host)
{
    // Only an IPv6 address has a colon here, and a URL needs it in brackets: "::1" becomes
    // "[::1]".
    return host.find(':') != std::string::npos ? "[" + host + "]" : host;
}

std::string EncodedPath(const char* path)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char* at = path; *at; ++at)
    {
        const auto byte = static_cast<unsigned char>(*at);
        // Spaces, control bytes, DEL and bytes above '~' are percent-encoded: "/a b" becomes
        // "/a%20b", and byte 0xC3 becomes "%C3". Every other character, '%' and '?' included,
        // passes unchanged.
        if (byte <= ' ' || byte > '~')
        {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 15];
        }
        else
        {
            encoded += static_cast<char>(byte);
        }
    }
    return encoded;
}

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const std::size_t length = std::char_traits<char>::length(prefix);
    return text.size() >= length && std::equal(prefix, prefix + length, text.begin(), [](char left, char right) {
        return std::tolower(static_cast<unsigned char>(left)) == std::tolower(static_cast<unsigned char>(right));
    });
}

bool IsConnectFailure(CURLcode result)
{
    // Used only while the state is still 2, where every error except a send failure counts as not
    // reaching the server.
    return result != CURLE_OK && result != CURLE_SEND_ERROR;
}

}

HTTPConnection::HTTPConnection(bool keepAlive, bool nonBlocking)
    : mKeepAlive(keepAlive), mNonBlocking(nonBlocking)
{
    InitializeLibrary();
}

HTTPConnection::~HTTPConnection()
{
    // The transfer leaves the multi handle before either handle is cleaned up.
    Close();
    if (mEasy)
    {
        curl_easy_cleanup(Easy(mEasy));
    }
    if (mMulti)
    {
        curl_multi_cleanup(Multi(mMulti));
    }
    curl_slist_free_all(static_cast<curl_slist*>(mHeaderList));
}

std::int64_t HTTPConnection::MaxBodySize() const
{
    const std::int64_t process = HttpSettings::Get().mMaxBodySize;
    // A connection's own cap can only narrow the process cap: 1000 against 5000 gives 1000, while
    // 0 or less falls back to 5000.
    return mMaxBodySize > 0 ? std::min(mMaxBodySize, process) : process;
}

void HTTPConnection::GetReplyText(Wm3::String& text) const
{
    text = Wm3::String();
}

int HTTPConnection::GetContentLength() const
{
    if (mDeclaredLength >= 0)
    {
        // A declared Content-Length wins, clipped so that 3000000000 gives 2147483647; without one
        // (-1), the bytes counted so far are used.
        return static_cast<int>(std::min<std::int64_t>(mDeclaredLength, INT32_MAX));
    }
    return static_cast<int>(mBodyLength);
}

bool HTTPConnection::Request(const Wm3::String& body)
{
    if (mRunning)
    {
        return false;
    }
    mBody = body;
    // The size cap spans a request's whole redirect chain, so the redirect count and the earlier
    // redirect bodies start over here.
    mRedirects = 0;
    mReceivedCount = 0;
    mEarlierBodyLength = 0;
    if (!Start())
    {
        return false;
    }
    if (!mNonBlocking)
    {
        // The blocking form returns once the request is on its way.
        int running = 1;
        // Loops until OnRequestReady sets state 5 or libcurl has nothing running, waiting at most
        // 100 ms between steps. A transfer that ended here is still read by the next Poll.
        while (mState == 2 && running > 0)
        {
            curl_multi_perform(Multi(mMulti), &running);
            if (mState == 2 && running > 0)
            {
                curl_multi_poll(Multi(mMulti), nullptr, 0, 100, nullptr);
            }
        }
    }
    return true;
}

bool HTTPConnection::UsesProxy() const
{
    // Request does not reset mProxyFailed, so after one proxy connect failure this connection goes
    // direct.
    return mProxy.IsSet() && !mProxyFailed && !mProxy.Bypasses(mHost.GetText());
}

bool HTTPConnection::Start()
{
    Wm3::LogChannel& log = Wm3::LogChannel::GetNet();
    const HttpSettings& settings = HttpSettings::Get();
    if (settings.IsPastDeadline())
    {
        log.Error("HTTPConnection: the update's time is up, no transfer starts");
        mState = 13;
        return false;
    }
    const std::string host(mHost.GetText());
    mThroughProxy = UsesProxy();
    // Checked before any handle exists: a bad host or a port outside 1..65535 fails at once with
    // state 13.
    if (!IsPlainHost(host) || (mThroughProxy && !IsPlainHost(mProxy.mHost)) || mPort <= 0 || mPort > 65535)
    {
        log.Error("HTTPConnection::SocketOpen: Error, could not resolve host");
        mState = 13;
        return false;
    }
    if (!mMulti)
    {
        mMulti = curl_multi_init();
        mEasy = curl_easy_init();
        if (!mMulti || !mEasy)
        {
            log.Error("HTTPConnection::SocketOpen: Error, socket creation failed");
            mState = 13;
            return false;
        }
    }
    CURL* easy = Easy(mEasy);
    // The reset drops every option of the previous transfer, callbacks and headers included, so
    // each Start sets all of them again.
    curl_easy_reset(easy);
    curl_slist_free_all(static_cast<curl_slist*>(mHeaderList));
    mHeaderList = nullptr;

    const std::string scheme = mSecure ? "https://" : "http://";
    const int ownPort = mSecure ? 443 : 80;
    const std::string portPart = mPort == ownPort ? std::string() : ":" + std::to_string(mPort);
    const std::string path = EncodedPath(mPath.GetText());
    const bool post = !mBody.IsEmpty();
    // A proxy sees the absolute form, except for TLS, which it only tunnels.
    const bool absolute = (mThroughProxy && !mSecure) || (post && mKeepAlive);
    const std::string target = absolute ? scheme + HostForUrl(host) + portPart + path : path;
    // libcurl connects to this URL, while CURLOPT_REQUEST_TARGET puts the real target into the
    // request line; without a proxy that target is just the encoded path.
    const std::string url = scheme + HostForUrl(host) + ":" + std::to_string(mPort) + "/";

    curl_slist* headers = nullptr;
    // A header with nothing after the colon removes the one libcurl would add, so no Accept,
    // Expect or Proxy-Connection line is sent.
    for (const char* line : {"Accept:", "Expect:", "Proxy-Connection:"})
    {
        headers = curl_slist_append(headers, line);
    }
    if (post)
    {
        headers = curl_slist_append(headers, "Content-Type: application/x-www-form-urlencoded");
    }
    mHeaderList = headers;

    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_REQUEST_TARGET, target.c_str());
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // libcurl never follows a redirect; Finish and SetUrl handle redirects with their own limit
    // and query rule.
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, 512L * 1024);
    curl_easy_setopt(easy, CURLOPT_HTTP_VERSION, post && mKeepAlive ? CURL_HTTP_VERSION_1_1 : CURL_HTTP_VERSION_1_0);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(settings.mConnectTimeoutMs));
    // The connect time bounds the name lookup too: a transfer that ends during
    // one leaves libcurl's resolver thread to finish alone instead of waiting for
    // it.
    curl_easy_setopt(easy, CURLOPT_QUICK_EXIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, static_cast<long>(settings.mLowSpeedLimit));
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings.mLowSpeedTime));
    // The budget left after earlier redirect bodies, at least 1, because libcurl reads 0 as no
    // limit: a cap of 1000 with 1000 already received gives 1.
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE,
        static_cast<curl_off_t>(std::max<std::int64_t>(MaxBodySize() - mEarlierBodyLength, 1)));
    // The empty NOPROXY, and the empty proxy on the direct path, keep libcurl from taking proxies
    // from the environment, so ProxySettings alone decides.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, "");
    if (mThroughProxy)
    {
        const std::string proxy = "http://" + HostForUrl(mProxy.mHost) + ":" + std::to_string(mProxy.mPort);
        curl_easy_setopt(easy, CURLOPT_PROXY, proxy.c_str());
        if (!mProxy.mLogin.empty())
        {
            curl_easy_setopt(easy, CURLOPT_PROXYUSERPWD, mProxy.mLogin.c_str());
        }
        log.Info("HTTPConnection::SocketOpen: Proxy %s:%d", mProxy.mHost.c_str(), mProxy.mPort);
    }
    else
    {
        curl_easy_setopt(easy, CURLOPT_PROXY, "");
    }
    if (post)
    {
        // The size is set before COPYPOSTFIELDS so that libcurl copies exactly that many bytes of
        // the body.
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(mBody.GetLength()));
        curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, mBody.GetText());
    }
    else
    {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &HTTPConnection::OnHeader);
    // Every callback gets this connection, so it must stay in place while a transfer runs.
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &HTTPConnection::OnBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(easy, CURLOPT_PREREQFUNCTION, &HTTPConnection::OnRequestReady);
    curl_easy_setopt(easy, CURLOPT_PREREQDATA, this);

    // Results of the last transfer are cleared before the handle is added, since the callbacks may
    // run from the first perform on.
    mReplyBody.clear();
    mStatus = 0;
    mDeclaredLength = -1;
    mBodyLength = 0;
    mLocation = Wm3::String();
    mTooLarge = false;
    mOutOfMemory = false;
    mSinkRefused = false;
    mSinkBegun = false;
    mDeliveredLength = 0;
    if (curl_multi_add_handle(Multi(mMulti), easy) != CURLM_OK)
    {
        log.Error("HTTPConnection::SocketOpen: Error, socket creation failed");
        mState = 13;
        return false;
    }
    mRunning = true;
    mState = 2;
    mLastActivity = std::chrono::steady_clock::now();
    return true;
}

bool HTTPConnection::Poll(Wm3::ByteBuffer& output, std::chrono::steady_clock::time_point until)
{
    while (mRunning)
    {
        int running = 0;
        curl_multi_perform(Multi(mMulti), &running);
        int waiting = 0;
        while (CURLMsg* message = curl_multi_info_read(Multi(mMulti), &waiting))
        {
            // A redirect or a direct attempt goes on in a new transfer.
            if (message->msg == CURLMSG_DONE && message->easy_handle == Easy(mEasy) &&
                Finish(message->data.result, output))
            {
                return true;
            }
        }
        const auto now = std::chrono::steady_clock::now();
        const HttpSettings& settings = HttpSettings::Get();
        // Silence counts only once the request is out (state 5); before that, the connect timeout
        // applies.
        if (mState == 5 && now - mLastActivity > std::chrono::milliseconds(settings.mSilenceTimeoutMs))
        {
            Wm3::LogChannel::GetNet().Error("HTTPConnection: no data for %d ms, closing", settings.mSilenceTimeoutMs);
            return EndWithoutData(output, false);
        }
        if (now >= settings.mDeadline)
        {
            Wm3::LogChannel::GetNet().Error("HTTPConnection: the update's time is up, closing");
            return EndWithoutData(output, false);
        }
        // Time is up for this call but not for the transfer: false means unfinished, and output is
        // untouched.
        if (now >= until)
        {
            return false;
        }
        // Rounded up so the wait never ends just short of until, and clipped to fit
        // curl_multi_poll's int.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
        curl_multi_poll(Multi(mMulti), nullptr, 0, static_cast<int>(std::min<long long>(left, INT32_MAX)), nullptr);
    }
    return true;
}

bool HTTPConnection::Finish(int resultCode, Wm3::ByteBuffer& output)
{
    Wm3::LogChannel& log = Wm3::LogChannel::GetNet();
    const auto result = static_cast<CURLcode>(resultCode);
    // State 2 at the end means libcurl stopped before OnRequestReady ran, that is, while
    // connecting.
    const bool connecting = mState == 2;
    StopTransfer();
    if (result == CURLE_OK)
    {
        if (mStatus == 200)
        {
            // The body is handed over by swap, without a copy. With a sink the body stays empty,
            // and only mDeliveredLength gives its size.
            output.swap(mReplyBody);
            mReplyBody = Wm3::ByteBuffer();
            mDeliveredLength = mBodyLength;
            mState = mKeepAlive ? 1 : 0;
            return true;
        }
        if (mStatus == 301 || mStatus == 302)
        {
            log.Info("HTTPConnection: HTTP Response code %i", mStatus);
            if (++mRedirects > HttpSettings::Get().mMaxRedirects)
            {
                log.Error("HTTPConnection: more than %d redirects, giving up", HttpSettings::Get().mMaxRedirects);
                return EndWithoutData(output, false);
            }
            mEarlierBodyLength += mBodyLength;
            if (SetUrl(mLocation))
            {
                // false means a new transfer is running, and Poll keeps going.
                return false;
            }
            // An empty or refused Location ends with state 0; a Start that failed inside SetUrl
            // has already set 13, and that state is kept.
            return EndWithoutData(output, mState == 13);
        }
        log.Error("HTTPConnection: HTTP Response code %i", mStatus);
        // Any other status, 404 for one, ends without data but with state 0, not 13.
        return EndWithoutData(output, false);
    }
    if (connecting && IsConnectFailure(result))
    {
        if (result == CURLE_COULDNT_RESOLVE_HOST || result == CURLE_COULDNT_RESOLVE_PROXY)
        {
            log.Error("HTTPConnection::SocketOpen: Error, could not resolve host");
        }
        else if (result == CURLE_OPERATION_TIMEDOUT)
        {
            log.Error("HTTPConnection::SocketOpen: Error, no connection within %d ms",
                HttpSettings::Get().mConnectTimeoutMs);
        }
        else
        {
            log.Info("HTTPConnection::SocketOpen: could not open");
        }
        // An unreachable proxy is dropped and the same target is tried directly, since UsesProxy
        // now answers false.
        if (mThroughProxy)
        {
            mProxyFailed = true;
            if (Start())
            {
                return false;
            }
        }
        return EndWithoutData(output, true);
    }
    switch (result)
    {
    case CURLE_SEND_ERROR:
        log.Error("HTTPConnection::SocketSend: Error, send failed");
        return EndWithoutData(output, true);
    case CURLE_PARTIAL_FILE:
        log.Error("HTTPConnection: data length differs by %i bytes",
            static_cast<int>(std::min<std::int64_t>(mDeclaredLength - mBodyLength, INT32_MAX)));
        break;
    case CURLE_GOT_NOTHING:
        log.Info("HTTPConnection: remote closed without sending data");
        break;
    case CURLE_OPERATION_TIMEDOUT:
        log.Error("HTTPConnection: fewer than %d bytes a second for %d s, closing",
            HttpSettings::Get().mLowSpeedLimit, HttpSettings::Get().mLowSpeedTime);
        break;
    case CURLE_FILESIZE_EXCEEDED:
        mTooLarge = true;
        [[fallthrough]];
    case CURLE_WRITE_ERROR:
        // A write error comes from a callback that returned 0, and the flags tell why, checked in
        // this order.
        if (mTooLarge)
        {
            log.Error("HTTPConnection: reply larger than %lld bytes, closing",
                static_cast<long long>(MaxBodySize()));
            break;
        }
        if (mOutOfMemory)
        {
            log.Error("HTTPConnection: no memory for the reply, closing");
            break;
        }
        if (mSinkRefused)
        {
            log.Error("HTTPConnection: the reply could not be stored, closing");
            break;
        }
        [[fallthrough]];
    default:
        log.Error("HTTPConnection: socket error, closing");
        break;
    }
    return EndWithoutData(output, false);
}

bool HTTPConnection::EndWithoutData(Wm3::ByteBuffer& output, bool failed)
{
    StopTransfer();
    output.clear();
    mReplyBody.clear();
    // Only connect and send failures pass true; every other end leaves state 0.
    mState = failed ? 13 : 0;
    return true;
}

void HTTPConnection::StopTransfer()
{
    if (mRunning)
    {
        curl_multi_remove_handle(Multi(mMulti), Easy(mEasy));
        mRunning = false;
    }
}

void HTTPConnection::Close()
{
    StopTransfer();
    mReplyBody.clear();
    mState = 0;
}

bool HTTPConnection::SetUrl(const Wm3::String& location)
{
    if (location.IsEmpty())
    {
        return false;
    }
    const std::string text(location.GetText());
    std::string oldPath(mPath.GetText());
    const std::size_t query = oldPath.find('?');
    // A query counts only from a '?' past the first character: "/a?id=1" keeps "?id=1" and leaves
    // the path "/a".
    const std::string oldQuery = query != std::string::npos && query > 0 ? oldPath.substr(query) : std::string();
    oldPath = oldPath.substr(0, query);

    std::string host(mHost.GetText());
    int port = mPort;
    bool secure = mSecure;
    std::string path;
    const bool http = StartsWithNoCase(text, "http://");
    if (http || StartsWithNoCase(text, "https://"))
    {
        secure = !http;
        const std::string rest = text.substr(http ? 7 : 8);
        const std::size_t slash = rest.find('/');
        std::string authority = rest.substr(0, slash);
        path = slash == std::string::npos ? std::string("/") : rest.substr(slash);
        port = secure ? 443 : 80;
        const std::size_t colon = authority.find(':');
        if (colon != std::string::npos)
        {
            const int given = std::atoi(authority.c_str() + colon + 1);
            port = given > 0 ? given : port;
            authority.erase(colon);
        }
        host = authority;
    }
    else if (text[0] == '/')
    {
        path = text;
    }
    else
    {
        // A relative location; one with a scheme of its own is not followed.
        const std::size_t colon = text.find(':');
        // Any colon before the first '/' or '?', or anywhere when neither is present, marks a
        // scheme, as in "ftp:x".
        if (colon != std::string::npos && colon < text.find_first_of("/?"))
        {
            Wm3::LogChannel::GetNet().Error("HTTPConnection: redirect to another scheme refused");
            return false;
        }
        // Resolved against the old path's directory: "b.txt" from "/dir/a" gives "/dir/b.txt".
        path = oldPath.substr(0, oldPath.rfind('/') + 1) + text;
    }
    // The query may carry the installation's id and description: only the server
    // that was asked gets it again.
    if (Wm3::String(host.c_str()).EqualsNoCase(mHost) && port == mPort && secure == mSecure)
    {
        // "/a?id=1" redirected to "/new" on the same server asks for "/new?id=1"; on another host,
        // port or scheme, the query is dropped.
        path += oldQuery;
    }

    // SetTarget forgets the proxy, so it is saved here and restored after the call.
    const ProxySettings proxy = mProxy;
    SetTarget(Wm3::String(host.c_str()), port, Wm3::String(path.c_str()), secure);
    SetProxy(proxy);
    // Start checks the new host as it did the first one, so a Location with an unusual host fails
    // there.
    return Start();
}

// The two data callbacks run inside libcurl, which no exception may cross: want of
// memory refuses the reply (a count other than the one given stops the transfer).
std::size_t HTTPConnection::OnHeader(char* bytes, std::size_t size, std::size_t count, void* connection)
try
{
    auto* self = static_cast<HTTPConnection*>(connection);
    const std::size_t length = size * count;
    self->mReceivedCount += static_cast<int>(length);
    self->mLastActivity = std::chrono::steady_clock::now();
    std::string line(bytes, length);
    line.erase(line.find_last_not_of("\r\n") + 1);
    if (line.compare(0, 5, "HTTP/") == 0)
    {
        // A new reply (after an interim one) starts over.
        self->mStatus = line.size() > 9 ? std::atoi(line.c_str() + 9) : 0;
        self->mDeclaredLength = -1;
        self->mBodyLength = 0;
        self->mSinkBegun = false;
        self->mLocation = Wm3::String();
    }
    else if (StartsWithNoCase(line, "Content-Length:"))
    {
        self->mDeclaredLength = std::strtoll(line.c_str() + 15, nullptr, 10);
        // Room for the announced body, within the cap, saves copying it as it grows;
        // its pages are used only as the bytes arrive.
        if (!self->mSink && self->mDeclaredLength > 0 && self->mDeclaredLength <= self->MaxBodySize())
        {
            self->mReplyBody.reserve(static_cast<std::size_t>(self->mDeclaredLength));
        }
    }
    else if (StartsWithNoCase(line, "Location:"))
    {
        const std::size_t start = line.find_first_not_of(" \t", 9);
        // The value with leading spaces and tabs removed; an empty value leaves Location empty,
        // and SetUrl refuses that.
        self->mLocation = Wm3::String(start == std::string::npos ? "" : line.c_str() + start);
    }
    return length;
}
catch (const std::bad_alloc&)
{
    static_cast<HTTPConnection*>(connection)->mOutOfMemory = true;
    return 0;
}

std::size_t HTTPConnection::OnBody(char* bytes, std::size_t size, std::size_t count, void* connection)
try
{
    auto* self = static_cast<HTTPConnection*>(connection);
    const std::size_t length = size * count;
    self->mLastActivity = std::chrono::steady_clock::now();
    // Checked before counting, across earlier redirect bodies: with a cap of 1000, 600 bytes
    // earlier, 300 so far and 200 more gives 1100. The chunk is refused with 0, and libcurl turns
    // that into a write error.
    if (self->mEarlierBodyLength + self->mBodyLength + static_cast<std::int64_t>(length) > self->MaxBodySize())
    {
        self->mTooLarge = true;
        return 0;
    }
    self->mReceivedCount += static_cast<int>(length);
    self->mBodyLength += static_cast<std::int64_t>(length);
    if (!self->mSink)
    {
        self->mReplyBody.insert(self->mReplyBody.end(), bytes, bytes + length);
        return length;
    }
    // Only a 200 reply's body is the sink's; any other is dropped as it comes.
    if (self->mStatus == 200)
    {
        // Begin runs once, on the first body chunk of a 200 reply. mSinkBegun is set even when
        // Begin fails, since the 0 returned then ends the transfer.
        const bool begun = self->mSinkBegun || self->mSink->Begin();
        self->mSinkBegun = true;
        if (!begun || !self->mSink->Write(bytes, length))
        {
            self->mSinkRefused = true;
            return 0;
        }
    }
    // Bytes of a non-200 reply count toward the length and the cap but are kept nowhere.
    return length;
}
catch (const std::bad_alloc&)
{
    static_cast<HTTPConnection*>(connection)->mOutOfMemory = true;
    return 0;
}

int HTTPConnection::OnRequestReady(void* connection, char*, char*, int, int)
{
    auto* self = static_cast<HTTPConnection*>(connection);
    Wm3::LogChannel::GetNet().Info("HTTPConnection::SocketOpen: socket opened");
    // libcurl calls this once the connection is made, just before the request goes out. State 5
    // ends Request's blocking wait and starts the silence timer.
    self->mState = 5;
    self->mLastActivity = std::chrono::steady_clock::now();
    return CURL_PREREQFUNC_OK;
}

}
