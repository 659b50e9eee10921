/*
 * Keeps the decals of a triangle mesh in an array and appends their geometry into the mesh's
 * arrays. AppendGeometry checks every target and source with Fits before copying anything with
 * CopyAfter, so a refused decal leaves the mesh unchanged. DropUnfitDecals and RemoveOldestDecal
 * prune the array using the flags each decal carries. Load queues link ids and sizes the array
 * with empty slots; Link refills the array from the ids, and Register and Save follow the same
 * order.
 */
#include "scene/decal/DecalMesh.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"

#include <algorithm>
#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(DecalMesh, TriMesh, "Wm3.DecalMesh");
WM3_IMPLEMENT_FACTORY(DecalMesh);

namespace
{

// Whether the mesh's array can take count values after its first start ones, and
// the decal's array has count values to give: a stream both sides have.
template <class A>
bool Fits(const A& target, const A& source, int start, int count)
{
    // For example, a target maximum of 100 with start 90 and count 12 needs 102 and is refused.
    return start + count <= target.GetMaxQuantity() && source.GetQuantity() >= count;
}

// Copies the decal's count values after the mesh's first start ones.
template <class A>
void CopyAfter(A& target, const A& source, int start, int count)
{
    // Only count values are copied, even when the source holds more.
    std::copy(source.GetData(), source.GetData() + count, target.GetData() + start);
    target.SetQuantity(start + count);
}

}

DecalMesh::DecalMesh() = default;

DecalMesh::~DecalMesh() = default;

void DecalMesh::AddDecal(Decal* decal)
{
    if (decal)
    {
        mDecals.Append(decal);
    }
}

void DecalMesh::AppendGeometry(const Decal& decal)
{
    // A decal index past its vertices would name a vertex of another decal, or
    // none, and the mesh as a whole would no longer be drawn.
    if (!mVertices || !mIndices || !decal.mVertices || (decal.mIndices && !decal.IndicesFit()))
    {
        return;
    }
    const int vertexStart = mVertices->GetQuantity();
    const int vertexCount = decal.mVertices->GetQuantity();
    const int indexStart = mIndices->GetQuantity();
    // A decal without indices adds vertices only.
    const int indexCount = decal.mIndices ? decal.mIndices->GetQuantity() : 0;
    const bool withTextureCoordinates = mTextureCoordinates && decal.mTextureCoordinates;
    const bool withNormals = mNormals && decal.mNormals;
    const bool withColors = mColors && decal.mColors;
    // Every array is checked before any is written, which keeps the append all or nothing.
    if (!Fits(*mVertices, *decal.mVertices, vertexStart, vertexCount) ||
        (indexCount > 0 && !Fits(*mIndices, *decal.mIndices, indexStart, indexCount)) ||
        (withTextureCoordinates &&
            !Fits(*mTextureCoordinates, *decal.mTextureCoordinates, vertexStart, vertexCount)) ||
        (withNormals && !Fits(*mNormals, *decal.mNormals, vertexStart, vertexCount)) ||
        (withColors && !Fits(*mColors, *decal.mColors, vertexStart, vertexCount)))
    {
        return;
    }

    CopyAfter(*mVertices, *decal.mVertices, vertexStart, vertexCount);
    if (withTextureCoordinates)
    {
        CopyAfter(*mTextureCoordinates, *decal.mTextureCoordinates, vertexStart, vertexCount);
    }
    if (withNormals)
    {
        CopyAfter(*mNormals, *decal.mNormals, vertexStart, vertexCount);
    }
    if (withColors)
    {
        CopyAfter(*mColors, *decal.mColors, vertexStart, vertexCount);
    }
    if (indexCount > 0)
    {
        const int* indices = decal.mIndices->GetData();
        int* target = mIndices->GetData() + indexStart;
        for (int i = 0; i < indexCount; ++i)
        {
            // For example, after 10 mesh vertices, decal index 3 becomes 13.
            target[i] = indices[i] + vertexStart;
        }
        mIndices->SetQuantity(indexStart + indexCount);
    }
}

void DecalMesh::DropUnfitDecals()
{
    for (int i = 0; i < mDecals.GetQuantity();)
    {
        // After a removal i is not advanced, because the next decal has moved into slot i.
        if (mDecals[i]->CheckIndices("DecalMesh::DropUnfitDecals", GetName()))
        {
            ++i;
        }
        else
        {
            mDecals.RemoveAt(i);
        }
    }
}

void DecalMesh::RemoveOldestDecal()
{
    // At or below the maximum nothing is dropped.
    if (mDecals.GetQuantity() <= mMaxDecalQuantity)
    {
        return;
    }
    int oldest = -1;
    for (int i = 0; i < mDecals.GetQuantity(); ++i)
    {
        const Decal* decal = mDecals[i];
        // When every decal is visible or kept, nothing is dropped and the count stays above the
        // maximum.
        if (!decal->mCulled || decal->mKept)
        {
            continue;
        }
        // As unsigned, -1 is the largest value, so it counts as the newest. The strict < keeps the
        // first of equal numbers.
        if (oldest < 0 || static_cast<std::uint32_t>(decal->mSequenceNumber) <
                static_cast<std::uint32_t>(mDecals[oldest]->mSequenceNumber))
        {
            oldest = i;
        }
    }
    if (oldest >= 0)
    {
        mDecals.RemoveAt(oldest);
    }
}

int DecalMesh::GetMemorySize() const
{
    return TriMesh::GetMemorySize() + 24 + 4 * mDecals.GetQuantity();
}

void DecalMesh::Load(Stream& stream, LinkRecord& record)
{
    TriMesh::Load(stream, record);
    stream.Read4(mMaxDecalQuantity);
    int quantity = 0;
    // A refused count stops the read before the stored value and the ids, and leaves the decal
    // array as it was.
    if (!stream.ReadCount(quantity, 4) ||
        !stream.ReserveAllocation(quantity, static_cast<std::int64_t>(sizeof(SmartPointer<Decal>))))
    {
        return;
    }
    stream.Read4(mStoredValue);
    // The two array ids come first, then one id per decal, in the order Link takes them.
    for (int i = 0; i < 2 + quantity; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
    // Emptied at link of whatever does not name a loaded decal.
    mDecals.SetQuantity(quantity);
}

void DecalMesh::Link(Stream& stream, LinkRecord& record)
{
    TriMesh::Link(stream, record);
    mTextureCoordinates = DynamicCast<Vector2fArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mColors = DynamicCast<ColorRGBAArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    // The count comes from the empty slots Load made. Refilling through AddDecal skips ids that
    // resolve to no decal.
    const int quantity = mDecals.GetQuantity();
    mDecals.RemoveAll();
    for (int i = 0; i < quantity; ++i)
    {
        AddDecal(DynamicCast<Decal>(stream.FindLinkedObject(record.GetNextLinkId())));
    }
}

bool DecalMesh::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!TriMesh::Register(stream, parent, externalName))
    {
        return false;
    }
    Object* const arrays[2] = {mTextureCoordinates, mColors};
    for (Object* array : arrays)
    {
        if (array)
        {
            stream.Register(array, this, nullptr);
        }
    }
    for (int i = 0; i < mDecals.GetQuantity(); ++i)
    {
        stream.Register(mDecals[i], this, nullptr);
    }
    return true;
}

void DecalMesh::Save(Stream& stream) const
{
    TriMesh::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mMaxDecalQuantity));
    stream.Write4(static_cast<std::int32_t>(mDecals.GetQuantity()));
    // Written in the order Load reads: maximum, count, stored value.
    stream.Write4(static_cast<std::int32_t>(mStoredValue));
    stream.WriteObjectPointer(mTextureCoordinates);
    stream.WriteObjectPointer(mColors);
    for (int i = 0; i < mDecals.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mDecals[i]);
    }
}

int DecalMesh::GetDiskSize(const StreamVersion& version) const
{
    // The 20 bytes are three int32 values and two array ids: 12 + 8.
    return TriMesh::GetDiskSize(version) + 20 + 4 * mDecals.GetQuantity();
}

}
