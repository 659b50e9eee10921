/*
 * Helpers shared by the updater tests: paths to committed fixtures and the Python that runs their
 * scripts, and builders of packet archives byte by byte. Others give digests in the forms the
 * updater and coreutils print, a folder's files by digest, the updater log without timestamps and
 * an address-space cap. The archive builders compose: UInt32 writes little-endian words, Payload
 * lays out a file table and its data, and Archive compresses a payload behind its announced size.
 * Failures go through gtest expectations, so a helper may return an empty or partial value after
 * it has marked the test failed.
 */
#include "UpdaterTestFiles.h"

#include "foundation/core/String.h"
#include "system/ScrambleFileData.h"
#include "updater/codec/Bzip2Codec.h"
#include "updater/crypto/HexOfBytes.h"
#include "updater/crypto/Md5.h"
#include "updater/files/FileHashing.h"

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <unistd.h>

namespace UpdaterTest
{

void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    // absolute resolves a relative path against the current directory at the time of the call,
    // which InTemporaryDirectory sets.
    TestSupport::WriteFile(std::filesystem::absolute(path), bytes);
}

std::filesystem::path DataPath(const std::string& relative)
{
    return TestSupport::DataPath("updater/" + relative);
}

std::string PythonProgram()
{
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

std::string TestKeyText()
{
    std::istringstream line(TestSupport::ReadFile(DataPath("test-server-key.pub")));
    std::string algorithm;
    std::string blob;
    // The .pub text is read as words split by whitespace: the first is the algorithm name, the
    // second the blob, and anything after them is ignored.
    line >> algorithm >> blob;
    return blob;
}

std::vector<std::string> Texts(const std::vector<Wm3::String>& values)
{
    std::vector<std::string> texts;
    for (const Wm3::String& value : values)
    {
        texts.push_back(value.GetText());
    }
    return texts;
}

std::string Scrambled(const std::string& name, std::string bytes)
{
    // Scrambling works in place on the copy taken by value, with the name passed along.
    Wm3::ScrambleFileData(Wm3::String(name.c_str()), bytes.data(), static_cast<int>(bytes.size()));
    return bytes;
}

std::string UInt32(std::uint32_t value)
{
    std::string bytes;
    for (int i = 0; i < 4; ++i)
    {
        // Byte i holds bits 8i to 8i+7, so 0x01020304 gives the bytes 04 03 02 01.
        bytes += static_cast<char>(value >> (8 * i));
    }
    return bytes;
}

std::string Payload(const std::vector<std::pair<std::string, std::string>>& files)
{
    // A payload is a table of entries, each a uint32 data offset, the name and a NUL, then five
    // zero bytes, then every file's data in order. Offsets count from the payload start, so the
    // first one is the table's size. For ("a","xy") and ("bc","z"): 5 + 6 + 7 gives 18, and the
    // offsets are 18 and 20.
    std::uint32_t offset = 5;
    for (const auto& file : files)
    {
        offset += static_cast<std::uint32_t>(file.first.size()) + 5;
    }
    std::string table;
    std::string data;
    for (const auto& file : files)
    {
        table += UInt32(offset) + file.first + '\0';
        offset += static_cast<std::uint32_t>(file.second.size());
        data += file.second;
    }
    return table + std::string(5, '\0') + data;
}

std::string Archive(const std::string& payload, std::uint32_t announced)
{
    std::vector<char> compressed;
    // A failed compression marks the test failed but still returns the announced size with
    // whatever bytes came out.
    EXPECT_EQ(Updater::Bzip2Codec::Compress(payload.data(), payload.size(), compressed), 0);
    // The four leading bytes announce a size; the one-argument overload announces the payload's
    // real size.
    return UInt32(announced) + std::string(compressed.begin(), compressed.end());
}

std::string Archive(const std::string& payload)
{
    return Archive(payload, static_cast<std::uint32_t>(payload.size()));
}

std::string CoreutilsDigest(const char* program, const std::filesystem::path& path)
{
    const std::string command = std::string(program) + " '" + path.string() + "'";
    // Only the first line of output is read, at most 255 characters. coreutils prints the digest,
    // a space and the name, so the text before the first space is the digest; if nothing was read,
    // it is empty.
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
    {
        ADD_FAILURE() << "cannot run " << command;
        return {};
    }
    char output[256] = {};
    const bool read = std::fgets(output, sizeof(output), pipe) != nullptr;
    pclose(pipe);
    EXPECT_TRUE(read) << command;
    std::string digest(output);
    return digest.substr(0, digest.find(' '));
}

std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    for (char16_t unit : text)
    {
        // Each UTF-16 unit is cut down to its low byte, so only ASCII text comes through
        // unchanged.
        narrow += static_cast<char>(unit);
    }
    return narrow;
}

std::string ShortDigest(const std::string& bytes)
{
    const Updater::HashRecord record = Updater::HashBufferSha256(bytes.data(), bytes.size());
    // 16 hexadecimal digits are the first 8 bytes of the digest.
    return Updater::HashToHex(&record).substr(0, 16);
}

std::string Md5Text(const std::string& bytes)
{
    unsigned char digest[Updater::Md5::DigestSize];
    Updater::Md5OfBuffer(digest, bytes.data(), bytes.size());
    return Updater::HexText(digest, Updater::Md5::DigestSize);
}

std::map<std::string, std::string> FileDigests(const std::filesystem::path& folder)
{
    std::map<std::string, std::string> files;
    for (auto it = std::filesystem::recursive_directory_iterator(folder);
         it != std::filesystem::recursive_directory_iterator(); ++it)
    {
        // A name beginning with '.' is skipped, and for a folder its whole subtree too, because
        // disable_recursion_pending stops the iterator from descending into it.
        if (it->path().filename().string()[0] == '.')
        {
            it.disable_recursion_pending();
        }
        else if (it->is_regular_file())
        {
            // Keys are relative names such as "sub/a.txt"; the map keeps them sorted.
            const std::string name = std::filesystem::relative(it->path(), folder).string();
            files[name] = ShortDigest(TestSupport::ReadFile(it->path()));
        }
    }
    return files;
}

std::vector<std::string> UpdaterLogEntries()
{
    std::vector<std::string> entries;
    std::istringstream log(TestSupport::ReadFile("updater.log"));
    // An entry is 17 digits, a '|', the text and a CR. getline drops only the LF, so the pattern
    // expects the CR, and only the text is kept.
    const std::regex shape(R"(^\d{17}\|(.*)\r$)");
    for (std::string line; std::getline(log, line);)
    {
        std::smatch match;
        if (!std::regex_match(line, match, shape))
        {
            ADD_FAILURE() << "log entry without timestamp: " << line;
            continue;
        }
        entries.push_back(match[1]);
    }
    return entries;
}

void CapAddressSpace(std::size_t bytes)
{
    std::size_t pages = 0;
    // The first field of statm is the program's total size in pages; times the page size, that is
    // the address space mapped now.
    std::ifstream("/proc/self/statm") >> pages;
    // Allocations that would grow the address space past this soft limit fail. If setrlimit fails,
    // the caller's test stops through ASSERT_EQ.
    const rlimit limit{pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE)) + bytes, RLIM_INFINITY};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &limit), 0);
}

}
