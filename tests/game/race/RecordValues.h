#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/reflection/Attribute.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Reads a record's values the way the game's scripts and object files see them:
// through its class attributes, by name.
namespace RaceTest
{

// The value of the attribute of kind Kind named so; the kind's default value, with
// a test failure, when the object has no such attribute.
template <class Kind>
typename Kind::ValueType Value(Wm3::Object& object, const char* name)
{
    const Wm3::SmartPointer<Wm3::Attribute> attribute = object.GetAttribute(name);
    if (!attribute || !attribute->IsDerivedFrom(Kind::ClassType()))
    {
        ADD_FAILURE() << object.GetType().GetName() << " has no " << Kind::ClassType().GetName() << " " << name;
        return typename Kind::ValueType();
    }
    return static_cast<Kind*>(attribute.Get())->Get();
}

// The array of object references behind the array attribute named so.
Wm3::Array<Wm3::SmartPointer<Wm3::Object>>& Objects(Wm3::Object& object, const char* name);

// The record that a record's serialized string holds: Base64, then the block '1',
// uint32 length and bzip2 data, then the prefix 1 and the object file. Null, with
// a test failure, when any step fails.
Wm3::SmartPointer<Wm3::Object> DecodeSerializedString(const std::string& text);

}
