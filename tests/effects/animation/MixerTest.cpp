/*
 * Checks Mixer, which blends the current keys of its AnimationPlaybacks and hands the result to
 * its MixerController targets. Also checks Bone, whose UpdateGeometricState runs its mixer when it
 * is the root bone with the mixer enabled. Each playback records a start time on its first update
 * and samples its animation at the local time since then; the offset shifts that time and a locked
 * phase fixes it. Bindings pick which track feeds which target, and MixedSkeleton wires one bone,
 * one target controller on it and one mixer. The tests cover weighting, quaternion signs,
 * finishing, looping, time 0, skipped bindings, the global switch, records and targets whose
 * objects are gone.
 */
#include "effects/animation/Mixer.h"

#include "AnimationFixtures.h"
#include "ObjectFiles.h"
#include "effects/animation/Animation.h"
#include "effects/animation/AnimationTrack.h"
#include "effects/animation/Bone.h"
#include "effects/animation/MixerController.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/FloatArray.h"
#include "scene/graph/Node.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Wm3;
using namespace SceneTest;
using namespace AnimationFixtures;

namespace
{

// An animation of one track whose keys at 0 and at the duration move along x from
// 0 to the duration and turn about z by the angles; bound to target 0.
SmartPointer<Animation> Slide(double duration, float fromAngle, float toAngle)
{
    SmartPointer<AnimationTrack> track(new AnimationTrack);
    AnimationKey key;
    key.mRotation = AboutZ(fromAngle);
    // The first key keeps AnimationKey's default time and translation; the same key object is then
    // changed and appended as the second key.
    track->AppendKey(key);
    key.mTime = duration;
    key.mTranslation = Vector3f(static_cast<float>(duration), 0.0f, 0.0f);
    key.mRotation = AboutZ(toAngle);
    track->AppendKey(key);
    SmartPointer<Animation> animation(new Animation);
    animation->SetDuration(duration);
    animation->AddTrack(track, String("bone"));
    // AddBinding takes the target first and the track second, as the two-target test below shows.
    animation->AddBinding(0, 0);
    return animation;
}

// An animation of one track holding one key, bound to target 0.
SmartPointer<Animation> Held(const Quaternionf& rotation, const Vector3f& translation = Vector3f(0.0f, 0.0f, 0.0f))
{
    SmartPointer<AnimationTrack> track(new AnimationTrack);
    AnimationKey key;
    key.mTranslation = translation;
    key.mRotation = rotation;
    track->AppendKey(key);
    SmartPointer<Animation> animation(new Animation);
    animation->AddTrack(track, String("bone"));
    animation->AddBinding(0, 0);
    return animation;
}

// Only the animation, weight and speed are set; every other field keeps its default.
AnimationPlayback Play(Animation* animation, float weight)
{
    AnimationPlayback playback;
    playback.mAnimation = animation;
    playback.mWeight = weight;
    playback.mSpeed = 1.0f;
    return playback;
}

// A mixer whose one target drives a bone.
struct MixedSkeleton
{
    // Index 0 makes the bone a root that runs its mixer. The target is both attached to the bone
    // and added as the mixer's target 0.
    MixedSkeleton()
    {
        bone->mBoneIndex = 0;
        bone->mBoneMixer = mixer;
        bone->AttachController(target);
        mixer->AddTarget(target);
    }

    // The members are built in this order before the constructor body runs, so all three exist
    // when it wires them.
    SmartPointer<Bone> bone{new Bone};
    SmartPointer<MixerController> target{new MixerController};
    SmartPointer<Mixer> mixer{new Mixer};
};

}

TEST(MixerTest, OnePlaybackPutsItsKeyOnTheTargetAndItsBone)
{
    MixedSkeleton skeleton;
    skeleton.mixer->AddPlayback(Play(Slide(2.0, 0.5f, 0.5f), 1.0f));
    // The first Update records 1.0 as the start time, so the local time is 0 and the first key is
    // written.
    ASSERT_TRUE(skeleton.mixer->Update(1.0));
    // The mixer writes a Node target's local transformation directly.
    EXPECT_FLOAT_EQ(skeleton.bone->mLocal.GetTranslate().x, 0.0f) << "first update: start time taken, local 0";
    EXPECT_NEAR(skeleton.target->GetRotation()(1, 0), std::sin(0.5f), 1e-6f);
    // Local time 1.5 within a duration of 2 gives x = 1.5.
    ASSERT_TRUE(skeleton.mixer->Update(2.5));
    EXPECT_FLOAT_EQ(skeleton.target->GetTranslation().x, 1.5f);
    EXPECT_FLOAT_EQ(skeleton.bone->mLocal.GetTranslate().x, 1.5f);
    // The mixer's write does not mark the bone; only the target's own Update sets mAnimated.
    EXPECT_FALSE(skeleton.bone->mAnimated);
    ASSERT_TRUE(skeleton.target->Update(2.5));
    EXPECT_TRUE(skeleton.bone->mAnimated);
    EXPECT_FALSE(skeleton.mixer->Update(2.5)) << "the same time";
    EXPECT_FALSE(skeleton.mixer->Update(2.0)) << "an earlier time";
}

TEST(MixerTest, BlendsByWeightAndTakesMinusQAsQ)
{
    struct Case
    {
        const char* name;
        float weight0;
        float angle0;
        float weight1;
        float angle1;
        bool negate1;
        float angle;
        float x;
    };
    // The second animation's keys sit at x = 4 (duration 4) against x = 2.
    const Case cases[] = {
        {"equal weights", 0.5f, 0.0f, 0.5f, 1.0f, false, 0.5f, 3.0f},
        {"q and -q", 1.0f, 1.0f, 1.0f, 1.0f, true, 1.0f, 3.0f},
        {"weight 0.019 ignored", 1.0f, 0.0f, 0.019f, 1.0f, false, 0.0f, 2.0f},
        {"weight 0.02 used", 0.98f, 0.0f, 0.02f, 1.0f, false, 0.02f, 2.04f},
    };
    // Weights act as fractions of their sum. Equal weights on x = 2 and x = 4 give 3, and angles 0
    // and 1 give 0.5. Weights 0.98 and 0.02 give 0.98 * 2 + 0.02 * 4 = 2.04 and an angle near
    // 0.02. A weight of 0.019 drops out, leaving the first animation alone at x = 2 and angle 0.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MixedSkeleton skeleton;
        // Both run past their ends and hold their last keys.
        skeleton.mixer->AddPlayback(Play(Slide(2.0, c.angle0, c.angle0), c.weight0));
        SmartPointer<Animation> second = Slide(4.0, c.angle1, c.angle1);
        // Held with the negated quaternion sets -q against q. The blend still gives angle 1, so -q
        // is taken with its sign turned rather than cancelling q.
        if (c.negate1)
        {
            second = Held(-AboutZ(c.angle1), Vector3f(4.0f, 0.0f, 0.0f));
        }
        skeleton.mixer->AddPlayback(Play(second, c.weight1));
        ASSERT_TRUE(skeleton.mixer->Update(1.0));
        // Time 10 is local time 9, past both durations, so each animation gives its last key.
        ASSERT_TRUE(skeleton.mixer->Update(10.0));
        EXPECT_NEAR(skeleton.target->GetTranslation().x, c.x, 1e-5f);
        const Matrix3f& rotation = skeleton.target->GetRotation();
        EXPECT_NEAR(std::atan2(rotation(1, 0), rotation(0, 0)), c.angle, 2e-3f);
        EXPECT_NEAR(rotation(2, 2), 1.0f, 1e-5f) << "normalised";
    }
}

TEST(MixerTest, ADotProductOfExactlyZeroSubtracts)
{
    // The identity and a half turn about z lie at right angles as quaternions:
    // subtracted, (1, 0, 0, -1) is a quarter turn back; added, it would turn forward.
    MixedSkeleton skeleton;
    skeleton.mixer->AddPlayback(Play(Held(Quaternionf(1.0f, 0.0f, 0.0f, 0.0f)), 1.0f));
    // Quaternionf takes w first, so this is w = 0, z = 1: a half turn about z.
    skeleton.mixer->AddPlayback(Play(Held(Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)), 1.0f));
    ASSERT_TRUE(skeleton.mixer->Update(1.0));
    const Matrix3f& rotation = skeleton.target->GetRotation();
    EXPECT_NEAR(std::atan2(rotation(1, 0), rotation(0, 0)), -1.5707964f, 1e-5f);
}

TEST(MixerTest, FinishedPlaybacksLeaveLoopsRestartAndPhaseLocksStay)
{
    MixedSkeleton skeleton;
    Mixer& mixer = *skeleton.mixer;
    const SmartPointer<Animation> animation = Slide(2.0, 0.0f, 0.0f);
    AnimationPlayback done = Play(animation, 1.0f);
    done.mRemoveWhenDone = true;
    AnimationPlayback looping = Play(animation, 1.0f);
    looping.mLoop = true;
    looping.mOffset = 0.25f;
    AnimationPlayback locked = Play(animation, 1.0f);
    locked.mPhaseLocked = true;
    locked.mPhase = 0.5f;
    locked.mRemoveWhenDone = true;
    // Playbacks are indexed in the order added: done, looping, done, locked.
    mixer.AddPlayback(done);
    mixer.AddPlayback(looping);
    mixer.AddPlayback(done);
    mixer.AddPlayback(locked);

    // All four take start time 1.
    ASSERT_TRUE(mixer.Update(1.0));
    ASSERT_TRUE(mixer.Update(2.5));
    EXPECT_EQ(mixer.GetPlaybackQuantity(), 4) << "local 1.5 is not past the end";
    ASSERT_TRUE(mixer.Update(3.0));
    // Local 2 + 0.25 for the loop, 2 for the others: only the loop is past its end.
    EXPECT_EQ(mixer.GetPlayback(1).mStartTime, 0.0) << "the loop starts again at the next update";
    EXPECT_EQ(mixer.GetPlaybackQuantity(), 4);
    // At local time 2.5 both plain playbacks are past their end and leave. The locked one stays
    // even though it has mRemoveWhenDone, and the loop takes 3.5 as its new start.
    ASSERT_TRUE(mixer.Update(3.5));
    ASSERT_EQ(mixer.GetPlaybackQuantity(), 2) << "both finished playbacks leave in the same update";
    EXPECT_TRUE(mixer.GetPlayback(0).mLoop);
    EXPECT_EQ(mixer.GetPlayback(0).mStartTime, 3.5);
    EXPECT_FLOAT_EQ(mixer.GetPlayback(0).mPhase, 0.125f) << "local time = the offset";
    EXPECT_TRUE(mixer.GetPlayback(1).mPhaseLocked);
    // The finished ones still gave their last key (x = 2), the loop its offset and
    // the lock half the duration (x = 1).
    EXPECT_FLOAT_EQ(skeleton.target->GetTranslation().x, (2.0f + 0.25f + 2.0f + 1.0f) / 4.0f);
}

TEST(MixerTest, TimeZeroAndZeroDurations)
{
    MixedSkeleton skeleton;
    // A zero duration puts both keys at time 0 and x = 0.
    skeleton.mixer->AddPlayback(Play(Slide(0.0, 0.0f, 0.0f), 1.0f));
    skeleton.mixer->AddPlayback(Play(Slide(2.0, 0.0f, 0.0f), 1.0f));
    ASSERT_TRUE(skeleton.mixer->Update(0.0)) << "the first update may come at time 0";
    EXPECT_EQ(skeleton.mixer->GetPlayback(1).mStartTime, 0.0);
    ASSERT_TRUE(skeleton.mixer->Update(1.0));
    EXPECT_EQ(skeleton.mixer->GetPlayback(1).mStartTime, 1.0) << "start time 0 is taken again";
    EXPECT_EQ(skeleton.mixer->GetPlayback(0).mPhase, 0.0f) << "a zero duration gives phase 0";
}

TEST(MixerTest, BindingsWithoutTrackKeysOrTargetAreSkipped)
{
    MixedSkeleton skeleton;
    // Preset so that any write through a binding would show.
    skeleton.target->SetTranslation(Vector3f(9.0f, 9.0f, 9.0f));
    SmartPointer<Animation> broken(new Animation);
    broken->AddTrack(new AnimationTrack, String("empty"));
    broken->AddTrack(nullptr, String("missing"));
    // Target 0 with track 0 (no keys), track 1 (null) and track 5 (past the two tracks).
    broken->AddBinding(0, 0);
    broken->AddBinding(0, 1);
    broken->AddBinding(0, 5);
    SmartPointer<Animation> offTarget = Slide(1.0, 0.0f, 0.0f);
    offTarget->RemoveAllBindings();
    // Targets 1 and -1 do not exist; the skeleton has target 0 only.
    offTarget->AddBinding(1, 0);
    offTarget->AddBinding(-1, 0);
    skeleton.mixer->AddPlayback(Play(broken, 1.0f));
    skeleton.mixer->AddPlayback(Play(offTarget, 1.0f));
    // A playback with no animation at all.
    skeleton.mixer->AddPlayback(Play(nullptr, 1.0f));
    // Update still answers true when nothing reaches a target.
    ASSERT_TRUE(skeleton.mixer->Update(1.0));
    EXPECT_EQ(skeleton.target->GetTranslation().x, 9.0f) << "no binding reached the target";
}

TEST(MixerTest, TheSwitchTurnsEveryMixerOff)
{
    MixedSkeleton skeleton;
    skeleton.mixer->AddPlayback(Play(Slide(2.0, 0.0f, 0.0f), 1.0f));
    ASSERT_TRUE(Mixer::IsEnabled());
    // The switch is static and shared by every Mixer, so it is turned back on below. EXPECT rather
    // than ASSERT in between keeps that restore reached when a check fails.
    Mixer::SetEnabled(false);
    // Switched off, Update still answers true but records no start time.
    EXPECT_TRUE(skeleton.mixer->Update(1.0));
    Mixer::SetEnabled(true);
    EXPECT_EQ(skeleton.mixer->GetPlayback(0).mStartTime, 0.0);
    EXPECT_TRUE(skeleton.mixer->Update(1.0)) << "the switched-off update kept no time";
    EXPECT_EQ(skeleton.mixer->GetPlayback(0).mStartTime, 1.0);
}

TEST(MixerTest, OnlyARootBoneWithItsMixerEnabledUpdatesIt)
{
    struct Case
    {
        int index;
        bool enabled;
        bool updates;
    };
    // Index 0 with the mixer enabled updates it. Index 1 is not a root, and index -1 and a
    // disabled mixer also leave the mixer idle.
    for (const Case c : {Case{0, true, true}, Case{1, true, false}, Case{0, false, false}, Case{-1, true, false}})
    {
        SCOPED_TRACE(testing::Message() << c.index << " " << c.enabled);
        MixedSkeleton skeleton;
        skeleton.bone->mBoneIndex = c.index;
        skeleton.bone->mMixerEnabled = c.enabled;
        skeleton.mixer->AddPlayback(Play(Slide(2.0, 0.0f, 0.0f), 1.0f));
        // The first update records start time 1 only when the bone runs its mixer.
        skeleton.bone->UpdateGeometricState(1.0, true);
        EXPECT_EQ(skeleton.mixer->GetPlayback(0).mStartTime, c.updates ? 1.0 : 0.0);
        // The mix comes before the node's own update, so the bone's world takes it
        // in the same frame.
        skeleton.bone->UpdateGeometricState(2.5, true);
        EXPECT_EQ(skeleton.bone->mWorld.GetTranslate().x, c.updates ? 1.5f : 0.0f);
    }
    // A root bone with no mixer: its update runs without one, and the saved bone loads with a null
    // mixer.
    SmartPointer<Bone> alone(new Bone);
    alone->mBoneIndex = 0;
    alone->UpdateGeometricState(1.0, true);
    EXPECT_EQ(LoadAs<Bone>(Save(alone))->mBoneMixer.Get(), nullptr) << "no mixer to update or save";
}

TEST(MixerTest, TheControllerWritesSpatialsOnly)
{
    SmartPointer<MixerController> controller(new MixerController);
    // A new controller holds translation 0.
    EXPECT_EQ(controller->GetTranslation().x, 0.0f);
    SmartPointer<Node> node(new Node);
    node->mLocal.SetTranslate(Vector3f(5.0f, 5.0f, 5.0f));
    node->AttachController(controller);
    controller->SetRotation(Matrix3f::Identity());
    // The controller's translation overwrites the node's (5, 5, 5).
    ASSERT_TRUE(controller->Update(1.0));
    EXPECT_EQ(node->mLocal.GetTranslate().x, 0.0f);
    SmartPointer<FloatArray> array(new FloatArray);
    // A FloatArray is not a Spatial, so the controller has no transformation to write.
    array->AttachController(controller);
    EXPECT_FALSE(controller->Update(2.0)) << "nothing to write";
}

TEST(MixerTest, Records)
{
    MixedSkeleton skeleton;
    skeleton.mixer->SetName(String("m"));
    // Two null animations, saved as id 0.
    skeleton.mixer->AddAnimation(nullptr);
    skeleton.mixer->AddAnimation(nullptr);
    skeleton.target->SetName(String("target"));
    // Saving the bone also saves its mixer and the target, so their records and ids are all in
    // these bytes.
    const Bytes mixer = Save(skeleton.bone);
    // t = 1, a = 2, the target's id, two null animations.
    const std::size_t mixerFields = AfterName(mixer, "m") + 4;
    EXPECT_EQ(ReadInt(mixer, mixerFields), 1);
    EXPECT_EQ(ReadInt(mixer, mixerFields + 4), 2);
    EXPECT_EQ(ReadInt(mixer, mixerFields + 8), SavedId(mixer, "target"));
    EXPECT_EQ(ReadInt(mixer, mixerFields + 12), 0);
    EXPECT_EQ(ReadInt(mixer, mixerFields + 16), 0);
    // The SceneObject part with 9 for "Wm3.Mixer", then the two counts (8) and three ids (12): the
    // target and the two null animations.
    EXPECT_EQ(skeleton.mixer->GetDiskSize(StreamVersion()), 4 + 9 + 4 + 4 + 1 + 4 + 8 + 12);
    EXPECT_EQ(skeleton.mixer->GetMemorySize(), 62 + 92);

    SmartPointer<MixerController> controller(new MixerController);
    controller->SetName(String("c"));
    controller->SetTranslation(Vector3f(1.0f, 2.0f, 3.0f));
    // The nine floats are saved in the order the matrix constructor takes them.
    controller->SetRotation(Matrix3f(1, 2, 3, 4, 5, 6, 7, 8, 9));
    const Bytes bytes = Save(controller);
    FileWriter expected;
    for (int value = 1; value <= 3; ++value)
    {
        expected.Float(static_cast<float>(value));
    }
    for (int value = 1; value <= 9; ++value)
    {
        expected.Float(static_cast<float>(value));
    }
    expected.Int(0);
    const Bytes after = AfterSceneObject(bytes, "c");
    // Skip the 41-byte Controller part; then come the translation, the rotation and a trailing
    // zero int.
    EXPECT_EQ(Bytes(after.begin() + 41, after.end()), expected.Get()) << "after the Controller part";
    EXPECT_EQ(controller->GetMemorySize(), 62 + 52 + 64);

    SmartPointer<Bone> bone(new Bone);
    EXPECT_EQ(bone->GetName(), String("not initialized"));
    bone->SetName(String("b"));
    bone->mBoneIndex = 3;
    bone->mAnimated = true;
    SmartPointer<Node> node(new Node);
    node->SetName(String("b"));
    // The Node part after the name is as long as a plain Node's.
    const int nodeAfterName = node->GetDiskSize(StreamVersion()) - (4 + 8 + 4 + 4 + 1);
    const Bytes boneBytes = Save(bone);
    const std::size_t boneFields = AfterName(boneBytes, "b") + static_cast<std::size_t>(nodeAfterName);
    FileWriter boneFieldBytes;
    // Bone fields: index 3, the mAnimated byte and a zero id for the missing mixer, 9 bytes in
    // all.
    boneFieldBytes.Int(3).Byte(1).Int(0);
    EXPECT_EQ(Bytes(boneBytes.begin() + static_cast<std::ptrdiff_t>(boneFields),
                  boneBytes.begin() + static_cast<std::ptrdiff_t>(boneFields) + 9),
        boneFieldBytes.Get());
    EXPECT_EQ(bone->GetDiskSize(StreamVersion()) - node->GetDiskSize(StreamVersion()), 9)
        << "the type names are equally long";
    // A Bone takes 12 more bytes in memory than a Node.
    EXPECT_EQ(bone->GetMemorySize() - node->GetMemorySize(), 12);
}

TEST(MixerTest, ATargetThatIsGoneOrDrivesABoneThatIsGoneGetsNothing)
{
    // A root bone mixes one animation onto two targets: target 0 is the case's,
    // target 1 drives a child bone that stays. The case answers the root.
    struct Case
    {
        const char* name;
        // Given the root, the mixer and the target that stays, adds targets 0 and 1 and returns
        // the root that the rest of the test drives.
        std::function<SmartPointer<Bone>(SmartPointer<Bone> root, Mixer& mixer, MixerController* stays)> lose;
    };
    const Case cases[] = {
        {"from a file, target 0 drives a bone nothing holds once the loading stream is gone",
            [](SmartPointer<Bone> root, Mixer& mixer, MixerController* stays) {
                SmartPointer<MixerController> target(new MixerController);
                root->AttachController(target);
                const SmartPointer<Bone> elsewhere(new Bone);
                // The target is attached to the root but points at another bone that only this
                // local holds.
                target->SetObject(elsewhere);
                mixer.AddTarget(target);
                mixer.AddTarget(stays);
                // LoadAs returns the loaded root, with its mixer, both targets and the child that
                // holds stays.
                return LoadAs<Bone>(Save(root));
            }},
        {"without a file, target 0's bone is detached from the root",
            [](SmartPointer<Bone> root, Mixer& mixer, MixerController* stays) {
                SmartPointer<Bone> child(new Bone);
                SmartPointer<MixerController> target(new MixerController);
                child->AttachController(target);
                root->AttachChild(child);
                mixer.AddTarget(target);
                mixer.AddTarget(stays);
                // Detached, the root no longer holds target 0's bone.
                root->DetachChild(child);
                return root;
            }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SmartPointer<Bone> root(new Bone);
        SmartPointer<Mixer> mixer(new Mixer);
        root->mBoneIndex = 0;
        root->mBoneMixer = mixer;
        SmartPointer<Bone> child(new Bone);
        SmartPointer<MixerController> stays(new MixerController);
        child->AttachController(stays);
        root->AttachChild(child);
        root = c.lose(root, *mixer, stays);
        ASSERT_NE(root.Get(), nullptr);
        // After a load this is the loaded mixer, not the one made above.
        Mixer* rootMixer = root->mBoneMixer;
        ASSERT_NE(rootMixer, nullptr);
        ASSERT_EQ(rootMixer->GetTargetQuantity(), 2);
        SmartPointer<Animation> animation = Slide(2.0, 0.0f, 0.0f);
        // Slide already binds target 0; this binds target 1 to track 0 as well.
        animation->AddBinding(1, 0);
        rootMixer->AddPlayback(Play(animation, 1.0f));

        // Start time 1, then local time 1.5 at 2.5.
        root->UpdateGeometricState(1.0, true);
        root->UpdateGeometricState(2.5, true);
        const MixerController* lost = rootMixer->GetTarget(0);
        // Target 0 is either gone or has no object left to write into.
        EXPECT_TRUE(!lost || !lost->GetObject());
        MixerController* kept = rootMixer->GetTarget(1);
        ASSERT_NE(kept, nullptr);
        const auto* bone = DynamicCast<Bone>(kept->GetObject());
        ASSERT_NE(bone, nullptr);
        // The kept target still moves its bone to x = 1.5.
        EXPECT_FLOAT_EQ(bone->mLocal.GetTranslate().x, 1.5f);
    }
}
