#pragma once

#include <cstdint>

namespace Wm3
{

// The renderer's own bitmap font for the printable characters 32..126: 5 x 7
// glyphs in cells of 6 x 8 pixels, laid out for glBitmap.
class BuiltInFont
{
public:
    static constexpr int FIRST_CHARACTER = 32;
    static constexpr int CHARACTER_COUNT = 95;
    static constexpr int CELL_WIDTH = 6;
    static constexpr int CELL_HEIGHT = 8;

    // The glyph's CELL_HEIGHT rows from the bottom up, one byte each, the
    // leftmost pixel in the high bit; character is FIRST_CHARACTER + index.
    static void GetGlyphRows(int index, std::uint8_t rows[CELL_HEIGHT]);
};

}
