#pragma once

#include "foundation/core/Array.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/math/Vector3f.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/Controller.h"

namespace Wm3
{

class BoundingVolume;
class Geometry;
class LockableGeometry;
class SkinningData;
struct SkinnedStreams;

// Deforms the mesh it drives by the bones of its skinning data. Each update
// computes one skinning matrix per bone and either hands them to the mesh's
// SkinningShader (when the current effect is a shader effect with one) or skins
// the bind pose, taken from the mesh at its first update, on the processor: a
// Geometry's vertex and normal arrays, or a LockableGeometry's streams through
// vertex accesses. The SSE loops serve at most 256 bones; more take the plain
// ones. The mesh's world bound is the model bound moved by the root bone.
//
// Record, after the Controller part: the skinning data's id. The bind pose is not
// saved.
class SkinningController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The SSE loops when the processor has SSE.
    SkinningController();
    ~SkinningController() override;

    // Off makes every skinning controller's accepted update a no-op that answers
    // true; on at start.
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // Chooses the SSE loops (when the processor has SSE) or the plain ones.
    void SetSse(bool sse);
    bool UsesSse() const { return mSse; }

    SkinningData* GetSkinningData() const { return mSkinningData; }
    void SetSkinningData(SkinningData* data);

    // False when the Controller refuses the time, without skinning data, for a
    // driven object that is no mesh, and when a lockable mesh's positions cannot be
    // read or written.
    bool Update(double applicationTime) override;

    // Controller's + 64.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Controller's; when newly registered, the skinning data when present.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Controller's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    bool UpdateGeometry(Geometry& mesh);
    bool UpdateLockable(LockableGeometry& mesh);
    // The model bound moved by the root bone's world transformation.
    void MoveWorldBound(BoundingVolume* worldBound) const;
    bool CaptureLockableBindPose(LockableGeometry& mesh);
    void ComputeMatrices();
    // Vertices 0 .. count - 1 and normals below normalCount from the bind pose.
    void Skin(int count, int normalCount, const SkinnedStreams& streams);

    SmartPointer<SkinningData> mSkinningData;
    Array<Vector3f> mBindPositions;
    Array<Vector3f> mBindNormals;
    bool mSse;
    bool mBindPoseCaptured = false;
    // The skinning matrices of the update, kept for their buffer.
    Array<Matrix4f> mMatrices;
};

}

WM3_REGISTER_CLASS(Wm3::SkinningController);
