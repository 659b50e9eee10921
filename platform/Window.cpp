#include "platform/Window.h"

#include <deque>
#include <map>
#include <mutex>

namespace Platform
{

namespace
{

struct WindowRecord
{
    WindowProcedure mProcedure = nullptr;
    std::string mTitle;
    int mWidth = 0;
    int mHeight = 0;
    bool mCursorVisible = true;
    int mCursorX = 0;
    int mCursorY = 0;
};

// Built on first use and never destroyed, so windows may be used from any
// static destructor.
struct WindowState
{
    std::mutex mLock;
    std::map<std::string, WindowProcedure> mClasses;
    std::map<WindowHandle, WindowRecord> mWindows;
    WindowHandle mNextHandle = 1;
    std::deque<Message> mQueue;
};

WindowState& State()
{
    static WindowState* sState = new WindowState;
    return *sState;
}

// The window's procedure, or null; read under the lock and called outside it, so
// that procedures may use every function here.
WindowProcedure FindProcedure(WindowHandle window)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mWindows.find(window);
    return found == state.mWindows.end() ? nullptr : found->second.mProcedure;
}

}

bool RegisterWindowClass(const std::string& className, WindowProcedure procedure)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    return procedure && state.mClasses.emplace(className, procedure).second;
}

WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowStyle, int width, int height)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mClasses.find(className);
    if (found == state.mClasses.end())
    {
        return 0;
    }
    WindowRecord record;
    record.mProcedure = found->second;
    record.mTitle = title;
    record.mWidth = width > 0 ? width : 0;
    record.mHeight = height > 0 ? height : 0;
    const WindowHandle window = state.mNextHandle++;
    state.mWindows.emplace(window, record);
    return window;
}

void DestroyWindow(WindowHandle window)
{
    if (!FindProcedure(window))
    {
        return;
    }
    SendMessage(window, WM_DESTROY, 0, 0);
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    state.mWindows.erase(window);
}

bool IsWindow(WindowHandle window)
{
    return FindProcedure(window) != nullptr;
}

bool GetClientSize(WindowHandle window, int& width, int& height)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mWindows.find(window);
    if (found == state.mWindows.end())
    {
        return false;
    }
    width = found->second.mWidth;
    height = found->second.mHeight;
    return true;
}

std::string GetWindowTitle(WindowHandle window)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mWindows.find(window);
    return found == state.mWindows.end() ? std::string() : found->second.mTitle;
}

std::intptr_t DefaultWindowProcedure(WindowHandle window, unsigned int message, std::uintptr_t wParam, std::intptr_t)
{
    if (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE)
    {
        SendMessage(window, WM_CLOSE, 0, 0);
    }
    else if (message == WM_CLOSE)
    {
        DestroyWindow(window);
    }
    return 0;
}

std::intptr_t SendMessage(WindowHandle window, unsigned int message, std::uintptr_t wParam, std::intptr_t lParam)
{
    WindowProcedure procedure = FindProcedure(window);
    return procedure ? procedure(window, message, wParam, lParam) : 0;
}

void PostMessage(WindowHandle window, unsigned int message, std::uintptr_t wParam, std::intptr_t lParam)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    state.mQueue.push_back(Message{window, message, wParam, lParam});
}

void PostQuitMessage(int exitCode)
{
    PostMessage(0, WM_QUIT, static_cast<std::uintptr_t>(exitCode), 0);
}

bool PeekMessage(Message& message)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    if (state.mQueue.empty())
    {
        return false;
    }
    message = state.mQueue.front();
    state.mQueue.pop_front();
    return true;
}

std::intptr_t DispatchMessage(const Message& message)
{
    if (message.mMessage == WM_QUIT)
    {
        return 0;
    }
    return SendMessage(message.mWindow, message.mMessage, message.mWParam, message.mLParam);
}

void SetCursorVisible(WindowHandle window, bool visible)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mWindows.find(window);
    if (found != state.mWindows.end())
    {
        found->second.mCursorVisible = visible;
    }
}

bool IsCursorVisible(WindowHandle window)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mWindows.find(window);
    return found != state.mWindows.end() && found->second.mCursorVisible;
}

void SetCursorPosition(WindowHandle window, int x, int y)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mWindows.find(window);
    if (found != state.mWindows.end())
    {
        found->second.mCursorX = x;
        found->second.mCursorY = y;
    }
}

bool GetCursorPosition(WindowHandle window, int& x, int& y)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mWindows.find(window);
    if (found == state.mWindows.end())
    {
        return false;
    }
    x = found->second.mCursorX;
    y = found->second.mCursorY;
    return true;
}

}
