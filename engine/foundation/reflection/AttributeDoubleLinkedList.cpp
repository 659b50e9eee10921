/*
 * Gives AttributeSequence its DoubleLinkedList steps. Typed mode walks the bound list by its first
 * and next values. Loading grows the list by appending one default element at a time instead of
 * sizing it up front, and owning mode walks mOwned node by node.
 */
#include "foundation/reflection/AttributeDoubleLinkedList.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(AttributeDoubleLinkedList, AttributeSequence, "Wm3.AttributeDoubleLinkedList");
WM3_IMPLEMENT_FACTORY(AttributeDoubleLinkedList);

AttributeDoubleLinkedList::AttributeDoubleLinkedList()
    : AttributeSequence("DoubleLinkedList")
{
    SetOwnStorage(static_cast<DoubleLinkedListBase*>(&mOwned));
}

const char* AttributeDoubleLinkedList::GetElementTypeName() const
{
    return GetList()->GetElementTypeName(true);
}

void AttributeDoubleLinkedList::AllocateValue()
{
    mOwned.RemoveAll();
    SetValuePointer(static_cast<DoubleLinkedListBase*>(&mOwned));
    AttributeSequence::AllocateValue();
}

int AttributeDoubleLinkedList::GetTypedQuantity() const
{
    return GetList()->GetQuantity();
}

void AttributeDoubleLinkedList::ForEachTyped(const std::function<void(void*)>& visit) const
{
    DoubleLinkedListBase* list = GetList();
    for (void* value = list->GetFirstValue(); value; value = list->GetNextValue())
    {
        visit(value);
    }
}

bool AttributeDoubleLinkedList::PrepareTyped(Stream&, int)
{
    // The list makes each element as its value is read.
    GetList()->RemoveAll();
    return true;
}

void* AttributeDoubleLinkedList::GetTypedSlot(int)
{
    // The index is ignored and each call appends, so callers must ask for slots once per element,
    // in order.
    return GetList()->AppendDefault();
}

void AttributeDoubleLinkedList::ForEachOwned(const std::function<void(Attribute&)>& visit) const
{
    for (auto* node = mOwned.GetHead(); node; node = node->mNext)
    {
        visit(*node->mValue);
    }
}

}
