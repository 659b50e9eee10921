#pragma once

#include "scene/geometry/LMesh.h"
#include "scene/shadow/ShadowReference.h"

namespace Wm3
{

// The shadow mesh on lockable geometry: the same reference, kept in step by a
// controller of its own, which also sets its model bound.
//
// Record, after the LMesh part: the reference's.
class LShadowMesh : public LMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    LShadowMesh();
    LShadowMesh(IndexInterface* indexInterface, VertexInterface* vertexInterface);
    ~LShadowMesh() override;

    // Spatial's naming, then the first controller's (ShadowReference).
    void SetName(const String& name) override;
    // Nothing: the model bound is the controller's.
    void UpdateModelBound() override;
    // The reference's mesh and node.
    SmartPointer<Geometry> GetReferenceMesh() const { return mReference.mMesh; }
    SmartPointer<Spatial> GetReferenceNode() const { return mReference.mNode; }

    // LMesh's + 12.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // LMesh's part, then the reference mesh and node.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // LMesh's + 8.
    int GetDiskSize(const StreamVersion& version) const override;

    ShadowReference mReference;
};

}

WM3_REGISTER_CLASS(Wm3::LShadowMesh);
