#pragma once

#include "scene/geometry/TriMesh.h"
#include "scene/shadow/ShadowReference.h"

namespace Wm3
{

// A triangle mesh laid on the ground under an object to stand for its shadow; its
// ShadowMeshController makes its vertices at every update. The reference says
// where the object is and what the ground rays hand to the ground query.
//
// Record, after the TriMesh part: the reference's.
class ShadowMesh : public TriMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Spatial's naming, then the first controller's (ShadowReference).
    void SetName(const String& name) override;
    // The reference's mesh.
    SmartPointer<Geometry> GetReferenceMesh() const { return mReference.mMesh; }

    // TriMesh's + 12.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // TriMesh's part, then the reference mesh and node.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // TriMesh's + 8.
    int GetDiskSize(const StreamVersion& version) const override;

    ShadowReference mReference;
};

}

WM3_REGISTER_CLASS(Wm3::ShadowMesh);
