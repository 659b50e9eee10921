#pragma once

#include <cstdint>
#include <string>

// Windows and their messages. This is the headless backend: windows are records
// with a client size, a title and a cursor, messages go through one process-wide
// queue, and nothing is drawn. Window procedures see the messages a Win32 window
// procedure would see for the operations offered here.
namespace Platform
{

// Win32 message codes and system commands the engine relies on.
constexpr unsigned int WM_DESTROY = 0x0002;
constexpr unsigned int WM_CLOSE = 0x0010;
constexpr unsigned int WM_QUIT = 0x0012;
constexpr unsigned int WM_ERASEBKGND = 0x0014;
constexpr unsigned int WM_KEYDOWN = 0x0100;
constexpr unsigned int WM_KEYUP = 0x0101;
constexpr unsigned int WM_CHAR = 0x0102;
constexpr unsigned int WM_SYSCOMMAND = 0x0112;

constexpr unsigned int SC_CLOSE = 0xF060;
constexpr unsigned int SC_NEXTWINDOW = 0xF040;
constexpr unsigned int SC_PREVWINDOW = 0xF050;
constexpr unsigned int SC_KEYMENU = 0xF100;
constexpr unsigned int SC_TASKLIST = 0xF130;
constexpr unsigned int SC_SCREENSAVE = 0xF140;
constexpr unsigned int SC_HOTKEY = 0xF150;
constexpr unsigned int SC_MONITORPOWER = 0xF170;
constexpr unsigned int SC_CONTEXTHELP = 0xF180;

// 0 is no window.
using WindowHandle = std::uintptr_t;
using WindowProcedure = std::intptr_t (*)(WindowHandle window, unsigned int message, std::uintptr_t wParam,
    std::intptr_t lParam);

enum class WindowStyle
{
    // A frameless window covering the screen, without a title.
    Fullscreen,
    // A window with a caption, a system menu and a minimize box.
    Framed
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
// A window of a registered class whose client area is width x height; 0 when the
// class is unknown. Texts are UTF-8.
WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowStyle style, int width,
    int height);
// Sends WM_DESTROY to the window's procedure, then forgets the window.
void DestroyWindow(WindowHandle window);
bool IsWindow(WindowHandle window);
bool GetClientSize(WindowHandle window, int& width, int& height);
std::string GetWindowTitle(WindowHandle window);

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
// Takes the oldest queued message; false when the queue is empty.
bool PeekMessage(Message& message);
// Hands a message to its window's procedure; 0 for WM_QUIT and unknown windows.
std::intptr_t DispatchMessage(const Message& message);

// The mouse cursor over a window: shown or hidden, and its position in client
// coordinates.
void SetCursorVisible(WindowHandle window, bool visible);
bool IsCursorVisible(WindowHandle window);
void SetCursorPosition(WindowHandle window, int x, int y);
bool GetCursorPosition(WindowHandle window, int& x, int& y);

}
