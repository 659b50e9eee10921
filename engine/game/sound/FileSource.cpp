/*
 * Extends Source's record with the file name, written and read after the Source part. The disk
 * size adds the name's stored length to Source's size.
 */
#include "game/sound/FileSource.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3::Sound
{

FileSource::FileSource() = default;

int FileSource::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 64;
}

void FileSource::Load(Stream& stream, LinkRecord& record)
{
    Source::Load(stream, record);
    stream.ReadString(mFileName);
}

void FileSource::Save(Stream& stream) const
{
    Source::Save(stream);
    stream.WriteString(mFileName);
}

int FileSource::GetDiskSize(const StreamVersion& version) const
{
    return Source::GetDiskSize(version) + Stream::GetStringDiskSize(mFileName);
}

}
