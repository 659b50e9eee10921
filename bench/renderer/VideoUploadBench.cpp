// 640 x 480 RGB24 frames pushed into a video texture by the test source's own
// thread as fast as it can, while the drawing thread begins and ends scenes
// (each upload of a new frame comes first in a scene): frames pushed and
// uploaded per second over some seconds (3 unless given), on Mesa's llvmpipe
// without a display. The goal is 300 uploads a second.
#include "foundation/object/Main.h"
#include "foundation/object/SmartPointer.h"
#include "imaging/Image.h"
#include "imaging/Texture.h"
#include "platform/BaseVideoRenderer.h"
#include "platform/Display.h"
#include "platform/VideoTestSource.h"
#include "platform/Window.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/WglRenderer.h"
#include "texturing/TextureManagerImpl.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

using namespace Wm3;

namespace
{

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;

}

int main(int argc, char** argv)
{
    // Run length in seconds comes from the first argument; atof yields 0 on text it cannot read,
    // and then the loop below does not run.
    const double seconds = argc > 1 ? std::atof(argv[1]) : 3.0;
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    Main::Initialize();
    Platform::CloseDisplay();
    Platform::RegisterWindowClass("VideoUploadBench", &Platform::DefaultWindowProcedure);
    const Platform::WindowHandle window =
        Platform::CreateWindow("VideoUploadBench", "video", Platform::WindowStyle::Framed, WIDTH, HEIGHT);
    auto renderer = std::make_unique<WglRenderer>(window, FrameBufferSettings(), WIDTH, HEIGHT,
        new TextureManagerImpl(0, true), 0);
    // Without a context there is nothing to time, so the run stops with exit status 1.
    if (!renderer->IsInitialized())
    {
        std::fprintf(stderr, "no OpenGL renderer: Mesa's EGL made no context\n");
        return 1;
    }
    SmartPointer<Texture> texture(new Texture);
    texture->mTargetWidth = WIDTH;
    texture->mTargetHeight = HEIGHT;
    texture->mTargetFormat = Image::RGB888;
    texture->mTargetInternalFormat = Image::RGB888;
    renderer->GetTextureManagerImpl()->Bind(texture);
    renderer->GetTextureManagerImpl()->Update(false);

    int uploaded = 0;
    int scenes = 0;
    int pushed = 0;
    double elapsed = 0.0;
    {
        // The sink and source live only in this block, and the source, declared later, is
        // destroyed first. Both go before the texture and renderer are released below.
        std::unique_ptr<Platform::BaseVideoRenderer> sink = renderer->CreateVideoTexture(texture);
        Platform::VideoTestSource source(WIDTH, HEIGHT);
        if (source.Start(*sink) != Platform::S_OK)
        {
            std::fprintf(stderr, "the source could not start\n");
            return 1;
        }
        const auto start = std::chrono::steady_clock::now();
        while (elapsed < seconds)
        {
            // Frames uploaded at the start of this pass; each pass then begins and ends an empty
            // scene.
            const int now = renderer->UploadVideoFrames();
            renderer->BeginScene(nullptr);
            renderer->EndScene();
            uploaded += now;
            ++scenes;
            // With no new frame, yielding lets the source's thread push instead of this loop
            // spinning.
            if (now == 0)
            {
                std::this_thread::yield();
            }
            elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        // Waiting for queued GL work before taking the final time makes the uploads' cost count in
        // elapsed.
        Wm3::glFinish();
        elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        // Stopping first means the pushed count no longer changes while it is read.
        source.Stop();
        pushed = source.GetFramesPushed();
    }
    // Rates divide by the measured elapsed time, not the requested seconds, since the last pass
    // can overrun.
    std::printf("video %dx%d: %d frames pushed, %d uploaded in %d scenes over %.2f s: %.0f pushed/s, "
                "%.0f uploaded/s (goal 300) on %u cores\n",
        WIDTH, HEIGHT, pushed, uploaded, scenes, elapsed, pushed / elapsed, uploaded / elapsed,
        std::thread::hardware_concurrency());
    // The texture is released first, then the renderer, then the window, so each goes before what
    // it was made on.
    texture = nullptr;
    renderer.reset();
    Platform::DestroyWindow(window);
    return 0;
}
