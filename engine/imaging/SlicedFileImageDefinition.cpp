/*
 * Keeps FileImageDefinition's loading and memory size, but skips loading on a stream without data
 * and adds a fixed charge for its own members.
 */
#include "imaging/SlicedFileImageDefinition.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SlicedFileImageDefinition, FileImageDefinition, "Wm3.SlicedFileImageDefinition");
WM3_IMPLEMENT_FACTORY(SlicedFileImageDefinition);

void SlicedFileImageDefinition::SetTargetSize(int width, int height)
{
    mTargetWidth = width;
    mTargetHeight = height;
}

void SlicedFileImageDefinition::Load(Stream& stream, LinkRecord& record)
{
    if (!stream.HasData())
    {
        // The target size and cached image stay as they were.
        return;
    }
    FileImageDefinition::Load(stream, record);
}

int SlicedFileImageDefinition::GetMemorySize() const
{
    // A fixed 12 bytes for the members this class adds.
    return FileImageDefinition::GetMemorySize() + 12;
}

}
