#pragma once

#include "foundation/core/Array.h"

#include <cstdint>

namespace Wm3
{

class ClassAttributeDeclaration;
class Object;
class ScriptMethodDescriptor;
class String;

// The address of a class attribute's member inside an object of the declaring class,
// as the attribute kind's value pointer (see BindMember in ClassAttributeDeclaration.h).
using MemberBinder = void* (*)(Object* object);

// A script-callable native function as the method registry keeps it: the registry
// never calls it; a caller casts it back to the signature it was registered with.
using ScriptFunction = void (*)();

// A class's run-time type record: its type name (the text object files store), its
// base record and its reflected class attributes. Records are found by name in one
// table of 256 buckets that is built by the first record and never destroyed; as
// the table has no hash function of its own, a name's bucket follows from its
// length, and listings run bucket by bucket, newest first within a bucket.
//
// Each class builds its record on first use in an accessor (see WM3_IMPLEMENT_RTTI),
// so a record never sees an unbuilt base whatever order the files' static
// initializers run in; a static initializer in the class's source file touches the
// accessor so that the table holds every record once static initialization is done.
// Records are destroyed at exit, after every record that names them as a base.
class Rtti
{
public:
    // A second record under a name already registered is not entered, with one
    // line on "objectsystem"; the first stays the one found by name.
    Rtti(const char* name, const Rtti* base);
    Rtti(const Rtti&) = delete;
    Rtti& operator=(const Rtti&) = delete;
    ~Rtti();

    const char* GetName() const { return mName; }
    const Rtti* GetBase() const { return mBase; }
    int GetDepth() const { return mDepth; }
    // True when other is this record or one of its bases.
    bool IsDerivedFrom(const Rtti& other) const;

    // Iteration over all registered records in table order; one at a time.
    static const Rtti* GetFirstRtti();
    static const Rtti* GetNextRtti();

    // The declaration of that name (case-sensitive) here or in the nearest base.
    ClassAttributeDeclaration* FindClassAttribute(const char* name) const;
    // This record's own declarations in declaration order (bases not included).
    int GetClassAttributeQuantity() const { return mClassAttributes.GetQuantity(); }
    ClassAttributeDeclaration* GetClassAttribute(int i) const { return mClassAttributes[i]; }
    // This record's own declaration with that index, or null.
    ClassAttributeDeclaration* FindOwnClassAttribute(int index) const;
    // The names of the base's class attributes, then this record's own, in
    // declaration order; built at the first call and kept.
    const Array<const char*>& GetClassAttributeNames() const;
    // Takes ownership of the declaration and answers true; or logs, answers false and
    // leaves the declaration to the caller when this record holds it already, one of
    // this record's own declarations uses its index, or the name exists here or in a
    // base.
    bool AddClassAttribute(ClassAttributeDeclaration* declaration);
    // Declares a class attribute bound to a member through the binder; false, with
    // the refusal logged, when AddClassAttribute refuses it.
    bool RegisterClassAttribute(const char* name, const Rtti& valueType, int index, MemberBinder binder,
        std::uint8_t flags, const String& subTypeName);

    // Script methods: a function is registered once, for the first record and
    // signature given; later registrations of it change nothing. A static method is
    // called without an object; a method receives the object as its first argument.
    template <class Result, class... Arguments>
    void RegisterStaticMethod(Result (*function)(Arguments...), const char* signature)
    {
        AddMethod(reinterpret_cast<ScriptFunction>(function), signature, true);
    }
    template <class Result, class... Arguments>
    void RegisterMethod(Result (*function)(Arguments...), const char* signature)
    {
        AddMethod(reinterpret_cast<ScriptFunction>(function), signature, false);
    }
    // This record's own methods in registration order.
    int GetMethodQuantity() const { return mMethods.GetQuantity(); }
    const ScriptMethodDescriptor* GetMethod(int i) const { return mMethods[i]; }

private:
    void AddMethod(ScriptFunction function, const char* signature, bool isStatic);

    const char* mName;
    const Rtti* mBase;
    Array<ClassAttributeDeclaration*> mClassAttributes;
    Array<const ScriptMethodDescriptor*> mMethods;
    int mDepth;
    mutable Array<const char*>* mAttributeNames = nullptr;
};

// The record registered under a name; logs the name and lists every registered
// name when there is none.
const Rtti* FindRtti(const String& name);
// The record registered under a name, or null without a message: for names that
// come from outside input.
const Rtti* LookupRtti(const String& name);

}

#define WM3_CONCAT_INNER(a, b) a##b
#define WM3_CONCAT(a, b) WM3_CONCAT_INNER(a, b)
#define WM3_UNIQUE_NAME(prefix) WM3_CONCAT(prefix, __COUNTER__)

// First in the body of a class with a type record: the accessor of the class's
// record (writable: its initializers declare attributes and methods on it) and the
// GetType override.
#define WM3_DECLARE_RTTI \
public: \
    static ::Wm3::Rtti& ClassType(); \
    const ::Wm3::Rtti& GetType() const override

// In the class's source file, in the class's namespace.
#define WM3_IMPLEMENT_RTTI(Class, Base, typeName) \
    ::Wm3::Rtti& Class::ClassType() \
    { \
        static ::Wm3::Rtti sType(typeName, &Base::ClassType()); \
        return sType; \
    } \
    const ::Wm3::Rtti& Class::GetType() const \
    { \
        return ClassType(); \
    } \
    [[maybe_unused]] static const ::Wm3::Rtti& WM3_UNIQUE_NAME(gsType) = Class::ClassType()
