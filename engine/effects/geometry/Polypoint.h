#pragma once

#include "scene/geometry/Geometry.h"

namespace Wm3
{

// A set of points drawn from the first active vertices.
//
// Record, after the Geometry part: int32 active quantity.
class Polypoint : public Geometry
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Nothing drawn.
    Polypoint();
    ~Polypoint() override;

    // Geometry's + 4.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Geometry's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

    // The vertices drawn.
    int mActiveQuantity = 0;
};

}

WM3_REGISTER_CLASS(Wm3::Polypoint);
