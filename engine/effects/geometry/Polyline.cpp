/*
 * Sets the polyline's geometry type from its closed and contiguous flags, and saves, loads and
 * sizes its record.
 */
#include "effects/geometry/Polyline.h"

#include "foundation/objectfile/Stream.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Polyline, Geometry, "Wm3.Polyline");
WM3_IMPLEMENT_FACTORY(Polyline);

Polyline::Polyline()
    : Geometry(GT_POLYLINE_SEGMENTS)
{
}

Polyline::~Polyline() = default;

void Polyline::SetFlags(bool closed, bool contiguous)
{
    // Example: closed but not contiguous still gives separate segments, while the closed flag is
    // kept and saved.
    mClosed = closed;
    mContiguous = contiguous;
    // The closed flag matters only for a strip.
    mGeometryType = !contiguous ? GT_POLYLINE_SEGMENTS : closed ? GT_POLYLINE_CLOSED : GT_POLYLINE_OPEN;
}

int Polyline::GetMemorySize() const
{
    return Geometry::GetMemorySize() + 8;
}

void Polyline::Load(Stream& stream, LinkRecord& record)
{
    Geometry::Load(stream, record);
    stream.Read4(mActiveQuantity);
    bool closed = false;
    bool contiguous = false;
    stream.ReadBool(closed);
    stream.ReadBool(contiguous);
    // Going through SetFlags makes the loaded geometry type agree with the flags.
    SetFlags(closed, contiguous);
}

void Polyline::Save(Stream& stream) const
{
    Geometry::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mActiveQuantity));
    stream.WriteBool(mClosed);
    stream.WriteBool(mContiguous);
}

int Polyline::GetDiskSize(const StreamVersion& version) const
{
    // 6 bytes: the int32 active quantity and one byte for each flag.
    return Geometry::GetDiskSize(version) + 6;
}

}
