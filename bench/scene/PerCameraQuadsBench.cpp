// Quads rebuilt for the camera every frame from 10,000 items: a decal instance
// mesh with atlas tiles and colours in its camera-facing mode (0) and its
// camera-motion streak mode (2), and a particles mesh with sprite frames and
// light-ramp colours in the same two modes. The camera turns a little each frame,
// so the streaks have a length. Each reports its time per frame and the
// allocations per frame (every global operator new counts).
#include "AllocationCount.h"
#include "RecordingRenderer.h"

#include "effects/geometry/Particles.h"
#include "foundation/object/Main.h"
#include "foundation/resource/ColorRGBAArray.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "imaging/Texture.h"
#include "scene/camera/PerspectiveCamera.h"
#include "scene/geometry/DecalInstanceMesh.h"
#include "scene/renderer/Effect.h"
#include "scene/renderer/LockableEffect.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>

using namespace Wm3;

namespace
{

// Decal instances and particles alike turn each item into one quad of 4 vertices and 6 indices.
constexpr int ITEMS = 10000;

// Packs colours as a device renderer does, without recording them.
class PackingRenderer : public SceneTest::RecordingRenderer
{
public:
    // Each channel becomes a byte, with red in the lowest and alpha in the highest. (1, 0.5, 0, 1)
    // gives 255, 127 (from 127.5, truncated), 0 and 255, that is 0xFF007FFF. The mask wraps values
    // above 1, so 1.2 gives 306 & 0xFF = 50.
    std::uint32_t PackColorRGBA(float red, float green, float blue, float alpha) override
    {
        const auto byte = [](float value) { return static_cast<std::uint32_t>(value * 255.0f) & 0xFFu; };
        return byte(red) | byte(green) << 8 | byte(blue) << 16 | byte(alpha) << 24;
    }
};

// Item i on a disc 20 to 60 in front of the camera, moving a little.
Vector3f Position(int i)
{
    // Items spread round a spiral. i = 100 gives angle 0.1 (3.7 radians once times 37), radius 5 +
    // 3 x 0.1 = 5.3 from i % 97 = 3, and z = -20 - 18 = -38 from i % 41 = 18. Radii run 5 to 14.6
    // and z runs -20 to -60.
    const float angle = 0.001f * static_cast<float>(i);
    const float radius = 5.0f + static_cast<float>(i % 97) * 0.1f;
    return Vector3f(radius * std::cos(angle * 37.0f), radius * std::sin(angle * 37.0f),
        -20.0f - static_cast<float>(i % 41));
}

SmartPointer<PerspectiveCamera> MakeCamera()
{
    SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
    // A symmetric frustum with near 1 and far 1000, so items 20 to 60 away lie inside its depth
    // range.
    camera->SetFrustum(-0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 1000.0f);
    camera->UpdateGeometricState(0.0, true);
    return camera;
}

// Turns the camera a little about its up axis: frame by frame the view moves.
void Turn(PerspectiveCamera& camera, int frame)
{
    // The angle climbs 0.002 a frame and falls back to 0 every 100 frames, so it stays within 0 to
    // 0.198 radians; frame 1 turns by 0.002.
    const float angle = 0.002f * static_cast<float>(frame % 100);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // A rotation about y: at angle 0 the axes are x and y, with -z as the view direction.
    camera.SetAxes(Vector3f(c, 0.0f, -s), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(-s, 0.0f, -c), false);
    camera.UpdateGeometricState(0.0, true);
}

SmartPointer<DecalInstanceMesh> MakeDecals(int mode, PackingRenderer& renderer)
{
    SmartPointer<VertexDeclaration> positions(new VertexDeclaration);
    positions->AddElement(0, 2, 0, VertexDeclaration::USAGE_STREAM, String("position"));
    // Room for six indices and four vertices per item; the uv and colour streams below get the
    // same 4 x ITEMS vertices.
    SmartPointer<IndexInterface> indices(new IndexInterface(VertexDeclaration::USAGE_STATIC, 6 * ITEMS));
    SmartPointer<DecalInstanceMesh> mesh(new DecalInstanceMesh(indices,
        SmartPointer<VertexInterface>(new VertexInterface(positions, 4 * ITEMS))));
    SmartPointer<VertexDeclaration> streams(new VertexDeclaration);
    streams->AddElement(6, 1, 0, VertexDeclaration::USAGE_STREAM, String("uv"));
    streams->AddElement(4, 4, 0, VertexDeclaration::USAGE_STREAM, String("colour"));
    SmartPointer<LockableEffect> effect(new LockableEffect);
    effect->SetVertexInterface(SmartPointer<VertexInterface>(new VertexInterface(streams, 4 * ITEMS)));
    mesh->AddLockableEffect(effect);

    auto* points = new Vector3f[ITEMS];
    auto* parameters = new float[ITEMS];
    auto* alphas = new float[ITEMS];
    auto* sizes = new float[ITEMS];
    auto* tiles = new int[ITEMS];
    auto* motions = new Vector3f[ITEMS];
    // Parameters step from 0 to 0.9 in tenths, tiles cycle through 16 numbers, and motions vary in
    // x by i % 7, so the streak mode gets differing vectors.
    for (int i = 0; i < ITEMS; ++i)
    {
        points[i] = Position(i);
        parameters[i] = static_cast<float>(i % 10) * 0.1f;
        alphas[i] = 0.5f;
        sizes[i] = 0.25f;
        tiles[i] = i % 16;
        motions[i] = Vector3f(0.01f * static_cast<float>(i % 7), 0.02f, 0.0f);
    }
    mesh->SetInstanceArray(0, SmartPointer<Vector3fArray>(new Vector3fArray(ITEMS, points)));
    mesh->SetInstanceArray(2, SmartPointer<FloatArray>(new FloatArray(ITEMS, parameters)));
    mesh->SetInstanceArray(3, SmartPointer<FloatArray>(new FloatArray(ITEMS, alphas)));
    mesh->mSizes = new FloatArray(ITEMS, sizes);
    mesh->mTiles = new IntArray(ITEMS, tiles);
    mesh->mSecondVectors = new Vector3fArray(ITEMS, motions);
    mesh->SetInstanceQuantity(ITEMS);
    mesh->mMode = mode;
    // With 4 tiles per row of side 0.25, the 16 tile numbers make four rows of four.
    mesh->mTilesPerRow = 4;
    mesh->mTileWidth = 0.25f;
    mesh->mTileHeight = 0.25f;
    mesh->mRangeValues[0] = 400.0f;
    mesh->mRangeValues[1] = 900.0f;
    mesh->UpdateGeometricState(0.0, true);
    mesh->Bind(&renderer, 0);
    return mesh;
}

SmartPointer<Particles> MakeParticles(int orientation)
{
    SmartPointer<Particles> mesh(new Particles);
    // Room for four zeroed corners per particle.
    mesh->mVertices = new Vector3fArray(4 * ITEMS, new Vector3f[4 * ITEMS]{});
    auto* indices = new int[6 * ITEMS];
    auto* points = new Vector3f[ITEMS];
    auto* velocities = new Vector3f[ITEMS];
    auto* sizes = new float[ITEMS];
    auto* alphas = new float[ITEMS];
    auto* lights = new float[ITEMS];
    auto* frames = new int[ITEMS];
    for (int i = 0; i < ITEMS; ++i)
    {
        const int quad[6] = {0, 1, 2, 0, 2, 3};
        for (int k = 0; k < 6; ++k)
        {
            // Particle i owns vertices 4i to 4i + 3 as the triangles (0, 1, 2) and (0, 2, 3); i =
            // 2 gives 8, 9, 10, 8, 10, 11.
            indices[6 * i + k] = 4 * i + quad[k];
        }
        points[i] = Position(i);
        velocities[i] = Vector3f(0.01f * static_cast<float>(i % 7), 0.02f, 0.0f);
        sizes[i] = 0.25f;
        alphas[i] = 0.5f;
        lights[i] = static_cast<float>(i % 10) * 0.1f;
        frames[i] = i % 16;
    }
    mesh->mIndices = new IntArray(6 * ITEMS, indices);
    mesh->mParticlePositions = new Vector3fArray(ITEMS, points);
    mesh->mParticleVelocities = new Vector3fArray(ITEMS, velocities);
    mesh->mParticleSizes = new FloatArray(ITEMS, sizes);
    mesh->mParticleAlphas = new FloatArray(ITEMS, alphas);
    mesh->mParticleLights = new FloatArray(ITEMS, lights);
    mesh->mParticleFrames = new IntArray(ITEMS, frames);
    SmartPointer<Effect> sprites(new Effect);
    // One texture slot is left empty beside a one-entry uv array, with a colour for every
    // particle.
    sprites->mTextures.Append(nullptr);
    sprites->mUVs.Append(SmartPointer<Vector2fArray>(new Vector2fArray(1, new Vector2f[1])));
    sprites->mColorRGBAs = new ColorRGBAArray(ITEMS, new ColorRGBA[ITEMS]);
    mesh->AddEffect(sprites);
    mesh->mSizeFactor = 1.0f;
    mesh->mOrientation = orientation;
    mesh->mActiveQuantity = ITEMS;
    mesh->mBrightColor = ColorRGB(1.0f, 0.9f, 0.8f);
    mesh->mDarkColor = ColorRGB(0.1f, 0.1f, 0.2f);
    mesh->mAlphaModulatesColor = true;
    mesh->mStreakScale = 50.0;
    mesh->mFramesPerRow = 4;
    mesh->mFrameWidth = 0.25f;
    mesh->mFrameHeight = 0.25f;
    mesh->UpdateGeometricState(0.0, true);
    return mesh;
}

void BM_DecalInstances(benchmark::State& state)
{
    // Declared before the mesh, the renderer the mesh is bound to is destroyed after it.
    PackingRenderer renderer;
    SmartPointer<PerspectiveCamera> camera = MakeCamera();
    SmartPointer<DecalInstanceMesh> mesh = MakeDecals(static_cast<int>(state.range(0)), renderer);
    // One update before counting keeps first-use allocations out of allocs/frame.
    mesh->UpdateInstances(camera);
    int frame = 0;
    const long before = AllocationCount();
    for (auto _ : state)
    {
        // Pre-increment means timed frames start at 1, so each turns the camera to a nonzero angle
        // until frame 100 wraps to 0.
        Turn(*camera, ++frame);
        mesh->UpdateInstances(camera);
    }
    // Allocations over all timed frames divided by their count: 20,000 allocations over 10,000
    // iterations reads 2.
    state.counters["allocs/frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    // Active indices divided by six, one quad per six indices.
    state.counters["quads"] = mesh->GetIndexInterface()->GetActiveQuantity() / 6;
}
// Each Arg is its own run and passes its mode as state.range(0).
BENCHMARK(BM_DecalInstances)->Arg(DecalInstanceMesh::CAMERA_FACING)->Arg(DecalInstanceMesh::CAMERA_STREAK)
    ->Unit(benchmark::kMicrosecond);

void BM_ParticleQuads(benchmark::State& state)
{
    SmartPointer<PerspectiveCamera> camera = MakeCamera();
    SmartPointer<Particles> mesh = MakeParticles(static_cast<int>(state.range(0)));
    // Warm-up, as for the decals.
    mesh->GenerateQuads(camera);
    int frame = 0;
    const long before = AllocationCount();
    for (auto _ : state)
    {
        Turn(*camera, ++frame);
        mesh->GenerateQuads(camera);
    }
    state.counters["allocs/frame"] =
        static_cast<double>(AllocationCount() - before) / static_cast<double>(state.iterations());
    // Quads are counted from the index array, six indices each.
    state.counters["quads"] = mesh->mIndices->GetQuantity() / 6;
}
BENCHMARK(BM_ParticleQuads)->Arg(Particles::CAMERA_FACING)->Arg(Particles::CAMERA_STREAK)
    ->Unit(benchmark::kMicrosecond);

}

int main(int argc, char** argv)
{
    // The engine is set up before the benchmark library reads its flags and runs every registered
    // case.
    Main::Initialize();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
