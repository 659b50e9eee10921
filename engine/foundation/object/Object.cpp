/*
 * Implements the engine object base: every constructor enters the object, with a running
 * construction number, into a live-object registry kept under a lazily created global lock, and
 * the destructor removes it. Reference counts change under that lock; the release that reaches
 * zero clears the weak links and deletes through DeleteDying, which flattens nested deletions into
 * one loop per thread. Factories are kept in a table keyed by type name, and New and
 * CreateFromRtti create objects through them. Streaming writes and reads the type name, pointer
 * hash and name, and attributes register their referenced objects. Copy and SerializeToString
 * round-trip the object through streams while holding a temporary reference.
 */
#include "foundation/object/Object.h"

#include "foundation/core/HashKey.h"
#include "foundation/core/HashTable.h"
#include "foundation/encoding/Base64.h"
#include "foundation/encoding/ByteCompression.h"
#include "foundation/object/NameSearch.h"
#include "foundation/script/ScriptType.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/object/WeakLink.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamSet.h"
#include "foundation/reflection/Attribute.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/reflection/InstanceAttributeDeclaration.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Object, RttiObject, "Wm3.Object");
// Defines Object::RegisterFactory, InitializeFactory and Factory, whose Factory returns a plain
// new Object.
WM3_IMPLEMENT_FACTORY(Object);

namespace
{

// Atomic so that threads racing on first use all end up agreeing on one lock.
std::atomic<CriticalSection*> gsGlobalLock{nullptr};

// Deletes the object, or, while another release is deleting objects on this
// thread, leaves it to that release.
void DeleteDying(Object* object)
{
    // An object whose destructors release the last reference of another one hands
    // it to the outermost release, which deletes it after the first, in the order
    // they died: a chain freed from its head (a node's children's children, a
    // controller's controllers) costs the same depth of calls however long it is.
    static thread_local std::vector<Object*>* tsDying = nullptr;
    // Set only while an outer release is deleting on this thread, so this object is queued behind
    // it instead of nesting another delete.
    if (tsDying)
    {
        tsDying->push_back(object);
        return;
    }
    std::vector<Object*> dying;
    // Points at a stack vector that lives only for this call, and is reset at the end so the next
    // release on the thread starts afresh.
    tsDying = &dying;
    delete object;
    // Indexed rather than iterated, because each delete may append to the vector and reallocate
    // it. For example, A's destructor releases B, so B is queued; deleting B releases C, so C is
    // appended and reached by the same loop.
    for (std::size_t i = 0; i < dying.size(); ++i)
    {
        delete dying[i];
    }
    tsDying = nullptr;
}

// Created by the first object, deleted by Main::Terminate; changed under the lock.
// The live objects, each with the number of its construction. The registry grows
// with them: a load makes an object every few dozen bytes, and a table of fixed
// buckets would chain thousands of them in each.
struct LiveObjects
{
    // The report's order: that of the engine's hash set of 32768 buckets the
    // registry was, bucket by bucket, the latest object of a bucket first.
    std::vector<Object*> InReportOrder() const
    {
        // The key is (bucket, ~number); the complement reverses construction order, so numbers 3
        // and 7 in one bucket sort with 7 first.
        std::vector<std::pair<std::pair<int, std::uint64_t>, Object*>> keyed;
        keyed.reserve(mObjects.size());
        for (const auto& [object, number] : mObjects)
        {
            const int bucket = GoldenRatioBucket(HashKeyWord(object), REPORT_BUCKETS);
            keyed.push_back({{bucket, ~number}, object});
        }
        std::sort(keyed.begin(), keyed.end());
        std::vector<Object*> objects;
        for (const auto& entry : keyed)
        {
            objects.push_back(entry.second);
        }
        return objects;
    }

    static constexpr int REPORT_BUCKETS = 32768;
    // Construction numbers come from mNext and are never reused, so they order objects by
    // creation.
    std::unordered_map<Object*, std::uint64_t> mObjects;
    std::uint64_t mNext = 0;
};

LiveObjects* gsLiveObjects = nullptr;

// Created by the first factory installed and never destroyed.
HashTable<String, Object::FactoryFunction>* gsFactories = nullptr;

CriticalSection& GlobalLock()
{
    // If another thread installs its lock first, compare_exchange fails and loads the winner into
    // lock, and our extra one is deleted.
    CriticalSection* lock = gsGlobalLock.load(std::memory_order_acquire);
    if (!lock)
    {
        CriticalSection* created = new CriticalSection;
        if (gsGlobalLock.compare_exchange_strong(lock, created, std::memory_order_acq_rel))
        {
            lock = created;
        }
        else
        {
            delete created;
        }
    }
    return *lock;
}

// Leaves the lock on every exit path, including early returns.
class GlobalLockGuard
{
public:
    GlobalLockGuard() { Object::EnterGlobalLock(); }
    ~GlobalLockGuard() { Object::LeaveGlobalLock(); }
    GlobalLockGuard(const GlobalLockGuard&) = delete;
    GlobalLockGuard& operator=(const GlobalLockGuard&) = delete;
};

void ScriptLogInfo(const String& text)
{
    // The text goes in as an argument, so percent signs in script text are not read as format
    // directives.
    LogInfo("%s", text.GetText());
}

SmartPointer<Attribute> ScriptGetAttributeById(Object* object, int id)
{
    SmartPointer<Attribute> attribute;
    // Walks from the object's own type to its bases, so a derived class's declaration of the id
    // hides a base's; with no match the result stays null.
    for (const Rtti* type = &object->GetType(); type; type = type->GetBase())
    {
        if (ClassAttributeDeclaration* declaration = type->FindOwnClassAttribute(id))
        {
            declaration->CreateAttribute(attribute, object);
            break;
        }
    }
    return attribute;
}

}

Object::Object()
{
    GlobalLockGuard lock;
    if (!gsLiveObjects)
    {
        gsLiveObjects = new LiveObjects;
    }
    // The registry is created by the first object under the lock, and each entry gets the next
    // construction number.
    gsLiveObjects->mObjects.emplace(this, gsLiveObjects->mNext++);
}

Object::~Object()
{
    {
        GlobalLockGuard lock;
        // Covers objects deleted directly rather than through Release.
        WeakLink::ClearAll(mWeakLinks);
        // After Main::Terminate the registry is gone, so destructors run later skip the erase.
        if (gsLiveObjects)
        {
            gsLiveObjects->mObjects.erase(this);
        }
    }
    // Instance declarations are owned, and they are deleted outside the lock.
    for (int i = 0; i < mInstanceAttributes.GetQuantity(); ++i)
    {
        delete mInstanceAttributes[i];
    }
}

void Object::SetName(const String& name)
{
    mName = name;
}

Object* Object::FindObjectByName(const String& name)
{
    return NameSearch::Search(*this, name);
}

void Object::FindAllObjectsByName(const String& name, Array<Object*>& objects)
{
    NameSearch::SearchAll(*this, name, objects);
}

Object* Object::SearchObjectByName(const String& name)
{
    return mName == name ? this : nullptr;
}

void Object::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    if (mName == name)
    {
        objects.Append(this);
    }
}

int Object::GetMemorySize() const
{
    return mName.GetLength() + 61;
}

void Object::AddReference()
{
    GlobalLockGuard lock;
    ++mReferences;
}

void Object::Release()
{
    GlobalLockGuard lock;
    // Checked only in debug builds.
    assert(mReferences > 0 && "Object::Release without a reference");
    // The count from 1 to 0 deletes while the lock is held; the lock is re-entrant, so destructors
    // that release other objects can take it again.
    if (--mReferences == 0)
    {
        // No link may reach the object while its destructors run.
        WeakLink::ClearAll(mWeakLinks);
        DeleteDying(this);
    }
}

void Object::EnterGlobalLock()
{
    GlobalLock().lock();
}

void Object::LeaveGlobalLock()
{
    GlobalLock().unlock();
}

void Object::Destroy()
{
    LogInfo("Object::Destroy()");
    // Exchanged to null so that a later GlobalLock call creates a fresh lock.
    delete gsGlobalLock.exchange(nullptr, std::memory_order_acq_rel);
}

bool Object::HasLiveObjectRegistry()
{
    GlobalLockGuard lock;
    return gsLiveObjects != nullptr;
}

int Object::GetLiveObjectCount()
{
    GlobalLockGuard lock;
    return gsLiveObjects ? static_cast<int>(gsLiveObjects->mObjects.size()) : 0;
}

void Object::DeleteLiveObjectRegistry()
{
    GlobalLockGuard lock;
    delete gsLiveObjects;
    gsLiveObjects = nullptr;
}

void Object::LogLiveObjects(const char* fileName, const char* message)
{
    GlobalLockGuard lock;
    // Opened for appending, so reports from Initialize and Terminate accumulate in one file.
    std::FILE* file = System::Fopen(fileName, "a");
    if (!file)
    {
        LogError("Object::LogLiveObjects: could not open %s", fileName);
        return;
    }
    System::Fprintf(file, "%s\n", message);
    if (gsLiveObjects)
    {
        // Sorts a snapshot under the lock, so the list cannot change while it is written.
        for (const Object* object : gsLiveObjects->InReportOrder())
        {
            System::Fprintf(file, "type = %s, name = %s\n", object->GetType().GetName(), object->GetName().GetText());
        }
    }
    System::Fprintf(file, "\n\n");
    System::Fclose(file);
}

Object* Object::CreateFromRtti(const Rtti& type)
{
    if (!gsFactories)
    {
        return nullptr;
    }
    FactoryFunction* factory = gsFactories->Find(String(type.GetName()));
    // Null when no factory was ever installed under this type's name.
    return factory ? (*factory)(type) : nullptr;
}

Object* Object::New(const String& typeName)
{
    const Rtti* type = FindRtti(typeName);
    if (!type)
    {
        LogError("Object::New failed, typestring=%s", typeName.GetText());
        return nullptr;
    }
    return CreateFromRtti(*type);
}

void Object::InstallFactory(const Rtti& type, FactoryFunction factory)
{
    if (!gsFactories)
    {
        gsFactories = new HashTable<String, FactoryFunction>(256);
    }
    gsFactories->Insert(String(type.GetName()), factory);
}

void Object::Load(Stream& stream, LinkRecord& record)
{
    // Without data the object keeps its name and nothing is read.
    if (!stream.HasData())
    {
        return;
    }
    std::uint32_t hash = 0;
    String name;
    stream.Read4(hash);
    stream.ReadString(name);
    // On a read failure or rejected registration the name is not applied.
    if (stream.HasFailed() || !stream.RegisterLoadedObject(hash, record))
    {
        return;
    }
    SetName(name);
    LogChannel::GetObjectSystem().Info(" loaded object '%s', hash = %X", mName.GetText(), hash);
    // Older streams carry an extra 4-byte field after the name; it is read and discarded so the
    // following fields stay aligned, matching the +4 in GetDiskSize.
    if (stream.GetVersion() < StreamVersion(1, 2))
    {
        std::int32_t unused = 0;
        stream.Read4(unused);
    }
}

void Object::Link(Stream& stream, LinkRecord& record)
{
    LinkAttributes(stream, record);
}

bool Object::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (externalName)
    {
        // The reference is appended only when AddExternalReference answers true.
        if (stream.AddExternalReference(this, *externalName))
        {
            stream.AppendExternalReference(this);
        }
        return false;
    }
    // False means the stream already has the object, so shared or cyclic references stop here.
    if (!stream.InsertObjectEntry(this))
    {
        return false;
    }
    // Attributes register their referenced objects before this object is appended to the saved
    // list.
    RegisterAttributes(stream, parent, nullptr);
    stream.AppendSavedObject(this);
    return true;
}

void Object::Save(Stream& stream) const
{
    // Written in the order Load consumes it: type name, then the pointer as the hash, then the
    // name.
    stream.WriteString(String(GetType().GetName()));
    stream.WriteObjectPointer(this);
    stream.WriteString(mName);
}

int Object::GetDiskSize(const StreamVersion& version) const
{
    // A name "box" and the type "Wm3.Object" give 3 + 10 + 12 = 25, or 29 before version 1.2.
    const int size = mName.GetLength() + static_cast<int>(std::strlen(GetType().GetName())) + 12;
    return version < StreamVersion(1, 2) ? size + 4 : size;
}

AttributeDeclaration* Object::AddInstanceAttribute(const String& name, const Rtti& valueType)
{
    // Owned through mInstanceAttributes and deleted by the destructor.
    auto* declaration = new InstanceAttributeDeclaration(name, &valueType);
    mInstanceAttributes.Append(declaration);
    return declaration;
}

SmartPointer<Attribute> Object::GetAttribute(const char* name)
{
    SmartPointer<Attribute> attribute;
    // Instance declarations are searched first, so one hides a class declaration of the same name.
    AttributeDeclaration* declaration = FindInstanceAttributeDeclaration(name);
    if (!declaration)
    {
        declaration = GetType().FindClassAttribute(name);
    }
    if (declaration)
    {
        declaration->CreateAttribute(attribute, this);
    }
    return attribute;
}

void Object::RegisterAttributes(Stream& stream, Object* parent, const String* externalName)
{
    // Base classes first, each in declaration order; the class declarations
    // themselves, so that an instance attribute of the same name cannot stand in.
    Array<const Rtti*> chain(0, 8);
    for (const Rtti* type = &GetType(); type; type = type->GetBase())
    {
        chain.Append(type);
    }
    LogChannel& log = LogChannel::GetObjectSystem();
    int position = 0;
    // The chain was collected derived-first; walking it backwards visits, for chain [C, B,
    // Object], Object, then B, then C. The position counter keeps counting across classes,
    // including skipped attributes.
    for (int c = chain.GetQuantity() - 1; c >= 0; --c)
    {
        for (int a = 0; a < chain[c]->GetClassAttributeQuantity(); ++a, ++position)
        {
            SmartPointer<Attribute> attribute;
            chain[c]->GetClassAttribute(a)->CreateAttribute(attribute, this);
            if (!attribute)
            {
                continue;
            }
            // An exact type match, so subclasses of AttributeObject are not logged.
            if (&attribute->GetType() == &AttributeObject::ClassType())
            {
                log.Info(" object %s, registering CA %d: %s", mName.GetText(), position,
                    attribute->GetName().GetText());
            }
            attribute->RegisterValue(stream, parent, externalName);
        }
    }
    for (int i = 0; i < mInstanceAttributes.GetQuantity(); ++i)
    {
        SmartPointer<Attribute> attribute;
        mInstanceAttributes[i]->CreateAttribute(attribute, this);
        // Logged even when the declaration makes no attribute.
        log.Info(" object, registering IA %s", mInstanceAttributes[i]->GetName().GetText());
        if (attribute)
        {
            attribute->RegisterValue(stream, parent, externalName);
        }
    }
}

void Object::LinkAttributes(Stream& stream, LinkRecord& record)
{
    record.LinkPending(stream);
}

SmartPointer<Object> Object::Copy()
{
    // The streams hold references on this object; the extra one keeps their
    // releases from deleting an object that had none.
    AddReference();
    SmartPointer<Object> copy;
    {
        StreamSet set(String("ROOT"));
        Stream* root = set.GetStream(set.GetRootName());
        set.InsertRoot(this);
        root->PrepareSave();
        set.CollectExternalReferences();
        char* buffer = nullptr;
        int size = 0;
        if (root->Save(buffer, size))
        {
            if (root->Load(buffer, size) && root->Link(&set))
            {
                // The first loaded object of the root stream is the copy.
                copy = root->GetObjectAt(0);
            }
            // Freed whether or not loading succeeded.
            std::free(buffer);
        }
    }
    GlobalLockGuard lock;
    // Decremented directly rather than through Release, so a count going from 1 back to 0 does not
    // delete the object.
    --mReferences;
    return copy;
}

String Object::SerializeToString(int prefix)
{
    AddReference();
    String text;
    {
        Stream stream;
        stream.Insert(this);
        stream.PrepareSave();
        char* buffer = nullptr;
        int size = 0;
        if (stream.Save(buffer, size))
        {
            Array<char> block(size + 4, 1);
            for (int b = 0; b < 4; ++b)
            {
                // Least significant byte first: a prefix of 0x01020304 is appended as 04 03 02 01.
                block.Append(static_cast<char>((static_cast<std::uint32_t>(prefix) >> (8 * b)) & 0xFF));
            }
            for (int i = 0; i < size; ++i)
            {
                block.Append(buffer[i]);
            }
            std::free(buffer);
            // The block is compressed first and then Base64-encoded.
            text = Base64EncodeArray(CompressBytes(block));
        }
    }
    GlobalLockGuard lock;
    --mReferences;
    return text;
}

AttributeDeclaration* Object::FindInstanceAttributeDeclaration(const char* name) const
{
    for (int i = 0; i < mInstanceAttributes.GetQuantity(); ++i)
    {
        // A case-sensitive comparison; the earliest declaration of the name wins.
        if (std::strcmp(mInstanceAttributes[i]->GetName().GetText(), name) == 0)
        {
            return mInstanceAttributes[i];
        }
    }
    return nullptr;
}

Array<String> Object::GetInstanceAttributeNames() const
{
    Array<String> names;
    for (int i = 0; i < mInstanceAttributes.GetQuantity(); ++i)
    {
        names.Append(mInstanceAttributes[i]->GetName());
    }
    return names;
}

void Object::AddInitializers()
{
    // Priority 0 runs before every priority-2 initializer. Because Main drops repeats, only the
    // first registering class's call queues anything.
    Main::AddInitializer(BuildScriptTypes, 0);
    Main::AddInitializer(DoNothing, 2);
    Main::AddInitializer(DeclareMethods, 2);
}

void Object::DeclareMethods()
{
    ClassType().RegisterStaticMethod(&ScriptLogInfo, "void logInfo(String s)");
    ClassType().RegisterMethod(&ScriptGetAttributeById, "Wm3.Attribute getAttributeById(int id)");
}

}
