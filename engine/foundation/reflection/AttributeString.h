#pragma once

#include "foundation/reflection/Attribute.h"

namespace Wm3
{

// A String, saved as a String (int32 length and the bytes).
class AttributeString : public AttributeValue<String>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareMethods();

    AttributeString();

    int GetValueSize() const override;
    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeString);
