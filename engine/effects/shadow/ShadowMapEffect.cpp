/*
 * Gives a node's subtree a shadow map: construction sends drawing to Renderer::DrawShadowMap, Bind
 * binds the shadow texture after the base effect, and AcceptsGeometry drops non-casters during the
 * depth pass. The two static fit functions convert between the engine's float types and the double
 * types LightSpace works in. Both use the calling thread's FitStorage. ComputeFocusedLightVolume
 * leaves its points there and copies them out. ComputeLightMatrices refills that same list from
 * its own input before fitting, so a caller feeds the first call's output into the second.
 */
#include "effects/shadow/ShadowMapEffect.h"

#include "effects/shadow/LightSpace.h"
#include "imaging/Texture.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/camera/Camera.h"
#include "scene/geometry/Geometry.h"
#include "scene/graph/Light.h"
#include "scene/renderer/Renderer.h"
#include "scene/states/ShadowState.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ShadowMapEffect, Effect, "Wm3.ShadowMapEffect");
WM3_IMPLEMENT_FACTORY(ShadowMapEffect);

namespace
{

// The light-space fit's working storage, one per thread: the fit runs every
// frame, and a thread's storage stops growing once it fits the scene.
struct FitStorage
{
    ConvexBody mBody;
    std::vector<Vector3d> mPoints;
};

FitStorage& GetFitStorage()
{
    // Being thread_local, each thread gets its own storage, built on that thread's first call, so
    // fits on different threads never touch the same body or point list.
    thread_local FitStorage sStorage;
    return sStorage;
}

// Widens exactly three floats to doubles for LightSpace.
Vector3d ToDouble(const float vector[3])
{
    return Vector3d(vector[0], vector[1], vector[2]);
}

}

ShadowMapEffect::ShadowMapEffect()
{
    mDraw = &Renderer::DrawShadowMap;
}

ShadowMapEffect::~ShadowMapEffect() = default;

void ShadowMapEffect::SetLight(Light* light)
{
    mLight = light;
}

SmartPointer<Texture> ShadowMapEffect::GetShadowTexture() const
{
    return mShadowTexture;
}

void ShadowMapEffect::SetShadowTexture(Texture* texture)
{
    mShadowTexture = texture;
}

void ShadowMapEffect::Bind(Renderer* renderer, int flag)
{
    Effect::Bind(renderer, flag);
    // A null shadow texture is allowed; then only the base effect's resources are bound.
    if (mShadowTexture)
    {
        mShadowTexture->Bind(renderer);
    }
}

bool ShadowMapEffect::AcceptsGeometry(Geometry* geometry)
{
    // A null geometry, and any geometry outside the depth pass, is always accepted.
    if (!geometry || mPass != DEPTH_PASS)
    {
        return true;
    }
    const auto* shadow = DynamicCast<ShadowState>(geometry->GetState(GlobalState::SHADOW));
    // A geometry with no SHADOW state, or whose state is not a ShadowState, counts as a caster.
    return !shadow || shadow->mCastShadow;
}

SmartPointer<Effect> ShadowMapEffect::Clone()
{
    SmartPointer<Effect> clone(new ShadowMapEffect);
    // Only the base effect's data and the light are copied, so the clone starts with no shadow
    // texture, zero matrices, framebuffer 0 and the depth pass.
    CopyTo(clone);
    return clone;
}

void ShadowMapEffect::CopyTo(Effect* target)
{
    Effect::CopyTo(target);
    // A target of another effect type receives only the base effect's data.
    if (auto* effect = DynamicCast<ShadowMapEffect>(target))
    {
        effect->mLight = mLight;
    }
}

int ShadowMapEffect::GetMemorySize() const
{
    return Effect::GetMemorySize() + 356;
}

void ShadowMapEffect::ComputeFocusedLightVolume(const float viewProjectionInverse[16], const float lightDirection[3],
    const BoundingVolume* sceneBound, Array<Vector3f>& points)
{
    // Clearing first means a missing bound yields an empty array, never the previous call's
    // points.
    points.RemoveAll();
    if (!sceneBound)
    {
        return;
    }
    LightSpace::Matrix matrix;
    for (int i = 0; i < 16; ++i)
    {
        matrix[i] = viewProjectionInverse[i];
    }
    const Vector3f center = sceneBound->GetCenter();
    const double radius = sceneBound->GetRadius();
    const Vector3d middle(center.x, center.y, center.z);
    // The box encloses the bound's sphere: for example, centre (0, 5, 0) with radius 2 gives
    // corners (-2, 3, -2) and (2, 7, 2).
    const ConvexBody::Box box{middle - Vector3d(radius, radius, radius), middle + Vector3d(radius, radius, radius)};
    FitStorage& storage = GetFitStorage();
    // This aliases the storage's point list, so after the call below it holds the points
    // LightSpace wrote.
    const std::vector<Vector3d>& volume = storage.mPoints;
    LightSpace::ComputeFocusedLightVolumePoints(matrix, ToDouble(lightDirection), box, storage.mBody, storage.mPoints);
    // The array is sized to the fitted count, then each double point is narrowed to float.
    points.SetQuantity(static_cast<int>(volume.size()));
    for (std::size_t i = 0; i < volume.size(); ++i)
    {
        const Vector3d& point = volume[i];
        points[static_cast<int>(i)] = Vector3f(static_cast<float>(point.x), static_cast<float>(point.y),
            static_cast<float>(point.z));
    }
}

void ShadowMapEffect::ComputeLightMatrices(const Array<Vector3f>& points, const float eye[3], const float view[3],
    const float lightDirection[3], float lightView[16], float lightProjection[16])
{
    // The input is a separate Array, so clearing the shared list cannot lose it; clear keeps the
    // vector's capacity for the next frame.
    std::vector<Vector3d>& volume = GetFitStorage().mPoints;
    volume.clear();
    for (int i = 0; i < points.GetQuantity(); ++i)
    {
        volume.emplace_back(points[i].x, points[i].y, points[i].z);
    }
    LightSpace::Matrix viewMatrix;
    LightSpace::Matrix projectionMatrix;
    LightSpace::ComputeLightMatrices(volume, ToDouble(eye), ToDouble(view), ToDouble(lightDirection), viewMatrix,
        projectionMatrix);
    // Both matrices are narrowed element by element in the same order, so their row-vector layout
    // is kept.
    for (int i = 0; i < 16; ++i)
    {
        lightView[i] = static_cast<float>(viewMatrix[i]);
        lightProjection[i] = static_cast<float>(projectionMatrix[i]);
    }
}

}
