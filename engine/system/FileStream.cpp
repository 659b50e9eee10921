/*
 * Holds one resource's bytes, obtained once from the locator, and copies ranges of them out into
 * freshly allocated buffers; the destructor frees the bytes.
 */
#include "system/FileStream.h"

#include "foundation/core/Allocate.h"
#include "system/FileLocator.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace Wm3
{

FileStream::FileStream(const String& name, FileLocator* locator)
    : mName(name)
{
    char* data = nullptr;
    int size = 0;
    if (locator && locator->LoadFile(name, data, size))
    {
        mData = data;
        mSize = size;
    }
}

FileStream::~FileStream()
{
    std::free(mData);
}

bool FileStream::Seek(unsigned int offset)
{
    if (static_cast<std::int64_t>(offset) >= mSize)
    {
        return false;
    }
    mPosition = offset;
    return true;
}

bool FileStream::Read(unsigned int count, char*& buffer)
{
    // The sum is taken in 64 bits so a large count cannot wrap past the size check.
    if (!mData || static_cast<std::uint64_t>(mPosition) + count > static_cast<std::uint64_t>(mSize))
    {
        return false;
    }
    buffer = static_cast<char*>(Allocate(count));
    std::memcpy(buffer, mData + mPosition, count);
    return true;
}

}
