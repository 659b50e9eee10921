#pragma once

#include "foundation/core/Array.h"
#include "foundation/math/Vector3f.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/object/WeakPointer.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

class IKGoal;
class Spatial;

// One spatial of a joint chain, with the axes of its parent it may translate
// along and rotate about, each within limits, and the goals whose effectors it
// moves. A step along or about an axis is the one that best brings the effectors
// to their targets, clamped to the limits and taken only when it lowers the sum
// of squared distances. Rotations are applied as a change of the joint's own
// Euler angle (z y x order) of the same index.
//
// Record, after the SceneObject part: 3 bytes allow translation, 3 + 3 floats
// minimum and maximum translation, 3 bytes allow rotation, 3 + 3 floats minimum
// and maximum rotation, int32 g, the object's id, g goal ids.
class IKJoint : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    IKJoint();
    ~IKJoint() override;

    // Null once the spatial is gone: the joint is then skipped.
    Spatial* GetObject() const { return mObject; }
    // Linked without a reference: the chain owns its spatials.
    void SetObject(Spatial* object);
    int GetGoalQuantity() const { return mGoals.GetQuantity(); }
    IKGoal* GetGoal(int i) const { return mGoals[i]; }
    void AddGoal(IKGoal* goal);

    // Column i (0 to 2) of the parent's world rotation; the unit axis i without
    // a parent.
    Vector3f GetAxis(int i) const;
    // World = parent's world x local, or local at the root.
    void UpdateWorldSRT();
    // World rotation and translation from the parent's world and the local ones.
    void UpdateWorldRT();
    // One step along or about axis i; true when it was taken. False without an
    // object; goals without target or effector are skipped.
    bool UpdateLocalT(int i);
    bool UpdateLocalR(int i);

    // SceneObject's + 68 + 4 per goal.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // SceneObject's; when newly registered, the object and every goal.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 62 + 4 per goal.
    int GetDiskSize(const StreamVersion& version) const override;

    bool mAllowTranslation[3] = {false, false, false};
    float mMinTranslation[3];
    float mMaxTranslation[3];
    bool mAllowRotation[3] = {false, false, false};
    float mMinRotation[3];
    float mMaxRotation[3];

protected:
    // SceneObject's answer, then the object's, then each goal's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

private:
    WeakPointer<Spatial> mObject;
    // Growth step 1.
    Array<SmartPointer<IKGoal>> mGoals;
};

}

WM3_REGISTER_CLASS(Wm3::IKJoint);
