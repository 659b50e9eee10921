#pragma once

#include "foundation/core/Array.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/math/Vector3f.h"
#include "foundation/object/WeakPointer.h"
#include "scene/renderer/Effect.h"

namespace Wm3
{

class BoundingVolume;
class Camera;
class Light;
class Texture;

// A node effect whose subtree receives a shadow map (Renderer::DrawShadowMap):
// the renderer draws the casters' depth from the light into the shadow texture,
// with this effect as its culler effect, and then the subtree with that texture
// projected onto it. The light view and projection are fitted to what the camera
// sees (ComputeFocusedLightVolume, then ComputeLightMatrices).
//
// Record: Effect's; none of the fields below is saved.
class ShadowMapEffect : public Effect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The renderer's pass word: the depth pass, and after it.
    enum Pass
    {
        DEPTH_PASS = 0,
        AFTER_DEPTH_PASS = 2
    };

    ShadowMapEffect();
    ~ShadowMapEffect() override;

    // Null once the light is gone: the node's subtree is then drawn without the
    // shadow, as for a loaded effect.
    Light* GetLight() const { return mLight; }
    // Linked without a reference.
    void SetLight(Light* light);
    SmartPointer<Texture> GetShadowTexture() const;
    void SetShadowTexture(Texture* texture);

    // Effect's, then the shadow texture through the renderer's texture manager.
    void Bind(Renderer* renderer, int flag) override;
    // False only during the depth pass for a geometry whose shadow state says it
    // casts no shadow.
    bool AcceptsGeometry(Geometry* geometry) override;
    SmartPointer<Effect> Clone() override;
    // Effect's, then the light.
    void CopyTo(Effect* target) override;
    // Effect's + 356.
    int GetMemorySize() const override;

    // The corners of the view volume (the unit cube under the inverse
    // view-projection, a row-vector matrix) clipped by the scene bound's box,
    // followed by each of them moved against the light direction to the box's
    // boundary. No points without a scene bound. This and ComputeLightMatrices
    // share their thread's working storage, kept from call to call so that the
    // fit allocates nothing once it has grown.
    static void ComputeFocusedLightVolume(const float viewProjectionInverse[16], const float lightDirection[3],
        const BoundingVolume* sceneBound, Array<Vector3f>& points);
    // The light view and projection (row-vector matrices) under which the points
    // fill [-1, 1] on every axis, for the camera's eye and view direction.
    static void ComputeLightMatrices(const Array<Vector3f>& points, const float eye[3], const float view[3],
        const float lightDirection[3], float lightView[16], float lightProjection[16]);

    // The renderer's working storage of the shadow passes; the fifth is the
    // texture matrix of the shadow projection. Zero at construction.
    Matrix4f mMatrices[5];
    // The framebuffer object the renderer makes on the first draw; 0 until then.
    int mFramebuffer = 0;
    // The camera the renderer makes on the first draw to look from the light.
    SmartPointer<Camera> mLightCamera;
    int mPass = DEPTH_PASS;
    // Written where a caster covers the shadow texture.
    Vector3f mShadowColor = Vector3f(0.0f, 0.0f, 0.0f);
    SmartPointer<Object> mReserved;

private:
    WeakPointer<Light> mLight;
    SmartPointer<Texture> mShadowTexture;
};

}

WM3_REGISTER_CLASS(Wm3::ShadowMapEffect);
