/*
 * Does one joint's share of a cyclic coordinate descent and saves the joint with its links.
 * UpdateLocalT and UpdateLocalR each sum a weighted step along or about one axis from GetAxis,
 * over the goals that have both ends. They clamp that step to the joint's limits with ClampStep
 * and test it by moving every effector by the step. They write only the local transform, and only
 * when the summed squared distance falls. Both read world positions, so this joint's world
 * transform and those after it need refreshing between steps. Load, Link, Register and Save share
 * one order: the object, then each goal.
 */
#include "effects/kinematics/IKJoint.h"

#include "effects/kinematics/IKGoal.h"
#include "foundation/math/Mathf.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/object/NameSearch.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "scene/graph/Node.h"

#include <cfloat>
#include <cmath>
#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(IKJoint, SceneObject, "Wm3.IKJoint");
WM3_IMPLEMENT_FACTORY(IKJoint);

namespace
{

// A goal's least bytes on disk: its id.
constexpr int GOAL_DISK_SIZE = 4;

// Steps whose summed weights or turning terms are this small are not taken.
constexpr float STEP_TOLERANCE = 1e-6f;

// Clamps the desired value of a coordinate into the open range between the
// limits, else onto the limit passed; the step becomes what was really moved.
void ClampStep(float current, float minimum, float maximum, float& value, float& step)
{
    // Example: current 0.5, limits -1 and 1, step 0.8. The desired 1.3 is not below the maximum,
    // so the step becomes 0.5 and the value 1. A desired value equal to a limit also lands on that
    // limit.
    const float desired = current + step;
    if (desired > minimum && desired < maximum)
    {
        value = desired;
    }
    else if (desired > minimum)
    {
        step = maximum - current;
        value = maximum;
    }
    else
    {
        step = minimum - current;
        value = minimum;
    }
}

}

IKJoint::IKJoint() : mGoals(0, 1)
{
    // Axes start disallowed, translation limits span the float range, and rotation limits are plus
    // or minus pi.
    for (int i = 0; i < 3; ++i)
    {
        mMinTranslation[i] = -FLT_MAX;
        mMaxTranslation[i] = FLT_MAX;
        mMinRotation[i] = -Mathf::PI;
        mMaxRotation[i] = Mathf::PI;
    }
}

IKJoint::~IKJoint() = default;

void IKJoint::SetObject(Spatial* object)
{
    mObject = object;
}

void IKJoint::AddGoal(IKGoal* goal)
{
    mGoals.Append(SmartPointer<IKGoal>(goal));
}

Vector3f IKJoint::GetAxis(int i) const
{
    const Wm3::Node* parent = mObject ? mObject->GetParent() : nullptr;
    if (!parent)
    {
        return Vector3f(i == 0 ? 1.0f : 0.0f, i == 1 ? 1.0f : 0.0f, i == 2 ? 1.0f : 0.0f);
    }
    const Matrix3f& rotation = parent->mWorld.GetRotate();
    return Vector3f(rotation(0, i), rotation(1, i), rotation(2, i));
}

void IKJoint::UpdateWorldSRT()
{
    if (!mObject)
    {
        return;
    }
    if (const Wm3::Node* parent = mObject->GetParent())
    {
        mObject->mWorld.Product(parent->mWorld, mObject->mLocal);
    }
    else
    {
        mObject->mWorld = mObject->mLocal;
    }
}

void IKJoint::UpdateWorldRT()
{
    if (!mObject)
    {
        return;
    }
    if (const Wm3::Node* parent = mObject->GetParent())
    {
        // World scale is left as it was; only rotation and translation follow the parent.
        mObject->mWorld.SetRotate(parent->mWorld.GetRotate() * mObject->mLocal.GetRotate());
        mObject->mWorld.SetTranslate(parent->mWorld.ApplyForward(mObject->mLocal.GetTranslate()));
    }
    else
    {
        mObject->mWorld.SetRotate(mObject->mLocal.GetRotate());
        mObject->mWorld.SetTranslate(mObject->mLocal.GetTranslate());
    }
}

bool IKJoint::UpdateLocalT(int i)
{
    if (!mObject)
    {
        return false;
    }
    const Vector3f axis = GetAxis(i);
    float oldDistance = 0.0f;
    float numerator = 0.0f;
    float denominator = 0.0f;
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        const IKGoal* goal = mGoals[g];
        if (!goal || !goal->IsComplete())
        {
            continue;
        }
        // The step along the axis is the weighted mean of each goal's error projected on it.
        // Example: weights 1 and 3 with projections 2 and -2 give (2 - 6) / 4 = -1.
        const Vector3f difference = goal->GetTargetPosition() - goal->GetEffectorPosition();
        oldDistance += difference.SquaredLength();
        numerator += goal->mWeight * axis.Dot(difference);
        denominator += goal->mWeight;
    }
    // With no complete goal, or weights that cancel to near 0, no step is taken.
    if (std::fabs(denominator) <= STEP_TOLERANCE)
    {
        return false;
    }
    float step = numerator / denominator;
    Vector3f translation = mObject->mLocal.GetTranslate();
    ClampStep(translation[i], mMinTranslation[i], mMaxTranslation[i], translation[i], step);

    float newDistance = 0.0f;
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        const IKGoal* goal = mGoals[g];
        if (goal && goal->IsComplete())
        {
            // The test moves every effector by the clamped step along the axis, as if each rode
            // with this joint.
            newDistance +=
                (goal->GetTargetPosition() - (goal->GetEffectorPosition() + step * axis)).SquaredLength();
        }
    }
    // Only a strict improvement counts: an equal or NaN sum rejects the step and leaves the local
    // translation as it was.
    if (!(newDistance < oldDistance))
    {
        return false;
    }
    // Only the local translation changes here; world transforms are refreshed by the caller.
    mObject->mLocal.SetTranslate(translation);
    return true;
}

bool IKJoint::UpdateLocalR(int i)
{
    if (!mObject)
    {
        return false;
    }
    const Vector3f axis = GetAxis(i);
    // The turn pivots on this joint's world translation, so that translation must be current.
    const Vector3f pivot = mObject->mWorld.GetTranslate();
    float oldDistance = 0.0f;
    float numerator = 0.0f;
    float denominator = 0.0f;
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        const IKGoal* goal = mGoals[g];
        if (!goal || !goal->IsComplete())
        {
            continue;
        }
        const Vector3f target = goal->GetTargetPosition();
        const Vector3f effector = goal->GetEffectorPosition();
        const Vector3f toEffector = effector - pivot;
        const Vector3f toTarget = target - pivot;
        oldDistance += (target - effector).SquaredLength();
        // Turning an offset e by angle a about unit axis n gives e + sin a (n x e) + (1 - cos a) n
        // x (n x e). Dotted with the target offset and weighted, its angle-dependent part is sin a
        // times numerator plus cos a times denominator, which the atan2 below maximises.
        const Vector3f swept = axis.Cross(toEffector);
        numerator += goal->mWeight * toTarget.Dot(swept);
        denominator -= goal->mWeight * toTarget.Dot(axis.Cross(swept));
    }
    // When both terms are near 0, the rotation is left alone. This happens when every effector
    // lies on the axis through the pivot, or when no goal is complete.
    if (numerator * numerator + denominator * denominator <= STEP_TOLERANCE)
    {
        return false;
    }
    float angle = std::atan2(numerator, denominator);
    float euler[3];
    // The Euler angles come out z, y, x into slots 2, 1, 0, so slot i pairs with axis index i as
    // the limits do.
    mObject->mLocal.GetRotate().ToEulerAnglesZYX(euler[2], euler[1], euler[0]);
    // The clamped angle is both what the test below turns by and what is added to slot i.
    ClampStep(euler[i], mMinRotation[i], mMaxRotation[i], euler[i], angle);

    const Matrix3f turn = Matrix3f::FromAxisAngle(axis, angle);
    float newDistance = 0.0f;
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        const IKGoal* goal = mGoals[g];
        if (goal && goal->IsComplete())
        {
            const Vector3f moved = pivot + turn.Transform(goal->GetEffectorPosition() - pivot);
            newDistance += (goal->GetTargetPosition() - moved).SquaredLength();
        }
    }
    if (!(newDistance < oldDistance))
    {
        return false;
    }
    mObject->mLocal.SetRotate(Matrix3f::FromEulerAnglesZYX(euler[2], euler[1], euler[0]));
    return true;
}

Object* IKJoint::SearchObjectByName(const String& name)
{
    if (Object* found = SceneObject::SearchObjectByName(name))
    {
        return found;
    }
    if (Object* found = NameSearch::Find(mObject, name))
    {
        return found;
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

void IKJoint::SearchAllObjectsByName(const String& name, Array<Object*>& objects)
{
    SceneObject::SearchAllObjectsByName(name, objects);
    NameSearch::FindAll(mObject, name, objects);
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        NameSearch::FindAll(mGoals[g], name, objects);
    }
}

int IKJoint::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 68 + 4 * mGoals.GetQuantity();
}

void IKJoint::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    stream.ReadBoolArray(3, mAllowTranslation);
    stream.Read4Array(3, mMinTranslation);
    stream.Read4Array(3, mMaxTranslation);
    stream.ReadBoolArray(3, mAllowRotation);
    stream.Read4Array(3, mMinRotation);
    stream.Read4Array(3, mMaxRotation);
    int goals = 0;
    // Fields are read in Save's order. A goal count refused by either check ends the load before
    // any id is recorded.
    if (!stream.ReadCount(goals, GOAL_DISK_SIZE)
        || !stream.ReserveAllocation(goals, sizeof(SmartPointer<IKGoal>)))
    {
        return;
    }
    std::uint32_t object = 0;
    stream.Read4(object);
    // The object's id comes before the goal ids, and Link consumes them in that order.
    record.AddLinkId(object);
    for (int g = 0; g < goals; ++g)
    {
        std::uint32_t id = 0;
        stream.Read4(id);
        record.AddLinkId(id);
    }
    mGoals.RemoveAll();
    // The list gets goals null entries, which Link fills.
    mGoals.SetQuantity(goals);
}

void IKJoint::Link(Stream& stream, LinkRecord& record)
{
    SceneObject::Link(stream, record);
    mObject = DynamicCast<Spatial>(stream.FindLinkedObject(record.GetNextLinkId()));
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        mGoals[g] = DynamicCast<IKGoal>(stream.FindLinkedObject(record.GetNextLinkId()));
    }
}

bool IKJoint::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!SceneObject::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mObject)
    {
        stream.Register(mObject, this, nullptr);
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

void IKJoint::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.WriteBoolArray(3, mAllowTranslation);
    stream.Write4Array(3, mMinTranslation);
    stream.Write4Array(3, mMaxTranslation);
    stream.WriteBoolArray(3, mAllowRotation);
    stream.Write4Array(3, mMinRotation);
    stream.Write4Array(3, mMaxRotation);
    stream.Write4(static_cast<std::int32_t>(mGoals.GetQuantity()));
    stream.WriteObjectPointer(mObject);
    for (int g = 0; g < mGoals.GetQuantity(); ++g)
    {
        stream.WriteObjectPointer(mGoals[g]);
    }
}

int IKJoint::GetDiskSize(const StreamVersion& version) const
{
    // 62 = 3 + 3 flag bytes, 12 limit floats (48 bytes), the 4-byte goal count and the 4-byte
    // object id.
    return SceneObject::GetDiskSize(version) + 62 + GOAL_DISK_SIZE * mGoals.GetQuantity();
}

}
