/*
 * Streams a locator's position after the Object part; the 12 bytes in both sizes are the
 * position's three floats, read and written in the same x, y, z order.
 */
#include "scene/graph/Locator.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Locator, Object, "Wm3.Locator");
WM3_IMPLEMENT_FACTORY(Locator);

int Locator::GetMemorySize() const
{
    return Object::GetMemorySize() + 12;
}

void Locator::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    stream.ReadFloat3(&mPosition.x);
}

void Locator::Save(Stream& stream) const
{
    Object::Save(stream);
    stream.WriteFloat3(&mPosition.x);
}

int Locator::GetDiskSize(const StreamVersion& version) const
{
    return Object::GetDiskSize(version) + 12;
}

}
