/*
 * Builds the search-path fixture: a temporary folder holding "scrambled" and "plain" directories,
 * registered on a file locator in that order, and a stub system initialized with that locator. The
 * file helpers all resolve paths relative to the temporary folder, so tests write, read, date and
 * list files exactly where the locator searches.
 */
#include "SearchPathFixture.h"

#include "ImagingTestFiles.h"
#include "foundation/application/CommandLine.h"
#include "foundation/logging/LogChannel.h"
#include "imaging/ImageLoader.h"

#include <algorithm>
#include <chrono>

namespace ImagingTest
{

SearchPathFixture::SearchPathFixture()
    : mLocator(new Wm3::FileLocator)
{
    std::filesystem::create_directories(Path("scrambled"));
    std::filesystem::create_directories(Path("plain"));
    // Each directory gets a trailing slash; the two differ only in the first flag.
    mLocator->AddSearchPath((Path("scrambled").string() + "/").c_str(), true, true);
    mLocator->AddSearchPath((Path("plain").string() + "/").c_str(), false, true);
    Wm3::CommandLine commandLine("test -installation AAECAwQFBgcICQoLDA0ODw==");
    // EXPECT rather than ASSERT, because a constructor cannot return early; a failed
    // initialization is reported but the test still runs.
    EXPECT_TRUE(mSystem.Initialize(mLocator, &commandLine, nullptr, nullptr, nullptr));
}

SearchPathFixture::~SearchPathFixture()
{
    // Puts back threshold 0 on the loader's log, undoing ShowInfo's 2, so one test's setting does
    // not carry into the next.
    Wm3::ImageLoader::GetLog().SetThreshold(0);
}

void SearchPathFixture::Write(const std::string& relative, const std::vector<std::uint8_t>& bytes)
{
    TestSupport::WriteFile(Path(relative), bytes);
}

void SearchPathFixture::Write(const std::string& relative, const std::string& bytes)
{
    TestSupport::WriteFile(Path(relative), bytes);
}

void SearchPathFixture::Put(const std::string& relative, const std::string& imageFile)
{
    // Reads the named test image and writes its bytes under the relative path.
    Write(relative, ReadImageFile(imageFile));
}

std::vector<std::uint8_t> SearchPathFixture::Read(const std::string& relative) const
{
    return TestSupport::ReadBytes(Path(relative));
}

void SearchPathFixture::SetTime(const std::string& relative, std::chrono::nanoseconds time)
{
    // Anchoring to a fixed day makes the written times the same on every run and machine; time is
    // the offset from midnight.
    const auto day = std::chrono::sys_days{std::chrono::year{2024} / 3 / 1};
    std::filesystem::last_write_time(Path(relative), std::chrono::file_clock::from_sys(day + time));
}

std::filesystem::file_time_type SearchPathFixture::GetTime(const std::string& relative) const
{
    return std::filesystem::last_write_time(Path(relative));
}

std::vector<std::string> SearchPathFixture::List(const std::string& folder) const
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Path(folder)))
    {
        names.push_back(entry.path().filename().string());
    }
    // Sorted because directory_iterator gives no fixed order.
    std::sort(names.begin(), names.end());
    return names;
}

void SearchPathFixture::ShowInfo()
{
    Wm3::ImageLoader::GetLog().SetThreshold(2);
}

}
