// A scene of 100,000 triangles on llvmpipe drawn into a 512 x 512 render target
// and shown on a quad in a 512 x 512 window, beside the same scene drawn into the
// window itself (screen space, each iteration finished with glFinish). The
// target's frame costs a context switch each way and the copy into its texture.
// The counter "red" is the window's centre afterwards: 255 when the scene (white
// on blue) reached the window either way.
#include "GridMesh.h"
#include "support/SoftwareGL.h"

#include "foundation/object/Main.h"
#include "foundation/resource/Vector2fArray.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "platform/Display.h"
#include "platform/Window.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/WglRenderer.h"
#include "scene/geometry/TriMesh.h"
#include "scene/renderer/Effect.h"
#include "texturing/TextureManagerImpl.h"

#include <benchmark/benchmark.h>

#include <thread>

namespace
{

using namespace Wm3;

constexpr int SIDE = 512;

WglRenderer* TheRenderer()
{
    static WglRenderer* renderer = []() {
        TestSupport::UseSoftwareGL();
        Main::Initialize();
        Platform::CloseDisplay();
        Platform::RegisterWindowClass("RenderTargetBench", &Platform::DefaultWindowProcedure);
        const Platform::WindowHandle window =
            Platform::CreateWindow("RenderTargetBench", "bench", Platform::WindowStyle::Framed, SIDE, SIDE);
        auto* made = new WglRenderer(window, FrameBufferSettings(), SIDE, SIDE, new TextureManagerImpl(0, true), 0);
        made->SetBackgroundColor(ColorRGB(0.0f, 0.0f, 1.0f));
        return made;
    }();
    return renderer;
}

// columns x rows quads over the unit square, texture coordinates across it.
SmartPointer<TriMesh> Grid(int columns, int rows)
{
    SmartPointer<Vector2fArray> uvs;
    SmartPointer<TriMesh> mesh = GridMesh(columns, rows, 0.0f, 0.0f, 1.0f, uvs);
    SmartPointer<Effect> effect(new Effect);
    effect->mUVs.Append(uvs);
    mesh->SetCurrentEffect(effect);
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    return mesh;
}

SmartPointer<TriMesh>& Scene()
{
    // 250 x 200 quads: 100,000 triangles.
    static SmartPointer<TriMesh> mesh = Grid(250, 200);
    return mesh;
}

SmartPointer<Texture>& Target()
{
    static SmartPointer<Texture> texture = []() {
        SmartPointer<Texture> target(new Texture(nullptr, true));
        target->mTargetWidth = SIDE;
        target->mTargetHeight = SIDE;
        target->mTargetFormat = Image::RGBA8888;
        target->mTargetInternalFormat = Image::RGBA8888;
        target->mMinFilter = Texture::MN_LINEAR;
        return target;
    }();
    return texture;
}

void BM_SceneIntoWindow(benchmark::State& state)
{
    WglRenderer* renderer = TheRenderer();
    renderer->DrawInScreenSpace(Scene());
    for (auto _ : state)
    {
        renderer->ClearBuffers();
        renderer->DrawInScreenSpace(Scene());
        Wm3::glFinish();
    }
    unsigned char pixel[3] = {};
    renderer->ReadPixels(pixel, SIDE / 2, SIDE / 2, 1, 1);
    state.counters["red"] = pixel[0];
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_SceneIntoWindow)->Unit(benchmark::kMillisecond);

void BM_SceneIntoTargetShownOnAQuad(benchmark::State& state)
{
    WglRenderer* renderer = TheRenderer();
    SmartPointer<TriMesh> screen = Grid(1, 1);
    screen->GetCurrentEffect()->mTextures.Append(Target());
    Target()->Bind(renderer);
    renderer->DrawInScreenSpace(Scene());
    for (auto _ : state)
    {
        if (!renderer->BeginRenderTarget(Target()))
        {
            state.SkipWithError("no render target");
            break;
        }
        renderer->ClearBuffers();
        renderer->DrawInScreenSpace(Scene());
        renderer->EndRenderTarget();
        renderer->ClearBuffers();
        renderer->DrawInScreenSpace(screen);
        Wm3::glFinish();
    }
    unsigned char pixel[3] = {};
    renderer->ReadPixels(pixel, SIDE / 2, SIDE / 2, 1, 1);
    state.counters["red"] = pixel[0];
    state.counters["cores"] = static_cast<double>(std::thread::hardware_concurrency());
}
BENCHMARK(BM_SceneIntoTargetShownOnAQuad)->Unit(benchmark::kMillisecond);

}

BENCHMARK_MAIN();
