#pragma once

#include "foundation/core/TypeName.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/reflection/Attribute.h"

#include <string_view>

namespace Wm3
{

// Whether reflection can hold values of type T (its TypeName is not "void").
template <class T>
constexpr bool IsReflectedType = std::string_view(TypeName<T>::AttributeName) != "void";

// The base of the attributes that hold a container. Two modes, told apart by
// OwnsValue and saved as the value's first byte:
// - typed: bound to a container member of an object (a class attribute); every
//   element has the container's element type, handled through a value attribute of
//   the kind the container names, bound to the element in turn;
// - owning: after AllocateValue the attribute holds a container of its own whose
//   elements are attribute objects of any kinds (instance attributes).
// A collection read from a file must be in the attribute's own mode, and in typed
// mode its element class must be the container's.
class AttributeCollection : public Attribute
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    virtual int GetQuantity() const = 0;
    // The element attribute class name in typed mode ("Wm3.AttributeInt", ...).
    virtual const char* GetElementTypeName() const = 0;
    // The record of that name (FindRtti logs an unknown one).
    const Rtti* GetElementRtti() const;

    // The attribute kind whose values have the type text ("int", "Object", "Array",
    // ...), which owning collections save for each element; null when none has.
    static const Rtti* FindKindByTypeText(const String& text);

    // Reads the mode byte, then the value in that mode, nested one level deeper.
    void LoadValue(Stream& stream, LinkRecord& record) final;

protected:
    AttributeCollection(const char* typeText);

    // A new attribute of the kind, bound to storage of its own when allocate is set;
    // null unless the kind is an attribute class with a factory.
    static SmartPointer<Attribute> CreateElement(const Rtti* kind, bool allocate);
    // Reads the mode byte; false, with the load failed, when it is not the
    // attribute's own mode.
    bool ReadMode(Stream& stream) const;
    virtual void LoadTyped(Stream& stream, LinkRecord& record) = 0;
    virtual void LoadOwned(Stream& stream, LinkRecord& record) = 0;
};

}

WM3_REGISTER_CLASS(Wm3::AttributeCollection);
