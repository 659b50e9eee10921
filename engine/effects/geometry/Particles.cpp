/*
 * Builds the particle quads for each draw and handles the record of the Particles mesh. Draw skips
 * a shadow map's depth pass for a mesh that casts no shadow. Otherwise GenerateQuads clamps the
 * particle count with GetDrawableParticles, writes the sprite-frame coordinates and the colour
 * ramp, and runs one of three quad builders, each placing its corners through SetQuad. AddEffect
 * keeps a template, and PrepareEffect gives its clone per-corner colours and coordinates.
 * WriteColors writes the clone's RGBA colours and WriteFrameUVs its first coordinate set through
 * mParticleUVs. Load, Link, Register and Save handle the positions, the sizes and the template in
 * one fixed order.
 */
#include "effects/geometry/Particles.h"

#include "effects/shadow/ShadowMapEffect.h"
#include "foundation/math/Vector2f.h"
#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/ColorRGBArray.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/camera/Camera.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/Renderer.h"
#include "scene/states/ShadowState.h"

#include <algorithm>
#include <string>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Particles, TriMesh, "Wm3.Particles");
WM3_IMPLEMENT_FACTORY(Particles);

namespace
{

// A null array counts as empty, so a count can be taken from an array that is absent.
template <class A>
int QuantityOf(const A* array)
{
    return array ? array->GetQuantity() : 0;
}

// Template colour i at the four corners of particle i; particles past the
// template's colours keep the zero colour.
template <class A>
SmartPointer<A> CornerColors(const A& colors, int particles)
{
    const int quantity = 4 * particles;
    // The braces zero-fill every element, and that zero is the colour left on particles the
    // template does not cover. Example: 3 particles and a 2-colour template give 12 corners; 8 are
    // copied and the last 4 stay zero.
    auto* corners = new typename A::Element[quantity]{};
    const int known = std::min(particles, colors.GetQuantity());
    for (int i = 0; i < known; ++i)
    {
        std::fill(corners + 4 * i, corners + 4 * i + 4, colors.GetData()[i]);
    }
    // The new array keeps the template array's usage.
    return SmartPointer<A>(new A(quantity, corners, colors.GetUsage()));
}

// The screen position of an eye-space point through the camera's perspective
// projection, x and y divided by w.
Vector2f Project(const float (&frustum)[6], const Vector3f& eye)
{
    // Entries 0 to 4 are read as left, right, bottom, top and near; entry 5 is not used here.
    const float left = frustum[0], right = frustum[1], bottom = frustum[2], top = frustum[3], nearDistance = frustum[4];
    const float x = 2.0f * nearDistance / (right - left) * eye.x + (right + left) / (right - left) * eye.z;
    const float y = 2.0f * nearDistance / (top - bottom) * eye.y + (top + bottom) / (top - bottom) * eye.z;
    // w is the negated depth, so the division below is the perspective divide. Example: left -1,
    // right 1, near 1 and eye point (0.5, 0, -2) give x = 0.5 and w = 2, so screen x = 0.25.
    const float w = -eye.z;
    return Vector2f(x / w, y / w);
}

void SetQuad(Vector3f* vertices, int quad, const Vector3f& c0, const Vector3f& c1, const Vector3f& c2,
    const Vector3f& c3)
{
    // Quad q owns vertices 4q to 4q + 3, the layout that the index array's six indices per quad
    // rely on.
    vertices[4 * quad] = c0;
    vertices[4 * quad + 1] = c1;
    vertices[4 * quad + 2] = c2;
    vertices[4 * quad + 3] = c3;
}

}

Particles::Particles() = default;

Particles::~Particles() = default;

void Particles::SetName(const String& name)
{
    // The mesh is named first, then each non-null alternative effect is renamed from the new name:
    // "smoke" gives "smoke-TEffect-0" for effect 0.
    TriMesh::SetName(name);
    for (int i = 0; i < mEffects.GetQuantity(); ++i)
    {
        if (mEffects[i])
        {
            mEffects[i]->SetName(name + String("-TEffect-") + String(std::to_string(i).c_str()));
        }
    }
}

Object* Particles::SearchObjectByName(const String& name)
{
    // TriMesh's own members are searched first, then the position array, then the size array, and
    // the first match wins.
    if (Object* found = TriMesh::SearchObjectByName(name))
    {
        return found;
    }
    if (Object* found = NameSearch::Find(mParticlePositions, name))
    {
        return found;
    }
    return NameSearch::Find(mParticleSizes, name);
}

void Particles::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    // Collects matches in the same order as the single search.
    TriMesh::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mParticlePositions, name, objects);
    NameSearch::FindAll(mParticleSizes, name, objects);
}

void Particles::AddEffect(Effect* effect)
{
    // A null effect still replaces the template; PrepareEffect then returns at once and leaves the
    // current effects as they were.
    mTemplateEffect = effect;
    PrepareEffect();
}

void Particles::PrepareEffect()
{
    if (!mTemplateEffect)
    {
        return;
    }
    SmartPointer<Effect> clone = mTemplateEffect->Clone();
    // The colour arrays are sized from the positions present now. If more positions arrive later,
    // WriteColors still stays within these arrays, at a quarter of their length.
    const int particles = QuantityOf(mParticlePositions.Get());
    // These colour arrays are new, four entries per particle, so WriteColors writes the clone's
    // corners and not the template's colours.
    if (mTemplateEffect->mColorRGBs)
    {
        clone->mColorRGBs = CornerColors(*mTemplateEffect->mColorRGBs, particles);
    }
    if (mTemplateEffect->mColorRGBAs)
    {
        clone->mColorRGBAs = CornerColors(*mTemplateEffect->mColorRGBAs, particles);
    }
    // Coordinates are made only when the template has a texture. One array, sized to the vertex
    // count, holds the corners (0,0), (0,1), (1,1), (1,0) repeated, and every coordinate set of
    // the clone is pointed at that same array.
    if (mTemplateEffect->mTextures.GetQuantity() > 0)
    {
        const int quantity = QuantityOf(mVertices.Get());
        auto* uvs = new Vector2f[quantity];
        const Vector2f corners[4] = {Vector2f(0.0f, 0.0f), Vector2f(0.0f, 1.0f), Vector2f(1.0f, 1.0f),
            Vector2f(1.0f, 0.0f)};
        for (int k = 0; k < quantity; ++k)
        {
            uvs[k] = corners[k % 4];
        }
        SmartPointer<Vector2fArray> coordinates(new Vector2fArray(quantity, uvs));
        for (int i = 0; i < clone->mUVs.GetQuantity(); ++i)
        {
            clone->mUVs[i] = coordinates;
        }
    }
    // mParticleUVs aliases the clone's first coordinate set, the one WriteFrameUVs overwrites with
    // sprite tiles. When the clone has no sets it is null, and frame coordinates are then skipped.
    mParticleUVs = clone->mUVs.GetQuantity() > 0 ? clone->mUVs[0].Get() : nullptr;
    // The clone is the one effect the mesh is drawn with.
    mEffects.RemoveAll();
    // Spatial's AddEffect is called directly, so the override above is not entered again with the
    // clone.
    Spatial::AddEffect(clone);
    mCurrentEffect = clone;
}

void Particles::Draw(Renderer* renderer, int flag)
{
    // Only an exact ShadowMapEffect in its depth pass matches, because the addresses of the class
    // types are compared. A mesh with no shadow state, or one that casts shadows, draws as usual.
    const Effect* culler = renderer->mCullerEffect;
    if (culler && &culler->GetType() == &ShadowMapEffect::ClassType()
        && static_cast<const ShadowMapEffect*>(culler)->mPass == ShadowMapEffect::DEPTH_PASS)
    {
        const auto* shadow = DynamicCast<ShadowState>(GetState(GlobalState::SHADOW));
        if (shadow && !shadow->mCastShadow)
        {
            return;
        }
    }
    // Without a camera the quads are not rebuilt, and the vertices from the last build are drawn.
    if (Camera* camera = renderer->GetCamera())
    {
        GenerateQuads(camera);
    }
    TriMesh::Draw(renderer, flag);
}

int Particles::GetDrawableParticles() const
{
    // Each particle needs 4 vertices and 6 indices, and a missing index array gives room 0.
    // Example: 1000 vertices, 1200 index slots and 300 active give room = min(250, 200) = 200, so
    // the result is 200; a negative active quantity gives 0.
    const int room = std::min(QuantityOf(mVertices.Get()) / 4, mIndices ? mIndices->GetMaxQuantity() / 6 : 0);
    return std::max(0, std::min(mActiveQuantity, room));
}

void Particles::GenerateQuads(Camera* camera)
{
    if (!camera)
    {
        return;
    }
    const int particles = GetDrawableParticles();
    // Frame coordinates need a first coordinate set, the frame indices, and more than one frame
    // per row.
    if (mParticleUVs && mParticleFrames && mFramesPerRow > 1)
    {
        WriteFrameUVs(particles);
    }
    WriteColors(particles);
    // The bound is fitted to the particle centres, not to the quad corners.
    if (mParticlePositions)
    {
        mModelBound->ComputeFromData(mParticlePositions);
    }
    switch (mOrientation)
    {
    case CAMERA_FACING:
        BuildCameraFacing(*camera, particles);
        break;
    case OBJECT_STREAK:
    case CAMERA_STREAK:
    {
        // Streaks can skip particles and pack the rest, so the index quantity is cut to the quads
        // written. The other modes leave it as it is.
        const int quads = BuildStreaks(*camera, particles);
        if (mIndices)
        {
            mIndices->SetQuantity(6 * quads);
        }
        break;
    }
    case VELOCITY_STRETCHED:
        BuildStretched(*camera, particles);
        break;
    default:
        break;
    }
    if (mVertices)
    {
        mVertices->MarkChanged();
    }
    // This is stored after the build, so the camera-streak mode compares against the camera of the
    // previous build. Before the first build it is the default transformation.
    mPreviousCamera = camera->mWorld;
    UpdateModelState(true);
}

void Particles::WriteFrameUVs(int particles)
{
    // Clamped to the frame indices and to the quads the coordinate set holds.
    const int count = std::min({particles, mParticleFrames->GetQuantity(), mParticleUVs->GetQuantity() / 4});
    const int* frames = mParticleFrames->GetData();
    Vector2f* uvs = mParticleUVs->GetData();
    const float w = mFrameWidth;
    const float h = mFrameHeight;
    for (int j = 0; j < count; ++j)
    {
        // Frames run along rows. With 4 per row and 0.25 by 0.25 frames, frame 6 sits at column 2,
        // row 1, so u = 0.5 and v = 0.25, and the corners are (0.5, 0.5), (0.5, 0.25), (0.75,
        // 0.25), (0.75, 0.5).
        const float u = static_cast<float>(frames[j] % mFramesPerRow) * w;
        const float v = static_cast<float>(frames[j] / mFramesPerRow) * h;
        uvs[4 * j] = Vector2f(u, v + h);
        uvs[4 * j + 1] = Vector2f(u, v);
        uvs[4 * j + 2] = Vector2f(u + w, v);
        uvs[4 * j + 3] = Vector2f(u + w, v + h);
    }
    mParticleUVs->MarkChanged();
}

void Particles::WriteColors(int particles)
{
    // Colours go only to the drawing effect's RGBA array. Without that array, or without lights or
    // alphas, nothing is written.
    ColorRGBAArray* colors = mCurrentEffect ? mCurrentEffect->mColorRGBAs.Get() : nullptr;
    if (!colors || !mParticleLights || !mParticleAlphas)
    {
        return;
    }
    const int count = std::min({particles, mParticleLights->GetQuantity(), mParticleAlphas->GetQuantity(),
        colors->GetQuantity() / 4});
    const float* lights = mParticleLights->GetData();
    const float* alphas = mParticleAlphas->GetData();
    ColorRGBA* corners = colors->GetData();
    for (int j = 0; j < count; ++j)
    {
        const float l = lights[j];
        const float a = alphas[j];
        // With alpha modulation on, the ramp colour is multiplied by the alpha. Example: dark
        // black, bright (1, 0.5, 0), light 0.5 and alpha 0.5 give (0.25, 0.125, 0) with alpha 0.5;
        // with modulation off the colour is (0.5, 0.25, 0).
        const float scale = mAlphaModulatesColor ? a : 1.0f;
        const ColorRGBA color(scale * (l * (mBrightColor.r - mDarkColor.r) + mDarkColor.r),
            scale * (l * (mBrightColor.g - mDarkColor.g) + mDarkColor.g),
            scale * (l * (mBrightColor.b - mDarkColor.b) + mDarkColor.b), a);
        std::fill(corners + 4 * j, corners + 4 * j + 4, color);
    }
    colors->MarkChanged();
}

int Particles::BuildCameraFacing(const Camera& camera, int particles)
{
    if (!mVertices || !mParticlePositions || !mParticleSizes)
    {
        return 0;
    }
    const int count = std::min({particles, mParticlePositions->GetQuantity(), mParticleSizes->GetQuantity()});
    const Matrix3f& rotation = mWorld.GetRotate();
    const Vector3f right = camera.GetWorldAxis(0);
    const Vector3f up = camera.GetWorldAxis(1);
    // a and b are the diagonals right + up and up - right. The corners d - s*b, d + s*a, d + s*b
    // and d - s*a are the camera's lower right, upper right, upper left and lower left, each s
    // away along both axes, which makes a square of side 2s.
    const Vector3f a = rotation.TransformTransposed(right + up);
    const Vector3f b = rotation.TransformTransposed(up - right);
    const Vector3f* positions = mParticlePositions->GetData();
    const float* sizes = mParticleSizes->GetData();
    Vector3f* vertices = mVertices->GetData();
    for (int j = 0; j < count; ++j)
    {
        const Vector3f d = rotation.TransformTransposed(positions[j] - mWorld.GetTranslate());
        const float s = sizes[j] * mSizeFactor;
        SetQuad(vertices, j, d - s * b, d + s * a, d + s * b, d - s * a);
    }
    return count;
}

int Particles::BuildStretched(const Camera& camera, int particles)
{
    if (!mVertices || !mParticlePositions || !mParticleSizes || !mParticleVelocities)
    {
        return 0;
    }
    const int count = std::min({particles, mParticlePositions->GetQuantity(), mParticleSizes->GetQuantity(),
        mParticleVelocities->GetQuantity()});
    const Matrix3f& rotation = mWorld.GetRotate();
    // The camera position in the mesh frame, so e below points from each particle toward the
    // camera.
    const Vector3f eye = rotation.TransformTransposed(camera.GetWorldLocation() - mWorld.GetTranslate());
    const Vector3f* positions = mParticlePositions->GetData();
    const Vector3f* velocities = mParticleVelocities->GetData();
    const float* sizes = mParticleSizes->GetData();
    Vector3f* vertices = mVertices->GetData();
    for (int j = 0; j < count; ++j)
    {
        const Vector3f d = rotation.TransformTransposed(positions[j] - mWorld.GetTranslate());
        Vector3f e = eye - d;
        e.Normalize();
        Vector3f direction = rotation.TransformTransposed(velocities[j]);
        const float length = direction.Normalize();
        // The quad reaches (length + 1) * s from its centre along the velocity: speed 2 with s = 1
        // gives 3 each way.
        const Vector3f y = (length + 1.0f) * direction;
        // x is perpendicular to both the velocity and the view direction and is not normalized, so
        // the width shrinks as the velocity turns toward the camera.
        const Vector3f x = e.Cross(direction);
        const float s = sizes[j] * mSizeFactor;
        SetQuad(vertices, j, d - s * (y + x), d + s * (y - x), d + s * (y + x), d - s * (y - x));
    }
    return count;
}

int Particles::BuildStreaks(const Camera& camera, int particles)
{
    if (!mVertices || !mParticlePositions || !mParticleSizes || !mParticleVelocities)
    {
        return 0;
    }
    const int count = std::min({particles, mParticlePositions->GetQuantity(), mParticleSizes->GetQuantity(),
        mParticleVelocities->GetQuantity()});
    const Matrix3f& rotation = mWorld.GetRotate();
    const Vector3f right = rotation.TransformTransposed(camera.GetWorldAxis(0));
    const Vector3f up = rotation.TransformTransposed(camera.GetWorldAxis(1));
    // When the mesh has normals, the first 4 * count are set to the camera's viewing direction in
    // the mesh frame (minus axis 2), capped at the normal array's length.
    if (mNormals)
    {
        const Vector3f facing = rotation.TransformTransposed(-camera.GetWorldAxis(2));
        Vector3f* normals = mNormals->GetData();
        std::fill(normals, normals + std::min(4 * count, mNormals->GetQuantity()), facing);
        mNormals->MarkChanged();
    }
    float frustum[6];
    camera.GetFrustum(frustum[0], frustum[1], frustum[2], frustum[3], frustum[4], frustum[5]);
    const float nearDistance = frustum[4];
    // The camera-streak mode measures motion against the camera frame of the last build, so camera
    // movement lengthens the streaks. It also uses a wider near fade (3 against 0.5) and a longer
    // cap (8 against 4). The object-streak mode uses the current camera for both ends.
    const bool cameraMotion = mOrientation == CAMERA_STREAK;
    const float margin = cameraMotion ? 3.0f : 0.5f;
    const float cap = cameraMotion ? 8.0f : 4.0f;
    const Transformation& previous = cameraMotion ? mPreviousCamera : camera.mWorld;
    const Vector3f eye = camera.GetWorldLocation();
    const Vector3f* positions = mParticlePositions->GetData();
    const Vector3f* velocities = mParticleVelocities->GetData();
    const float* sizes = mParticleSizes->GetData();
    Vector3f* vertices = mVertices->GetData();
    int quads = 0;
    for (int j = 0; j < count; ++j)
    {
        const Vector3f& p = positions[j];
        // a is the position now and b the position one velocity step earlier, each in its own
        // camera frame.
        const Vector3f a = camera.mWorld.ApplyInverse(p);
        const Vector3f b = previous.ApplyInverse(p - velocities[j]);
        // Ends on opposite sides of the camera plane z = 0 would project through the camera, so
        // the particle is skipped and writes no quad. A product of exactly zero is kept.
        if (a.z * b.z < 0.0f)
        {
            continue;
        }
        const Vector2f delta = Project(frustum, a) - Project(frustum, b);
        // Example: a screen move of 0.1 with a streak scale of 50 gives k = 5, which is capped to
        // 4 in the object-streak mode.
        float k = static_cast<float>(static_cast<double>(delta.Length()) * mStreakScale);
        Vector3f along = -right;
        Vector3f across = up;
        // Only a visible screen motion sets the direction. Otherwise the quad lies along the
        // camera's left and up axes and keeps its small k.
        if (k > 0.001f)
        {
            along = delta.x * right + delta.y * up;
            // across is perpendicular to the motion and to the direction from the particle to the
            // camera.
            across = along.Cross(rotation.TransformTransposed(eye - p));
            k = std::min(k, cap);
            along.Normalize();
            across.Normalize();
        }
        // Streaks fade in near the camera, after the cap. Example: with near 1 and margin 0.5, a
        // depth of 1.25 halves k.
        if (a.z > nearDistance && a.z < nearDistance + margin)
        {
            k *= (a.z - nearDistance) / margin;
        }
        const float s = sizes[j] * mSizeFactor;
        // The half-length along the motion is (k + 1) * s, and the half-width across it is s.
        along = ((k + 1.0f) * s) * along;
        across = s * across;
        const Vector3f d = rotation.TransformTransposed(p - mWorld.GetTranslate());
        // Each quad is written at slot quads, not j, so skipped particles leave no gaps.
        SetQuad(vertices, quads, d + along + across, d + along - across, d - along - across, d - along + across);
        ++quads;
    }
    return quads;
}

int Particles::GetMemorySize() const
{
    return TriMesh::GetMemorySize() + 156;
}

void Particles::Load(Stream& stream, LinkRecord& record)
{
    TriMesh::Load(stream, record);
    // The fields are read in the order Save writes them.
    stream.Read4(mSizeFactor);
    stream.Read4(mActiveQuantity);
    // The three ids are queued in the order Link takes them back: positions, sizes, template.
    for (int i = 0; i < 3; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
}

void Particles::Link(Stream& stream, LinkRecord& record)
{
    TriMesh::Link(stream, record);
    // The ids come back in Load's order, and each object is cast to its member's type.
    mParticlePositions = DynamicCast<Vector3fArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mParticleSizes = DynamicCast<FloatArray>(stream.FindLinkedObject(record.GetNextLinkId()));
    mTemplateEffect = DynamicCast<Effect>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool Particles::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!TriMesh::Register(stream, parent, externalName))
    {
        return false;
    }
    // Each part that is present is registered with this mesh as its parent, once TriMesh's own
    // registration has succeeded.
    SceneObject* const parts[3] = {mParticlePositions, mParticleSizes, mTemplateEffect};
    for (SceneObject* part : parts)
    {
        if (part)
        {
            stream.Register(part, this, nullptr);
        }
    }
    return true;
}

void Particles::Save(Stream& stream) const
{
    TriMesh::Save(stream);
    stream.Write4(mSizeFactor);
    stream.Write4(static_cast<std::int32_t>(mActiveQuantity));
    // The positions, the sizes and the template follow, in the id order Load reads back.
    stream.WriteObjectPointer(mParticlePositions);
    stream.WriteObjectPointer(mParticleSizes);
    stream.WriteObjectPointer(mTemplateEffect);
}

int Particles::GetDiskSize(const StreamVersion& version) const
{
    // 20 bytes: the size factor and the active quantity (4 each) and three 4-byte object ids.
    return TriMesh::GetDiskSize(version) + 20;
}

}
