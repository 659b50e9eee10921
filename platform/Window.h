#pragma once

#include "platform/WinConstants.h"

#include <cstdint>
#include <string>
#include <vector>

// Windows, their controls and their messages. Every window is a record with a
// position, a client size, a title, a visibility and a cursor, and messages go
// through one process-wide queue. Without a display (see Display.h) that is all:
// nothing is drawn. With one, each top-level window is also an X11 window: the
// queue is fed from its events (keys become WM_KEYDOWN, WM_CHAR and WM_KEYUP as
// Windows' translation makes them, exposure WM_PAINT, the close button WM_CLOSE,
// a click on a button control WM_COMMAND) and controls and images are drawn.
// Window procedures see the messages a Win32 window procedure would see for the
// operations offered here.
namespace Platform
{

// 0 is no window.
using WindowHandle = std::uintptr_t;
using WindowProcedure = std::intptr_t (*)(WindowHandle window, unsigned int message, std::uintptr_t wParam,
    std::intptr_t lParam);

enum class WindowStyle
{
    // A frameless window covering the screen, without a title.
    Fullscreen,
    // A window with a caption, a system menu and a minimize box.
    Framed,
    // A small window with a dialog frame and a title, shown at once.
    Dialog
};

enum class ControlKind
{
    // Text wrapped into the control's rectangle.
    Text,
    // A push button; a click sends WM_COMMAND (id, BN_CLICKED) to the parent.
    Button
};

// The font of a control: its height in pixels, weight (400 normal) and face.
struct ControlFont
{
    int mHeight = 0;
    int mWeight = 400;
    std::string mFace;
};

// A control's place in its window's client area, in pixels.
struct ControlRectangle
{
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;

    bool Contains(int x, int y) const { return x >= mX && y >= mY && x < mX + mWidth && y < mY + mHeight; }
    bool operator==(const ControlRectangle&) const = default;
};

struct Message
{
    WindowHandle mWindow = 0;
    unsigned int mMessage = 0;
    std::uintptr_t mWParam = 0;
    std::intptr_t mLParam = 0;
};

// Registers the procedure that serves windows of the class; false when the name
// is taken.
bool RegisterWindowClass(const std::string& className, WindowProcedure procedure);
// A hidden window of a registered class at (0, 0) whose client area is width x
// height, or, for the dialog style, a visible one at (x, y); 0 when the class is
// unknown. Texts are UTF-8.
WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowStyle style, int width,
    int height);
WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowStyle style, int x, int y,
    int width, int height);
// Sends WM_DESTROY to the window's procedure, then forgets the window and its
// controls.
void DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
bool GetClientSize(WindowHandle window, int& width, int& height);
// The position of the window's top-left corner on the screen.
bool GetWindowPosition(WindowHandle window, int& x, int& y);
// Moves the window's top-left corner to (x, y) and gives its client area the
// size; false for an unknown window or an empty size.
bool MoveWindow(WindowHandle window, int x, int y, int width, int height);
// A control's text is its title.
std::string GetWindowTitle(WindowHandle window);

// SW_HIDE, SW_SHOW, SW_MINIMIZE or SW_RESTORE; answers whether the window was
// visible before. A minimised window stays visible, as on Windows.
bool ShowWindow(WindowHandle window, int command);
bool IsWindowVisible(WindowHandle window);
bool IsWindowMinimized(WindowHandle window);
// Keeps the window above the others.
void SetWindowTopmost(WindowHandle window);
// Sends WM_PAINT to a visible window's procedure at once.
void UpdateWindow(WindowHandle window);

// A control inside the parent at (x, y) of its client area; 0 when the parent is
// not a window. Controls are destroyed with their parent and take no messages of
// their own.
WindowHandle CreateControl(WindowHandle parent, ControlKind kind, const std::string& text, int x, int y, int width,
    int height, int id, const ControlFont& font);
// The parent's controls in creation order.
std::vector<WindowHandle> GetControls(WindowHandle parent);
int GetControlId(WindowHandle control);
// Draws width x height RGB pixels (3 bytes each, rows top to bottom) at (x, y) of
// the client area; the picture lasts until the next exposure, which sends WM_PAINT.
void DrawImage(WindowHandle window, int x, int y, int width, int height, const std::uint8_t* pixels);

// What a window procedure hands on for messages it does not handle itself:
// SC_CLOSE becomes WM_CLOSE, WM_CLOSE destroys the window; everything else is
// answered with 0.
std::intptr_t DefaultWindowProcedure(WindowHandle window, unsigned int message, std::uintptr_t wParam,
    std::intptr_t lParam);
// Calls the window's procedure at once; 0 when there is no such window.
std::intptr_t SendMessage(WindowHandle window, unsigned int message, std::uintptr_t wParam, std::intptr_t lParam);

void PostMessage(WindowHandle window, unsigned int message, std::uintptr_t wParam, std::intptr_t lParam);
// Queues WM_QUIT with the exit code as wParam.
void PostQuitMessage(int exitCode);
// Takes the oldest queued message, after reading what the display has sent;
// false when the queue is empty.
bool PeekMessage(Message& message);
// Hands a message to its window's procedure; 0 for WM_QUIT and unknown windows.
std::intptr_t DispatchMessage(const Message& message);

// The mouse cursor over a window: shown or hidden, and its position in client
// coordinates (outside the client area too).
void SetCursorVisible(WindowHandle window, bool visible);
bool IsCursorVisible(WindowHandle window);
void SetCursorPosition(WindowHandle window, int x, int y);
bool GetCursorPosition(WindowHandle window, int& x, int& y);

}
