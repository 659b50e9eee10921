#pragma once

#include "foundation/math/ColorRGBA.h"
#include "scene/renderer/Effect.h"

#include <vector>

namespace Wm3
{

class Light;
class TriMesh;

// A node effect that draws its subtree and then its shadows, projected by one
// light per plane onto a fixed number of planes (Renderer::DrawPlanarShadow). Each
// plane is a mesh whose first triangle, in world space, gives the plane and whose
// area receives the shadow, in the plane's shadow colour (cleared until set).
//
// Record: Effect's, then int32 n; when n > 0, n colours (r, g, b, a floats), n
// plane ids, n light ids. A count of 0 or less reads nothing more (no
// planes); one the data cannot hold fails the load before anything is allocated.
class PlanarShadowEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    explicit PlanarShadowEffect(int planeQuantity = 0);
    ~PlanarShadowEffect() override;

    int GetPlaneQuantity() const { return static_cast<int>(mPlanes.size()); }
    // Null, or a cleared colour, outside the planes; setting outside them changes
    // nothing.
    TriMesh* GetPlane(int i) const;
    void SetPlane(int i, TriMesh* plane);
    // The light that projects the shadow onto plane i.
    Light* GetLight(int i) const;
    void SetLight(int i, Light* light);
    ColorRGBA GetShadowColor(int i) const;
    void SetShadowColor(int i, const ColorRGBA& color);

    // An effect of the same plane count, then CopyTo.
    SmartPointer<Effect> Clone() override;
    // Effect's, then the planes and lights (shared) and the colours, as many as
    // the target holds.
    void CopyTo(Effect* target) override;

    // Effect's + 16, + 24 per plane.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Effect's + 4, + 24 per plane.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    // Effect's answer, then each plane's, then each light's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

private:
    std::vector<SmartPointer<TriMesh>> mPlanes;
    std::vector<SmartPointer<Light>> mLights;
    std::vector<ColorRGBA> mShadowColors;
};

}

WM3_REGISTER_CLASS(Wm3::PlanarShadowEffect);
