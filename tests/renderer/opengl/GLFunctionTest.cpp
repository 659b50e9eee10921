/*
 * Checks the error checks wrapped around the imported OpenGL calls. With checks on, a failing call
 * is logged as "renderer|<name> failed with GL error 0x…"; with them off nothing is logged, and in
 * both cases the program's own glGetError still sees the error. The fixture loads entry points
 * when a context exists and restores the check setting it captured.
 */
#include "renderer/opengl/GLFunction.h"

#include "GLTestContext.h"
#include "renderer/opengl/GLExtensions.h"
#include "renderer/opengl/GLImports.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using Wm3::GLEntryPoint;

namespace
{

// A loaded context with the checks as the test wants them, restored afterwards.
class GLFunctionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (mContext.IsReady())
        {
            Wm3::LoadGLExtensions();
        }
    }

    void TearDown() override { GLEntryPoint::SetErrorChecks(mChecks); }

    GLTestContext mContext;
    TestSupport::LogCapture mLog;
    // Captured when the fixture is built, before any test changes it, so TearDown can put it back.
    const bool mChecks = GLEntryPoint::GetErrorChecks();
};

}

TEST_F(GLFunctionTest, ACheckedCallLogsItsErrorAndLeavesItForTheProgram)
{
    SKIP_WITHOUT_GL(mContext);
    GLEntryPoint::SetErrorChecks(true);
    // 0xFFFF is no valid enumerant, so glEnable and glBindTexture each raise GL_INVALID_ENUM
    // (0x0500), while glClear succeeds and logs nothing.
    Wm3::glEnable(0xFFFF);
    Wm3::glClear(GL_COLOR_BUFFER_BIT);
    Wm3::glBindTexture(0xFFFF, 0);
    EXPECT_EQ(mLog.Messages(), (std::vector<std::string>{"renderer|glEnable failed with GL error 0x0500",
                                   "renderer|glBindTexture failed with GL error 0x0500"}));
    // The first error stays until the program asks, as the driver keeps it.
    EXPECT_EQ(Wm3::glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    EXPECT_EQ(Wm3::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLFunctionTest, NothingIsAskedBetweenBeginAndEnd)
{
    SKIP_WITHOUT_GL(mContext);
    GLEntryPoint::SetErrorChecks(true);
    // Asking glGetError between glBegin and glEnd is itself an OpenGL error, so a check inside the
    // pair would log GL_INVALID_OPERATION.
    Wm3::glBegin(GL_TRIANGLES);
    Wm3::glVertex3f(0.0f, 0.0f, 0.0f);
    Wm3::glVertex3f(1.0f, 0.0f, 0.0f);
    Wm3::glVertex3f(0.0f, 1.0f, 0.0f);
    Wm3::glEnd();
    Wm3::glFinish();
    // The message after << is built only when the expectation fails, so front() is reached only
    // when the list is not empty.
    EXPECT_TRUE(mLog.Messages().empty()) << mLog.Messages().front();
    EXPECT_EQ(Wm3::glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(GLFunctionTest, UncheckedCallsLeaveTheErrorToTheDriver)
{
    SKIP_WITHOUT_GL(mContext);
    GLEntryPoint::SetErrorChecks(false);
    Wm3::glEnable(0xFFFF);
    EXPECT_TRUE(mLog.Messages().empty());
    EXPECT_EQ(Wm3::glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
}
