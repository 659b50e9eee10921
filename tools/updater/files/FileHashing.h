#pragma once

#include "foundation/core/String.h"
#include "updater/files/HashRecord.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Updater
{

// Digests of files and buffers. Files are read in blocks, so memory stays flat
// whatever their size. Every file and buffer is hashed the same way on the release
// side and the installing side; an empty one has the SHA-256 of no bytes.

HashRecord HashBufferSha256(const void* bytes, std::size_t length);

// The record of the file at the path in the form the release hashes it under the
// name: scrambled by the name when the name rule (IsScrambledByName) says so (and
// then "scrambling file for hashing: " + path goes to the updater log), else as it
// is. Nothing when the file cannot be opened or read.
std::optional<HashRecord> HashFileSha256(const Wm3::String& path, const Wm3::String& name);
// The record of the file's bytes as they are on disk; nothing when it cannot be
// opened or read.
std::optional<HashRecord> HashFilePlainSha256(const Wm3::String& path);

// The MD5 text (32 lower-case hexadecimal digits) of a file: "0" when it cannot be
// read; the second over its scrambled form when IsScrambledByName(name) says so.
Wm3::String Md5FileHex(const Wm3::String& path);
Wm3::String Md5FileHexScrambled(const Wm3::String& path, const Wm3::String& name);
// The same, except: empty when the file cannot be opened, 32 zeros for a null path
// or a failed read.
std::string Md5FileHexStreaming(const char* path);

// A file to hash with HashFiles: its path, and the installation name whose name
// rule scrambles it before it is hashed, as HashFileSha256 does (empty: hashed as
// it is on disk).
struct FileToHash
{
    Wm3::String mPath;
    Wm3::String mScrambleName;
};

// The records of several files, hashed on several threads: the same records, in
// the same order, as hashing them one after another. Writes no log line.
std::vector<std::optional<HashRecord>> HashFiles(const std::vector<FileToHash>& files);

}
