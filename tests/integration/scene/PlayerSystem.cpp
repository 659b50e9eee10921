/*
 * Prepares a headless machine and then initializes the OpenGL system with a window for the
 * application. PrepareMachine runs in the member initializer, before mSystem is built, so the
 * software renderer setting, the display, the keyboard and the hardware description are ready when
 * the system starts.
 */
#include "PlayerSystem.h"

#include "foundation/application/TextTable.h"
#include "foundation/hardware/WinHardwareInfo.h"
#include "platform/Display.h"
#include "platform/HeadlessInput.h"
#include "renderer/opengl/WglRenderer.h"

#include <cstdlib>

namespace WholeScene
{

namespace
{

// Called before the system exists: its construction reads the hardware's
// description, its window's input finds the keyboard.
Wm3::CommandLine PrepareMachine()
{
    // Forces Mesa's software rasterizer so no GPU is needed.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
    // Closes any display an earlier system left open.
    Platform::CloseDisplay();
    // Clears earlier input devices, then attaches a single keyboard.
    Platform::HeadlessInput::Reset();
    Platform::HeadlessInput::AddKeyboard(u"Keyboard");
    Wm3::WinHardwareInfo::CreateInstance();
    // Copied into mCommandLine, which mSystem.Initialize reads.
    return Wm3::CommandLine("game -installation AAECAwQFBgcICQoLDA0ODw== -game g");
}

}

PlayerSystem::PlayerSystem(Wm3::Application& application, int width, int height)
    : mCommandLine(PrepareMachine())
{
    auto* texts = new Wm3::TextTable;
    // The system takes its window title from this table.
    texts->AddTable().Insert(Wm3::String("windowtitle"), u"Scene");
    // No file locator; the hook and the application come from this object and its caller.
    mInitialized = mSystem.Initialize(nullptr, &mCommandLine, texts, &mHook, &application);
    mSystem.SetDisplayMode(Wm3::DisplayMode{width, height, false, 32, 60, 0.0f}, Wm3::FrameBufferSettings());
}

int PlayerSystem::Run()
{
    return mSystem.Run(0);
}

Wm3::WglRenderer* PlayerSystem::GetRenderer()
{
    auto* renderer = static_cast<Wm3::WglRenderer*>(mSystem.GetRenderer());
    // A renderer that exists but failed to initialize counts as none.
    return renderer && renderer->IsInitialized() ? renderer : nullptr;
}

}
