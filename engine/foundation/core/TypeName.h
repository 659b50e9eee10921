#pragma once

#include "foundation/core/ArrayBase.h"
#include "foundation/core/SetBase.h"

#include <type_traits>

namespace Wm3
{

class Attribute;
class Object;
class String;
template <class T> class Array;
template <class T> class Set;
template <class T> class SmartPointer;

// The two names under which reflection knows a container's element, key or value
// type: the attribute class that holds one such value, and its short name. Types
// reflection cannot represent (raw pointers, unsigned char, double, records) answer
// "void" to both. A value type that reflection knows (the math vectors, for one)
// declares its pair beside its own definition.
template <class T>
struct TypeName
{
    static constexpr const char* AttributeName = "void";
    static constexpr const char* ShortName = "void";
};

template <>
struct TypeName<int>
{
    static constexpr const char* AttributeName = "Wm3.AttributeInt";
    static constexpr const char* ShortName = "Int";
};

template <>
struct TypeName<float>
{
    static constexpr const char* AttributeName = "Wm3.AttributeFloat";
    static constexpr const char* ShortName = "Float";
};

template <>
struct TypeName<bool>
{
    static constexpr const char* AttributeName = "Wm3.AttributeBool";
    static constexpr const char* ShortName = "Bool";
};

template <>
struct TypeName<char>
{
    static constexpr const char* AttributeName = "Wm3.AttributeChar";
    static constexpr const char* ShortName = "Char";
};

template <>
struct TypeName<String>
{
    static constexpr const char* AttributeName = "Wm3.AttributeString";
    static constexpr const char* ShortName = "String";
};

// Only references typed as plain objects: the object attribute may store any object
// that a file names, which a reference to a subclass could not hold safely.
template <>
struct TypeName<SmartPointer<Object>>
{
    static constexpr const char* AttributeName = "Wm3.AttributeObject";
    static constexpr const char* ShortName = "Object";
};

// Attribute references as hash-table keys and values.
template <>
struct TypeName<SmartPointer<Attribute>>
{
    static constexpr const char* AttributeName = "Wm3.Attribute";
    static constexpr const char* ShortName = "Attribute";
};

template <class T>
struct TypeName<Array<T>>
{
    static constexpr const char* AttributeName = "Wm3.AttributeArray";
    static constexpr const char* ShortName = "Array";
};

template <class T>
struct TypeName<Set<T>>
{
    static constexpr const char* AttributeName = "Wm3.AttributeSet";
    static constexpr const char* ShortName = "Set";
};

template <class T>
const char* GetTypeName(bool attributeName)
{
    return attributeName ? TypeName<T>::AttributeName : TypeName<T>::ShortName;
}

// The address under which reflection reaches a value of type T: a nested container
// by its reflection interface (what the collection attributes expect), anything
// else by itself.
template <class T>
void* GetReflectedAddress(T& value)
{
    if constexpr (std::is_base_of_v<ArrayBase, T>)
    {
        return static_cast<ArrayBase*>(&value);
    }
    else if constexpr (std::is_base_of_v<SetBase, T>)
    {
        return static_cast<SetBase*>(&value);
    }
    else
    {
        return &value;
    }
}

}
