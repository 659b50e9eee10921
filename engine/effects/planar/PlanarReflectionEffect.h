#pragma once

#include "scene/renderer/Effect.h"

#include <vector>

namespace Wm3
{

class TriMesh;

// A node effect that draws its subtree together with its mirror images in a fixed
// number of planes (Renderer::DrawPlanarReflection). Each plane is a mesh whose
// first triangle, in world space, gives the plane and whose area is the mirror;
// its reflectance is the blend weight of the mirror image, 0 until set.
//
// Record: Effect's, then int32 n; when n > 0, n reflectances (floats), then n
// plane ids. A count of 0 or less reads nothing more (no planes); one the
// data cannot hold fails the load before anything is allocated.
class PlanarReflectionEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit PlanarReflectionEffect(int planeQuantity = 0);
    ~PlanarReflectionEffect() override;

    int GetPlaneQuantity() const { return static_cast<int>(mPlanes.size()); }
    // Null, or 0, outside the planes; setting outside them changes nothing.
    TriMesh* GetPlane(int i) const;
    void SetPlane(int i, TriMesh* plane);
    float GetReflectance(int i) const;
    void SetReflectance(int i, float reflectance);

    // An effect of the same plane count, then CopyTo.
    SmartPointer<Effect> Clone() override;
    // Effect's, then the planes (shared) and the reflectances, as many as the
    // target holds.
    void CopyTo(Effect* target) override;

    // Effect's + 12, + 8 per plane.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Effect's + 4, + 8 per plane.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    // Effect's answer, then each plane's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

private:
    std::vector<SmartPointer<TriMesh>> mPlanes;
    std::vector<float> mReflectances;
};

}

WM3_REGISTER_CLASS(Wm3::PlanarReflectionEffect);
