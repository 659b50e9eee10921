#pragma once

#include "platform/Window.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

typedef struct _XftFont XftFont;
typedef struct _XftDraw XftDraw;

// Inside the platform layer only: the small drawing layer the windows with
// controls share (the continue-game window, the progress window, message boxes).
namespace Platform::X11
{

struct Colour
{
    std::uint8_t mRed = 0;
    std::uint8_t mGreen = 0;
    std::uint8_t mBlue = 0;
};

// The face of windows, buttons and boxes, and their text.
inline constexpr Colour FaceColour{0xF0, 0xF0, 0xF0};
inline constexpr Colour TextColour{0x00, 0x00, 0x00};

enum class ButtonLook
{
    Normal,
    // The pointer is over the button.
    Hover,
    // The left button went down on it and the pointer is still over it.
    Pressed
};

// Draws controls into windows and pixmaps of the default visual of one
// connection, with antialiased text through Xft (a font's height is its
// character cell, as a Windows font height gives it). Used by one thread at a
// time; fonts are opened on first use and closed with the painter, which goes
// before its connection closes.
class Painter
{
public:
    explicit Painter(::Display* display);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    unsigned long PixelOf(Colour colour) const;
    // A graphics context for the default depth, for shapes of the caller's own.
    GC GetGc() const { return mGc; }

    void Fill(Drawable target, const ControlRectangle& area, Colour colour);
    // UTF-8 text from the area's top left, broken at blanks into lines no wider
    // than the area (a longer word keeps a line of its own) and at line ends,
    // clipped to the area.
    void DrawText(Drawable target, const ControlRectangle& area, const std::string& text, const ControlFont& font,
        Colour colour);
    // The width of the widest line and the height of all lines, broken as DrawText
    // breaks them for the width.
    void MeasureText(const std::string& text, const ControlFont& font, int width, int& usedWidth, int& usedHeight);
    // A push button with its label centred; focus shows as a second border.
    void DrawButton(Drawable target, const ControlRectangle& area, const std::string& label, const ControlFont& font,
        ButtonLook look, bool focused);
    // A progress bar filled to the percentage (0 to 100).
    void DrawBar(Drawable target, const ControlRectangle& area, int percent);
    // A progress bar whose block has gone the phase (0 to 1) of its way across.
    void DrawMarquee(Drawable target, const ControlRectangle& area, double phase);
    // width x height RGB pixels (3 bytes each, rows top to bottom) at (x, y).
    void DrawPicture(Drawable target, int x, int y, int width, int height, const std::uint8_t* pixels);

private:
    // These run under the Xft lock.
    XftFont* FontOf(const ControlFont& font);
    XftDraw* DrawOn(Drawable target);
    int TextWidth(XftFont* font, const std::string& text) const;
    std::vector<std::string> WrapText(XftFont* font, const std::string& text, int width) const;
    void DrawFrame(Drawable target, const ControlRectangle& area, Colour colour);

    ::Display* mDisplay;
    GC mGc;
    XftDraw* mDraw = nullptr;
    std::map<std::pair<std::string, int>, XftFont*> mFonts;
};

}
