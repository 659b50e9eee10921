/*
 * Gives AttributeSequence its Array steps. In typed mode the bound member is reached through
 * ArrayBase, so counting, walking, sizing and slot lookup work for any element type; in owning
 * mode mOwned holds the element attributes. A load sizes the array once through PrepareTyped, and
 * GetTypedSlot then hands out each element's address by index.
 */
#include "foundation/reflection/AttributeArray.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeArray, AttributeSequence, "Wm3.AttributeArray");
WM3_IMPLEMENT_FACTORY(AttributeArray);

AttributeArray::AttributeArray()
    : AttributeSequence("Array")
{
    // Own storage is the ArrayBase view of mOwned, so GetArray's cast holds in both modes.
    SetOwnStorage(static_cast<ArrayBase*>(&mOwned));
}

int AttributeArray::GetMemorySize() const
{
    return Attribute::GetMemorySize() + 4;
}

const char* AttributeArray::GetElementTypeName() const
{
    return GetArray()->GetElementTypeName(true);
}

void AttributeArray::AllocateValue()
{
    mOwned.RemoveAll();
    SetValuePointer(static_cast<ArrayBase*>(&mOwned));
    AttributeSequence::AllocateValue();
}

void AttributeArray::RegisterValue(Stream& stream, Object* parent, const String* externalName)
{
    LogChannel::GetObjectSystem().Info("AttributeArray, registering");
    AttributeSequence::RegisterValue(stream, parent, externalName);
}

SmartPointer<Attribute> AttributeArray::GetElementAttribute(int index)
{
    if (OwnsValue())
    {
        return mOwned.GetQuantity() > 0 ? mOwned[index] : SmartPointer<Attribute>();
    }
    // Typed mode makes a fresh attribute of the element kind and binds it into the element, tied
    // to the object that holds the array, so it stops touching that memory once the object is
    // gone.
    SmartPointer<Attribute> element = CreateTypedElement();
    if (!element || GetArray()->GetQuantity() == 0)
    {
        return nullptr;
    }
    element->BindToMember(GetValueHolder(), GetArray()->GetElementAddress(index));
    return element;
}

int AttributeArray::GetTypedQuantity() const
{
    return GetArray()->GetQuantity();
}

void AttributeArray::ForEachTyped(const std::function<void(void*)>& visit) const
{
    ArrayBase* array = GetArray();
    for (int i = 0; i < array->GetQuantity(); ++i)
    {
        visit(array->GetElementAddress(i));
    }
}

bool AttributeArray::PrepareTyped(Stream& stream, int quantity)
{
    LogChannel::GetObjectSystem().Info("  AttributeArray loading, membercount=%d", quantity);
    // The stream checks quantity times element size before SetQuantity allocates, so an oversized
    // count fails the load rather than the allocation.
    if (!stream.ReserveAllocation(quantity, GetArray()->GetElementSize()))
    {
        return false;
    }
    GetArray()->SetQuantity(quantity);
    return true;
}

void* AttributeArray::GetTypedSlot(int index)
{
    return GetArray()->GetElementAddress(index);
}

void AttributeArray::ForEachOwned(const std::function<void(Attribute&)>& visit) const
{
    for (int i = 0; i < mOwned.GetQuantity(); ++i)
    {
        visit(*mOwned[i]);
    }
}

}
