#pragma once

#include <array>
#include <string>
#include <string_view>

namespace Updater
{

// The hash record of a file: its SHA-256 digest and 8 zero bytes. The records of a
// packet's files combine by XOR, so their order does not matter and a file listed
// twice cancels itself out.
struct HashRecord
{
    static constexpr int Size = 40;
    static constexpr int DigestSize = 32;

    HashRecord& operator^=(const HashRecord& other);
    bool operator==(const HashRecord& other) const = default;

    std::array<unsigned char, Size> mBytes{};
};

// The hash text: the digest as 64 lower-case hexadecimal digits; "0" for no record.
std::string HashToHex(const HashRecord* record);
// XORs the bytes of a hash text into the record: two hexadecimal digits per byte,
// at most 40 bytes, stopping when fewer than two characters are left. A character
// that is no hexadecimal digit counts as 0.
void XorHexIntoRecord(HashRecord& record, std::string_view hashText);

}
