/*
 * Declares the double kind, whose value size of 8 matches the Read8 and Write8 calls in its load
 * and save.
 */
#pragma once

#include "foundation/reflection/Attribute.h"

namespace Wm3
{

// A double, saved as 8 bytes.
class AttributeDouble : public AttributeValue<double>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareMethods();

    AttributeDouble();

    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeDouble);
