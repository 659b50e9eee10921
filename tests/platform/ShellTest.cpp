#include "platform/Shell.h"

#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

using TestSupport::TempDir;

namespace
{

// Puts a stand-in opener that records its arguments first on the search path.
class FakeOpener
{
public:
    FakeOpener()
        : mPath(std::getenv("PATH") ? std::getenv("PATH") : "")
    {
        const std::filesystem::path script = mDirectory / "xdg-open";
        std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        setenv("PATH", (mDirectory.Path().string() + ":" + mPath).c_str(), 1);
    }

    ~FakeOpener() { setenv("PATH", mPath.c_str(), 1); }

    // What the opener was given, waiting for it to run; empty when it never ran.
    std::string Arguments() const
    {
        const std::filesystem::path file = mDirectory / "xdg-open.args";
        for (int i = 0; i < 500 && !std::filesystem::exists(file); ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        std::stringstream text;
        text << std::ifstream(file).rdbuf();
        return text.str();
    }

    // Whether the opener has run, allowing it a moment to start.
    bool Ran() const
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return std::filesystem::exists(mDirectory / "xdg-open.args");
    }

private:
    TempDir mDirectory;
    std::string mPath;
};

}

TEST(ShellTest, OpensHttpAddressesAsOneArgument)
{
    FakeOpener opener;
    ASSERT_EQ(Platform::OpenUrl("HTTPS://example.org/report?a=1&b=$(id) x"), 0);
    EXPECT_EQ(opener.Arguments(), "HTTPS://example.org/report?a=1&b=$(id) x|");
}

TEST(ShellTest, RefusesEveryOtherAddress)
{
    FakeOpener opener;
    for (const char* url : {"file:///etc/passwd", "javascript:alert(1)", "--help", "ftp://example.org/", "http:/x",
             "", "/usr/bin/xterm"})
    {
        EXPECT_EQ(Platform::OpenUrl(url), EINVAL) << url;
    }
    EXPECT_FALSE(opener.Ran());
}
