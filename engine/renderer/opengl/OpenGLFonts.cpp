/*
 * Builds the built-in font as one display list per glyph and draws strings by calling the lists of
 * the current font. AddBuiltInFont appends an mFonts entry whose list base makes glCallLists turn
 * each character byte into its glyph list. SelectFont and UnloadFont keep mCurrentFont on an
 * existing entry. DrawText wraps the call in a pixel projection and then restores the matrices,
 * the pixel switches, the camera and the caller's list base.
 */
#include "renderer/opengl/OpenGLRenderer.h"

#include "renderer/opengl/BuiltInFont.h"
#include "foundation/math/ColorRGBA.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/PixelAlignment.h"

#include <algorithm>
#include <cstring>

// Fonts: display lists of glyph bitmaps, one per character 32..126.

namespace Wm3
{

int OpenGLRenderer::AddBuiltInFont()
{
    // Reserves CHARACTER_COUNT consecutive list names; glyph i is compiled into list first + i.
    const GLuint first = glGenLists(BuiltInFont::CHARACTER_COUNT);
    // One byte a glyph row.
    const PixelAlignment unpacking(GL_UNPACK_ALIGNMENT);
    for (int i = 0; i < BuiltInFont::CHARACTER_COUNT; ++i)
    {
        std::uint8_t rows[BuiltInFont::CELL_HEIGHT];
        BuiltInFont::GetGlyphRows(i, rows);
        glNewList(first + static_cast<GLuint>(i), GL_COMPILE);
        // The x advance of one cell moves the raster position right after each glyph, so the
        // glyphs of a string follow one another.
        glBitmap(BuiltInFont::CELL_WIDTH, BuiltInFont::CELL_HEIGHT, 0.0f, 1.0f,
            static_cast<GLfloat>(BuiltInFont::CELL_WIDTH), 0.0f, rows);
        glEndList();
    }
    FontDisplayList font;
    font.mGlyphCount = BuiltInFont::CHARACTER_COUNT;
    font.mFirstList = first;
    // glCallLists adds this base to each byte, so code c calls list first + c - FIRST_CHARACTER,
    // which holds glyph c - FIRST_CHARACTER.
    font.mListBase = first - BuiltInFont::FIRST_CHARACTER;
    mFonts.Append(font);
    return mFonts.GetQuantity() - 1;
}

bool OpenGLRenderer::SelectFont(int index)
{
    if (index < 0 || index >= mFonts.GetQuantity() || mFonts[index].mGlyphCount <= 0)
    {
        return false;
    }
    mCurrentFont = index;
    return true;
}

void OpenGLRenderer::UnloadFont(int index)
{
    if (index <= 0 || index >= mFonts.GetQuantity())
    {
        return;
    }
    glDeleteLists(mFonts[index].mFirstList, mFonts[index].mGlyphCount);
    mFonts.RemoveAt(index);
    if (mCurrentFont == index)
    {
        mCurrentFont = 0;
    }
    else if (mCurrentFont > index)
    {
        // The current font moved down with the entries after the removed one.
        --mCurrentFont;
    }
}

void OpenGLRenderer::DrawText(int x, int y, const ColorRGBA& color, const char* text)
{
    if (!text || mFonts.GetQuantity() == 0)
    {
        return;
    }
    GLint listBase = 0;
    glGetIntegerv(GL_LIST_BASE, &listBase);
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    glOrtho(-0.5, mWidth - 0.5, -0.5, mHeight - 0.5, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    const unsigned int switchedOff = SwitchOffForPixels();
    glColor4f(color.r, color.g, color.b, color.a);
    // The y argument counts down from the top: with mHeight 480, a y of 0 gives raster row 479.
    glRasterPos3i(x, mHeight - y - 1, 0);
    const int font = std::clamp(mCurrentFont, 0, mFonts.GetQuantity() - 1);
    glListBase(mFonts[font].mListBase);
    glCallLists(static_cast<GLsizei>(std::strlen(text)), GL_UNSIGNED_BYTE, text);
    SwitchOn(switchedOff);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
    ApplyCamera();
    glListBase(static_cast<GLuint>(listBase));
}

}
