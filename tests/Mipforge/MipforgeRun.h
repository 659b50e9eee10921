#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace MipforgeTest
{

struct RunResult
{
    int mExitCode = -1;
    std::string mErrors;
    std::string mOutput;
};

// Runs the converter program in the directory with the arguments; collects its
// exit code and what it wrote on standard error and on standard output.
RunResult RunMipforge(const std::filesystem::path& directory, const std::vector<std::string>& arguments);

// Copies a committed test image to the path, creating its directory.
void CopyImage(const std::string& image, const std::filesystem::path& path);
// Writes a committed test image scrambled with the key of its name relative to the
// search directory.
void CopyImageScrambled(const std::string& image, const std::filesystem::path& root, const std::string& name);
std::vector<std::uint8_t> Descramble(std::vector<std::uint8_t> bytes, const std::string& key);

// What the header of a DDS file says; mValid is false when it is no DDS file.
struct DdsInfo
{
    bool mValid = false;
    std::string mFourCc;
    int mWidth = 0;
    int mHeight = 0;
    int mMipCount = 0;
};

DdsInfo ReadDdsInfo(const std::vector<std::uint8_t>& bytes);
// The number of levels of a full chain down to 1 x 1.
int FullChainLength(int width, int height);

}
