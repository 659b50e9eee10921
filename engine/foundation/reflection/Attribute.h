#pragma once

#include "foundation/object/Object.h"
#include "foundation/object/WeakPointer.h"

namespace Wm3
{

class LinkRecord;
class Stream;

// A reflected value: an engine object that knows where a value lives (a member of
// another object, bound by a class attribute declaration, or storage of its own),
// how many bytes it takes in an object file and how to write and read it. The
// attribute's object name is the attribute's name. Attributes are made per use (by
// the stream, the script bridge, Object::GetAttribute) and released after it; a
// bound attribute never owns the member it refers to.
//
// Every concrete kind starts bound to storage of its own, so its value pointer is
// never null. An attribute bound to a member links its object without a
// reference: an object may hold an attribute of its own, and one kept longer (by
// a script, say) must not keep its object. Once that object is gone the attribute
// reads and loads the storage it was made with, as a new attribute of its kind
// does, and its setters change nothing: the object's memory is never touched again.
class Attribute : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    void* GetValuePointer() const { return mBoundObject.IsLost() ? mOwnStorage : mValue; }
    // Binds the attribute to storage that holds a value of the kind's type and
    // that outlives the attribute's use.
    void SetValuePointer(void* value);
    // Binds the attribute to storage inside the object (a member, or an element
    // of a member), which it uses only while the object lives.
    void BindToMember(Object* object, void* member);
    // Whether the object the attribute was bound into is gone.
    bool HasLostObject() const { return mBoundObject.IsLost(); }
    // Set for kinds whose size depends on the value (texts, collections, object
    // references); their values are never copied byte by byte.
    bool IsVariableSize() const { return mVariableSize; }
    bool OwnsValue() const { return mOwnsValue; }
    // The kind's short value-type text ("int", "String", "Object", ...); callers
    // compare the whole text.
    const char* GetTypeName() const { return mTypeText; }
    bool IsObjectReference() const;

    // Binds the attribute to fresh storage of its own for one value.
    virtual void AllocateValue();
    // The bytes SaveValue writes.
    virtual int GetValueSize() const;
    // Copies the other's value byte by byte when both are fixed-size values of the
    // same kind; otherwise nothing.
    void CopyValue(const Attribute& other);
    // True for fixed-size values of the same kind with equal bytes; variable-size
    // values are never equal this way.
    bool Equals(const Attribute& other) const;

    // Registers the objects the value refers to with the stream (Object::Register
    // with the same arguments).
    virtual void RegisterValue(Stream& stream, Object* parent, const String* externalName);
    // Reads the value; object references wait in the link record until linking.
    // Malformed data fails the stream's load.
    virtual void LoadValue(Stream& stream, LinkRecord& record);
    virtual void SaveValue(Stream& stream) const;

protected:
    Attribute(int valueSize, bool variableSize, const char* typeText);

    void SetOwnsValue(bool ownsValue) { mOwnsValue = ownsValue; }
    // Binds a new attribute to the storage of its own that it was made with.
    void SetOwnStorage(void* storage);
    // The object whose memory holds the value: the one bound to, else this
    // attribute (its own storage, or storage it was handed).
    Object* GetValueHolder();

private:
    void* mValue = nullptr;
    void* mOwnStorage = nullptr;
    WeakPointer<Object> mBoundObject;
    int mValueSize;
    bool mVariableSize;
    bool mOwnsValue = false;
    const char* mTypeText;
};

// The common body of the kinds that hold one value of type T, with storage of their
// own. Kind::BindValue gives a member's address as the value pointer, and only
// compiles for a member of the kind's type.
template <class T>
class AttributeValue : public Attribute
{
public:
    using ValueType = T;

    const T& Get() const { return *static_cast<const T*>(GetValuePointer()); }
    void Set(const T& value)
    {
        if (!HasLostObject())
        {
            *static_cast<T*>(GetValuePointer()) = value;
        }
    }
    static void* BindValue(T& member) { return &member; }

    void AllocateValue() override
    {
        mOwnValue = T();
        SetValuePointer(&mOwnValue);
        Attribute::AllocateValue();
    }

protected:
    AttributeValue(int valueSize, bool variableSize, const char* typeText)
        : Attribute(valueSize, variableSize, typeText)
    {
        SetOwnStorage(&mOwnValue);
    }

private:
    T mOwnValue{};
};

}

WM3_REGISTER_CLASS(Wm3::Attribute);
