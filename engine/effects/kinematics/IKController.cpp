/*
 * Adjusts a list of joints axis by axis, keeps a list of goals beside it, and saves, loads and
 * links both lists. Update refreshes every joint's world frame, then runs a set number of passes
 * that visit the joints forward or backward. StepJoint tries each allowed translation axis and
 * then each allowed rotation axis. Whenever one of them moves the joint, RefreshFrom recomputes
 * the frames of that joint and of every joint stored after it. The order of mJoints therefore
 * decides which frames are refreshed after a move.
 */
#include "effects/kinematics/IKController.h"

#include "effects/kinematics/IKGoal.h"
#include "effects/kinematics/IKJoint.h"
#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(IKController, Controller, "Wm3.IKController");
WM3_IMPLEMENT_FACTORY(IKController);

IKController::IKController() : mJoints(0, 1), mGoals(0, 1) {}

IKController::~IKController() = default;

void IKController::AddJoint(IKJoint* joint)
{
    // A null joint can be appended; Update, StepJoint and RefreshFrom skip it.
    mJoints.Append(SmartPointer<IKJoint>(joint));
}

void IKController::AddGoal(IKGoal* goal)
{
    mGoals.Append(SmartPointer<IKGoal>(goal));
}

bool IKController::Update(double applicationTime)
{
    // If the base Controller declines the update, no joint moves and false is returned.
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    // Every non-null joint gets its full world update before any step, so each step starts from
    // current frames.
    const int quantity = mJoints.GetQuantity();
    for (int k = 0; k < quantity; ++k)
    {
        if (mJoints[k])
        {
            mJoints[k]->UpdateWorldSRT();
        }
    }
    // Each pass visits every joint: with 3 joints, backwards gives 2, 1, 0 and forwards gives 0,
    // 1, 2. Zero or negative iterations do no steps but still return true.
    for (int pass = 0; pass < mIterations; ++pass)
    {
        for (int visit = 0; visit < quantity; ++visit)
        {
            StepJoint(mBackwards ? quantity - 1 - visit : visit);
        }
    }
    return true;
}

void IKController::StepJoint(int k)
{
    IKJoint* joint = mJoints[k];
    // A joint that is null or has no object is left alone.
    if (!joint || !joint->GetObject())
    {
        return;
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        // All translation axes come before any rotation axis. Each update that reports a change
        // refreshes the frames at once, so the next axis sees the move.
        if (joint->mAllowTranslation[axis] && joint->UpdateLocalT(axis))
        {
            RefreshFrom(k);
        }
    }
    for (int axis = 0; axis < 3; ++axis)
    {
        if (joint->mAllowRotation[axis] && joint->UpdateLocalR(axis))
        {
            RefreshFrom(k);
        }
    }
}

void IKController::RefreshFrom(int k)
{
    // Runs from k to the end of the list, so joints stored before k keep their frames; only
    // rotation and translation are recomputed here.
    for (int j = k; j < mJoints.GetQuantity(); ++j)
    {
        if (mJoints[j])
        {
            mJoints[j]->UpdateWorldRT();
        }
    }
}

Object* IKController::SearchObjectByName(const String& name)
{
    if (Object* found = Controller::SearchObjectByName(name))
    {
        return found;
    }
    for (int k = 0; k < mJoints.GetQuantity(); ++k)
    {
        if (Object* found = NameSearch::Find(mJoints[k], name))
        {
            return found;
        }
    }
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        if (Object* found = NameSearch::Find(mGoals[g], name))
        {
            return found;
        }
    }
    return nullptr;
}

void IKController::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    Controller::SearchAllObjectsByName(name, objects);
    for (int k = 0; k < mJoints.GetQuantity(); ++k)
    {
        NameSearch::FindAll(mJoints[k], name, objects);
    }
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        NameSearch::FindAll(mGoals[g], name, objects);
    }
}

int IKController::GetMemorySize() const
{
    // A fixed 24 plus 4 for each joint and each goal.
    return Controller::GetMemorySize() + 24 + 4 * (mJoints.GetQuantity() + mGoals.GetQuantity());
}

void IKController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    std::int32_t joints = 0;
    std::int32_t goals = 0;
    std::int32_t iterations = 0;
    stream.Read4(joints);
    stream.Read4(goals);
    stream.Read4(iterations);
    stream.ReadBool(mBackwards);
    mIterations = iterations;
    // Every link id takes 4 bytes, so joints + goals must fit in a quarter of the remaining data,
    // and the sum is taken in 64 bits so large counts cannot overflow. Example: 100 bytes left
    // allow at most 25. The iteration count and the direction are already set when this check
    // fails.
    if (joints < 0 || goals < 0 || static_cast<std::int64_t>(joints) + goals > stream.GetRemaining() / 4)
    {
        stream.Fail("IKController::Load: %d joints and %d goals do not fit the data", joints, goals);
        return;
    }
    // If the reservation is refused, no ids are queued and the lists keep their old contents.
    if (!stream.ReserveAllocation(static_cast<std::int64_t>(joints) + goals, sizeof(SmartPointer<IKJoint>)))
    {
        return;
    }
    // Joint ids come first, then goal ids, in the order Link consumes them.
    for (int i = 0; i < joints + goals; ++i)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
    // The lists are only sized here; Link fills each entry from the queued ids.
    mJoints.RemoveAll();
    mJoints.SetQuantity(joints);
    mGoals.RemoveAll();
    mGoals.SetQuantity(goals);
}

void IKController::Link(Stream& stream, LinkRecord& record)
{
    Controller::Link(stream, record);
    for (int k = 0; k < mJoints.GetQuantity(); ++k)
    {
        // Each id is resolved and cast in the same joint-then-goal order in which Load queued
        // them.
        mJoints[k] = DynamicCast<IKJoint>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        mGoals[g] = DynamicCast<IKGoal>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
}

bool IKController::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Controller::Register(stream, parent, externalName))
    {
        return false;
    }
    // Only non-null entries are registered, each with this controller as its parent.
    for (int k = 0; k < mJoints.GetQuantity(); ++k)
    {
        if (mJoints[k])
        {
            stream.Register(mJoints[k], this, nullptr);
        }
    }
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        if (mGoals[g])
        {
            stream.Register(mGoals[g], this, nullptr);
        }
    }
    return true;
}

void IKController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mJoints.GetQuantity()));
    stream.Write4(static_cast<std::int32_t>(mGoals.GetQuantity()));
    stream.Write4(static_cast<std::int32_t>(mIterations));
    stream.WriteBool(mBackwards);
    // The pointers follow the counts and the flag, in the order Load reads them.
    for (int k = 0; k < mJoints.GetQuantity(); ++k)
    {
        stream.WriteObjectPointer(mJoints[k]);
    }
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        stream.WriteObjectPointer(mGoals[g]);
    }
}

int IKController::GetDiskSize(const StreamVersion& version) const
{
    // 13 bytes: the two counts and the iterations (4 each) plus the one-byte direction flag, then
    // a 4-byte id for each joint and each goal.
    return Controller::GetDiskSize(version) + 13 + 4 * (mJoints.GetQuantity() + mGoals.GetQuantity());
}

}
