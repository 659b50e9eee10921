#pragma once

#include "foundation/core/Array.h"
#include "foundation/reflection/AttributeSequence.h"

namespace Wm3
{

// An Array: in typed mode an Array member of any reflected element type, in owning
// mode an Array of element attributes.
class AttributeArray : public AttributeSequence
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    AttributeArray();

    template <class T>
    static void* BindValue(Array<T>& member)
    {
        static_assert(IsReflectedType<T>, "reflection cannot hold the array's elements");
        return static_cast<ArrayBase*>(&member);
    }

    // Attribute's + 4.
    int GetMemorySize() const override;
    const char* GetElementTypeName() const override;
    // Owning mode with no elements.
    void AllocateValue() override;
    void RegisterValue(Stream& stream, Object* parent, const String* externalName) override;

    // The owning mode's elements.
    Array<SmartPointer<Attribute>>& GetOwnedElements() { return mOwned; }
    // Owning mode: the element attribute at the index clamped into the elements.
    // Typed mode: a new attribute bound to that element. Null without elements.
    SmartPointer<Attribute> GetElementAttribute(int index);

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
    ArrayBase* GetArray() const { return static_cast<ArrayBase*>(GetValuePointer()); }

    Array<SmartPointer<Attribute>> mOwned{0, 1};
};

}

WM3_REGISTER_CLASS(Wm3::AttributeArray);
