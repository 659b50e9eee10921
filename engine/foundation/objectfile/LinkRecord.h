#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "foundation/object/SmartPointer.h"

#include <cstdint>
#include <functional>

namespace Wm3
{

class Stream;

// What loading one object leaves for linking. Ids read from a file never sit in
// pointer fields: a class's Load queues the ids it reads (AddLinkId) and its Link
// takes them back in the same order (GetNextLinkId); an object reference that an
// attribute loads waits here beside the slot it belongs in (AddPendingReference) and
// is stored there, as a counted reference, when the record is linked. The slots
// must outlive the record's linking, which holds as long as nothing but the load
// touches the object between Stream::Load and Stream::Link.
class LinkRecord
{
public:
    explicit LinkRecord(Object* object);
    LinkRecord(const LinkRecord&) = delete;
    LinkRecord& operator=(const LinkRecord&) = delete;

    Object* GetObject() const { return mObject; }

    void AddLinkId(std::uint32_t id);
    // Reads a count, then queues that many ids. A count the data cannot back fails
    // the load and answers false with quantity 0.
    [[nodiscard]] bool ReadLinkIds(Stream& stream, int& quantity);
    // The id at the cursor, which then advances; reading past the end repeats the
    // last id, and a record without ids answers 0.
    std::uint32_t GetNextLinkId();
    int GetLinkIdQuantity() const { return mIds.GetQuantity(); }

    // The slot receives the object saved under the hash (null for 0 or an unknown
    // hash) when the record is linked; the name is the attribute's, for the log.
    void AddPendingReference(SmartPointer<Object>* slot, std::uint32_t hash, const String& name);
    int GetPendingReferenceQuantity() const { return mReferences.GetQuantity(); }
    // Work that needs the references resolved first (filling hash tables whose keys
    // or values are references); run after them, in the order added.
    void AddLinkStep(std::function<void(Stream&)> step);

    // Resolves the pending references, then runs the link steps; both lists are
    // empty afterwards, so a second call does nothing.
    void LinkPending(Stream& stream);

private:
    struct PendingReference
    {
        SmartPointer<Object>* mSlot = nullptr;
        std::uint32_t mHash = 0;
        String mName;
    };

    Object* mObject;
    int mCursor = 0;
    Array<std::uint32_t> mIds{0, 1};
    Array<PendingReference> mReferences{0, 1};
    Array<std::function<void(Stream&)>> mSteps{0, 1};
};

}
