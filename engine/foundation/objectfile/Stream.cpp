/*
 * Writes a set of objects into one byte buffer and reads such a buffer back into objects, with
 * their class attributes, instance attributes and the pointers between them. Saving is
 * PrepareSave, where the top-level objects register themselves and what they reach, then Save.
 * Save sizes everything exactly, writes the header, external references, class attribute
 * definitions and objects, and finally overwrites each pointer slot with the pointed object's
 * hash. Loading is Load, which creates each object and queues its pending links in a LinkRecord,
 * then Link, which resolves external references through a StreamSet, links each object and checks
 * the joins the links recorded. A failure sets mFailed and is logged once; later reads yield
 * zeros, later writes nothing, and allocations, curve samples and cycle searches draw on budgets
 * that grow with the size of the data.
 */
#include "foundation/objectfile/Stream.h"

#include "foundation/core/Allocate.h"
#include "foundation/encoding/Crc32.h"
#include "foundation/math/Transformation.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/StreamSet.h"
#include "foundation/reflection/Attribute.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/logging/LogChannel.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

// Contents: construction and top-level objects; registration hooks; saving;
// loading; linking; external references; primitives.

namespace Wm3
{

namespace
{

const String& TopLevelMarker()
{
    static const String* sMarker = new String("Top Level");
    return *sMarker;
}

LogChannel& Log()
{
    return LogChannel::GetObjectSystem();
}

// Versions at which the layout gained a part.
constexpr StreamVersion gsAttributes(1, 4);
// From 1.4 the data holds class definitions and attribute values. From 1.7 a flag word follows the
// header; when it is nonzero, each object carries three more words after its own data and each
// class attribute value is followed by a size word.
constexpr StreamVersion gsSizeFlag(1, 7);

// The attribute object of one declaration for an object: the class declaration's
// own, never an instance attribute of the same name, so that what is written and
// what is read back always meet the same kind.
SmartPointer<Attribute> CreateAttribute(AttributeDeclaration& declaration, Object& object)
{
    SmartPointer<Attribute> attribute;
    // The declaration fills the pointer; it may stay null, which every caller treats as an error
    // for that declaration.
    declaration.CreateAttribute(attribute, &object);
    return attribute;
}

// A class that may hold an attribute value read from a file: an attribute class
// with a factory. The answer for a class never changes, and a file may name one
// for every value: each thread probes each class once.
bool IsAttributeKind(const Rtti* type)
{
    // Classes outside the Attribute hierarchy answer false without any probe or cache entry.
    if (!type || !type->IsDerivedFrom(Attribute::ClassType()))
    {
        return false;
    }
    // Being per thread, the cache needs no lock when loads run concurrently.
    thread_local std::unordered_map<const Rtti*, bool> tsKinds;
    const auto known = tsKinds.find(type);
    if (known != tsKinds.end())
    {
        return known->second;
    }
    // The probe object is made only to see whether the class's factory gives one; the SmartPointer
    // drops its reference on return.
    SmartPointer<Object> probe(Object::CreateFromRtti(*type));
    return tsKinds[type] = probe.Get() != nullptr;
}

}

// One saved attribute definition: the attribute class (null when the saved name
// names none) and the declared index.
struct SavedDefinition
{
    String mKindName;
    // Also null when the named class exists but makes no attribute; see ReadClassDefinitions.
    const Rtti* mKind = nullptr;
    // The declared index that matches a saved value to the class's current declaration, whatever
    // that declaration is now named.
    int mIndex = 0;
    std::uint8_t mFlags = 0;
};

// The saved definitions by class name. The names are the file's: an ordered map
// keeps each lookup to log n comparisons however many names the file gives.
struct Stream::ClassDefinitions
{
    std::map<std::string, Array<SavedDefinition>> mTable;

    // Built from the text and its length, so every byte of a name read from the file takes part in
    // the key.
    static std::string Key(const String& name) { return std::string(name.GetText(), name.GetLength()); }
};

Stream::Stream() = default;

Stream::~Stream()
{
    // Load state goes first: its records point into objects that the held references keep alive
    // until the end of ClearLoad.
    ClearLoad();
    ClearSave();
    RemoveAll();
}

bool Stream::Insert(Object* object)
{
    // The set refuses null and repeats; the vector keeps the order of insertion, which is the
    // order GetObjectAt answers in.
    if (!object || !mTopLevelSet.insert(object).second)
    {
        return false;
    }
    mTopLevel.emplace_back(object);
    return true;
}

void Stream::RemoveAll()
{
    mTopLevelSet.clear();
    mTopLevel.clear();
}

Object* Stream::GetObjectAt(int i) const
{
    // An index past the end answers null; a negative one answers the first object, so
    // GetObjectAt(-2) is GetObjectAt(0).
    if (i >= GetObjectQuantity() || mTopLevel.empty())
    {
        return nullptr;
    }
    return mTopLevel[i < 0 ? 0 : static_cast<std::size_t>(i)];
}

bool Stream::IsTopLevel(const Object* object) const
{
    return mTopLevelSet.count(object) > 0;
}

bool Stream::InsertObjectEntry(Object* object)
{
    // True only the first time an object is entered since the last ClearSave.
    return mRegistered.insert(object).second;
}

void Stream::AppendSavedObject(Object* object)
{
    mSavedObjects.Append(object);
}

bool Stream::AddExternalReference(Object* object, const String& streamName)
{
    // Keyed by the object, so a second reference to it keeps the first stream name; the object
    // name is copied as it is now.
    return mSavedReferences.emplace(object, ExternalReference{streamName, object->GetName()}).second;
}

void Stream::AppendExternalReference(Object* object)
{
    mSavedReferenceKeys.Append(object);
}

bool Stream::RegisterLoadedObject(std::uint32_t hash, LinkRecord& record)
{
    if (hash == 0)
    {
        // 0 stands for null, so an object saved under it is loaded but cannot be found by hash.
        return true;
    }
    if (!mLoadedObjects.emplace(hash, record.GetObject()).second)
    {
        // Two objects under one hash would make every reference to it ambiguous, so the whole load
        // fails.
        Fail("Stream::Load: object hash %X is used twice", hash);
        return false;
    }
    return true;
}

void Stream::ClearSave()
{
    mRegistered.clear();
    // mSavedObjects also lists the linked objects after Link, so clearing the save state empties
    // that list too.
    mSavedObjects.RemoveAll();
    mPointerSlots.clear();
    mObjectHashes.clear();
    mPointerPositions.RemoveAll();
    mUsedHashes.clear();
    mSavedReferences.clear();
    mSavedReferenceKeys.RemoveAll();
}

void Stream::ClearLoad()
{
    for (int i = 0; i < mLinkRecords.GetQuantity(); ++i)
    {
        // The stream owns its link records.
        delete mLinkRecords[i];
    }
    mLinkRecords.RemoveAll();
    mLoadedReferences.clear();
    mLoadedReferenceKeys.RemoveAll();
    mResolvedReferences.clear();
    mLoadedObjects.clear();
    mSavedObjects.RemoveAll();
    // Last: releasing may delete objects that the records above pointed into.
    mLoadedHolds.clear();
}

// ---------------------------------------------------------------------------
// Saving

void Stream::PrepareSave()
{
    ClearSave();
    // The loaded references go too. GetExtRef answers the loaded ones whenever no saved one
    // exists, so a save without external references would otherwise report the last load's.
    mLoadedReferences.clear();
    mLoadedReferenceKeys.RemoveAll();
    mResolvedReferences.clear();
    // A registration may put more objects at the top level: they are walked too.
    for (std::size_t top = 0; top < mTopLevel.size(); ++top)
    {
        // Copied rather than referenced: a registration may append to mTopLevel and move its
        // elements.
        const SmartPointer<Object> object = mTopLevel[top];
        Register(object, nullptr, nullptr);
        // What waited registers in the order it came; what it links to past the
        // depth waits behind it.
        for (std::size_t i = 0; i < mWaitingRegistrations.size(); ++i)
        {
            // Taken by value for the same reason: Register may push more waiting entries while
            // this one is in use, and the index loop reaches them in this same pass.
            const WaitingRegistration waiting = std::move(mWaitingRegistrations[i]);
            Register(waiting.mObject, waiting.mParent, waiting.mExternalName ? &*waiting.mExternalName : nullptr);
        }
        mWaitingRegistrations.clear();
    }
}

bool Stream::Register(Object* object, Object* parent, const String* externalName)
{
    if (mRegisterDepth >= MAX_REGISTER_DEPTH)
    {
        // Past the depth limit the registration is queued instead of recursed, which bounds the
        // stack, and the caller is told it succeeded. The name is copied because only a pointer to
        // it was given.
        mWaitingRegistrations.push_back(WaitingRegistration{
            object, parent, externalName ? std::optional<String>(*externalName) : std::nullopt});
        return true;
    }
    ++mRegisterDepth;
    const bool registered = object->Register(*this, parent, externalName);
    --mRegisterDepth;
    return registered;
}

bool Stream::ComputeSizes(std::int64_t& total, Array<int>& objectSizes)
{
    const StreamVersion version;
    // The word holding the number of external references; each reference adds its hash word and
    // two strings.
    total = 4;
    for (int i = 0; i < mSavedReferenceKeys.GetQuantity(); ++i)
    {
        const ExternalReference* reference = &mSavedReferences.at(mSavedReferenceKeys[i]);
        total += 4 + GetStringDiskSize(reference->mStreamName) + GetStringDiskSize(reference->mObjectName);
    }

    // Class definitions, in the order the classes are first met.
    Array<const Rtti*> classes(0, 16);
    std::unordered_set<const Rtti*> known;
    for (int i = 0; i < mSavedObjects.GetQuantity(); ++i)
    {
        // Classes are collected derived first along each object's chain; a class without
        // attributes of its own writes no definition.
        for (const Rtti* type = &mSavedObjects[i]->GetType(); type; type = type->GetBase())
        {
            if (type->GetClassAttributeQuantity() > 0 && known.insert(type).second)
            {
                classes.Append(type);
            }
        }
    }
    for (int i = 0; i < classes.GetQuantity(); ++i)
    {
        const Rtti* type = classes[i];
        // A definition is the class name (length word and text) and an attribute count word. Each
        // attribute adds its kind name, a 4-byte index and a flag byte. A 10-byte class name with
        // two attributes of 12-byte kind names takes 4+10+4 + 2×(4+12+5) = 60 bytes.
        total += 4 + static_cast<int>(std::strlen(type->GetName())) + 4;
        for (int a = 0; a < type->GetClassAttributeQuantity(); ++a)
        {
            const Rtti* kind = type->GetClassAttribute(a)->GetValueType();
            // An attribute without a value class cannot be written as a definition, so the save
            // stops before any buffer is allocated.
            if (!kind)
            {
                LogError("Stream::Save: class attribute %s of %s has no attribute class",
                    type->GetClassAttribute(a)->GetName().GetText(), type->GetName());
                return false;
            }
            total += 4 + static_cast<int>(std::strlen(kind->GetName())) + 5;
        }
    }

    objectSizes.SetQuantity(mSavedObjects.GetQuantity());
    for (int i = 0; i < mSavedObjects.GetQuantity(); ++i)
    {
        Object& object = *mSavedObjects[i];
        // The object's own data as its Save writes it; attribute values, the instance count word
        // and the instance attributes are added below.
        std::int64_t objectSize = object.GetDiskSize(version);
        if (IsTopLevel(&object))
        {
            // The marker comes before the object's measured bytes, so it goes into the total and
            // not into the object's size, matching where WriteObjects starts counting.
            total += GetStringDiskSize(TopLevelMarker());
        }
        for (const Rtti* type = &object.GetType(); type; type = type->GetBase())
        {
            for (int a = 0; a < type->GetClassAttributeQuantity(); ++a)
            {
                ClassAttributeDeclaration* declaration = type->GetClassAttribute(a);
                // The attribute is made here only for its value size; WriteObjects makes it again
                // to write the value.
                SmartPointer<Attribute> attribute = CreateAttribute(*declaration, object);
                if (!attribute)
                {
                    LogError("Stream::Save: class attribute %s of %s makes no attribute",
                        declaration->GetName().GetText(), type->GetName());
                    return false;
                }
                objectSize += attribute->GetValueSize();
            }
        }
        objectSize += 4;
        for (int a = 0; a < object.GetInstanceAttributeQuantity(); ++a)
        {
            AttributeDeclaration* declaration = object.GetInstanceAttribute(a);
            SmartPointer<Attribute> attribute = CreateAttribute(*declaration, object);
            if (!attribute)
            {
                LogError("Stream::Save: instance attribute %s of '%s' makes no attribute",
                    declaration->GetName().GetText(), object.GetName().GetText());
                return false;
            }
            // An instance attribute writes its name as a string, its kind name as a string (a
            // 4-byte length and the text), then its value.
            objectSize += GetStringDiskSize(declaration->GetName()) + 4
                + static_cast<int>(std::strlen(declaration->GetValueType()->GetName())) + attribute->GetValueSize();
        }
        // WriteObjects compares each object's size with an int cursor difference, so each size
        // must fit in an int.
        if (objectSize > INT_MAX)
        {
            LogError("Stream::Save: object '%s' is too large", object.GetName().GetText());
            return false;
        }
        objectSizes[i] = static_cast<int>(objectSize);
        total += objectSize;
    }
    // The 8 bytes are the flag word and the word counting class definitions; the header comes on
    // top.
    total += 8 + StreamVersion::HEADER_SIZE;

    // The definitions are written from this list.
    mClassOrder = std::move(classes);
    return true;
}

bool Stream::Save(char*& buffer, int& size)
{
    // Null and 0 are what a failed save leaves to the caller.
    buffer = nullptr;
    size = 0;
    std::int64_t total = 0;
    Array<int> objectSizes(0, 1);
    if (!ComputeSizes(total, objectSizes))
    {
        return false;
    }
    // Sizes and cursors are ints, so a total past INT_MAX cannot be written.
    if (total > INT_MAX)
    {
        LogError("Stream::Save: the data is too large");
        return false;
    }

    // Allocated at the exact predicted size: on success the caller takes it, on failure it is
    // released with std::free below.
    mWriteData = static_cast<char*>(Allocate(static_cast<std::size_t>(total)));
    mSize = static_cast<int>(total);
    mCursor = 0;
    mOffset = 0;
    mFailed = false;
    WriteCharArray(StreamVersion::HEADER_SIZE, StreamVersion::GetCurrentHeader());
    // The flag word is 0: this writer never adds the size fields, so a loader finds none after
    // each object.
    Write4(std::int32_t{0});

    // 0 stands for null in the data, so no object or reference may have it.
    mUsedHashes.emplace(0, 1);
    Log().Info("saving %d external references", mSavedReferenceKeys.GetQuantity());
    Write4(static_cast<std::int32_t>(mSavedReferenceKeys.GetQuantity()));
    for (int i = 0; i < mSavedReferenceKeys.GetQuantity(); ++i)
    {
        const ExternalReference* reference = &mSavedReferences.at(mSavedReferenceKeys[i]);
        const String names = reference->mStreamName + reference->mObjectName;
        // The hash is the Crc32 checksum of the stream name followed by the object name, made
        // unique. Stream "ab" with object "c" and stream "a" with object "bc" compute the same
        // checksum, so the second takes the next free hash.
        const std::uint32_t hash = TakeFreeHash(Crc32::GetShared().Compute(names.GetText(), names.GetLength()));
        // Entered by object, so ReplacePointers writes this hash into every pointer to the
        // referenced object.
        mObjectHashes.emplace(mSavedReferenceKeys[i], hash);
        Write4(hash);
        WriteString(reference->mStreamName);
        WriteString(reference->mObjectName);
        Log().Info("  %s, hash = %X", names.GetText(), hash);
    }

    Log().Info("-------------------------Saving Attribute Definitions------------------------");
    Write4(static_cast<std::int32_t>(mClassOrder.GetQuantity()));
    Log().Info("saving %d attribute definitions", mClassOrder.GetQuantity());
    for (int i = 0; i < mClassOrder.GetQuantity(); ++i)
    {
        const Rtti* type = mClassOrder[i];
        Log().Info("Save: writing class %s", type->GetName());
        // Per class: its name, its attribute count, then for each attribute its kind name, index
        // and flag byte, as ReadClassDefinitions reads them.
        WriteString(String(type->GetName()));
        Write4(static_cast<std::int32_t>(type->GetClassAttributeQuantity()));
        for (int a = 0; a < type->GetClassAttributeQuantity(); ++a)
        {
            const ClassAttributeDeclaration* declaration = type->GetClassAttribute(a);
            Log().Info("\tattribute %s, type: %s", declaration->GetName().GetText(),
                declaration->GetValueType()->GetName());
            WriteString(String(declaration->GetValueType()->GetName()));
            Write4(static_cast<std::int32_t>(declaration->GetIndex()));
            WriteChar(static_cast<char>(declaration->GetFlags()));
        }
    }

    bool saved = WriteObjects(objectSizes) && !mFailed;
    // ComputeSizes predicted every byte, so a cursor short of the end means some object wrote less
    // than it declared.
    if (saved && mCursor != mSize)
    {
        LogError("Stream::Save: wrote %d bytes of %d", mCursor, mSize);
        saved = false;
    }
    // The pointer slots are filled last, since every object's hash is known only once all objects
    // are written.
    saved = saved && ReplacePointers();
    if (saved)
    {
        buffer = mWriteData;
        size = mSize;
    }
    else
    {
        std::free(mWriteData);
    }
    // Once handed out the buffer belongs to the caller; the stream keeps no pointer to it.
    mWriteData = nullptr;
    mSize = 0;
    mCursor = 0;
    return saved;
}

bool Stream::WriteObjects(const Array<int>& objectSizes)
{
    Log().Info("--------------------------Saving Object data--------------------------------");
    // Pointer positions are appended in increasing order as objects write, so one index serves the
    // whole pass.
    int pointerIndex = 0;
    for (int i = 0; i < mSavedObjects.GetQuantity() && !mFailed; ++i)
    {
        Object& object = *mSavedObjects[i];
        if (IsTopLevel(&object))
        {
            // Written before start, so the marker is neither counted in the object's size nor
            // hashed.
            WriteString(TopLevelMarker());
        }
        const int start = mCursor;
        Log().Info("Saving Object '%s', class '%s', address %p", object.GetName().GetText(), object.GetType().GetName(),
            static_cast<const void*>(&object));
        // Own data first, then the class attribute values from the object's class up through its
        // bases, then the instance attributes: the order LoadObjects reads them back in.
        object.Save(*this);
        for (const Rtti* type = &object.GetType(); type; type = type->GetBase())
        {
            for (int a = 0; a < type->GetClassAttributeQuantity(); ++a)
            {
                SmartPointer<Attribute> attribute = CreateAttribute(*type->GetClassAttribute(a), object);
                Log().Info("  saving Cattribute %s", attribute->GetName().GetText());
                attribute->SaveValue(*this);
            }
        }
        Write4(static_cast<std::int32_t>(object.GetInstanceAttributeQuantity()));
        for (int a = 0; a < object.GetInstanceAttributeQuantity(); ++a)
        {
            AttributeDeclaration* declaration = object.GetInstanceAttribute(a);
            Log().Info("   saving Iattribute %s", declaration->GetName().GetText());
            WriteString(declaration->GetName());
            WriteString(String(declaration->GetValueType()->GetName()));
            CreateAttribute(*declaration, object)->SaveValue(*this);
        }
        if (mFailed)
        {
            return false;
        }
        // A size differing from the one ComputeSizes predicted would leave later objects misplaced
        // in the buffer, so the save stops.
        if (mCursor - start != objectSizes[i])
        {
            LogError("Stream::Save: %s '%s' wrote %d bytes of %d", object.GetType().GetName(),
                object.GetName().GetText(), mCursor - start, objectSizes[i]);
            return false;
        }

        // The object's hash leaves out the pointers it wrote.
        const std::uint32_t* table = Crc32::GetShared().GetTable();
        std::uint32_t crc = 0xFFFFFFFFu;
        int position = start;
        while (position < mCursor)
        {
            int next = mCursor;
            // Slots of earlier objects are passed over.
            while (pointerIndex < mPointerPositions.GetQuantity() && mPointerPositions[pointerIndex] < position)
            {
                ++pointerIndex;
            }
            if (pointerIndex < mPointerPositions.GetQuantity() && mPointerPositions[pointerIndex] < next)
            {
                next = mPointerPositions[pointerIndex];
            }
            for (; position < next; ++position)
            {
                crc = table[(crc ^ static_cast<unsigned char>(mWriteData[position])) & 0xFF] ^ (crc >> 8);
            }
            if (next < mCursor)
            {
                // With an object in bytes 100 to 119 and a slot at 108, bytes 100 to 107 and 112
                // to 119 are hashed.
                position = next + 4;
            }
        }
        // An object that is also an external reference keeps the hash it was given with the
        // references.
        if (!mObjectHashes.count(&object))
        {
            mObjectHashes.emplace(&object, TakeFreeHash(~crc));
        }
    }
    return !mFailed;
}

// The first hash from this one on (past the largest: from 1) that is not handed
// out yet. Objects of equal bytes share a hash, and thousands of them would make
// a search hash by hash cost as much as their count each: the search jumps over
// a run of taken hashes by what each one holds, then points every hash it passed
// at the end of the run.
std::uint32_t Stream::TakeFreeHash(std::uint32_t hash)
{
    std::uint32_t free = hash;
    // Each taken hash maps to a candidate past it; following the map reaches the first free one.
    for (auto used = mUsedHashes.find(free); used != mUsedHashes.end(); used = mUsedHashes.find(free))
    {
        free = used->second;
    }
    // Every hash passed is pointed at the free one. With 5→6 and 6→7 taken, asking for 5 finds 7,
    // leaves 5→7 and 6→7, takes 7→8 and answers 7.
    while (hash != free)
    {
        std::uint32_t& next = mUsedHashes.find(hash)->second;
        hash = next;
        next = free;
    }
    mUsedHashes.emplace(free, free + 1);
    return free;
}

bool Stream::ReplacePointers()
{
    for (const auto& [target, positions] : mPointerSlots)
    {
        const auto found = mObjectHashes.find(target);
        // A pointer to an object that was neither saved nor made an external reference has no hash
        // to write.
        if (found == mObjectHashes.end())
        {
            LogError("Stream::Save: object '%s' is pointed to but neither saved nor an external reference",
                target->GetName().GetText());
            return false;
        }
        const std::uint32_t hash = found->second;
        Log().Info("replacing %d pointers to object '%s' address: %p with hash %X", static_cast<int>(positions.size()),
            target->GetName().GetText(), static_cast<const void*>(target), hash);
        for (const int position : positions)
        {
            Log().Info("  replacing at address %X", static_cast<unsigned>(position));
            for (int b = 0; b < 4; ++b)
            {
                // Little-endian, as WriteWord writes, so ReadWord reads the hash back.
                mWriteData[position + b] = static_cast<char>((hash >> (8 * b)) & 0xFF);
            }
        }
    }
    return true;
}

// ---------------------------------------------------------------------------
// Loading

bool Stream::Load(const char* buffer, int size)
{
    // Anything shorter than the header cannot be an object file.
    if (!buffer || size < StreamVersion::HEADER_SIZE)
    {
        LogError("Stream::Load: the data is no object file");
        return false;
    }
    mVersion = StreamVersion::FromHeader(buffer);
    if (!mVersion.IsValid())
    {
        LogError("Stream::Load: the data is no object file");
        return false;
    }
    // Cleared only after the header passes, so data that is no object file leaves the previous
    // load in place.
    ClearLoad();
    RemoveAll();
    mReadData = buffer + StreamVersion::HEADER_SIZE;
    // mOffset is the header size so that positions in messages (mOffset + mCursor) count from the
    // start of the whole buffer.
    mOffset = StreamVersion::HEADER_SIZE;
    mSize = size - StreamVersion::HEADER_SIZE;
    mCursor = 0;
    mNesting = 0;
    // Each budget grows with the size of the data, with a floor for small files.
    mAllocationLeft = std::max(LOAD_BUDGET_FLOOR, LOAD_BUDGET_PER_BYTE * size);
    mSearchLeft = std::max(LOAD_SEARCH_FLOOR, LOAD_SEARCH_PER_BYTE * size);
    mSamplesLeft = std::max<std::int64_t>(LOAD_SAMPLE_FLOOR, size / LOAD_BYTES_PER_SAMPLE);
    mRepeatedLines.clear();
    mFailed = false;

    std::int32_t flag = 0;
    if (mVersion >= gsSizeFlag)
    {
        Read4(flag);
    }

    int count = 0;
    // Each external reference takes at least 12 bytes: its hash and two string length words.
    if (ReadCount(count, 12))
    {
        for (int i = 0; i < count && !mFailed; ++i)
        {
            std::uint32_t hash = 0;
            ExternalReference reference;
            Read4(hash);
            ReadString(reference.mStreamName);
            ReadString(reference.mObjectName);
            // The keys keep the file's order, by which GetExtRef and ResolveReferences index.
            mLoadedReferenceKeys.Append(hash);
            mLoadedReferences.emplace(hash, reference);
        }
    }

    Log().Info("--------------------Loading------------------------------");
    ClassDefinitions definitions;
    if (!mFailed && mVersion >= gsAttributes)
    {
        ReadClassDefinitions(definitions);
    }
    if (!mFailed)
    {
        // A nonzero flag means each object carries the extra words that LoadObjects and
        // LoadAttributes skip or check.
        LoadObjects(definitions, flag != 0);
    }
    // Kinds of line logged past their limit are summarized with their counts.
    SummarizeRepeatedLines();

    const bool loaded = !mFailed;
    if (loaded)
    {
        Log().Info("loaded %d objects", static_cast<int>(mLoadedHolds.size()));
    }
    // The buffer stays the caller's; the stream keeps no pointer into it.
    mReadData = nullptr;
    mOffset = 0;
    mSize = 0;
    mCursor = 0;
    mSamplesLeft = 0;
    // Linking may still allocate by what the data named; Link spends the rest.
    if (!loaded)
    {
        mAllocationLeft = 0;
        mSearchLeft = 0;
    }
    return loaded;
}

bool Stream::ReadClassDefinitions(ClassDefinitions& definitions)
{
    int classCount = 0;
    // Each class definition takes at least 8 bytes (the name's length word and the count word),
    // each attribute at least 9 (kind name length word, index and flag byte).
    if (!ReadCount(classCount, 8))
    {
        return false;
    }
    for (int c = 0; c < classCount; ++c)
    {
        String className;
        ReadString(className);
        int attributeCount = 0;
        // The attribute definitions are charged against the allocation budget before the array for
        // them is made.
        if (!ReadCount(attributeCount, 9)
            || !ReserveAllocation(attributeCount, static_cast<std::int64_t>(sizeof(SavedDefinition))))
        {
            return false;
        }
        Log().Info("Stream::Load: loading class definitions for %s", className.GetText());
        Array<SavedDefinition> saved(attributeCount, 1);
        // Indices must be unique within a class, since LoadAttributes matches saved values to
        // declarations by index.
        std::set<std::int32_t> indices;
        for (int a = 0; a < attributeCount; ++a)
        {
            SavedDefinition definition;
            ReadString(definition.mKindName);
            Read4(definition.mIndex);
            char flags = 0;
            ReadChar(flags);
            definition.mFlags = static_cast<std::uint8_t>(flags);
            if (mFailed)
            {
                return false;
            }
            const char* kindName = definition.mKindName.GetText();
            Log().Info("\tloading attribute %s", kindName);
            // A definition without an attribute class fails the load only when a
            // value of it has to be read.
            definition.mKind = LookupRtti(definition.mKindName);
            if (!definition.mKind)
            {
                // Only the first REPEATED_LINES lines of each kind are logged; the rest are
                // counted into the summary line.
                if (TakeRepeatedLine(LogChannel::GetDefault(), "Stream::Load: %d more attribute classes not found"))
                {
                    // The same line FindRtti logs, without FindRtti's listing of every registered
                    // name.
                    LogError("FindRtti: rtti %s not found", kindName);
                }
            }
            else if (!IsAttributeKind(definition.mKind))
            {
                if (TakeRepeatedLine(Log(), "Stream::Load: %d more definitions name no attribute class"))
                {
                    Log().Error("Stream::Load: %s is not an attribute class", kindName);
                }
                // A class that makes no attribute is treated like an unknown one.
                definition.mKind = nullptr;
            }
            if (!indices.insert(definition.mIndex).second)
            {
                Fail("Stream::Load: class %s defines index %d twice", className.GetText(), definition.mIndex);
                return false;
            }
            saved.Append(definition);
        }
        // A class named twice in the file keeps its first definitions, as emplace inserts nothing
        // for a key already present.
        definitions.mTable.emplace(ClassDefinitions::Key(className), saved);
    }
    return !mFailed;
}

void Stream::LoadObjects(const ClassDefinitions& definitions, bool sizeFields)
{
    // The file holds no object count: objects follow one another to the end of the data.
    while (mCursor < mSize && !mFailed)
    {
        String className;
        ReadString(className);
        // A top-level object is preceded by the marker string, then its class name.
        const bool topLevel = className == TopLevelMarker();
        if (topLevel)
        {
            ReadString(className);
        }
        if (mFailed)
        {
            return;
        }
        Log().Info("loading object class %s", className.GetText());
        const Rtti* type = LookupRtti(className);
        Object* created = type ? Object::CreateFromRtti(*type) : nullptr;
        // Object data carries no length, so an object that cannot be made cannot be skipped, and
        // the load stops.
        if (!created)
        {
            LogError("Stream::Load() unable to deserialize object type '%s'!", className.GetText());
            mFailed = true;
            return;
        }
        // Held at once, so the object is released with ClearLoad whatever happens to the rest of
        // the load.
        mLoadedHolds.emplace_back(created);
        // The object's fixed memory is charged to the allocation budget; running over stops the
        // load.
        if (!ReserveAllocation(1, created->GetFixedMemory()))
        {
            return;
        }
        auto* record = new LinkRecord(created);
        mLinkRecords.Append(record);

        // The object reads its own data and queues its ids and references in the record.
        created->Load(*this, *record);
        if (sizeFields)
        {
            // The three extra words of the size-field layout are read and dropped.
            std::int32_t unused[3];
            Read4Array(3, unused);
        }
        if (mVersion >= gsAttributes)
        {
            LoadAttributes(*created, *record, definitions, sizeFields);
            LoadInstanceAttributes(*created, *record);
        }
        if (topLevel && !mFailed)
        {
            // Only an object that loaded without failure joins the top level.
            Insert(created);
        }
    }
}

void Stream::LoadAttributes(Object& object, LinkRecord& record, const ClassDefinitions& definitions, bool sizeFields)
{
    for (const Rtti* type = &object.GetType(); type && !mFailed; type = type->GetBase())
    {
        Log().Info("Loading Attribute data for %s, class %s", object.GetName().GetText(), type->GetName());
        const auto found = definitions.mTable.find(type->GetName());
        const Array<SavedDefinition>* saved = found != definitions.mTable.end() ? &found->second : nullptr;
        // A class with no saved definitions loads no class attribute values. Declarations the file
        // does not mention keep the values the object was created with.
        if (saved)
        {
            Log().Info(" found class attributes");
            for (int n = 0; n < saved->GetQuantity() && !mFailed; ++n)
            {
                const SavedDefinition& definition = (*saved)[n];
                // Matched by index, not by name: a renamed attribute still receives its value,
                // while a changed kind fails the load.
                ClassAttributeDeclaration* declaration = type->FindOwnClassAttribute(definition.mIndex);
                SmartPointer<Attribute> attribute;
                if (declaration)
                {
                    // An unknown saved kind (mKind null) never equals a declaration's value type,
                    // so it fails here too.
                    if (declaration->GetValueType() != definition.mKind)
                    {
                        Fail("Stream::Load: attribute %s of class %s is saved as %s", declaration->GetName().GetText(),
                            type->GetName(), definition.mKindName.GetText());
                        return;
                    }
                    attribute = CreateAttribute(*declaration, object);
                    if (!attribute)
                    {
                        Fail("Stream::Load: attribute %s of class %s makes no attribute",
                            declaration->GetName().GetText(), type->GetName());
                        return;
                    }
                    Log().Info(" class %s, index %d", declaration->GetName().GetText(), definition.mIndex);
                    Log().Info(" loading Attribute: %s", declaration->GetName().GetText());
                    attribute->LoadValue(*this, record);
                }
                else
                {
                    // A value that the class no longer declares: read it into an
                    // attribute of its own and drop it, with whatever it queued.
                    if (!definition.mKind)
                    {
                        Fail("Stream::Load: value %d of class %s is saved as %s, which is no attribute class",
                            definition.mIndex, type->GetName(), definition.mKindName.GetText());
                        return;
                    }
                    if (TakeRepeatedLine(Log(), " loading %d more Attributes without definition"))
                    {
                        Log().Error(" loading Attribute without definition: %s, index %d", type->GetName(),
                            definition.mIndex);
                    }
                    // The kind passed IsAttributeKind's probe in ReadClassDefinitions.
                    // AllocateValue gives the attribute storage of its own, as no declaration
                    // binds it to a member.
                    attribute = static_cast<Attribute*>(Object::CreateFromRtti(*definition.mKind));
                    attribute->AllocateValue();
                    // The scratch record is destroyed at the end of this branch.
                    LinkRecord scratch(&object);
                    attribute->LoadValue(*this, scratch);
                }
                if (sizeFields)
                {
                    std::int32_t valueSize = 0;
                    Read4(valueSize);
                    // A size that differs from the value read is only logged; the load goes on.
                    if (!mFailed && valueSize != attribute->GetValueSize()
                        && TakeRepeatedLine(Log(), " stream inconsistent for %d more attributes"))
                    {
                        if (declaration)
                        {
                            Log().Error(" stream inconsistent for object %s class %s, attribute %s",
                                object.GetName().GetText(), type->GetName(), attribute->GetName().GetText());
                        }
                        else
                        {
                            Log().Error(" stream inconsistent!");
                        }
                    }
                }
            }
        }
        if (type->GetBase())
        {
            Log().Info(" found parent class");
        }
    }
}

void Stream::LoadInstanceAttributes(Object& object, LinkRecord& record)
{
    int count = 0;
    // Each instance attribute takes at least 9 bytes; the count is checked against the data left.
    if (mFailed || !ReadCount(count, 9))
    {
        return;
    }
    if (count > 0)
    {
        Log().Info(" loading %d instance attributes", count);
    }
    // The n-th saved attribute of a name goes to the object's n-th declaration of
    // that name, made when missing: loading never doubles a declaration and never
    // loads one twice. The declarations of each name, in the object's order, and
    // how many saved attributes of the name were met are kept in an ordered map,
    // since the names are the file's.
    struct Named
    {
        std::vector<AttributeDeclaration*> mDeclarations;
        std::size_t mMet = 0;
    };
    std::map<std::string, Named> declarations;
    // The map is filled only when the file has instance attributes to load.
    for (int d = 0; count > 0 && d < object.GetInstanceAttributeQuantity(); ++d)
    {
        AttributeDeclaration* declared = object.GetInstanceAttribute(d);
        declarations[ClassDefinitions::Key(declared->GetName())].mDeclarations.push_back(declared);
    }
    for (int i = 0; i < count && !mFailed; ++i)
    {
        String name;
        String kindName;
        ReadString(name);
        ReadString(kindName);
        if (mFailed)
        {
            return;
        }
        const Rtti* kind = LookupRtti(kindName);
        if (!IsAttributeKind(kind))
        {
            Fail("Stream::Load: %s is not an attribute class", kindName.GetText());
            return;
        }
        Named& named = declarations[ClassDefinitions::Key(name)];
        const std::size_t occurrence = named.mMet++;
        AttributeDeclaration* declaration = nullptr;
        // With two declarations named x and three saved x values, the first two load into the
        // existing declarations and the third adds one.
        if (occurrence == named.mDeclarations.size())
        {
            declaration = object.AddInstanceAttribute(name, *kind);
            named.mDeclarations.push_back(declaration);
        }
        else if (declaration = named.mDeclarations[occurrence]; declaration->GetValueType() != kind)
        {
            Fail("Stream::Load: instance attribute %s of '%s' is saved as %s", name.GetText(),
                object.GetName().GetText(), kindName.GetText());
            return;
        }
        SmartPointer<Attribute> attribute = CreateAttribute(*declaration, object);
        if (!attribute)
        {
            Fail("Stream::Load: instance attribute %s makes no attribute", name.GetText());
            return;
        }
        attribute->LoadValue(*this, record);
    }
}

// ---------------------------------------------------------------------------
// Linking

bool Stream::Link(StreamSet* set)
{
    Log().Info("------------------------Linking-----------------------------");
    // A failed load answered already; what it loaded links with no budget left.
    mFailed = false;
    // Without a set no external reference is resolved, and their hashes find no object while
    // linking.
    if (set && !ResolveReferences(*set))
    {
        mAllocationLeft = 0;
        mSearchLeft = 0;
        return false;
    }

    // From here mSavedObjects lists the linked objects in load order.
    mSavedObjects.RemoveAll();
    for (int i = 0; i < mLinkRecords.GetQuantity(); ++i)
    {
        LinkRecord* record = mLinkRecords[i];
        Object* object = record->GetObject();
        Log().Info("Linking object '%s' to record %p", object->GetName().GetText(), static_cast<void*>(record));
        // The object resolves its ids and references through its record and may record joins
        // between objects.
        object->Link(*this, *record);
        mSavedObjects.Append(object);
    }
    // Checks the joins recorded while the objects linked, then drops them with the records.
    CheckJoins();
    for (int i = 0; i < mLinkRecords.GetQuantity(); ++i)
    {
        delete mLinkRecords[i];
    }
    mLinkRecords.RemoveAll();
    mJoinsDown.clear();
    mJoinsUp.clear();
    mJoinsOncePerObject.clear();
    SummarizeRepeatedLines();
    // The budgets are spent: no later call can draw on this load's.
    mAllocationLeft = 0;
    mSearchLeft = 0;
    return !mFailed;
}

bool Stream::ResolveReferences(const StreamSet& set)
{
    std::vector<std::pair<String, String>> names;
    names.reserve(static_cast<std::size_t>(mLoadedReferenceKeys.GetQuantity()));
    for (int i = 0; i < mLoadedReferenceKeys.GetQuantity(); ++i)
    {
        const ExternalReference& reference = mLoadedReferences.find(mLoadedReferenceKeys[i])->second;
        names.emplace_back(reference.mStreamName, reference.mObjectName);
    }
    // FindObjects answers one entry per name, in order, so index i matches the i-th loaded key.
    const std::vector<Object*> objects = set.FindObjects(names);
    for (std::size_t i = 0; i < objects.size(); ++i)
    {
        if (!objects[i])
        {
            LogError("Stream::Link: no object '%s' in stream '%s'", names[i].second.GetText(),
                names[i].first.GetText());
            return false;
        }
        mResolvedReferences.emplace(mLoadedReferenceKeys[static_cast<int>(i)], objects[i]);
    }
    return true;
}

Object* Stream::FindObjectByHash(std::uint32_t hash) const
{
    if (hash == 0)
    {
        return nullptr;
    }
    // External references are looked up first, so a loaded object saved under the same hash as a
    // resolved reference is not found by it.
    if (const auto resolved = mResolvedReferences.find(hash); resolved != mResolvedReferences.end())
    {
        return resolved->second;
    }
    const auto loaded = mLoadedObjects.find(hash);
    return loaded != mLoadedObjects.end() ? loaded->second : nullptr;
}

// ---------------------------------------------------------------------------
// External references

int Stream::GetExtRefQuantity() const
{
    // Saved references win when there are any, so after a save the answers describe the saved
    // ones.
    return mSavedReferenceKeys.GetQuantity() > 0 ? mSavedReferenceKeys.GetQuantity()
                                                 : mLoadedReferenceKeys.GetQuantity();
}

void Stream::GetExtRef(int index, String& streamName, Object*& object) const
{
    if (mSavedReferenceKeys.GetQuantity() > 0)
    {
        Object* key = mSavedReferenceKeys[index];
        streamName = mSavedReferences.at(key).mStreamName;
        object = key;
        return;
    }
    if (mLoadedReferenceKeys.GetQuantity() > 0)
    {
        const std::uint32_t key = mLoadedReferenceKeys[index];
        streamName = mLoadedReferences.find(key)->second.mStreamName;
        const auto resolved = mResolvedReferences.find(key);
        // Null for a reference that Link has not resolved.
        object = resolved != mResolvedReferences.end() ? resolved->second : nullptr;
        return;
    }
    LogError("Stream::GetExtRef: ReferenceId not found");
}

// ---------------------------------------------------------------------------
// Primitives

void Stream::Fail(const char* format, ...)
{
    // Only the first failure is logged; later ones keep the flag and say nothing.
    if (mFailed)
    {
        return;
    }
    mFailed = true;
    std::va_list arguments;
    va_start(arguments, format);
    Log().PrintV(0, format, arguments);
    va_end(arguments);
}

bool Stream::ReadCount(int& count, int minimumBytes)
{
    return ReadCountAtLeast(count, minimumBytes, 0);
}

bool Stream::ReadCountOrNone(int& count, int minimumBytes)
{
    return ReadCountAtLeast(count, minimumBytes, INT_MIN);
}

bool Stream::ReadCountAtLeast(int& count, int minimumBytes, int lowest)
{
    std::int32_t value = 0;
    Read4(value);
    count = 0;
    if (mFailed)
    {
        return false;
    }
    // A count larger than the remaining bytes could hold at minimumBytes each fails: with 100
    // bytes left and 12 per element, at most 8 are accepted. minimumBytes must be positive.
    if (value < lowest || value > GetRemaining() / minimumBytes)
    {
        // Minus 4, so that the position named is that of the count word itself.
        Fail("Stream::Load: count %d at byte %d exceeds the data", value, mOffset + mCursor - 4);
        return false;
    }
    // ReadCountOrNone lets a negative count through, which becomes 0.
    count = std::max(value, 0);
    return true;
}

bool Stream::ReserveAllocation(std::int64_t count, std::int64_t elementSize)
{
    if (mFailed)
    {
        return false;
    }
    // Compared by division, so count times elementSize is never formed past the budget: with 1000
    // bytes left and 24-byte elements, at most 41 are accepted.
    if (count < 0 || elementSize < 0 || (count > 0 && elementSize > 0 && count > mAllocationLeft / elementSize))
    {
        Fail("Stream::Load: %lld x %lld bytes at byte %d exceed the %lld bytes left of the load's allocation budget",
            static_cast<long long>(count), static_cast<long long>(elementSize), mOffset + mCursor,
            static_cast<long long>(mAllocationLeft));
        return false;
    }
    mAllocationLeft -= count * elementSize;
    return true;
}

bool Stream::ReserveSamples(std::int64_t count)
{
    if (mFailed)
    {
        return false;
    }
    if (count > mSamplesLeft)
    {
        Fail("Stream::Load: %lld curve samples at byte %d exceed the %lld left of the load's sample budget",
            static_cast<long long>(count), mOffset + mCursor, static_cast<long long>(mSamplesLeft));
        return false;
    }
    // A negative count charges nothing.
    mSamplesLeft -= std::max<std::int64_t>(count, 0);
    return true;
}

namespace
{

// One side of a cycle check: the objects met, in the order met, and the join of
// the object at the head to take next.
struct SearchSide
{
    using Joins = std::unordered_map<const Object*, std::vector<const Object*>>;

    // Each side starts with its own object seen and queued.
    SearchSide(const Joins& joins, const Object* start)
        : mJoins(joins),
          mQueue{start},
          mSeen{start}
    {
    }

    // Takes the next join, or passes an object whose joins are all taken; false
    // when nothing is left. Meeting an object the other side has seen sets met.
    bool Step(const SearchSide& other, bool& met)
    {
        // The queue is used up: everything reachable from the start has been met.
        if (mHead == mQueue.size())
        {
            return false;
        }
        if (!mEdges)
        {
            const auto found = mJoins.find(mQueue[mHead]);
            mEdges = found != mJoins.end() ? &found->second : &gsNone;
        }
        // Passing on to the next object is a step of its own, so each Step does a bounded amount
        // of work.
        if (mEdge == mEdges->size())
        {
            ++mHead;
            mEdge = 0;
            mEdges = nullptr;
            return true;
        }
        const Object* next = (*mEdges)[mEdge++];
        // Meeting the other side is tested first: an object both sides reach means a path exists.
        if (other.mSeen.count(next))
        {
            met = true;
        }
        else if (mSeen.insert(next).second)
        {
            mQueue.push_back(next);
        }
        return true;
    }

    static const std::vector<const Object*> gsNone;
    const Joins& mJoins;
    std::vector<const Object*> mQueue;
    std::unordered_set<const Object*> mSeen;
    std::size_t mHead = 0;
    std::size_t mEdge = 0;
    const std::vector<const Object*>* mEdges = nullptr;
};

const std::vector<const Object*> SearchSide::gsNone;

}

bool Stream::WouldCloseCycle(const Object* parent, const Object* child)
{
    // A join from an object to itself is a cycle at once.
    if (parent == child)
    {
        return true;
    }
    // A child that joins nothing, or a parent that nothing joins, closes no cycle.
    if (!mJoinsDown.count(child) || !mJoinsUp.count(parent))
    {
        return false;
    }
    // The search runs down from the child and up from the parent together. The two sides meet
    // exactly when the parent is already below the child, which means the new join would close a
    // cycle.
    SearchSide down(mJoinsDown, child);
    SearchSide up(mJoinsUp, parent);
    bool met = false;
    std::int64_t steps = 0;
    while (!met)
    {
        // The budget is checked before each pair of steps; running out refuses the join and fails
        // the link.
        if (steps >= mSearchLeft)
        {
            mSearchLeft = 0;
            Fail("Stream::Link: the cycle checks of the links exceed the load's search budget");
            return true;
        }
        steps += 2;
        // One side running out ends the search without a meeting; the other side need not finish.
        if (!down.Step(up, met) || met || !up.Step(down, met))
        {
            break;
        }
    }
    // Only the steps taken are charged.
    mSearchLeft -= std::min(steps, mSearchLeft);
    return met;
}

void Stream::RecordJoin(const Object* parent, const Object* child)
{
    AddJoin(parent, child);
    // The join is added without a cycle check, and the parent is marked so that CheckJoins carries
    // no paths through it.
    mJoinsOncePerObject.insert(parent);
}

void Stream::AddJoin(const Object* parent, const Object* child)
{
    mJoinsDown[parent].push_back(child);
    mJoinsUp[child].push_back(parent);
}

bool Stream::Join(const Object* parent, const Object* child, const char* link, const char* kind)
{
    if (WouldCloseCycle(parent, child))
    {
        // Once the checks are past the budget the link has failed with its line.
        if (!mFailed
            && TakeRepeatedLine(LogChannel::GetDefault(),
                std::string(link) + ": %d more " + kind + " links would make a cycle, left out"))
        {
            LogError("%s: %s '%s' of '%s' would make a cycle, left out", link, kind, child->GetName().GetText(),
                parent->GetName().GetText());
        }
        return false;
    }
    // Only a join that closes no cycle is added to both maps.
    AddJoin(parent, child);
    return true;
}

void Stream::CheckJoins()
{
    // The joins make no cycle, so taking every object once all its parents are
    // taken reaches each one, with its depth the longest chain of joins above it
    // and its paths the number of ways down to it from the objects above all.
    std::unordered_map<const Object*, std::size_t> parentsLeft;
    for (const auto& [child, parents] : mJoinsUp)
    {
        parentsLeft.emplace(child, parents.size());
    }
    struct Reached
    {
        int mDepth = 0;
        std::int64_t mPaths = 0;
    };
    std::unordered_map<const Object*, Reached> reached;
    std::vector<const Object*> ready;
    for (const auto& joins : mJoinsDown)
    {
        // The objects with joins below them and none above are the roots, each reached by one
        // path.
        if (!mJoinsUp.count(joins.first))
        {
            reached[joins.first].mPaths = 1;
            ready.push_back(joins.first);
        }
    }
    // A pass over the graph visits each object once per path to it: it may cost
    // as many steps as the cycle checks may.
    const std::int64_t pathsAllowed = std::max(LOAD_SEARCH_FLOOR, LOAD_SEARCH_PER_BYTE * mSize);
    // The roots count towards the paths allowed.
    std::int64_t paths = static_cast<std::int64_t>(ready.size());
    while (!ready.empty())
    {
        // The order of taking is free (here the last made ready): a child becomes ready only once
        // all its parents are done, so its depth and paths are final by then.
        const Object* object = ready.back();
        ready.pop_back();
        const auto joins = mJoinsDown.find(object);
        if (joins == mJoinsDown.end())
        {
            continue;
        }
        const Reached parent = reached[object];
        for (const Object* child : joins->second)
        {
            Reached& below = reached[child];
            // Depth is the longest chain: with joins A→B, A→C and C→B, B ends at depth 2.
            below.mDepth = std::max(below.mDepth, parent.mDepth + 1);
            if (below.mDepth > MAX_JOIN_DEPTH)
            {
                Fail("Stream::Link: the objects' links nest deeper than %d", MAX_JOIN_DEPTH);
                return;
            }
            // Both stay below pathsAllowed, so neither sum overflows.
            const std::int64_t through = mJoinsOncePerObject.count(object) ? 0 : parent.mPaths;
            below.mPaths += through;
            paths += through;
            if (paths > pathsAllowed)
            {
                Fail("Stream::Link: the objects' links reach them by more than %lld paths",
                    static_cast<long long>(pathsAllowed));
                return;
            }
            // parentsLeft counts each join, repeated ones too, and mJoinsDown lists repeats as
            // often, so the count still reaches 0.
            if (--parentsLeft[child] == 0)
            {
                ready.push_back(child);
            }
        }
    }
}

bool Stream::TakeRepeatedLine(LogChannel& channel, std::string_view summary)
{
    // A handful of kinds: a search is quicker than a table.
    for (RepeatedLines& lines : mRepeatedLines)
    {
        if (lines.mChannel == &channel && lines.mSummary == summary)
        {
            // True for the first REPEATED_LINES uses of a summary line; later uses only count.
            return ++lines.mCount <= REPEATED_LINES;
        }
    }
    mRepeatedLines.push_back(RepeatedLines{&channel, std::string(summary), 1});
    return true;
}

void Stream::SummarizeRepeatedLines()
{
    for (const RepeatedLines& lines : mRepeatedLines)
    {
        if (lines.mCount > REPEATED_LINES)
        {
            // The summary is a format taking the number left unlogged: REPEATED_LINES plus 15 uses
            // report 15.
            lines.mChannel->Error(lines.mSummary.c_str(), lines.mCount - REPEATED_LINES);
        }
    }
    // Cleared so that the next load or link counts afresh.
    mRepeatedLines.clear();
}

bool Stream::EnterNestedValue()
{
    // Values nesting past MAX_NESTING fail the load instead of nesting further.
    if (mNesting >= MAX_NESTING)
    {
        Fail("Stream::Load: values nest deeper than %d at byte %d", MAX_NESTING, mOffset + mCursor);
        return false;
    }
    ++mNesting;
    return true;
}

const char* Stream::Take(int count)
{
    // Null after a failure or outside a load; readers then yield zeros.
    if (mFailed || !mReadData)
    {
        return nullptr;
    }
    // Reading past the end fails the load and consumes nothing.
    if (count > mSize - mCursor)
    {
        Fail("Stream::Load: the data ends early at byte %d", mOffset + mCursor);
        return nullptr;
    }
    const char* bytes = mReadData + mCursor;
    mCursor += count;
    return bytes;
}

char* Stream::Reserve(int count)
{
    if (mFailed)
    {
        return nullptr;
    }
    // Writing needs a buffer from Save and room left in it.
    if (!mWriteData || count > mSize - mCursor)
    {
        Fail("Stream::Save: writing past the end of the data at byte %d", mCursor);
        return nullptr;
    }
    char* bytes = mWriteData + mCursor;
    mCursor += count;
    return bytes;
}

void Stream::WriteWord(std::uint32_t value)
{
    if (char* bytes = Reserve(4))
    {
        for (int b = 0; b < 4; ++b)
        {
            // Little-endian: 0x11223344 is written as the bytes 44 33 22 11.
            bytes[b] = static_cast<char>((value >> (8 * b)) & 0xFF);
        }
    }
}

std::uint32_t Stream::ReadWord()
{
    const char* bytes = Take(4);
    if (!bytes)
    {
        // After a failure every read yields 0.
        return 0;
    }
    std::uint32_t value = 0;
    for (int b = 0; b < 4; ++b)
    {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[b])) << (8 * b);
    }
    return value;
}

void Stream::WriteBool(bool value)
{
    // A bool takes one byte, 1 or 0.
    WriteChar(value ? 1 : 0);
}

void Stream::WriteBoolArray(int count, const bool* values)
{
    for (int i = 0; i < count; ++i)
    {
        WriteBool(values[i]);
    }
}

void Stream::WriteChar(char value)
{
    if (char* bytes = Reserve(1))
    {
        *bytes = value;
    }
}

void Stream::WriteCharArray(int count, const char* values)
{
    if (count <= 0)
    {
        return;
    }
    if (char* bytes = Reserve(count))
    {
        std::memcpy(bytes, values, static_cast<std::size_t>(count));
    }
}

void Stream::Write4(std::int32_t value)
{
    WriteWord(static_cast<std::uint32_t>(value));
}

void Stream::Write4(std::uint32_t value)
{
    WriteWord(value);
}

void Stream::Write4(float value)
{
    WriteWord(std::bit_cast<std::uint32_t>(value));
}

void Stream::Write4Array(int count, const std::int32_t* values)
{
    for (int i = 0; i < count; ++i)
    {
        Write4(values[i]);
    }
}

void Stream::Write4Array(int count, const float* values)
{
    for (int i = 0; i < count; ++i)
    {
        Write4(values[i]);
    }
}

void Stream::Write8(double value)
{
    const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
    // The low word goes first, so the 8 bytes are little-endian as a whole.
    WriteWord(static_cast<std::uint32_t>(bits & 0xFFFFFFFFu));
    WriteWord(static_cast<std::uint32_t>(bits >> 32));
}

void Stream::WriteString(const String& value)
{
    // A length word and the text, with no terminator; ReadString reads it back.
    Write4(static_cast<std::int32_t>(value.GetLength()));
    WriteCharArray(value.GetLength(), value.GetText());
}

void Stream::WriteFloat3(const float* values)
{
    Write4Array(3, values);
}

void Stream::WriteFloat4(const float* values)
{
    Write4Array(4, values);
}

void Stream::WriteTransformation(const Transformation& transformation)
{
    const Vector3f& translate = transformation.GetTranslate();
    const Vector3f& scale = transformation.GetScale();
    const float vectors[6] = {translate.x, translate.y, translate.z, scale.x, scale.y, scale.z};
    // 9 rotation floats, the translation, the scale and three flag bytes make 63 bytes in all,
    // read back in the same order by ReadTransformation.
    Write4Array(9, transformation.GetRotate().GetData());
    Write4Array(6, vectors);
    WriteBool(transformation.IsIdentity());
    WriteBool(transformation.IsRSMatrix());
    WriteBool(transformation.HasUniformScaleFlag());
}

void Stream::WriteObjectPointer(const Object* object)
{
    Log().Info("Writing object pointer %p to stream position %d", static_cast<const void*>(object), mCursor);
    if (object && !mFailed)
    {
        // Only non-null pointers get a slot to fill; a null pointer stays 0, which loads as null.
        mPointerSlots[object].push_back(mCursor);
    }
    // Every slot, null ones too, is remembered so that the object's hash leaves it out.
    mPointerPositions.Append(mCursor);
    // Non-null slots get the target's hash at the end of the save.
    WriteWord(0);
}

void Stream::ReadBool(bool& value)
{
    char byte = 0;
    ReadChar(byte);
    // Any nonzero byte reads as true.
    value = byte != 0;
}

void Stream::ReadBoolArray(int count, bool* values)
{
    for (int i = 0; i < count; ++i)
    {
        ReadBool(values[i]);
    }
}

void Stream::ReadChar(char& value)
{
    const char* bytes = Take(1);
    value = bytes ? *bytes : 0;
}

void Stream::ReadCharArray(int count, char* values)
{
    if (count <= 0)
    {
        return;
    }
    const char* bytes = Take(count);
    if (bytes)
    {
        std::memcpy(values, bytes, static_cast<std::size_t>(count));
    }
    else
    {
        // On failure the destination is zeroed instead of left as it was.
        std::memset(values, 0, static_cast<std::size_t>(count));
    }
}

void Stream::Read4(std::int32_t& value)
{
    value = static_cast<std::int32_t>(ReadWord());
}

void Stream::Read4(std::uint32_t& value)
{
    value = ReadWord();
}

void Stream::Read4(float& value)
{
    value = std::bit_cast<float>(ReadWord());
}

void Stream::Read4Array(int count, std::int32_t* values)
{
    for (int i = 0; i < count; ++i)
    {
        Read4(values[i]);
    }
}

void Stream::Read4Array(int count, float* values)
{
    for (int i = 0; i < count; ++i)
    {
        Read4(values[i]);
    }
}

void Stream::Read8(double& value)
{
    const std::uint64_t low = ReadWord();
    const std::uint64_t high = ReadWord();
    value = std::bit_cast<double>(low | (high << 32));
}

void Stream::Read8Array(int count, double* values)
{
    for (int i = 0; i < count; ++i)
    {
        Read8(values[i]);
    }
}

void Stream::ReadString(String& value)
{
    std::int32_t length = 0;
    Read4(length);
    // A length of 0 or below reads as the empty string and takes no bytes.
    if (length <= 0)
    {
        value = String();
        return;
    }
    const char* bytes = Take(length);
    // A length past the end fails the load and leaves the string empty.
    value = bytes ? String(length, bytes) : String();
}

void Stream::ReadFloat3(float* values)
{
    Read4Array(3, values);
}

void Stream::ReadFloat4(float* values)
{
    Read4Array(4, values);
}

void Stream::ReadTransformation(Transformation& transformation)
{
    float m[9];
    float vectors[6];
    bool flags[3];
    Read4Array(9, m);
    Read4Array(6, vectors);
    ReadBoolArray(3, flags);
    // The three flags are handed over as read, in the order WriteTransformation wrote them.
    transformation.Set(Matrix3f(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8]),
        Vector3f(vectors[0], vectors[1], vectors[2]), Vector3f(vectors[3], vectors[4], vectors[5]), flags[0],
        flags[1], flags[2]);
}

}
