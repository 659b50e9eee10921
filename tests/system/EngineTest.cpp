/*
 * Runs the engine's start and stop in a fresh process inside a temporary working directory,
 * checking that start-up installs the object factories and that shutdown writes a leak report
 * naming each object still alive to AppLog.txt there.
 */
#include "system/Engine.h"

#include "foundation/object/Object.h"
#include "support/FreshProcess.h"
#include "support/LogCapture.h"
#include "support/TestData.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

using testing::HasSubstr;

TEST(EngineTest, StartsAndStopsTheEngineAndReportsLeaks)
{
    // A fresh process is needed because New by type name must still fail before InitializeEngine,
    // which it could not once the factories were installed in this process.
    EXPECT_IN_FRESH_PROCESS({
        TestSupport::TempDir directory;
        TestSupport::CurrentDirectory current(directory.Path());
        TestSupport::LogCapture capture;

        EXPECT_EQ(Wm3::Object::New("Wm3.Object"), nullptr);
        EXPECT_TRUE(Wm3::InitializeEngine());
        // The factories are installed.
        Wm3::Object* leaked = Wm3::Object::New("Wm3.Object");
        ASSERT_NE(leaked, nullptr);
        leaked->SetName("leaked");

        capture.Clear();
        Wm3::TerminateEngine();
        EXPECT_THAT(capture.Messages(), testing::Contains("|Object::Destroy()"));
        std::stringstream report;
        report << std::ifstream(directory / "AppLog.txt").rdbuf();
        EXPECT_THAT(report.str(), HasSubstr("Not all objects were deleted before post-main termination\n"
                                            "type = Wm3.Object, name = leaked\n"));
        delete leaked;
    });
}
