/*
 * Wraps a loaded scene for running. The constructor sets up a perspective camera looking down from
 * above, finds the scene's named objects, and sets on them what the run needs: controller objects,
 * ad count and display time, the cameras for level of detail and billboard, the ground collider,
 * half-weight animation playbacks, and the shadow light and texture. Each frame calls Update and
 * then Draw; Draw binds the scene to the renderer on its first call. PixelOf projects a world
 * point with the same frustum, so tests can read the pixel where it was drawn.
 */
#include "SceneRun.h"

#include "WholeScene.h"

#include "effects/animation/Animation.h"
#include "effects/animation/AnimationPlayback.h"
#include "effects/animation/Bone.h"
#include "effects/animation/Mixer.h"
#include "effects/particles/ParticleSystem.h"
#include "effects/shadow/ShadowMapEffect.h"
#include "foundation/core/String.h"
#include "game/ads/RotationAdController.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/graph/BillboardNode.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/lod/DlodNode.h"
#include "scene/renderer/Renderer.h"
#include "texturing/TextureManagerImpl.h"

using namespace Wm3;

namespace WholeScene
{

namespace
{

constexpr float FRUSTUM_RIGHT = 0.5f;
// Half extents at the near distance of 1; 0.5 : 0.375 is 4 : 3, the same as the 160 by 120 window.
constexpr float FRUSTUM_TOP = 0.375f;

template <class T>
T* Find(Node& root, const char* name)
{
    return DynamicCast<T>(root.FindObjectByName(String(name)));
}

}

SceneRun::SceneRun(Node* root) : mRoot(root), mCamera(new PerspectiveCamera)
{
    mCamera->SetFrustum(-FRUSTUM_RIGHT, FRUSTUM_RIGHT, -FRUSTUM_TOP, FRUSTUM_TOP, 1.0f, 1000.0f);
    mCamera->SetAxes(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, -1.0f, 0.0f), false);
    SetCameraHeight(START_HEIGHT);

    mHand = Find<Bone>(*mRoot, "hand");
    SceneObject* sign = Find<SceneObject>(*mRoot, "sign");
    mAds = DynamicCast<RotationAdController>(sign->GetController(0));
    mAds->SetObject(sign);
    // The result is ignored.
    [[maybe_unused]] const bool counted = mAds->SetAdCount(2);
    mAds->SetDisplayTime(AD_DISPLAY_SECONDS);
    mLevelOfDetail = Find<DlodNode>(*mRoot, "lod");
    // A raw pointer into mCamera, which SceneRun keeps alive.
    mLevelOfDetail->mLodCamera = mCamera.Get();
    Find<BillboardNode>(*mRoot, "billboard")->mBillboardCamera = mCamera.Get();
    SceneObject* particles = Find<SceneObject>(*mRoot, "particles");
    mParticles = DynamicCast<ParticleSystem>(particles->GetController(0));
    mParticles->SetObject(particles);
    // The collider is a member, so the particle system must not run after this SceneRun is gone.
    mParticles->AddCollider(&mGround);
    RestoreAnimation();
    RestoreShadowMap();
}

SceneRun::~SceneRun() = default;

void SceneRun::RestoreAnimation()
{
    Mixer* mixer = Find<Bone>(*mRoot, "body")->mBoneMixer;
    for (int i = 0; i < mixer->GetAnimationQuantity(); ++i)
    {
        Animation* animation = mixer->GetAnimation(i);
        animation->AddBinding(0, 0);
        AnimationPlayback playback;
        playback.mAnimation = animation;
        // Each animation plays at weight 0.5, the half weight the test assumes.
        playback.mWeight = 0.5f;
        playback.mSpeed = 1.0f;
        mixer->AddPlayback(playback);
    }
}

void SceneRun::RestoreShadowMap()
{
    auto* shadows = DynamicCast<ShadowMapEffect>(mRoot->GetEffect(0));
    shadows->SetLight(Find<Light>(*mRoot, "sun"));
    // Halves the brightness of shaded ground.
    shadows->mShadowColor = Vector3f(0.5f, 0.5f, 0.5f);
    mShadowTexture = new Texture;
    mShadowTexture->SetName(String("shadowMap"));
    mShadowTexture->mTargetWidth = SHADOW_TEXTURE_SIZE;
    mShadowTexture->mTargetHeight = SHADOW_TEXTURE_SIZE;
    mShadowTexture->mTargetFormat = Image::RGBA8888;
    mShadowTexture->mTargetInternalFormat = Image::RGBA8888;
    mShadowTexture->mMinFilter = Texture::MN_NEAREST;
    mShadowTexture->mMagFilter = Texture::MG_NEAREST;
    mShadowTexture->mApplyMode = Texture::AM_MODULATE;
    mShadowTexture->mTexGenMode = 4;
    shadows->SetShadowTexture(mShadowTexture);
}

void SceneRun::SetCameraHeight(float height)
{
    mCameraHeight = height;
    mCamera->SetLocation(Vector3f(0.0f, height, 0.0f), false);
    // Updated at once so the next frame already sees the new location.
    mCamera->UpdateGeometricState(0.0, true);
}

void SceneRun::Update(double time)
{
    mRoot->UpdateGeometricState(time, true);
    // After the geometric update, so level of detail and billboards see this frame's positions.
    mRoot->UpdateForViewer(mCamera);
}

void SceneRun::Draw(Renderer& renderer)
{
    // Binding waits for the first draw, when the renderer is known; mBound keeps it to once.
    if (!mBound)
    {
        mRoot->UpdateRenderState();
        mRoot->Bind(&renderer, 0);
        mBound = true;
    }
    static_cast<TextureManagerImpl*>(renderer.GetTextureManager())->Update(false);
    if (renderer.BeginScene(mCamera))
    {
        renderer.ClearBuffers();
        mRoot->OnDraw(&renderer, 0);
        renderer.EndScene();
    }
}

void SceneRun::PixelOf(const Vector3f& point, int width, int height, int& x, int& y) const
{
    // Depth below the camera. For the point (2, 0, 0) at height 60: right = 2 / 60 / 0.5 = 0.067,
    // so x = 1.067 x 0.5 x 160 = 85; up = 0, so y = 60.
    const float depth = mCameraHeight - point.y;
    const float right = point.x / depth / FRUSTUM_RIGHT;
    // Screen up is world -z, so a point with negative z maps to a larger y.
    const float up = -point.z / depth / FRUSTUM_TOP;
    x = static_cast<int>((right + 1.0f) * 0.5f * static_cast<float>(width));
    y = static_cast<int>((up + 1.0f) * 0.5f * static_cast<float>(height));
}

}
