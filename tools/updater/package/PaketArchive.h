#pragma once

#include "foundation/core/String.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Updater
{

class InstallCommit;
class PaketInfo;

// A packet archive (".qar"), all integers uint32 little-endian. The file as stored
// is scrambled whole, keyed by its own file name; descrambled it holds
//
//   offset 0  S, the exact length of the payload
//   offset 4  one bzip2 stream ("BZh...") of the payload
//
// and the payload begins with the entry table: per file its data offset (from the
// payload's start) and its name, NUL-terminated; then a terminator of five zero
// bytes. The files' bytes follow the table in entry order: an entry runs from its
// offset to the next entry's, the last one to S.
//
// Archives are outside input. S is capped (PaketPayloadCap) and memory grows only
// with bytes that actually decompress; the table must lie within the payload,
// offsets start after it and never go back, every name must stay inside the
// installation (NormalizeInstallName) and no name may repeat as the installation
// finds files (ignoring case; '\' is '/'), and the entries are capped: twice as
// many as the packet lists, or, without a packet (an archive installed from disk),
// two for each byte of the archive. Such an archive is refused whole, with one
// line in the updater log, before any file is written.
constexpr std::uint32_t MaxPaketPayloadSize = 1u << 30;
constexpr std::uint32_t MinPaketPayloadCap = 128u << 20;
constexpr std::uint32_t PaketExpansionCap = 256;

// The largest payload an archive of this size may unpack to: PaketExpansionCap
// times its size, at least MinPaketPayloadCap and at most MaxPaketPayloadSize.
std::uint32_t PaketPayloadCap(std::int64_t archiveSize);

struct PaketArchiveEntry
{
    Wm3::String mName;
    std::uint32_t mOffset = 0;
    std::uint32_t mEnd = 0;
};

// The entries of a payload's table, names normalized; false, with the reason in
// the updater's words, when the table breaks a rule above or holds more than
// maxEntries entries.
[[nodiscard]] bool ReadPaketTable(const char* payload, std::uint32_t size, std::size_t maxEntries,
    std::vector<PaketArchiveEntry>& entries, std::string& reason);

// Where an archive installs, and the failure texts of the updater's text table
// (the keys themselves where there is none).
struct PaketInstall
{
    // The installation directory; empty: the current one.
    Wm3::String mRoot;
    // The commit that the files join, for the root; none: the archive's files are
    // committed on their own.
    InstallCommit* mCommit = nullptr;
    std::u16string mFailFileUpdateText = u"fail file update";
    std::u16string mWrongPaketHashText = u"wrong paket hash";
};

// Installs the files of a descrambled archive. With a packet, only the files it
// lists are installed ("skip " + name in the updater log for the others), and the
// packet's hash is checked in memory first over the files as they would then be
// installed (with the commit's other changes): on a mismatch nothing is written.
// The payload is capped by the packet's listed size, or without a packet by the
// archive's. The files are staged in the commit, or, without one, replace the old
// ones all or none (InstallCommit). Failures append their text to the
// message: "Bad Magic Bytes", "Decompression Error " + the bzip2 code (-3 when
// there is no memory for the archive), "Bad Archive Header", the fail-file-update
// text + "\n" + the name, or the wrong-paket-hash text.
[[nodiscard]] bool ReadPaketArchive(const char* data, std::size_t length, std::u16string& message,
    const PaketInfo* packet, const PaketInstall& install = PaketInstall());

}
