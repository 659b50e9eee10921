/*
 * Builds, loads, saves and sizes a file image definition. Names are normalised after construction
 * and after every load. Load reads exactly what Save writes: the base data, the two names, a count
 * and that many 4-byte entries.
 */
#include "imaging/FileImageDefinition.h"

#include "foundation/objectfile/Stream.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(FileImageDefinition, StaticImageDefinition, "Wm3.FileImageDefinition");
WM3_IMPLEMENT_FACTORY(FileImageDefinition);

FileImageDefinition::FileImageDefinition()
    : mMipmapsToOmit(0, 1)
{
}

FileImageDefinition::FileImageDefinition(const String& fileName, const String& alphaFileName)
    : mFileName(fileName), mAlphaFileName(alphaFileName), mMipmapsToOmit(0, 1)
{
    NormalizeNames();
}

void FileImageDefinition::NormalizeNames()
{
    mFileName.ReplaceChar('\\', '/');
    mAlphaFileName.ReplaceChar('\\', '/');
}

void FileImageDefinition::Load(Stream& stream, LinkRecord& record)
{
    StaticImageDefinition::Load(stream, record);
    stream.ReadString(mFileName);
    stream.ReadString(mAlphaFileName);
    std::int32_t count = 0;
    stream.Read4(count);
    // A negative count reads as an empty list without failing the stream. A count larger than the
    // remaining bytes allow fails it: with 10 bytes left, a count of 3 gives 3 > 10 / 4 = 2.
    if (count < 0)
    {
        count = 0;
    }
    else if (count > stream.GetRemaining() / 4)
    {
        stream.Fail("FileImageDefinition::Load: count %d exceeds the data", count);
        count = 0;
    }
    else if (!stream.ReserveAllocation(count, 4))
    {
        count = 0;
    }
    // Whenever count was reset to 0, the list is emptied and no entries are read.
    mMipmapsToOmit.SetQuantity(count);
    stream.Read4Array(count, mMipmapsToOmit.GetArray());
    NormalizeNames();
}

void FileImageDefinition::Save(Stream& stream) const
{
    StaticImageDefinition::Save(stream);
    stream.WriteString(mFileName);
    stream.WriteString(mAlphaFileName);
    stream.Write4(static_cast<std::int32_t>(mMipmapsToOmit.GetQuantity()));
    stream.Write4Array(mMipmapsToOmit.GetQuantity(), mMipmapsToOmit.GetArray());
}

int FileImageDefinition::GetMemorySize() const
{
    return 50 + mFileName.GetLength() + mAlphaFileName.GetLength() + 4 * mMipmapsToOmit.GetQuantity();
}

int FileImageDefinition::GetDiskSize(const StreamVersion& version) const
{
    return StaticImageDefinition::GetDiskSize(version) + 12 + mFileName.GetLength() + mAlphaFileName.GetLength()
        + 4 * mMipmapsToOmit.GetQuantity();
}

}
