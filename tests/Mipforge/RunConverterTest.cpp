#include "Mipforge/RunConverter.h"

#include "foundation/application/CommandLine.h"
#include "support/FreshProcess.h"
#include "support/LogCapture.h"
#include "support/TestData.h"
#include "system/Engine.h"
#include "system/WinSystem.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using testing::Contains;
using testing::HasSubstr;
using testing::Not;

TEST(RunConverterTest, InitializesTheSystemPartOnlyWithOrWithoutAnInstallation)
{
    // The converter needs the search path that the system part stores; the window
    // part (title, window class) is never set up, whether that part succeeds or not.
    EXPECT_IN_FRESH_PROCESS({
        TestSupport::TempDir directory;
        TestSupport::CurrentDirectory current(directory.Path());
        ASSERT_TRUE(Wm3::InitializeEngine());
        {
            TestSupport::LogCapture capture;
            for (const char* commandText : {"readme.txt", "-installation 0123456789abcdef0123456789abcdef readme.txt"})
            {
                Wm3::CommandLine commandLine(commandText);
                EXPECT_EQ(Mipforge::RunConverter(commandLine), 1) << commandText;
            }
            EXPECT_THAT(capture.Messages(), Contains(HasSubstr("Error: Parameter 'installation' missing")));
            EXPECT_THAT(capture.Messages(), Not(Contains(HasSubstr("WinSystem::Initialize"))));
            EXPECT_TRUE(Wm3::WinSystem::GetWindowClassName() == u"QuorvistaGame");
        }
        Wm3::TerminateEngine();
    });
}
