#include "renderer/opengl/OpenGLRenderer.h"

#include "effects/shadow/ShadowMapEffect.h"
#include "foundation/math/Vector3f.h"
#include "imaging/Texture.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/effects/ConstantMatrix.h"
#include "scene/camera/ParallelCamera.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/states/FogState.h"
#include "texturing/TextureManagerImpl.h"

#include <algorithm>
#include <cfloat>

// The projected shadow pass: the casters drawn from a light camera fitted to
// what the viewer sees into the shadow texture, then the subtree from the viewer
// with that texture on the ground's effects.

namespace Wm3
{

namespace
{

// The viewer's frustum is narrowed and shortened for the fit.
constexpr float FIT_LEFT = -0.55f;
constexpr float FIT_RIGHT = 0.55f;
constexpr float FIT_FAR = 50.0f;
constexpr float LIGHT_DISTANCE_FACTOR = 1.5f;
constexpr float TEXTURE_BIAS = 0.5f;

// The names of the spatials whose first effect receives the shadow texture, made
// once: the pass looks them up every frame.
const String* Receivers()
{
    static const String* sNames = new String[2]{String("trackShape"), String("worldShape")};
    return sNames;
}

void ShadowTextureSize(const Texture& texture, int& width, int& height)
{
    const int depthMapSize = texture.GetDepthMapSize();
    width = depthMapSize > 0 ? depthMapSize : texture.mTargetWidth;
    height = depthMapSize > 0 ? depthMapSize : texture.mTargetHeight;
}

// The receiver's first effect; null for a missing name, an object that is no
// spatial or one without effects.
Effect* ReceiverEffect(Node& node, const String& name)
{
    Spatial* spatial = DynamicCast<Spatial>(node.FindObjectByName(name));
    return spatial ? spatial->GetEffect(0) : nullptr;
}

}

void OpenGLRenderer::FitShadowFrustum(const Camera& camera, float fitted[6])
{
    float f[6];
    camera.GetFrustum(f[0], f[1], f[2], f[3], f[4], f[5]);
    fitted[0] = std::max(f[0], FIT_LEFT);
    fitted[1] = std::min(f[1], FIT_RIGHT);
    fitted[2] = f[2];
    fitted[3] = f[3];
    fitted[4] = f[4];
    fitted[5] = std::min(f[5], FIT_FAR);
}

void OpenGLRenderer::PlaceLightCamera(Camera& lightCamera, const Light& light, const Camera& viewer, float nearDistance,
    float farDistance, int textureWidth, int textureHeight)
{
    const float m = nearDistance + farDistance;
    const float k = LIGHT_DISTANCE_FACTOR * m;
    const Matrix3f& rotation = light.mLocal.GetRotate();
    const Vector3f direction(rotation(0, 0), rotation(1, 0), rotation(2, 0));
    const Vector3f up(rotation(0, 1), rotation(1, 1), rotation(2, 1));
    const Vector3f right(rotation(0, 2), rotation(1, 2), rotation(2, 2));
    lightCamera.SetAxes(right, up, direction, true);
    lightCamera.SetLocation(viewer.mLocal.GetTranslate() - direction * k, true);
    lightCamera.SetFrustum(-m, m, -m, m, 0.5f * m, 2.5f * m);
    lightCamera.SetViewport(0.0f, static_cast<float>(textureWidth) / static_cast<float>(mWidth),
        static_cast<float>(textureHeight) / static_cast<float>(mHeight), 0.0f);
    lightCamera.UpdateGeometricState(-DBL_MAX, true);
}

void OpenGLRenderer::DrawShadowMap()
{
    Node* node = mNode;
    const SmartPointer<Effect> held = node ? node->GetCurrentEffect() : nullptr;
    ShadowMapEffect* effect = DynamicCast<ShadowMapEffect>(held.Get());
    const SmartPointer<Camera> viewer = GetCamera();
    const SmartPointer<Texture> shadowTexture = effect ? effect->GetShadowTexture() : nullptr;
    Light* light = effect ? effect->GetLight() : nullptr;
    if (!node || !effect)
    {
        return;
    }
    if (!viewer || !shadowTexture || !light)
    {
        // A loaded effect has no light: the subtree is drawn as if the node had no
        // effect, without a shadow.
        DrawSubtreeWithoutNodeEffect();
        return;
    }
    // The alternatives are put back after the pass: a scene saved or bound again
    // keeps them.
    Array<SmartPointer<Effect>> alternatives(0, 1);
    node->SwapEffects(alternatives);
    node->SetCurrentEffect(nullptr);
    mCullerEffect = effect;

    const Matrix3f& lightRotation = light->mLocal.GetRotate();
    const float direction[3] = {lightRotation(0, 0), lightRotation(1, 0), lightRotation(2, 0)};
    const Vector3f eye = viewer->mLocal.GetTranslate();
    const Matrix3f& viewerRotation = viewer->mLocal.GetRotate();
    const float eyePosition[3] = {eye.x, eye.y, eye.z};
    const float view[3] = {viewerRotation(0, 2), viewerRotation(1, 2), viewerRotation(2, 2)};

    float frustum[6];
    viewer->GetFrustum(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4], frustum[5]);
    float fitted[6];
    FitShadowFrustum(*viewer, fitted);
    viewer->SetFrustum(fitted[0], fitted[1], fitted[2], fitted[3], fitted[4], fitted[5]);

    int textureWidth = 0;
    int textureHeight = 0;
    ShadowTextureSize(*shadowTexture, textureWidth, textureHeight);
    if (!effect->mLightCamera)
    {
        effect->mLightCamera = new ParallelCamera;
    }
    // This camera and the fog state below are used again after the subtree is
    // drawn, whose controllers may replace them.
    const SmartPointer<Camera> lightCamera = effect->mLightCamera;
    PlaceLightCamera(*lightCamera, *light, *viewer, fitted[4], fitted[5], textureWidth, textureHeight);

    // The fit: the viewer's clamped view volume in world space, extended to the
    // light.
    ApplyCamera();
    float projection[16];
    float modelView[16];
    glGetFloatv(GL_PROJECTION_MATRIX, projection);
    glGetFloatv(GL_MODELVIEW_MATRIX, modelView);
    float viewProjection[16];
    ConstantMatrix::Multiply(projection, modelView, viewProjection);
    // Column-major storage read row by row is the row-vector form.
    float inverse[16];
    ConstantMatrix::Invert(viewProjection, inverse);
    ShadowMapEffect::ComputeFocusedLightVolume(inverse, direction, node->mWorldBound, mShadowVolume);
    float lightView[16];
    float lightProjection[16];
    ShadowMapEffect::ComputeLightMatrices(mShadowVolume, eyePosition, view, direction, lightView, lightProjection);
    viewer->SetFrustum(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4], frustum[5]);

    GLuint framebuffer = static_cast<GLuint>(effect->mFramebuffer);
    if (framebuffer == 0)
    {
        glGenFramebuffersEXT(1, &framebuffer);
        effect->mFramebuffer = static_cast<int>(framebuffer);
    }
    GLuint textureName = 0;
    mTextures->GetResource(shadowTexture, sizeof(textureName), &textureName);
    glBindTexture(GL_TEXTURE_2D, 0);
    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, framebuffer);
    glFramebufferTexture2DEXT(GL_FRAMEBUFFER_EXT, GL_COLOR_ATTACHMENT0_EXT, GL_TEXTURE_2D, textureName, 0);
    glCheckFramebufferStatusEXT(GL_FRAMEBUFFER_EXT);

    // First pass: the casters in the shadow colour on white, seen from the light.
    node->AttachChild(lightCamera);
    SwitchCamera(lightCamera);
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(lightView);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(lightProjection);
    glMatrixMode(GL_MODELVIEW);
    glViewport(0, 0, textureWidth, textureHeight);
    float lightModelView[16];
    float lightProjectionRead[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, lightModelView);
    glGetFloatv(GL_PROJECTION_MATRIX, lightProjectionRead);

    effect->mPass = ShadowMapEffect::DEPTH_PASS;
    const bool lighting = mLightingEnabled;
    mLightingEnabled = false;
    glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    const SmartPointer<FogState> fog = DynamicCast<FogState>(node->GetGlobalState(GlobalState::FOG));
    const bool fogWasEnabled = fog && fog->mEnabled;
    if (fog)
    {
        fog->mEnabled = false;
        SetFogState(fog);
    }
    node->Draw(this, false);
    if (fogWasEnabled)
    {
        fog->mEnabled = true;
    }
    mLightingEnabled = lighting;

    glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    node->DetachChild(lightCamera);
    SwitchCamera(viewer);
    ApplyCamera();

    float viewerModelView[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, viewerModelView);
    std::copy(viewerModelView, viewerModelView + 16, &effect->mMatrices[3](0, 0));
    const ColorRGB& background = GetBackgroundColor();
    glClearColor(background.r, background.g, background.b, 1.0f);

    // Eye planes: row i of B x P x V generates coordinate i (S, T, R, Q).
    const float bias[16] = {TEXTURE_BIAS, 0.0f, 0.0f, 0.0f, 0.0f, TEXTURE_BIAS, 0.0f, 0.0f, 0.0f, 0.0f, TEXTURE_BIAS,
        0.0f, TEXTURE_BIAS, TEXTURE_BIAS, TEXTURE_BIAS, 1.0f};
    float projected[16];
    ConstantMatrix::Multiply(lightProjectionRead, lightModelView, projected);
    ConstantMatrix::Multiply(bias, projected, projected);
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            effect->mMatrices[4](r, c) = projected[c * 4 + r];
        }
    }

    if (fog)
    {
        SetFogState(fog);
    }
    effect->mPass = ShadowMapEffect::AFTER_DEPTH_PASS;

    // Second pass: the subtree from the viewer, the receivers with the shadow
    // texture after their own. Both names may share an effect: it gets the
    // texture once.
    SmartPointer<Effect> receivers[2];
    int textureCounts[2] = {};
    for (int i = 0; i < 2; ++i)
    {
        receivers[i] = ReceiverEffect(*node, Receivers()[i]);
        if (!receivers[i] || (i == 1 && receivers[1] == receivers[0]))
        {
            receivers[i] = nullptr;
            continue;
        }
        textureCounts[i] = receivers[i]->mTextures.GetQuantity();
        receivers[i]->mTextures.Append(shadowTexture);
    }
    node->Draw(this, false);
    for (int i = 0; i < 2; ++i)
    {
        if (receivers[i])
        {
            receivers[i]->mTextures.RemoveAt(textureCounts[i]);
        }
    }

    node->SetCurrentEffect(effect);
    node->SwapEffects(alternatives);
    mCullerEffect = nullptr;
    glGetError();
}

}
