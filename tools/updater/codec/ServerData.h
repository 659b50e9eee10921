#pragma once

#include "foundation/core/Array.h"

#include <cstdint>
#include <string>

namespace Updater
{

// The update server's data: RSA-encoded (RsaPublicKey) around a compressed buffer
//
//   offset 0  the character '1'
//   offset 1  S, the decompressed length, uint32 little-endian
//   offset 5  a bzip2 stream ("BZh...") of exactly S bytes; bytes after it are ignored
//
// Every size in it is outside input: S is capped, and memory follows the bytes that
// actually decompress. The data are version files, which are small: their text is
// capped at 16 MiB, and the update-server client stops a download at
// MaxServerDataSize.
constexpr std::uint32_t MaxServerTextSize = 16u << 20;
// The longest compressed buffer of such a text: the header and bzip2's bound for
// data that does not compress (1% and 600 bytes more than the input).
constexpr std::uint32_t MaxCompressedServerTextSize = 5 + MaxServerTextSize + MaxServerTextSize / 100 + 600;
// The longest server data: that buffer in 127-byte pieces, each a 128-byte block.
constexpr std::uint32_t MaxServerDataSize = (MaxCompressedServerTextSize + 126) / 127 * 128;

// The plain data of server data, opened with the update server's key of the
// process (RsaPublicKey::GetServerKey); false when the key is unusable or the
// data is empty, not whole blocks or longer than MaxServerDataSize (refused
// before anything is decoded).
[[nodiscard]] bool DecryptServerData(const char* data, int length, Wm3::Array<char>& plain);

// The text of a compressed buffer; false for fewer than 8 bytes, a wrong header, a
// size above MaxServerTextSize or a stream that does not give exactly S bytes.
[[nodiscard]] bool UnpackCompressedBuffer(const Wm3::Array<char>& buffer, std::string& text);

}
