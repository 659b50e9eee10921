#pragma once

#include "foundation/core/Array.h"
#include "foundation/core/HashTable.h"
#include "foundation/core/String.h"

#include <utility>
#include <vector>

namespace Wm3
{

class Object;
class Stream;

// Streams under names, the first one the root. Objects that the root stream's
// objects register with an external stream name are saved into the stream of that
// name, and a stream loaded later finds them there again by stream and object name.
class StreamSet
{
public:
    // Makes the root stream.
    explicit StreamSet(const String& rootName);
    StreamSet(const StreamSet&) = delete;
    StreamSet& operator=(const StreamSet&) = delete;
    // Deletes every stream.
    ~StreamSet();

    const String& GetRootName() const { return mNames[0]; }
    Stream* GetStream(const String& name) const;
    // The stream names in the order they were added; the root first.
    int GetStreamQuantity() const { return mNames.GetQuantity(); }
    const String& GetStreamName(int i) const { return mNames[i]; }

    // Inserts the object into the root stream.
    bool InsertRoot(Object* object);
    // Prepares every stream whose external references are pending for saving and
    // puts each object it refers to into the stream of the reference's name (made
    // when missing, pending when it gained the object), until no stream is pending.
    // Always true.
    bool CollectExternalReferences();
    // The first top-level object of that name (exact comparison) in the stream of
    // that name; null when either is missing.
    Object* FindObject(const String& streamName, const String& objectName) const;
    // FindObject for each (stream name, object name) pair, in the list's order.
    // Each stream named is indexed by object name once, so that every pair costs a
    // lookup however many objects the stream holds.
    std::vector<Object*> FindObjects(const std::vector<std::pair<String, String>>& names) const;

private:
    struct Entry
    {
        Stream* mStream = nullptr;
        bool mPending = false;
    };

    Array<String> mNames{0, 1};
    HashTable<String, Entry> mStreams{1024};
};

}
