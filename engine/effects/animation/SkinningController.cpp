/*
 * Skins the mesh a controller drives, either by updating a SkinningShader's constants or by
 * deforming the bind pose on the processor. Update picks the path by the driven object's type: a
 * Geometry's vertex and normal arrays are rewritten in place, and a LockableGeometry's position
 * and normal streams are written through vertex accesses. Both paths move the world bound, fill
 * mMatrices with one matrix per bone from the skinning data, and hand those matrices with the bind
 * pose to Skin, which picks the SSE or the plain kernels. The bind pose is taken from the mesh
 * once, so the mesh data must still be unskinned at the first update that reaches the processor
 * path.
 */
#include "effects/animation/SkinningController.h"

#include "effects/animation/SkinningData.h"
#include "effects/animation/SkinningKernels.h"
#include "effects/shaders/SkinningShader.h"
#include "foundation/math/CpuFeatures.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/profiler/Profiler.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/geometry/Geometry.h"
#include "scene/geometry/LockableGeometry.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/ShaderEffect.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SkinningController, Controller, "Wm3.SkinningController");
WM3_IMPLEMENT_FACTORY(SkinningController);

namespace
{

// Shared by every skinning controller.
bool gsSkinningEnabled = true;

// Begin and End use the same name, and every path through an update ends the scope it began.
constexpr const char* PROFILER_SCOPE = "SkinningController::Update";

// Usage codes of the shared arrays a skinned mesh draws from: rewritten every
// update, read only, kept on the card.
constexpr int DYNAMIC_USAGE = 0;
constexpr int CLIENT_USAGE = 1;
constexpr int STATIC_USAGE = 2;

// Vertex stream semantics and the element types of three and four floats.
constexpr int POSITION_SEMANTIC = 0;
constexpr int NORMAL_SEMANTIC = 3;
constexpr int FLOAT3_TYPE = 2;
constexpr int FLOAT4_TYPE = 3;

// Only three- and four-float elements can be read as points; a null access holds none.
bool HoldsPoints(const VertexAccess* access)
{
    return access && (access->mElementType == FLOAT3_TYPE || access->mElementType == FLOAT4_TYPE);
}

// Reads the first three floats of each element into the array.
void ReadPoints(const VertexAccess& access, int quantity, Array<Vector3f>& points)
{
    // The target array is resized to the quantity.
    points.SetQuantity(quantity);
    for (int i = 0; i < quantity; ++i)
    {
        float values[3];
        // Copying the bytes reads an element whatever its alignment; any fourth float is ignored.
        std::memcpy(values, access.GetElement(i), sizeof values);
        points[i] = Vector3f(values[0], values[1], values[2]);
    }
}

}

SkinningController::SkinningController()
    : mBindPositions(0, 1), mBindNormals(0, 1), mSse(CpuHasSse()), mMatrices(0, 1)
{
}

SkinningController::~SkinningController() = default;

void SkinningController::SetEnabled(bool enabled)
{
    gsSkinningEnabled = enabled;
}

bool SkinningController::IsEnabled()
{
    return gsSkinningEnabled;
}

void SkinningController::SetSse(bool sse)
{
    // A request for SSE takes effect only when the processor has it.
    mSse = sse && CpuHasSse();
}

void SkinningController::SetSkinningData(SkinningData* data)
{
    mSkinningData = data;
}

bool SkinningController::Update(double applicationTime)
{
    // The order matters. A time the Controller refuses answers false even when skinning is off,
    // and skinning being off answers true before the skinning data is checked.
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    if (!gsSkinningEnabled)
    {
        return true;
    }
    if (!mSkinningData)
    {
        return false;
    }
    // A Geometry is tried before a LockableGeometry.
    if (Geometry* geometry = DynamicCast<Geometry>(GetObject()))
    {
        return UpdateGeometry(*geometry);
    }
    if (LockableGeometry* lockable = DynamicCast<LockableGeometry>(GetObject()))
    {
        return UpdateLockable(*lockable);
    }
    return false;
}

bool SkinningController::UpdateGeometry(Geometry& mesh)
{
    Profiler* profiler = mesh.GetProfiler();
    profiler->Begin(PROFILER_SCOPE);
    // Positions and normals are rewritten at each update, indices never are, and the first
    // effect's texture coordinates are only read. The usages are set again at every update.
    if (mesh.mVertices)
    {
        mesh.mVertices->SetUsage(DYNAMIC_USAGE);
    }
    if (mesh.mNormals)
    {
        mesh.mNormals->SetUsage(DYNAMIC_USAGE);
    }
    if (mesh.mIndices)
    {
        mesh.mIndices->SetUsage(STATIC_USAGE);
    }
    if (Effect* first = mesh.GetEffect(0))
    {
        for (int i = 0; i < first->mUVs.GetQuantity(); ++i)
        {
            if (first->mUVs[i])
            {
                first->mUVs[i]->SetUsage(CLIENT_USAGE);
            }
        }
    }
    // The world bound moves on both the shader path and the processor path.
    MoveWorldBound(mesh.mWorldBound);

    // A shader effect with another vertex program is skinned here.
    const ShaderEffect* shaderEffect = DynamicCast<ShaderEffect>(mesh.GetCurrentEffect());
    SkinningShader* shader = shaderEffect ? DynamicCast<SkinningShader>(shaderEffect->mVertexShader.Get()) : nullptr;
    if (shader)
    {
        // The shader path leaves the vertex arrays alone.
        shader->UpdateConstants();
    }
    else if (mesh.mVertices)
    {
        Vector3fArray& vertices = *mesh.mVertices;
        // The bind pose is copied from the arrays the first time this path runs. After that the
        // arrays hold skinned results and only the copy is read.
        if (mBindPositions.GetQuantity() == 0)
        {
            mBindPositions.Assign(vertices.GetData(), vertices.GetQuantity());
            if (mesh.mNormals)
            {
                mBindNormals.Assign(mesh.mNormals->GetData(), mesh.mNormals->GetQuantity());
            }
        }
        ComputeMatrices();
        // Vertices beyond either the mesh or the bind pose keep their values; with 100 vertices
        // and a 90-vertex bind pose, only 90 are skinned.
        const int count = std::min(vertices.GetQuantity(), mBindPositions.GetQuantity());
        SkinnedStreams streams;
        streams.mPositions = reinterpret_cast<unsigned char*>(vertices.GetData());
        int normalCount = 0;
        if (mesh.mNormals)
        {
            // Normals are skinned only as far as all three counts reach.
            normalCount = std::min({count, mesh.mNormals->GetQuantity(), mBindNormals.GetQuantity()});
            streams.mNormals = reinterpret_cast<unsigned char*>(mesh.mNormals->GetData());
        }
        Skin(count, normalCount, streams);
        vertices.MarkChanged();
        if (mesh.mNormals)
        {
            mesh.mNormals->MarkChanged();
        }
    }
    profiler->End(PROFILER_SCOPE);
    return true;
}

bool SkinningController::UpdateLockable(LockableGeometry& mesh)
{
    Profiler* profiler = mesh.GetProfiler();
    profiler->Begin(PROFILER_SCOPE);
    MoveWorldBound(mesh.mWorldBound);
    bool skinned = false;
    // The capture is retried at each update until it succeeds; an update whose capture fails
    // answers false.
    if (mBindPoseCaptured || CaptureLockableBindPose(mesh))
    {
        VertexInterface* vertices = mesh.GetVertexInterface();
        const int count = mBindPositions.GetQuantity();
        // Normals are written only when the bind pose has them.
        const bool withNormals = mBindNormals.GetQuantity() > 0;
        VertexAccess* positions =
            vertices->GetVertexAccessRange(VertexInterface::WRITE, POSITION_SEMANTIC, 0, 0, count);
        VertexAccess* normals =
            withNormals ? vertices->GetVertexAccessRange(VertexInterface::WRITE, NORMAL_SEMANTIC, 0, 0, count) : nullptr;
        // Skinning needs the position access, and also the normal access when bind normals exist.
        // Otherwise nothing is written and the update answers false.
        if (positions && (normals || !withNormals))
        {
            ComputeMatrices();
            SkinnedStreams streams;
            streams.mPositions = positions->mData;
            // The strides come from the accesses rather than from the element size.
            streams.mPositionStride = positions->mStride;
            if (normals)
            {
                streams.mNormals = normals->mData;
                streams.mNormalStride = normals->mStride;
            }
            Skin(count, normals ? count : 0, streams);
            skinned = true;
        }
        // Each access that was obtained is released, whether or not skinning ran.
        if (positions)
        {
            vertices->ReleaseVertexAccess(positions);
        }
        if (normals)
        {
            vertices->ReleaseVertexAccess(normals);
        }
    }
    profiler->End(PROFILER_SCOPE);
    return skinned;
}

bool SkinningController::CaptureLockableBindPose(LockableGeometry& mesh)
{
    VertexInterface* vertices = mesh.GetVertexInterface();
    if (!vertices)
    {
        return false;
    }
    // The bind pose covers the vertex interface's maximum quantity of vertices.
    const int quantity = vertices->GetMaxQuantity();
    VertexAccess* positions =
        vertices->GetVertexAccessRange(VertexInterface::READ, POSITION_SEMANTIC, 0, 0, quantity);
    // Without readable positions nothing is captured and the capture is not marked done.
    if (!HoldsPoints(positions))
    {
        if (positions)
        {
            vertices->ReleaseVertexAccess(positions);
        }
        return false;
    }
    ReadPoints(*positions, quantity, mBindPositions);
    vertices->ReleaseVertexAccess(positions);

    // Normals of another type than points are not skinned.
    mBindNormals.RemoveAll();
    // Normals are requested only when the declaration has a normal element. A missing or
    // unreadable normal stream leaves the bind normals empty, and the capture still succeeds with
    // positions alone.
    const VertexDeclaration* declaration = vertices->GetDeclaration();
    if (declaration && declaration->FindElement(NORMAL_SEMANTIC, 0) >= 0)
    {
        VertexAccess* normals =
            vertices->GetVertexAccessRange(VertexInterface::READ, NORMAL_SEMANTIC, 0, 0, quantity);
        if (HoldsPoints(normals))
        {
            ReadPoints(*normals, quantity, mBindNormals);
        }
        if (normals)
        {
            vertices->ReleaseVertexAccess(normals);
        }
    }
    mBindPoseCaptured = true;
    return true;
}

void SkinningController::MoveWorldBound(BoundingVolume* worldBound) const
{
    const SmartPointer<Spatial> root = mSkinningData->GetRootBone();
    // Without a model bound, a root bone or a world bound, the world bound is left as it is.
    if (mSkinningData->mModelBound && root && worldBound)
    {
        mSkinningData->mModelBound->TransformBy(root->mWorld, worldBound);
    }
}

void SkinningController::ComputeMatrices()
{
    const int quantity = mSkinningData->GetBoneQuantity();
    mMatrices.SetQuantity(quantity);
    for (int i = 0; i < quantity; ++i)
    {
        // Each matrix is a bone's current world transformation times its offset, as SkinningData
        // computes it.
        mMatrices[i] = mSkinningData->GetSkinningMatrix(i);
    }
}

void SkinningController::Skin(int count, int normalCount, const SkinnedStreams& streams)
{
    const int matrixCount = mMatrices.GetQuantity();
    // Without bones no vertex has weights.
    if (matrixCount == 0)
    {
        return;
    }
    // Vertices past the weight lists keep their values.
    count = std::min(count, mSkinningData->GetVertexQuantity());
    // The SSE kernel reads the matrices from a table that LoadTable fills just before it, so the
    // two calls must stay together and in this order.
    if (mSse && matrixCount <= SkinningKernels::MAX_SSE_BONES)
    {
        SkinningKernels::LoadTable(mMatrices.GetArray(), matrixCount);
        SkinningKernels::SkinSse(*mSkinningData, matrixCount, mBindPositions.GetArray(), mBindNormals.GetArray(),
            count, normalCount, streams);
    }
    else
    {
        SkinningKernels::SkinPlain(*mSkinningData, mMatrices.GetArray(), matrixCount, mBindPositions.GetArray(),
            mBindNormals.GetArray(), count, normalCount, streams);
    }
}

int SkinningController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 64;
}

void SkinningController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    std::uint32_t id = 0;
    stream.Read4(id);
    // Link resolves the queued id.
    record.AddLinkId(id);
}

void SkinningController::Link(Stream& stream, LinkRecord& record)
{
    Controller::Link(stream, record);
    mSkinningData = DynamicCast<SkinningData>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool SkinningController::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Controller::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mSkinningData)
    {
        // The skinning data is registered with this controller as its parent.
        stream.Register(mSkinningData, this, nullptr);
    }
    return true;
}

void SkinningController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.WriteObjectPointer(mSkinningData);
}

int SkinningController::GetDiskSize(const StreamVersion& version) const
{
    // Four bytes for the skinning data's id.
    return Controller::GetDiskSize(version) + 4;
}

}
