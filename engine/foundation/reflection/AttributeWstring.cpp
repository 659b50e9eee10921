/*
 * Reflects a UTF-16 text member by converting it through UTF-8. Both the size and the save use
 * GetUtf8, so the counted size matches the bytes written. Loading reads a String and widens it
 * before Set.
 */
#include "foundation/reflection/AttributeWstring.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/application/System.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeWstring, Attribute, "Wm3.AttributeWstring");
WM3_IMPLEMENT_FACTORY(AttributeWstring);

AttributeWstring::AttributeWstring()
    : AttributeValue(0, true, "Wstring")
{
}

String AttributeWstring::GetUtf8() const
{
    String utf8;
    System::WideToUtf8String(Get(), utf8);
    return utf8;
}

int AttributeWstring::GetValueSize() const
{
    return Stream::GetStringDiskSize(GetUtf8());
}

void AttributeWstring::LoadValue(Stream& stream, LinkRecord&)
{
    String utf8;
    stream.ReadString(utf8);
    std::u16string value;
    System::Utf8ToWide(utf8.GetText(), value);
    Set(value);
}

void AttributeWstring::SaveValue(Stream& stream) const
{
    stream.WriteString(GetUtf8());
}

}
