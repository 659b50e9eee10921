#include "foundation/objectfile/StreamSet.h"

#include "foundation/objectfile/Stream.h"

namespace Wm3
{

StreamSet::StreamSet(const String& rootName)
{
    mNames.Append(rootName);
    mStreams.Insert(rootName, Entry{new Stream, true});
}

StreamSet::~StreamSet()
{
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
    bool pendingFound = true;
    while (pendingFound)
    {
        pendingFound = false;
        for (int i = 0; i < mNames.GetQuantity(); ++i)
        {
            // Entries stay where they are while others are added.
            Entry* entry = mStreams.Find(mNames[i]);
            if (!entry->mPending)
            {
                continue;
            }
            pendingFound = true;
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
    const Stream* stream = GetStream(streamName);
    if (!stream)
    {
        return nullptr;
    }
    for (int i = 0; i < stream->GetObjectQuantity(); ++i)
    {
        Object* object = stream->GetObjectAt(i);
        if (object->GetName() == objectName)
        {
            return object;
        }
    }
    return nullptr;
}

}
