#pragma once

#include "foundation/core/String.h"
#include "support/TestData.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace UpdaterTest
{

// 64 zero digits: a well-formed hash that matches no file.
inline const std::string ZeroHash(64, '0');

// TestSupport::WriteFile for paths relative to the current directory too.
void WriteFile(const std::filesystem::path& path, std::string_view bytes);

// A committed fixture of tests/data/updater.
std::filesystem::path DataPath(const std::string& relative);
// The Python interpreter that runs the fixture scripts: Debian's, which starts
// fastest (a version manager's wrapper on the search path may take a second).
std::string PythonProgram();

// The test key's text: the Base64 blob of test-server-key.pub.
std::string TestKeyText();

// The texts of the strings, in order.
std::vector<std::string> Texts(const std::vector<Wm3::String>& values);

// A content service key (60 characters) for the tests.
inline const std::string ContentKeyText = "Content-key:0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJK";

// The stored form of a file in an installation: scrambled by its name, for
// names the updater scrambles.
std::string Scrambled(const std::string& name, std::string bytes);

// The digest that coreutils' sha256sum or md5sum prints for the file.
std::string CoreutilsDigest(const char* program, const std::filesystem::path& path);

// The entries of "updater.log" in the current directory without their
// timestamps; fails the test for an entry without a 17-digit timestamp.
std::vector<std::string> UpdaterLogEntries();

// Caps the process's address space at what it maps now and the given bytes more,
// so that larger allocations fail (for a death test's child process).
void CapAddressSpace(std::size_t bytes);
// Whether such a cap can hold: the address sanitizer's own reservations do not
// allow one.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool AddressSpaceCapHolds = false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool AddressSpaceCapHolds = false;
#else
constexpr bool AddressSpaceCapHolds = true;
#endif
#else
constexpr bool AddressSpaceCapHolds = true;
#endif

// The bytes of a uint32, little-endian.
std::string UInt32(std::uint32_t value);
// A packet archive's payload of the files (name, bytes), in order.
std::string Payload(const std::vector<std::pair<std::string, std::string>>& files);
// A descrambled packet archive of the payload, announcing its size (or the given one).
std::string Archive(const std::string& payload);
std::string Archive(const std::string& payload, std::uint32_t announced);

// The text's UTF-16 units as bytes (for messages in ASCII).
std::string Narrow(const std::u16string& text);
// The first 16 digits of the bytes' SHA-256 text.
std::string ShortDigest(const std::string& bytes);
// The bytes' MD5 as 32 lower-case hexadecimal digits.
std::string Md5Text(const std::string& bytes);
// Every visible file below the folder (no step beginning with '.') by its relative
// name, with the short digest of its bytes.
std::map<std::string, std::string> FileDigests(const std::filesystem::path& folder);

// A test that runs in a fresh temporary directory, made the current one.
class InTemporaryDirectory : public testing::Test
{
protected:
    const std::filesystem::path& Directory() const { return mDirectory.Path(); }

    TestSupport::TempDir mDirectory;
    TestSupport::CurrentDirectory mCurrent{mDirectory.Path()};
};

}
