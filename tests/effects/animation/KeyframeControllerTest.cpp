/*
 * Checks KeyframeController in two parts: the static GetKeyInfo search over a key-time array from
 * a cached index, and Update. Update samples translation, rotation and uniform or per-axis scale
 * keys at a time and writes them into the local transformation of the Node the controller is
 * attached to. Keyed builds a controller with three keys of each kind, with the time arrays shared
 * in each of the five ways Sharing names. Evaluate reads the pose back as a translation, an angle
 * about z and a scale. Further tests cover missing or short arrays, the saved record and its six
 * array ids, and a loaded controller whose object is gone.
 */
#include "effects/animation/KeyframeController.h"

#include "AnimationFixtures.h"
#include "ObjectFiles.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/math/Quaternionf.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/QuaternionfArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/graph/Node.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Wm3;
using namespace SceneTest;
using namespace AnimationFixtures;

namespace
{

// Copies the values into a new buffer given to the FloatArray with its count; an empty list gives
// a zero-length array. The scale data is built with this too, since it is also a FloatArray.
SmartPointer<FloatArray> KeyTimes(std::initializer_list<float> values)
{
    auto* data = new float[values.size()];
    std::copy(values.begin(), values.end(), data);
    return SmartPointer<FloatArray>(new FloatArray(static_cast<int>(values.size()), data));
}

// Which of the three key kinds share one time array.
enum Sharing
{
    ALL_SHARED,
    TRANSLATION_ROTATION,
    TRANSLATION_SCALE,
    ROTATION_SCALE,
    NONE_SHARED
};

// Keys at 0, 1 and 2: translations (0, 0, 0), (2, 0, 0), (2, 4, 0); rotations
// about z by 0, 1 and 2 radians; scales 1, 3, 5.
SmartPointer<KeyframeController> Keyed(Sharing sharing)
{
    SmartPointer<KeyframeController> controller(new KeyframeController);
    controller->mMaxTime = 10.0;
    const SmartPointer<FloatArray> shared = KeyTimes({0.0f, 1.0f, 2.0f});
    const SmartPointer<FloatArray> own = KeyTimes({0.0f, 1.0f, 2.0f});
    // Each flag is false only for the Sharing value that leaves that kind out of the pair, and
    // NONE_SHARED overrides all three. For TRANSLATION_SCALE, rotationShares is false, so
    // translation and scale take the shared array and rotation a fresh one.
    const bool translationShares = sharing != ROTATION_SCALE;
    const bool rotationShares = sharing != TRANSLATION_SCALE;
    const bool scaleShares = sharing != TRANSLATION_ROTATION;
    controller->mTranslationTimes = translationShares && sharing != NONE_SHARED ? shared : own;
    // Kinds that do not share get fresh arrays holding the same times, so the cases differ only in
    // sharing, never in values.
    controller->mRotationTimes = rotationShares && sharing != NONE_SHARED ? shared : KeyTimes({0.0f, 1.0f, 2.0f});
    controller->mScaleTimes = scaleShares && sharing != NONE_SHARED ? shared : KeyTimes({0.0f, 1.0f, 2.0f});
    controller->mTranslationData = new Vector3fArray(
        3, new Vector3f[3]{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(2.0f, 0.0f, 0.0f), Vector3f(2.0f, 4.0f, 0.0f)});
    controller->mRotationData =
        new QuaternionfArray(3, new Quaternionf[3]{AboutZ(0.0f), AboutZ(1.0f), AboutZ(2.0f)});
    controller->mScaleData = KeyTimes({1.0f, 3.0f, 5.0f});
    return controller;
}

struct KeyedPose
{
    Vector3f translation;
    float angle;
    float scale;
};

// Update must answer true for each new time. The angle is atan2(sin, cos) from the matrix, which
// is exact for a turn about z, and the x entry of the scale stands for the uniform scale.
KeyedPose Evaluate(KeyframeController& controller, Node& node, double time)
{
    EXPECT_TRUE(controller.Update(time));
    const Matrix3f& rotation = node.mLocal.GetRotate();
    return {node.mLocal.GetTranslate(), std::atan2(rotation(1, 0), rotation(0, 0)), node.mLocal.GetScale().x};
}

}

TEST(KeyframeControllerTest, GetKeyInfoSearchesFromTheCachedIndex)
{
    // Four keys. Before 0 the search gives i0 = i1 = 0, and at or after 4 it gives i0 = i1 = 3;
    // either way f = 0 and the cache moves to that end.
    const float times[] = {0.0f, 1.0f, 2.0f, 4.0f};
    struct Case
    {
        float t;
        int lastIn;
        float f;
        int i0;
        int i1;
        int lastOut;
    };
    // For each case: the time and the cached index passed in, then the expected f, i0, i1 and the
    // cached index left behind. At 3.0, keys 2 and 4 give f = (3 - 2) / (4 - 2) = 0.5. Started
    // from 9, the search clamps to 3, goes backward and keeps the upper index 3; started from -4,
    // it clamps to 0, goes forward and keeps the lower index 2.
    const Case cases[] = {
        {-1.0f, 2, 0.0f, 0, 0, 0},
        {0.0f, 2, 0.0f, 0, 0, 0},
        {4.0f, 1, 0.0f, 3, 3, 3},
        {5.0f, 1, 0.0f, 3, 3, 3},
        // Forward onto an inner key: it becomes i0 with f = 0.
        {1.0f, 0, 0.0f, 1, 2, 1},
        {1.5f, 0, 0.5f, 1, 2, 1},
        // Backward: the cache keeps the upper index.
        {1.5f, 3, 0.5f, 1, 2, 2},
        {0.5f, 3, 0.5f, 0, 1, 1},
        {2.0f, 2, 0.0f, 2, 2, 2},
        // A cached index outside the keys is clamped into them first.
        {3.0f, 9, 0.5f, 2, 3, 3},
        {3.0f, -4, 0.5f, 2, 3, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.t << " from " << c.lastIn);
        int last = c.lastIn;
        // last is both read and written; f, i0 and i1 are outputs only, preset to -1 so a missed
        // write shows.
        float f = -1.0f;
        int i0 = -1;
        int i1 = -1;
        ASSERT_TRUE(KeyframeController::GetKeyInfo(c.t, 4, times, last, f, i0, i1));
        EXPECT_FLOAT_EQ(f, c.f);
        EXPECT_EQ(i0, c.i0);
        EXPECT_EQ(i1, c.i1);
        EXPECT_EQ(last, c.lastOut);
    }
    int last = 0;
    float f = 0.0f;
    int i0 = 0;
    int i1 = 0;
    // A key count of 0 makes GetKeyInfo answer false.
    EXPECT_FALSE(KeyframeController::GetKeyInfo(1.0f, 0, times, last, f, i0, i1));
}

TEST(KeyframeControllerTest, EverySharingOfTimeArraysGivesTheSamePoseInAnyOrder)
{
    // The times go forward, past the last key and back again, so any index kept from the previous
    // Update is tried in both directions.
    const double sequence[] = {0.5, 1.5, 2.5, 1.25, 0.0, 1.75, 0.25};
    // At 1.5 the translation is halfway from (2, 0, 0) to (2, 4, 0), the angle is 1.5 and the
    // scale is 3 + 0.5 * 2 = 4. At 2.5, past the last key, the pose is the last key's: (2, 4, 0),
    // 2 and 5.
    const KeyedPose expected[] = {
        {{1.0f, 0.0f, 0.0f}, 0.5f, 2.0f},
        {{2.0f, 2.0f, 0.0f}, 1.5f, 4.0f},
        {{2.0f, 4.0f, 0.0f}, 2.0f, 5.0f},
        {{2.0f, 1.0f, 0.0f}, 1.25f, 3.5f},
        {{0.0f, 0.0f, 0.0f}, 0.0f, 1.0f},
        {{2.0f, 3.0f, 0.0f}, 1.75f, 4.5f},
        {{0.5f, 0.0f, 0.0f}, 0.25f, 1.5f},
    };
    // Each sharing gets a fresh node and controller, and the poses must match whichever arrays are
    // one object.
    for (Sharing sharing : {ALL_SHARED, TRANSLATION_ROTATION, TRANSLATION_SCALE, ROTATION_SCALE, NONE_SHARED})
    {
        SmartPointer<Node> node(new Node);
        SmartPointer<KeyframeController> controller = Keyed(sharing);
        node->AttachController(controller);
        for (std::size_t i = 0; i < std::size(sequence); ++i)
        {
            SCOPED_TRACE(testing::Message() << "sharing " << sharing << " at " << sequence[i]);
            const KeyedPose pose = Evaluate(*controller, *node, sequence[i]);
            EXPECT_NEAR(pose.translation.x, expected[i].translation.x, 1e-6f);
            EXPECT_NEAR(pose.translation.y, expected[i].translation.y, 1e-6f);
            EXPECT_NEAR(pose.angle, expected[i].angle, 1e-5f);
            EXPECT_NEAR(pose.scale, expected[i].scale, 1e-6f);
        }
    }
}

TEST(KeyframeControllerTest, WithoutUniformScalesThePerAxisScalesAreKeyedInEverySharing)
{
    for (Sharing sharing : {ALL_SHARED, TRANSLATION_ROTATION, TRANSLATION_SCALE, ROTATION_SCALE, NONE_SHARED})
    {
        SCOPED_TRACE(testing::Message() << "sharing " << sharing);
        SmartPointer<Node> node(new Node);
        SmartPointer<KeyframeController> controller = Keyed(sharing);
        // With the uniform scale data removed, the per-axis vectors are keyed on the same scale
        // times.
        controller->mScaleData = nullptr;
        controller->mScaleVectorData = new Vector3fArray(
            3, new Vector3f[3]{Vector3f(1.0f, 2.0f, 3.0f), Vector3f(3.0f, 4.0f, 5.0f), Vector3f(5.0f, 8.0f, 7.0f)});
        node->AttachController(controller);
        // At 0.5, halfway from (1, 2, 3) to (3, 4, 5) gives (2, 3, 4). At 1.75, f = 0.75 from (3,
        // 4, 5) to (5, 8, 7) gives (4.5, 7, 6.5).
        for (const auto& [time, expected] : {std::pair{0.5, Vector3f(2.0f, 3.0f, 4.0f)},
                 std::pair{1.75, Vector3f(4.5f, 7.0f, 6.5f)}})
        {
            ASSERT_TRUE(controller->Update(time));
            const Vector3f scale = node->mLocal.GetScale();
            EXPECT_NEAR(scale.x, expected.x, 1e-6f) << time;
            EXPECT_NEAR(scale.y, expected.y, 1e-6f) << time;
            EXPECT_NEAR(scale.z, expected.z, 1e-6f) << time;
            EXPECT_FALSE(node->mLocal.IsUniformScale()) << time;
        }
    }
}

TEST(KeyframeControllerTest, MissingTimesOrDataLeaveTheirPartAlone)
{
    SmartPointer<Node> node(new Node);
    node->mLocal.SetTranslate(Vector3f(9.0f, 9.0f, 9.0f));
    SmartPointer<KeyframeController> controller(new KeyframeController);
    controller->mMaxTime = 10.0;
    node->AttachController(controller);
    // Rotation data without rotation times; translation times longer than their
    // data; an empty scale time array.
    controller->mRotationData = new QuaternionfArray(1, new Quaternionf[1]{AboutZ(1.0f)});
    // Four times but only two translations: the last usable key is (4, 0, 0) at time 1, and 2.5
    // lies past it.
    controller->mTranslationTimes = KeyTimes({0.0f, 1.0f, 2.0f, 3.0f});
    controller->mTranslationData =
        new Vector3fArray(2, new Vector3f[2]{Vector3f(0.0f, 0.0f, 0.0f), Vector3f(4.0f, 0.0f, 0.0f)});
    controller->mScaleTimes = KeyTimes({});
    controller->mScaleData = KeyTimes({});
    node->mLocal.SetUniformScale(7.0f);
    ASSERT_TRUE(controller->Update(2.5));
    EXPECT_EQ(node->mLocal.GetTranslate().x, 4.0f) << "the search runs over the keys the data holds";
    // A turn of 1 radian would put -sin 1 here, so 0 shows the identity rotation was left in
    // place.
    EXPECT_EQ(node->mLocal.GetRotate()(0, 1), 0.0f) << "the rotation is untouched";
    // The empty scale arrays leave the 7 set above.
    EXPECT_EQ(node->mLocal.GetScale().x, 7.0f);
    // Moved by hand, so a second write at the same time would show.
    node->mLocal.SetTranslate(Vector3f(5.0f, 5.0f, 5.0f));
    EXPECT_FALSE(controller->Update(2.5)) << "the same time again";
    EXPECT_EQ(node->mLocal.GetTranslate().x, 5.0f);
}

TEST(KeyframeControllerTest, RecordAndTheUnsavedPerAxisScale)
{
    SmartPointer<KeyframeController> controller = Keyed(TRANSLATION_ROTATION);
    controller->SetName(String("k"));
    controller->mScaleData = nullptr;
    // The per-axis scale is set but, as the loaded copy below shows, is not saved.
    controller->mScaleVectorData = new Vector3fArray(3, new Vector3f[3]{});
    const Bytes bytes = Save(controller);
    // The Controller part (41 bytes) after the SceneObject part, then six ids: the
    // shared time array twice and no scale data.
    const std::size_t ids = AfterName(bytes, "k") + 4 + 41;
    // The translation times get a real id.
    EXPECT_NE(ReadInt(bytes, ids), 0);
    // The rotation times, 8 bytes on, carry the same id as the translation times they share.
    EXPECT_EQ(ReadInt(bytes, ids + 8), ReadInt(bytes, ids));
    // The sixth id, for the scale data, is 0: only the uniform scale array is saved, and it is
    // null here.
    EXPECT_EQ(ReadInt(bytes, ids + 20), 0);
    // The SceneObject part with 22 for "Wm3.KeyframeController", the 41-byte Controller part, then
    // six 4-byte ids.
    EXPECT_EQ(controller->GetDiskSize(StreamVersion()), 4 + 22 + 4 + 4 + 1 + 4 + 41 + 24);
    EXPECT_EQ(controller->GetMemorySize(), 62 + 52 + 40);
    const SmartPointer<KeyframeController> loaded = LoadAs<KeyframeController>(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->mScaleVectorData.Get(), nullptr);
    // Sharing survives the load: both kinds point at one loaded array.
    EXPECT_EQ(loaded->mTranslationTimes.Get(), loaded->mRotationTimes.Get());
    // The scale times are saved and loaded even though no scale data goes with them.
    EXPECT_NE(loaded->mScaleTimes.Get(), nullptr);

    // Six arrays of their own: translation times and data, rotation times and
    // data, scale times and data.
    SmartPointer<KeyframeController> apart = Keyed(NONE_SHARED);
    apart->SetName(String("apart"));
    // Each array is named so SavedId can find its id in the saved bytes; the list follows the
    // order in which the ids are written.
    SceneObject* const arrays[] = {apart->mTranslationTimes, apart->mTranslationData, apart->mRotationTimes,
        apart->mRotationData, apart->mScaleTimes, apart->mScaleData};
    const char* const names[] = {"tt", "td", "rt", "rd", "st", "sd"};
    for (int i = 0; i < 6; ++i)
    {
        arrays[i]->SetName(String(names[i]));
    }
    const Bytes apartBytes = Save(apart);
    const std::size_t apartIds = AfterName(apartBytes, "apart") + 4 + 41;
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ(ReadInt(apartBytes, apartIds + 4 * i), SavedId(apartBytes, names[i])) << names[i];
    }
}

TEST(KeyframeControllerTest, AnObjectGoneWithTheLoadingStreamIsNotUpdated)
{
    // The controller's object id names a node that does not hold the controller:
    // nothing holds the loaded node once the loading stream is gone.
    const SmartPointer<KeyframeController> saved = Keyed(ALL_SHARED);
    const SmartPointer<Node> node(new Node);
    saved->SetObject(node);
    const SmartPointer<KeyframeController> loaded = LoadAs<KeyframeController>(Save(saved));
    ASSERT_NE(loaded.Get(), nullptr);
    // Once LoadAs has returned, the loaded controller's object pointer is null.
    EXPECT_EQ(loaded->GetObject(), nullptr);
    // With no object, Update answers false.
    EXPECT_FALSE(loaded->Update(1.5));
}
