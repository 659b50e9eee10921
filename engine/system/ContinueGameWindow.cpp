/*
 * Builds and shows a small dialog through the platform layer, with its texts taken from the
 * system's text table. Constructing an object makes it the one gsCurrent names, and the static
 * WindowProc handles messages only for that object's window, painting the picture and turning a
 * button click into restoring the game. Show creates the window; Close and the destructor tear it
 * down.
 */
#include "system/ContinueGameWindow.h"

#include "foundation/application/CommandLine.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "foundation/application/TextTable.h"
#include "platform/Display.h"
#include "system/PictureInterface.h"
#include "system/WideText.h"

#include <memory>

namespace Wm3
{

namespace
{

ContinueGameWindow* gsCurrent = nullptr;

// An empty string when there is no system or no text table.
std::string Text(const char* key)
{
    std::u16string text;
    System* system = System::GetSingleton();
    if (system && system->GetTextTable())
    {
        system->GetTextTable()->GetText(text, key);
    }
    return ToUtf8(text);
}

}

ContinueGameWindow::ContinueGameWindow(const char* picturePath, CommandLine* commandLine)
    : mPicturePath(picturePath ? picturePath : ""), mHasPicturePath(picturePath && *picturePath)
{
    if (commandLine)
    {
        String game;
        String edition;
        commandLine->GetOption("game", game, 0);
        commandLine->GetOption("edition", edition, 0);
        mClassName += u"-" + ToWide(game) + u"-" + ToWide(edition);
    }
    // The newest window replaces any earlier one as the target of WindowProc.
    gsCurrent = this;
}

ContinueGameWindow::~ContinueGameWindow()
{
    // Deleting an older window does not clear the pointer to a newer one.
    if (gsCurrent == this)
    {
        gsCurrent = nullptr;
    }
    Close();
}

bool ContinueGameWindow::Show()
{
    if (!mRegistered)
    {
        LogDebug("Registering Class");
        if (!Platform::RegisterWindowClass(ToUtf8(mClassName), &ContinueGameWindow::WindowProc))
        {
            LogWarning("Could not register ContinueGame Window");
        }
        // Set even when registration failed, so it is tried only once per object.
        mRegistered = true;
    }
    if (mHasPicturePath)
    {
        LoadPicture();
    }
    // Without a work area the window goes to the screen's top left corner.
    int left = 0;
    int top = 0;
    int right = Width;
    int bottom = Height;
    Platform::GetWorkArea(left, top, right, bottom);
    mWindow = Platform::CreateWindow(ToUtf8(mClassName), Text("windowtitle"), Platform::WindowStyle::Dialog,
        GetLeftEdge(left, top, right, bottom), 0, Width, Height);
    CreateControls();
    Platform::SetWindowTopmost(mWindow);
    Platform::ShowWindow(mWindow, Platform::SW_SHOW);
    Platform::UpdateWindow(mWindow);
    return true;
}

void ContinueGameWindow::Close()
{
    mChildren.SetQuantity(0);
    if (mWindow)
    {
        const Platform::WindowHandle window = mWindow;
        // Cleared before destroying, so messages sent during destruction no longer match and get
        // the default handling, and a second Close does nothing.
        mWindow = 0;
        Platform::DestroyWindow(window);
    }
}

int ContinueGameWindow::GetLeftEdge(int left, int top, int right, int bottom)
{
    // For a work area 0,0,3840,1080 the width 3840 exceeds 2160, so only its left half counts and
    // the left edge is 1920 - 320 = 1600; for 0,0,1920,1080 it is also 1600.
    if (right - left > 2 * (bottom - top))
    {
        right = left + (right - left) / 2;
    }
    return right - Width;
}

void ContinueGameWindow::LoadPicture()
{
    System* system = System::GetSingleton();
    std::unique_ptr<PictureInterface> picture(
        PictureInterface::Load(mPicturePath.GetText(), system ? system->GetFileLocator() : nullptr, 3));
    if (!picture || !picture->GetData() || picture->GetWidth() <= 0 || picture->GetHeight() <= 0)
    {
        return;
    }
    mPictureWidth = picture->GetWidth();
    mPictureHeight = picture->GetHeight();
    const std::uint8_t* data = picture->GetData();
    const std::size_t pixels = static_cast<std::size_t>(mPictureWidth) * static_cast<std::size_t>(mPictureHeight);
    // Copies three bytes per pixel; the picture object is released when this function returns.
    mPicture.assign(data, data + pixels * 3);
}

void ContinueGameWindow::CreateControls()
{
    int clientWidth = Width;
    int clientHeight = Height;
    Platform::GetClientSize(mWindow, clientWidth, clientHeight);
    const Platform::ControlFont font{15, 400, "Arial"};
    mChildren.Append(Platform::CreateControl(mWindow, Platform::ControlKind::Text, Text("continue_game_text"), 160, 20,
        160, 100, 0, font));
    // With a client width of 320 the unit is 10, giving a 140 by 30 button centred horizontally,
    // its top 40 pixels above the bottom edge.
    const int unit = clientWidth / 32;
    mChildren.Append(Platform::CreateControl(mWindow, Platform::ControlKind::Button, Text("continue_game_button"),
        clientWidth / 2 - 7 * unit, clientHeight - 4 * unit, 14 * unit, 3 * unit, ButtonId, font));
}

std::intptr_t ContinueGameWindow::WindowProc(Platform::WindowHandle window, unsigned int message,
    std::uintptr_t wParam, std::intptr_t lParam)
{
    ContinueGameWindow* current = gsCurrent;
    if (!current || current->mWindow != window)
    {
        // Messages for other windows, or when no window is current, get the default handling.
        return Platform::DefaultWindowProcedure(window, message, wParam, lParam);
    }
    switch (message)
    {
    case Platform::WM_PAINT:
        if (current->mPictureWidth > 0)
        {
            int clientWidth = Width;
            int clientHeight = Height;
            Platform::GetClientSize(window, clientWidth, clientHeight);
            // The picture is centred on the point a quarter of the window's width across and half
            // the client height down.
            Platform::DrawImage(window, Width / 4 - current->mPictureWidth / 2,
                clientHeight / 2 - current->mPictureHeight / 2, current->mPictureWidth, current->mPictureHeight,
                current->mPicture.data());
        }
        return 0;
    case Platform::WM_COMMAND:
        // The button restores the game's window, which deletes this one.
        if (((wParam >> 16) & 0xFFFF) == Platform::BN_CLICKED && (wParam & 0xFFFF) == ButtonId)
        {
            if (System* system = System::GetSingleton())
            {
                system->SetMinimized(false);
            }
        }
        return 0;
    default:
        return Platform::DefaultWindowProcedure(window, message, wParam, lParam);
    }
}

}
