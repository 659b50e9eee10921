#pragma once

#include "effects/animation/BoneWeight.h"
#include "foundation/core/Array.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

class BoundingVolume;
class Spatial;

// What does not change about a skinned mesh: its bones, each with the offset
// matrix that takes model space to the bone's space at bind time, the bone weights
// of every vertex, the root bone and the bound of the skinned model relative to
// the root bone. Every weight names one of the bones: a file whose weights name
// others loses its weights at link, so no skinning path reads past its matrices.
//
// Record, after the SceneObject part: int32 n; per bone the bone's id and the
// offset matrix (16 floats, row by row); int32 m; per vertex int32 k and k times
// the bone index (int32) and the weight (double); int32 root bone index; the model
// bound's id. Counts the data cannot hold fail the load before anything is
// allocated.
class SkinningData : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SkinningData();
    ~SkinningData() override;

    int GetBoneQuantity() const { return mBones.GetQuantity(); }
    // Appends a bone (null is kept as an empty slot) with its offset matrix.
    void AddBone(Spatial* bone, const Matrix4f& offset);
    // The bone of the index clamped into the bones; null without bones.
    SmartPointer<Spatial> GetBone(int i) const;
    // The bone at the root bone index, clamped (-1 gives bone 0).
    SmartPointer<Spatial> GetRootBone() const;

    int GetVertexQuantity() const { return mWeights.GetQuantity(); }
    // Gives every vertex up to the quantity an empty weight list.
    void SetVertexQuantity(int quantity);
    // False, adding nothing, for a vertex or bone outside the data's.
    bool AddWeight(int vertex, int bone, double weight);
    // The weight list of the vertex index clamped into the lists; an empty list
    // without vertices.
    const Array<BoneWeight>& GetVertexWeights(int vertex) const;

    // S_i = H(W_i) O_i: the bone's world transformation as a 4x4 matrix times its
    // offset matrix; a position p is skinned as S_i (p, 1). The index is clamped; a
    // missing bone counts as the identity, and without bones S is the identity.
    Matrix4f GetSkinningMatrix(int i) const;

    // SceneObject's + 68.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // SceneObject's; when newly registered, the model bound too when present.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 16 + 68 per bone + 4 per vertex + 12 per weight.
    int GetDiskSize(const StreamVersion& version) const override;

    // An index into the bones; -1 at construction.
    int mRootBone = -1;
    SmartPointer<BoundingVolume> mModelBound;

private:
    // Growth step 1.
    Array<SmartPointer<Spatial>> mBones;
    Array<Matrix4f> mOffsets;
    // Growth step 0: a load sizes it.
    Array<Array<BoneWeight>> mWeights;
};

}

WM3_REGISTER_CLASS(Wm3::SkinningData);
