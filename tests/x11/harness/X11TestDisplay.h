#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The test's own connection to an X server: it acts as the user (real key and
// button events through the XTest extension, a window that takes the focus),
// adds screen modes and reads what the screen shows.
class X11TestDisplay
{
public:
    explicit X11TestDisplay(const std::string& name);
    ~X11TestDisplay();
    X11TestDisplay(const X11TestDisplay&) = delete;
    X11TestDisplay& operator=(const X11TestDisplay&) = delete;

    bool IsOpen() const { return mDisplay != nullptr; }

    // A key by its symbol's name ("a", "Right", "space").
    void Key(const char* symbol, bool pressed);
    void MovePointerTo(int x, int y);
    void MovePointerBy(int dx, int dy);
    // 1 left, 2 middle, 3 right.
    void Button(unsigned int button, bool pressed);
    // Gives the keyboard focus to a window of this connection.
    void TakeFocus();

    // Adds a mode of the size and refresh rate to the screen's output.
    void AddMode(int width, int height, int refreshRate);
    // The output's current mode as "<width>x<height>".
    std::string GetCurrentMode();
    // Switches the output to a mode of that size, as a user would.
    void SetMode(int width, int height);
    // Whether RENDER answers with the picture format of the screen's visual.
    bool FindsRenderFormat();
    // The colour of a window's pixel as 0xRRGGBB.
    std::uint32_t GetPixel(unsigned long window, int x, int y);
    // The colours of a rectangle of a window's pixels, row by row.
    std::vector<std::uint32_t> GetPixels(unsigned long window, int x, int y, int width, int height);

    // The top-level windows whose WM_CLASS class is the name, or whose
    // _NET_WM_NAME is the title, bottom first.
    std::vector<unsigned long> FindWindowsOfClass(const std::string& className);
    std::vector<unsigned long> FindWindowsNamed(const std::string& title);
    std::string GetClass(unsigned long window);
    std::string GetTitle(unsigned long window);
    // The window that WM_TRANSIENT_FOR names; 0 for none.
    unsigned long GetOwner(unsigned long window);
    // The window's place on the screen and its size; false when it is gone.
    bool GetPlace(unsigned long window, int& x, int& y, int& width, int& height);
    bool HasFocus(unsigned long window);
    // Mapped, with every ancestor mapped.
    bool IsShown(unsigned long window);
    // Publishes the free area of the desktop on the root, as a window manager does.
    void SetWorkArea(int left, int top, int width, int height);
    // Moves a top-level window, as the user drags it.
    void Move(unsigned long window, int x, int y);
    // Asks the window to close, as a window manager's close button does.
    void Close(unsigned long window);
    // While grabbed, the server answers this connection only, as it does for a
    // client that grabs it (a screen locker, say); the others wait.
    void GrabServer(bool grabbed);

private:
    // Waits until the server has handled every request.
    void Sync();

    void* mDisplay = nullptr;
    unsigned long mFocusWindow = 0;
};
