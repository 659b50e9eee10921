/*
 * Keeps per-instance arrays beside the mesh, an instance count and one flag per instance slot, and
 * gives derived meshes a per-draw hook. Draw asks the renderer for its camera and calls
 * UpdateInstances before the base draw, so derived classes rebuild their buffers for the current
 * view; Bind remembers the renderer for them. The flags are resized to the positions array's
 * capacity whenever the positions are replaced or a file is linked. SetInstanceQuantity sets the
 * active quantity of every instance array together.
 */
#include "scene/geometry/InstanceMesh.h"

#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/DoubleArray.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/QuaternionfArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "foundation/resource/Vector4dArray.h"
#include "foundation/resource/Vector4fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/renderer/Renderer.h"

#include <algorithm>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(InstanceMesh, LMesh, "Wm3.InstanceMesh");
WM3_IMPLEMENT_REGISTRATION(InstanceMesh);

namespace
{

// The active quantity of a shared array of any of the engine's kinds; other
// objects are left alone.
template <class... Arrays>
void SetActiveQuantity(SceneObject* object, int quantity)
{
    (void)((DynamicCast<Arrays>(object) ? (DynamicCast<Arrays>(object)->SetQuantity(quantity), true) : false)
        || ...);
}

// The fold tries each listed array type in turn and stops at the first one the object is; objects
// of other types keep their quantity.
void SetArrayQuantity(SceneObject* object, int quantity)
{
    SetActiveQuantity<Vector3fArray, FloatArray, IntArray, DoubleArray, Vector2fArray, Vector4fArray, Vector4dArray,
        QuaternionfArray, ColorRGBArray, ColorRGBAArray>(object, quantity);
}

}

InstanceMesh::InstanceMesh()
    : mInstanceFlags(0, 1)
{
}

InstanceMesh::InstanceMesh(IndexInterface* indexInterface, VertexInterface* vertexInterface)
    : LMesh(indexInterface, vertexInterface),
      mInstanceFlags(0, 1)
{
}

InstanceMesh::~InstanceMesh() = default;

Vector3fArray* InstanceMesh::GetPositions() const
{
    return DynamicCast<Vector3fArray>(mInstanceArrays[0].Get());
}

void InstanceMesh::SetInstanceArray(int i, SceneObject* array)
{
    // Only replacing array 0, the positions, resizes the flags, to the positions' capacity.
    mInstanceArrays[i] = array;
    if (i == 0)
    {
        const Vector3fArray* positions = GetPositions();
        ResetInstanceFlags(positions ? positions->GetMaxQuantity() : 0);
    }
}

void InstanceMesh::ResetInstanceFlags(int quantity)
{
    // Rebuilds the flags as quantity zero entries, all shown.
    mInstanceFlags.RemoveAll();
    mInstanceFlags.SetMaxQuantity(quantity, false);
    for (int i = 0; i < quantity; ++i)
    {
        mInstanceFlags.Append(0);
    }
}

void InstanceMesh::SetInstanceQuantity(int quantity)
{
    const Vector3fArray* positions = GetPositions();
    // Ignored without positions or when the quantity exceeds their capacity.
    if (!positions || quantity > positions->GetMaxQuantity())
    {
        return;
    }
    mInstanceQuantity = quantity;
    for (const SmartPointer<SceneObject>& array : mInstanceArrays)
    {
        SetArrayQuantity(array, quantity);
    }
}

void InstanceMesh::UpdateInstances(Camera*)
{
}

void InstanceMesh::Bind(Renderer* renderer, int flag)
{
    LockableGeometry::Bind(renderer, flag);
    mRenderer = renderer;
}

void InstanceMesh::Draw(Renderer* renderer, int flag)
{
    // Without a camera the buffers keep what the last update wrote.
    if (Camera* camera = renderer->GetCamera())
    {
        UpdateInstances(camera);
    }
    LockableGeometry::Draw(renderer, flag);
}

void InstanceMesh::UpdateModelBound()
{
    Vector3fArray* positions = GetPositions();
    if (!positions)
    {
        return;
    }
    const int quantity = positions->GetQuantity();
    // The bound covers only the live instances: with 100 stored and an instance quantity of 30, it
    // is fitted to the first 30, then the quantity goes back to 100.
    positions->SetQuantity(mInstanceQuantity);
    mModelBound->ComputeFromData(positions);
    positions->SetQuantity(quantity);
}

int InstanceMesh::GetMemorySize() const
{
    return LMesh::GetMemorySize() + 84;
}

void InstanceMesh::Load(Stream& stream, LinkRecord& record)
{
    if (!stream.HasData())
    {
        return;
    }
    LMesh::Load(stream, record);
    stream.Read4(mInstanceQuantity);
    // The order must match Save: quantity, four range values and six colour floats (44 bytes),
    // then one id per instance array, together the 60 in GetDiskSize.
    stream.Read4Array(4, mRangeValues);
    float colors[6] = {};
    stream.Read4Array(6, colors);
    mFirstColor = ColorRGB(colors[0], colors[1], colors[2]);
    mSecondColor = ColorRGB(colors[3], colors[4], colors[5]);
    for (int i = 0; i < INSTANCE_ARRAYS; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void InstanceMesh::Link(Stream& stream, LinkRecord& record)
{
    LMesh::Link(stream, record);
    for (SmartPointer<SceneObject>& array : mInstanceArrays)
    {
        array = DynamicCast<SceneObject>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
    const Vector3fArray* positions = GetPositions();
    int maxQuantity = positions ? positions->GetMaxQuantity() : 0;
    // Many meshes may name one large array: each one's flags come out of the load's
    // budget.
    if (!stream.ReserveAllocation(maxQuantity, static_cast<std::int64_t>(sizeof(std::int32_t))))
    {
        maxQuantity = 0;
    }
    // A stored quantity of 500 over positions holding 200 becomes 200, and a negative one becomes
    // 0; when the budget refuses, the quantity and the flags are both 0.
    mInstanceQuantity = std::clamp(mInstanceQuantity, 0, maxQuantity);
    ResetInstanceFlags(maxQuantity);
}

bool InstanceMesh::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!LMesh::Register(stream, parent, externalName))
    {
        return false;
    }
    // Null arrays are skipped; the others are registered with this mesh as parent.
    for (const SmartPointer<SceneObject>& array : mInstanceArrays)
    {
        if (array)
        {
            stream.Register(array, this, nullptr);
        }
    }
    return true;
}

void InstanceMesh::Save(Stream& stream) const
{
    LMesh::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mInstanceQuantity));
    stream.Write4Array(4, mRangeValues);
    const float colors[6] = {mFirstColor.r, mFirstColor.g, mFirstColor.b, mSecondColor.r, mSecondColor.g,
        mSecondColor.b};
    stream.Write4Array(6, colors);
    for (const SmartPointer<SceneObject>& array : mInstanceArrays)
    {
        stream.WriteObjectPointer(array);
    }
}

int InstanceMesh::GetDiskSize(const StreamVersion& version) const
{
    return LMesh::GetDiskSize(version) + 60;
}

}
