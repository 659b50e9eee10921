#pragma once

#include "foundation/object/SmartPointer.h"
#include "foundation/reflection/Attribute.h"

namespace Wm3
{

// A counted reference to another engine object, saved as the target's 4-byte hash.
// Registering the value registers the target, so it is saved in the same stream
// (or recorded as an external reference) before its referrer; loading queues the
// hash in the link record, and linking stores the object saved under it (null for
// 0 or an unknown hash).
class AttributeObject : public AttributeValue<SmartPointer<Object>>
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareMethods();

    AttributeObject();

    // Attribute's + 4.
    int GetMemorySize() const override;
    int GetValueSize() const override;
    void RegisterValue(Stream& stream, Object* parent, const String* externalName) override;
    void LoadValue(Stream& stream, LinkRecord& record) override;
    void SaveValue(Stream& stream) const override;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeObject);
