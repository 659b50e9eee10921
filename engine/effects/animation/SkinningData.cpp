/*
 * Holds a skin's bones, each with an offset matrix, a list of bone weights for each vertex, a root
 * bone index and a model bound. Bones and offsets are parallel arrays that AddBone and Load keep
 * in step, and weights name bones by their index into them. GetSkinningMatrix multiplies a bone's
 * current world transformation by its offset. Load reads counts checked against the remaining data
 * and queues the bone ids and then the model bound's id; Link resolves them in that order and then
 * checks the bone index of every weight.
 */
#include "effects/animation/SkinningData.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/graph/Spatial.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SkinningData, SceneObject, "Wm3.SkinningData");
WM3_IMPLEMENT_FACTORY(SkinningData);

namespace
{

// A bone's bytes on disk: its id and sixteen floats.
constexpr int BONE_DISK_SIZE = 68;
// A weight's: the bone index and the double.
constexpr int WEIGHT_DISK_SIZE = 12;

// Sets the diagonal of a default-constructed matrix to one.
Matrix4f Identity()
{
    Matrix4f identity;
    for (int i = 0; i < 4; ++i)
    {
        identity(i, i) = 1.0f;
    }
    return identity;
}

}

// The outer weight array has a growth step of 0 and is sized only through SetQuantity.
SkinningData::SkinningData() : mBones(0, 1), mOffsets(0, 1), mWeights(0, 0) {}

SkinningData::~SkinningData() = default;

void SkinningData::AddBone(Spatial* bone, const Matrix4f& offset)
{
    mBones.Append(bone);
    mOffsets.Append(offset);
}

SmartPointer<Spatial> SkinningData::GetBone(int i) const
{
    // With no bones, any index answers null; otherwise the index must be in range.
    return mBones.GetQuantity() > 0 ? mBones[i] : nullptr;
}

SmartPointer<Spatial> SkinningData::GetRootBone() const
{
    return GetBone(mRootBone);
}

void SkinningData::SetVertexQuantity(int quantity)
{
    // Every earlier weight is dropped, and each vertex starts with an empty list.
    mWeights.RemoveAll();
    mWeights.SetQuantity(quantity);
}

bool SkinningData::AddWeight(int vertex, int bone, double weight)
{
    // A vertex or bone outside the current counts is refused, and nothing is added.
    if (vertex < 0 || vertex >= mWeights.GetQuantity() || bone < 0 || bone >= mBones.GetQuantity())
    {
        return false;
    }
    // A list without a positive growth step is first replaced by an empty list with step 1.
    if (mWeights[vertex].GetGrowBy() <= 0)
    {
        mWeights[vertex] = Array<BoneWeight>(0, 1);
    }
    mWeights[vertex].Append(BoneWeight{bone, weight});
    return true;
}

const Array<BoneWeight>& SkinningData::GetVertexWeights(int vertex) const
{
    static const Array<BoneWeight> sNone;
    // With no vertices, any index answers the shared empty list.
    return mWeights.GetQuantity() > 0 ? mWeights[vertex] : sNone;
}

Matrix4f SkinningData::GetSkinningMatrix(int i) const
{
    if (mBones.GetQuantity() == 0)
    {
        // Without bones, every matrix is the identity.
        return Identity();
    }
    const Spatial* bone = mBones[i];
    // A bone that is gone contributes the identity, so the offset alone is returned.
    const Matrix4f world = bone ? bone->mWorld.GetHomogeneous() : Identity();
    return world * mOffsets[i];
}

int SkinningData::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 68;
}

void SkinningData::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    int bones = 0;
    // ReadCount is given each bone's disk size, and the memory for bones and offsets is reserved
    // before either array is resized.
    if (!stream.ReadCount(bones, BONE_DISK_SIZE)
        || !stream.ReserveAllocation(bones, sizeof(SmartPointer<Spatial>) + sizeof(Matrix4f)))
    {
        return;
    }
    mBones.RemoveAll();
    mBones.SetQuantity(bones);
    mOffsets.RemoveAll();
    mOffsets.SetQuantity(bones);
    for (int i = 0; i < bones; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
        Matrix4f offset;
        // Offsets are read row by row, in the order Save writes from the matrix data.
        for (int row = 0; row < 4; ++row)
        {
            for (int column = 0; column < 4; ++column)
            {
                stream.Read4(offset(row, column));
            }
        }
        mOffsets[i] = offset;
    }
    int vertices = 0;
    // The vertex count is checked against four bytes per vertex, the size of each vertex's weight
    // count.
    if (!stream.ReadCount(vertices, 4) || !stream.ReserveAllocation(vertices, sizeof(Array<BoneWeight>)))
    {
        return;
    }
    mWeights.RemoveAll();
    mWeights.SetQuantity(vertices);
    for (int v = 0; v < vertices; ++v)
    {
        int weights = 0;
        if (!stream.ReadCount(weights, WEIGHT_DISK_SIZE) || !stream.ReserveAllocation(weights, sizeof(BoneWeight)))
        {
            return;
        }
        // Each list is read whole and then moved into place.
        Array<BoneWeight> list(weights, 1);
        for (int k = 0; k < weights; ++k)
        {
            BoneWeight weight;
            std::int32_t bone = 0;
            stream.Read4(bone);
            stream.Read8(weight.mWeight);
            weight.mBone = bone;
            list.Append(weight);
        }
        mWeights[v] = std::move(list);
    }
    std::int32_t root = 0;
    stream.Read4(root);
    // The root index is stored as read; GetRootBone passes it to GetBone.
    mRootBone = root;
    std::uint32_t id = 0;
    stream.Read4(id);
    record.AddLinkId(id);
    // The model bound stays null until Link resolves its id.
    mModelBound = nullptr;
}

void SkinningData::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    // Bone ids are consumed before the model bound's id, in the order Load queued them.
    for (int i = 0; i < mBones.GetQuantity(); ++i)
    {
        mBones[i] = DynamicCast<Spatial>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
    mModelBound = DynamicCast<BoundingVolume>(stream.FindLinkedObject(record.GetNextLinkId()));
    for (int v = 0; v < mWeights.GetQuantity(); ++v)
    {
        const Array<BoneWeight>& list = mWeights[v];
        for (int k = 0; k < list.GetQuantity(); ++k)
        {
            // A single weight that names a bone outside the list drops the weights of every
            // vertex, leaving the data with no vertices.
            if (list[k].mBone < 0 || list[k].mBone >= mBones.GetQuantity())
            {
                LogError("SkinningData::Link: '%s' weighs vertex %d with bone %d of %d; its weights are dropped",
                    GetName().GetText(), v, list[k].mBone, mBones.GetQuantity());
                mWeights.RemoveAll();
                return;
            }
        }
    }
}

bool SkinningData::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mModelBound)
    {
        stream.Register(mModelBound, this, nullptr);
    }
    return true;
}

void SkinningData::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mBones.GetQuantity()));
    for (int i = 0; i < mBones.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mBones[i]);
        stream.Write4Array(16, mOffsets[i].GetData());
    }
    stream.Write4(static_cast<std::int32_t>(mWeights.GetQuantity()));
    for (int v = 0; v < mWeights.GetQuantity(); ++v)
    {
        const Array<BoneWeight>& list = mWeights[v];
        stream.Write4(static_cast<std::int32_t>(list.GetQuantity()));
        for (int k = 0; k < list.GetQuantity(); ++k)
        {
            stream.Write4(static_cast<std::int32_t>(list[k].mBone));
            stream.Write8(list[k].mWeight);
        }
    }
    stream.Write4(static_cast<std::int32_t>(mRootBone));
    // Written last, matching the id Load queues after the root index.
    stream.WriteObjectPointer(mModelBound);
}

int SkinningData::GetDiskSize(const StreamVersion& version) const
{
    // 16 bytes go to the bone count, vertex count, root index and model bound id. For example, 2
    // bones and 3 vertices with 1, 2 and 0 weights give 16 + 136 + 16 + 28 + 4 = 200 beyond
    // SceneObject's size.
    int size = SceneObject::GetDiskSize(version) + 16 + BONE_DISK_SIZE * mBones.GetQuantity();
    for (int v = 0; v < mWeights.GetQuantity(); ++v)
    {
        size += 4 + WEIGHT_DISK_SIZE * mWeights[v].GetQuantity();
    }
    return size;
}

}
