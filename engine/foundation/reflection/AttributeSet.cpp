/*
 * Implements the set attribute on SetBase. Typed mode reaches the bound member through the value
 * pointer. Owning mode keeps attributes in mOwned, which the constructor and AllocateValue bind as
 * the value.
 */
#include "foundation/reflection/AttributeSet.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeSet, AttributeSequence, "Wm3.AttributeSet");
WM3_IMPLEMENT_FACTORY(AttributeSet);

AttributeSet::AttributeSet()
    : AttributeSet("Set")
{
}

AttributeSet::AttributeSet(const char* typeText)
    : AttributeSequence(typeText)
{
    SetOwnStorage(static_cast<SetBase*>(&mOwned));
}

const char* AttributeSet::GetElementTypeName() const
{
    // Rebuilt on every call into a mutable member so that the returned text outlives the call; a
    // short element name X gives Wm3.AttributeX.
    mElementTypeName = String("Wm3.Attribute") + String(GetSet()->GetElementTypeName(false));
    return mElementTypeName.GetText();
}

void AttributeSet::AllocateValue()
{
    mOwned.Reset(1);
    SetValuePointer(static_cast<SetBase*>(&mOwned));
    AttributeSequence::AllocateValue();
}

SmartPointer<Attribute> AttributeSet::GetElementAttribute(int index)
{
    const int quantity = GetQuantity();
    if (quantity == 0)
    {
        return nullptr;
    }
    // Out-of-range indexes are clamped, not rejected: with 3 elements, -2 gives 0 and 7 gives 2.
    index = index < 0 ? 0 : (index >= quantity ? quantity - 1 : index);
    if (OwnsValue())
    {
        return mOwned[index];
    }
    SmartPointer<Attribute> element = CreateTypedElement();
    if (element)
    {
        element->BindToMember(GetValueHolder(), GetSet()->GetElementAddress(index));
    }
    return element;
}

int AttributeSet::GetTypedQuantity() const
{
    return GetSet()->GetQuantity();
}

void AttributeSet::ForEachTyped(const std::function<void(void*)>& visit) const
{
    SetBase* set = GetSet();
    for (int i = 0; i < set->GetQuantity(); ++i)
    {
        visit(set->GetElementAddress(i));
    }
}

bool AttributeSet::PrepareTyped(Stream& stream, int quantity)
{
    if (!stream.ReserveAllocation(quantity, GetSet()->GetElementSize()))
    {
        return false;
    }
    GetSet()->Reset(quantity);
    return true;
}

void* AttributeSet::GetTypedSlot(int index)
{
    return GetSet()->GetElementAddress(index);
}

void AttributeSet::AppendOwned(Attribute* element)
{
    const int quantity = mOwned.GetQuantity();
    // While capacity left by ClearOwned remains, the element goes straight into the next slot;
    // only past that capacity does Insert take over.
    if (quantity < mOwned.GetMaxQuantity())
    {
        const SmartPointer<Attribute> held(element);
        mOwned.SetElementAt(quantity, &held);
        mOwned.SetQuantity(quantity + 1);
    }
    else
    {
        mOwned.Insert(element);
    }
}

void AttributeSet::FinishTyped(int quantity)
{
    // Reset in PrepareTyped only made room, so the set counts the loaded elements only from here.
    GetSet()->SetQuantity(quantity);
}

void AttributeSet::ForEachOwned(const std::function<void(Attribute&)>& visit) const
{
    for (int i = 0; i < mOwned.GetQuantity(); ++i)
    {
        visit(*mOwned[i]);
    }
}

}
