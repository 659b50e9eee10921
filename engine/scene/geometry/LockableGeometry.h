#pragma once

#include "foundation/core/Array.h"
#include "scene/geometry/LeafRenderState.h"
#include "scene/graph/Spatial.h"

namespace Wm3
{

class IndexInterface;
class LockableEffect;
class VertexInterface;

// The drawable leaf whose vertices and indices are reached only through a vertex
// and an index interface, so that the renderer can keep device copies and
// controllers can lock and rewrite the data. It carries the render state of a
// geometry and draws through the renderer's lockable path with a lockable effect:
// the first of its alternatives that the renderer supports becomes current at the
// first bind and stays.
//
// Record, after the Spatial part: the ids of the index interface, the vertex
// interface, the model bound and the current effect, int32 n and n ids of the
// alternatives (0 for an empty one).
class LockableGeometry : public Spatial
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    ~LockableGeometry() override;

    // Appends the effect; an effect whose own vertex streams clash with the
    // geometry's (not disjoint declarations) is refused silently, and null is
    // ignored.
    virtual void AddLockableEffect(LockableEffect* effect);
    // The current effect, chosen by Bind.
    virtual LockableEffect* GetLockableEffect() const;
    virtual const Array<SmartPointer<LockableEffect>>& GetLockableEffects() const;
    // Drops the vertex interface's device copy, every alternative and the current
    // effect.
    virtual void ResetEffects();
    // Fits the model bound to the active positions (semantic 0, index 0, three
    // floats or more each); without them a sphere of radius 10 at the origin.
    virtual void UpdateModelBound();
    // Nothing here.
    virtual void UpdateModelNormals();
    // The model bound, then with updateNormals the normals.
    virtual void UpdateModelState(bool updateNormals);

    int GetGeometryType() const { return mGeometryType; }
    VertexInterface* GetVertexInterface() const { return mVertexInterface; }
    IndexInterface* GetIndexInterface() const { return mIndexInterface; }
    // The render state that reached the geometry at the last render-state update.
    const LeafRenderState& GetRenderState() const { return mRenderState; }

    // A null renderer logs "LockableGeometry::Bind(): pRenderer == NULL". Chooses
    // the current effect when there is none, binds it, then has the renderer make
    // or share the device copies of both interfaces.
    void Bind(Renderer* renderer, int flag) override;
    // The model bound moved by the world transformation.
    void UpdateWorldBound() override;
    void UpdateState(GlobalStateStack* stacks, LightStack* lights) override;
    // The renderer's lockable drawing.
    void Draw(Renderer* renderer, int flag) override;

    // Spatial's + 112.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    // A file without a usable model bound keeps the constructor's sphere.
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Spatial's + 20 + 4 per alternative.
    int GetDiskSize(const StreamVersion& version) const override;

    // Never null after construction; a sphere to begin with.
    SmartPointer<BoundingVolume> mModelBound;

protected:
    // Spatial's answer, then the model bound's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

    explicit LockableGeometry(int geometryType);
    LockableGeometry(int geometryType, IndexInterface* indexInterface, VertexInterface* vertexInterface);

    SmartPointer<IndexInterface> mIndexInterface;
    SmartPointer<VertexInterface> mVertexInterface;
    SmartPointer<LockableEffect> mCurrentLockableEffect;
    // Growth step 1.
    Array<SmartPointer<LockableEffect>> mLockableEffects;
    int mGeometryType;
    LeafRenderState mRenderState;
};

}

WM3_REGISTER_CLASS(Wm3::LockableGeometry);
