#pragma once

#include "scene/geometry/Geometry.h"

namespace Wm3
{

// A set of line segments drawn from the first active vertices: index pairs as
// separate segments, or, when contiguous, one strip that a closed line returns to
// its first vertex along. The geometry type follows the two flags (not
// contiguous: separate segments; contiguous and open: an open strip; contiguous
// and closed: a closed loop).
//
// Record, after the Geometry part: int32 active quantity, closed and contiguous
// (1 byte each).
class Polyline : public Geometry
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Separate segments, nothing drawn.
    Polyline();
    ~Polyline() override;

    bool IsClosed() const { return mClosed; }
    bool IsContiguous() const { return mContiguous; }
    // Sets both flags and the geometry type they select.
    void SetFlags(bool closed, bool contiguous);

    // Geometry's + 8.
    int GetMemorySize() const override;
    // Also the geometry type from the flags.
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Geometry's + 6.
    int GetDiskSize(const StreamVersion& version) const override;

    // The vertices drawn.
    int mActiveQuantity = 0;

private:
    bool mClosed = false;
    bool mContiguous = false;
};

}

WM3_REGISTER_CLASS(Wm3::Polyline);
