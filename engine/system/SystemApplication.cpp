// The instance part of System: initialization, message-loop synchronisation,
// display mode, texts and flags. The XML configuration is in LoadXmlDocument.cpp.

#include "foundation/application/System.h"

#include "foundation/core/Array.h"
#include "foundation/encoding/Base64.h"
#include "foundation/encoding/HexText.h"
#include "foundation/application/Application.h"
#include "foundation/application/CommandLine.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/Module.h"
#include "foundation/threads/TaskQueue.h"
#include "foundation/application/TextTable.h"
#include "system/DisplayListener.h"
#include "system/FileLocator.h"
#include "system/input/ApplicationTime.h"
#include "system/input/InputState.h"

#include <cctype>

namespace Wm3
{

namespace
{

// Answers true for an empty text. Each byte goes through unsigned char because isxdigit is
// undefined for negative values other than EOF.
bool IsHexadecimal(const String& text)
{
    for (int i = 0; i < text.GetLength(); ++i)
    {
        if (!std::isxdigit(static_cast<unsigned char>(text[i])))
        {
            return false;
        }
    }
    return true;
}

}

System::~System()
{
    // The derived system is gone by now: a task queue that waits for its drainer
    // must not call back into it through the singleton.
    if (GetSingleton() == this)
    {
        SetSingleton(nullptr);
    }
    // The input state, display listener, task queue and text table are deleted here, so whoever
    // installs them hands ownership over.
    delete mInputState;
    mInputState = nullptr;
    delete mDisplayListener;
    mDisplayListener = nullptr;
    delete mTaskQueue;
    mTaskQueue = nullptr;
    delete mTextTable;
    mTextTable = nullptr;
    DeleteModules();
    if (mLocator)
    {
        mLocator->Release();
        mLocator = nullptr;
    }
}

bool System::Initialize(FileLocator* locator, CommandLine* commandLine, TextTable* textTable, FrameHook* frameHook,
    Application* application)
{
    // Only one System may be initialized at a time; the destructor clears the singleton so a later
    // one can initialize.
    if (GetSingleton())
    {
        LogError("Error: System already initialized, only one System allowed");
        return false;
    }
    mApplication = application;
    if (locator != mLocator)
    {
        // The new locator gains a reference before the old one loses its own. The member keeps
        // that reference until the destructor releases it.
        if (locator)
        {
            locator->AddReference();
        }
        if (mLocator)
        {
            mLocator->Release();
        }
        mLocator = locator;
    }
    if (textTable != mTextTable)
    {
        // The text table passed in becomes owned: the previous one is deleted, and passing the
        // current one again keeps it.
        delete mTextTable;
        mTextTable = textTable;
    }
    mFrameHook = frameHook;
    SetSingleton(this);

    if (mLocator)
    {
        Array<String> fontFolders(0, 1);
        GetFontFolders(fontFolders);
        for (int i = 0; i < fontFolders.GetQuantity(); ++i)
        {
            // Folders come from GetFontFolders, which adds none here and is filled by the
            // WinSystem override; each is added with both flags false.
            mLocator->AddSearchPath(fontFolders[i], false, false);
        }
    }

    const char* installationOption = "installation";
    String installationId;
    if (!commandLine || !commandLine->GetOption(installationOption, installationId, 0))
    {
        LogError("Error: Parameter '%s' missing", installationOption);
        return false;
    }
    // A 32-digit hex id decodes to 16 bytes, whose Base64 form is 24 characters ending in "==",
    // the same length accepted as is below.
    if (installationId.GetLength() == 32 && IsHexadecimal(installationId))
    {
        mInstallationId = Base64EncodeArray(HexDecode(installationId.GetText(), installationId.GetLength()));
        LogInfo("converting installationid: %s", mInstallationId.GetText());
    }
    else if (installationId.GetLength() == 24)
    {
        // A 24-character id is stored without checking its characters.
        mInstallationId = installationId;
    }
    else
    {
        LogError("Error: installationid '%s' invalid", installationId.GetText());
        return false;
    }

    String gameName;
    if (commandLine->GetOption("game", gameName, 0))
    {
        mGameName = gameName;
        LogInfo("game = %s", mGameName.GetText());
    }
    // Modules are initialized only on full success; every earlier return leaves them untouched.
    InitializeModules();
    return true;
}

void System::SetMessageLoopSync(bool on)
{
    std::lock_guard<CriticalSection> lock(mMessageLoopLock);
    // States: 0 runs freely, 3 waits for a go, 1 holds a go not yet taken, 2 marks a go taken.
    // Switching on or off drops any pending go.
    mMessageLoopState = on ? 3 : 0;
}

void System::NextMessageLoopIteration()
{
    std::lock_guard<CriticalSection> lock(mMessageLoopLock);
    // A go given in state 1 or 2 is not stored, so several calls before SyncMessageLoop takes one
    // collapse into a single go.
    if (mMessageLoopState == 0 || mMessageLoopState == 3)
    {
        mMessageLoopState = 1;
    }
}

void System::SyncMessageLoop()
{
    BeginModuleIteration();
    bool goOn = false;
    while (!goOn)
    {
        {
            std::lock_guard<CriticalSection> lock(mMessageLoopLock);
            // Trace with sync on: state 3 waits; a go turns it into 1; this call takes it, sets 2
            // and returns; the next call turns 2 into 3 and waits again. State 0 returns at once.
            switch (mMessageLoopState)
            {
            case 0:
                goOn = true;
                break;
            case 1:
                mMessageLoopState = 2;
                goOn = true;
                break;
            case 2:
                mMessageLoopState = 3;
                break;
            default:
                break;
            }
        }
        // Sleeping happens outside the lock so NextMessageLoopIteration can get in; it also runs
        // once after the go is taken.
        Sleep(0);
    }
    EndModuleIteration();
}

void System::SetFirstText(const String& text)
{
    mFirstText = text;
}

void System::SetThirdText(const String& text)
{
    mThirdText = text;
}

void System::SetCursorVisible(bool visible)
{
    mCursorVisible = visible;
}

bool System::IsCursorVisible() const
{
    return mCursorVisible;
}

void System::SetSecondFlag(bool flag)
{
    mSecondFlag = flag;
}

bool System::GetSecondFlag() const
{
    return mSecondFlag;
}

void System::GetFontFolders(Array<String>&)
{
}

void System::CallApplicationSlot42(Event* event)
{
    // Events reach the application only if Initialize was given one.
    if (mApplication)
    {
        mApplication->HandleEvent(event);
    }
}

float System::GetInputValueByCode(int code)
{
    // The code packs the device into bits 8 to 15 and the key into bits 0 to 7: 0x0113 reads
    // device 1, key 19.
    return GetInputValue((code >> 8) & 0xFF, code & 0xFF);
}

float System::GetInputValue(int device, int key)
{
    // Without an input state, which WinSystem creates with its window, every value reads 0.
    return mInputState ? mInputState->GetValueAt(device, key, GetApplicationTime()) : 0.0f;
}

int System::GetInputDeviceCount()
{
    return 0;
}

void System::GetMousePosition(float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    if (mInputState)
    {
        mInputState->GetMousePosition(x, y);
    }
}

void System::GetMouseMovement(float& x, float& y)
{
    x = 0.0f;
    y = 0.0f;
    if (mInputState)
    {
        mInputState->TakeMouseMovement(x, y);
    }
}

void System::SynchronizeInputClock()
{
}

void System::SetDisplayMode(const DisplayMode& mode, const FrameBufferSettings& settings)
{
    mDisplayMode = mode;
    mFrameBufferSettings = settings;
    // A depth of -1 or above 16 bits picks color format 0 and depth format 3; 16 bits or fewer
    // picks 1 and 1.
    if (mode.mBitsPerPixel == -1 || mode.mBitsPerPixel > 16)
    {
        mFrameBufferSettings.mColorFormat = 0;
        mFrameBufferSettings.mDepthFormat = 3;
    }
    else
    {
        mFrameBufferSettings.mColorFormat = 1;
        mFrameBufferSettings.mDepthFormat = 1;
    }
    mFrameBufferSettings.mFullscreen = mode.mFullscreen ? 1 : 0;
    mFrameBufferSettings.mRefreshRate = mode.mRefreshRate;
    mFrameBufferSettings.mWidth = mode.mWidth;
    mFrameBufferSettings.mHeight = mode.mHeight;
    // Without a ratio it is derived from the size, 1280x1024 giving 1.25; a zero height leaves it
    // 0.
    if (mDisplayMode.mScreenRatio == 0.0f && mDisplayMode.mHeight != 0)
    {
        mDisplayMode.mScreenRatio = static_cast<float>(mDisplayMode.mWidth) / static_cast<float>(mDisplayMode.mHeight);
    }
    LogInfo("Setting display mode %dx%d, %dbpp, %dHz, fullscreen=%d, screenratio=%f", mDisplayMode.mWidth,
        mDisplayMode.mHeight, mDisplayMode.mBitsPerPixel, mDisplayMode.mRefreshRate, mDisplayMode.mFullscreen ? 1 : 0,
        static_cast<double>(mDisplayMode.mScreenRatio));
    // The listener reached is the singleton's, not necessarily this object's.
    System* singleton = GetSingleton();
    if (singleton && singleton->mDisplayListener)
    {
        singleton->mDisplayListener->SetScreenRatio(GetScreenRatio());
    }
}

void System::GetDisplayMode(DisplayMode& mode, FrameBufferSettings& settings) const
{
    mode = mDisplayMode;
    settings = mFrameBufferSettings;
}

void System::SetDisplayListener(DisplayListener* listener)
{
    // Takes ownership of the listener and deletes the one it replaces; passing the current one
    // again does nothing.
    if (listener != mDisplayListener)
    {
        delete mDisplayListener;
        mDisplayListener = listener;
    }
}

}
