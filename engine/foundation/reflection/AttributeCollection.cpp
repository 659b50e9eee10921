/*
 * Holds the mode handling and kind lookup that the container attributes share. LoadValue reads the
 * mode byte, checks it against OwnsValue, and hands the rest to the subclass's LoadTyped or
 * LoadOwned one nested level deeper in the stream. FindKindByTypeText maps the type text that an
 * owning collection saves for each element to an attribute class. CreateElement turns that class
 * into an element attribute, with storage of its own if asked.
 */
#include "foundation/reflection/AttributeCollection.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/reflection/AttributeArray.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeDouble.h"
#include "foundation/reflection/AttributeDoubleLinkedList.h"
#include "foundation/reflection/AttributeFloat.h"
#include "foundation/reflection/AttributeHashTable.h"
#include "foundation/reflection/AttributeInt.h"
#include "foundation/reflection/AttributeMatrix3f.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/AttributeQuaternionf.h"
#include "foundation/reflection/AttributeSet.h"
#include "foundation/reflection/AttributeSetSorted.h"
#include "foundation/reflection/AttributeString.h"
#include "foundation/reflection/AttributeVector2f.h"
#include "foundation/reflection/AttributeVector3f.h"
#include "foundation/reflection/AttributeWstring.h"

#include <cstring>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeCollection, Attribute, "Wm3.AttributeCollection");
WM3_IMPLEMENT_REGISTRATION(AttributeCollection);

// Size zero and variable size: a container's bytes come from its elements, so it is never copied
// or compared byte by byte.
AttributeCollection::AttributeCollection(const char* typeText)
    : Attribute(0, true, typeText)
{
}

const Rtti* AttributeCollection::GetElementRtti() const
{
    return FindRtti(String(GetElementTypeName()));
}

const Rtti* AttributeCollection::FindKindByTypeText(const String& text)
{
    struct Kind
    {
        const char* mText;
        const Rtti& mType;
    };
    // The attribute classes carry their texts only in their instances; the type
    // records are named differently, so the kinds are listed here.
    static const Kind sKinds[] = {
        {"int", AttributeInt::ClassType()},
        {"float", AttributeFloat::ClassType()},
        {"double", AttributeDouble::ClassType()},
        {"bool", AttributeBool::ClassType()},
        {"String", AttributeString::ClassType()},
        {"Wstring", AttributeWstring::ClassType()},
        {"Vector2f", AttributeVector2f::ClassType()},
        {"Vector3f", AttributeVector3f::ClassType()},
        {"Quaternionf", AttributeQuaternionf::ClassType()},
        {"Matrix3f", AttributeMatrix3f::ClassType()},
        {"Object", AttributeObject::ClassType()},
        {"Array", AttributeArray::ClassType()},
        {"Set", AttributeSet::ClassType()},
        {"SetSorted", AttributeSetSorted::ClassType()},
        {"DoubleLinkedList", AttributeDoubleLinkedList::ClassType()},
        {"HashTable", AttributeHashTable::ClassType()},
    };
    // A linear search on the whole text, where the first match wins; a text such as "Int" or
    // "Vector4f" matches nothing and gives null.
    for (const Kind& kind : sKinds)
    {
        if (std::strcmp(kind.mText, text.GetText()) == 0)
        {
            return &kind.mType;
        }
    }
    return nullptr;
}

SmartPointer<Attribute> AttributeCollection::CreateElement(const Rtti* kind, bool allocate)
{
    // The derivation check comes before the static_cast, so a record of a non-attribute class, or
    // a null record from a failed lookup, yields null rather than a wrongly typed pointer.
    if (!kind || !kind->IsDerivedFrom(Attribute::ClassType()))
    {
        return nullptr;
    }
    SmartPointer<Attribute> element(static_cast<Attribute*>(Object::CreateFromRtti(*kind)));
    if (element && allocate)
    {
        element->AllocateValue();
    }
    return element;
}

bool AttributeCollection::ReadMode(Stream& stream) const
{
    bool owning = false;
    stream.ReadBool(owning);
    // A failed read returns false without comparing the mode.
    if (stream.HasFailed())
    {
        return false;
    }
    // Example: an owning attribute that reads a 0 byte fails with "holds typed data".
    if (owning != OwnsValue())
    {
        stream.Fail("Stream::Load: %s %s holds %s data", GetType().GetName(), GetName().GetText(),
            owning ? "owning" : "typed");
        return false;
    }
    return true;
}

void AttributeCollection::LoadValue(Stream& stream, LinkRecord& record)
{
    // When either step fails nothing is loaded and LeaveNestedValue is not called, so the level is
    // left only after a successful enter.
    if (!ReadMode(stream) || !stream.EnterNestedValue())
    {
        return;
    }
    if (OwnsValue())
    {
        LoadOwned(stream, record);
    }
    else
    {
        LoadTyped(stream, record);
    }
    stream.LeaveNestedValue();
}

}
