#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/objectfile/StreamVersion.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Wm3
{

class LinkRecord;
class LogChannel;
class StreamSet;
class Transformation;

// Turns a graph of engine objects into one buffer in the object-file format and
// back. The layout (all fields little-endian, 4-byte ids whatever the host's
// pointer size):
//
//   header     "Corvantisel Object File 1.09" and a zero byte
//   flag       int32 0 (from 1.07; non-zero data carries size fields)
//   references int32 E; E times: uint32 hash, String stream name, String object name
//   classes    (from 1.04) int32 C; C times: String class name, int32 A; A times:
//              String attribute class name, int32 index, uint8 flags
//   objects    to the end: ["Top Level"], the object's own fields (Object::Save and
//              its subclasses'), its class-attribute values (its class up to the
//              root, each record's declarations in order), int32 I and I times
//              String name, String attribute class name, value
//
// Every object pointer in the data is the 32-bit hash of its target (a CRC-32 of
// the target's saved bytes with the pointers left out, or of an external
// reference's names); 0 is null and is never handed out as a hash.
//
// The file is outside input. Loading checks every read against the end of the data
// and every count against what remains, and holds the load's allocations to a
// budget (see ReserveAllocation); the first fault fails the load with one log
// line, and the objects made so far stay with the stream, which frees them. A
// class definition that names no attribute class is logged and fails the load
// only when a value of it must be read. Ids never sit in pointer fields: classes
// queue them in their LinkRecord, and Link turns them into counted references. The
// stream holds a reference on every object it loaded until the next load or its
// destruction.
//
// Contents: top-level objects; saving; loading and linking; registration hooks;
// load faults and the allocation budget; read and write primitives.
class Stream
{
public:
    Stream();
    Stream(const Stream&) = delete;
    Stream& operator=(const Stream&) = delete;
    ~Stream();

    // Top-level objects, each held by one reference; a null object or a repeat is
    // refused.
    bool Insert(Object* object);
    void RemoveAll();
    int GetObjectQuantity() const { return static_cast<int>(mTopLevel.size()); }
    // Null at or past the count; a negative index reads element 0.
    Object* GetObjectAt(int i) const;
    bool IsTopLevel(const Object* object) const;

    // Forgets the previous save's tables and registers every top-level object
    // (Object::Register) in insertion order.
    void PrepareSave();
    // Writes the registered objects into a new buffer, which the caller frees with
    // std::free. Fails, with buffer null and size 0, when what the objects wrote
    // differs from their announced sizes or an object is pointed to that is neither
    // saved nor an external reference.
    [[nodiscard]] bool Save(char*& buffer, int& size);

    // Replaces everything the stream knew by the objects of the buffer; the caller
    // keeps the buffer, which is not used after the call.
    [[nodiscard]] bool Load(const char* buffer, int size);
    // Resolves the external references through the set (left null without one),
    // links every loaded object in load order and frees the link records. False
    // when the set holds no top-level object for an external reference, or when a
    // Link could not reserve what it allocates (see ReserveAllocation).
    [[nodiscard]] bool Link(StreamSet* set);
    // Of the loaded data after a load; 1.09 otherwise.
    const StreamVersion& GetVersion() const { return mVersion; }
    // The resolved external reference or loaded object of a saved hash; null for 0
    // and unknown hashes.
    Object* FindObjectByHash(std::uint32_t hash) const;
    // The same, for the ids a class's Load queued in its link record.
    Object* FindLinkedObject(std::uint32_t id) const { return FindObjectByHash(id); }
    // The objects loaded, in link order, once Link has run.
    int GetLinkedObjectQuantity() const { return mSavedObjects.GetQuantity(); }
    Object* GetLinkedObject(int i) const { return mSavedObjects[i]; }

    // External references: while saving, the objects recorded; after a load, the
    // saved ones, with the object resolved by Link (null before). The index is
    // clamped into the list; an empty list logs "Stream::GetExtRef: ReferenceId not
    // found" and outputs nothing.
    int GetExtRefQuantity() const;
    void GetExtRef(int index, String& streamName, Object*& object) const;

    // Registers an object that the one registering (parent) links to: each
    // class's Register walks its links this way. A walk goes a call deeper per
    // link, so past MAX_REGISTER_DEPTH levels the object waits, answering true,
    // until the walk from the top-level object has ended, and registers then:
    // a chain a file makes (a controller's object with a controller of its own,
    // and so on) costs no more stack however long it is.
    bool Register(Object* object, Object* parent, const String* externalName);
    static constexpr int MAX_REGISTER_DEPTH = 1024;

    // Hooks of Object::Register: the object's entry (false when it is known), its
    // place in the save order, and external references (false when recorded).
    bool InsertObjectEntry(Object* object);
    void AppendSavedObject(Object* object);
    bool AddExternalReference(Object* object, const String& streamName);
    void AppendExternalReference(Object* object);
    int GetSavedObjectQuantity() const { return mSavedObjects.GetQuantity(); }

    // Hook of Object::Load: enters the object of the record under its saved hash;
    // a hash used twice fails the load. Objects saved with hash 0 load but cannot be
    // referred to.
    bool RegisterLoadedObject(std::uint32_t hash, LinkRecord& record);
    // True while a load is reading data.
    bool HasData() const { return mReadData != nullptr; }

    // Load faults. The first one is logged on "objectsystem" (error level) and
    // makes every later read answer zero or empty without moving the cursor.
    void Fail(const char* format, ...) __attribute__((format(printf, 2, 3)));
    bool HasFailed() const { return mFailed; }
    // Bytes left to read.
    int GetRemaining() const { return mSize - mCursor; }
    // Reads an int32 count of items that take at least minimumBytes bytes each; a
    // negative count or one the remaining data cannot hold fails the load and
    // answers false with count 0.
    [[nodiscard]] bool ReadCount(int& count, int minimumBytes);
    // As ReadCount, for records where a count of 0 or less stands for none: such
    // a count answers true with count 0.
    [[nodiscard]] bool ReadCountOrNone(int& count, int minimumBytes);

    // The allocation budget of a load. The data's counts and sizes decide how much
    // its loaders allocate, and a few bytes can claim gigabytes (a maximum quantity,
    // a capacity, samples that follow from a length). So one load may allocate, for
    // what the data sizes, at most
    //
    //     max(LOAD_BUDGET_FLOOR, LOAD_BUDGET_PER_BYTE x the bytes of the data).
    //
    // A Load that sizes an allocation by a count or size read from the data, before
    // reading what fills it, reserves it first (after checking the count itself)
    // and allocates nothing when the answer is false:
    //
    //     if (!stream.ReserveAllocation(maxQuantity, ELEMENT_SIZE))
    //     {
    //         return;
    //     }
    //     mData = new T[maxQuantity];
    //
    // A reservation the budget cannot cover fails the load with one line; a
    // negative count or size is one it cannot cover. What the data has paid for
    // already need not be reserved: objects, and one element for each value read.
    // An object whose class holds memory its record does not pay for (see
    // Object::GetFixedMemory) is charged that memory when the load creates it.
    // The factor covers the memory of a record over its bytes with room to spare (a
    // mesh's arrays take 1 byte per byte, child slots 2, key event entries 5). The
    // floor lets a small file hold spare capacity (350,000 vertices) or curve
    // samples (262,144 of them, at most 16,384 a curve), and it bounds the time a
    // small file can cost too: a sample takes a dozen curve evaluations, and the
    // floor's worth of samples a quarter of a second. A Link that allocates by a
    // count another object holds (a flag per element of an array it links to)
    // reserves from what the Load left; a refusal there makes Link answer false.
    // Outside a load and its link the budget is 0.
    static constexpr std::int64_t LOAD_BUDGET_FLOOR = std::int64_t(1) << 22;
    static constexpr std::int64_t LOAD_BUDGET_PER_BYTE = 16;
    [[nodiscard]] bool ReserveAllocation(std::int64_t count, std::int64_t elementSize);
    // What the budget has left, for a loader whose work follows from it.
    std::int64_t GetAllocationLeft() const { return mAllocationLeft; }

    // Curve samples of a load. A loader that builds samples from a few numbers (a
    // curve sampled every segment length) spends a dozen curve evaluations on each,
    // so one load may build at most
    //
    //     max(LOAD_SAMPLE_FLOOR, the bytes of the data / LOAD_BYTES_PER_SAMPLE)
    //
    // samples: the floor is what the allocation floor held before (262,144 samples,
    // a quarter of a second), and past it a sample needs 8 bytes of data, about 0.05
    // s per MB. A loader builds no more than it needs to see that GetSamplesLeft
    // does not cover it, then reserves what it built; a reservation past what is
    // left fails the load with one line.
    static constexpr std::int64_t LOAD_SAMPLE_FLOOR = std::int64_t(1) << 18;
    static constexpr std::int64_t LOAD_BYTES_PER_SAMPLE = 8;
    [[nodiscard]] bool ReserveSamples(std::int64_t count);
    std::int64_t GetSamplesLeft() const { return mSamplesLeft; }

    // Cycle checks of a Link. A Link that joins loaded objects into a graph that
    // must stay acyclic (a node's children, a scene object's controllers, a
    // spatial's lights, a cascade's sub-cascades) asks
    // WouldCloseCycle before each join and records each join it makes with
    // RecordJoin. Only loaded objects gain joins during a link, so a cycle can
    // pass through no other object, and the joins recorded are the whole graph to
    // search. The search goes from the child down and from the parent up in turn,
    // one join at a time, and ends when the two meet (a cycle) or either side has
    // nothing left, so a chain costs a step per check in whichever order its
    // records come. All checks of one link may take at most
    //
    //     max(LOAD_SEARCH_FLOOR, LOAD_SEARCH_PER_BYTE x the bytes of the data)
    //
    // steps; a check past that fails the link with one line and answers true, so
    // that nothing it guards against is made.
    static constexpr std::int64_t LOAD_SEARCH_FLOOR = std::int64_t(1) << 20;
    static constexpr std::int64_t LOAD_SEARCH_PER_BYTE = 2;
    [[nodiscard]] bool WouldCloseCycle(const Object* parent, const Object* child);
    // A join that RecordJoin makes is one the passes take once per object (a
    // cascade's sub-cascades); one that Join makes, once per path to it.
    void RecordJoin(const Object* parent, const Object* child);
    // Both steps for a join whose refusal leaves a slot empty: records the join and
    // answers true, or, when it would close a cycle, answers false after logging
    // "<link>: <kind> '<child>' of '<parent>' would make a cycle, left out" (no
    // line once the link has failed; a repeated line, summed up as
    // "<link>: N more <kind> links would make a cycle, left out").
    [[nodiscard]] bool Join(const Object* parent, const Object* child, const char* link, const char* kind);
    // The passes over such a graph (a scene's update, render state, drawing,
    // picking and name searches, registering it for a save) call themselves once
    // per level. Once every object is linked, a chain of more than MAX_JOIN_DEPTH
    // joins fails the link with one line. Real scenes nest a few dozen levels (a
    // skeleton's bones, a level-of-detail node, the groups above them), far below
    // the limit, while drawing, the deepest pass, takes about 100 bytes of stack a
    // level: some 100 KB at the limit, well within any thread's stack. Such a
    // pass visits an object once for every path of joins down to it (a light or
    // an effect shared by many spatials, or a ladder of nodes, each naming the
    // next twice): the link fails too when the paths to all objects outnumber the
    // steps the cycle checks may take.
    static constexpr int MAX_JOIN_DEPTH = 1024;

    // Refusals a file can repeat once per entry (a child that would close a cycle,
    // a definition of an unknown attribute class, a value no declaration takes, a
    // dropped slice): of each kind, the first REPEATED_LINES lines of a load, and
    // again of its link, are written, and the end of the load or the link writes
    // the summary, a format that takes the count of lines left out (%d), on the
    // same channel at error level. Answers whether to write this one.
    static constexpr int REPEATED_LINES = 8;
    [[nodiscard]] bool TakeRepeatedLine(LogChannel& channel, std::string_view summary);

    // Values that hold values (collections in collections) nest at most
    // MAX_NESTING deep; a deeper one fails the load and answers false. Each true
    // answer is paired with a LeaveNestedValue.
    static constexpr int MAX_NESTING = 32;
    [[nodiscard]] bool EnterNestedValue();
    void LeaveNestedValue() { --mNesting; }

    // Write primitives: little-endian, at the cursor. A String is an int32 length
    // and that many bytes without terminator; arrays write no count, and a count of
    // 0 or less writes nothing. Writing past the buffer fails the save.
    void WriteBool(bool value);
    void WriteBoolArray(int count, const bool* values);
    void WriteChar(char value);
    void WriteCharArray(int count, const char* values);
    void Write4(std::int32_t value);
    void Write4(std::uint32_t value);
    void Write4(float value);
    void Write4Array(int count, const std::int32_t* values);
    void Write4Array(int count, const float* values);
    void Write8(double value);
    void WriteString(const String& value);
    void WriteFloat3(const float* values);
    void WriteFloat4(const float* values);
    // TRANSFORMATION_DISK_SIZE bytes: the matrix's nine floats row by row, the
    // translation, the scale, then the identity, rotation-scale and uniform-scale
    // flags as one byte each.
    void WriteTransformation(const Transformation& transformation);
    // Writes a 4-byte slot that the save fills with the object's hash (0 for null).
    void WriteObjectPointer(const Object* object);

    // Read primitives, the counterparts; any non-zero byte reads as true, a String
    // length of 0 or less as the empty String.
    void ReadBool(bool& value);
    void ReadBoolArray(int count, bool* values);
    void ReadChar(char& value);
    void ReadCharArray(int count, char* values);
    void Read4(std::int32_t& value);
    void Read4(std::uint32_t& value);
    void Read4(float& value);
    void Read4Array(int count, std::int32_t* values);
    void Read4Array(int count, float* values);
    void Read8(double& value);
    void Read8Array(int count, double* values);
    void ReadString(String& value);
    void ReadFloat3(float* values);
    void ReadFloat4(float* values);
    void ReadTransformation(Transformation& transformation);

    // The size of a String in the data.
    static int GetStringDiskSize(const String& value) { return 4 + value.GetLength(); }
    static constexpr int TRANSFORMATION_DISK_SIZE = 63;

private:
    struct ExternalReference
    {
        String mStreamName;
        String mObjectName;
    };
    struct ClassDefinitions;
    struct RepeatedLines
    {
        LogChannel* mChannel;
        std::string mSummary;
        int mCount;
    };

    void ClearSave();
    void ClearLoad();
    bool ComputeSizes(std::int64_t& total, Array<int>& objectSizes);
    bool WriteObjects(const Array<int>& objectSizes);
    std::uint32_t TakeFreeHash(std::uint32_t hash);
    bool ReplacePointers();
    // Link's first step: each external reference's object, found in the set.
    bool ResolveReferences(const StreamSet& set);
    // Writes the summary of every kind of repeated line that had lines left out,
    // and starts the counts again.
    void SummarizeRepeatedLines();
    bool ReadClassDefinitions(ClassDefinitions& definitions);
    void LoadObjects(const ClassDefinitions& definitions, bool sizeFields);
    void LoadAttributes(Object& object, LinkRecord& record, const ClassDefinitions& definitions, bool sizeFields);
    void LoadInstanceAttributes(Object& object, LinkRecord& record);
    const char* Take(int count);
    char* Reserve(int count);
    // The count reads, below lowest or past the data failing the load; a count
    // below 0 that passes is 0.
    bool ReadCountAtLeast(int& count, int minimumBytes, int lowest);
    // Fails the link when the joins recorded nest deeper than MAX_JOIN_DEPTH or
    // reach their objects by too many paths.
    void CheckJoins();
    void AddJoin(const Object* parent, const Object* child);
    void WriteWord(std::uint32_t value);
    std::uint32_t ReadWord();

    StreamVersion mVersion;
    // Vectors of counted references: growing moves them, where an engine Array
    // would take and drop a reference for each.
    std::vector<SmartPointer<Object>> mTopLevel;
    // The same objects, for the test of whether one is among them.
    std::unordered_set<const Object*> mTopLevelSet;

    // Saving: registered objects, the save order (after Link: the loaded objects in
    // link order), where pointers were written and the hashes handed out. The
    // tables grow with what they hold, so a save costs a constant time per object
    // and pointer however many there are.
    std::unordered_set<const Object*> mRegistered;
    Array<Object*> mSavedObjects{1024, 1024};
    std::unordered_map<const Object*, std::vector<int>> mPointerSlots;
    std::unordered_map<const Object*, std::uint32_t> mObjectHashes;
    Array<int> mPointerPositions{0, 1024};
    // Each hash handed out, with a hash past it such that every hash from the
    // one to the other is handed out too (see TakeFreeHash).
    std::unordered_map<std::uint32_t, std::uint32_t> mUsedHashes;
    std::unordered_map<const Object*, ExternalReference> mSavedReferences;
    Array<Object*> mSavedReferenceKeys{0, 1024};
    // The classes whose definitions are written, in the order they were first met.
    Array<const Rtti*> mClassOrder{0, 16};

    // Loading: the external references by saved hash, what Link resolved them to,
    // the loaded objects by saved hash (held in load order) and their link records.
    // The hashes are the file's to choose, so they are kept in ordered maps: a
    // fixed count of buckets would let a file put every hash in one.
    std::map<std::uint32_t, ExternalReference> mLoadedReferences;
    Array<std::uint32_t> mLoadedReferenceKeys{0, 1024};
    std::map<std::uint32_t, Object*> mResolvedReferences;
    std::map<std::uint32_t, Object*> mLoadedObjects;
    std::vector<SmartPointer<Object>> mLoadedHolds;
    Array<LinkRecord*> mLinkRecords{0, 128};

    // The buffer being written or read: a save writes from its start, a load reads
    // the data after the header (mOffset bytes into the caller's buffer).
    char* mWriteData = nullptr;
    const char* mReadData = nullptr;
    int mOffset = 0;
    int mSize = 0;
    int mCursor = 0;
    int mNesting = 0;
    std::int64_t mAllocationLeft = 0;
    std::int64_t mSearchLeft = 0;
    std::int64_t mSamplesLeft = 0;
    // The joins recorded during a link, both ways.
    std::unordered_map<const Object*, std::vector<const Object*>> mJoinsDown;
    std::unordered_map<const Object*, std::vector<const Object*>> mJoinsUp;
    // The parents whose joins the passes take once per object.
    std::unordered_set<const Object*> mJoinsOncePerObject;
    std::vector<RepeatedLines> mRepeatedLines;
    struct WaitingRegistration
    {
        Object* mObject;
        Object* mParent;
        std::optional<String> mExternalName;
    };
    std::vector<WaitingRegistration> mWaitingRegistrations;
    int mRegisterDepth = 0;
    bool mFailed = false;
};

}
