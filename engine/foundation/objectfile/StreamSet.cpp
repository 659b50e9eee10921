/*
 * Keeps named streams in a hash table and in a name list that holds the insertion order, root
 * first. Each entry owns its stream and carries a pending flag. CollectExternalReferences sweeps
 * the list again and again: it prepares each pending stream for saving and places every object
 * that stream refers to externally into the stream of the reference's name, making that stream
 * when it is missing. FindObjects indexes each stream it is asked about only once, and answers in
 * the order of the request.
 */
#include "foundation/objectfile/StreamSet.h"

#include "foundation/objectfile/Stream.h"

#include <map>
#include <string>

namespace Wm3
{

StreamSet::StreamSet(const String& rootName)
{
    mNames.Append(rootName);
    // The root starts pending, so the first collection prepares it.
    mStreams.Insert(rootName, Entry{new Stream, true});
}

StreamSet::~StreamSet()
{
    // Entry has no destructor, so the set deletes the streams here.
    for (Entry* entry = mStreams.GetFirst(); entry; entry = mStreams.GetNext())
    {
        delete entry->mStream;
    }
}

Stream* StreamSet::GetStream(const String& name) const
{
    const Entry* entry = mStreams.Find(name);
    return entry ? entry->mStream : nullptr;
}

bool StreamSet::InsertRoot(Object* object)
{
    return GetStream(GetRootName())->Insert(object);
}

bool StreamSet::CollectExternalReferences()
{
    // Starts true so that the first sweep runs; a sweep that finds no pending stream ends the
    // loop.
    bool pendingFound = true;
    while (pendingFound)
    {
        pendingFound = false;
        // The quantity is read again on each pass, so streams appended during a sweep are visited
        // in that same sweep.
        for (int i = 0; i < mNames.GetQuantity(); ++i)
        {
            // Entries stay where they are while others are added.
            Entry* entry = mStreams.Find(mNames[i]);
            if (!entry->mPending)
            {
                continue;
            }
            pendingFound = true;
            // Cleared before the references are walked, so a reference back into this same stream
            // that adds an object marks it pending again.
            entry->mPending = false;
            Stream* stream = entry->mStream;
            stream->PrepareSave();
            for (int k = 0; k < stream->GetExtRefQuantity(); ++k)
            {
                String streamName;
                Object* object = nullptr;
                stream->GetExtRef(k, streamName, object);
                if (Entry* target = mStreams.Find(streamName))
                {
                    // Only an Insert that answers true makes the target pending, so objects it
                    // already holds cause no further sweeps.
                    if (target->mStream->Insert(object))
                    {
                        target->mPending = true;
                    }
                }
                else
                {
                    auto* created = new Stream;
                    created->Insert(object);
                    mNames.Append(streamName);
                    mStreams.Insert(streamName, Entry{created, true});
                }
            }
        }
    }
    return true;
}

Object* StreamSet::FindObject(const String& streamName, const String& objectName) const
{
    // FindObjects pushes one result for each pair, so front() is this pair's result.
    return FindObjects({{streamName, objectName}}).front();
}

std::vector<Object*> StreamSet::FindObjects(const std::vector<std::pair<String, String>>& names) const
{
    const auto key = [](const String& name) { return std::string(name.GetText(), name.GetLength()); };
    // The names are outside input: ordered maps keep each lookup to log n.
    std::map<std::string, std::map<std::string, Object*>> indices;
    std::vector<Object*> found;
    found.reserve(names.size());
    for (const auto& [streamName, objectName] : names)
    {
        const Stream* stream = GetStream(streamName);
        if (!stream)
        {
            found.push_back(nullptr);
            continue;
        }
        // The stream's index is built the first time the stream is named; later pairs naming it
        // reuse that index.
        auto [index, added] = indices.try_emplace(key(streamName));
        if (added)
        {
            for (int i = 0; i < stream->GetObjectQuantity(); ++i)
            {
                Object* object = stream->GetObjectAt(i);
                // emplace does not overwrite an existing key, so among objects of one name the
                // first in stream order is the one found.
                index->second.emplace(key(object->GetName()), object);
            }
        }
        const auto object = index->second.find(key(objectName));
        found.push_back(object != index->second.end() ? object->second : nullptr);
    }
    return found;
}

}
