#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Wm3
{

class CommandLine;

// The small always-on-top window that offers to continue the game while its
// window is minimised: a picture, the text "continue_game_text" and a button with
// "continue_game_button" of the system's text table. The button restores the
// game's window, which closes and deletes this one. One process-wide pointer
// names the current window; its procedure answers for that window.
class ContinueGameWindow
{
public:
    static constexpr int Width = 320;
    static constexpr int Height = 200;
    static constexpr int ButtonId = 100;

    // An empty path means no picture. With a command line the class name
    // "QuorvistaContinueGame" gets "-", the option "game", "-" and the option
    // "edition" appended (empty values still give their "-").
    ContinueGameWindow(const char* picturePath, CommandLine* commandLine);
    ContinueGameWindow(const ContinueGameWindow&) = delete;
    ContinueGameWindow& operator=(const ContinueGameWindow&) = delete;
    virtual ~ContinueGameWindow();

    // Registers the class, reads the picture through the system's search path,
    // and shows the window at the top right of the work area with its controls.
    // Answers true.
    virtual bool Show();
    // Forgets the controls and destroys the window.
    void Close();

    static std::intptr_t WindowProc(Platform::WindowHandle window, unsigned int message, std::uintptr_t wParam,
        std::intptr_t lParam);
    // The window's left edge for a work area: its right edge minus the width, where
    // a work area more than twice as wide as high counts only its left half.
    static int GetLeftEdge(int left, int top, int right, int bottom);

    const std::u16string& GetClassName() const { return mClassName; }
    Platform::WindowHandle GetWindow() const { return mWindow; }
    bool HasPicture() const { return mPictureWidth > 0; }

private:
    void LoadPicture();
    void CreateControls();

    std::u16string mClassName = u"QuorvistaContinueGame";
    String mPicturePath;
    bool mHasPicturePath;
    bool mRegistered = false;
    Platform::WindowHandle mWindow = 0;
    Array<Platform::WindowHandle> mChildren{0, 1};
    // The picture as RGB rows.
    std::vector<std::uint8_t> mPicture;
    int mPictureWidth = 0;
    int mPictureHeight = 0;
};

}
