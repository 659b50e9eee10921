/*
 * Draws a set of points, and saves, loads and sizes the int32 count of drawn vertices that follows
 * the Geometry record.
 */
#include "effects/geometry/Polypoint.h"

#include "foundation/objectfile/Stream.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Polypoint, Geometry, "Wm3.Polypoint");
WM3_IMPLEMENT_FACTORY(Polypoint);

Polypoint::Polypoint()
    : Geometry(GT_POLYPOINT)
{
}

Polypoint::~Polypoint() = default;

int Polypoint::GetMemorySize() const
{
    return Geometry::GetMemorySize() + 4;
}

void Polypoint::Load(Stream& stream, LinkRecord& record)
{
    Geometry::Load(stream, record);
    stream.Read4(mActiveQuantity);
}

void Polypoint::Save(Stream& stream) const
{
    Geometry::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mActiveQuantity));
}

int Polypoint::GetDiskSize(const StreamVersion& version) const
{
    // 4 bytes: the int32 active quantity, the only field added to the Geometry record.
    return Geometry::GetDiskSize(version) + 4;
}

}
