#pragma once

#include "platform/Window.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Platform
{

// What a progress window shows, and where.
struct ProgressWindowLayout
{
    // WM_CLASS (name and class) and the title, UTF-8.
    std::string mClassName;
    std::string mTitle;
    // The client area, which keeps its size.
    int mWidth = 0;
    int mHeight = 0;
    // At (mX, mY) of the screen when placed, else where the window manager puts it.
    bool mPlaced = false;
    int mX = 0;
    int mY = 0;
    ControlRectangle mTitleText;
    ControlRectangle mBar;
    ControlRectangle mStatusText;
    // Only with a button.
    bool mWithButton = false;
    ControlRectangle mButton;
    ControlFont mFont;
    // Drawn at the top left: RGB rows (3 bytes a pixel); empty for none.
    std::vector<std::uint8_t> mPicture;
    int mPictureWidth = 0;
    int mPictureHeight = 0;
};

// What the user did since the last look.
struct ProgressWindowInput
{
    // Clicks on the button, and presses of Return or Space while the window has
    // the keyboard.
    int mButtonPresses = 0;
    // The window manager's close button.
    bool mCloseRequested = false;
    // Events the display sent, of any kind.
    int mEvents = 0;
};

// A small window on the X11 display with a title text, a progress bar, a status
// text and one button over an optional picture, on a display connection of its
// own. One thread, its owner, connects, creates, waits, processes and closes it;
// the texts, the bar and the visibility may be set from any thread: they are kept
// under a lock and the owner is woken to draw them, so that no other thread ever
// calls the display. The bar is filled to a percentage, or animated (marquee).
// Without a display, Connect fails and nothing else does anything.
class ProgressWindow
{
public:
    ProgressWindow();
    // The owner must have closed the window.
    ~ProgressWindow();
    ProgressWindow(const ProgressWindow&) = delete;
    ProgressWindow& operator=(const ProgressWindow&) = delete;

    // ---- the owner's ----
    // Connects to the display DISPLAY names; false without one.
    bool Connect();
    // The desktop's free area (left, top, width, height) as the root window's
    // _NET_WORKAREA gives it; false while unconnected or when it gives none.
    bool GetWorkArea(int& left, int& top, int& width, int& height) const;
    // Makes the window, hidden, with empty texts and an empty bar; false when it
    // cannot be made.
    bool Create(const ProgressWindowLayout& layout);
    // Returns once the display has sent something, a setter changed something,
    // the animation's next frame is due, or the time has passed.
    void Wait(int milliseconds);
    // Draws what changed, handles what the display sent and animates the bar;
    // nothing while there is no window.
    ProgressWindowInput ProcessEvents();
    // Destroys the window and closes the connection.
    void Close();
    bool IsOpen() const;

    // ---- any thread's ----
    // Texts are UTF-8.
    void SetTitleText(const std::string& text);
    void SetStatusText(const std::string& text);
    void SetButtonLabel(const std::string& text);
    // Fills the bar to the percentage (0 to 100) and stops the animation.
    void SetBarPosition(int percent);
    void SetMarquee();
    void SetVisible(bool visible);
    // Ends a Wait of the owner's at once.
    void Wake();
    // The window's id on the display, for boxes that belong to it; 0 without one.
    unsigned long GetNativeId() const { return mNativeId; }

private:
    // What the window shows.
    struct Shown
    {
        std::string mTitleText;
        std::string mStatusText;
        std::string mButtonLabel;
        int mBarPercent = 0;
        bool mMarquee = false;
        bool mVisible = false;

        bool operator==(const Shown&) const = default;
    };
    struct Native;

    // The owner's drawing of what the setters asked for.
    void Apply(const Shown& wanted);

    std::mutex mLock;
    Shown mWanted;
    int mWakeDescriptor = -1;
    std::atomic<unsigned long> mNativeId{0};
    std::unique_ptr<Native> mNative;
};

}
