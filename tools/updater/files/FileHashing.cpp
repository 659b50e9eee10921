/*
 * Computes SHA-256 and MD5 digests of files and buffers. DigestFile streams a file in 256 KiB
 * blocks, through an optional ScrambleStream, into any Digest. The SHA-256 helpers wrap the result
 * in a HashRecord. The MD5 helpers render hexadecimal text, each with its own failure value.
 * ScrambleKeyOf makes a name the scramble key only when the name rule asks for it. HashFiles
 * spreads a batch over at most eight threads, which claim indices from a shared counter.
 */
#include "updater/files/FileHashing.h"

#include "system/ScrambleStream.h"
#include "updater/crypto/HexOfBytes.h"
#include "updater/crypto/Md5.h"
#include "updater/crypto/Sha256.h"
#include "updater/files/Scrambling.h"
#include "updater/logging/UpdaterLog.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>

namespace Updater
{

namespace
{

constexpr std::size_t ReadBlockSize = 256 * 1024;

// Feeds the file's bytes, scrambled by the key when one is given, to the digest;
// false when the file cannot be opened (opened reports which) or read.
bool DigestFile(const char* path, const Wm3::String* scrambleKey, Digest& digest, bool& opened)
{
    std::FILE* file = std::fopen(path, "rb");
    opened = file != nullptr;
    if (!file)
    {
        return false;
    }
    // Unbuffered, so each fread goes straight into the block buffer without a second stdio copy.
    std::setvbuf(file, nullptr, _IONBF, 0);
    // One buffer per thread, reused across files, so parallel HashFiles workers never share a
    // buffer and each holds one block.
    thread_local std::vector<char> tBuffer(ReadBlockSize);
    std::optional<Wm3::ScrambleStream> scrambler;
    if (scrambleKey)
    {
        // A new scrambler for each file, so no scrambler state carries over from one file to the
        // next.
        scrambler.emplace(*scrambleKey);
    }
    std::size_t count = 0;
    while ((count = std::fread(tBuffer.data(), 1, tBuffer.size(), file)) > 0)
    {
        if (scrambler)
        {
            // Scrambled in place block by block before digesting, so the digest sees the scrambled
            // bytes in file order.
            scrambler->Apply(tBuffer.data(), count);
        }
        digest.Update(tBuffer.data(), count);
    }
    // A zero-length read ends the loop both at end of file and on error; ferror tells the two
    // apart.
    const bool succeeded = !std::ferror(file);
    std::fclose(file);
    return succeeded;
}

std::optional<HashRecord> Sha256OfFile(const Wm3::String& path, const Wm3::String* scrambleKey)
{
    Sha256 sha256;
    bool opened = false;
    if (!DigestFile(path.GetText(), scrambleKey, sha256, opened))
    {
        return std::nullopt;
    }
    HashRecord record;
    sha256.Final(record.mBytes.data());
    return record;
}

const Wm3::String* ScrambleKeyOf(const Wm3::String& name)
{
    // The name itself is the key. An empty name, or one the rule leaves alone, gives null.
    return !name.IsEmpty() && IsScrambledByName(name) ? &name : nullptr;
}

Wm3::String Md5Text(const Wm3::String& path, const Wm3::String* scrambleKey)
{
    Md5 md5;
    bool opened = false;
    if (!DigestFile(path.GetText(), scrambleKey, md5, opened))
    {
        // Any failure, whether the open or a read, gives the text "0".
        return Wm3::String("0");
    }
    unsigned char digest[Md5::DigestSize];
    md5.Final(digest);
    return Wm3::String(HexText(digest, Md5::DigestSize).c_str());
}

}

HashRecord HashBufferSha256(const void* bytes, std::size_t length)
{
    Sha256 sha256;
    sha256.Update(bytes, length);
    HashRecord record;
    sha256.Final(record.mBytes.data());
    return record;
}

std::optional<HashRecord> HashFileSha256(const Wm3::String& path, const Wm3::String& name)
{
    const Wm3::String* key = ScrambleKeyOf(name);
    if (key)
    {
        WriteLog(std::string("scrambling file for hashing: ") + path.GetText());
    }
    return Sha256OfFile(path, key);
}

std::optional<HashRecord> HashFilePlainSha256(const Wm3::String& path)
{
    return Sha256OfFile(path, nullptr);
}

Wm3::String Md5FileHex(const Wm3::String& path)
{
    return Md5Text(path, nullptr);
}

Wm3::String Md5FileHexScrambled(const Wm3::String& path, const Wm3::String& name)
{
    const Wm3::String* key = ScrambleKeyOf(name);
    if (key)
    {
        WriteLog(std::string("scrambling file for hashing: ") + path.GetText());
    }
    return Md5Text(path, key);
}

std::string Md5FileHexStreaming(const char* path)
{
    if (!path)
    {
        // A null path gives 32 zeros, as a failed read does. Only a file that cannot be opened
        // gives empty text.
        return std::string(2 * Md5::DigestSize, '0');
    }
    Md5 md5;
    bool opened = false;
    if (!DigestFile(path, nullptr, md5, opened))
    {
        return opened ? std::string(2 * Md5::DigestSize, '0') : std::string();
    }
    unsigned char digest[Md5::DigestSize];
    md5.Final(digest);
    return HexText(digest, Md5::DigestSize);
}

std::vector<std::optional<HashRecord>> HashFiles(const std::vector<FileToHash>& files)
{
    std::vector<std::optional<HashRecord>> records(files.size());
    std::atomic<std::size_t> next{0};
    auto work = [&]
    {
        // Each worker claims the next unclaimed index until it passes the end. Each record is
        // written by one thread at its own index, so the output order matches the input.
        for (std::size_t i = next++; i < files.size(); i = next++)
        {
            records[i] = Sha256OfFile(files[i].mPath, ScrambleKeyOf(files[i].mScrambleName));
        }
    };
    // The thread count is the least of the file count, the core count and 8. For example, 3 files
    // on 16 cores give 3. hardware_concurrency may report 0, hence the max with 1.
    const std::size_t threadCount =
        std::min<std::size_t>({files.size(), std::max(1u, std::thread::hardware_concurrency()), 8});
    std::vector<std::thread> threads;
    for (std::size_t i = 1; i < threadCount; ++i)
    {
        threads.emplace_back(work);
    }
    // The calling thread works too, so only threadCount - 1 threads are started. An empty batch
    // starts none, and work returns at once.
    work();
    for (std::thread& thread : threads)
    {
        thread.join();
    }
    return records;
}

}
