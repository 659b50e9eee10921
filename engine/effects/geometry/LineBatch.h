#pragma once

#include "foundation/math/ColorRGB.h"
#include "scene/geometry/Geometry.h"

namespace Wm3
{

class ColorRGBA;
class VertexColorEffect;
class Vector3f;

// A batch of coloured line vertices written in place: the vertices, the indices
// and the per-vertex colours of the vertex-colour effect it draws with. A new
// batch holds 1024 vertices at the origin, the indices 0 to 1023 and 1024
// transparent black colours. The data pointers are looked up on every call, so a
// loaded batch writes into the arrays it loaded and draws.
//
// Record, after the Geometry part: int32 count, int32 line mode. The arrays come
// with the Geometry part, the effect with the Spatial part.
class LineBatch : public Geometry
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum LineMode
    {
        SEGMENTS,
        OPEN_STRIP,
        CLOSED_LOOP
    };
    static constexpr int DEFAULT_CAPACITY = 1024;

    LineBatch();
    ~LineBatch() override;

    int GetLineMode() const { return mLineMode; }
    // Modes 0 to 2 select separate segments, an open strip or a closed loop;
    // any other mode keeps the geometry type.
    void SetLineMode(int mode);

    // The vertices all three arrays hold; null data without the array.
    int GetCapacity() const;
    Vector3f* GetVertexData() const;
    int* GetIndexData() const;
    ColorRGBA* GetColorData() const;
    VertexColorEffect* GetColorEffect() const { return mColorEffect; }

    // Geometry's + 40.
    int GetMemorySize() const override;
    // Also the geometry type from the line mode.
    void Load(Stream& stream, LinkRecord& record) override;
    // The colours become those of the loaded vertex-colour effect (the current
    // one first, then the alternatives) when there is one.
    void Link(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Geometry's + 8.
    int GetDiskSize(const StreamVersion& version) const override;

    // The colour of the lines being written.
    ColorRGB mColor{0.0f, 1.0f, 0.0f};
    // Saved and loaded; nothing else reads it.
    int mCount = 0;

private:
    int mLineMode = SEGMENTS;
    SmartPointer<VertexColorEffect> mColorEffect;
};

}

WM3_REGISTER_CLASS(Wm3::LineBatch);
