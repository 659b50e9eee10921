/*
 * Tests Particles, which builds one quad per particle for a camera in GenerateQuads and, once
 * given a template effect, draws with a separate effect that carries per-corner UVs and colours.
 * ParticleRig builds a mesh from given positions with room for a set number of quads, and Update
 * calls GenerateQuads with the rig's camera. Corners and Uvs flatten what was written so that
 * whole quads can be compared. The tests cover the orientation modes, placement under a mesh
 * transform, streaks behind the camera, sprite frames and the light ramp, bounds on the active
 * quantity, a missing camera or missing arrays, effect naming, the shadow depth pass and the saved
 * record.
 */
#include "effects/geometry/Particles.h"

#include "ObjectFiles.h"
#include "RecordingRenderer.h"
#include "SceneFixtures.h"
#include "effects/shadow/ShadowMapEffect.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Texture.h"
#include "scene/renderer/Effect.h"
#include "scene/states/ShadowState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

using V = std::vector<float>;

// A particles mesh of the given particles (size 1, alpha 1, light 0, frame 0, still)
// with room for `quads` quads, seen by the rig's camera at the origin looking down
// -z.
struct ParticleRig
{
    ParticleRig(const std::vector<Vector3f>& particles, int quads, int orientation)
        : mMesh(new Particles)
    {
        const int count = static_cast<int>(particles.size());
        // Corners start at zero, which later tests use to tell a built quad from one that was left
        // alone.
        mMesh->mVertices = new Vector3fArray(4 * quads, new Vector3f[4 * quads]{}, 1);
        int* indices = new int[6 * quads];
        for (int q = 0; q < quads; ++q)
        {
            const int quad[6] = {0, 1, 2, 0, 2, 3};
            for (int k = 0; k < 6; ++k)
            {
                // Quad q uses corners 4q to 4q + 3, so quad 1 gets 4, 5, 6, 4, 6, 7.
                indices[6 * q + k] = 4 * q + quad[k];
            }
        }
        mMesh->mIndices = new IntArray(6 * quads, indices, 1);
        mMesh->mParticlePositions = new Vector3fArray(count, new Vector3f[count], 1);
        std::copy(particles.begin(), particles.end(), mMesh->mParticlePositions->GetData());
        // Velocities start at zero, so a particle stays still unless a test sets its velocity.
        mMesh->mParticleVelocities = new Vector3fArray(count, new Vector3f[count]{}, 1);
        mMesh->mParticleSizes = new FloatArray(count, new float[count], 1);
        std::fill(mMesh->mParticleSizes->GetData(), mMesh->mParticleSizes->GetData() + count, 1.0f);
        mMesh->mParticleAlphas = new FloatArray(count, new float[count], 1);
        std::fill(mMesh->mParticleAlphas->GetData(), mMesh->mParticleAlphas->GetData() + count, 1.0f);
        // The trailing () zeroes the lights and frames.
        mMesh->mParticleLights = new FloatArray(count, new float[count](), 1);
        mMesh->mParticleFrames = new IntArray(count, new int[count](), 1);
        mMesh->mSizeFactor = 1.0f;
        mMesh->mOrientation = orientation;
        // Every given particle is active; tests that need another count set it afterwards.
        mMesh->mActiveQuantity = count;
        // Sets the world transform before any quad is built, since a test may map vertices through
        // mWorld.
        mMesh->UpdateGeometricState(0.0, true);
    }

    // The drawing effect: a texture with one coordinate set and colours.
    void AddTemplate(int colors)
    {
        SmartPointer<Effect> effect(new Effect);
        effect->mTextures.Append(SmartPointer<Texture>(new Texture));
        effect->mUVs.Append(SmartPointer<Vector2fArray>(new Vector2fArray(1, new Vector2f[1], 1)));
        effect->mColorRGBAs = new ColorRGBAArray(colors, new ColorRGBA[colors], 1);
        for (int i = 0; i < colors; ++i)
        {
            // A colour unlike any light-ramp result, so a test can see which corners still hold
            // it.
            effect->mColorRGBAs->GetData()[i] = ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f);
        }
        // Added through the mesh, the effect becomes the template, and a separate drawing effect
        // is made from it, as FramesPickTheUVsAndLightsTheColours checks.
        mMesh->AddEffect(effect);
    }

    void Update() { mMesh->GenerateQuads(mRig.mCamera); }

    V Corners(int quad) const
    {
        V values;
        // Flattens one quad's four corners into 12 floats, x, y, z per corner.
        for (int k = 4 * quad; k < 4 * quad + 4; ++k)
        {
            const Vector3f& corner = mMesh->mVertices->GetData()[k];
            values.insert(values.end(), {corner.x, corner.y, corner.z});
        }
        return values;
    }

    SceneRig mRig;
    SmartPointer<Particles> mMesh;
};

void ExpectCornersNear(const V& actual, const V& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < actual.size(); ++i)
    {
        // Allows 1e-5 for rounding, since corners come from camera vectors and transforms.
        EXPECT_NEAR(actual[i], expected[i], 1e-5f) << "at " << i;
    }
}

V Uvs(const Vector2f* uvs)
{
    // Flattens four UV pairs into 8 floats in corner order.
    return {uvs[0].x, uvs[0].y, uvs[1].x, uvs[1].y, uvs[2].x, uvs[2].y, uvs[3].x, uvs[3].y};
}

}

TEST(ParticlesTest, CameraFacingAndStretchedQuadsSurroundTheirParticles)
{
    ParticleRig facing({Vector3f(0.0f, 0.0f, -10.0f)}, 1, Particles::CAMERA_FACING);
    facing.Update();
    // Size 1 times size factor 1 gives half side 1 about the particle: corners at x and y = ±1
    // along the camera's right and up.
    ExpectCornersNear(facing.Corners(0), {1, -1, -10, 1, 1, -10, -1, 1, -10, -1, -1, -10});
    // Size factor 0 collapses the quad onto its particle.
    facing.mMesh->mSizeFactor = 0.0f;
    facing.Update();
    ExpectCornersNear(facing.Corners(0), {0, 0, -10, 0, 0, -10, 0, 0, -10, 0, 0, -10});

    // Velocity (0, 2, 0) seen along +z: Y = 3 (0, 1, 0), J = (0, 0, 1) x (0, 1, 0).
    ParticleRig stretched({Vector3f(0.0f, 0.0f, -10.0f)}, 1, Particles::VELOCITY_STRETCHED);
    stretched.mMesh->mParticleVelocities->GetData()[0] = Vector3f(0.0f, 2.0f, 0.0f);
    stretched.Update();
    // The quad reaches 3 along the velocity but stays 1 across it.
    ExpectCornersNear(stretched.Corners(0), {1, -3, -10, 1, 3, -10, -1, 3, -10, -1, -3, -10});
}

// The Part turns the camera vectors into the mesh's frame but not the particle
// offsets: a rotated mesh drew its quads away from its particles.
TEST(ParticlesTest, ARotatedMeshDrawsItsQuadsAtItsParticles)
{
    for (int orientation : {Particles::CAMERA_FACING, Particles::VELOCITY_STRETCHED, Particles::OBJECT_STREAK})
    {
        SCOPED_TRACE(orientation);
        ParticleRig turned({Vector3f(2.0f, 1.0f, -10.0f)}, 1, orientation);
        turned.mMesh->mParticleVelocities->GetData()[0] = Vector3f(0.0f, 0.5f, 0.0f);
        // A quarter turn about z, then a shift, applied to the turned mesh only.
        turned.mMesh->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 1.5707964f));
        turned.mMesh->mLocal.SetTranslate(Vector3f(5.0f, 0.0f, -2.0f));
        // Refreshes mWorld from the new local transform before GenerateQuads reads it.
        turned.mMesh->UpdateGeometricState(0.0, true);
        turned.Update();
        ParticleRig plain({Vector3f(2.0f, 1.0f, -10.0f)}, 1, orientation);
        plain.mMesh->mParticleVelocities->GetData()[0] = Vector3f(0.0f, 0.5f, 0.0f);
        plain.Update();
        // In the world the turned quad is the unturned one.
        V world;
        for (int k = 0; k < 4; ++k)
        {
            // The turned corners are taken through the mesh's world transform; the plain mesh's
            // corners need none.
            const Vector3f corner = turned.mMesh->mWorld.ApplyForward(turned.mMesh->mVertices->GetData()[k]);
            world.insert(world.end(), {corner.x, corner.y, corner.z});
        }
        ExpectCornersNear(world, plain.Corners(0));
    }
}

TEST(ParticlesTest, StreaksPackTheQuadsOfParticlesInFront)
{
    // The first particle straddles the camera plane (its previous position lies
    // behind the camera): no quad, and the index count drops by 6. The second
    // stands still and falls back to the camera's right and up.
    ParticleRig streaks({Vector3f(0.0f, 0.0f, -10.0f), Vector3f(0.0f, 0.0f, -10.0f)}, 2, Particles::OBJECT_STREAK);
    // With this velocity the particle's earlier position lies behind the camera, and that is what
    // drops its quad.
    streaks.mMesh->mParticleVelocities->GetData()[0] = Vector3f(0.0f, 0.0f, -20.0f);
    streaks.Update();
    EXPECT_EQ(streaks.mMesh->mIndices->GetQuantity(), 6);
    // The second particle's quad takes slot 0, so drawn quads pack without gaps; its corner order
    // differs from the camera-facing mode.
    ExpectCornersNear(streaks.Corners(0), {-1, 1, -10, -1, -1, -10, 1, -1, -10, 1, 1, -10});
    // The index room stays: the next frame may draw both.
    streaks.mMesh->mParticleVelocities->GetData()[0] = Vector3f(0.0f, 0.0f, 0.0f);
    streaks.Update();
    // Drawing both particles again gives 12, so the drop to 6 only lowered the used count.
    EXPECT_EQ(streaks.mMesh->mIndices->GetQuantity(), 12);

    // Mode 2, a still particle and a camera that moved far since the last build:
    // the half-length along the streak is at most (8 + 1) s.
    ParticleRig moving({Vector3f(0.0f, 0.0f, -10.0f)}, 1, Particles::CAMERA_STREAK);
    // A large scale, so the cap on the streak length is what sets its size.
    moving.mMesh->mStreakScale = 50.0;
    // The previous camera copies the current one, then moves 100 along x, which gives a large
    // apparent motion.
    moving.mMesh->mPreviousCamera = moving.mRig.mCamera->mWorld;
    moving.mMesh->mPreviousCamera.SetTranslate(Vector3f(100.0f, 0.0f, 0.0f));
    moving.Update();
    const V corners = moving.Corners(0);
    // Corner 0 minus corner 3 spans the streak, twice the half-length: 2 × 9 = 18 for size 1.
    const Vector3f along(corners[0] - corners[9], corners[1] - corners[10], corners[2] - corners[11]);
    EXPECT_NEAR(along.Length(), 2.0f * 9.0f, 1e-3f);
    // The build records the current camera, at the origin, for the next frame.
    EXPECT_EQ(moving.mMesh->mPreviousCamera.GetTranslate().x, 0.0f);
}

TEST(ParticlesTest, FramesPickTheUVsAndLightsTheColours)
{
    ParticleRig sprites({Vector3f(0.0f, 0.0f, -10.0f), Vector3f(1.0f, 0.0f, -10.0f)}, 2, Particles::CAMERA_FACING);
    sprites.AddTemplate(1);
    Effect* drawing = sprites.mMesh->GetCurrentEffect();
    ASSERT_NE(drawing, nullptr);
    ASSERT_NE(drawing, sprites.mMesh->GetTemplateEffect());
    ASSERT_NE(sprites.mMesh->mParticleUVs.Get(), nullptr);
    // The drawing effect's first UV set is the mesh's per-corner UV array, so frames written there
    // reach drawing.
    EXPECT_EQ(drawing->mUVs[0].Get(), sprites.mMesh->mParticleUVs.Get());
    // Two particles times four corners gives 8 UVs, and 8 colours below.
    ASSERT_EQ(sprites.mMesh->mParticleUVs->GetQuantity(), 8);
    // One template colour for two particles: the second particle's corners stay 0.
    ASSERT_EQ(drawing->mColorRGBAs->GetQuantity(), 8);
    // Slot 3 is particle 0's last corner and slot 4 is particle 1's first.
    EXPECT_EQ(drawing->mColorRGBAs->GetData()[3], ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    EXPECT_EQ(drawing->mColorRGBAs->GetData()[4], ColorRGBA(0.0f, 0.0f, 0.0f, 0.0f));

    // One frame per row leaves the UVs as the clone got them.
    sprites.mMesh->mFramesPerRow = 1;
    sprites.mMesh->mParticleFrames->GetData()[1] = 5;
    sprites.Update();
    // Taken once; later updates write into this same array, so the pointer stays current.
    const Vector2f* uvs = sprites.mMesh->mParticleUVs->GetData();
    EXPECT_EQ(Uvs(uvs + 4), (V{0, 0, 0, 1, 1, 1, 1, 0}));
    // Frame 5 of 4 per row, 0.25 x 0.25.
    sprites.mMesh->mFramesPerRow = 4;
    sprites.mMesh->mFrameWidth = 0.25f;
    sprites.mMesh->mFrameHeight = 0.25f;
    sprites.Update();
    // Column 5 mod 4 = 1 and row 5 / 4 = 1 put the cell's corner at (0.25, 0.25); the UVs then
    // reach 0.5 in u and v.
    EXPECT_EQ(Uvs(uvs + 4), (V{0.25f, 0.5f, 0.25f, 0.25f, 0.5f, 0.25f, 0.5f, 0.5f}));

    // The light ramp, with and without the alpha multiplied in.
    sprites.mMesh->mBrightColor = ColorRGB(1.0f, 0.5f, 0.0f);
    sprites.mMesh->mParticleLights->GetData()[1] = 0.5f;
    sprites.mMesh->mParticleAlphas->GetData()[1] = 0.5f;
    sprites.Update();
    // Light 0.5 halves the bright colour to (0.5, 0.25, 0); alpha 0.5 goes only into the alpha
    // channel.
    EXPECT_EQ(drawing->mColorRGBAs->GetData()[7], ColorRGBA(0.5f, 0.25f, 0.0f, 0.5f));
    sprites.mMesh->mAlphaModulatesColor = true;
    sprites.Update();
    // With alpha multiplied in, each channel is halved again, to (0.25, 0.125, 0).
    EXPECT_EQ(drawing->mColorRGBAs->GetData()[4], ColorRGBA(0.25f, 0.125f, 0.0f, 0.5f));
    // Particle 0 has light 0, which gives black in place of the template colour; its alpha of 1
    // stays.
    EXPECT_EQ(drawing->mColorRGBAs->GetData()[0], ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f));
}

// The Part leaves every length check to the application.
TEST(ParticlesTest, TheActiveQuantityStaysWithinEveryArrayItReads)
{
    // Two particles but room for one quad; two template colours and two frames per row make the
    // colour and UV paths run too.
    ParticleRig crowded({Vector3f(0.0f, 0.0f, -10.0f), Vector3f(1.0f, 0.0f, -10.0f)}, 1, Particles::CAMERA_FACING);
    crowded.AddTemplate(2);
    crowded.mMesh->mFramesPerRow = 2;
    // Active quantity 5 passes both particle arrays, and every mode must stop within the arrays
    // and the quad room.
    crowded.mMesh->mActiveQuantity = 5;
    for (int orientation : {0, 1, 2, 3})
    {
        crowded.mMesh->mOrientation = orientation;
        crowded.Update();
    }
    // With one quad of room the index count stays 6 whatever the mode.
    EXPECT_EQ(crowded.mMesh->mIndices->GetQuantity(), 6);

    // Without sizes no quad is built; without lights no colour is written.
    crowded.mMesh->mOrientation = Particles::CAMERA_FACING;
    crowded.mMesh->mParticleSizes = nullptr;
    crowded.mMesh->mParticleLights = nullptr;
    // A marker that a built quad would overwrite.
    crowded.mMesh->mVertices->GetData()[0] = Vector3f(7.0f, 7.0f, 7.0f);
    crowded.Update();
    EXPECT_EQ(crowded.mMesh->mVertices->GetData()[0].x, 7.0f);
    crowded.mMesh->mOrientation = Particles::OBJECT_STREAK;
    crowded.Update();
    // In streak mode without sizes no quad is built either, so the index count drops to 0.
    EXPECT_EQ(crowded.mMesh->mIndices->GetQuantity(), 0);
}

// An application's call without a camera has nothing to face: in every mode the
// quads are left as they were.
TEST(ParticlesTest, WithoutACameraNoQuadIsBuilt)
{
    for (int orientation : {0, 1, 2, 3})
    {
        SCOPED_TRACE(orientation);
        ParticleRig rig({Vector3f(0.0f, 0.0f, -10.0f)}, 1, orientation);
        rig.mMesh->mParticleVelocities->GetData()[0] = Vector3f(0.0f, 1.0f, 0.0f);
        rig.mMesh->mVertices->GetData()[0] = Vector3f(7.0f, 7.0f, 7.0f);
        // A null camera gives GenerateQuads nothing to face.
        rig.mMesh->GenerateQuads(nullptr);
        EXPECT_EQ(rig.mMesh->mVertices->GetData()[0].x, 7.0f);
        // 6 is the rig's index count for one quad, left as it was set.
        EXPECT_EQ(rig.mMesh->mIndices->GetQuantity(), 6);
    }
}

// A record may name no vertex array: such a mesh builds no quads and draws no
// triangle, whatever its mode.
TEST(ParticlesTest, AMeshWithoutVerticesDrawsNoTriangle)
{
    for (int orientation : {0, 1, 2, 3})
    {
        SCOPED_TRACE(orientation);
        ParticleRig bare({Vector3f(0.0f, 0.0f, -10.0f)}, 1, orientation);
        bare.mMesh->mVertices = nullptr;
        bare.mMesh->mParticleVelocities->GetData()[0] = Vector3f(0.0f, 1.0f, 0.0f);
        RecordingRenderer& renderer = bare.mRig.mRenderer;
        renderer.BeginScene(bare.mRig.mCamera);
        // Clears the calls made by BeginScene so that only what Draw issues is seen.
        renderer.ClearCalls();
        bare.mMesh->Draw(&renderer, 0);
        const bool drawn = !Only(renderer.GetCalls(), "DrawElements").empty();
        renderer.EndScene();
        // Passes if nothing was drawn or if the draw covered no indices.
        EXPECT_TRUE(!drawn || bare.mMesh->mIndices->GetQuantity() == 0);
    }
}

TEST(ParticlesTest, RenamingNamesTheEffectsAfterTheMesh)
{
    ParticleRig smoke({Vector3f(0.0f, 0.0f, -10.0f)}, 1, Particles::CAMERA_FACING);
    // Spatial::AddEffect calls the base version, so these two effects get no template handling.
    smoke.mMesh->Spatial::AddEffect(SmartPointer<Effect>(new Effect));
    smoke.mMesh->Spatial::AddEffect(SmartPointer<Effect>(new Effect));
    // Renaming the mesh renames each effect as the name, then -TEffect-, then its slot.
    smoke.mMesh->SetName(String("smoke"));
    EXPECT_EQ(smoke.mMesh->GetEffect(0)->GetName(), String("smoke-TEffect-0"));
    EXPECT_EQ(smoke.mMesh->GetEffect(1)->GetName(), String("smoke-TEffect-1"));
    EXPECT_EQ(smoke.mMesh->GetName(), String("smoke"));
}

TEST(ParticlesTest, AShadowDepthPassSkipsAMeshThatCastsNoShadow)
{
    struct Case
    {
        int pass;
        bool castShadow;
        bool built;
    };
    // Only a depth pass on a mesh that casts no shadow skips the build; the pass after it builds
    // regardless.
    const Case cases[] = {{ShadowMapEffect::DEPTH_PASS, false, false}, {ShadowMapEffect::DEPTH_PASS, true, true},
        {ShadowMapEffect::AFTER_DEPTH_PASS, false, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.pass << c.castShadow);
        ParticleRig shadowed({Vector3f(0.0f, 0.0f, -10.0f)}, 1, Particles::CAMERA_FACING);
        SmartPointer<ShadowState> shadow(new ShadowState);
        shadow->mCastShadow = c.castShadow;
        shadowed.mMesh->AttachGlobalState(shadow);
        // Passes the attached shadow state down so that Draw sees it.
        shadowed.mMesh->UpdateRenderState();
        SmartPointer<ShadowMapEffect> culler(new ShadowMapEffect);
        culler->mPass = c.pass;
        RecordingRenderer& renderer = shadowed.mRig.mRenderer;
        // As the renderer's culler effect, the shadow map effect supplies the pass that this case
        // tests.
        renderer.mCullerEffect = culler;
        renderer.BeginScene(shadowed.mRig.mCamera);
        shadowed.mMesh->Draw(&renderer, 0);
        renderer.EndScene();
        // Cleared so that the renderer holds no culler effect once the case ends.
        renderer.mCullerEffect = nullptr;
        // A built camera-facing quad puts corner 0 at x = 1, while an unbuilt one keeps the rig's
        // zero.
        EXPECT_EQ(shadowed.mMesh->mVertices->GetData()[0].x != 0.0f, c.built);
    }
}

TEST(ParticlesTest, RecordFollowsTheTriMeshPart)
{
    FileWriter file(9);
    file.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.Particles").Int(1).Text("smoke").Int(0);
    file.Identity().Identity().Byte(0).Byte(0).Byte(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    file.Int(0).Int(0).Int(0).Int(0);
    // Size factor 2.5 and active quantity 3, then 7, 8 and 9, the ids given to the positions,
    // sizes and template objects written below.
    file.Float(2.5f).Int(3).Int(7).Int(8).Int(9).Int(0);
    file.Text("Wm3.Vector3fArray").Int(7).Text("positions").Int(0).Int(1).Int(1).Float(1).Float(2).Float(3).Int(1);
    file.Int(0);
    file.Text("Wm3.FloatArray").Int(8).Text("sizes").Int(0).Int(1).Int(1).Float(4).Int(1).Int(0);
    file.Text("Wm3.Effect").Int(9).Text("template").Int(0).Int(0).Int(0).Int(0).Int(0).Int(0);
    const SmartPointer<Particles> mesh = LoadAs<Particles>(file.Get());
    ASSERT_NE(mesh.Get(), nullptr);
    EXPECT_EQ(mesh->mSizeFactor, 2.5f);
    EXPECT_EQ(mesh->mActiveQuantity, 3);
    ASSERT_NE(mesh->mParticlePositions.Get(), nullptr);
    ASSERT_NE(mesh->mParticleSizes.Get(), nullptr);
    ASSERT_NE(mesh->GetTemplateEffect(), nullptr);
    EXPECT_EQ(mesh->mParticlePositions->GetName(), String("positions"));
    EXPECT_EQ(mesh->mParticleSizes->GetName(), String("sizes"));
    EXPECT_EQ(mesh->GetTemplateEffect()->GetName(), String("template"));
    // Objects linked in by the record can be found by name from the mesh.
    EXPECT_EQ(mesh->FindObjectByName(String("sizes")), mesh->mParticleSizes.Get());
    // The fields not saved start at 0 and false.
    EXPECT_EQ(mesh->mOrientation, 0);
    EXPECT_FALSE(mesh->mAlphaModulatesColor);
    EXPECT_EQ(mesh->mStreakScale, 0.0);
    EXPECT_EQ(mesh->mFramesPerRow, 0);

    const Bytes saved = Save(mesh);
    const std::size_t at = AfterName(saved, "smoke") + 153 + 16;
    // Saving writes the size factor and active quantity back first, in the order they were read.
    EXPECT_EQ(ReadFloat(saved, at), 2.5f);
    EXPECT_EQ(ReadInt(saved, at + 4), 3);
    // "Wm3.Particles" is two letters longer than "Wm3.TriMesh".
    TriMesh plain;
    plain.SetName(String("smoke"));
    EXPECT_EQ(mesh->GetDiskSize(StreamVersion()) - plain.GetDiskSize(StreamVersion()), 20 + 2);
    EXPECT_EQ(mesh->GetMemorySize() - plain.GetMemorySize(), 156);
}
