/*
 * Puts a shell script named xdg-open in a temporary directory at the front of PATH, and restores
 * the saved PATH on destruction. For each call, the script appends every argument followed by '|',
 * then a line feed, to a file named after itself plus ".args". Arguments and Ran both read that
 * file.
 */
#include "support/FakeOpener.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

namespace TestSupport
{

// getenv answers null when PATH is unset, so the saved value falls back to an empty string.
FakeOpener::FakeOpener() : mPath(std::getenv("PATH") ? std::getenv("PATH") : "")
{
    const std::filesystem::path script = mDirectory / "xdg-open";
    std::ofstream(script) << "#!/bin/sh\nprintf '%s|' \"$@\" >> \"$0.args\"\necho >> \"$0.args\"\n";
    std::filesystem::permissions(script, std::filesystem::perms::owner_all);
    setenv("PATH", (mDirectory.Path().string() + ":" + mPath).c_str(), 1);
}

FakeOpener::~FakeOpener()
{
    setenv("PATH", mPath.c_str(), 1);
}

std::string FakeOpener::Arguments() const
{
    // A call is recorded once its line ends: the opener writes the line feed apart.
    return ReadFileOnceItEndsALine(mDirectory / "xdg-open.args");
}

bool FakeOpener::Ran() const
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::filesystem::exists(mDirectory / "xdg-open.args");
}

}
