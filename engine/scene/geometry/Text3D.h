#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashTable.h"
#include "foundation/core/String.h"
#include "scene/geometry/TriMesh.h"

#include <cstdint>

namespace Wm3
{

// A triangle mesh meant to show a text string: its resources, counters, scales
// and 23 layout values are kept for the code that lays text out, and it draws
// whatever triangles it holds. Two process-wide glyph tables keyed by character
// (one bucket each) belong to the class; nothing here inserts into them.
//
// Record: the TriMesh record; none of the text fields is saved.
class Text3D : public TriMesh
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static constexpr int LAYOUT_VALUES = 23;

    template <class V>
    using GlyphTable = HashTable<char, V>;

    // No arrays; the fields as Reset(1, 1) leaves them.
    Text3D();
    ~Text3D() override;

    // Releases both resources and gives every field its layout default; the two
    // arguments become the scale values.
    void Reset(float firstScale, float secondScale);

    Object* GetFirstResource() const { return mFirstResource; }
    Object* GetSecondResource() const { return mSecondResource; }
    const std::int32_t* GetCounters() const { return mCounters; }
    float GetScale(int i) const { return mScales[i]; }
    float GetLayoutValue(int i) const { return mLayout[i]; }
    const String& GetText() const { return mText; }

    // Character to an array the entry owns, and character to an int32; made on
    // first use and emptied at exit.
    static GlyphTable<Array<float>>& GetGlyphArrays();
    static GlyphTable<std::int32_t>& GetGlyphNumbers();

    // TriMesh's + 132.
    int GetMemorySize() const override;
    // Reads nothing from a stream without data.
    void Load(Stream& stream, LinkRecord& record) override;

private:
    SmartPointer<Object> mFirstResource;
    SmartPointer<Object> mSecondResource;
    // The first counter, then the second, third and fourth.
    std::int32_t mCounters[4] = {};
    float mScales[2] = {};
    float mLayout[LAYOUT_VALUES] = {};
    String mText;
};

}

WM3_REGISTER_CLASS(Wm3::Text3D);
