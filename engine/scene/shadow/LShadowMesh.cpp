/*
 * Adds a shadow reference to the lockable mesh. Loading, linking, saving and registering each run
 * the LMesh part first and the reference's after it, so the reference's two ids follow the mesh
 * record in the stream. The memory and disk sizes add the reference's fixed counts. Renaming the
 * mesh also renames its first controller.
 */
#include "scene/shadow/LShadowMesh.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(LShadowMesh, LMesh, "Wm3.LShadowMesh");
WM3_IMPLEMENT_FACTORY(LShadowMesh);

LShadowMesh::LShadowMesh() = default;

LShadowMesh::LShadowMesh(IndexInterface* indexInterface, VertexInterface* vertexInterface)
    : LMesh(indexInterface, vertexInterface)
{
}

LShadowMesh::~LShadowMesh() = default;

void LShadowMesh::SetName(const String& name)
{
    LMesh::SetName(name);
    ShadowReference::NameController(*this, name);
}

// Kept empty, so no bound is computed here from the vertices.
void LShadowMesh::UpdateModelBound()
{
}

int LShadowMesh::GetMemorySize() const
{
    return LMesh::GetMemorySize() + ShadowReference::MEMORY_SIZE;
}

void LShadowMesh::Load(Stream& stream, LinkRecord& record)
{
    LMesh::Load(stream, record);
    mReference.Load(stream, record);
}

void LShadowMesh::Link(Stream& stream, LinkRecord& record)
{
    LMesh::Link(stream, record);
    mReference.Link(stream, record);
}

bool LShadowMesh::Register(Stream& stream, Object* parent, const String* externalName)
{
    // When the LMesh part answers false, the reference mesh and node are not registered and false
    // is passed on.
    if (!LMesh::Register(stream, parent, externalName))
    {
        return false;
    }
    mReference.Register(stream, this);
    return true;
}

void LShadowMesh::Save(Stream& stream) const
{
    LMesh::Save(stream);
    mReference.Save(stream);
}

int LShadowMesh::GetDiskSize(const StreamVersion& version) const
{
    return LMesh::GetDiskSize(version) + ShadowReference::DISK_SIZE;
}

}
