/*
 * Exercises IKJoint's single-axis steps, IKController's update passes and the saved records of
 * joints, goals and controllers. The helpers build small node chains and bring their world frames
 * up to date before any joint reads them. At places a node, Goal ties a target to an effector with
 * a weight, Wrist gives one rotating joint, and PlanarArm gives a three-joint chain driven by a
 * controller on its root. Some tests call UpdateLocalT or UpdateLocalR on a joint directly; others
 * run passes through the controller's Update after setting its iterations, its direction and each
 * joint's allowed axes.
 */
#include "effects/kinematics/IKController.h"
#include "effects/kinematics/IKGoal.h"
#include "effects/kinematics/IKJoint.h"

#include "ObjectFiles.h"
#include "foundation/math/Mathf.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/graph/Node.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Updating the geometric state copies the local translation into the world frame, so the node's
// world position is set from the start.
SmartPointer<Node> At(const Vector3f& position)
{
    SmartPointer<Node> node(new Node);
    node->mLocal.SetTranslate(position);
    node->UpdateGeometricState(0.0, true);
    return node;
}

// The weight defaults to 1; with a weight of 0 the goals' weights sum to 0, and the translation
// step then moves nothing.
SmartPointer<IKGoal> Goal(Spatial* target, Spatial* effector, float weight = 1.0f)
{
    SmartPointer<IKGoal> goal(new IKGoal);
    goal->mTarget = target;
    goal->mEffector = effector;
    goal->mWeight = weight;
    return goal;
}

// A joint at the origin with a hand of length 1 along its x axis, the hand the
// effector of a goal at the target.
struct Wrist
{
    // The arm starts turned by startAngle about z, so once the state is updated the hand sits at
    // (cos startAngle, sin startAngle, 0) in the world. The joint gets no allowed axis here, since
    // defaults are false as the record test shows, yet the direct UpdateLocalR calls below still
    // turn it.
    explicit Wrist(const Vector3f& targetPosition, float startAngle = 0.0f)
    {
        arm->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), startAngle));
        hand->mLocal.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
        arm->AttachChild(hand);
        arm->UpdateGeometricState(0.0, true);
        target = At(targetPosition);
        joint->SetObject(arm);
        joint->AddGoal(Goal(target, hand));
    }

    // The first column of a rotation about z is (cos a, sin a, 0), so atan2 of its y and x parts
    // gives the arm's angle; a half turn comes back as pi.
    float Angle() const
    {
        const Matrix3f& rotation = arm->mLocal.GetRotate();
        return std::atan2(rotation(1, 0), rotation(0, 0));
    }

    SmartPointer<Node> arm{new Node};
    SmartPointer<Node> hand{new Node};
    SmartPointer<Node> target;
    // The joint holds the arm as its object and one goal whose effector is the hand.
    SmartPointer<IKJoint> joint{new IKJoint};
};

// Two links of length 1 turning about z, the elbow bent by a little, the tip a
// third joint that never moves.
struct PlanarArm
{
    // The elbow, links[1], sits 1 along the shoulder's x and is turned 0.5 radians, so the tip
    // starts near (1 + cos 0.5, sin 0.5, 0), about (1.88, 0.48). Only the first two joints may
    // turn about z; the tip's joint has no allowed axis.
    PlanarArm()
    {
        links[1]->mLocal.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
        links[1]->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.0f, 0.0f, 1.0f), 0.5f));
        links[2]->mLocal.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
        links[0]->AttachChild(links[1]);
        links[1]->AttachChild(links[2]);
        links[0]->UpdateGeometricState(0.0, true);
        for (int i = 0; i < 3; ++i)
        {
            SmartPointer<IKJoint> joint(new IKJoint);
            joint->SetObject(links[i]);
            joint->mAllowRotation[2] = i < 2;
            controller->AddJoint(joint);
        }
        // The controller sits on the root link and runs two passes per update unless a test
        // changes mIterations.
        links[0]->AttachController(controller);
        controller->mIterations = 2;
    }

    void Reach(Spatial* target)
    {
        // One goal, with the tip as effector, is shared by the controller and by each of the three
        // joints, so every joint steers towards the same target.
        SmartPointer<IKGoal> goal = Goal(target, links[2]);
        controller->AddGoal(goal);
        for (int i = 0; i < 3; ++i)
        {
            controller->GetJoint(i)->AddGoal(goal);
        }
    }

    SmartPointer<Node> links[3] = {SmartPointer<Node>(new Node), SmartPointer<Node>(new Node),
        SmartPointer<Node>(new Node)};
    SmartPointer<IKController> controller{new IKController};
};

}

TEST(InverseKinematicsTest, TranslationSteps)
{
    struct Case
    {
        const char* name;
        Vector3f target;
        float weight;
        float maximum;
        bool taken;
        float x;
    };
    const Case cases[] = {
        {"onto the target's projection", {3.0f, 2.0f, 0.0f}, 1.0f, FLT_MAX, true, 3.0f},
        {"already there", {0.0f, 0.0f, 0.0f}, 1.0f, FLT_MAX, false, 0.0f},
        {"weights summing to 0", {3.0f, 0.0f, 0.0f}, 0.0f, FLT_MAX, false, 0.0f},
        {"clamped to the maximum and still better", {3.0f, 0.0f, 0.0f}, 1.0f, 1.0f, true, 1.0f},
        {"clamped to no move", {3.0f, 0.0f, 0.0f}, 1.0f, 0.0f, false, 0.0f},
        {"off the axis only", {0.0f, 5.0f, 0.0f}, 1.0f, FLT_MAX, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SmartPointer<Node> object = At(Vector3f(0.0f, 0.0f, 0.0f));
        const SmartPointer<Node> target = At(c.target);
        SmartPointer<IKJoint> joint(new IKJoint);
        joint->SetObject(object);
        // UpdateLocalT(0) moves along x only, so a target at (3, 2, 0) lands the object on x 3,
        // while (0, 5, 0) asks for no move. A maximum of 1 cuts the step from 3 to 1, which is
        // still nearer and so taken; a maximum of 0 leaves nothing to take.
        joint->mMaxTranslation[0] = c.maximum;
        joint->AddGoal(Goal(target, object, c.weight));
        // No translation axis is allowed on this joint, yet the direct call still moves it.
        EXPECT_EQ(joint->UpdateLocalT(0), c.taken);
        EXPECT_EQ(object->mLocal.GetTranslate().x, c.x);
    }
}

TEST(InverseKinematicsTest, RotationSteps)
{
    // The hand at (1, 0, 0) reaches the target at (0, 1, 0) after a quarter turn.
    Wrist quarter(Vector3f(0.0f, 1.0f, 0.0f));
    EXPECT_TRUE(quarter.joint->UpdateLocalR(2));
    EXPECT_NEAR(quarter.Angle(), Mathf::HALF_PI, 1e-5f);

    // From 3 radians towards 4: the Euler angle stops at pi, not wrapped.
    Wrist past(Vector3f(std::cos(4.0f), std::sin(4.0f), 0.0f), 3.0f);
    EXPECT_TRUE(past.joint->UpdateLocalR(2));
    // The first column (-1, 0) is the rotation by exactly pi, short of the target's 4 radians.
    EXPECT_NEAR(past.arm->mLocal.GetRotate()(0, 0), -1.0f, 1e-6f);
    EXPECT_NEAR(past.arm->mLocal.GetRotate()(1, 0), 0.0f, 1e-6f);

    Wrist there(Vector3f(1.0f, 0.0f, 0.0f));
    // The hand already lies on the target, so the step reports no change.
    EXPECT_FALSE(there.joint->UpdateLocalR(2)) << "nothing to lower";

    Wrist incomplete(Vector3f(0.0f, 1.0f, 0.0f));
    // Neither goal has a target now, and the second lacks an effector too, so both kinds of step
    // report false.
    incomplete.joint->GetGoal(0)->mTarget = nullptr;
    incomplete.joint->AddGoal(Goal(nullptr, nullptr));
    EXPECT_FALSE(incomplete.joint->UpdateLocalR(2));
    EXPECT_FALSE(incomplete.joint->UpdateLocalT(0));
    SmartPointer<IKJoint> empty(new IKJoint);
    EXPECT_FALSE(empty->UpdateLocalR(0)) << "no object";
}

// With zero passes, Update still returns true and refreshes the world frames: lifting the root by
// 1 in z lifts the tip's world z to 1.
TEST(InverseKinematicsTest, ControllerPassesRefreshAndMoveOnlyAllowedJoints)
{
    PlanarArm arm;
    const SmartPointer<Node> target = At(Vector3f(0.0f, 2.0f, 0.0f));
    arm.Reach(target);
    arm.controller->mIterations = 0;
    arm.links[0]->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, 1.0f));
    ASSERT_TRUE(arm.controller->Update(1.0));
    EXPECT_EQ(arm.links[2]->mWorld.GetTranslate().z, 1.0f) << "zero passes only refresh the world";
    const Vector3f tip = arm.links[2]->mWorld.GetTranslate();

    arm.controller->mIterations = 3;
    // With neither turning joint allowed to rotate, three passes leave the tip where it was.
    for (int i = 0; i < 2; ++i)
    {
        arm.controller->GetJoint(i)->mAllowRotation[2] = false;
    }
    ASSERT_TRUE(arm.controller->Update(2.0));
    EXPECT_EQ(arm.links[2]->mWorld.GetTranslate().x, tip.x) << "no allowed axis, no move";
    EXPECT_EQ(arm.links[2]->mWorld.GetTranslate().y, tip.y);
    // A second Update at the same time 2.0 is expected to return false.
    EXPECT_FALSE(arm.controller->Update(2.0));
}

// Every target lies within the reach of 2 of the two unit links; the farthest, (1.9, 0.1), is
// about 1.903 away. Each of the 60 updates runs two passes. The tip's distance may never grow by
// more than 1e-6 and must end under 1e-3, in both pass orders.
TEST(InverseKinematicsTest, APlanarArmConvergesOnReachableTargets)
{
    const Vector3f targets[] = {{1.0f, 1.0f, 0.0f}, {0.0f, 1.5f, 0.0f}, {-1.2f, 0.3f, 0.0f}, {0.5f, -1.0f, 0.0f},
        {1.9f, 0.1f, 0.0f}};
    for (bool backwards : {false, true})
    {
        for (const Vector3f& position : targets)
        {
            SCOPED_TRACE(testing::Message() << position.x << ", " << position.y << (backwards ? " backwards" : ""));
            PlanarArm arm;
            arm.controller->mBackwards = backwards;
            const SmartPointer<Node> target = At(position);
            arm.Reach(target);
            float distance = (arm.links[2]->mWorld.GetTranslate() - position).Length();
            for (int update = 1; update <= 60; ++update)
            {
                ASSERT_TRUE(arm.controller->Update(update));
                const float next = (arm.links[2]->mWorld.GetTranslate() - position).Length();
                EXPECT_LE(next, distance + 1e-6f) << "update " << update;
                distance = next;
            }
            EXPECT_LT(distance, 1e-3f);
        }
    }
}

TEST(InverseKinematicsTest, BackwardsPassesVisitTheLastJointFirst)
{
    for (bool backwards : {false, true})
    {
        SCOPED_TRACE(backwards ? "backwards" : "forwards");
        SmartPointer<Node> base(new Node);
        SmartPointer<Node> tip(new Node);
        tip->mLocal.SetTranslate(Vector3f(1.0f, 0.0f, 0.0f));
        base->AttachChild(tip);
        base->UpdateGeometricState(0.0, true);
        const SmartPointer<Node> target = At(Vector3f(3.0f, 0.0f, 0.0f));
        const SmartPointer<IKGoal> goal = Goal(target, tip);
        SmartPointer<IKController> controller(new IKController);
        // Joints are added base first, so a forward pass visits the base before the tip.
        for (Node* link : {base.Get(), tip.Get()})
        {
            SmartPointer<IKJoint> joint(new IKJoint);
            joint->SetObject(link);
            joint->mAllowTranslation[0] = true;
            joint->AddGoal(goal);
            controller->AddJoint(joint);
        }
        controller->AddGoal(goal);
        controller->mIterations = 1;
        controller->mBackwards = backwards;
        base->AttachController(controller);
        // The tip starts at world x 1 and the target sits at 3, so a full step is 2.
        ASSERT_TRUE(controller->Update(1.0));
        // One step along x puts the tip on the target: the joint visited first takes it.
        EXPECT_EQ(base->mLocal.GetTranslate().x, backwards ? 0.0f : 2.0f);
        EXPECT_EQ(tip->mLocal.GetTranslate().x, backwards ? 3.0f : 1.0f);
        EXPECT_EQ(tip->mWorld.GetTranslate().x, 3.0f);
    }
}

TEST(InverseKinematicsTest, Records)
{
    SmartPointer<IKJoint> joint(new IKJoint);
    joint->SetName(String("j"));
    joint->mAllowTranslation[0] = true;
    joint->mAllowRotation[1] = true;
    for (int i = 0; i < 3; ++i)
    {
        joint->mMinTranslation[i] = -1.0f - static_cast<float>(i);
        joint->mMaxTranslation[i] = 1.0f + static_cast<float>(i);
    }
    FileWriter expected;
    // The flags and limits are three translation flags, three minimum then three maximum
    // translations, three rotation flags, and the rotation limits at their defaults of -pi and pi:
    // 54 bytes, followed by three zero ints for a joint with no goals and no object.
    expected.Byte(1).Byte(0).Byte(0).Float(-1.0f).Float(-2.0f).Float(-3.0f).Float(1.0f).Float(2.0f).Float(3.0f);
    expected.Byte(0).Byte(1).Byte(0);
    for (float limit : {-Mathf::PI, -Mathf::PI, -Mathf::PI, Mathf::PI, Mathf::PI, Mathf::PI})
    {
        expected.Float(limit);
    }
    expected.Int(0).Int(0).Int(0);
    EXPECT_EQ(AfterSceneObject(Save(joint), "j"), expected.Get());
    // Past the 54 bytes of flags and limits: the goal count, then the object's id,
    // then the goals' ids.
    SmartPointer<Node> object = At(Vector3f(1.0f, 2.0f, 3.0f));
    object->SetName(String("object"));
    SmartPointer<IKGoal> goals[2] = {SmartPointer<IKGoal>(new IKGoal), SmartPointer<IKGoal>(new IKGoal)};
    goals[0]->SetName(String("goal0"));
    goals[1]->SetName(String("goal1"));
    SmartPointer<IKJoint> aiming(new IKJoint);
    aiming->SetName(String("aiming"));
    aiming->SetObject(object);
    aiming->AddGoal(goals[0]);
    aiming->AddGoal(goals[1]);
    const Bytes aimingBytes = Save(aiming);
    const std::size_t aimingCount = AfterName(aimingBytes, "aiming") + 4 + 54;
    EXPECT_EQ(ReadInt(aimingBytes, aimingCount), 2);
    EXPECT_EQ(ReadInt(aimingBytes, aimingCount + 4), SavedId(aimingBytes, "object"));
    EXPECT_EQ(ReadInt(aimingBytes, aimingCount + 8), SavedId(aimingBytes, "goal0"));
    EXPECT_EQ(ReadInt(aimingBytes, aimingCount + 12), SavedId(aimingBytes, "goal1"));
    EXPECT_NE(SavedId(aimingBytes, "object"), 2) << "the id must tell it from the count";

    joint->AddGoal(SmartPointer<IKGoal>(new IKGoal));
    // The 11 matches the length of the type name Wm3.IKJoint and the 1 the length of the name j;
    // the goal and controller sizes below put 10 and 16 for their type names in the same place.
    const int sceneObjectPart = 4 + 11 + 4 + 4 + 1 + 4;
    // The 62 bytes are the 54 of flags and limits plus the goal count and the object id; the one
    // added goal adds 4 for its id.
    EXPECT_EQ(joint->GetDiskSize(StreamVersion()), sceneObjectPart + 62 + 4);
    EXPECT_EQ(joint->GetMemorySize(), 62 + 68 + 4);

    SmartPointer<IKGoal> goal(new IKGoal);
    goal->SetName(String("g"));
    goal->mWeight = 0.5f;
    FileWriter goalBytes;
    // A goal with no target or effector saves its weight followed by zero ints.
    goalBytes.Float(0.5f).Int(0).Int(0).Int(0);
    EXPECT_EQ(AfterSceneObject(Save(goal), "g"), goalBytes.Get());
    // The target's id comes before the effector's.
    SmartPointer<IKGoal> aimed = Goal(At(Vector3f(1.0f, 2.0f, 3.0f)), At(Vector3f(4.0f, 5.0f, 6.0f)), 0.25f);
    aimed->SetName(String("aimed"));
    aimed->mTarget->SetName(String("target"));
    aimed->mEffector->SetName(String("effector"));
    const Bytes aimedBytes = Save(aimed);
    const std::size_t aimedFields = AfterName(aimedBytes, "aimed") + 4;
    EXPECT_EQ(ReadFloat(aimedBytes, aimedFields), 0.25f);
    EXPECT_EQ(ReadInt(aimedBytes, aimedFields + 4), SavedId(aimedBytes, "target"));
    EXPECT_EQ(ReadInt(aimedBytes, aimedFields + 8), SavedId(aimedBytes, "effector"));
    EXPECT_NE(SavedId(aimedBytes, "target"), SavedId(aimedBytes, "effector"));
    // The last 12 bytes are the weight and the target and effector ids.
    EXPECT_EQ(goal->GetDiskSize(StreamVersion()), 4 + 10 + 4 + 4 + 1 + 4 + 12);
    EXPECT_EQ(goal->GetMemorySize(), 62 + 12);

    SmartPointer<IKController> controller(new IKController);
    controller->SetName(String("c"));
    controller->mIterations = 7;
    controller->mBackwards = true;
    // A null goal is still stored, and the disk size below counts 4 bytes for it.
    controller->AddGoal(nullptr);
    const Bytes bytes = Save(controller);
    FileWriter controllerBytes;
    controllerBytes.Int(0).Int(1).Int(7).Byte(1).Int(0).Int(0);
    const Bytes after = AfterSceneObject(bytes, "c");
    EXPECT_EQ(Bytes(after.begin() + 41, after.end()), controllerBytes.Get()) << "after the Controller part";
    // The Controller part takes 41 bytes. Then 13 bytes hold two counts, the iteration count and
    // the backwards byte, and 4 more hold the one goal entry.
    EXPECT_EQ(controller->GetDiskSize(StreamVersion()), 4 + 16 + 4 + 4 + 1 + 4 + 41 + 13 + 4);
    EXPECT_EQ(controller->GetMemorySize(), 62 + 52 + 24 + 4);
}

// Saving the controller stores the joint and, through it, the arm. After loading, only the stream
// held the arm, so the joint's object is gone. Update still succeeds, and a direct rotation step
// on that joint reports false.
TEST(InverseKinematicsTest, AJointWhoseSpatialIsGoneIsSkipped)
{
    // From a file: the joint's arm is held by nothing once the loading stream is
    // gone (the goal holds the hand, not the arm).
    Wrist wrist(Vector3f(0.0f, 1.0f, 0.0f));
    wrist.joint->mAllowRotation[2] = true;
    SmartPointer<IKController> saved(new IKController);
    saved->mIterations = 2;
    saved->AddJoint(wrist.joint);
    const SmartPointer<IKController> loaded = LoadAs<IKController>(Save(saved));
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->GetJointQuantity(), 1);
    IKJoint* joint = loaded->GetJoint(0);
    ASSERT_NE(joint, nullptr);
    EXPECT_EQ(joint->GetObject(), nullptr);
    EXPECT_TRUE(loaded->Update(1.0));
    EXPECT_FALSE(joint->UpdateLocalR(2));
}

TEST(InverseKinematicsTest, NameSearchesEndWhereAJointOrGoalNamesASpatialAboveTheController)
{
    // The arm's controller sits on its first joint's own node; a second arm's
    // goal targets the first arm's root, above that arm's controller.
    PlanarArm arm;
    arm.links[0]->SetName(String("shoulder"));
    arm.links[2]->SetName(String("tip"));
    PlanarArm other;
    other.links[2]->SetName(String("tip"));
    other.Reach(arm.links[0]);
    // Hanging the second arm under the first arm's tip, and aiming each arm at the other's links,
    // makes references run both down the graph and back up it through the controllers and their
    // goals.
    arm.links[2]->AttachChild(other.links[0]);
    arm.Reach(other.links[2]);

    // Saved and loaded, as a file holding such links comes.
    const SmartPointer<Node> loaded = LoadAs<Node>(Save(arm.links[0]));
    ASSERT_NE(loaded.Get(), nullptr);
    // Every search must end, and it must give the same answers on the built graph and on its
    // loaded copy.
    for (Node* root : {arm.links[0].Get(), loaded.Get()})
    {
        EXPECT_EQ(root->FindObjectByName("nothing"), nullptr);
        EXPECT_EQ(root->FindObjectByName("shoulder"), root);
        Object* tip = root->FindObjectByName("tip");
        ASSERT_NE(tip, nullptr);
        Array<Object*> tips;
        root->FindAllObjectsByName("tip", tips);
        ASSERT_EQ(tips.GetQuantity(), 2);
        // The first match in the list is the one FindObjectByName returns, the first arm's own
        // tip; the second is the other arm's.
        EXPECT_EQ(tips[0], tip);
        EXPECT_NE(tips[1], tip);
        IKController* controller = DynamicCast<IKController>(root->GetController(0));
        ASSERT_NE(controller, nullptr);
        // A search started from the controller still finds the root, the object of its first
        // joint.
        EXPECT_EQ(controller->FindObjectByName("shoulder"), root);
        EXPECT_EQ(controller->GetJoint(0)->FindObjectByName("nothing"), nullptr);
    }
}
