/*
 * Builds every multi-byte write out of single WriteByte calls, so a subclass only supplies where
 * bytes go. The byte order chosen at construction orders the bytes of each integer.
 */
#include "updater/text/ByteWriter.h"

namespace Updater
{

void ByteWriter::WriteInteger(std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
    {
        // For 0x11223344 with size 4: little-endian emits 44 33 22 11, big-endian 11 22 33 44; the
        // char cast keeps the low 8 bits.
        const int shift = 8 * (mBigEndian ? size - 1 - i : i);
        WriteByte(static_cast<char>(value >> shift));
    }
}

void ByteWriter::WriteUInt32(std::uint32_t value)
{
    WriteInteger(value, 4);
}

void ByteWriter::WriteInt32(std::int32_t value)
{
    WriteInteger(static_cast<std::uint32_t>(value), 4);
}

void ByteWriter::WriteUInt64(std::uint64_t value)
{
    WriteInteger(value, 8);
}

int ByteWriter::WriteBytes(const char* bytes, int count)
{
    for (int i = 0; i < count; ++i)
    {
        WriteByte(bytes[i]);
    }
    return count;
}

void ByteWriter::WriteArray(const Wm3::Array<char>& bytes)
{
    // The count is a signed 32-bit prefix in the writer's byte order, so a reader learns how many
    // bytes follow.
    WriteInt32(bytes.GetQuantity());
    WriteBytes(bytes.GetArray(), bytes.GetQuantity());
}

}
