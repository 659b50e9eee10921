#include "updater/content/FileTransfer.h"

#include "updater/network/HTTPRequest.h"

#include "HttpFixtureServer.h"
#include "UpdaterTestFiles.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

using Updater::FileTransfer;
using UpdaterTest::HttpFixtureServer;
using Wm3::String;

namespace
{

struct AddressCase
{
    const char* mUrl;
    bool mAccepted;
    const char* mHost;
    int mPort;
    const char* mPath;
    bool mSecure;
};

// Polls until the transfer finishes; fails the test after ten seconds.
bool PollToEnd(FileTransfer& transfer, std::string& data)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    bool ok = false;
    char* bytes = nullptr;
    int length = 0;
    while (!transfer.Poll(ok, bytes, length))
    {
        if (std::chrono::steady_clock::now() > deadline)
        {
            ADD_FAILURE() << "the transfer did not finish";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    data = ok ? std::string(bytes, length) : std::string();
    return ok;
}

class ServedTransferTest : public UpdaterTest::InTemporaryDirectory
{
protected:
    ServedTransferTest()
    {
        for (const char* name : {"http_proxy", "HTTP_PROXY"})
        {
            unsetenv(name);
        }
        UpdaterTest::WriteFile(Directory() / "root/files/a.dds", "content of a");
    }

    String Url(const std::string& path) const { return String(("http://" + mServer.GetAddress() + path).c_str()); }

    HttpFixtureServer mServer{Directory() / "root"};
};

}

TEST(FileTransferTest, StartSplitsTheAddressAfterItsScheme)
{
    const AddressCase cases[] = {
        {"http://content.test/files/a.dds", true, "content.test", 80, "/files/a.dds", false},
        {"HTTP://content.test:8080/a?x=1", true, "content.test", 8080, "/a?x=1", false},
        {"content.test/a", true, "content.test", 80, "/a", false},
        // A port below 1 is the scheme's own.
        {"http://content.test:0/a", true, "content.test", 80, "/a", false},
        {"http://content.test:-5/a", true, "content.test", 80, "/a", false},
        // https is reached over TLS on its own port.
        {"https://content.test/a.dds", true, "content.test", 443, "/a.dds", true},
        {"Https://content.test:8443/a.dds", true, "content.test", 8443, "/a.dds", true},
        // A ':' in the path is no port.
        {"http://content.test/a:8080/b.dds", true, "content.test", 80, "/a:8080/b.dds", false},
        {"content.test:81/a:82", true, "content.test", 81, "/a:82", false},
        // No path, or no host.
        {"http://content.test", false, "", 0, "", false},
        {"http:///a", false, "", 0, "", false},
        {"", false, "", 0, "", false},
    };
    for (const AddressCase& item : cases)
    {
        FileTransfer transfer;
        EXPECT_EQ(transfer.Start(String(item.mUrl), String()), item.mAccepted) << item.mUrl;
        if (!item.mAccepted)
        {
            // Nothing to poll: the transfer has finished without data.
            bool ok = true;
            char* data = nullptr;
            int length = 0;
            EXPECT_TRUE(transfer.Poll(ok, data, length)) << item.mUrl;
            EXPECT_FALSE(ok) << item.mUrl;
            continue;
        }
        EXPECT_STREQ(transfer.GetHost().GetText(), item.mHost) << item.mUrl;
        EXPECT_EQ(transfer.GetPort(), item.mPort) << item.mUrl;
        EXPECT_STREQ(transfer.GetPath().GetText(), item.mPath) << item.mUrl;
        EXPECT_EQ(transfer.IsSecure(), item.mSecure) << item.mUrl;
        EXPECT_EQ(transfer.GetAttemptsLeft(), FileTransfer::Attempts) << item.mUrl;
    }
}

TEST_F(ServedTransferTest, PollRetriesUpToThreeTimesButNotAfterA404)
{
    FileTransfer transfer;
    std::string data;
    ASSERT_TRUE(transfer.Start(Url("/files/a.dds"), String()));
    EXPECT_TRUE(PollToEnd(transfer, data));
    EXPECT_EQ(data, "content of a");

    ASSERT_TRUE(transfer.Start(Url("/_status/500"), String()));
    EXPECT_FALSE(PollToEnd(transfer, data));
    ASSERT_TRUE(transfer.Start(Url("/files/missing.dds"), String()));
    EXPECT_FALSE(PollToEnd(transfer, data));
    // An address that cannot be split starts nothing, even after a finished
    // transfer: its data is never handed out again.
    ASSERT_TRUE(transfer.Start(Url("/files/a.dds"), String()));
    EXPECT_TRUE(PollToEnd(transfer, data));
    EXPECT_FALSE(transfer.Start(String("http://nopath"), String()));
    EXPECT_FALSE(PollToEnd(transfer, data));

    EXPECT_EQ(mServer.Requests(),
        (std::vector<std::string>{"GET /files/a.dds", "GET /_status/500", "GET /_status/500", "GET /_status/500",
            "GET /files/missing.dds", "GET /files/a.dds"}));
}

TEST_F(ServedTransferTest, FetchPostsTheBodyAndProbeAsksForTheStatus)
{
    FileTransfer transfer;
    char* data = nullptr;
    int length = 0;
    ASSERT_TRUE(transfer.Fetch(Url("/files/a.dds"), String("game=g"), data, length));
    EXPECT_EQ(std::string(data, length), "content of a");
    EXPECT_FALSE(transfer.Fetch(Url("/files/none"), String(), data, length));

    EXPECT_TRUE(transfer.Probe(String((mServer.GetAddress() + "/files/a.dds").c_str())));
    EXPECT_FALSE(transfer.Probe(String((mServer.GetAddress() + "/files/none").c_str())));
    const Updater::HTTPRequest* request = transfer.Get(String((mServer.GetAddress() + "/_status/503").c_str()));
    ASSERT_NE(request, nullptr);
    EXPECT_EQ(request->GetStatus(), 503);
    EXPECT_EQ(transfer.Get(String("nopath")), nullptr);

    EXPECT_EQ(mServer.Requests(), (std::vector<std::string>{"POST /files/a.dds", "GET /files/none",
                                      "GET /files/a.dds", "GET /files/none", "GET /_status/503"}));
    EXPECT_EQ(mServer.PostBodies(), std::vector<std::string>{"game=g"});
}

// The attempts at one address share its cap: each may bring only what the ones
// before it left, their headers counted, so a reply cut short makes the next
// attempt smaller and may see it refused for the length it announces.
TEST_F(ServedTransferTest, TheAttemptsAtOneAddressShareItsCap)
{
    UpdaterTest::WriteFile(Directory() / "root/files/cut.dds", std::string(1000, 'c'));
    FileTransfer transfer;
    std::string data;
    ASSERT_TRUE(transfer.Start(Url("/files/cut.dds"), String()));
    ASSERT_TRUE(PollToEnd(transfer, data));
    // The header of a reply of that length; a cut attempt brings it and half the file.
    const std::int64_t header = transfer.GetReceivedCount() - 1000;
    const std::int64_t cut = header + 500;

    struct Case
    {
        std::int64_t mCap;
        int mCutAttempts;
        bool mRefused;
    };
    const Case cases[] = {
        {999, 0, true},
        {1500, 1, true},
        {2000, 2, true},
        {4000, 3, false},
        {0, 3, false},
    };
    for (const Case& test : cases)
    {
        SCOPED_TRACE(test.mCap);
        const std::size_t asked = mServer.Requests().size();
        transfer.SetMaxReplySize(test.mCap);
        ASSERT_TRUE(transfer.Start(Url("/_truncate/files/cut.dds"), String()));
        EXPECT_FALSE(PollToEnd(transfer, data));
        const std::size_t attempts = test.mCutAttempts + (test.mRefused ? 1 : 0);
        EXPECT_EQ(mServer.Requests().size() - asked, attempts);
        EXPECT_EQ(transfer.IsReplyRefused(), test.mRefused);
        // Every attempt's bytes count; a refused one brings at most its header.
        EXPECT_GE(transfer.GetReceivedCount(), test.mCutAttempts * cut);
        EXPECT_LE(transfer.GetReceivedCount(), test.mCutAttempts * cut + (test.mRefused ? header : 0));
    }
}
