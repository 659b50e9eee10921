#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/Controller.h"

namespace Wm3
{

class IKGoal;
class IKJoint;

// Poses a joint chain by cyclic coordinate descent: each update refreshes the
// joints' world transformations, then runs the passes, each visiting the joints
// (root outwards, or backwards) and, per joint, its allowed translation axes and
// then rotation axes; a step taken refreshes the world rotation and translation
// of that joint and every joint after it. World bounds are left to the chain's
// own geometric update.
//
// Record, after the Controller part: int32 j, int32 g, int32 iterations, one
// byte backwards, j joint ids, g goal ids.
class IKController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    IKController();
    ~IKController() override;

    int GetJointQuantity() const { return mJoints.GetQuantity(); }
    IKJoint* GetJoint(int i) const { return mJoints[i]; }
    // From the root of the chain outwards.
    void AddJoint(IKJoint* joint);
    int GetGoalQuantity() const { return mGoals.GetQuantity(); }
    void AddGoal(IKGoal* goal);

    bool Update(double applicationTime) override;

    // Controller's + 24 + 4 per joint and per goal.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Controller's; when newly registered, every joint and every goal.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Controller's + 13 + 4 per joint and per goal.
    int GetDiskSize(const StreamVersion& version) const override;

    // Passes per update.
    int mIterations = 0;
    // Each pass visits the joints from the last to the first.
    bool mBackwards = false;

protected:
    // SceneObject's answer, then each joint's, then each goal's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;

private:
    // The joint's steps along and about its allowed axes.
    void StepJoint(int k);
    // World rotation and translation of joints k to the last.
    void RefreshFrom(int k);

    // Growth step 1 each.
    Array<SmartPointer<IKJoint>> mJoints;
    Array<SmartPointer<IKGoal>> mGoals;
};

}

WM3_REGISTER_CLASS(Wm3::IKController);
