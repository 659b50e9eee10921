#pragma once

#include "foundation/core/DoubleLinkedList.h"
#include "foundation/reflection/AttributeSequence.h"

namespace Wm3
{

// A DoubleLinkedList: in typed mode a list member of any reflected element type, in
// owning mode a list of element attributes. Loading replaces the list's elements.
class AttributeDoubleLinkedList : public AttributeSequence
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AttributeDoubleLinkedList();

    template <class T>
    static void* BindValue(DoubleLinkedList<T>& member)
    {
        static_assert(IsReflectedType<T>, "reflection cannot hold the list's elements");
        return static_cast<DoubleLinkedListBase*>(&member);
    }

    const char* GetElementTypeName() const override;
    // Owning mode with no elements.
    void AllocateValue() override;

    // The owning mode's elements.
    DoubleLinkedList<SmartPointer<Attribute>>& GetOwnedElements() { return mOwned; }

protected:
    int GetTypedQuantity() const override;
    void ForEachTyped(const std::function<void(void*)>& visit) const override;
    bool PrepareTyped(Stream& stream, int quantity) override;
    void* GetTypedSlot(int index) override;
    int GetOwnedQuantity() const override { return mOwned.GetQuantity(); }
    void ForEachOwned(const std::function<void(Attribute&)>& visit) const override;
    void ClearOwned(int) override { mOwned.RemoveAll(); }
    void AppendOwned(Attribute* element) override { mOwned.Append(element); }

private:
    DoubleLinkedListBase* GetList() const { return static_cast<DoubleLinkedListBase*>(GetValuePointer()); }

    DoubleLinkedList<SmartPointer<Attribute>> mOwned;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeDoubleLinkedList);
