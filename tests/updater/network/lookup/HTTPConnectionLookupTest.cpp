#include "updater/network/HTTPConnection.h"

#include "updater/network/HTTPRequest.h"
#include "updater/network/HttpSettings.h"
#include "updater/network/ProxySettings.h"

#include "LookupHold.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using LookupTest::LookupHold;
using Updater::HTTPConnection;
using Updater::HTTPRequest;
using Updater::HttpSettings;
using Wm3::String;

namespace
{

using Clock = std::chrono::steady_clock;

// Generous beside the 500 ms a transfer may take here, far below the 30 s for
// which the stub holds a lookup.
constexpr std::chrono::milliseconds EndLimit(10000);

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

long Count(const TestSupport::LogCapture& log, const std::string& message)
{
    const std::vector<std::string> messages = log.Messages();
    return std::count(messages.begin(), messages.end(), message);
}

// Keeps the process's HTTP limits as they were; every lookup of the held name
// waits in the stub until the test has ended.
class HeldLookupTest : public testing::Test
{
protected:
    ~HeldLookupTest() override { HttpSettings::Get() = mSaved; }

    HttpSettings mSaved = HttpSettings::Get();
    TestSupport::LogCapture mLog;
    LookupHold mHold;
};

}

// The connect time bounds the lookup: the connect fails then, while the lookup
// still runs, and neither the next request on the connection nor its end waits
// for it.
TEST_F(HeldLookupTest, ALookupPastTheConnectTimeFailsTheConnectWithoutWaitingForIt)
{
    HttpSettings::Get().mConnectTimeoutMs = 500;
    const auto start = Clock::now();
    {
        HTTPConnection connection(false, true);
        connection.SetTarget(String(LookupHold::HeldHost), 80, String("/version.txt"));
        for (int request = 1; request <= 2; ++request)
        {
            ASSERT_TRUE(connection.Request(String()));
            Wm3::ByteBuffer output;
            while (!connection.Poll(output) && Clock::now() - start < EndLimit)
            {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            EXPECT_EQ(connection.GetState(), 13);
            ASSERT_EQ(mHold.GetWaiting(), request)
                << "the transfer waited for its lookup: " << MillisecondsSince(start) << " ms";
        }
    }
    EXPECT_LT(MillisecondsSince(start), EndLimit.count());
    EXPECT_EQ(mHold.GetWaiting(), 2);
    EXPECT_EQ(Count(mLog, "net|HTTPConnection::SocketOpen: Error, no connection within 500 ms"), 2);
}

// The update's deadline ends a transfer during its lookup without waiting for it.
TEST_F(HeldLookupTest, TheDeadlineEndsATransferInItsLookupWithoutWaitingForIt)
{
    HttpSettings::Get().mConnectTimeoutMs = 20000;
    HttpSettings::Get().mDeadline = Clock::now() + std::chrono::milliseconds(500);
    const auto start = Clock::now();
    {
        HTTPRequest request(String(LookupHold::HeldHost), 80, String("/version.txt"), String(),
            Updater::ProxySettings(), true);
        while (!request.Update() && Clock::now() - start < EndLimit)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(request.GetData(), nullptr);
        ASSERT_EQ(mHold.GetWaiting(), 1)
            << "the transfer waited for its lookup: " << MillisecondsSince(start) << " ms";
    }
    EXPECT_LT(MillisecondsSince(start), EndLimit.count());
    EXPECT_EQ(mHold.GetWaiting(), 1);
    EXPECT_EQ(Count(mLog, "net|HTTPConnection: the update's time is up, closing"), 1);
}
