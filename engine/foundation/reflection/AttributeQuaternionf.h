#pragma once

#include "foundation/math/Quaternionf.h"
#include "foundation/reflection/Attribute.h"

namespace Wm3
{

// A Quaternionf (stored w, x, y, z), saved as x, y, z and then w (4 bytes each).
class AttributeQuaternionf : public AttributeValue<Quaternionf>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AttributeQuaternionf();

    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeQuaternionf);
