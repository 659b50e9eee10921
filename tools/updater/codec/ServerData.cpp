/*
 * Opens server data in two steps. DecryptServerData checks the length against MaxServerDataSize
 * before the process's server key touches any byte. UnpackCompressedBuffer checks the '1' and
 * "BZh" markers and reads the size, then lets Bzip2Codec produce exactly that many bytes, capped
 * at MaxServerTextSize.
 */
#include "updater/codec/ServerData.h"

#include "updater/codec/Bzip2Codec.h"
#include "updater/crypto/RsaPublicKey.h"

#include <cstring>
#include <vector>

namespace Updater
{

bool DecryptServerData(const char* data, int length, Wm3::Array<char>& plain)
{
    if (length < 0 || static_cast<std::uint32_t>(length) > MaxServerDataSize)
    {
        return false;
    }
    return RsaPublicKey::GetServerKey().Apply(data, length, plain);
}

bool UnpackCompressedBuffer(const Wm3::Array<char>& buffer, std::string& text)
{
    const int length = buffer.GetQuantity();
    if (length < 8)
    {
        return false;
    }
    const char* bytes = buffer.GetArray();
    if (bytes[0] != '1' || std::memcmp(bytes + 5, "BZh", 3) != 0)
    {
        return false;
    }
    // Bytes 1 to 4, lowest first: 0x10 0x00 0x00 0x00 gives S = 16.
    const std::uint32_t size = std::uint32_t(static_cast<unsigned char>(bytes[1])) |
        (std::uint32_t(static_cast<unsigned char>(bytes[2])) << 8) |
        (std::uint32_t(static_cast<unsigned char>(bytes[3])) << 16) |
        (std::uint32_t(static_cast<unsigned char>(bytes[4])) << 24);
    Wm3::ByteBuffer output;
    if (Bzip2Codec::DecompressExactly(bytes + 5, static_cast<std::size_t>(length - 5), size, MaxServerTextSize,
            output) != 0)
    {
        return false;
    }
    text.assign(output.data(), output.size());
    return true;
}

}
