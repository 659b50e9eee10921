/*
 * Checks how AnimationTrack samples between its keys, the records and disk and memory sizes of
 * AnimationTrack, Animation and KeyFrame, and the loading of older files. Expected records are
 * built byte by byte with FileWriter and compared with what AfterSceneObject returns of a saved
 * object. Files are read with Stream::Load followed by Link before any loaded object is examined.
 * One test saves a track shared by two animations and checks it loads as a single object; another
 * checks that counts the data cannot hold make the load fail.
 */
#include "effects/animation/Animation.h"
#include "effects/animation/AnimationTrack.h"
#include "effects/animation/KeyFrame.h"

#include "AnimationFixtures.h"
#include "ObjectFiles.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "support/SavedObjects.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Wm3;
using namespace SceneTest;
using namespace AnimationFixtures;

namespace
{

AnimationKey Key(double time, const Vector3f& translation, const Quaternionf& rotation)
{
    AnimationKey key;
    key.mTime = time;
    key.mTranslation = translation;
    key.mRotation = rotation;
    return key;
}

// Keys at 0, 1 and 3: the middle one a quarter turn about z.
SmartPointer<AnimationTrack> ThreeKeys()
{
    SmartPointer<AnimationTrack> track(new AnimationTrack);
    track->AppendKey(Key(0.0, Vector3f(0.0f, 0.0f, 0.0f), AboutZ(0.0f)));
    // 1.5707964 is a quarter turn in radians, so halfway to either neighbour the expected angle is
    // 0.7853982.
    track->AppendKey(Key(1.0, Vector3f(2.0f, 4.0f, 6.0f), AboutZ(1.5707964f)));
    track->AppendKey(Key(3.0, Vector3f(10.0f, 0.0f, 0.0f), AboutZ(0.0f)));
    return track;
}

}

TEST(AnimationTrackTest, SampleClampsAtTheEndsAndInterpolatesBetweenKeys)
{
    const SmartPointer<AnimationTrack> track = ThreeKeys();
    // A quiet NaN compares false with every key time, so this case checks that Sample still lands
    // on a key.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double time;
        Vector3f translation;
        float angle;
    };
    // Translations are linear between keys. At 0.5, f = 0.5 between keys 0 and 1 gives (1, 2, 3).
    // At 2.0, f = (2 - 1) / (3 - 1) = 0.5 between keys 1 and 3 gives (6, 2, 3). Times before 0 or
    // after 3 take the end keys unchanged.
    const Case cases[] = {
        {-1.0, {0.0f, 0.0f, 0.0f}, 0.0f},
        {0.0, {0.0f, 0.0f, 0.0f}, 0.0f},
        {0.5, {1.0f, 2.0f, 3.0f}, 0.7853982f},
        // On an inner key the scan stops at the next one: f = 0.
        {1.0, {2.0f, 4.0f, 6.0f}, 1.5707964f},
        {2.0, {6.0f, 2.0f, 3.0f}, 0.7853982f},
        {3.0, {10.0f, 0.0f, 0.0f}, 0.0f},
        {7.0, {10.0f, 0.0f, 0.0f}, 0.0f},
        // Not a number: the last key, never a read past it.
        {nan, {10.0f, 0.0f, 0.0f}, 0.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.time);
        Vector3f translation;
        Quaternionf rotation;
        // Any track with keys answers true; only the empty track of the next test answers false.
        ASSERT_TRUE(track->Sample(c.time, translation, rotation));
        EXPECT_FLOAT_EQ(translation.x, c.translation.x);
        EXPECT_FLOAT_EQ(translation.y, c.translation.y);
        EXPECT_FLOAT_EQ(translation.z, c.translation.z);
        // Every key turns about z only, so only w and z carry the angle; the tolerance covers the
        // interpolated rotation.
        const Quaternionf expected = AboutZ(c.angle);
        EXPECT_NEAR(rotation.w, expected.w, 1e-6f);
        EXPECT_NEAR(rotation.z, expected.z, 1e-6f);
    }
}

TEST(AnimationTrackTest, OneKeyAnswersItAndNoKeysAnswerNothing)
{
    SmartPointer<AnimationTrack> track(new AnimationTrack);
    // Sevens mark the outputs, so the call on the empty track can be shown to write nothing into
    // them.
    Vector3f translation(7.0f, 7.0f, 7.0f);
    Quaternionf rotation(7.0f, 7.0f, 7.0f, 7.0f);
    EXPECT_FALSE(track->Sample(0.0, translation, rotation));
    EXPECT_EQ(translation.x, 7.0f);
    EXPECT_EQ(rotation.w, 7.0f);

    // With one key at 2, times before it, on it and after it all give that key.
    track->AppendKey(Key(2.0, Vector3f(1.0f, 2.0f, 3.0f), AboutZ(0.5f)));
    for (double time : {-5.0, 2.0, 9.0})
    {
        ASSERT_TRUE(track->Sample(time, translation, rotation));
        EXPECT_EQ(translation.y, 2.0f);
        EXPECT_EQ(rotation.z, AboutZ(0.5f).z);
    }
}

TEST(AnimationTrackTest, RecordAndSizes)
{
    SmartPointer<AnimationTrack> track(new AnimationTrack);
    track->SetName(String("t"));
    track->AppendKey(Key(0.5, Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.25f, 0.5f, 0.75f, 1.0f)));
    // Per key: the double time, rotation w x y z, translation.
    FileWriter expected;
    expected.Int(1);
    Double(expected, 0.5).Float(0.25f).Float(0.5f).Float(0.75f).Float(1.0f).Float(1.0f).Float(2.0f).Float(3.0f);
    // This zero int follows the record in the saved bytes but is not counted by GetDiskSize, which
    // gives 35 + 4 + 36 below.
    expected.Int(0);
    EXPECT_EQ(AfterSceneObject(Save(track), "t"), expected.Get());
    // SceneObject's part: the type name, the hash, the name "t", no controllers.
    const int sceneObjectPart = 4 + 18 + 4 + 4 + 1 + 4;
    // The SceneObject part is 35 bytes: 4 + 18 for "Wm3.AnimationTrack", 4, 4 + 1 for "t" and 4.
    // Then come the key count and one 36-byte key: 8 for the time, 16 for the rotation and 12 for
    // the translation.
    EXPECT_EQ(track->GetDiskSize(StreamVersion()), sceneObjectPart + 4 + 36);
    EXPECT_EQ(track->GetDiskSize(StreamVersion(1, 4)), sceneObjectPart + 4 + 36)
        << "Save writes 36 bytes a key in every version";
    // Every GetMemorySize check in these tests starts from 62; this one-key track adds 44.
    EXPECT_EQ(track->GetMemorySize(), 62 + 44);
}

TEST(AnimationTest, RecordSizesAndTracks)
{
    SmartPointer<Animation> animation(new Animation);
    // A new Animation carries this name until SetName is called.
    EXPECT_EQ(animation->GetName(), String("not initialized"));
    animation->SetName(String("a"));
    animation->mText = String("xy");
    animation->SetDuration(2.5);
    animation->AddTrack(nullptr, String("k"));
    animation->AddTrack(nullptr, String("kk"));
    animation->AddBinding(0, 1);
    FileWriter expected;
    // Record order: the text, the track count, the duration, one id per track (both 0 for the null
    // tracks) and one name per track.
    expected.Text("xy").Int(2);
    Double(expected, 2.5).Int(0).Int(0).Text("k").Text("kk").Int(0);
    EXPECT_EQ(AfterSceneObject(Save(animation), "a"), expected.Get()) << "the bindings are not saved";
    // 30 bytes of SceneObject part, with 13 for "Wm3.Animation". Then 6 for "xy", 4 for the count,
    // 8 for the duration, 8 for the two ids, 5 for "k" and 6 for "kk": 67 in all.
    EXPECT_EQ(animation->GetDiskSize(StreamVersion()), 4 + 13 + 4 + 4 + 1 + 4 + 2 + 16 + 8 + 5 + 6);
    EXPECT_EQ(animation->GetMemorySize(), 62 + 108);

    const SmartPointer<AnimationTrack> track = ThreeKeys();
    SmartPointer<Animation> played(new Animation);
    played->AddTrack(track, String("bone"));
    // Indices below 0 or at the track count give a null pointer.
    EXPECT_EQ(played->GetTrack(-1).Get(), nullptr);
    EXPECT_EQ(played->GetTrack(1).Get(), nullptr);
    // GetTrack hands back a SmartPointer to the stored track itself, so holding it raises the
    // reference count by one.
    const int references = track->GetReferences();
    const SmartPointer<AnimationTrack> first = played->GetTrack(0);
    EXPECT_EQ(first.Get(), track.Get());
    EXPECT_EQ(track->GetReferences(), references + 1);
}

TEST(AnimationTest, TracksSharedByTwoAnimationsAreSavedOnce)
{
    const SmartPointer<AnimationTrack> track = ThreeKeys();
    track->SetName(String("shared"));
    SmartPointer<Animation> walk(new Animation);
    SmartPointer<Animation> run(new Animation);
    walk->AddTrack(track, String("a"));
    run->AddTrack(ThreeKeys(), String("b"));
    // The same track object appears in both animations, between two tracks that belong to run
    // alone.
    run->AddTrack(track, String("a"));
    run->AddTrack(ThreeKeys(), String("c"));
    Stream stream;
    stream.Insert(walk);
    stream.Insert(run);
    const Bytes bytes = TestSupport::SaveStream(stream);
    ASSERT_FALSE(bytes.empty());
    Stream loaded;
    ASSERT_TRUE(loaded.Load(bytes.data(), static_cast<int>(bytes.size())) && loaded.Link(nullptr));
    auto* loadedWalk = DynamicCast<Animation>(loaded.GetObjectAt(0));
    auto* loadedRun = DynamicCast<Animation>(loaded.GetObjectAt(1));
    ASSERT_NE(loadedRun, nullptr);
    // After loading there is one object: both animations refer to the single loaded track.
    EXPECT_EQ(loadedWalk->GetTrack(0).Get(), loadedRun->GetTrack(1).Get());
    EXPECT_NE(loadedRun->GetTrack(2).Get(), nullptr);
}

TEST(AnimationTrackTest, AnOldFilesKeyFramesLoadSampleAndSaveInline)
{
    // Version 1.04: no size flag; the track names two KeyFrames by id, and each
    // KeyFrame holds its translation before its rotation.
    FileWriter file(4);
    // Two leading ints, one fewer than the version 9 files in the last test.
    file.Int(0).Int(0);
    // The track record: id 1, name "t", no controllers, the KeyFrame ids 2 and 3, then a zero.
    file.Text("Top Level").Text("Wm3.AnimationTrack").Int(1).Text("t").Int(0).Int(2).Int(2).Int(3).Int(0);
    file.Text("Wm3.KeyFrame").Int(2).Text("k0").Int(0);
    // KeyFrame k0 at time 0: translation (0, 0, 0), then the identity rotation (1, 0, 0, 0).
    Double(file, 0.0).Float(0.0f).Float(0.0f).Float(0.0f).Float(1.0f).Float(0.0f).Float(0.0f).Float(0.0f).Int(0);
    file.Text("Wm3.KeyFrame").Int(3).Text("k1").Int(0);
    // KeyFrame k1 at time 2: translation (4, 8, -2), then a turn of 1 radian about z.
    Double(file, 2.0).Float(4.0f).Float(8.0f).Float(-2.0f);
    file.Float(AboutZ(1.0f).w).Float(0.0f).Float(0.0f).Float(AboutZ(1.0f).z).Int(0);

    Stream stream;
    ASSERT_TRUE(stream.Load(file.Get().data(), static_cast<int>(file.Get().size())) && stream.Link(nullptr));
    auto* track = DynamicCast<AnimationTrack>(stream.GetObjectAt(0));
    ASSERT_NE(track, nullptr);
    // The KeyFrames already count as keys while the track still holds both KeyFrame objects.
    ASSERT_EQ(track->GetKeyQuantity(), 2);
    EXPECT_EQ(track->GetOldKeyFrameQuantity(), 2);
    Vector3f translation;
    Quaternionf rotation;
    // Time 1 is halfway between the keys at 0 and 2: (4, 8, -2) / 2 = (2, 4, -1), with half the
    // 1-radian turn.
    ASSERT_TRUE(track->Sample(1.0, translation, rotation));
    EXPECT_FLOAT_EQ(translation.x, 2.0f);
    EXPECT_FLOAT_EQ(translation.y, 4.0f);
    EXPECT_FLOAT_EQ(translation.z, -1.0f);
    EXPECT_NEAR(rotation.z, AboutZ(0.5f).z, 1e-6f);
    EXPECT_EQ(track->GetOldKeyFrameQuantity(), 0) << "the first Sample lets the KeyFrames go";

    // Saved in the current layout: each key inline, with its rotation before its translation, the
    // reverse of the KeyFrame order read above.
    FileWriter expected;
    expected.Int(2);
    Double(expected, 0.0).Float(1.0f).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f).Float(0.0f);
    Double(expected, 2.0).Float(AboutZ(1.0f).w).Float(0.0f).Float(0.0f).Float(AboutZ(1.0f).z);
    expected.Float(4.0f).Float(8.0f).Float(-2.0f).Int(0);
    EXPECT_EQ(AfterSceneObject(Save(track), "t"), expected.Get());
    // The same formula as a fresh track: 35 + 4, plus 36 per key.
    EXPECT_EQ(track->GetDiskSize(StreamVersion()), 35 + 4 + 2 * 36);
}

TEST(AnimationTrackTest, FromVersion105TheKeysAreInline)
{
    // Version 1.05: no size flag yet; the key in the track's own record.
    FileWriter file(5);
    file.Int(0).Int(0);
    file.Text("Top Level").Text("Wm3.AnimationTrack").Int(1).Text("t").Int(0).Int(1);
    // The rotation (0.25, 0.5, 0.75, 1) comes before the translation (1, 2, 3); this rotation is
    // not of unit length.
    Double(file, 0.5).Float(0.25f).Float(0.5f).Float(0.75f).Float(1.0f).Float(1.0f).Float(2.0f).Float(3.0f).Int(0);
    const SmartPointer<AnimationTrack> track = LoadAs<AnimationTrack>(file.Get());
    ASSERT_NE(track.Get(), nullptr);
    ASSERT_EQ(track->GetKeyQuantity(), 1);
    EXPECT_EQ(track->GetOldKeyFrameQuantity(), 0);
    Vector3f translation;
    Quaternionf rotation;
    // The key comes back exactly, so neither the load nor a one-key Sample normalises its
    // rotation.
    ASSERT_TRUE(track->Sample(0.0, translation, rotation));
    EXPECT_EQ(translation.x, 1.0f);
    EXPECT_EQ(translation.y, 2.0f);
    EXPECT_EQ(translation.z, 3.0f);
    EXPECT_EQ(rotation.w, 0.25f);
    EXPECT_EQ(rotation.x, 0.5f);
    EXPECT_EQ(rotation.y, 0.75f);
    EXPECT_EQ(rotation.z, 1.0f);
}

TEST(AnimationTrackTest, KeyFrameRecordHoldsTheTranslationFirst)
{
    SmartPointer<KeyFrame> frame(new KeyFrame);
    frame->SetName(String("k"));
    frame->mTime = 1.5;
    frame->mTranslation = Vector3f(1.0f, 2.0f, 3.0f);
    frame->mRotation = Quaternionf(0.5f, 0.25f, 0.125f, 2.0f);
    FileWriter expected;
    // A KeyFrame writes its translation before its rotation, unlike the keys of an AnimationTrack.
    Double(expected, 1.5).Float(1.0f).Float(2.0f).Float(3.0f).Float(0.5f).Float(0.25f).Float(0.125f).Float(2.0f);
    expected.Int(0);
    EXPECT_EQ(AfterSceneObject(Save(frame), "k"), expected.Get());
    // The SceneObject part, with 12 for "Wm3.KeyFrame", then 36 bytes: time, translation and
    // rotation.
    EXPECT_EQ(frame->GetDiskSize(StreamVersion()), 4 + 12 + 4 + 4 + 1 + 4 + 36);
    EXPECT_EQ(frame->GetMemorySize(), 62 + 44);
}

TEST(AnimationTest, CountsTheDataCannotHoldFailTheLoad)
{
    FileWriter track(9);
    // A version 9 track that claims 1000 keys but is followed by one int.
    track.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.AnimationTrack").Int(1).Text("t").Int(0).Int(1000).Int(0);
    FileWriter animation(9);
    // An animation with empty text that claims 100000 tracks but is followed by three ints.
    animation.Int(0).Int(0).Int(0).Text("Top Level").Text("Wm3.Animation").Int(1).Text("a").Int(0).Text("");
    animation.Int(100000).Int(0).Int(0).Int(0);
    for (const FileWriter* file : {&track, &animation})
    {
        Stream stream;
        // Load alone must answer false for both files.
        EXPECT_FALSE(stream.Load(file->Get().data(), static_cast<int>(file->Get().size())));
    }
}
