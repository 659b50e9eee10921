/*
 * Tests the updater's HTTP client against a local fixture server: the exact bytes of direct and
 * proxied requests, how whole, chunked, faulty, oversized and redirected replies end, and the
 * process-wide limits that bound each transfer. A request is driven by polling Update until it
 * reports the end; one fixture records the raw requests the server receives, the other serves
 * files from a temporary root, where path prefixes such as /_chunked/ or /_redirect/ ask the
 * server for a particular reply. Tests change the shared HttpSettings, so HttpTest puts the saved
 * values back when each test ends.
 */
#include "updater/network/HTTPRequest.h"

#include "foundation/application/CommandLine.h"
#include "updater/network/HTTPConnection.h"
#include "updater/network/HttpSettings.h"
#include "updater/network/ProxySettings.h"
#include "updater/network/ReplySink.h"

#include "HttpFixtureServer.h"
#include "UpdaterTestFiles.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

using Updater::HTTPConnection;
using Updater::HTTPRequest;
using Updater::HttpSettings;
using Updater::ProxySettings;
using UpdaterTest::HttpFixtureServer;
using Wm3::String;

namespace
{

// Polls until the transfer is done; fails the test after ten seconds.
void RunToEnd(HTTPRequest& request)
{
    // Update returns true once the transfer has ended, whether it succeeded or not; the 1 ms sleep
    // keeps the poll from spinning.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!request.Update())
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "the transfer did not end";
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

std::string DataOf(HTTPRequest& request)
{
    // GetData is null when no body is held, and the length is read only when it is not.
    return request.GetData() ? std::string(request.GetData(), request.GetLength()) : std::string();
}

// A proxy with host, port and an optional login; the bypass list stays empty.
ProxySettings Proxy(const std::string& host, int port, const std::string& login = {})
{
    ProxySettings proxy;
    proxy.mHost = host;
    proxy.mPort = port;
    proxy.mLogin = login;
    return proxy;
}

bool Logged(const TestSupport::LogCapture& log, const std::string& text)
{
    // True when any captured line contains the text anywhere in it.
    const std::vector<std::string> messages = log.Messages();
    return std::any_of(messages.begin(), messages.end(),
        [&](const std::string& message) { return message.find(text) != std::string::npos; });
}

// Keeps the process's HTTP limits as they were.
class HttpTest : public testing::Test
{
protected:
    // HttpSettings::Get returns one shared object, so without this restore one test's limits would
    // reach the next.
    ~HttpTest() override { HttpSettings::Get() = mSaved; }

    // Copied when the fixture is built, before the test body changes anything.
    HttpSettings mSaved = HttpSettings::Get();
};

class RecordedRequestTest : public HttpTest
{
protected:
    // Sends one request, polls it to the end, checks the 200 reply with body ok, and returns the
    // raw bytes the server recorded for it; mCount numbers the recordings from 1.
    std::string Send(const std::string& host, int port, const std::string& path, const std::string& body,
        const ProxySettings& proxy)
    {
        HTTPRequest request(String(host.c_str()), port, String(path.c_str()), String(body.c_str()), proxy, true);
        RunToEnd(request);
        EXPECT_EQ(request.GetStatus(), 200);
        EXPECT_EQ(DataOf(request), "ok");
        return mServer.RecordedRequest(++mCount);
    }

    TestSupport::TempDir mRecords;
    // A recording server that answers each request and stores its raw bytes under mRecords.
    HttpFixtureServer mServer{mRecords.Path(), HttpFixtureServer::Mode::Record};
    int mCount = 0;
};

}

// The limits the README gives, and the configuration's values for them, taken
// only within their bounds.
TEST(HttpSettingsTest, LimitsHaveTheirDefaultsAndTheConfigurationChangesThemWithinBounds)
{
    HttpSettings settings;
    // Defaults: 20 s to connect, 60 s of silence, 1024 bytes a second over 60 s, 10 redirects and
    // a 1 GiB body.
    EXPECT_EQ(settings.mConnectTimeoutMs, 20000);
    EXPECT_EQ(settings.mSilenceTimeoutMs, 60000);
    EXPECT_EQ(settings.mLowSpeedLimit, 1024);
    EXPECT_EQ(settings.mLowSpeedTime, 60);
    EXPECT_EQ(settings.mMaxRedirects, 10);
    EXPECT_EQ(settings.mMaxBodySize, 1073741824);
    EXPECT_FALSE(settings.IsPastDeadline());

    Wm3::CommandLine inBounds("updater -connecttimeout 5 -silencetimeout 3600 -lowspeedlimit 1 -lowspeedtime 7");
    settings.ReadOverrides(inBounds);
    // Time-outs are given in seconds and stored in milliseconds: -connecttimeout 5 becomes 5000.
    EXPECT_EQ(settings.mConnectTimeoutMs, 5000);
    EXPECT_EQ(settings.mSilenceTimeoutMs, 3600000);
    EXPECT_EQ(settings.mLowSpeedLimit, 1);
    EXPECT_EQ(settings.mLowSpeedTime, 7);
    Wm3::CommandLine outOfBounds(
        "updater -connecttimeout 0 -silencetimeout 3601 -lowspeedlimit 1048577 -lowspeedtime -2");
    // Each value out of bounds is ignored on its own: 3600 s was taken for the silence time-out,
    // 3601 is not, and every setting keeps its previous value.
    settings.ReadOverrides(outOfBounds);
    EXPECT_EQ(settings.mConnectTimeoutMs, 5000);
    EXPECT_EQ(settings.mSilenceTimeoutMs, 3600000);
    EXPECT_EQ(settings.mLowSpeedLimit, 1);
    EXPECT_EQ(settings.mLowSpeedTime, 7);
}

TEST_F(RecordedRequestTest, RequestsCarryExactlyTheirLines)
{
    const int port = mServer.GetPort();
    const std::string host = "127.0.0.1:" + std::to_string(port);
    // A GET carries only the request line in HTTP/1.0 and a Host with the port.
    EXPECT_EQ(Send("127.0.0.1", port, "/game/pc/live/e/_main.txt.bin?r=1a", "", ProxySettings()),
        "GET /game/pc/live/e/_main.txt.bin?r=1a HTTP/1.0\r\nHost: " + host + "\r\n\r\n");
    // A body makes the request a POST with a form content type and the body's byte length.
    EXPECT_EQ(Send("127.0.0.1", port, "/post", "abc", ProxySettings()),
        "POST /post HTTP/1.0\r\nHost: " + host +
            "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\nabc");
    // Bytes that would end the request line or add a header are encoded.
    EXPECT_EQ(Send("127.0.0.1", port, "/a b\r\nX: 1\xe4", "", ProxySettings()),
        "GET /a%20b%0D%0AX:%201%E4 HTTP/1.0\r\nHost: " + host + "\r\n\r\n");
}

TEST_F(RecordedRequestTest, ProxyRequestsUseTheAbsoluteFormAndThePortRule)
{
    const ProxySettings proxy = Proxy("127.0.0.1", mServer.GetPort());
    // Through a proxy the target is the full address; port 80 is left out of target and Host,
    // while 81 appears in both.
    EXPECT_EQ(Send("updates.test", 80, "/g/v.txt.bin", "", proxy),
        "GET http://updates.test/g/v.txt.bin HTTP/1.0\r\nHost: updates.test\r\n\r\n");
    EXPECT_EQ(Send("updates.test", 81, "/form", "abc", proxy),
        "POST http://updates.test:81/form HTTP/1.0\r\nHost: updates.test:81\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\nabc");
    // user:secret in Base64.
    const std::string withLogin = Send("updates.test", 80, "/x", "", Proxy("127.0.0.1", mServer.GetPort(), "user:secret"));
    // The login travels as a Basic Proxy-Authorization header.
    EXPECT_NE(withLogin.find("\r\nProxy-Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos) << withLogin;
}

TEST_F(RecordedRequestTest, KeepAlivePostSaysHttp11WithTheAbsoluteTarget)
{
    HTTPConnection connection(true, true);
    connection.SetTarget(String("127.0.0.1"), mServer.GetPort(), String("/service"));
    // Unlike HTTPRequest in these tests, this connection sends HTTP/1.1 and the absolute target
    // with no proxy configured.
    ASSERT_TRUE(connection.Request(String("a=1")));
    Wm3::ByteBuffer output;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls for at most ten seconds, so a stuck connection fails the checks below instead of
    // hanging.
    while (!connection.Poll(output) && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(connection.GetState(), 1);
    const std::string host = "127.0.0.1:" + std::to_string(mServer.GetPort());
    EXPECT_EQ(mServer.RecordedRequest(1),
        "POST http://" + host + "/service HTTP/1.1\r\nHost: " + host +
            "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 3\r\n\r\na=1");
}

namespace
{

class ServedTest : public HttpTest
{
protected:
    ServedTest()
    {
        for (int i = 0; i < 2500; ++i)
        {
            // i * 7 % 26 picks the letters a, h, o and so on, so the body is not one repeated
            // byte.
            mFile += static_cast<char>('a' + i * 7 % 26);
        }
        TestSupport::WriteFile(mRoot / "data.bin", mFile);
    }

    std::unique_ptr<HTTPRequest> Get(const std::string& path, const ProxySettings& proxy = ProxySettings())
    {
        // An empty body makes it a GET; the request is returned on the heap so a test can keep or
        // replace it.
        auto request = std::make_unique<HTTPRequest>(String("127.0.0.1"), mServer.GetPort(), String(path.c_str()),
            String(), proxy, true);
        RunToEnd(*request);
        return request;
    }

    std::string mFile;
    TestSupport::TempDir mRoot;
    HttpFixtureServer mServer{mRoot.Path()};
};

}

TEST_F(ServedTest, WholeRepliesGiveTheirBodyByteForByte)
{
    // The same file with a Content-Length, without one, and chunked in three ways chosen by the
    // path.
    for (const char* path : {"/data.bin", "/_noclength/data.bin", "/_chunked/1/data.bin", "/_chunked/4/data.bin",
             "/_chunked/8/data.bin"})
    {
        SCOPED_TRACE(path);
        const auto request = Get(path);
        EXPECT_FALSE(request->IsFailed());
        EXPECT_EQ(request->GetStatus(), 200);
        EXPECT_EQ(DataOf(*request), mFile);
        // GetContentLength gives 2500 even where the reply had no length header or was chunked.
        EXPECT_EQ(request->GetContentLength(), 2500);
        // Received bytes include headers and framing, so they are at least the body's size.
        EXPECT_GE(request->GetReceivedCount(), 2500);
    }
}

TEST_F(ServedTest, FaultyRepliesEndWithoutData)
{
    // Only the cases about silence wait a short time for data: a loaded machine can
    // hold back the server's reply for longer.
    constexpr int Short = 300;
    // The silence time-out of all other rows, long enough that silence never decides them.
    constexpr int Patient = 20000;
    // A slow server keeps every byte coming well within the silence time-out.
    constexpr int Slow = 1000;
    // Each row gives the limits of one request; fields left out keep the defaults below, and
    // mRefused tells whether the reply counts as refused.
    struct Case
    {
        const char* mPath;
        int mStatus;
        const char* mLine;
        int mSilenceTimeoutMs = Patient;
        std::int64_t mMaxBodySize = std::int64_t(1) << 30;
        int mLowSpeedLimit = 1024;
        bool mRefused = false;
    };
    TestSupport::WriteFile(mRoot / "small.bin", "small");
    // The length messages give the gap between the declared and received bodies, 1250 bytes for
    // the truncated file of 2500; a 2000-byte cap is below that file, so the plain, chunked and
    // endless replies are refused, and 1000 bytes a second over 1 s is more than the trickle and
    // the slow headers deliver.
    const Case cases[] = {
        {"/missing.bin", 404, "HTTPConnection: HTTP Response code 404"},
        {"/_status/500", 500, "HTTPConnection: HTTP Response code 500"},
        {"/_truncate/data.bin", 200, "HTTPConnection: data length differs by 1250 bytes"},
        {"/_overlong/small.bin", 200, "HTTPConnection: data length differs by 1000000 bytes"},
        {"/_silent/x", 0, "HTTPConnection: no data for 300 ms, closing", Short},
        {"/_stall/data.bin", 200, "HTTPConnection: no data for 300 ms, closing", Short},
        {"/data.bin", 200, "HTTPConnection: reply larger than 2000 bytes, closing", Patient, 2000, 1024, true},
        {"/_chunked/4/data.bin", 200, "HTTPConnection: reply larger than 2000 bytes, closing", Patient, 2000, 1024,
            true},
        {"/_endless/x", 200, "HTTPConnection: reply larger than 2000 bytes, closing", Patient, 2000, 1024, true},
        {"/_trickle/20/data.bin", 200, "HTTPConnection: fewer than 1000 bytes a second for 1 s, closing", Patient,
            std::int64_t(1) << 30, Slow},
        {"/_slowheaders/x", 200, "HTTPConnection: fewer than 1000 bytes a second for 1 s, closing", Patient,
            std::int64_t(1) << 30, Slow},
    };
    for (const Case& test : cases)
    {
        // The shared limits are set per row; the fixture's destructor restores them after the
        // test.
        HttpSettings::Get().mSilenceTimeoutMs = test.mSilenceTimeoutMs;
        HttpSettings::Get().mMaxBodySize = test.mMaxBodySize;
        HttpSettings::Get().mLowSpeedLimit = test.mLowSpeedLimit;
        HttpSettings::Get().mLowSpeedTime = 1;
        SCOPED_TRACE(test.mPath);
        TestSupport::LogCapture log;
        const auto request = Get(test.mPath);
        // None of these counts as a failed request: the status is kept and only the body is
        // withheld.
        EXPECT_FALSE(request->IsFailed());
        EXPECT_EQ(request->GetStatus(), test.mStatus);
        EXPECT_EQ(request->GetData(), nullptr);
        EXPECT_EQ(request->GetLength(), 0);
        EXPECT_EQ(request->IsReplyRefused(), test.mRefused);
        EXPECT_TRUE(Logged(log, std::string("net|") + test.mLine)) << testing::PrintToString(log.Messages());
    }
}

namespace
{

// A sink that keeps what it was given, or refuses it.
class RecordingSink : public Updater::ReplySink
{
public:
    // Clears the bytes of any earlier body, so mBytes holds the last body begun.
    bool Begin() override
    {
        ++mBegins;
        mBytes.clear();
        return true;
    }
    // Keeps the bytes even when refusing, so the test can check how much was delivered.
    bool Write(const char* bytes, std::size_t length) override
    {
        mBytes.append(bytes, length);
        return !mRefuse;
    }

    int mBegins = 0;
    std::string mBytes;
    bool mRefuse = false;
};

}

// With a sink, a 200 reply's body goes there as it arrives and none of it is held;
// other replies' bodies go nowhere. The size cap holds for what the sink got, and
// a sink that takes no more refuses the reply.
TEST_F(ServedTest, ABodyForTheSinkGoesThereAndIsNotHeld)
{
    struct Case
    {
        const char* mPath;
        std::int64_t mMaxBodySize;
        bool mRefuse;
        int mLength;
        int mBegins;
        const char* mLine;
    };
    // A 404 never begins the sink, and a redirect's own reply begins no body there either, as the
    // single Begin and the exact file show.
    const Case cases[] = {
        {"/data.bin", 0, false, 2500, 1, nullptr},
        {"/_chunked/4/data.bin", 0, false, 2500, 1, nullptr},
        {"/_redirect/302/%2Fdata.bin", 0, false, 2500, 1, nullptr},
        {"/_status/404", 0, false, 0, 0, "HTTPConnection: HTTP Response code 404"},
        {"/_endless/x", 100000, false, 0, 1, "HTTPConnection: reply larger than 100000 bytes, closing"},
        {"/data.bin", 0, true, 0, 1, "HTTPConnection: the reply could not be stored, closing"},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(std::string(test.mPath) + (test.mRefuse ? " refused" : ""));
        TestSupport::LogCapture log;
        RecordingSink sink;
        sink.mRefuse = test.mRefuse;
        // The last argument is the body size cap for this request; 0 leaves it uncapped, as the
        // rows with 0 get the whole file.
        HTTPRequest request(String("127.0.0.1"), mServer.GetPort(), String(test.mPath), String(), ProxySettings(),
            true, false, test.mMaxBodySize);
        request.SetReplySink(&sink);
        RunToEnd(request);
        EXPECT_EQ(request.GetData(), nullptr);
        // GetLength reports the bytes the sink took while GetData stays null.
        EXPECT_EQ(request.GetLength(), test.mLength);
        EXPECT_EQ(sink.mBegins, test.mBegins);
        if (test.mLength > 0)
        {
            EXPECT_EQ(sink.mBytes, mFile);
        }
        // The cap bounds what the sink got, not just what was stored.
        EXPECT_LE(static_cast<std::int64_t>(sink.mBytes.size()), test.mMaxBodySize > 0 ? test.mMaxBodySize : 2500);
        EXPECT_EQ(request.IsReplyRefused(), test.mMaxBodySize > 0 || test.mRefuse);
        if (test.mLine)
        {
            EXPECT_TRUE(Logged(log, std::string("net|") + test.mLine)) << testing::PrintToString(log.Messages());
        }
    }
}

// A reply that memory cannot hold ends the transfer as one above its cap does, and
// the process goes on. Memory runs out in a child process whose address space is
// capped a little above what it uses, far below the reply's cap; the child is
// forked from this process, so that the server stays this process's alone.
TEST_F(ServedTest, WantOfMemoryEndsTheTransfer)
{
    if (!UpdaterTest::AddressSpaceCapHolds)
    {
        GTEST_SKIP() << "no address-space cap under the sanitizers";
    }
    // The fast style forks the child straight from this process instead of running the test binary
    // again.
    GTEST_FLAG_SET(death_test_style, "fast");
    // 64 << 20 caps the child at 64 MiB; it exits 0 only if the reply was refused, no data is held
    // and the out-of-memory line was logged, and std::_Exit skips the child's destructors.
    EXPECT_EXIT(
        {
            HttpSettings::Get().mMaxBodySize = std::int64_t(1) << 30;
            TestSupport::LogCapture log;
            UpdaterTest::CapAddressSpace(64 << 20);
            const auto request = Get("/_endless/x");
            std::_Exit(request->IsReplyRefused() && request->GetData() == nullptr &&
                        Logged(log, "net|HTTPConnection: no memory for the reply, closing")
                    ? 0
                    : 1);
        },
        testing::ExitedWithCode(0), "");
}

// The update's deadline ends the transfer that runs at it, and no transfer starts
// after it.
TEST_F(ServedTest, NoTransferOutlivesTheDeadline)
{
    // The deadline falls 300 ms ahead, long before the trickled file could arrive.
    HttpSettings::Get().mDeadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    {
        TestSupport::LogCapture log;
        const auto request = Get("/_trickle/2000/data.bin");
        EXPECT_EQ(request->GetData(), nullptr);
        EXPECT_TRUE(Logged(log, "net|HTTPConnection: the update's time is up, closing"));
    }
    TestSupport::LogCapture log;
    HTTPRequest late(String("127.0.0.1"), mServer.GetPort(), String("/data.bin"), String(), ProxySettings(), true);
    // Past the deadline the first Update fails the request without connecting, as the server saw
    // only the earlier request.
    EXPECT_TRUE(late.Update());
    EXPECT_TRUE(late.IsFailed());
    EXPECT_TRUE(Logged(log, "net|HTTPConnection: the update's time is up, no transfer starts"));
    EXPECT_EQ(mServer.Requests(), std::vector<std::string>{"GET /_trickle/2000/data.bin"});
}

TEST_F(ServedTest, AnHtmlPageIsStillABody)
{
    const auto request = Get("/_doctype/x");
    EXPECT_EQ(request->GetStatus(), 200);
    // Only the body's start is checked; it is delivered as data like any other body.
    EXPECT_EQ(DataOf(*request).substr(0, 9), "<!DOCTYPE");
}

TEST_F(ServedTest, RedirectsFollowTheLocationAndQueryRules)
{
    // An absolute path on the same host keeps the old query after its own.
    auto request = Get("/_redirect/302/%2Fdata.bin%3Fx?y=1");
    // Location /data.bin?x with the old query y=1 reaches the server as /data.bin?x?y=1.
    EXPECT_EQ(DataOf(*request), mFile);
    // A relative location replaces the last step of the old path.
    request = Get("/_redirect/301/..%2F..%2Fdata.bin");
    // The relative ../../data.bin replaces the last step of /_redirect/301/..., and the dot
    // segments are sent as they are.
    EXPECT_EQ(DataOf(*request), mFile);
    // An absolute address.
    const std::string absolute = "/_redirect/302/http%3A%2F%2F" + mServer.GetAddress() + "%2Fdata.bin";
    request = Get(absolute);
    EXPECT_EQ(DataOf(*request), mFile);
    // Each redirect makes two requests: the one answered with the redirect and the one it leads
    // to.
    EXPECT_EQ(mServer.Requests(), (std::vector<std::string>{"GET /_redirect/302/%2Fdata.bin%3Fx?y=1",
                                      "GET /data.bin?x?y=1", "GET /_redirect/301/..%2F..%2Fdata.bin",
                                      "GET /_redirect/301/../../data.bin", "GET " + absolute, "GET /data.bin"}));
}

// A redirect's reply counts with the reply it leads to: its bytes are received
// bytes of the request, and its body and the final one share the size cap.
TEST_F(ServedTest, ARedirectsBodyCountsTowardTheRequestsCap)
{
    struct Case
    {
        std::int64_t mMaxBodySize;
        bool mRefused;
    };
    // No cap, a cap the redirect body and the file together fit under, and one they exceed: the
    // sum lies above 3400 and within 3600 bytes.
    const Case cases[] = {{0, false}, {3600, false}, {3400, true}};
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mMaxBodySize);
        TestSupport::LogCapture log;
        HTTPRequest request(String("127.0.0.1"), mServer.GetPort(), String("/_padredirect/1000/%2Fdata.bin"),
            String(), ProxySettings(), true, false, test.mMaxBodySize);
        RunToEnd(request);
        EXPECT_EQ(request.IsReplyRefused(), test.mRefused);
        EXPECT_EQ(DataOf(request), test.mRefused ? "" : mFile);
        // Received bytes count the redirect's reply too, so even a refused request reports at
        // least 1000.
        EXPECT_GE(request.GetReceivedCount(), test.mRefused ? 1000 : 3500);
        EXPECT_EQ(Logged(log, "net|HTTPConnection: reply larger than 3400 bytes, closing"), test.mRefused);
    }
}

// The query of a request may carry the installation's id and description: a
// redirect to another server (here another port of the same address) leaves it
// behind, and the new location's own query stays.
TEST_F(ServedTest, ARedirectToAnotherServerDropsTheQuery)
{
    HttpFixtureServer other{mRoot.Path()};
    // Another port counts as another server: the i and d query is dropped, with and without a
    // query of the location's own.
    for (const std::string& location : {"http%3A%2F%2F" + other.GetAddress() + "%2Fdata.bin",
             "http%3A%2F%2F" + other.GetAddress() + "%2Fdata.bin%3Fown%3D1"})
    {
        const auto request = Get("/_redirect/302/" + location + "?i=installation&d=machine");
        EXPECT_EQ(DataOf(*request), mFile);
    }
    EXPECT_EQ(other.Requests(), (std::vector<std::string>{"GET /data.bin", "GET /data.bin?own=1"}));

    // The same host and port over another scheme is another server too (here one
    // without TLS, so the transfer ends there).
    const auto secure =
        Get("/_redirect/302/https%3A%2F%2F" + mServer.GetAddress() + "%2Fdata.bin?i=installation&d=machine");
    // Nothing arrives, but the last connection shows the https target was taken as given: secure,
    // the same port, and the path without the old query.
    EXPECT_EQ(secure->GetData(), nullptr);
    EXPECT_TRUE(secure->GetConnection()->IsSecure());
    EXPECT_EQ(secure->GetConnection()->GetPort(), mServer.GetPort());
    EXPECT_STREQ(secure->GetConnection()->GetPath().GetText(), "/data.bin");
}

TEST_F(ServedTest, RedirectsThatCannotBeFollowedEndTheTransfer)
{
    // With three redirects allowed, /_loop/ring is followed three times and the fourth redirect
    // ends it: four requests, and the 302 status is kept.
    HttpSettings::Get().mMaxRedirects = 3;
    {
        TestSupport::LogCapture log;
        const auto request = Get("/_loop/ring");
        EXPECT_EQ(request->GetStatus(), 302);
        EXPECT_EQ(request->GetData(), nullptr);
        EXPECT_TRUE(Logged(log, "net|HTTPConnection: more than 3 redirects, giving up"));
        EXPECT_EQ(mServer.Requests().size(), 4u);
    }
    {
        TestSupport::LogCapture log;
        // ftp is refused before any request to it, so the server's count grows by one, the
        // redirecting request.
        const auto request = Get("/_redirect/302/ftp%3A%2F%2F127.0.0.1%2Fdata.bin");
        EXPECT_EQ(request->GetStatus(), 302);
        EXPECT_EQ(request->GetData(), nullptr);
        EXPECT_TRUE(Logged(log, "net|HTTPConnection: redirect to another scheme refused"));
        EXPECT_EQ(mServer.Requests().size(), 5u);
    }
    // An "https://" location is an address of its own (here a server without
    // TLS), never a path below the old one.
    const auto request =
        Get("/_redirect/302/https%3A%2F%2F" + mServer.GetAddress() + "%2Fdata.bin");
    EXPECT_EQ(request->GetData(), nullptr);
    const std::vector<std::string> requests = mServer.Requests();
    // Only the redirecting request is recorded; the attempt at the https address never becomes a
    // recorded request.
    EXPECT_EQ(requests.size(), 6u);
}

TEST_F(ServedTest, ConnectionsThatCannotBeMadeFail)
{
    // Nothing accepts connections on ClosedPort, so the request fails with status 0.
    HTTPRequest refused(String("127.0.0.1"), HttpFixtureServer::ClosedPort(), String("/data.bin"), String(),
        ProxySettings(), true);
    RunToEnd(refused);
    EXPECT_TRUE(refused.IsFailed());
    EXPECT_EQ(refused.GetStatus(), 0);

    TestSupport::LogCapture log;
    HTTPRequest badHost(String("bad host/"), 80, String("/"), String(), ProxySettings(), true);
    // A host with a space and a slash cannot be resolved, and the first Update already ends the
    // request.
    EXPECT_TRUE(badHost.Update());
    EXPECT_TRUE(badHost.IsFailed());
    EXPECT_TRUE(Logged(log, "net|HTTPConnection::SocketOpen: Error, could not resolve host"));
}

TEST_F(ServedTest, AProxyThatRefusesIsLeftForADirectConnect)
{
    // The proxy refuses, so the request falls back to connecting directly and still gets the file.
    const auto request = Get("/data.bin", Proxy("127.0.0.1", HttpFixtureServer::ClosedPort()));
    EXPECT_FALSE(request->IsFailed());
    EXPECT_EQ(DataOf(*request), mFile);
    EXPECT_TRUE(request->GetConnection()->IsProxyFailed());
}

TEST_F(ServedTest, BypassedHostsGoDirect)
{
    ProxySettings proxy = Proxy("127.0.0.1", HttpFixtureServer::ClosedPort());
    proxy.mBypass = "example.test, 127.0.0.1";
    const auto request = Get("/data.bin", proxy);
    EXPECT_EQ(DataOf(*request), mFile);
    EXPECT_FALSE(request->GetConnection()->IsProxyFailed());
}

// The request reaches the server though nobody polls it after the constructor.
TEST_F(ServedTest, BlockingModeSendsInTheConstructor)
{
    HTTPRequest request(String("127.0.0.1"), mServer.GetPort(), String("/data.bin"), String(), ProxySettings(),
        false);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Waits for up to ten seconds with no Update call, so only the constructor can have sent the
    // request.
    while (mServer.Requests().empty() && std::chrono::steady_clock::now() < deadline)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(mServer.Requests(), std::vector<std::string>{"GET /data.bin"});
    RunToEnd(request);
    EXPECT_EQ(DataOf(request), mFile);
}

// Given the step's time, one update reads while data comes: a large file arrives
// whole in one call, and a server that sends nothing costs the step and no more.
TEST_F(ServedTest, AnUpdateReadsUntilItsTimeIsUsed)
{
    std::string large(8 << 20, '\0');
    for (std::size_t i = 0; i < large.size(); ++i)
    {
        // 8 MiB of bytes varying with i * 131 >> 7, so the body is not one repeated byte.
        large[i] = static_cast<char>(i * 131 >> 7);
    }
    TestSupport::WriteFile(mRoot / "large.bin", large);
    HTTPRequest request(String("127.0.0.1"), mServer.GetPort(), String("/large.bin"), String(), ProxySettings(), true);
    // One Update with a 30-second step returns finished with the whole file.
    EXPECT_TRUE(request.Update(std::chrono::steady_clock::now() + std::chrono::seconds(30)));
    EXPECT_EQ(DataOf(request), large);

    HTTPRequest silent(String("127.0.0.1"), mServer.GetPort(), String("/_silent/x"), String(), ProxySettings(), true);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    // Update returns false, not earlier than the step's end.
    EXPECT_FALSE(silent.Update(until));
    EXPECT_GE(std::chrono::steady_clock::now(), until);
}
