#pragma once

#include "foundation/math/Vector2f.h"
#include "foundation/reflection/Attribute.h"

namespace Wm3
{

// A Vector2f, saved as x and y (4 bytes each).
class AttributeVector2f : public AttributeValue<Vector2f>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AttributeVector2f();

    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeVector2f);
