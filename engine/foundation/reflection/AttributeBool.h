#pragma once

#include "foundation/reflection/Attribute.h"

namespace Wm3
{

// A bool, saved as one byte 0 or 1; any non-zero byte reads as true.
class AttributeBool : public AttributeValue<bool>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareMethods();

    AttributeBool();

    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeBool);
