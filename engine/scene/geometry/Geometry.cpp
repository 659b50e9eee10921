/*
 * Implements the shared behaviour of drawable leaves: fitting and moving the model bound, taking
 * the top render states and lights, drawing through the renderer, searching owned objects by name,
 * and streaming four object references. Load queues four ids, and Link resolves them in the order
 * Save writes them: vertices, normals, model bound, indices.
 */
#include "scene/geometry/Geometry.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "foundation/profiler/Profiler.h"
#include "scene/bounds/SphereBV.h"
#include "scene/renderer/Renderer.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Geometry, Spatial, "Wm3.Geometry");
WM3_IMPLEMENT_REGISTRATION(Geometry);

// Every geometry starts with a sphere bound, so mModelBound is non-null before any vertices
// arrive.
Geometry::Geometry(int geometryType)
    : mModelBound(new SphereBV),
      mGeometryType(geometryType)
{
}

Geometry::Geometry(int geometryType, Vector3fArray* vertices)
    : Geometry(geometryType)
{
    // The delegated constructor has already made the sphere that the bound is computed into.
    mVertices = vertices;
    UpdateModelBound();
}

Geometry::~Geometry() = default;

bool Geometry::IndicesFit() const
{
    // Without indices the answer is false; null vertices are checked as zero vertices.
    return mIndices && mIndices->IndicesFit(mVertices ? mVertices->GetQuantity() : 0);
}

void Geometry::UpdateModelState(bool updateNormals)
{
    UpdateModelBound();
    if (updateNormals)
    {
        UpdateModelNormals();
    }
}

void Geometry::UpdateModelBound()
{
    // Begin and End carry the same name so the profiler can pair them.
    GetProfiler()->Begin("Geometry::UpdateModelBound");
    mModelBound->ComputeFromData(mVertices.Get());
    GetProfiler()->End("Geometry::UpdateModelBound");
}

void Geometry::UpdateModelNormals()
{
}

void Geometry::UpdateWorldBound()
{
    mModelBound->TransformBy(mWorld, mWorldBound);
}

void Geometry::UpdateState(GlobalStateStack* stacks, LightStack* lights)
{
    mRenderState.Update(stacks, lights);
}

void Geometry::Draw(Renderer* renderer, int)
{
    renderer->DrawGeometry(this);
}

Object* Geometry::SearchObjectByName(const String& name)
{
    if (Object* found = Spatial::SearchObjectByName(name))
    {
        return found;
    }
    // Each search returns at the first match, in the order Spatial, vertices, normals, bound.
    if (Object* found = NameSearch::Find(mVertices, name))
    {
        return found;
    }
    if (Object* found = NameSearch::Find(mNormals, name))
    {
        return found;
    }
    return NameSearch::Find(mModelBound, name);
}

void Geometry::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Spatial::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mVertices, name, objects);
    NameSearch::FindAll(mNormals, name, objects);
    NameSearch::FindAll(mModelBound, name, objects);
}

int Geometry::GetMemorySize() const
{
    return Spatial::GetMemorySize() + 92;
}

void Geometry::Load(Stream& stream, LinkRecord& record)
{
    Spatial::Load(stream, record);
    // Four ids of four bytes each, the 16 in GetDiskSize.
    for (int i = 0; i < 4; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void Geometry::Link(Stream& stream, LinkRecord& record)
{
    Spatial::Link(stream, record);
    mVertices = DynamicCast<Vector3fArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mNormals = DynamicCast<Vector3fArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    // A null or non-bound object leaves the current bound in place.
    if (auto* bound = DynamicCast<BoundingVolume>(stream.FindLinkedObject(record.GetNextLinkId())))
    {
        mModelBound = bound;
    }
    mIndices = DynamicCast<IntArray>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool Geometry::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Spatial::Register(stream, parent, externalName))
    {
        return false;
    }
    Object* const parts[4] = {mVertices, mNormals, mModelBound, mIndices};
    for (Object* part : parts)
    {
        if (part)
        {
            stream.Register(part, this, nullptr);
        }
    }
    return true;
}

void Geometry::Save(Stream& stream) const
{
    Spatial::Save(stream);
    stream.WriteObjectPointer(mVertices);
    stream.WriteObjectPointer(mNormals);
    stream.WriteObjectPointer(mModelBound);
    stream.WriteObjectPointer(mIndices);
}

int Geometry::GetDiskSize(const StreamVersion& version) const
{
    return Spatial::GetDiskSize(version) + 16;
}

}
