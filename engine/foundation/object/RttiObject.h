#pragma once

#include "foundation/object/Rtti.h"

namespace Wm3
{

// The root of every class with a type record ("Wm3.RttiObject", the one record
// without a base).
class RttiObject
{
public:
    RttiObject() = default;
    RttiObject(const RttiObject&) = delete;
    RttiObject& operator=(const RttiObject&) = delete;
    virtual ~RttiObject() = default;

    static Rtti& ClassType();
    virtual const Rtti& GetType() const;

    // Copies the class's own fields from another object of the same class; classes
    // that override it call their base's first. Empty here.
    virtual void CopyFrom(const RttiObject& other);

    bool IsDerivedFrom(const Rtti& type) const { return GetType().IsDerivedFrom(type); }
};

// The object as a T when its record derives from T's, else null. Checked through the
// type records, which is what queries see: a record may name a base other than the
// C++ class it is built on.
template <class T, class U>
T* DynamicCast(U* object)
{
    return object && object->GetType().IsDerivedFrom(T::ClassType()) ? static_cast<T*>(object) : nullptr;
}

}
