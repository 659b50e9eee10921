/*
 * Collects, per loaded object, the ids its Load queues for its Link to read back in order, the
 * object references waiting to be resolved into their slots, and further link steps. LinkPending
 * resolves every pending reference through the stream's hash lookup before it runs any step, so
 * the steps see the slots filled.
 */
#include "foundation/objectfile/LinkRecord.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/logging/LogChannel.h"

namespace Wm3
{

LinkRecord::LinkRecord(Object* object)
    : mObject(object)
{
}

void LinkRecord::AddLinkId(std::uint32_t id)
{
    mIds.Append(id);
}

bool LinkRecord::ReadLinkIds(Stream& stream, int& quantity)
{
    // Each id takes 4 bytes, so a count larger than the remaining bytes allow fails before any id
    // is queued.
    if (!stream.ReadCount(quantity, 4))
    {
        return false;
    }
    for (int i = 0; i < quantity; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        AddLinkId(id);
    }
    return true;
}

std::uint32_t LinkRecord::GetNextLinkId()
{
    if (mIds.GetQuantity() == 0)
    {
        return 0;
    }
    std::uint32_t id = mIds[mCursor];
    // The cursor stops at the last index: with ids 5 and 9, calls answer 5, 9, 9, 9.
    if (mCursor < mIds.GetQuantity() - 1)
    {
        ++mCursor;
    }
    return id;
}

void LinkRecord::AddPendingReference(SmartPointer<Object>* slot, std::uint32_t hash, const String& name)
{
    mReferences.Append(PendingReference{slot, hash, name});
}

void LinkRecord::AddLinkStep(std::function<void(Stream&)> step)
{
    mSteps.Append(std::move(step));
}

void LinkRecord::LinkPending(Stream& stream)
{
    LogChannel& log = LogChannel::GetObjectSystem();
    for (int i = 0; i < mReferences.GetQuantity(); ++i)
    {
        const PendingReference& pending = mReferences[i];
        Object* target = stream.FindObjectByHash(pending.mHash);
        log.Info("  object %s, linking %s (hash %X) to object '%s' ['%s']", mObject->GetName().GetText(),
            pending.mName.GetText(), pending.mHash, target ? target->GetName().GetText() : "NULL",
            target ? target->GetType().GetName() : "");
        *pending.mSlot = target;
    }
    mReferences.SetMaxQuantity(0, false);
    Array<std::function<void(Stream&)>> steps(0, 1);
    // Steps are swapped out before they run, so a step that adds another leaves it queued for a
    // later call rather than run now.
    std::swap(steps, mSteps);
    for (int i = 0; i < steps.GetQuantity(); ++i)
    {
        steps[i](stream);
    }
}

}
