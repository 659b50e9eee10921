#pragma once

#include "foundation/math/Vector3f.h"
#include "foundation/object/Object.h"

namespace Wm3
{

// A named point.
//
// Record: the Object part, then the position's x, y, z (floats).
class Locator : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Object's + 12.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    int GetDiskSize(const StreamVersion& version) const override;

    Vector3f mPosition = Vector3f(0.0f, 0.0f, 0.0f);
};

}

WM3_REGISTER_CLASS(Wm3::Locator);
