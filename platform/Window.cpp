/*
 * Keeps every window and control as a record in one process-wide table, guarded by a single mutex,
 * and mirrors top-level windows as X11 windows only when a display connection exists. Handles come
 * from a counter that starts at 1 and only grows, so 0 is never issued and the ordered map also
 * lists windows in creation order. Procedures are looked up under the lock but called after it is
 * released, so a procedure may re-enter any function here, as DefaultWindowProcedure does through
 * DestroyWindow. Posted messages wait in a FIFO queue that PeekMessage drains after pumping
 * display events.
 */
#include "platform/Window.h"

#include "platform/WindowRecords.h"
#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Windows.h"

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
    int mX = 0;
    int mY = 0;
    int mWidth = 0;
    int mHeight = 0;
    bool mVisible = false;
    bool mMinimized = false;
    bool mCursorVisible = true;
    // The last position given to SetCursorPosition, which GetCursorPosition answers when the
    // display cannot be asked.
    int mCursorX = 0;
    int mCursorY = 0;
    // Controls only: their parent, kind, id and font.
    WindowHandle mParent = 0;
    ControlKind mKind = ControlKind::Text;
    int mControlId = 0;
    ControlFont mFont;
};

// Built on first use and never destroyed, so windows may be used from any
// static destructor.
struct WindowState
{
    std::mutex mLock;
    // Class names map to procedures; a name can be registered only once, because emplace keeps the
    // first entry.
    std::map<std::string, WindowProcedure> mClasses;
    std::map<WindowHandle, WindowRecord> mWindows;
    // Shared by windows and controls, so a control's handle never equals a window's.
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
    // The mutex is not recursive, so it is held only for the lookup and released before the caller
    // invokes the procedure.
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mWindows.find(window);
    return found == state.mWindows.end() ? nullptr : found->second.mProcedure;
}

// Runs the action on the window's record under the lock; false without one.
template <class Action>
bool WithRecord(WindowHandle window, Action action)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mWindows.find(window);
    if (found == state.mWindows.end())
    {
        return false;
    }
    // The action runs under the lock, so it must not call back into functions that take the lock.
    action(found->second);
    return true;
}

}

bool RegisterWindowClass(const std::string& className, WindowProcedure procedure)
{
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    // A null procedure is rejected before anything is stored; a duplicate name leaves the first
    // procedure in place and answers false.
    return procedure && state.mClasses.emplace(className, procedure).second;
}

WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowStyle style, int width,
    int height)
{
    return CreateWindow(className, title, style, 0, 0, width, height);
}

WindowHandle CreateWindow(const std::string& className, const std::string& title, WindowStyle style, int x, int y,
    int width, int height)
{
    WindowHandle window = 0;
    WindowRecord record;
    {
        WindowState& state = State();
        std::lock_guard<std::mutex> lock(state.mLock);
        auto found = state.mClasses.find(className);
        if (found == state.mClasses.end())
        {
            return 0;
        }
        record.mProcedure = found->second;
        record.mTitle = title;
        record.mX = x;
        record.mY = y;
        // Negative sizes are clamped, so a requested width of -5 is stored as 0.
        record.mWidth = width > 0 ? width : 0;
        record.mHeight = height > 0 ? height : 0;
        // Only dialogs start visible; other styles wait for ShowWindow.
        record.mVisible = style == WindowStyle::Dialog;
        window = state.mNextHandle++;
        state.mWindows.emplace(window, record);
    }
    // The record was copied into the map, so the local copy can be read here after the lock is
    // released, keeping the X11 call outside the lock.
    if (X11::GetConnection())
    {
        X11::CreateNativeWindow(window, title, style, record.mX, record.mY, record.mWidth, record.mHeight);
    }
    return window;
}

void DestroyWindow(WindowHandle window)
{
    // An unknown handle, including 0, gets neither WM_DESTROY nor a native call.
    if (!FindProcedure(window))
    {
        return;
    }
    // Sent while the record still exists, so the procedure can still query the window's size,
    // title and controls.
    SendMessage(window, WM_DESTROY, 0, 0);
    X11::DestroyNativeWindow(window);
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    for (auto i = state.mWindows.begin(); i != state.mWindows.end();)
    {
        // Removes the window and every record whose parent is the window; erase returns the next
        // iterator, so the loop stays valid while it removes entries.
        i = i->first == window || i->second.mParent == window ? state.mWindows.erase(i) : std::next(i);
    }
}

bool IsWindow(WindowHandle window)
{
    return FindProcedure(window) != nullptr;
}

bool GetClientSize(WindowHandle window, int& width, int& height)
{
    return WithRecord(window, [&](const WindowRecord& record) {
        width = record.mWidth;
        height = record.mHeight;
    });
}

bool GetWindowPosition(WindowHandle window, int& x, int& y)
{
    return WithRecord(window, [&](const WindowRecord& record) {
        x = record.mX;
        y = record.mY;
    });
}

bool MoveWindow(WindowHandle window, int x, int y, int width, int height)
{
    // Checked before the record is touched, so a rejected call leaves both the record and the
    // native window unchanged.
    if (width <= 0 || height <= 0)
    {
        return false;
    }
    const bool known = WithRecord(window, [&](WindowRecord& record) {
        record.mX = x;
        record.mY = y;
        record.mWidth = width;
        record.mHeight = height;
    });
    if (known)
    {
        X11::MoveNativeWindow(window, x, y, width, height);
    }
    return known;
}

std::string GetWindowTitle(WindowHandle window)
{
    std::string title;
    WithRecord(window, [&](const WindowRecord& record) { title = record.mTitle; });
    return title;
}

bool ShowWindow(WindowHandle window, int command)
{
    bool wasVisible = false;
    const bool known = WithRecord(window, [&](WindowRecord& record) {
        wasVisible = record.mVisible;
        // Every command except SW_HIDE counts as visible; only SW_MINIMIZE sets the minimised
        // flag, so SW_SHOW or SW_RESTORE clears it.
        record.mVisible = command != SW_HIDE;
        record.mMinimized = command == SW_MINIMIZE;
    });
    if (known)
    {
        X11::ShowNativeWindow(window, command);
    }
    // False for an unknown window as well, because wasVisible keeps its initial value.
    return wasVisible;
}

bool IsWindowVisible(WindowHandle window)
{
    bool visible = false;
    WithRecord(window, [&](const WindowRecord& record) { visible = record.mVisible; });
    return visible;
}

bool IsWindowMinimized(WindowHandle window)
{
    bool minimized = false;
    WithRecord(window, [&](const WindowRecord& record) { minimized = record.mMinimized; });
    return minimized;
}

void SetWindowTopmost(WindowHandle window)
{
    X11::SetNativeTopmost(window);
}

void UpdateWindow(WindowHandle window)
{
    if (IsWindowVisible(window))
    {
        SendMessage(window, WM_PAINT, 0, 0);
    }
}

WindowHandle CreateControl(WindowHandle parent, ControlKind kind, const std::string& text, int x, int y, int width,
    int height, int id, const ControlFont& font)
{
    WindowState& state = State();
    // One lock covers both the parent check and the insertion, so the parent cannot be destroyed
    // in between; controls get no native window here.
    std::lock_guard<std::mutex> lock(state.mLock);
    auto found = state.mWindows.find(parent);
    if (found == state.mWindows.end())
    {
        return 0;
    }
    WindowRecord record;
    // A control's messages go to nobody: the default procedure answers them.
    record.mProcedure = &DefaultWindowProcedure;
    record.mTitle = text;
    record.mX = x;
    record.mY = y;
    record.mWidth = width;
    record.mHeight = height;
    record.mVisible = true;
    record.mParent = parent;
    record.mKind = kind;
    record.mControlId = id;
    record.mFont = font;
    const WindowHandle control = state.mNextHandle++;
    state.mWindows.emplace(control, record);
    return control;
}

std::vector<WindowHandle> GetControls(WindowHandle parent)
{
    std::vector<WindowHandle> controls;
    // Creation order follows from ListControls walking the handle-ordered map.
    for (const Internal::ControlInfo& control : Internal::ListControls(parent))
    {
        controls.push_back(control.mHandle);
    }
    return controls;
}

int GetControlId(WindowHandle control)
{
    int id = 0;
    WithRecord(control, [&](const WindowRecord& record) { id = record.mControlId; });
    return id;
}

void DrawImage(WindowHandle window, int x, int y, int width, int height, const std::uint8_t* pixels)
{
    if (pixels && width > 0 && height > 0)
    {
        X11::DrawNativeImage(window, x, y, width, height, pixels);
    }
}

std::intptr_t DefaultWindowProcedure(WindowHandle window, unsigned int message, std::uintptr_t wParam, std::intptr_t)
{
    // The low four bits of an SC_ code are masked off, so 0xF061 still matches SC_CLOSE (0xF060).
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
    // The code travels through the unsigned wParam, so -1 arrives as the all-ones value and must
    // be cast back to int to recover it.
    PostMessage(0, WM_QUIT, static_cast<std::uintptr_t>(exitCode), 0);
}

bool PeekMessage(Message& message)
{
    // Called before the lock is taken, so events that arrived since the last call can join the
    // queue before the oldest message is taken.
    X11::PumpEvents();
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
        // WM_QUIT is addressed to window 0 and is never handed to a procedure; the loop reads the
        // exit code from the message itself.
        return 0;
    }
    return SendMessage(message.mWindow, message.mMessage, message.mWParam, message.mLParam);
}

void SetCursorVisible(WindowHandle window, bool visible)
{
    if (WithRecord(window, [&](WindowRecord& record) { record.mCursorVisible = visible; }))
    {
        X11::SetNativeCursorVisible(window, visible);
    }
}

bool IsCursorVisible(WindowHandle window)
{
    bool visible = false;
    WithRecord(window, [&](const WindowRecord& record) { visible = record.mCursorVisible; });
    return visible;
}

void SetCursorPosition(WindowHandle window, int x, int y)
{
    if (WithRecord(window, [&](WindowRecord& record) {
            record.mCursorX = x;
            record.mCursorY = y;
        }))
    {
        X11::WarpNativeCursor(window, x, y);
    }
}

bool GetCursorPosition(WindowHandle window, int& x, int& y)
{
    // The display's live position takes precedence; the recorded position is used only when there
    // is no display or the query fails.
    if (X11::QueryNativeCursor(window, x, y))
    {
        return true;
    }
    return WithRecord(window, [&](const WindowRecord& record) {
        x = record.mCursorX;
        y = record.mCursorY;
    });
}

namespace Internal
{

std::vector<ControlInfo> ListControls(WindowHandle parent)
{
    std::vector<ControlInfo> controls;
    WindowState& state = State();
    std::lock_guard<std::mutex> lock(state.mLock);
    for (const auto& [handle, record] : state.mWindows)
    {
        // Parent 0 would otherwise match every top-level window, so it yields an empty list.
        if (parent != 0 && record.mParent == parent)
        {
            controls.push_back(ControlInfo{handle, record.mKind, record.mTitle, record.mX, record.mY, record.mWidth,
                record.mHeight, record.mControlId, record.mFont});
        }
    }
    return controls;
}

void SetWindowGeometry(WindowHandle window, int x, int y, int width, int height)
{
    // Neither validates the size nor calls back into X11, because the display itself reported
    // these values.
    WithRecord(window, [&](WindowRecord& record) {
        record.mX = x;
        record.mY = y;
        record.mWidth = width;
        record.mHeight = height;
    });
}

}

}
