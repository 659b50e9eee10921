/*
 * Adds a shadow reference to the triangle mesh. Loading, linking, saving and registering each run
 * the TriMesh part before the reference's, so the reference's mesh and node ids follow the
 * triangle mesh record. The memory and disk sizes add the reference's fixed 12 and 8. Renaming the
 * mesh also renames its first controller.
 */
#include "scene/shadow/ShadowMesh.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ShadowMesh, TriMesh, "Wm3.ShadowMesh");
WM3_IMPLEMENT_FACTORY(ShadowMesh);

void ShadowMesh::SetName(const String& name)
{
    TriMesh::SetName(name);
    ShadowReference::NameController(*this, name);
}

int ShadowMesh::GetMemorySize() const
{
    return TriMesh::GetMemorySize() + ShadowReference::MEMORY_SIZE;
}

void ShadowMesh::Load(Stream& stream, LinkRecord& record)
{
    TriMesh::Load(stream, record);
    mReference.Load(stream, record);
}

void ShadowMesh::Link(Stream& stream, LinkRecord& record)
{
    TriMesh::Link(stream, record);
    mReference.Link(stream, record);
}

bool ShadowMesh::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!TriMesh::Register(stream, parent, externalName))
    {
        return false;
    }
    // This runs only after the TriMesh part answers true.
    mReference.Register(stream, this);
    return true;
}

void ShadowMesh::Save(Stream& stream) const
{
    TriMesh::Save(stream);
    mReference.Save(stream);
}

int ShadowMesh::GetDiskSize(const StreamVersion& version) const
{
    return TriMesh::GetDiskSize(version) + ShadowReference::DISK_SIZE;
}

}
