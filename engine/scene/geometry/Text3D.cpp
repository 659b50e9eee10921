/*
 * Holds the text fields of a text mesh and two process-wide glyph tables. Reset restores every
 * field from the layout defaults, and the constructor calls it with unit scales. The glyph tables
 * are built lazily by one accessor that registers a terminator to empty them.
 */
#include "scene/geometry/Text3D.h"

#include "foundation/object/Main.h"
#include "foundation/objectfile/Stream.h"

#include <algorithm>
#include <iterator>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Text3D, TriMesh, "Wm3.Text3D");
WM3_IMPLEMENT_FACTORY(Text3D);

namespace
{

// Copied into each mesh's layout values by Reset.
constexpr float LAYOUT_DEFAULTS[Text3D::LAYOUT_VALUES] = {1.0f, 1.0f / 13.0f, 0.0f, -13.0f, 0.0f, 10.0f, 0.0f, 0.0f,
    0.0f, -15.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 0.0f};

// The tables are never destroyed, so no static destructor runs after a
// terminator has emptied them.
struct GlyphTables
{
    Text3D::GlyphTable<Array<float>> mArrays{1};
    Text3D::GlyphTable<std::int32_t> mNumbers{1};
};

void EmptyGlyphTables();

GlyphTables& Tables()
{
    // The initializer runs once, on the first call, and registers the terminator; EmptyGlyphTables
    // goes back through Tables() and so empties this same object.
    static GlyphTables* sTables = [] {
        Main::AddTerminator(&EmptyGlyphTables);
        return new GlyphTables;
    }();
    return *sTables;
}

void EmptyGlyphTables()
{
    Tables().mArrays.RemoveAll();
    Tables().mNumbers.RemoveAll();
}

}

Text3D::Text3D()
{
    Reset(1.0f, 1.0f);
}

Text3D::~Text3D() = default;

void Text3D::Reset(float firstScale, float secondScale)
{
    mFirstResource = nullptr;
    mSecondResource = nullptr;
    std::fill(std::begin(mCounters), std::end(mCounters), 0);
    mScales[0] = firstScale;
    mScales[1] = secondScale;
    std::copy(std::begin(LAYOUT_DEFAULTS), std::end(LAYOUT_DEFAULTS), mLayout);
    // The text is emptied along with the other fields.
    mText = String();
}

Text3D::GlyphTable<Array<float>>& Text3D::GetGlyphArrays()
{
    return Tables().mArrays;
}

Text3D::GlyphTable<std::int32_t>& Text3D::GetGlyphNumbers()
{
    return Tables().mNumbers;
}

int Text3D::GetMemorySize() const
{
    return TriMesh::GetMemorySize() + 132;
}

void Text3D::Load(Stream& stream, LinkRecord& record)
{
    // A stream without data leaves the mesh as its constructor made it.
    if (stream.HasData())
    {
        TriMesh::Load(stream, record);
    }
}

}
