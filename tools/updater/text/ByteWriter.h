#pragma once

#include "foundation/core/Array.h"

#include <cstdint>

namespace Updater
{

// Writes numbers and bytes one byte at a time through WriteByte: integers least
// significant byte first, or most significant first when big-endian.
class ByteWriter
{
public:
    explicit ByteWriter(bool bigEndian) : mBigEndian(bigEndian) {}
    virtual ~ByteWriter() = default;

    virtual void WriteByte(char byte) = 0;
    virtual void WriteUInt32(std::uint32_t value);
    virtual void WriteInt32(std::int32_t value);
    virtual void WriteUInt64(std::uint64_t value);
    // Answers the count.
    virtual int WriteBytes(const char* bytes, int count);
    // The array's count as an int32, then its bytes.
    virtual void WriteArray(const Wm3::Array<char>& bytes);

private:
    void WriteInteger(std::uint64_t value, int size);

    bool mBigEndian;
};

}
