/*
 * Implements a line primitive that owns dynamic arrays. The constructor allocates DEFAULT_CAPACITY
 * vertices, an index array holding 0, 1, 2, ... and a vertex-color effect with as many colors,
 * then registers that effect. Load, Save and GetDiskSize agree on two int32 values after the
 * Geometry part: mCount, then the line mode. Link re-points mColorEffect at a loaded vertex-color
 * effect.
 */
#include "effects/geometry/LineBatch.h"

#include "effects/texture/VertexColorEffect.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"

#include <algorithm>
#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(LineBatch, Geometry, "Wm3.LineBatch");
WM3_IMPLEMENT_FACTORY(LineBatch);

namespace
{

constexpr int DYNAMIC_USAGE = 1;

}

LineBatch::LineBatch()
    : Geometry(GT_POLYLINE_SEGMENTS)
{
    mVertices = new Vector3fArray(DEFAULT_CAPACITY, new Vector3f[DEFAULT_CAPACITY]{}, DYNAMIC_USAGE);
    int* indices = new int[DEFAULT_CAPACITY];
    for (int i = 0; i < DEFAULT_CAPACITY; ++i)
    {
        // Indices are the identity, so vertex i is drawn i-th and callers only fill vertices and
        // colors.
        indices[i] = i;
    }
    mIndices = new IntArray(DEFAULT_CAPACITY, indices, DYNAMIC_USAGE);
    mColorEffect = new VertexColorEffect(new ColorRGBAArray(DEFAULT_CAPACITY, new ColorRGBA[DEFAULT_CAPACITY],
        DYNAMIC_USAGE));
    Spatial::AddEffect(mColorEffect);
}

LineBatch::~LineBatch() = default;

void LineBatch::SetLineMode(int mode)
{
    // The mode is stored even when out of range; the geometry type then keeps its previous value,
    // otherwise it becomes GT_POLYLINE_SEGMENTS plus the mode.
    mLineMode = mode;
    if (mode >= SEGMENTS && mode <= CLOSED_LOOP)
    {
        mGeometryType = GT_POLYLINE_SEGMENTS + mode;
    }
}

int LineBatch::GetCapacity() const
{
    // The smallest of the three counts, so writing up to it stays inside every array; a missing
    // array makes it 0.
    const ColorRGBAArray* colors = mColorEffect->mColorRGBAs;
    return std::min({mVertices ? mVertices->GetQuantity() : 0, mIndices ? mIndices->GetQuantity() : 0,
        colors ? colors->GetQuantity() : 0});
}

Vector3f* LineBatch::GetVertexData() const
{
    return mVertices ? mVertices->GetData() : nullptr;
}

int* LineBatch::GetIndexData() const
{
    return mIndices ? mIndices->GetData() : nullptr;
}

ColorRGBA* LineBatch::GetColorData() const
{
    return mColorEffect->mColorRGBAs ? mColorEffect->mColorRGBAs->GetData() : nullptr;
}

int LineBatch::GetMemorySize() const
{
    return Geometry::GetMemorySize() + 40;
}

void LineBatch::Load(Stream& stream, LinkRecord& record)
{
    Geometry::Load(stream, record);
    stream.Read4(mCount);
    std::int32_t mode = 0;
    stream.Read4(mode);
    // The mode goes through SetLineMode so the geometry type follows the loaded value.
    SetLineMode(mode);
}

void LineBatch::Link(Stream& stream, LinkRecord& record)
{
    Geometry::Link(stream, record);
    // The current effect is tried first, then the effect list in order; if neither holds a
    // vertex-color effect, mColorEffect keeps the one the constructor made.
    VertexColorEffect* loaded = DynamicCast<VertexColorEffect>(mCurrentEffect.Get());
    for (int i = 0; !loaded && i < mEffects.GetQuantity(); ++i)
    {
        loaded = DynamicCast<VertexColorEffect>(mEffects[i].Get());
    }
    if (loaded)
    {
        mColorEffect = loaded;
    }
}

void LineBatch::Save(Stream& stream) const
{
    Geometry::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mCount));
    stream.Write4(static_cast<std::int32_t>(mLineMode));
}

int LineBatch::GetDiskSize(const StreamVersion& version) const
{
    // The 8 bytes are the two int32 values Save writes.
    return Geometry::GetDiskSize(version) + 8;
}

}
