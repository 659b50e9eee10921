/*
 * Declares the int attribute kind; DeclareMethods registers its script get and set methods on the
 * class type.
 */
#pragma once

#include "foundation/reflection/Attribute.h"

namespace Wm3
{

// A 32-bit integer, saved as 4 bytes.
class AttributeInt : public AttributeValue<int>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareMethods();

    AttributeInt();

    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeInt);
