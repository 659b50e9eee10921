/*
 * Builds the test scene in code from small helpers, each returning one subtree with its meshes,
 * textures and controllers, which BuildScene hangs under one root with the sun and a shadow-map
 * effect. Every texture is an eight-pixel TwoToneImage with nearest filtering, so each surface
 * draws in flat colours a test can tell apart. SaveScene writes the root through a stream set that
 * takes the textures into streams of their own, and LoadScene reads the bytes back and links them
 * against that set.
 */
#include "WholeScene.h"

#include "TwoToneImage.h"
#include "effects/animation/Animation.h"
#include "effects/animation/AnimationTrack.h"
#include "effects/animation/Bone.h"
#include "effects/animation/Mixer.h"
#include "effects/animation/MixerController.h"
#include "effects/animation/SkinningController.h"
#include "effects/animation/SkinningData.h"
#include "effects/decal/DecalMeshController.h"
#include "effects/particles/CubeEmitter.h"
#include "effects/particles/DynamicParticleSystem.h"
#include "effects/particles/GravityForce.h"
#include "effects/shadow/ShadowMapEffect.h"
#include "effects/texture/LightMapEffect.h"
#include "effects/texture/TextureEffect.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamSet.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "game/ads/RotationAdController.h"
#include "game/sound/Channel3d.h"
#include "game/sound/SoundNode.h"
#include "imaging/Texture.h"
#include "scene/bounds/SphereBV.h"
#include "scene/decal/Decal.h"
#include "scene/decal/DecalMesh.h"
#include "scene/geometry/DecalInstanceMesh.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/BillboardNode.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/lod/DlodNode.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/states/ShadowState.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexInterface.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using namespace Wm3;

namespace WholeScene
{

namespace
{

// Sizes the particle mesh: one instance entry, four vertices and six indices per particle, so 64
// gives 256 vertices and 384 indices.
constexpr int PARTICLE_CAPACITY = 64;

// Four corners of a rectangle in the plane y, facing +y, into the four places:
// (x0, z0), (x1, z0), (x1, z1), (x0, z1) about the centre.
void WriteCorners(Vector3f* corners, const Vector3f& center, float halfX, float halfZ)
{
    // With the centre at the origin and half sides of 20, as for the ground, the corners run from
    // (-20, 0, -20) round to (-20, 0, 20).
    corners[0] = center + Vector3f(-halfX, 0.0f, -halfZ);
    corners[1] = center + Vector3f(halfX, 0.0f, -halfZ);
    corners[2] = center + Vector3f(halfX, 0.0f, halfZ);
    corners[3] = center + Vector3f(-halfX, 0.0f, halfZ);
}

// The two triangles of corners first to first + 3, counter-clockwise seen from
// above, into the six places.
void WriteTriangles(int* triangles, int first)
{
    // This winding gives the face a +y normal: for the ground, (c2 - c0) x (c1 - c0) = (40, 0, 40)
    // x (40, 0, 0) = (0, 1600, 0). Swapping two indices would turn a triangle over.
    const int upward[6] = {first, first + 2, first + 1, first, first + 3, first + 2};
    std::copy(upward, upward + 6, triangles);
}

Vector3f* Corners(const Vector3f& center, float halfX, float halfZ)
{
    auto* corners = new Vector3f[4];
    WriteCorners(corners, center, halfX, halfZ);
    return corners;
}

int* UpwardTriangles()
{
    auto* triangles = new int[6];
    WriteTriangles(triangles, 0);
    return triangles;
}

SmartPointer<Vector2fArray> QuadCoordinates(float v1)
{
    // The corners take u and v in the order WriteCorners places them, so u grows with x and v with
    // z; v1 is the far edge's v, 1 for the whole texture and 0.5 for half its height, which on the
    // sign is one of its two ads.
    return SmartPointer<Vector2fArray>(new Vector2fArray(4, new Vector2f[4]{{0, 0}, {1, 0}, {1, v1}, {0, v1}}));
}

SmartPointer<TriMesh> Plate(const char* name, const Vector3f& center, float halfX, float halfZ)
{
    SmartPointer<TriMesh> mesh(new TriMesh(
        new Vector3fArray(4, Corners(center, halfX, halfZ)), new IntArray(6, UpwardTriangles()), true, false));
    mesh->SetName(String(name));
    return mesh;
}

SmartPointer<Texture> SolidTexture(const char* name, const ColorRGB& lower, const ColorRGB& upper)
{
    // Eight pixels square is enough for flat colours; nearest filtering takes each sample from one
    // texel, so a two-tone texture shows exactly its two colours with no blend at the border.
    SmartPointer<TwoToneImage> image(new TwoToneImage(8, lower, upper));
    // TwoToneImage names the image it makes after this one, e.g. "groundBaseImage".
    image->SetName(String(name) + String("Image"));
    SmartPointer<Texture> texture(new Texture(image));
    texture->SetName(String(name));
    texture->mMinFilter = Texture::MN_NEAREST;
    texture->mMagFilter = Texture::MG_NEAREST;
    return texture;
}

SmartPointer<Texture> SolidTexture(const char* name, const ColorRGB& color)
{
    return SolidTexture(name, color, color);
}

// A texture effect showing the texture alone (replace), with the coordinates.
SmartPointer<Effect> Textured(Texture* texture, Vector2fArray* coordinates)
{
    SmartPointer<Effect> effect(new TextureEffect);
    effect->mTextures.Append(SmartPointer<Texture>(texture));
    effect->mUVs.Append(SmartPointer<Vector2fArray>(coordinates));
    return effect;
}

SmartPointer<TriMesh> Ground()
{
    SmartPointer<TriMesh> ground = Plate("trackShape", Vector3f(0.0f, 0.0f, 0.0f), 20.0f, 20.0f);
    // Two layers over one coordinate set: a white base, and a light map of 0.75 grey that
    // modulates it.
    SmartPointer<Effect> lightMap(new LightMapEffect);
    lightMap->mTextures.Append(SolidTexture("groundBase", ColorRGB(1.0f, 1.0f, 1.0f)));
    SmartPointer<Texture> light = SolidTexture("groundLight", ColorRGB(0.75f, 0.75f, 0.75f));
    light->mApplyMode = Texture::AM_MODULATE;
    lightMap->mTextures.Append(light);
    const SmartPointer<Vector2fArray> coordinates = QuadCoordinates(1.0f);
    lightMap->mUVs.Append(coordinates);
    lightMap->mUVs.Append(coordinates);
    ground->AddEffect(lightMap);
    // No renderer chooses a light map by itself: the file names it the current one.
    ground->SetCurrentEffect(lightMap);
    return ground;
}

SmartPointer<AnimationTrack> Track(const Vector3f& from, const Vector3f& to, double duration)
{
    SmartPointer<AnimationTrack> track(new AnimationTrack);
    AnimationKey key;
    // The second key reuses the first, so both keep the identity rotation and the track is a
    // straight move from from to to over duration.
    key.mRotation = Quaternionf(1.0f, 0.0f, 0.0f, 0.0f);
    key.mTranslation = from;
    track->AppendKey(key);
    key.mTime = duration;
    key.mTranslation = to;
    track->AppendKey(key);
    return track;
}

SmartPointer<Animation> HandAnimation(const char* name, const Vector3f& to)
{
    SmartPointer<Animation> animation(new Animation);
    animation->SetName(String(name));
    animation->SetDuration(HAND_ANIMATION_SECONDS);
    // The track is bound under "hand", the name Character gives the hand bone.
    animation->AddTrack(Track(HAND_AT_REST, to, HAND_ANIMATION_SECONDS), String("hand"));
    return animation;
}

SmartPointer<Bone> MakeBone(const char* name, int index, const Vector3f& translation)
{
    SmartPointer<Bone> bone(new Bone);
    bone->SetName(String(name));
    // The index is the bone's place in the skinning data: body 0, arm 1, hand 2, the order in
    // which Character adds them.
    bone->mBoneIndex = index;
    bone->mLocal.SetTranslate(translation);
    return bone;
}

Matrix4f Offset(const Vector3f& bindLocation)
{
    // A bone without rotation offsets a vertex by minus its bind place: the hand plate's corner
    // (-1.75, 2, -0.25) less the hand at (-1.5, 2, 0) gives (-0.25, 0, -0.25) in the hand's space.
    return Matrix4f::FromMatrix3AndTranslation(Matrix3f::Identity(), -bindLocation);
}

// Body at (0, 2, 0), the arm half a unit to -x of it, the hand a unit further:
// a body plate of half side 1 on the body bone and a hand plate of half side 0.25
// on the hand bone, skinned on the processor.
SmartPointer<Node> Character()
{
    SmartPointer<Node> character(new Node(4, 1));
    character->SetName(String("character"));
    SmartPointer<Bone> body = MakeBone("body", 0, Vector3f(0.0f, 2.0f, 0.0f));
    SmartPointer<Bone> arm = MakeBone("arm", 1, ARM_OFFSET);
    SmartPointer<Bone> hand = MakeBone("hand", 2, HAND_AT_REST);
    character->AttachChild(body);
    body->AttachChild(arm);
    arm->AttachChild(hand);

    SmartPointer<Mixer> mixer(new Mixer);
    SmartPointer<MixerController> handTarget(new MixerController);
    hand->AttachController(handTarget);
    mixer->AddTarget(handTarget);
    mixer->AddAnimation(HandAnimation("wave", HAND_WAVED));
    mixer->AddAnimation(HandAnimation("reach", HAND_REACHED));
    body->mBoneMixer = mixer;

    const Vector3f bodyAt(0.0f, 2.0f, 0.0f);
    // (0, 2, 0) plus -0.5 and -1 in x puts the hand at rest at (-1.5, 2, 0) in the world.
    const Vector3f handAt = bodyAt + ARM_OFFSET + HAND_AT_REST;
    auto* vertices = new Vector3f[8];
    WriteCorners(vertices, bodyAt, 1.0f, 1.0f);
    WriteCorners(vertices + 4, handAt, 0.25f, 0.25f);
    auto* triangles = new int[12];
    WriteTriangles(triangles, 0);
    WriteTriangles(triangles + 6, 4);
    SmartPointer<TriMesh> skin(new TriMesh(new Vector3fArray(8, vertices), new IntArray(12, triangles), true, false));
    skin->SetName(String("skin"));
    auto* coordinates = new Vector2f[8];
    for (int i = 0; i < 8; ++i)
    {
        // Each plate's four corners get (0, 0), (1, 0), (1, 1), (0, 1), as QuadCoordinates(1)
        // gives: corner 5 has u 1 and v 0 since 5 % 4 = 1, corner 6 has (1, 1).
        coordinates[i] = Vector2f(i == 1 || i == 2 || i == 5 || i == 6 ? 1.0f : 0.0f, i % 4 >= 2 ? 1.0f : 0.0f);
    }
    skin->AddEffect(
        Textured(SolidTexture("skinTexture", ColorRGB(1.0f, 0.5f, 0.0f)), new Vector2fArray(8, coordinates)));

    SmartPointer<SkinningData> data(new SkinningData);
    data->AddBone(body, Offset(bodyAt));
    data->AddBone(arm, Offset(bodyAt + ARM_OFFSET));
    data->AddBone(hand, Offset(handAt));
    data->SetVertexQuantity(8);
    for (int v = 0; v < 8; ++v)
    {
        // Each vertex follows one bone at full weight: the body plate's four on bone 0, the hand
        // plate's four on bone 2; no vertex follows the arm.
        [[maybe_unused]] const bool added = data->AddWeight(v, v < 4 ? 0 : 2, 1.0);
    }
    data->mRootBone = 0;
    SmartPointer<SphereBV> bound(new SphereBV);
    bound->SetRadius(8.0f);
    data->mModelBound = bound.Get();
    SmartPointer<SkinningController> skinning(new SkinningController);
    skinning->SetSkinningData(data);
    skin->AttachController(skinning);
    character->AttachChild(skin);

    SmartPointer<ShadowState> casts(new ShadowState);
    casts->mCastShadow = true;
    // The shadow state sits on the character node, above the skin, so the skinned mesh is the
    // caster.
    character->AttachGlobalState(casts);
    return character;
}

// A decal instance mesh of the capacity with every instance array the particle
// systems write, drawn as camera-facing squares: the index buffer holds the two
// triangles of each square.
SmartPointer<DecalInstanceMesh> ParticleMesh()
{
    SmartPointer<VertexDeclaration> positions(new VertexDeclaration);
    positions->AddElement(0, 2, 0, VertexDeclaration::USAGE_STREAM, String("position"));
    SmartPointer<IndexInterface> indices(new IndexInterface(VertexDeclaration::USAGE_STATIC, 6 * PARTICLE_CAPACITY));
    VertexAccess* triangles = indices->GetIndexAccess(IndexInterface::WRITE);
    for (int quad = 0; quad < PARTICLE_CAPACITY; ++quad)
    {
        const std::int32_t corner = 4 * quad;
        // Quad q uses vertices 4q to 4q + 3, split along 4q to 4q + 2; for q = 1 the indices are
        // 4, 5, 6, 4, 6, 7.
        const std::int32_t quadTriangles[6] = {corner, corner + 1, corner + 2, corner, corner + 2, corner + 3};
        // The write counts bytes: six 32-bit indices take 24, so quad q starts at byte 24q and the
        // last ends at 24 x 64 = 1536.
        std::memcpy(triangles->mData + sizeof(quadTriangles) * quad, quadTriangles, sizeof(quadTriangles));
    }
    indices->ReleaseIndexAccess(triangles);
    SmartPointer<DecalInstanceMesh> mesh(new DecalInstanceMesh(indices,
        SmartPointer<VertexInterface>(new VertexInterface(positions, 4 * PARTICLE_CAPACITY))));
    mesh->SetName(String("particles"));
    SmartPointer<VertexDeclaration> streams(new VertexDeclaration);
    streams->AddElement(6, 1, 0, VertexDeclaration::USAGE_STREAM, String("uv"));
    streams->AddElement(4, 4, 0, VertexDeclaration::USAGE_STREAM, String("colour"));
    SmartPointer<LockableEffect> effect(new LockableEffect);
    effect->SetVertexInterface(SmartPointer<VertexInterface>(new VertexInterface(streams, 4 * PARTICLE_CAPACITY)));
    mesh->AddLockableEffect(effect);
    const int n = PARTICLE_CAPACITY;
    // Each array holds one entry per particle, zeroed by the () and {} that value-initialise the
    // new storage.
    mesh->SetInstanceArray(0, SmartPointer<Vector3fArray>(new Vector3fArray(n, new Vector3f[n](), 1)));
    mesh->SetInstanceArray(2, SmartPointer<FloatArray>(new FloatArray(n, new float[n]{}, 1)));
    mesh->SetInstanceArray(3, SmartPointer<FloatArray>(new FloatArray(n, new float[n]{}, 1)));
    mesh->mSecondVectors = new Vector3fArray(n, new Vector3f[n](), 1);
    mesh->mSizes = new FloatArray(n, new float[n]{}, 1);
    mesh->mTiles = new IntArray(n, new int[n]{}, 1);
    mesh->mRangeValues[0] = 10000.0f;
    mesh->mRangeValues[1] = 20000.0f;
    return mesh;
}

// A fountain of particles from a box above the ground, pulled down by gravity.
SmartPointer<DecalInstanceMesh> Particles()
{
    SmartPointer<DecalInstanceMesh> mesh = ParticleMesh();
    SmartPointer<DynamicParticleSystem> system(new DynamicParticleSystem);
    mesh->AttachController(system);
    SmartPointer<CubeEmitter> emitter(new CubeEmitter);
    // With a rate of 40 and lifetimes of 1 to 1.5, at most about 40 x 1.5 = 60 are alive at once,
    // within the 64 the mesh has room for.
    emitter->mRate = 40.0;
    emitter->mDirection = Vector3d(0.0, 1.0, 0.0);
    emitter->mSpeedMin = 2.0;
    emitter->mSpeedMax = 4.0;
    emitter->mLifetimeMin = 1.0;
    emitter->mLifetimeMax = 1.5;
    emitter->SetOrigin(Vector3d(PARTICLE_ORIGIN.x, PARTICLE_ORIGIN.y, PARTICLE_ORIGIN.z), 0);
    emitter->mExtents = Vector3d(0.5, 0.5, 0.5);
    system->AddEmitter(emitter);
    system->AddForce(SmartPointer<GravityForce>(new GravityForce));
    return mesh;
}

template <class A>
SmartPointer<A> Room(int maxQuantity)
{
    // Storage for maxQuantity but a quantity of 0, so the mesh starts empty; 8 vertices and 12
    // indices are two quads, one per decal.
    SmartPointer<A> array(new A(maxQuantity, new typename A::Element[maxQuantity](), 1));
    array->SetQuantity(0);
    return array;
}

SmartPointer<Decal> FlatDecal(const Vector3f& center, int sequence)
{
    SmartPointer<Decal> decal(new Decal);
    // A 3 x 3 square 0.02 above the ground, so it never lies at the ground's own depth.
    decal->mVertices = new Vector3fArray(4, Corners(center, DECAL_HALF_SIDE, DECAL_HALF_SIDE), 1);
    decal->mIndices = new IntArray(6, UpwardTriangles(), 1);
    decal->mTextureCoordinates = QuadCoordinates(1.0f);
    decal->mSequenceNumber = sequence;
    decal->UpdateModelBound();
    return decal;
}

SmartPointer<DecalMesh> Decals()
{
    SmartPointer<DecalMesh> mesh(new DecalMesh);
    mesh->SetName(String("decals"));
    mesh->mVertices = Room<Vector3fArray>(8);
    mesh->mIndices = Room<IntArray>(12);
    mesh->mTextureCoordinates = Room<Vector2fArray>(8);
    mesh->mMaxDecalQuantity = 4;
    mesh->AttachController(SmartPointer<DecalMeshController>(new DecalMeshController));
    mesh->AddDecal(FlatDecal(DECAL_CENTERS[0], 0));
    mesh->AddDecal(FlatDecal(DECAL_CENTERS[1], 1));
    // The effect shares the mesh's coordinate array rather than one of its own, so whatever the
    // mesh writes there is what the texture is drawn with.
    mesh->AddEffect(Textured(SolidTexture("decalTexture", ColorRGB(1.0f, 0.0f, 0.0f)), mesh->mTextureCoordinates));
    return mesh;
}

SmartPointer<DlodNode> LevelOfDetail()
{
    SmartPointer<DlodNode> lod(new DlodNode(2, 1));
    lod->SetName(String("lod"));
    lod->mLocal.SetTranslate(LOD_CENTER);
    // Both levels are the same 3 x 3 quad half a unit up; only the colour, green near and blue
    // far, shows which one is drawn.
    SmartPointer<TriMesh> nearLevel = Plate("lodNear", Vector3f(0.0f, 0.5f, 0.0f), 1.5f, 1.5f);
    nearLevel->AddEffect(Textured(SolidTexture("lodNearTexture", ColorRGB(0.0f, 1.0f, 0.0f)), QuadCoordinates(1.0f)));
    SmartPointer<TriMesh> farLevel = Plate("lodFar", Vector3f(0.0f, 0.5f, 0.0f), 1.5f, 1.5f);
    farLevel->AddEffect(Textured(SolidTexture("lodFarTexture", ColorRGB(0.0f, 0.0f, 1.0f)), QuadCoordinates(1.0f)));
    lod->AttachChild(nearLevel);
    lod->AttachChild(farLevel);
    // The ranges meet at LOD_SWITCH_DISTANCE; the node's place (6, 0, -4) is sqrt(36 + 400 + 16),
    // about 21.3, from the camera's start at (0, 20, 0), inside the near range.
    lod->SetModelDistance(0, 0.0f, LOD_SWITCH_DISTANCE);
    lod->SetModelDistance(1, LOD_SWITCH_DISTANCE, 1000.0f);
    lod->SetActiveChild(0);
    return lod;
}

// A poster standing in the plane z = 0, facing +z, that the billboard turns.
SmartPointer<BillboardNode> Billboard()
{
    SmartPointer<BillboardNode> billboard(new BillboardNode);
    billboard->SetName(String("billboard"));
    billboard->mLocal.SetTranslate(BILLBOARD_CENTER);
    // 2 wide and 2 tall with its base at the node's place, built upright since Plate only makes
    // flat quads.
    auto* corners = new Vector3f[4]{{-1, 0, 0}, {1, 0, 0}, {1, 2, 0}, {-1, 2, 0}};
    SmartPointer<TriMesh> poster(
        new TriMesh(new Vector3fArray(4, corners), new IntArray(6, new int[6]{0, 1, 2, 0, 2, 3}), true, false));
    poster->SetName(String("poster"));
    poster->AddEffect(Textured(SolidTexture("posterTexture", ColorRGB(1.0f, 1.0f, 0.0f)), QuadCoordinates(1.0f)));
    billboard->AttachChild(poster);
    return billboard;
}

SmartPointer<Light> Sun()
{
    SmartPointer<Light> sun(new Light(Light::LT_DIRECTIONAL));
    sun->SetName(String("sun"));
    sun->mAmbient = ColorRGBA(0.3f, 0.3f, 0.3f, 1.0f);
    sun->mDiffuse = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    // The three vectors are unit length and at right angles: (0.6, -0.8, 0) · (0.8, 0.6, 0) = 0.48
    // - 0.48 = 0, and (0, 0, 1) is perpendicular to both.
    sun->SetFrame(Vector3f(0.0f, 10.0f, 0.0f), SUN_DIRECTION, Vector3f(0.8f, 0.6f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f));
    return sun;
}

SmartPointer<Sound::SoundNode> Speaker()
{
    SmartPointer<Sound::SoundNode> speaker(new Sound::SoundNode);
    speaker->SetName(String("speaker"));
    speaker->mLocal.SetTranslate(SPEAKER_AT);
    SmartPointer<Sound::Channel3d> channel(new Sound::Channel3d);
    channel->SetName(String("speakerChannel"));
    // A channel of its own settings, without a source: a load leaves it as it is.
    channel->mSettingsOverridden = true;
    speaker->SetChannel(channel);
    return speaker;
}

// Two ads stacked in one texture under a rotation ad controller, whose rotation
// (two ads, the display time) is set when the scene runs.
SmartPointer<TriMesh> Sign()
{
    SmartPointer<TriMesh> sign = Plate("sign", SIGN_CENTER, 2.0f, 1.0f);
    // Lower rows cyan, upper rows magenta; with v only up to 0.5 the sign shows one colour, one
    // ad, until the controller moves the coordinates.
    sign->AddEffect(Textured(SolidTexture("adTexture", ColorRGB(0.0f, 1.0f, 1.0f), ColorRGB(1.0f, 0.0f, 1.0f)),
        QuadCoordinates(0.5f)));
    sign->AttachController(SmartPointer<RotationAdController>(new RotationAdController));
    return sign;
}

}

SmartPointer<Node> BuildScene()
{
    SmartPointer<Node> root(new Node(12, 1));
    root->SetName(String("scene"));
    SmartPointer<Light> sun = Sun();
    root->AttachChild(sun);
    root->AttachLight(sun);
    root->AttachChild(Ground());
    root->AttachChild(Character());
    root->AttachChild(Particles());
    root->AttachChild(Decals());
    root->AttachChild(LevelOfDetail());
    root->AttachChild(Billboard());
    root->AttachChild(Speaker());
    root->AttachChild(Sign());
    // The shadow-map effect sits on the root, above both the casting character and the ground.
    root->AddEffect(SmartPointer<Effect>(new ShadowMapEffect));
    return root;
}

std::vector<char> SaveScene(Node* root, StreamSet& textures)
{
    // The order holds: the root goes in, the stream is prepared, the textures are collected into
    // streams of their own, and only then is the scene saved.
    textures.InsertRoot(root);
    Stream* stream = textures.GetStream(textures.GetRootName());
    stream->PrepareSave();
    [[maybe_unused]] const bool collected = textures.CollectExternalReferences();
    char* buffer = nullptr;
    int size = 0;
    if (!stream->Save(buffer, size))
    {
        // An empty vector stands for a failed save.
        return {};
    }
    std::vector<char> bytes(buffer, buffer + size);
    std::free(buffer);
    return bytes;
}

SmartPointer<Node> LoadScene(const std::vector<char>& bytes, StreamSet& textures)
{
    Stream stream;
    // Load, link against the set's textures and at least one object must all succeed; || stops at
    // the first failure and the caller gets null.
    if (!stream.Load(bytes.data(), static_cast<int>(bytes.size())) || !stream.Link(&textures)
        || stream.GetObjectQuantity() < 1)
    {
        return nullptr;
    }
    // The first object is taken as the root; one that is no Node casts to null too.
    return DynamicCast<Node>(stream.GetObjectAt(0));
}

}
