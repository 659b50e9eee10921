/*
 * Stores a list of 2-D screen positions and a flag alongside the SceneObject record. The position
 * array is allocated in Load and freed on reload or in the destructor.
 */
#include "scene/geometry/ScreenPolygon.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/profiler/Profiler.h"
#include "scene/bounds/SphereBV.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ScreenPolygon, TriMesh, "Wm3.ScreenPolygon");
WM3_IMPLEMENT_FACTORY(ScreenPolygon);

ScreenPolygon::~ScreenPolygon()
{
    delete[] mScreenVertices;
}

int ScreenPolygon::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 280 + 8 * mScreenQuantity;
}

std::int64_t ScreenPolygon::GetFixedMemory() const
{
    return static_cast<std::int64_t>(sizeof(ScreenPolygon) + Profiler::GetInitialMemory() + 2 * sizeof(SphereBV));
}

void ScreenPolygon::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    int quantity = 0;
    // ReadCount checks the count against 8 bytes per position, and the reservation charges the
    // array to the load's budget; on failure the old positions stay.
    if (!stream.ReadCount(quantity, 8) || !stream.ReserveAllocation(quantity, sizeof(Vector2f)))
    {
        return;
    }
    // The old array is freed only after the new count is accepted; zero positions leave a null
    // array.
    delete[] mScreenVertices;
    mScreenQuantity = quantity;
    mScreenVertices = quantity > 0 ? new Vector2f[quantity] : nullptr;
    for (int i = 0; i < quantity; ++i)
    {
        stream.Read4(mScreenVertices[i].x);
        stream.Read4(mScreenVertices[i].y);
    }
    stream.ReadBool(mScreenFlag);
}

void ScreenPolygon::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
}

bool ScreenPolygon::Register(Stream& stream, Object* parent, const String* externalName)
{
    return SceneObject::Register(stream, parent, externalName);
}

void ScreenPolygon::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mScreenQuantity));
    for (int i = 0; i < mScreenQuantity; ++i)
    {
        stream.Write4(mScreenVertices[i].x);
        stream.Write4(mScreenVertices[i].y);
    }
    stream.WriteBool(mScreenFlag);
}

int ScreenPolygon::GetDiskSize(const StreamVersion& version) const
{
    // Example: three positions give SceneObject's + 4 + 24 + 1, that is + 29.
    return SceneObject::GetDiskSize(version) + 4 + 8 * mScreenQuantity + 1;
}

}
