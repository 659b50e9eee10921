#pragma once

#include "foundation/math/Vector3f.h"
#include "foundation/reflection/Attribute.h"

namespace Wm3
{

// A Vector3f, saved as x, y and z (4 bytes each).
class AttributeVector3f : public AttributeValue<Vector3f>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AttributeVector3f();

    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeVector3f);
