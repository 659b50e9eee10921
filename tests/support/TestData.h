#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace TestSupport
{

// The folder of committed fixtures (tests/data).
std::filesystem::path DataPath(const std::string& relative = {});

// The whole file; empty when it cannot be read.
std::string ReadFile(const std::filesystem::path& path);
// The file once its text ends a line, for a file another process makes before it
// writes; what it holds after 20 seconds otherwise.
std::string ReadFileOnceItEndsALine(const std::filesystem::path& path);
std::vector<std::uint8_t> ReadBytes(const std::filesystem::path& path);

// Writes the bytes as the whole file, making its folders first; fails the test
// when it cannot.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);
void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes);

// A fresh directory under the system's temporary folder, removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& Path() const { return mPath; }
    std::filesystem::path operator/(const std::string& name) const { return mPath / name; }

private:
    std::filesystem::path mPath;
};

// Makes a directory the current one for the lifetime of the object.
class CurrentDirectory
{
public:
    explicit CurrentDirectory(const std::filesystem::path& path);
    ~CurrentDirectory();
    CurrentDirectory(const CurrentDirectory&) = delete;
    CurrentDirectory& operator=(const CurrentDirectory&) = delete;

private:
    std::filesystem::path mPrevious;
};

}
