/*
 * Keeps four float lists of level-of-detail distances, indexed by child slot: model and world
 * minima and maxima. SetModelDistance writes all four, so the world values equal the model values
 * until ScaleToWorld multiplies the model values by the factor GetWorldScale derives from a world
 * transformation. Select then searches only the world lists. The stream holds the model lists and
 * just the world counts, so after Load the world lists hold zeros until ScaleToWorld runs.
 */
#include "scene/lod/LodRanges.h"

#include "foundation/math/Transformation.h"
#include "foundation/objectfile/Stream.h"

#include <algorithm>
#include <cstdint>

namespace Wm3
{

namespace
{

void ReadFloats(Stream& stream, Array<float>& list)
{
    int count = 0;
    // When the count cannot be read, the list keeps its old contents and nothing more is read.
    if (!stream.ReadCount(count, 4))
    {
        return;
    }
    list.SetQuantity(count);
    stream.Read4Array(count, list.GetArray());
}

void WriteFloats(Stream& stream, const Array<float>& list)
{
    stream.Write4(static_cast<std::int32_t>(list.GetQuantity()));
    stream.Write4Array(list.GetQuantity(), list.GetArray());
}

}

LodRanges::LodRanges(int maxQuantity, int growBy)
    : mModelMin(maxQuantity, growBy),
      mModelMax(maxQuantity, growBy),
      mWorldMin(maxQuantity, growBy),
      mWorldMax(maxQuantity, growBy)
{
}

void LodRanges::SetModelDistance(int i, float minDistance, float maxDistance)
{
    if (i < 0)
    {
        return;
    }
    mModelMin.SetAt(i, minDistance);
    mModelMax.SetAt(i, maxDistance);
    mWorldMin.SetAt(i, minDistance);
    mWorldMax.SetAt(i, maxDistance);
}

float LodRanges::GetWorldScale(const Transformation& world)
{
    if (!world.IsRSMatrix())
    {
        return 1.0f;
    }
    const Vector3f& scale = world.GetScale();
    // A non-uniform scale of (1, 2, 0.5) gives 2, so the ranges follow the longest axis.
    return std::max({scale.x, scale.y, scale.z});
}

void LodRanges::ScaleToWorld(float scale)
{
    // Each loop is bounded by the shorter of the two lists; with 3 model minima and 2 world
    // minima, only entries 0 and 1 are scaled.
    const int minCount = std::min(mModelMin.GetQuantity(), mWorldMin.GetQuantity());
    for (int i = 0; i < minCount; ++i)
    {
        mWorldMin[i] = scale * mModelMin[i];
    }
    const int maxCount = std::min(mModelMax.GetQuantity(), mWorldMax.GetQuantity());
    for (int i = 0; i < maxCount; ++i)
    {
        mWorldMax[i] = scale * mModelMax[i];
    }
}

int LodRanges::Select(float distance, int slotCount) const
{
    const int ranged = std::min({slotCount, mModelMin.GetQuantity(), mModelMax.GetQuantity(),
        mWorldMin.GetQuantity(), mWorldMax.GetQuantity()});
    for (int i = 0; i < ranged; ++i)
    {
        // The ranges are half-open. With [0, 10) and [10, 50), a distance of 10 picks slot 1, and
        // 50 picks none.
        if (mWorldMin[i] <= distance && distance < mWorldMax[i])
        {
            return i;
        }
    }
    return -1;
}

void LodRanges::Load(Stream& stream, const char* owner, const char* name)
{
    std::int32_t worldMinCount = 0;
    std::int32_t worldMaxCount = 0;
    stream.Read4(worldMinCount);
    stream.Read4(worldMaxCount);
    ReadFloats(stream, mModelMin);
    ReadFloats(stream, mModelMax);
    if (stream.HasFailed())
    {
        return;
    }
    // On a mismatch the model lists already hold the new values, while the world lists keep their
    // old sizes.
    if (worldMinCount != mModelMin.GetQuantity() || worldMaxCount != mModelMax.GetQuantity())
    {
        stream.Fail("%s::Load: '%s' has %d and %d world distances for %d and %d model distances", owner, name,
            worldMinCount, worldMaxCount, mModelMin.GetQuantity(), mModelMax.GetQuantity());
        return;
    }
    mWorldMin.SetQuantity(worldMinCount);
    mWorldMax.SetQuantity(worldMaxCount);
}

void LodRanges::Save(Stream& stream) const
{
    stream.Write4(static_cast<std::int32_t>(mWorldMin.GetQuantity()));
    stream.Write4(static_cast<std::int32_t>(mWorldMax.GetQuantity()));
    WriteFloats(stream, mModelMin);
    WriteFloats(stream, mModelMax);
}

int LodRanges::GetDiskSize() const
{
    // The 16 is the four int32 counts. For example, 3 minima and 3 maxima give 16 + 24 = 40.
    return 16 + 4 * (mModelMin.GetQuantity() + mModelMax.GetQuantity());
}

int LodRanges::GetCapacityBytes() const
{
    return 4 * (mModelMin.GetMaxQuantity() + mModelMax.GetMaxQuantity() + mWorldMin.GetMaxQuantity() +
                   mWorldMax.GetMaxQuantity());
}

}
