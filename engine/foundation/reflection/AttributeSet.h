#pragma once

#include "foundation/core/Set.h"
#include "foundation/reflection/AttributeSequence.h"

namespace Wm3
{

// A Set: in typed mode a Set member of any reflected element type, whose element
// attribute class is "Wm3.Attribute" followed by the set's short element name; in
// owning mode a Set of element attributes. A loaded set holds every element read.
class AttributeSet : public AttributeSequence
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AttributeSet();

    template <class T>
    static void* BindValue(Set<T>& member)
    {
        static_assert(IsReflectedType<T>, "reflection cannot hold the set's elements");
        return static_cast<SetBase*>(&member);
    }

    const char* GetElementTypeName() const override;
    // Owning mode with no elements.
    void AllocateValue() override;

    // The owning mode's elements.
    Set<SmartPointer<Attribute>>& GetOwnedElements() { return mOwned; }
    // Owning mode: the element attribute at the index clamped into the elements.
    // Typed mode: a new attribute bound to that element. Null without elements.
    SmartPointer<Attribute> GetElementAttribute(int index);

protected:
    explicit AttributeSet(const char* typeText);

    int GetTypedQuantity() const override;
    void ForEachTyped(const std::function<void(void*)>& visit) const override;
    bool PrepareTyped(Stream& stream, int quantity) override;
    void* GetTypedSlot(int index) override;
    void FinishTyped(int quantity) override;
    int GetOwnedQuantity() const override { return mOwned.GetQuantity(); }
    void ForEachOwned(const std::function<void(Attribute&)>& visit) const override;
    // As the format has it: the set reset to the announced capacity and the
    // elements stored one after another, without a search for an equal one (each
    // is a new attribute) and without growing the set one slot at a time.
    void ClearOwned(int quantity) override { mOwned.Reset(quantity); }
    void AppendOwned(Attribute* element) override;

private:
    SetBase* GetSet() const { return static_cast<SetBase*>(GetValuePointer()); }

    Set<SmartPointer<Attribute>> mOwned;
    mutable String mElementTypeName;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeSet);
