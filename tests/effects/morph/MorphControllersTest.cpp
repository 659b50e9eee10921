/*
 * Tests three geometry controllers. A morph controller adds keyed weights of offset targets to a
 * base. A vertex animation controller installs one index array per frame. A point controller moves
 * single points and the whole object. The helpers build heap-backed arrays, point sets and preset
 * controllers. Each test attaches a controller to a Polypoint, calls Update at chosen times, and
 * checks vertices, indices, normals, transforms or a shader constant. Record tests save a
 * controller, compare the bytes after its name with a sequence built by FileWriter, check its disk
 * and memory sizes, and load it back.
 */
#include "effects/geometry/Polypoint.h"
#include "effects/morph/MorphController.h"
#include "effects/morph/PointController.h"
#include "effects/morph/VertexAnimationController.h"
#include "effects/shaders/VertexBlendingShader.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/renderer/ShaderConstant.h"
#include "scene/renderer/ShaderEffect.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Copies the list into a new[] buffer that is handed to the Vector3fArray with its count. The
// helper keeps no pointer to the buffer afterwards.
SmartPointer<Vector3fArray> Points(std::initializer_list<Vector3f> values)
{
    auto* data = new Vector3f[values.size()];
    std::copy(values.begin(), values.end(), data);
    return SmartPointer<Vector3fArray>(new Vector3fArray(static_cast<int>(values.size()), data));
}

SmartPointer<FloatArray> Floats(std::initializer_list<float> values)
{
    auto* data = new float[values.size()];
    std::copy(values.begin(), values.end(), data);
    return SmartPointer<FloatArray>(new FloatArray(static_cast<int>(values.size()), data));
}

// A one-element index array holding index. ShownFrame reads that value back to tell which frame a
// controller installed.
SmartPointer<IntArray> Frame(int index)
{
    return SmartPointer<IntArray>(new IntArray(1, new int[1]{index}));
}

// The active quantity is set to the full vertex count, so every point takes part unless a test
// lowers it afterwards.
SmartPointer<Polypoint> PointSet(SmartPointer<Vector3fArray> vertices)
{
    SmartPointer<Polypoint> points(new Polypoint);
    points->mVertices = vertices;
    points->mActiveQuantity = vertices->GetQuantity();
    return points;
}

// Compares each component within 1e-5, which absorbs float rounding from interpolation and
// rotation.
void ExpectNear(const Vector3f& actual, const Vector3f& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

// Base (1, 0, 0) and (0, 1, 0), offset (2, 0, 0) and (0, 2, 0) keyed 0 at time 0
// and 1 at time 2.
SmartPointer<MorphController> Morph()
{
    // Two targets: the base first, then one offset. Each key weight array holds one weight, one
    // per offset. At time 1, halfway between the keys at 0 and 2, the weight is 0.5. Vertex 0 is
    // then (1,0,0) + 0.5 × (2,0,0) = (2,0,0).
    SmartPointer<MorphController> morph(new MorphController);
    morph->mMaxTime = 10.0;
    morph->mVertexQuantity = 2;
    morph->mTargets.Append(Points({Vector3f(1, 0, 0), Vector3f(0, 1, 0)}));
    morph->mTargets.Append(Points({Vector3f(2, 0, 0), Vector3f(0, 2, 0)}));
    morph->mTimes = Floats({0.0f, 2.0f});
    morph->mKeyWeights.Append(Floats({0.0f}));
    morph->mKeyWeights.Append(Floats({1.0f}));
    return morph;
}

// Four frames over 2 s, indices 0 to 3.
SmartPointer<VertexAnimationController> Frames()
{
    // The frame quantity matches the four appended index arrays. Over a 2 s duration each frame
    // lasts 0.5 s.
    SmartPointer<VertexAnimationController> frames(new VertexAnimationController);
    frames->mFrameQuantity = 4;
    frames->mDuration = 2.0f;
    frames->mHasFrames = true;
    for (int i = 0; i < 4; ++i)
    {
        frames->mFrames.Append(Frame(i));
    }
    return frames;
}

// Returns -1 when the geometry has no index array, so a shape no controller has touched is told
// apart from frame 0.
int ShownFrame(const Geometry& geometry)
{
    return geometry.mIndices ? geometry.mIndices->GetData()[0] : -1;
}

}

TEST(MorphControllerTest, TheBaseMovesByTheKeyedWeightOfEachOffset)
{
    // Times 0 and 2 hit the keys exactly. Time 1 interpolates to 0.5. Time 3 lies past the last
    // key and keeps weight 1, giving (3,0,0) and (0,3,0).
    const struct
    {
        double time;
        float weight;
    } cases[] = {{1.0, 0.5f}, {0.0, 0.0f}, {2.0, 1.0f}, {3.0, 1.0f}};
    SmartPointer<Polypoint> shape = PointSet(Points({Vector3f(), Vector3f()}));
    SmartPointer<MorphController> morph = Morph();
    // The controller is attached before Update because Update writes into the attached object's
    // vertex array.
    shape->AttachController(morph);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        ASSERT_TRUE(morph->Update(c.time));
        ExpectNear(shape->mVertices->GetData()[0], Vector3f(1 + 2 * c.weight, 0, 0));
        ExpectNear(shape->mVertices->GetData()[1], Vector3f(0, 1 + 2 * c.weight, 0));
    }
}

// With the target list cut to the base alone there is no offset to weight. Vertex 0 stays at
// (1,0,0) even at time 2, where the key weight is 1.
TEST(MorphControllerTest, OneTargetIsShownUnchanged)
{
    SmartPointer<Polypoint> shape = PointSet(Points({Vector3f(), Vector3f()}));
    SmartPointer<MorphController> morph = Morph();
    morph->mTargets.SetQuantity(1);
    shape->AttachController(morph);
    for (double time : {1.0, 0.0, 2.0})
    {
        ASSERT_TRUE(morph->Update(time));
        ExpectNear(shape->mVertices->GetData()[0], Vector3f(1, 0, 0));
    }
}

TEST(MorphControllerTest, WritesAndReadsNothingPastTheArrays)
{
    // The vertex count claims 8 vertices, the geometry and the offset hold fewer,
    // and the keys hold no weight for the second offset.
    SmartPointer<Polypoint> shape = PointSet(Points({Vector3f(), Vector3f()}));
    // At time 2 the weight is 1. Vertex 0 gets the single offset vertex and becomes 1 + 2 = 3 on
    // x. Vertex 1 has no offset vertex and keeps its base (0,1,0). The appended third target has
    // no key weight and leaves both vertices unchanged.
    SmartPointer<MorphController> morph = Morph();
    morph->mVertexQuantity = 8;
    morph->mTargets[1] = Points({Vector3f(2, 0, 0)});
    morph->mTargets.Append(Points({Vector3f(5, 5, 5), Vector3f(5, 5, 5)}));
    shape->AttachController(morph);
    ASSERT_TRUE(morph->Update(2.0));
    ExpectNear(shape->mVertices->GetData()[0], Vector3f(3, 0, 0));
    ExpectNear(shape->mVertices->GetData()[1], Vector3f(0, 1, 0));
}

TEST(MorphControllerTest, RecordSizesAndLinks)
{
    SmartPointer<Polypoint> shape = PointSet(Points({Vector3f(), Vector3f()}));
    SmartPointer<MorphController> morph = Morph();
    morph->SetName(String("m"));
    morph->mTargets[0]->SetName(String("base"));
    morph->mTargets[1]->SetName(String("offset"));
    morph->mTimes->SetName(String("times"));
    morph->mKeyWeights[0]->SetName(String("w0"));
    morph->mKeyWeights[1]->SetName(String("w1"));
    shape->AttachController(morph);
    // Ids are looked up through the arrays' names, so the expected bytes do not depend on how the
    // stream numbers objects.
    const Bytes bytes = Save(morph);
    const std::size_t fields = AfterName(bytes, "m") + 4 + 41;
    FileWriter expected;
    // Eight ints fill the 32 bytes compared below: three values of 2, then the ids of both
    // targets, the times and both key weight arrays.
    expected.Int(2).Int(2).Int(2).Int(SavedId(bytes, "base")).Int(SavedId(bytes, "offset"));
    expected.Int(SavedId(bytes, "times")).Int(SavedId(bytes, "w0")).Int(SavedId(bytes, "w1"));
    EXPECT_EQ(Bytes(bytes.begin() + fields, bytes.begin() + fields + 32), expected.Get());
    EXPECT_EQ(morph->GetDiskSize(StreamVersion()), 4 + 19 + 4 + 4 + 1 + 4 + 41 + 16 + 16);
    EXPECT_EQ(morph->GetMemorySize(), 62 + 52 + 32 + 16);

    // Loading must turn the saved ids back into links. The checks read values through each link:
    // target 1's second vertex, time 1 and key 1's weight.
    const SmartPointer<MorphController> loaded = LoadAs<MorphController>(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->mTargets.GetQuantity(), 2);
    ASSERT_EQ(loaded->mKeyWeights.GetQuantity(), 2);
    ASSERT_NE(loaded->mTargets[1].Get(), nullptr);
    ASSERT_NE(loaded->mTimes.Get(), nullptr);
    ASSERT_NE(loaded->mKeyWeights[1].Get(), nullptr);
    EXPECT_EQ(loaded->mVertexQuantity, 2);
    ExpectNear(loaded->mTargets[1]->GetData()[1], Vector3f(0, 2, 0));
    EXPECT_EQ(loaded->mTimes->GetData()[1], 2.0f);
    EXPECT_EQ(loaded->mKeyWeights[1]->GetData()[0], 1.0f);
}

TEST(VertexAnimationControllerTest, FramesFollowTheOwnClockFromTheFirstUpdate)
{
    // Start at 10 s with 0.5 s frames. 10.6 is 1.2 frames in, so frame 1. 11.2 is 2.4 frames in,
    // so frame 2. 12.1 wraps 2.1 s to 0.1 s, so frame 0. 14.5 wraps 4.5 s to 0.5 s, so frame 1.
    const struct
    {
        double time;
        int frame;
    } cases[] = {{10.0, 0}, {10.6, 1}, {11.2, 2}, {12.1, 0}, {14.5, 1},
        // Exactly one duration in is not wrapped and shows the last frame.
        {12.0, 3}};
    SmartPointer<Polypoint> shape = PointSet(Points({Vector3f()}));
    SmartPointer<VertexAnimationController> frames = Frames();
    shape->AttachController(frames);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.time);
        ASSERT_TRUE(frames->Update(c.time));
        EXPECT_EQ(ShownFrame(*shape), c.frame);
    }
    // The start time was left at its default, so the first Update at 10 s fixes the clock's origin
    // there.
    EXPECT_EQ(frames->mStartTime, 10.0);
    EXPECT_TRUE(frames->mStarted);
}

TEST(VertexAnimationControllerTest, BeforeTheStartNothingChanges)
{
    SmartPointer<Polypoint> shape = PointSet(Points({Vector3f()}));
    SmartPointer<VertexAnimationController> frames = Frames();
    // With the start preset to 5 s, an update at 3 s still reports true but installs no index
    // array and does not mark the controller started.
    frames->mStartTime = 5.0;
    shape->AttachController(frames);
    EXPECT_TRUE(frames->Update(3.0));
    EXPECT_EQ(ShownFrame(*shape), -1);
    EXPECT_FALSE(frames->mStarted);
}

TEST(VertexAnimationControllerTest, AZeroNegativeOrNonFiniteDurationAnswersFalse)
{
    for (float duration : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
             std::numeric_limits<float>::infinity()})
    {
        SCOPED_TRACE(duration);
        // A fresh shape and controller are built for each duration, so one case's state cannot
        // carry into the next. The update after 10 s checks that the first refusal did not leave a
        // running clock behind.
        SmartPointer<Polypoint> shape = PointSet(Points({Vector3f()}));
        SmartPointer<VertexAnimationController> frames = Frames();
        frames->mDuration = duration;
        shape->AttachController(frames);
        EXPECT_FALSE(frames->Update(10.0));
        EXPECT_FALSE(frames->Update(13.0));
        EXPECT_EQ(ShownFrame(*shape), -1);
    }
}

TEST(VertexAnimationControllerTest, TheBlendFactorGoesToTheVertexBlendingShader)
{
    const struct
    {
        float period;
        float factor;
    } cases[] = {{0.0f, 9.0f}, {0.5f, 0.2f}, {4.0f, 0.15f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.period);
        SmartPointer<Polypoint> shape = PointSet(Points({Vector3f()}));
        SmartPointer<VertexBlendingShader> shader(new VertexBlendingShader);
        // Register 0 is preset to 9 on all four components. The period-0 case expects 9 still,
        // which shows that no factor was written.
        SmartPointer<ShaderConstant> constant(new ShaderConstant(ShaderConstant::USER_VALUES, -1, 10, 1));
        constant->SetRegister(0, 9.0f, 9.0f, 9.0f, 9.0f);
        shader->mConstants.Append(constant);
        SmartPointer<ShaderEffect> effect(new ShaderEffect);
        effect->mVertexShader = shader.Get();
        shape->AddEffect(effect);
        RecordingRenderer renderer;
        // Binding gives the shape a current effect. The assertion confirms the controller will
        // find this effect's vertex blending shader.
        shape->Bind(&renderer, 0);
        ASSERT_EQ(shape->GetCurrentEffect(), effect.Get());

        SmartPointer<VertexAnimationController> frames = Frames();
        frames->SetBlendPeriod(c.period);
        shape->AttachController(frames);
        ASSERT_TRUE(frames->Update(10.0));
        // Two updates: the first starts the clock at 10 s, and the second, 0.6 s later, falls
        // inside frame 1. The expected factor then depends only on the blend period set above.
        ASSERT_TRUE(frames->Update(10.6));
        EXPECT_NEAR(constant->GetData()[0], c.factor, 1e-5f);
    }
}

TEST(VertexAnimationControllerTest, RecordSizes)
{
    SmartPointer<VertexAnimationController> frames = Frames();
    frames->SetName(String("v"));
    // The frame list and the frame quantity are both cut to 2, so the record holds two frame ids.
    frames->mFrames.SetQuantity(2);
    frames->mFrameQuantity = 2;
    frames->mFrames[0]->SetName(String("f0"));
    frames->mFrames[1]->SetName(String("f1"));
    const Bytes bytes = Save(frames);
    const std::size_t fields = AfterName(bytes, "v") + 4 + 41;
    FileWriter expected;
    // Seventeen bytes: a 4-byte count, the 4-byte duration, a one-byte frames flag set to 1, and
    // two 4-byte frame ids.
    expected.Int(2).Float(2.0f).Byte(1).Int(SavedId(bytes, "f0")).Int(SavedId(bytes, "f1"));
    EXPECT_EQ(Bytes(bytes.begin() + fields, bytes.begin() + fields + 17), expected.Get());
    EXPECT_EQ(frames->GetDiskSize(StreamVersion()), 4 + 29 + 4 + 4 + 1 + 4 + 41 + 9 + 8);
    EXPECT_EQ(frames->GetMemorySize(), 62 + 52 + 56);
    const SmartPointer<VertexAnimationController> loaded = LoadAs<VertexAnimationController>(bytes);
    ASSERT_NE(loaded.Get(), nullptr);
    ASSERT_EQ(loaded->mFrames.GetQuantity(), 2);
    ASSERT_NE(loaded->mFrames[1].Get(), nullptr);
    EXPECT_EQ(loaded->mFrames[1]->GetData()[0], 1);
    EXPECT_EQ(loaded->mDuration, 2.0f);

    // With the flag cleared, the disk size drops by the eight bytes of the two frame ids. A load
    // of that record gives an empty frame list.
    frames->mHasFrames = false;
    EXPECT_EQ(frames->GetDiskSize(StreamVersion()), 4 + 29 + 4 + 4 + 1 + 4 + 41 + 9);
    const SmartPointer<VertexAnimationController> bare = LoadAs<VertexAnimationController>(Save(frames));
    ASSERT_NE(bare.Get(), nullptr);
    EXPECT_EQ(bare->mFrames.GetQuantity(), 0);
}

TEST(PointControllerTest, AttachingSizesThePointsAndResetsTheSystemMotion)
{
    auto* data = new Vector3f[100]{};
    SmartPointer<Polypoint> cloud = PointSet(SmartPointer<Vector3fArray>(new Vector3fArray(100, data)));
    SmartPointer<PointController> mover(new PointController);
    mover->mSystemLinearSpeed = 5.0f;
    mover->mSystemAngularAxis = Vector3f(1, 0, 0);
    // Attaching sizes the per-point arrays to the 100 vertices. It also discards the preset system
    // speed and axis, resetting them to 0 and the z axis.
    cloud->AttachController(mover);
    ASSERT_EQ(mover->GetPointQuantity(), 100);
    EXPECT_EQ(mover->mSystemLinearSpeed, 0.0f);
    ExpectNear(mover->mSystemAngularAxis, Vector3f(0, 0, 1));
    for (int i = 0; i < 100; ++i)
    {
        EXPECT_EQ(mover->GetPointLinearSpeeds()[i], 0.0f);
        EXPECT_EQ(mover->GetPointAngularSpeeds()[i], 0.0f);
        ExpectNear(mover->GetPointLinearAxes()[i], Vector3f(0, 0, 1));
        ExpectNear(mover->GetPointAngularAxes()[i], Vector3f(0, 0, 1));
    }

    // Still points: only the object moves.
    mover->mMaxTime = 10.0;
    mover->mSystemLinearSpeed = 2.0f;
    mover->mSystemLinearAxis = Vector3f(1, 0, 0);
    // With speed 2 along x for 1.5 s, the object translates by 3. Every per-point speed is 0, so
    // no vertex moves.
    ASSERT_TRUE(mover->Update(1.5));
    ExpectNear(cloud->mLocal.GetTranslate(), Vector3f(3, 0, 0));
    for (int i = 0; i < 100; ++i)
    {
        ExpectNear(cloud->mVertices->GetData()[i], Vector3f());
    }
}

TEST(PointControllerTest, ActivePointsMoveAndTurnTheirNormals)
{
    SmartPointer<Polypoint> cloud = PointSet(Points({Vector3f(), Vector3f(), Vector3f()}));
    cloud->mNormals = Points({Vector3f(2, 0, 0), Vector3f(0, 0, 3), Vector3f(1, 0, 0)});
    // Only the first two points are active. Point 2 is given speeds but must stay as it is.
    cloud->mActiveQuantity = 2;
    SmartPointer<PointController> mover(new PointController);
    cloud->AttachController(mover);
    mover->mMaxTime = 10.0;
    mover->GetPointLinearSpeeds()[0] = 2.0f;
    mover->GetPointLinearAxes()[0] = Vector3f(0, 1, 0);
    // This is close to pi/2 about point 0's default z axis. It turns normal (2,0,0) into (0,2,0),
    // which is then normalised. Point 1 has speed 0 and keeps its direction, normalised to
    // (0,0,1).
    mover->GetPointAngularSpeeds()[0] = 1.5707964f;
    mover->GetPointLinearSpeeds()[2] = 2.0f;
    mover->GetPointAngularSpeeds()[2] = 1.0f;
    ASSERT_TRUE(mover->Update(1.0));
    ExpectNear(cloud->mVertices->GetData()[0], Vector3f(0, 2, 0));
    // A quarter turn about z, then normalised; a point that does not turn keeps
    // its normal's direction; the inactive point stays.
    ExpectNear(cloud->mNormals->GetData()[0], Vector3f(0, 1, 0));
    ExpectNear(cloud->mNormals->GetData()[1], Vector3f(0, 0, 1));
    ExpectNear(cloud->mVertices->GetData()[2], Vector3f());
    ExpectNear(cloud->mNormals->GetData()[2], Vector3f(1, 0, 0));

    // More active points than vertices: only the vertices move.
    cloud->mVertices = Points({Vector3f()});
    cloud->mActiveQuantity = 3;
    ASSERT_TRUE(mover->Update(2.0));
    ExpectNear(cloud->mVertices->GetData()[0], Vector3f(0, 4, 0));
}

TEST(PointControllerTest, TheSystemTurnsTheObjectAfterItsOwnRotation)
{
    SmartPointer<Polypoint> cloud = PointSet(Points({Vector3f()}));
    cloud->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(1, 0, 0), 1.5707964f));
    SmartPointer<PointController> mover(new PointController);
    cloud->AttachController(mover);
    mover->mMaxTime = 10.0;
    // Over 2 s at pi/4 per second, the system turns a quarter turn about its default z axis.
    mover->mSystemAngularSpeed = 0.78539816f;
    ASSERT_TRUE(mover->Update(2.0));
    // A quarter turn about z (2 x pi/4) applied after the quarter turn about x.
    const float expected[3][3] = {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}};
    const Matrix3f& rotation = cloud->mLocal.GetRotate();
    for (int row = 0; row < 3; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_NEAR(rotation(row, column), expected[row][column], 1e-6f) << row << ", " << column;
        }
    }
}

TEST(PointControllerTest, TheRecordKeepsTheSystemMotion)
{
    SmartPointer<Polypoint> cloud = PointSet(Points({Vector3f(), Vector3f()}));
    SmartPointer<PointController> mover(new PointController);
    mover->SetName(String("p"));
    cloud->AttachController(mover);
    mover->mSystemLinearSpeed = 1.5f;
    mover->mSystemAngularSpeed = 0.5f;
    mover->mSystemLinearAxis = Vector3f(1, 0, 0);
    mover->mSystemAngularAxis = Vector3f(0, 1, 0);
    mover->GetPointLinearSpeeds()[1] = 3.0f;
    mover->GetPointAngularAxes()[0] = Vector3f(1, 0, 0);
    const Bytes bytes = Save(mover);
    const std::size_t fields = AfterName(bytes, "p") + 4 + 41;
    FileWriter expected;
    // The first 36 bytes hold both system speeds, both system axes and the point count of 2. The
    // 64 bytes that follow hold the per-point arrays in turn: linear speeds (0, 3), angular speeds
    // (0, 0), linear axes and angular axes.
    expected.Float(1.5f).Float(0.5f).Float(1).Float(0).Float(0).Float(0).Float(1).Float(0).Int(2);
    expected.Float(0).Float(3).Float(0).Float(0);
    expected.Float(0).Float(0).Float(1).Float(0).Float(0).Float(1);
    expected.Float(1).Float(0).Float(0).Float(0).Float(0).Float(1);
    EXPECT_EQ(Bytes(bytes.begin() + fields, bytes.begin() + fields + 36 + 64), expected.Get());
    EXPECT_EQ(mover->GetDiskSize(StreamVersion()), 4 + 19 + 4 + 4 + 1 + 4 + 41 + 36 + 64);
    EXPECT_EQ(mover->GetMemorySize(), 62 + 52 + 56 + 64);

    // Loaded with its polypoint held: freeing the object would detach the
    // controller, and detaching reallocates it empty.
    const SmartPointer<Polypoint> loadedCloud = LoadAs<Polypoint>(Save(cloud));
    ASSERT_NE(loadedCloud.Get(), nullptr);
    ASSERT_EQ(loadedCloud->GetControllerQuantity(), 1);
    PointController* loaded = DynamicCast<PointController>(loadedCloud->GetController(0));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mSystemLinearSpeed, 1.5f);
    EXPECT_EQ(loaded->mSystemAngularSpeed, 0.5f);
    ExpectNear(loaded->mSystemLinearAxis, Vector3f(1, 0, 0));
    ExpectNear(loaded->mSystemAngularAxis, Vector3f(0, 1, 0));
    ASSERT_EQ(loaded->GetPointQuantity(), 2);
    EXPECT_EQ(loaded->GetPointLinearSpeeds()[1], 3.0f);
    ExpectNear(loaded->GetPointAngularAxes()[0], Vector3f(1, 0, 0));
}
