/*
 * Declares the float kind, whose value size of 4 matches the Read4 and Write4 calls in its load
 * and save.
 */
#pragma once

#include "foundation/reflection/Attribute.h"

namespace Wm3
{

// A float, saved as 4 bytes.
class AttributeFloat : public AttributeValue<float>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareMethods();

    AttributeFloat();

    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeFloat);
