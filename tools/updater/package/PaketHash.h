#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "updater/files/HashRecord.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace Updater
{

class InstallCommit;
class PaketInfo;

// A packet's files are checked by two hashes over their records (a record is a
// file's SHA-256 in the form the release hashes it: HashFileSha256 under its
// installation name). The combined hash is the XOR of the records of the files
// that exist, which the format has always carried; it ignores order and missing
// files, and whoever chooses the files can solve for it. The strong hash, which
// newer version files add, is the SHA-256 of, for each listed file in its listed
// order, the name's bytes, a zero byte and the 32 bytes of its digest, or 32 zero
// bytes for a file that is absent.

// The records of the files of these installation names below the directory
// (empty: the current one), in order; none for a file that is absent. A file is
// hashed as it is stored, except a program (IsInstalledProgram) that the name rule
// scrambles: it is stored plain, so its bytes are scrambled in memory first. With
// a commit, the files it changes answer as it will leave them (their staged
// records, none for a file that goes).
std::vector<std::optional<HashRecord>> InstalledFileRecords(const Wm3::String& directory,
    const std::vector<Wm3::String>& names, const InstallCommit* commit = nullptr);
// The same for the packet's files, in listed order.
std::vector<std::optional<HashRecord>> InstalledPaketRecords(const Wm3::String& directory, const PaketInfo& packet,
    const InstallCommit* commit = nullptr);

// The record of bytes stored under the name, in the same form.
HashRecord StoredFileRecord(const Wm3::String& name, const char* bytes, std::size_t length);

// The combined hash of the records.
HashRecord CombinePaketRecords(const std::vector<std::optional<HashRecord>>& records);
// The strong hash of the names and their records, as 64 lower-case hexadecimal
// digits.
std::string StrongPaketHash(const Wm3::Array<Wm3::String>& names,
    const std::vector<std::optional<HashRecord>>& records);
// Whether the records of the packet's files give its hash and, when it has one,
// its strong hash.
bool MatchesPaket(const PaketInfo& packet, const std::vector<std::optional<HashRecord>>& records);

// The combined hash of the packet's files as installed below the directory:
// missing files add nothing, so a packet of missing files has the all-zero record.
HashRecord ComputePaketHash(const Wm3::String& directory, const PaketInfo& packet);

}
