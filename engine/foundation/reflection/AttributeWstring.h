#pragma once

#include "foundation/reflection/Attribute.h"

#include <string>

namespace Wm3
{

// A wide text (UTF-16), saved as a String holding its UTF-8 form. A text that UTF-8
// cannot hold without loss (a lone surrogate) is saved as the empty text.
class AttributeWstring : public AttributeValue<std::u16string>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AttributeWstring();

    int GetValueSize() const override;
    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;

private:
    String GetUtf8() const;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeWstring);
