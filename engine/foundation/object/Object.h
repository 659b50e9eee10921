#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "foundation/object/Main.h"
#include "foundation/object/RttiObject.h"

#include <cstdint>

// Registration of an engine class C with base B. In C's header:
//
//     class C : public B
//     {
//         WM3_DECLARE_RTTI;               // C::ClassType() and C::GetType()
//         WM3_DECLARE_FACTORY;            // or WM3_DECLARE_REGISTRATION when C has no factory
//     public:
//         static void DeclareAttributes(); // only when C declares class attributes
//         static void DeclareMethods();    // only when C declares script methods
//         ...
//     };
//     WM3_REGISTER_CLASS(C);
//
// and in C's source file, in C's namespace:
//
//     WM3_IMPLEMENT_RTTI(C, B, "Wm3.C");
//     WM3_IMPLEMENT_FACTORY(C);           // or WM3_IMPLEMENT_REGISTRATION(C)
//
// WM3_REGISTER_CLASS makes every file that includes C's header call C::RegisterFactory
// from its static initializers. The first call queues, at priority 2 on Main,
// C::InitializeFactory (which installs C::Factory under C's type name),
// C::DeclareMethods and C::DeclareAttributes, then Object::AddInitializers; later
// calls only answer true. A class that declares no initializer of its own names its
// base's through C::, which Main then ignores as already queued, so an abstract class
// or one without attributes adds nothing. The initializers run in Main::Initialize,
// after the static initializers; they may rely on every type record existing.
// The declaration macros open a public section: put them first in the class. A
// class that only needs a type record uses WM3_DECLARE_RTTI and WM3_IMPLEMENT_RTTI.
// DeclareAttributes declares each class attribute on C::ClassType() with
// DeclareClassAttribute (ClassAttributeDeclaration.h), DeclareMethods each script
// method with Rtti::RegisterMethod or Rtti::RegisterStaticMethod.

#define WM3_DECLARE_FACTORY \
public: \
    static bool RegisterFactory(); \
    static void InitializeFactory(); \
    static ::Wm3::Object* Factory(const ::Wm3::Rtti& type)

#define WM3_DECLARE_REGISTRATION \
public: \
    static bool RegisterFactory()

#define WM3_REGISTER_CLASS(Class) \
    [[maybe_unused]] static const bool WM3_UNIQUE_NAME(gsRegistered) = Class::RegisterFactory()

#define WM3_IMPLEMENT_FACTORY(Class) \
    bool Class::RegisterFactory() \
    { \
        return ::Wm3::RegisterClassInitializers<Class>(); \
    } \
    void Class::InitializeFactory() \
    { \
        ::Wm3::Object::InstallFactory(Class::ClassType(), &Class::Factory); \
    } \
    ::Wm3::Object* Class::Factory(const ::Wm3::Rtti&) \
    { \
        return new Class; \
    } \
    static_assert(true)

#define WM3_IMPLEMENT_REGISTRATION(Class) \
    bool Class::RegisterFactory() \
    { \
        return ::Wm3::RegisterClassInitializers<Class>(); \
    } \
    static_assert(true)

namespace Wm3
{

class Attribute;
class AttributeDeclaration;
class LinkRecord;
class Stream;
class StreamVersion;
class WeakLink;
template <class T> class SmartPointer;

// The base of every reference-counted, named, reflected engine class. Reference
// counts change only under the global object lock, which is re-entrant; an object
// is deleted, still under the lock, by the release that takes its count from 1 to
// 0, and one that never gains a reference is never deleted by the engine. Every
// constructed object is in the live-object registry until its destructor runs.
// The links to it that hold no reference (WeakPointer) read null from the release
// that takes its count to 0, before its destructors run. Objects whose last
// reference goes while another object's destructors run are deleted once those
// have returned, before the outermost release returns, so freeing a chain of any
// length nests no call per link.
class Object : public RttiObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    using FactoryFunction = Object* (*)(const Rtti& type);

    Object();
    ~Object() override;

    const String& GetName() const { return mName; }
    virtual void SetName(const String& name);
    // This object when its name equals the given one, else the first match among
    // the objects it links to (SearchObjectByName); every object is asked once. A
    // search of its own, even when begun inside another.
    Object* FindObjectByName(const String& name);
    // Appends, without references, every object of the name among this object and
    // those it links to (SearchAllObjectsByName); one reached twice is listed once.
    void FindAllObjectsByName(const String& name, Array<Object*>& objects);
    // The name's length + 61.
    virtual int GetMemorySize() const;
    // The bytes the object holds whatever its record says (tables and grids sized
    // by constants, a record that leaves out most of the object) and which its
    // record's bytes do not pay for. A load charges them to its allocation budget
    // when it creates the object (see Stream::ReserveAllocation); 0 by default.
    virtual std::int64_t GetFixedMemory() const { return 0; }

    // Streaming, one set in every loadable class: each calls its base's operation
    // first and then handles its own fields in the same order in all five, and
    // GetDiskSize equals what Save writes for the version. Object's share: the type
    // name, the object's own pointer (its hash in the file) and the name.
    //
    // Reads the saved hash and the name; nothing when the stream is not loading.
    virtual void Load(Stream& stream, LinkRecord& record);
    // Links the attributes (LinkAttributes).
    virtual void Link(Stream& stream, LinkRecord& record);
    // With an external stream name, records the object as an external reference
    // and answers false; otherwise, when the stream does not know the object yet,
    // registers what its attributes refer to, appends it to the saved objects and
    // answers true; false when it was known.
    virtual bool Register(Stream& stream, Object* parent, const String* externalName);
    virtual void Save(Stream& stream) const;
    // The name's length + the type name's length + 12 (+ 4 before version 1.02).
    virtual int GetDiskSize(const StreamVersion& version) const;

    void AddReference();
    void Release();
    int GetReferences() const { return mReferences; }

    // The global object lock, created on first use; Destroy deletes it (a later use
    // creates it afresh).
    static void EnterGlobalLock();
    static void LeaveGlobalLock();
    // Logs "Object::Destroy()" and deletes the global object lock; called once at
    // the very end, after Main::Terminate.
    static void Destroy();

    static bool HasLiveObjectRegistry();
    // The number of live objects; 0 without a registry.
    static int GetLiveObjectCount();
    // Frees the registry; objects destroyed later skip their removal.
    static void DeleteLiveObjectRegistry();
    // Appends the message and one "type = %s, name = %s" line per live object, in the
    // registry's order, then two empty lines, to the text file.
    static void LogLiveObjects(const char* fileName, const char* message);

    // A new, unreferenced object made by the factory installed under the record's
    // name; null when there is none.
    static Object* CreateFromRtti(const Rtti& type);
    // As CreateFromRtti for the record of that name; logs and answers null for an
    // unknown name.
    static Object* New(const String& typeName);
    // Installs a factory under the record's name; the first one installed for a name
    // stays.
    static void InstallFactory(const Rtti& type, FactoryFunction factory);

    // The first instance declaration with that name (case-sensitive), or null.
    AttributeDeclaration* FindInstanceAttributeDeclaration(const char* name) const;
    // The instance declarations' names in list order.
    Array<String> GetInstanceAttributeNames() const;
    int GetInstanceAttributeQuantity() const { return mInstanceAttributes.GetQuantity(); }
    AttributeDeclaration* GetInstanceAttribute(int i) const { return mInstanceAttributes[i]; }
    // Appends an instance declaration and answers it. Earlier declarations of the
    // name stay and keep being found first; it hides a class attribute of the name.
    AttributeDeclaration* AddInstanceAttribute(const String& name, const Rtti& valueType);
    // The attribute bound to this object for the instance declaration of that name,
    // else the class declaration of that name in the type or a base; null when
    // neither exists or the declaration makes no attribute.
    SmartPointer<Attribute> GetAttribute(const char* name);
    // Lets every class attribute (base classes' first) and then every instance
    // attribute register the objects its value refers to.
    void RegisterAttributes(Stream& stream, Object* parent, const String* externalName);
    // Stores the objects that the attributes' loaded references name.
    void LinkAttributes(Stream& stream, LinkRecord& record);

    // A deep copy: saved into a stream set's root stream "ROOT" and loaded back;
    // references into other streams of the set stay references to the very same
    // objects. Null when saving or loading fails. The object keeps its references.
    SmartPointer<Object> Copy();
    // The Base64 text of the compressed block of the 4-byte little-endian prefix and
    // the object saved alone in a stream; empty when saving fails.
    String SerializeToString(int prefix);

    // Queued by every class's registration.
    static void AddInitializers();
    // Declares "void logInfo(String s)" and "Wm3.Attribute getAttributeById(int id)";
    // classes without script methods of their own fall back on it.
    static void DeclareMethods();
    // Object declares no class attributes; classes without any fall back on this.
    static constexpr Main::Initializer DeclareAttributes = &DoNothing;

protected:
    // The object's share of a name search in progress: this object when its name
    // equals the given one, else null. Containers override it to go on into the
    // objects they link to through NameSearch::Find, after their base's answer.
    virtual Object* SearchObjectByName(const String& name);
    // Appends this object when its name equals the given one; containers go on
    // through NameSearch::FindAll after their base.
    virtual void SearchAllObjectsByName(const String& name, Array<Object*>& objects);

    // Declarations this object carries besides its class attributes; owned, searched
    // before the class attributes.
    Array<AttributeDeclaration*> mInstanceAttributes;

private:
    friend class NameSearch;
    friend class WeakLink;

    String mName;
    int mReferences = 0;
    // The links that name this object; changed under the global object lock.
    WeakLink* mWeakLinks = nullptr;
};

// The body of every class's RegisterFactory: queues the class's initializers once.
template <class C>
bool RegisterClassInitializers()
{
    static bool sQueued = false;
    if (!sQueued)
    {
        Main::AddInitializer(C::InitializeFactory, 2);
        Main::AddInitializer(C::DeclareMethods, 2);
        Main::AddInitializer(C::DeclareAttributes, 2);
        Object::AddInitializers();
        sQueued = true;
    }
    return true;
}

}

WM3_REGISTER_CLASS(Wm3::Object);
