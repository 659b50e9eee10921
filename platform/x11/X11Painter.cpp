/*
 * Draws the pieces of simple controls (filled areas, one-pixel frames, wrapped text, push buttons,
 * progress bars, a moving marquee block and RGB pictures) into drawables of the connection's
 * default visual. Colours become pixels by scaling each channel into the default visual's masks,
 * and all shapes go through one GC whose foreground is set on each call. Text goes through Xft:
 * one XftDraw is pointed at whatever drawable is being drawn on, and fonts are cached by face,
 * size and weight. Every Xft step runs while XftLock() is held, and each text call sets its clip
 * and then clears it, because the XftDraw is shared by all calls. DrawText and MeasureText break
 * lines with the same WrapText, so a measured size matches what is drawn.
 */
#include "platform/x11/X11Painter.h"

#include "platform/x11/X11Connection.h"

#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace Platform::X11
{

namespace
{

constexpr Colour ButtonFace{0xE1, 0xE1, 0xE1};
constexpr Colour ButtonBorder{0xAD, 0xAD, 0xAD};
constexpr Colour HoverFace{0xE5, 0xF1, 0xFB};
constexpr Colour HoverBorder{0x00, 0x78, 0xD7};
constexpr Colour PressedFace{0xCC, 0xE4, 0xF7};
constexpr Colour PressedBorder{0x00, 0x54, 0x99};
constexpr Colour FocusBorder{0x00, 0x78, 0xD7};
constexpr Colour BarBorder{0xBC, 0xBC, 0xBC};
constexpr Colour BarTrack{0xE6, 0xE6, 0xE6};
constexpr Colour BarFill{0x06, 0xB0, 0x25};

// Shrinks the area by the margin on every side and clamps the size at zero, e.g. a width of 3 with
// a margin of 2 gives 0 rather than -1, so Fill and DrawFrame then skip it.
ControlRectangle Inside(const ControlRectangle& area, int margin)
{
    return {area.mX + margin, area.mY + margin, std::max(area.mWidth - 2 * margin, 0),
        std::max(area.mHeight - 2 * margin, 0)};
}

// A colour for Xft, freed when it goes.
class TextPaint
{
public:
    // XRender channels are 16 bits: multiplying by 257 maps 0xFF to 0xFFFF and 0x80 to 0x8080.
    // Alpha is fully opaque.
    TextPaint(::Display* display, Colour colour)
        : mDisplay(display)
    {
        const XRenderColor value{static_cast<unsigned short>(colour.mRed * 257),
            static_cast<unsigned short>(colour.mGreen * 257), static_cast<unsigned short>(colour.mBlue * 257), 0xFFFF};
        mAllocated = XftColorAllocValue(mDisplay, Visual(), Colormap(), &value, &mColour);
    }
    ~TextPaint()
    {
        if (mAllocated)
        {
            XftColorFree(mDisplay, Visual(), Colormap(), &mColour);
        }
    }
    TextPaint(const TextPaint&) = delete;
    TextPaint& operator=(const TextPaint&) = delete;

    // Null when allocation failed; the drawing calls check this and draw no text.
    const XftColor* Get() const { return mAllocated ? &mColour : nullptr; }

private:
    ::Visual* Visual() const { return DefaultVisual(mDisplay, DefaultScreen(mDisplay)); }
    ::Colormap Colormap() const { return DefaultColormap(mDisplay, DefaultScreen(mDisplay)); }

    ::Display* mDisplay;
    XftColor mColour{};
    bool mAllocated = false;
};

}

// The GC is made on the root window, so it serves any drawable of the default depth on this
// screen.
Painter::Painter(::Display* display)
    : mDisplay(display), mGc(XCreateGC(display, DefaultRootWindow(display), 0, nullptr))
{
}

Painter::~Painter()
{
    // Fonts are closed under the same lock their other Xft calls use. Entries that failed to open
    // are cached as null and are skipped here.
    std::lock_guard<std::mutex> lock(XftLock());
    for (const auto& [key, font] : mFonts)
    {
        if (font)
        {
            XftFontClose(mDisplay, font);
        }
    }
    if (mDraw)
    {
        XftDrawDestroy(mDraw);
    }
    XFreeGC(mDisplay, mGc);
}

unsigned long Painter::PixelOf(Colour colour) const
{
    const Visual* visual = DefaultVisual(mDisplay, DefaultScreen(mDisplay));
    // A visual with a zero channel mask cannot be scaled into, so black is the fallback.
    if (visual->red_mask == 0 || visual->green_mask == 0 || visual->blue_mask == 0)
    {
        return BlackPixel(mDisplay, DefaultScreen(mDisplay));
    }
    auto component = [](unsigned long mask, std::uint8_t value) {
        const int shift = std::countr_zero(mask);
        const unsigned long maximum = mask >> shift;
        // Scales 0..255 onto the channel's range with rounding, then shifts it into place. For a
        // mask of 0xF800: shift 11, maximum 31, and the value 128 gives (3968 + 127) / 255 = 16,
        // so the result is 16 << 11.
        return ((static_cast<unsigned long>(value) * maximum + 127) / 255) << shift;
    };
    return component(visual->red_mask, colour.mRed) | component(visual->green_mask, colour.mGreen)
        | component(visual->blue_mask, colour.mBlue);
}

void Painter::Fill(Drawable target, const ControlRectangle& area, Colour colour)
{
    if (area.mWidth <= 0 || area.mHeight <= 0)
    {
        return;
    }
    XSetForeground(mDisplay, mGc, PixelOf(colour));
    XFillRectangle(mDisplay, target, mGc, area.mX, area.mY, static_cast<unsigned int>(area.mWidth),
        static_cast<unsigned int>(area.mHeight));
}

void Painter::DrawText(Drawable target, const ControlRectangle& area, const std::string& text,
    const ControlFont& font, Colour colour)
{
    if (text.empty() || area.mWidth <= 0 || area.mHeight <= 0)
    {
        return;
    }
    std::lock_guard<std::mutex> lock(XftLock());
    XftFont* face = FontOf(font);
    XftDraw* draw = DrawOn(target);
    const TextPaint paint(mDisplay, colour);
    if (!face || !draw || !paint.Get())
    {
        return;
    }
    XRectangle clip{static_cast<short>(area.mX), static_cast<short>(area.mY),
        static_cast<unsigned short>(area.mWidth), static_cast<unsigned short>(area.mHeight)};
    // The clip is in the drawable's coordinates (origin 0, 0), so text never spills past the area.
    XftDrawSetClipRectangles(draw, 0, 0, &clip, 1);
    int baseline = area.mY + face->ascent;
    for (const std::string& line : WrapText(face, text, area.mWidth))
    {
        // A line whose top is at or below the area's bottom stops the loop. A line that is only
        // partly inside is still drawn, and the clip cuts it off.
        if (baseline - face->ascent >= area.mY + area.mHeight)
        {
            break;
        }
        XftDrawStringUtf8(draw, paint.Get(), face, area.mX, baseline, reinterpret_cast<const FcChar8*>(line.data()),
            static_cast<int>(line.size()));
        baseline += face->ascent + face->descent;
    }
    // The XftDraw is reused by later calls on other targets, so its clip must not outlive this
    // call.
    XftDrawSetClip(draw, nullptr);
}

void Painter::MeasureText(const std::string& text, const ControlFont& font, int width, int& usedWidth,
    int& usedHeight)
{
    usedWidth = 0;
    usedHeight = 0;
    std::lock_guard<std::mutex> lock(XftLock());
    XftFont* face = FontOf(font);
    if (!face)
    {
        return;
    }
    for (const std::string& line : WrapText(face, text, width))
    {
        // The width is the advance of each line, not its ink. Empty text yields no lines, so both
        // results stay 0.
        usedWidth = std::max(usedWidth, TextWidth(face, line));
        usedHeight += face->ascent + face->descent;
    }
}

void Painter::DrawButton(Drawable target, const ControlRectangle& area, const std::string& label,
    const ControlFont& font, ButtonLook look, bool focused)
{
    const Colour face = look == ButtonLook::Pressed ? PressedFace : look == ButtonLook::Hover ? HoverFace : ButtonFace;
    // A pressed button gets the pressed border. Otherwise hover or focus gets the highlight
    // border, and only a plain button gets the grey one.
    const Colour border = look == ButtonLook::Pressed ? PressedBorder
        : look == ButtonLook::Hover || focused        ? HoverBorder
                                                      : ButtonBorder;
    Fill(target, area, face);
    DrawFrame(target, area, border);
    if (focused)
    {
        DrawFrame(target, Inside(area, 1), FocusBorder);
    }
    if (label.empty())
    {
        return;
    }
    std::lock_guard<std::mutex> lock(XftLock());
    XftFont* xftFont = FontOf(font);
    XftDraw* draw = DrawOn(target);
    const TextPaint paint(mDisplay, TextColour);
    if (!xftFont || !draw || !paint.Get())
    {
        return;
    }
    // The label is clipped 2 pixels in, so it cannot paint over the outer border or the focus
    // border.
    const ControlRectangle inner = Inside(area, 2);
    XRectangle clip{static_cast<short>(inner.mX), static_cast<short>(inner.mY),
        static_cast<unsigned short>(inner.mWidth), static_cast<unsigned short>(inner.mHeight)};
    XftDrawSetClipRectangles(draw, 0, 0, &clip, 1);
    const int lineHeight = xftFont->ascent + xftFont->descent;
    // Centres by integer halves, e.g. an 80-wide button with a 30-wide label draws at x + 25. With
    // height 24 and a 15-pixel cell, the cell's top is 4 down and the baseline is that plus the
    // ascent.
    XftDrawStringUtf8(draw, paint.Get(), xftFont, area.mX + (area.mWidth - TextWidth(xftFont, label)) / 2,
        area.mY + (area.mHeight - lineHeight) / 2 + xftFont->ascent, reinterpret_cast<const FcChar8*>(label.data()),
        static_cast<int>(label.size()));
    XftDrawSetClip(draw, nullptr);
}

void Painter::DrawBar(Drawable target, const ControlRectangle& area, int percent)
{
    const ControlRectangle inner = Inside(area, 1);
    DrawFrame(target, area, BarBorder);
    Fill(target, inner, BarTrack);
    // The fill covers part of the inside of the frame, e.g. an inner width of 98 at 50 percent
    // fills 49 pixels. Out-of-range percentages are clamped.
    Fill(target, {inner.mX, inner.mY, inner.mWidth * std::clamp(percent, 0, 100) / 100, inner.mHeight}, BarFill);
}

void Painter::DrawMarquee(Drawable target, const ControlRectangle& area, double phase)
{
    const ControlRectangle inner = Inside(area, 1);
    DrawFrame(target, area, BarBorder);
    Fill(target, inner, BarTrack);
    const int block = inner.mWidth / 4;
    // At phase 0 the block sits just left of the track; at phase 1 it has gone just past the right
    // end. For an inner x of 10, width 100 and block 25, phase 0.5 gives left = 10 - 25 + 62 = 47.
    const int left = inner.mX - block + static_cast<int>(std::clamp(phase, 0.0, 1.0) * (inner.mWidth + block));
    const int start = std::max(left, inner.mX);
    const int end = std::min(left + block, inner.mX + inner.mWidth);
    // The block is cut to the track. At the ends the width becomes zero, e.g. phase 0 gives start
    // = end = 10, and Fill then draws nothing.
    Fill(target, {start, inner.mY, end - start, inner.mHeight}, BarFill);
}

void Painter::DrawPicture(Drawable target, int x, int y, int width, int height, const std::uint8_t* pixels)
{
    if (width <= 0 || height <= 0)
    {
        return;
    }
    const int screen = DefaultScreen(mDisplay);
    XImage* image = XCreateImage(mDisplay, DefaultVisual(mDisplay, screen),
        static_cast<unsigned int>(DefaultDepth(mDisplay, screen)), ZPixmap, 0, nullptr,
        static_cast<unsigned int>(width), static_cast<unsigned int>(height), 32, 0);
    if (!image)
    {
        return;
    }
    // The image was made without a buffer, so its row stride (bytes_per_line, with rows padded to
    // 32 bits) fixes the size. XDestroyImage frees this buffer with the image.
    image->data = static_cast<char*>(std::malloc(static_cast<std::size_t>(image->bytes_per_line) * height));
    if (!image->data)
    {
        XDestroyImage(image);
        return;
    }
    for (int row = 0; row < height; ++row)
    {
        for (int column = 0; column < width; ++column)
        {
            const std::uint8_t* rgb = pixels + (static_cast<std::size_t>(row) * width + column) * 3;
            XPutPixel(image, column, row, PixelOf({rgb[0], rgb[1], rgb[2]}));
        }
    }
    XPutImage(mDisplay, target, mGc, image, 0, 0, x, y, static_cast<unsigned int>(width),
        static_cast<unsigned int>(height));
    XDestroyImage(image);
}

XftFont* Painter::FontOf(const ControlFont& font)
{
    const int height = font.mHeight > 0 ? font.mHeight : 13;
    const std::string face = font.mFace.empty() ? "sans-serif" : font.mFace;
    // The key packs the height and the bold flag into one number: height 13 gives 26 when regular
    // and 27 when bold, so the two never collide.
    const auto key = std::make_pair(face, height * 2 + (font.mWeight >= 700 ? 1 : 0));
    auto found = mFonts.find(key);
    if (found != mFonts.end())
    {
        return found->second;
    }
    const int weight = FcWeightFromOpenType(font.mWeight >= 700 ? 700 : 400);
    auto open = [&](double pixelSize) {
        return XftFontOpen(mDisplay, DefaultScreen(mDisplay), XFT_FAMILY, XftTypeString, face.c_str(),
            XFT_PIXEL_SIZE, XftTypeDouble, pixelSize, XFT_WEIGHT, XftTypeInteger, weight, nullptr);
    };
    XftFont* opened = open(height);
    // The cell (ascent and descent) is the height; a face opened at that size is
    // taller, so it is opened again at the size whose cell fits.
    if (opened && opened->ascent + opened->descent > height)
    {
        const double cell = opened->ascent + opened->descent;
        XftFontClose(mDisplay, opened);
        // Shrinks the pixel size in proportion. For example, height 13 with an opened cell of 16
        // reopens at 13 * 13 / 16 = 10.5625.
        opened = open(height * height / cell);
    }
    // A null result is cached as well, so a face that cannot open is not retried on every draw.
    mFonts[key] = opened;
    return opened;
}

XftDraw* Painter::DrawOn(Drawable target)
{
    if (!mDraw)
    {
        const int screen = DefaultScreen(mDisplay);
        // Created lazily for the first target; after that the one XftDraw is only retargeted.
        mDraw = XftDrawCreate(mDisplay, target, DefaultVisual(mDisplay, screen), DefaultColormap(mDisplay, screen));
    }
    else if (XftDrawDrawable(mDraw) != target)
    {
        XftDrawChange(mDraw, target);
    }
    return mDraw;
}

int Painter::TextWidth(XftFont* font, const std::string& text) const
{
    XGlyphInfo extents{};
    XftTextExtentsUtf8(mDisplay, font, reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()),
        &extents);
    // xOff is the pen advance after the text, which is what line breaking and centring need.
    return extents.xOff;
}

std::vector<std::string> Painter::WrapText(XftFont* font, const std::string& text, int width) const
{
    std::vector<std::string> lines;
    std::string line;
    std::size_t start = 0;
    // Using <= lets the last segment after a final separator be handled; it yields an empty word,
    // and the final check drops an empty line. For example, "one two" at a width that fits only
    // "one" becomes the two lines "one" and "two".
    while (start <= text.size())
    {
        std::size_t end = text.find_first_of(" \n", start);
        if (end == std::string::npos)
        {
            end = text.size();
        }
        const std::string word = text.substr(start, end - start);
        const std::string joined = line.empty() ? word : line + " " + word;
        if (!line.empty() && TextWidth(font, joined) > width)
        {
            lines.push_back(line);
            line = word;
        }
        else
        {
            line = joined;
        }
        // Each newline ends the line even when it is empty, so "a\n\nb" keeps a blank line between
        // a and b.
        if (end < text.size() && text[end] == '\n')
        {
            lines.push_back(line);
            line.clear();
        }
        start = end + 1;
    }
    if (!line.empty())
    {
        lines.push_back(line);
    }
    return lines;
}

void Painter::DrawFrame(Drawable target, const ControlRectangle& area, Colour colour)
{
    if (area.mWidth <= 1 || area.mHeight <= 1)
    {
        return;
    }
    XSetForeground(mDisplay, mGc, PixelOf(colour));
    // XDrawRectangle covers width + 1 by height + 1 pixels, so passing one less makes the frame
    // fill exactly the area. Areas of 1 pixel or less were skipped above because of this.
    XDrawRectangle(mDisplay, target, mGc, area.mX, area.mY, static_cast<unsigned int>(area.mWidth - 1),
        static_cast<unsigned int>(area.mHeight - 1));
}

}
