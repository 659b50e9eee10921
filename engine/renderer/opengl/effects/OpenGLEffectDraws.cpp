/*
 * Implements the renderer's per-effect draw entry points as multi-pass GL sequences. The node
 * effects take the effect off the node, draw the node's subtree through the renderer, then put the
 * held smart pointer back. The planar passes set depth and stencil directly and switch the
 * matching mStateEnabled entries off while doing so. They then call ForgetAppliedStates so the
 * renderer's state cache stops trusting what it last applied. Each draw ends with glGetError,
 * which reads and drops one pending GL error flag.
 */
#include "renderer/opengl/OpenGLRenderer.h"

#include "effects/planar/PlanarReflectionEffect.h"
#include "effects/planar/PlanarShadowEffect.h"
#include "effects/texture/BumpMapEffect.h"
#include "foundation/math/ColorRGBA.h"
#include "foundation/math/Plane3f.h"
#include "foundation/resource/ColorRGBArray.h"
#include "renderer/opengl/GLImports.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/states/AlphaState.h"

#include <algorithm>

// The draw functions of the effects: bump and gloss maps on a geometry, the node
// effects that only give their textures to the subtree, planar reflections and
// shadows through the stencil buffer, and point sprites.

namespace Wm3
{

namespace
{

// Entries of StateEnabled, in the base's dispatch order. The planar passes own
// the depth and stencil tests: a geometry's stencil state applied during them
// would switch the test off or mask the plane's reference.
constexpr int ALPHA_ENTRY = 0;
constexpr int ZBUFFER_ENTRY = 7;
constexpr int STENCIL_ENTRY = 9;

// The cross product's length is twice the triangle's area: corners (0,0,0), (1e-4,0,0) and
// (0,1e-4,0) give 1e-8 and so a zero normal.
constexpr float DEGENERATE_NORMAL = 1e-6f;

// The plane of a mesh's world triangle 0: unit normal (zero for a degenerate
// triangle), constant and the triangle's first corner.
struct MeshPlane
{
    Vector3f mNormal = Vector3f(0.0f, 0.0f, 0.0f);
    float mConstant = 0.0f;
    Vector3f mCorner = Vector3f(0.0f, 0.0f, 0.0f);
};

MeshPlane PlaneOf(const TriMesh& mesh)
{
    MeshPlane plane;
    Vector3f corners[3];
    if (!mesh.GetWorldTriangle(0, corners))
    {
        // A mesh without triangle 0 gives the all-zero plane.
        return plane;
    }
    const Vector3f normal = (corners[1] - corners[0]).Cross(corners[2] - corners[0]);
    const float length = normal.Length();
    // A zero normal makes the reflection matrix the identity, and ShadowProjection refuses it
    // because both n·d and k come out 0.
    plane.mNormal = length > DEGENERATE_NORMAL ? normal / length : Vector3f(0.0f, 0.0f, 0.0f);
    plane.mConstant = plane.mNormal.Dot(corners[0]);
    plane.mCorner = corners[0];
    return plane;
}

// Row-order matrix handed to GL, which reads column-major.
void MultiplyModelView(const float rows[4][4])
{
    float columns[16];
    for (int r = 0; r < 4; ++r)
    {
        for (int c = 0; c < 4; ++c)
        {
            // rows[0][3], the translation's x, lands in columns[12].
            columns[c * 4 + r] = rows[r][c];
        }
    }
    glMultMatrixf(columns);
}

}

// ---- geometry effects -------------------------------------------------------------------

void OpenGLRenderer::DrawBumpMap()
{
    TriMesh* mesh = DynamicCast<TriMesh>(mGeometry);
    BumpMapEffect* effect = DynamicCast<BumpMapEffect>(mEffect);
    // With no current geometry the subtree is drawn instead; a geometry that is not a TriMesh, or
    // an effect that is not a BumpMapEffect, draws nothing.
    if (!mGeometry)
    {
        DrawSubtreeWithoutNodeEffect();
        return;
    }
    if (!mesh || !effect)
    {
        return;
    }
    SetWorldTransformation();
    EnableVertices();
    SetGlobalStates(mesh->GetStates());
    effect->ComputeLightVectors(mesh);
    // The light vectors change with every draw: a buffer object made for them
    // goes, so that they are uploaded again.
    if (effect->mColorRGBs && effect->mColorRGBs->GetUsage() == 2)
    {
        ReleaseColorRGBArray(effect->mColorRGBs);
    }
    EnableColorRGBs();
    EnableTexture(0, 1, effect);
    DrawElements();

    EnableLighting(7);
    glEnable(GL_BLEND);
    // The second pass multiplies what the first left in the framebuffer: 0.5 drawn over 0.8 gives
    // 0.4.
    glBlendFunc(GL_DST_COLOR, GL_ZERO);
    EnableNormals();
    EnableTexture(0, 0, effect);
    // Capped by the units GL offers: 4 textures on 3 units give count 3, so the loops run only for
    // i = 2.
    const int count = std::min(effect->mTextures.GetQuantity(), GetTextureUnitCount());
    for (int i = 2; i < count; ++i)
    {
        EnableTexture(i - 1, i, effect);
    }
    DrawElements();

    DisableTexture(0, 0, effect);
    for (int i = 2; i < count; ++i)
    {
        DisableTexture(i - 1, i, effect);
    }
    DisableNormals();
    DisableColorRGBs();
    DisableLighting();
    SetAlphaState(static_cast<AlphaState*>(GlobalState::GetDefault(GlobalState::ALPHA)));
    DisableVertices();
    RestoreWorldTransformation();
    glGetError();
}

void OpenGLRenderer::DrawGlossMap()
{
    Geometry* geometry = mGeometry;
    Effect* effect = mEffect;
    if (!geometry)
    {
        DrawSubtreeWithoutNodeEffect();
        return;
    }
    if (!effect)
    {
        return;
    }
    SetGlobalStates(geometry->GetStates());
    EnableLighting(4);
    EnableVertices();
    const bool normals = mNormalsEnabled && geometry->mNormals;
    if (normals)
    {
        EnableNormals();
    }
    const bool colorRGBAs = mColorsEnabled && effect->mColorRGBAs;
    // Per-vertex RGBA colors win over RGB ones; neither is used while colors are switched off.
    const bool colorRGBs = mColorsEnabled && !colorRGBAs && effect->mColorRGBs;
    if (colorRGBAs)
    {
        EnableColorRGBAs();
    }
    else if (colorRGBs)
    {
        EnableColorRGBs();
    }
    SetWorldTransformation();
    DrawElements();
    RestoreWorldTransformation();

    SetGlobalStates(geometry->GetStates());
    glEnable(GL_BLEND);
    // Adds the second pass to the first scaled by the fragment's alpha: a source of 0.2 with alpha
    // 0.5 over 0.6 gives 0.2 + 0.3 = 0.5.
    glBlendFunc(GL_ONE, GL_SRC_ALPHA);
    EnableLighting(3);
    EnableTexture(0, 0, effect);
    SetWorldTransformation();
    DrawElements();
    RestoreWorldTransformation();

    DisableTexture(0, 0, effect);
    if (colorRGBAs)
    {
        DisableColorRGBAs();
    }
    else if (colorRGBs)
    {
        DisableColorRGBs();
    }
    if (normals)
    {
        DisableNormals();
    }
    DisableVertices();
    DisableLighting();
    SetAlphaState(static_cast<AlphaState*>(GlobalState::GetDefault(GlobalState::ALPHA)));
    glGetError();
}

// ---- node effects ---------------------------------------------------------------------

void OpenGLRenderer::DrawEnvironmentMap()
{
    DrawSubtreeWithNodeEffect();
}

void OpenGLRenderer::DrawProjectedTexture()
{
    DrawSubtreeWithNodeEffect();
}

void OpenGLRenderer::DrawAlphaSpot()
{
    DrawSubtreeWithNodeEffect();
}

// The node effect stays the renderer's while the subtree draws, so that every
// geometry gets its textures after its own.
void OpenGLRenderer::DrawSubtreeWithNodeEffect()
{
    Node* node = mNode;
    if (!node)
    {
        return;
    }
    const SmartPointer<Effect> effect = node->GetCurrentEffect();
    node->SetCurrentEffect(nullptr);
    node->Draw(this, false);
    node->SetCurrentEffect(effect);
}

void OpenGLRenderer::DrawPointSprite()
{
    // A driver without point sprites still draws what the effect holds.
    const bool sprites = IsExtensionSupported("GL_ARB_point_sprite");
    // At least unit 0 is set, even when the unit count reads 0.
    const int units = std::max(GetTextureUnitCount(), 1);
    const auto replaceCoordinates = [this, units](GLint replace) {
        for (int unit = 0; unit < units; ++unit)
        {
            SetActiveTextureUnit(unit);
            glTexEnvi(GL_POINT_SPRITE_ARB, GL_COORD_REPLACE_ARB, replace);
        }
    };
    if (sprites)
    {
        replaceCoordinates(GL_TRUE);
        glEnable(GL_POINT_SPRITE_ARB);
    }
    // Entered as a geometry's effect it draws that geometry, as a node's the
    // node's subtree.
    if (mGeometry)
    {
        DrawPrimitive();
    }
    else
    {
        DrawSubtreeWithNodeEffect();
    }
    if (sprites)
    {
        glDisable(GL_POINT_SPRITE_ARB);
        replaceCoordinates(GL_FALSE);
        // The loop left the last unit active; unit 0 is made active again.
        SetActiveTextureUnit(0);
    }
    glGetError();
}

// ---- planar effects -------------------------------------------------------------------

void OpenGLRenderer::DrawPlanarReflection()
{
    Node* node = mNode;
    // Held by smart pointer while the node's slot is cleared, so the effect stays alive through
    // the passes and is put back at the end.
    const SmartPointer<Effect> held = node ? node->GetCurrentEffect() : nullptr;
    PlanarReflectionEffect* effect = DynamicCast<PlanarReflectionEffect>(held.Get());
    if (!node || !effect)
    {
        return;
    }
    node->SetCurrentEffect(nullptr);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    mStateEnabled[ZBUFFER_ENTRY] = false;
    mStateEnabled[STENCIL_ENTRY] = false;
    glEnable(GL_STENCIL_TEST);
    // Plane i marks with stencil i + 1, so at most mStencilRange - 1 planes are drawn and a
    // stencil of 0 matches none: a range of 8 allows planes 0 to 6 with references 1 to 7.
    const int planes = std::min(effect->GetPlaneQuantity(), mStencilRange - 1);
    for (int i = 0; i < planes; ++i)
    {
        // Held: it is drawn again after the subtree, whose controllers may edit the
        // effect.
        const SmartPointer<TriMesh> mesh = effect->GetPlane(i);
        if (!mesh)
        {
            continue;
        }
        const GLint reference = i + 1;
        // Mark pass: no color or depth writes, and the stencil takes the reference only where the
        // plane passes the depth test, that is where it is visible.
        glStencilFunc(GL_ALWAYS, reference, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilMask(~0u);
        glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
        glDepthMask(GL_FALSE);
        DrawGeometry(mesh);

        // Depth inside the mark goes to the far plane, so that the reflection
        // draws behind the mirror.
        glDepthRange(1.0, 1.0);
        glDepthFunc(GL_ALWAYS);
        glStencilFunc(GL_EQUAL, reference, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        glStencilMask(~0u);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        DrawGeometry(mesh);
        glDepthFunc(GL_LESS);
        glDepthRange(0.0, 1.0);

        const MeshPlane plane = PlaneOf(*mesh);
        const Vector3f& n = plane.mNormal;
        const float c = plane.mConstant;
        // Reflection I - 2nn^T with translation 2cn: for the plane y = 2 (n = (0,1,0), c = 2) a
        // point at height 0 maps to height 4, one at 3 to 1.
        float reflection[4][4] = {};
        for (int r = 0; r < 3; ++r)
        {
            for (int k = 0; k < 3; ++k)
            {
                reflection[r][k] = (r == k ? 1.0f : 0.0f) - 2.0f * n[r] * n[k];
            }
            reflection[r][3] = 2.0f * c * n[r];
        }
        reflection[3][3] = 1.0f;
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        MultiplyModelView(reflection);
        // GL keeps points with n·x - c ≥ 0, measured in the coordinates of the modelview current
        // at this call, which already includes the reflection.
        const GLdouble clipPlane[4] = {n.x, n.y, n.z, -c};
        glClipPlane(GL_CLIP_PLANE0, clipPlane);
        glEnable(GL_CLIP_PLANE0);
        // A reflection reverses triangle winding, so culling is reversed while the mirrored
        // subtree draws.
        mReverseCull = true;
        glStencilFunc(GL_EQUAL, reference, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_KEEP);
        node->Draw(this, true);
        mReverseCull = false;
        glDisable(GL_CLIP_PLANE0);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();

        glEnable(GL_BLEND);
        glBlendColor(0.0f, 0.0f, 0.0f, effect->GetReflectance(i));
        // Mixes plane and reflection by the plane's reflectance r as (1 - r)·plane + r·reflection;
        // r = 0.25 keeps a quarter of the reflection.
        glBlendFunc(GL_ONE_MINUS_CONSTANT_ALPHA, GL_CONSTANT_ALPHA);
        glStencilFunc(GL_EQUAL, reference, ~0u);
        // Inverting a blended pixel's stencil moves it off the reference, so overlapping plane
        // triangles blend each pixel once.
        glStencilOp(GL_KEEP, GL_KEEP, GL_INVERT);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        // Keeps the mesh's own alpha state from replacing the constant-alpha blend set above.
        mStateEnabled[ALPHA_ENTRY] = false;
        DrawGeometry(mesh);
        mStateEnabled[ALPHA_ENTRY] = true;
        glDisable(GL_BLEND);
    }
    glDisable(GL_STENCIL_TEST);
    mStateEnabled[STENCIL_ENTRY] = true;
    mStateEnabled[ZBUFFER_ENTRY] = true;
    glDisable(GL_DEPTH_TEST);
    // The direct GL calls above changed what the cached states describe.
    ForgetAppliedStates();

    // The scene is drawn normally last, with the effect still off the node.
    node->Draw(this, false);
    node->SetCurrentEffect(held);
    glGetError();
}

void OpenGLRenderer::DrawPlanarShadow()
{
    Node* node = mNode;
    const SmartPointer<Effect> held = node ? node->GetCurrentEffect() : nullptr;
    PlanarShadowEffect* effect = DynamicCast<PlanarShadowEffect>(held.Get());
    if (!node || !effect)
    {
        return;
    }
    node->SetCurrentEffect(nullptr);
    // The subtree is drawn normally first; each plane's shadow is blended over it.
    node->Draw(this, false);

    const int planes = std::min(effect->GetPlaneQuantity(), mStencilRange - 1);
    for (int i = 0; i < planes; ++i)
    {
        TriMesh* mesh = effect->GetPlane(i);
        Light* light = effect->GetLight(i);
        if (!mesh || !light)
        {
            continue;
        }
        const GLint reference = i + 1;
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDepthMask(GL_TRUE);
        mStateEnabled[ZBUFFER_ENTRY] = false;
        mStateEnabled[STENCIL_ENTRY] = false;
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_ALWAYS, reference, ~0u);
        glStencilOp(GL_KEEP, GL_KEEP, GL_REPLACE);
        glStencilMask(~0u);
        // Unlike the reflection's mark pass, color writes stay on, so this also draws the plane;
        // GL_LEQUAL lets a plane already at that depth pass again.
        DrawGeometry(mesh);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        mStateEnabled[ZBUFFER_ENTRY] = true;
        mStateEnabled[STENCIL_ENTRY] = true;

        const MeshPlane plane = PlaneOf(*mesh);
        // A world bound wholly on the plane's negative side casts nothing onto it and is skipped.
        if (node->mWorldBound && node->mWorldBound->WhichSide(Plane3f(plane.mNormal, plane.mConstant)) < 0)
        {
            continue;
        }
        float projection[4][4] = {};
        if (!ShadowProjection(*light, plane.mNormal, plane.mConstant, plane.mCorner, projection))
        {
            continue;
        }
        glMatrixMode(GL_MODELVIEW);
        glPushMatrix();
        MultiplyModelView(projection);

        glEnable(GL_BLEND);
        glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        GLfloat savedColor[4];
        // glColor4f changes GL's current color for every later draw, so it is read here and put
        // back after the pass.
        glGetFloatv(GL_CURRENT_COLOR, savedColor);
        const ColorRGBA shadowColor = effect->GetShadowColor(i);
        glColor4f(shadowColor.r, shadowColor.g, shadowColor.b, shadowColor.a);
        glEnable(GL_STENCIL_TEST);
        glStencilFunc(GL_EQUAL, reference, ~0u);
        // Zeroing a pixel's stencil once it is shaded stops overlapping projected triangles from
        // darkening it twice.
        glStencilOp(GL_KEEP, GL_KEEP, GL_ZERO);

        mGlobalStatesEnabled = false;
        mLightingEnabled = false;
        mNormalsEnabled = false;
        mColorsEnabled = false;
        mTexturesEnabled = false;
        node->Draw(this, true);
        mGlobalStatesEnabled = true;
        mLightingEnabled = true;
        mNormalsEnabled = true;
        mColorsEnabled = true;
        mTexturesEnabled = true;

        glDisable(GL_STENCIL_TEST);
        glColor4fv(savedColor);
        glDisable(GL_BLEND);
        glMatrixMode(GL_MODELVIEW);
        glPopMatrix();
    }
    ForgetAppliedStates();
    node->SetCurrentEffect(held);
    glGetError();
}

bool OpenGLRenderer::ShadowProjection(const Light& light, const Vector3f& normal, float constant,
    const Vector3f& corner, float projection[4][4])
{
    const Vector3f& n = normal;
    switch (light.mType)
    {
    case Light::LT_DIRECTIONAL:
    {
        // Projects along d: after the divide by w = -n·d, x maps to x - d(n·x - c)/(n·d). With n =
        // (0,1,0), c = 0 and d = (0,-1,0), the point (2,3,0) lands on (2,0,0).
        const Vector3f d = light.GetWorldAxis(0);
        const float nd = n.Dot(d);
        // n·d ≥ 0 means the light does not shine onto the plane's front side.
        if (nd >= 0.0f)
        {
            return false;
        }
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
            {
                projection[r][c] = d[r] * n[c] - (r == c ? nd : 0.0f);
            }
            projection[r][3] = -constant * d[r];
            projection[3][r] = 0.0f;
        }
        projection[3][3] = -nd;
        return true;
    }
    case Light::LT_POINT:
    case Light::LT_SPOT:
    {
        const Vector3f p = light.mWorld.GetTranslate();
        // Where the light stands against the plane, not against the origin.
        const float k = n.Dot(p - corner);
        // k ≤ 0 puts the light on or behind the plane, and no projection is built.
        if (k <= 0.0f)
        {
            return false;
        }
        // Central projection from p: x maps to (k·x - p(n·x - c)) / (n·p - n·x). With p = (0,4,0)
        // over y = 0, the point (1,2,0) gives (4,0,0) with w = 2, which is (2,0,0), where the ray
        // from the light meets the plane.
        for (int r = 0; r < 3; ++r)
        {
            for (int c = 0; c < 3; ++c)
            {
                projection[r][c] = (r == c ? k : 0.0f) - p[r] * n[c];
            }
            projection[r][3] = constant * p[r];
            projection[3][r] = -n[r];
        }
        projection[3][3] = n.Dot(p);
        return true;
    }
    default:
        // Other light types get the identity, so the subtree is drawn unprojected, limited to the
        // plane's stencil mark.
        for (int r = 0; r < 4; ++r)
        {
            for (int c = 0; c < 4; ++c)
            {
                projection[r][c] = r == c ? 1.0f : 0.0f;
            }
        }
        return true;
    }
}

}
