/*
 * Supplies a concrete Wm3::System for tests. Each operation that a derived system must provide is
 * overridden with a fixed answer: null, an empty string, false, zero or no action. Sleep really
 * blocks the calling thread. The width, height, screen-ratio and minimized queries read the
 * inherited mDisplayMode and mMinimized, so whatever those hold shows through.
 */
#pragma once

#include "foundation/core/Array.h"
#include "foundation/application/System.h"

#include <chrono>
#include <thread>

namespace TestSupport
{

// A System whose operations that a derived system provides do nothing (Sleep
// sleeps), for tests of the System base and of code that needs a singleton.
// Programs that use it link the application layer.
class StubSystem : public Wm3::System
{
public:
    StubSystem() = default;

    int Run(int) override { return 0; }
    Wm3::Renderer* GetRenderer() override { return nullptr; }
    Wm3::String GetCommandLine() override { return Wm3::String(); }
    Wm3::CommandLine* GetCommandLineObject() override { return nullptr; }
    void GetEntropySeed(Wm3::Array<unsigned char>&) override {}
    // StartThread reports failure without calling the function, so code needing a worker sees a
    // failed start.
    bool StartThread(ThreadFunction, void*) override { return false; }
    void LowerThreadPriorities() override {}
    void Sleep(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
    void WaitForThreads() override {}
    void Quit() override {}
    // Execute, Kill and WaitForProcess all report failure and leave their output pointers
    // untouched.
    bool Execute(const Wm3::String&, int*) override { return false; }
    bool Kill(int) override { return false; }
    bool WaitForProcess(int, int, int*) override { return false; }
    void ShowMessage(const Wm3::String&, const Wm3::String&) override {}
    void OpenUrl(const Wm3::String&, bool) override {}
    // Both key lookups answer the same fixed code 58 for any input, while the scan-code lookups
    // answer 0.
    int KeyFromScanCode(int) override { return 58; }
    char16_t CharFromScanCode(int) override { return 0; }
    int KeyFromChar(int) override { return 58; }
    int ScanCodeFromKey(int, int) override { return 0; }
    int ScanCodeFromVirtualKey(int) override { return 0; }
    void CreateInputSource() override {}
    void CenterCursor() override {}
    Wm3::String GetDesktopFolder() override { return Wm3::String(); }
    Wm3::String GetSystemTimeString() override { return Wm3::String(); }
    int GetWidth() const override { return mDisplayMode.mWidth; }
    int GetHeight() const override { return mDisplayMode.mHeight; }
    float GetScreenRatio() const override { return mDisplayMode.mScreenRatio; }
    // The pixel aspect is fixed at 1 whatever the display mode holds.
    float GetPixelAspect() const override { return 1.0f; }
    // SetMinimized refuses and does not change mMinimized, so IsMinimized keeps answering whatever
    // that field already holds.
    bool SetMinimized(bool) override { return false; }
    bool IsMinimized() const override { return mMinimized; }
    void SetContinueWindowPicture(const char*) override {}
    int QueryRaceValue() override { return 0; }
};

}
