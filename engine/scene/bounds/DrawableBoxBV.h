#pragma once

#include "scene/bounds/BoxBV.h"
#include "scene/graph/StateStack.h"

namespace Wm3
{

class IndexInterface;
class LMesh;
class Renderer;
class VertexInterface;

// A box bound that can draw itself: it keeps a lockable mesh of the box's eight
// corners (in the order of Box3f::ComputeVertices, with the standard box's 36
// indices) that follows every change of the box, drawn without depth or colour
// writes, and it asks the renderer for an occlusion query on that mesh, so that
// an application can learn whether any of the box would be seen. A refused query
// drops the mesh at the next Bind. Assign copies the box alone.
//
// Record: BoxBV's; the mesh is not saved with the volume but made again from the
// loaded box. Class attributes: "BoxMesh", "VertexInterface", "IndexInterface",
// "UseOcclusionQuery".
class DrawableBoxBV : public BoxBV
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    // The unit box about the origin and its mesh.
    DrawableBoxBV();
    ~DrawableBoxBV() override;

    // Null once a refused query dropped it.
    LMesh* GetBoxMesh() const;
    VertexInterface* GetVertexInterface() const;
    IndexInterface* GetIndexInterface() const;
    bool UsesOcclusionQuery() const { return mUseOcclusionQuery; }

    // BoxBV's operation, then the mesh's corners.
    void SetCenter(const Vector3f& center) override;
    void SetRadius(float radius) override;
    void ComputeFromData(int count, const Vector3f* points) override;
    void ComputeFromData(const Vector3fArray* points) override;
    void CopyFrom(const BoundingVolume* other) override;
    // The result's corners too, when it is a drawable box.
    void TransformBy(const Transformation& transform, BoundingVolume* result) const override;
    // The other box when it holds this one's corners, this box when it holds the
    // other's, else the box fitted to the sixteen corners.
    void GrowToContain(const BoundingVolume* other) override;

    // Forwarded to the mesh, when there is one.
    virtual void Draw(Renderer* renderer, int flag);
    virtual void UpdateRenderState(GlobalStateStack* stacks, LightStack* lights);
    // With the query flag set, binds the mesh and asks for the query, whose answer
    // becomes the flag; once the flag is false the mesh is dropped.
    virtual void Bind(Renderer* renderer, int flag);

    // BoxBV's load, then the mesh's corners from the loaded box.
    void Load(Stream& stream, LinkRecord& record) override;

private:
    void CreateBoxMesh();
    // Writes the eight corners; a refused access logs "DrawableBoxBV::UpdateVertices()
    // failed to get vertex access." and leaves the mesh as it was.
    void UpdateVertices();

    // Object references, as reflection binds them.
    SmartPointer<Object> mBoxMesh;
    SmartPointer<Object> mVertexInterface;
    SmartPointer<Object> mIndexInterface;
    bool mUseOcclusionQuery = true;
};

}

WM3_REGISTER_CLASS(Wm3::DrawableBoxBV);
