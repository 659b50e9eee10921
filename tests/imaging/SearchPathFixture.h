#pragma once

#include "foundation/object/SmartPointer.h"
#include "support/LogCapture.h"
#include "support/StubSystem.h"
#include "support/TestData.h"
#include "system/FileLocator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace ImagingTest
{

// Two search directories under a temporary folder, "scrambled/" (a scrambled
// entry) and "plain/" (a plain one), in that order, as the search path of an
// initialized system; and a log capture. Paths are relative to the temporary
// folder, so they start with the entry's folder.
class SearchPathFixture : public testing::Test
{
protected:
    SearchPathFixture();
    ~SearchPathFixture() override;

    std::filesystem::path Path(const std::string& relative) const { return mDirectory / relative; }

    // Writes a file, creating its folders.
    void Write(const std::string& relative, const std::vector<std::uint8_t>& bytes);
    void Write(const std::string& relative, const std::string& bytes);
    // Copies a file under tests/data/images.
    void Put(const std::string& relative, const std::string& imageFile);
    std::vector<std::uint8_t> Read(const std::string& relative) const;
    // Sets the modification time to a fixed day plus the time.
    void SetTime(const std::string& relative, std::chrono::nanoseconds time);
    std::filesystem::file_time_type GetTime(const std::string& relative) const;
    // The names in a folder, sorted.
    std::vector<std::string> List(const std::string& folder) const;

    // Lets the "imageloader" channel write its info lines too.
    void ShowInfo();

    TestSupport::TempDir mDirectory;
    TestSupport::LogCapture mLog;
    Wm3::SmartPointer<Wm3::FileLocator> mLocator;
    TestSupport::StubSystem mSystem;
};

}
