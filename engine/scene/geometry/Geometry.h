#pragma once

#include "foundation/core/Array.h"
#include "scene/geometry/LeafRenderState.h"
#include "scene/graph/Spatial.h"

namespace Wm3
{

class IntArray;
class Vector3fArray;

// The abstract drawable leaf of the scene graph: model-space vertices, optional
// normals, indices whose meaning the geometry type gives, a model bound, and the
// render state that reaches it: one state per type and the lights, filled by the
// render-state update and read by the renderer. The arrays are shared by counted
// reference, so one array may serve several geometries.
//
// Record, after the Spatial part: the ids of the vertices, the normals, the model
// bound and the indices. The geometry type, states and lights are not saved.
class Geometry : public Spatial
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    // The shared arrays' usage codes as the renderer reads them: drawn from client
    // memory, or kept in a hardware buffer.
    static constexpr int CLIENT_ARRAY = 1;
    static constexpr int STATIC_ARRAY = 2;

    // The primitive a geometry is drawn as.
    enum GeometryType
    {
        GT_POLYPOINT,
        GT_POLYLINE_SEGMENTS,
        GT_POLYLINE_OPEN,
        GT_POLYLINE_CLOSED,
        GT_TRIMESH
    };

    ~Geometry() override;

    int GetGeometryType() const { return mGeometryType; }
    // The state of the type that reached the geometry at the last render-state
    // update; null before the first one.
    GlobalState* GetState(int type) const { return mRenderState.GetState(type); }
    const SmartPointer<GlobalState>* GetStates() const { return mRenderState.GetStates(); }
    // The lights that reached the geometry, bottom of the light stack first.
    int GetLightQuantity() const { return mRenderState.GetLightQuantity(); }
    Light* GetLight(int i) const { return mRenderState.GetLight(i); }
    const LeafRenderState& GetRenderState() const { return mRenderState; }
    // True when there are indices and each names one of the vertices; the index
    // array keeps the verdict until it or the vertex count changes.
    bool IndicesFit() const;

    // What users call after changing vertex data in place: the model bound, and
    // with updateNormals the normals.
    virtual void UpdateModelState(bool updateNormals);
    // Fits the model bound to the vertices; unchanged without vertices.
    virtual void UpdateModelBound();
    // Nothing here.
    virtual void UpdateModelNormals();

    // The model bound moved by the world transformation.
    void UpdateWorldBound() override;
    // The top state of each stack (null for an empty stack) and the stored lights.
    void UpdateState(GlobalStateStack* stacks, LightStack* lights) override;
    // The renderer's geometry drawing.
    void Draw(Renderer* renderer, int flag) override;

    // Spatial's + 92.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    // A file without a usable model bound keeps the constructor's sphere.
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Spatial's + 16.
    int GetDiskSize(const StreamVersion& version) const override;

    SmartPointer<Vector3fArray> mVertices;
    SmartPointer<Vector3fArray> mNormals;
    // Never null after construction; a sphere to begin with.
    SmartPointer<BoundingVolume> mModelBound;
    SmartPointer<IntArray> mIndices;

protected:
    // Spatial's answer, then the vertices, the normals and the model bound; the
    // indices are not searched.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

    explicit Geometry(int geometryType);
    // With the vertices (null is allowed) and a model bound fitted to them.
    Geometry(int geometryType, Vector3fArray* vertices);

    int mGeometryType;
    LeafRenderState mRenderState;
};

}

WM3_REGISTER_CLASS(Wm3::Geometry);
