#include "support/FakeOpener.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace TestSupport
{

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

bool FakeOpener::Ran() const
{
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return std::filesystem::exists(mDirectory / "xdg-open.args");
}

}
