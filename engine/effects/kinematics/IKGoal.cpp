/*
 * Keeps a goal's two ends as links to spatials and reads their positions as world translations, so
 * the positions are only as current as the last world update of those spatials. Persistence
 * follows one fixed order: Load reads the weight and records the target and effector ids, Link
 * resolves them in that order, Register adds whichever ends are set, and Save writes the weight
 * and both pointers in the order Load expects.
 */
#include "effects/kinematics/IKGoal.h"

#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/graph/Spatial.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(IKGoal, SceneObject, "Wm3.IKGoal");
WM3_IMPLEMENT_FACTORY(IKGoal);

IKGoal::IKGoal() = default;

IKGoal::~IKGoal() = default;

Vector3f IKGoal::GetTargetPosition() const
{
    // There is no null check here; IKJoint's loops test IsComplete before calling either getter.
    return mTarget->mWorld.GetTranslate();
}

Vector3f IKGoal::GetEffectorPosition() const
{
    return mEffector->mWorld.GetTranslate();
}

Object* IKGoal::SearchObjectByName(const String& name)
{
    if (Object* found = SceneObject::SearchObjectByName(name))
    {
        return found;
    }
    if (Object* found = NameSearch::Find(mTarget, name))
    {
        return found;
    }
    return NameSearch::Find(mEffector, name);
}

void IKGoal::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    SceneObject::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mTarget, name, objects);
    NameSearch::FindAll(mEffector, name, objects);
}

int IKGoal::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 12;
}

void IKGoal::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    std::uint32_t target = 0;
    std::uint32_t effector = 0;
    stream.Read4(mWeight);
    stream.Read4(target);
    stream.Read4(effector);
    // The target comes before the effector, and Link takes the ids back in this order.
    record.AddLinkId(target);
    record.AddLinkId(effector);
}

void IKGoal::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    mTarget = DynamicCast<Spatial>(stream.FindLinkedObject(record.GetNextLinkId()));
    mEffector = DynamicCast<Spatial>(stream.FindLinkedObject(record.GetNextLinkId()));
}

bool IKGoal::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mTarget)
    {
        stream.Register(mTarget, this, nullptr);
    }
    if (mEffector)
    {
        stream.Register(mEffector, this, nullptr);
    }
    return true;
}

void IKGoal::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write4(mWeight);
    stream.WriteObjectPointer(mTarget);
    stream.WriteObjectPointer(mEffector);
}

int IKGoal::GetDiskSize(const StreamVersion& version) const
{
    // 12 is the 4-byte weight plus the two 4-byte ids read by Load.
    return SceneObject::GetDiskSize(version) + 12;
}

}
