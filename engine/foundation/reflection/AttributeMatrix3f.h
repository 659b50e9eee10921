#pragma once

#include "foundation/math/Matrix3f.h"
#include "foundation/reflection/Attribute.h"

namespace Wm3
{

// A Matrix3f, saved as its nine entries row by row (4 bytes each); its own storage
// starts as the zero matrix.
class AttributeMatrix3f : public AttributeValue<Matrix3f>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AttributeMatrix3f();

    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeMatrix3f);
