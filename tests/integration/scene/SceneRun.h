#pragma once

#include "FlatGround.h"
#include "foundation/math/Vector3f.h"
#include "foundation/object/SmartPointer.h"

namespace Wm3
{
class Bone;
class DlodNode;
class Node;
class ParticleSystem;
class PerspectiveCamera;
class Renderer;
class RotationAdController;
class Texture;
}

namespace WholeScene
{

// A loaded scene of BuildScene run as a game runs it. The constructor gives the
// scene what object files do not hold, as a game does after a load: the
// animations' bindings and the mixer's playbacks (each animation at half weight),
// the shadow map's light, colour and texture, the particle system's mesh (which
// sizes its pool) and ground, the ad controller's mesh (which gives it the
// coordinates to scroll) and rotation (two ads, AD_DISPLAY_SECONDS each), and the
// camera of the billboard and of the level of detail. The camera looks straight
// down at the origin from a height, its right +x and its up -z. The particles'
// ground is the run's: the scene is not updated once the run has gone.
class SceneRun
{
public:
    static constexpr float START_HEIGHT = 20.0f;
    static constexpr int SHADOW_TEXTURE_SIZE = 256;

    explicit SceneRun(Wm3::Node* root);
    ~SceneRun();
    SceneRun(const SceneRun&) = delete;
    SceneRun& operator=(const SceneRun&) = delete;

    void SetCameraHeight(float height);
    // The geometric update at the time (animation, skinning, particles, the ads'
    // rotation, the level of detail, the billboard), then the viewer's (decals).
    void Update(double time);
    // The first time the render states and the binding; every time the textures
    // still to upload, then the frame drawn from the camera into the back buffer.
    void Draw(Wm3::Renderer& renderer);
    // The pixel, counted from the bottom-left, at which a world point shows on a
    // frame of the size.
    void PixelOf(const Wm3::Vector3f& point, int width, int height, int& x, int& y) const;

    Wm3::Node* GetRoot() const { return mRoot; }
    Wm3::Bone* GetHand() const { return mHand; }
    Wm3::ParticleSystem* GetParticles() const { return mParticles; }
    Wm3::RotationAdController* GetAds() const { return mAds; }
    Wm3::DlodNode* GetLevelOfDetail() const { return mLevelOfDetail; }

private:
    void RestoreAnimation();
    void RestoreShadowMap();

    Wm3::SmartPointer<Wm3::Node> mRoot;
    Wm3::SmartPointer<Wm3::PerspectiveCamera> mCamera;
    Wm3::SmartPointer<Wm3::Texture> mShadowTexture;
    FlatGround mGround;
    float mCameraHeight = START_HEIGHT;
    bool mBound = false;
    Wm3::Bone* mHand = nullptr;
    Wm3::ParticleSystem* mParticles = nullptr;
    Wm3::RotationAdController* mAds = nullptr;
    Wm3::DlodNode* mLevelOfDetail = nullptr;
};

}
