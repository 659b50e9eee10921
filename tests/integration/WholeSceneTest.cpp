/*
 * Integration test of a whole scene. It is built, saved, passed through a real file, loaded, and
 * saved again to check the bytes match. The loaded scene is then run for 120 fixed-step frames in
 * a headless OpenGL player system. SceneApplication reads each frame into a FrameRecord after
 * drawing and before the buffer is shown: bone and skin positions, particles, ad texture
 * coordinates, level of detail and sampled pixels. The test then checks animation, skinning,
 * particle collisions, shadows, decals, level of detail, ad scrolling, sound position and
 * billboard facing, and afterwards that nothing was logged at level 0 and no object outlived the
 * scene.
 */
#include "FixedStepApplication.h"
#include "PlayerSystem.h"
#include "SceneRun.h"
#include "WholeScene.h"

#include "effects/animation/Bone.h"
#include "effects/particles/ParticleSystem.h"
#include "foundation/object/Main.h"
#include "foundation/objectfile/StreamSet.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "game/ads/RotationAdController.h"
#include "game/sound/Channel3d.h"
#include "game/sound/SoundNode.h"
#include "renderer/opengl/GLImports.h"
#include "scene/geometry/TriMesh.h"
#include "scene/graph/BillboardNode.h"
#include "scene/lod/DlodNode.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/Renderer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace Wm3;
using namespace WholeScene;

namespace
{

// The engine's start-up lists run once, before anything is made, as in a game.
class IntegrationEnvironment : public testing::Environment
{
public:
    // Runs once before the first test, through gtest's global environment.
    void SetUp() override { Main::Initialize(); }
};

[[maybe_unused]] testing::Environment* const gsEnvironment =
    testing::AddGlobalTestEnvironment(new IntegrationEnvironment);

constexpr int WIDTH = 160;
constexpr int HEIGHT = 120;
// 120 frames at the fixed step of 0.02 s are 2.4 s of scene time.
constexpr int FRAMES = 120;
// From this frame on the camera stands three times as high.
constexpr int FAR_FRAME = 100;
constexpr float FAR_HEIGHT = 60.0f;

// The body's plate (half side 1 at height 2) shades the ground from x = 0.5 to
// 2.5; seen from the camera the body itself hides it up to x = 1.11.
constexpr Vector3f SHADOWED_GROUND{2.0f, 0.0f, 0.0f};
// Same x as SHADOWED_GROUND, moved along z out of the plate's shade, for a lit reference pixel.
constexpr Vector3f UNSHADOWED_GROUND{2.0f, 0.0f, -3.0f};

using Pixel = std::array<int, 3>;

// What the test reads during one frame.
struct FrameRecord
{
    Vector3f mHand;
    Vector3f mSkinnedHandCorner;
    int mLiveParticles = 0;
    // Observe sets this to 1e9 before scanning, so with no live particles it stays 1e9.
    float mLowestParticle = 0.0f;
    // Observe stores -1 here when the ad controller has no effect.
    float mAdV = 0.0f;
    int mLevel = -1;
    Pixel mShadowed{};
    Pixel mBesideShadow{};
    Pixel mDecals[2]{};
    Pixel mLevelOfDetail{};
    unsigned int mGlError = 0;
};

// Runs the scene and reads what the test checks from each frame before it is
// shown; the camera rises at FAR_FRAME.
class SceneApplication : public FixedStepApplication
{
public:
    explicit SceneApplication(SceneRun& run) : FixedStepApplication(FRAMES), mRun(run) {}

    // Frame n (from 1) as the test read it.
    const FrameRecord& At(int frame) const { return mRecords[frame - 1]; }
    int GetRecordCount() const { return static_cast<int>(mRecords.size()); }

protected:
    void Frame(Renderer& renderer, int frame, double time) override
    {
        // Raised before Update, so frame 100 already chooses its level of detail from the new
        // height.
        if (frame == FAR_FRAME)
        {
            mRun.SetCameraHeight(FAR_HEIGHT);
        }
        mRun.Update(time);
        mRun.Draw(renderer);
        // Observed after drawing and before the base class shows the back buffer, so the pixels
        // read are this frame's.
        mRecords.push_back(Observe(renderer));
    }

private:
    FrameRecord Observe(Renderer& renderer)
    {
        FrameRecord record;
        // Read first, so it holds the error flag left by this frame's drawing.
        record.mGlError = Wm3::glGetError();
        record.mHand = mRun.GetHand()->mWorld.GetTranslate();
        auto* skin = DynamicCast<TriMesh>(mRun.GetRoot()->FindObjectByName(String("skin")));
        // Vertex 4 of the skinned mesh follows the hand bone.
        record.mSkinnedHandCorner = skin->mVertices->GetData()[4];
        record.mLowestParticle = 1e9f;
        for (const Particle& particle : mRun.GetParticles()->GetParticles())
        {
            if (particle.mAlive)
            {
                ++record.mLiveParticles;
                record.mLowestParticle = std::min(record.mLowestParticle, static_cast<float>(particle.mPosition.y));
            }
        }
        record.mAdV = mRun.GetAds()->GetEffect() ? mRun.GetAds()->GetEffect()->mUVs[0]->GetData()[0].y : -1.0f;
        record.mLevel = mRun.GetLevelOfDetail()->GetActiveChild();
        record.mShadowed = PixelAt(renderer, SHADOWED_GROUND);
        record.mBesideShadow = PixelAt(renderer, UNSHADOWED_GROUND);
        for (int i = 0; i < 2; ++i)
        {
            record.mDecals[i] = PixelAt(renderer, DECAL_CENTERS[i]);
        }
        // Half a unit above the level-of-detail center, the point where the active child's colour
        // is sampled.
        record.mLevelOfDetail = PixelAt(renderer, LOD_CENTER + Vector3f(0.0f, 0.5f, 0.0f));
        return record;
    }

    Pixel PixelAt(Renderer& renderer, const Vector3f& point)
    {
        int x = 0;
        int y = 0;
        mRun.PixelOf(point, WIDTH, HEIGHT, x, y);
        unsigned char rgb[3] = {};
        // One pixel, three bytes, at the window position PixelOf computed.
        renderer.ReadPixels(rgb, x, y, 1, 1);
        return {rgb[0], rgb[1], rgb[2]};
    }

    SceneRun& mRun;
    std::vector<FrameRecord> mRecords;
};

// Writes bytes to a temporary file and reads them back in binary, so the saved scene really passes
// through a file; the file is removed afterwards.
std::vector<char> ThroughFile(const std::vector<char>& bytes, const std::string& name)
{
    const std::filesystem::path path = std::filesystem::path(testing::TempDir()) / name;
    {
        // The inner scope closes the stream, flushing it before the file is read.
        std::ofstream out(path, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<char> read((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::filesystem::remove(path);
    return read;
}

void ExpectNear(const Vector3f& actual, const Vector3f& expected, float tolerance)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

}

TEST(WholeSceneTest, SavedLoadedAndRunThroughTheRunLoop)
{
    // Baseline for the leak check at the end.
    const int liveAtStart = Object::GetLiveObjectCount();
    TestSupport::LogCapture log;
    {
        // The same texture set serves the first save and the load.
        StreamSet textures(String("scene"));
        SmartPointer<Node> loaded;
        {
            const std::vector<char> first = ThroughFile(SaveScene(BuildScene(), textures), "whole-scene.wmof");
            ASSERT_FALSE(first.empty());
            loaded = LoadScene(first, textures);
            ASSERT_TRUE(loaded);
            StreamSet again(String("scene"));
            // A fresh set is used so the resave depends only on the loaded scene.
            EXPECT_TRUE(SaveScene(loaded, again) == first) << "the loaded scene saves as it was saved";
        }

        SceneRun run(loaded);
        SceneApplication application(run);
        PlayerSystem system(application, WIDTH, HEIGHT);
        ASSERT_TRUE(system.IsInitialized());
        EXPECT_EQ(system.Run(), 0);
        // GetRenderer is null when GL was unavailable, and then the remaining checks are skipped
        // instead of failed.
        if (!system.GetRenderer())
        {
            GTEST_SKIP() << "no OpenGL context: Mesa's EGL (libegl1, libegl-mesa0, libgl1-mesa-dri) made none";
        }
        ASSERT_EQ(application.GetRecordCount(), FRAMES);

        for (int frame = 1; frame <= FRAMES; ++frame)
        {
            EXPECT_EQ(application.At(frame).mGlError, 0u) << "frame " << frame;
        }

        // 50 frames are one second of both animations at half weight.
        const Vector3f moved = application.At(60).mHand - application.At(10).mHand;
        ExpectNear(moved, Vector3f(-0.5f, 0.0f, 0.5f), 1e-4f);
        const Vector3f skinnedMove =
            application.At(60).mSkinnedHandCorner - application.At(10).mSkinnedHandCorner;
        // The skinned corner must move just as the hand bone does.
        ExpectNear(skinnedMove, moved, 1e-4f);

        for (int frame : {30, 60, 120})
        {
            SCOPED_TRACE(frame);
            EXPECT_GT(application.At(frame).mLiveParticles, 0);
            // The FlatGround collider keeps live particles at or above y = 0.
            EXPECT_GE(application.At(frame).mLowestParticle, 0.0f);
        }

        const FrameRecord& lit = application.At(60);
        // 255 x 0.75 = 191.25, so 191.
        EXPECT_NEAR(lit.mBesideShadow[0], 191, 3) << "white ground under a light map of 0.75";
        // The shadow colour of 0.5 halves the lit value: 191 x 0.5 is about 96.
        EXPECT_NEAR(lit.mShadowed[0], 96, 3) << "the same ground in the body's shadow";
        for (int i = 0; i < 2; ++i)
        {
            EXPECT_EQ(lit.mDecals[i], (Pixel{255, 0, 0})) << "decal " << i;
        }

        // At frame 90 the camera is still low, so child 0 is drawn; after FAR_FRAME child 1 is.
        EXPECT_EQ(application.At(90).mLevel, 0);
        EXPECT_EQ(application.At(90).mLevelOfDetail, (Pixel{0, 255, 0}));
        EXPECT_EQ(application.At(FRAMES).mLevel, 1) << "the camera has moved away";
        EXPECT_EQ(application.At(FRAMES).mLevelOfDetail, (Pixel{0, 0, 255}));

        // The first ad shows for 0.4 s (to frame 21), then the coordinates scroll by
        // half the texture in 2 s: 0.78 s of it at frame 60, 1.98 s at frame 120.
        EXPECT_EQ(application.At(10).mAdV, 0.0f) << "the first ad shows";
        // 0.5 x 0.78 / 2 = 0.195, and at frame 120 0.5 x 1.98 / 2 = 0.495, each within 0.006.
        EXPECT_NEAR(application.At(60).mAdV, 0.5f * 0.78f / 2.0f, 0.006f);
        EXPECT_NEAR(application.At(FRAMES).mAdV, 0.5f * 1.98f / 2.0f, 0.006f);

        auto* speaker = DynamicCast<Sound::SoundNode>(loaded->FindObjectByName(String("speaker")));
        auto* channel = DynamicCast<Sound::Channel3d>(speaker->GetChannel());
        ASSERT_NE(channel, nullptr);
        ExpectNear(channel->mPosition, SPEAKER_AT, 1e-6f);

        // The poster's +z points at the camera, seen from above.
        auto* billboard = DynamicCast<BillboardNode>(loaded->FindObjectByName(String("billboard")));
        const Vector3f facing = billboard->GetWorldAxis(2);
        const float length = std::hypot(BILLBOARD_CENTER.x, BILLBOARD_CENTER.z);
        // The camera stands over the origin, so the expected axis is the unit vector in the xz
        // plane from the billboard center toward x = z = 0.
        ExpectNear(facing, Vector3f(-BILLBOARD_CENTER.x / length, 0.0f, -BILLBOARD_CENTER.z / length), 1e-5f);
    }
    EXPECT_EQ(log.MessagesAtLevel(0), std::vector<std::string>());
    // Counted after the inner scope has released the run, the system and every smart pointer to
    // the scene.
    EXPECT_EQ(Object::GetLiveObjectCount(), liveAtStart) << "every object of the scene is gone";
}
