#pragma once

#include "foundation/resource/Controller.h"
#include "scene/geometry/Geometry.h"
#include "scene/graph/Light.h"

namespace Wm3
{

class GroundQuery;
class ShadowMesh;
class ShadowProjection;

// Makes its shadow mesh at every update: finds the ground plane under the mesh's
// reference point with five rays of the ground query along the light, projects
// the vertices of the sources along the light onto that plane into the mesh's
// vertices (source after source, from vertex 0 on, as many as the mesh holds),
// and drapes them over a 4 x 4 grid of ground heights sampled under the shadow.
// The height offset, the ground query, the sources and the choice of the 4-wide
// path are the application's.
//
// Record, after the Controller part: the light's id; int32 n and n source ids;
// a 4-byte word for the ground query, written 0 and ignored when read. Sources
// are linked when they name loaded geometries; others are dropped.
class ShadowMeshController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    void SetHeightOffset(float offset) { mHeightOffset = offset; }
    // Not owned; null makes the updates do nothing.
    void SetGroundQuery(GroundQuery* query) { mGroundQuery = query; }
    // The 4-wide path applies the sources' whole transformations as the scalar
    // one does, so the two agree within rounding.
    void SetVectorized(bool vectorized) { mVectorized = vectorized; }
    void SetSources(const Array<SmartPointer<Geometry>>& sources) { mSources = sources; }
    int GetSourceQuantity() const { return mSources.GetQuantity(); }
    Geometry* GetSource(int i) const { return mSources[i]; }

    // Controller's test, then the shadow. True without sources, without a light
    // or a ground query, for an ambient light, for a controlled object that is not
    // a shadow mesh or one without a reference point, and when the ground's point
    // or normal is not finite (the mesh is left alone). False when no plane ray
    // meets the ground, after logging "%s: no ground collision" with the mesh's
    // name and "  ref %f %f %f" with the reference point (info lines); the mesh
    // keeps its vertices.
    bool Update(double applicationTime) override;
    // Stores the object and sets every vertex of a geometry to the origin.
    void SetObject(SceneObject* object) override;

    // Controller's + 40.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Controller's part and the light.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Controller's + 12 + 4 per source.
    int GetDiskSize(const StreamVersion& version) const override;

    SmartPointer<Light> mLight;

private:
    bool UpdateShadow(ShadowMesh& mesh);
    // Moves the sources' vertices onto the ground, source after source, into at
    // most capacity vertices; answers how many.
    int Project(ShadowProjection& projection, Vector3f* vertices, int capacity) const;

    float mHeightOffset = 0.0f;
    Array<SmartPointer<Geometry>> mSources{0, 1};
    GroundQuery* mGroundQuery = nullptr;
    bool mVectorized = false;
};

}

WM3_REGISTER_CLASS(Wm3::ShadowMeshController);
