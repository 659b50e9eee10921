/*
 * Tests a controller that drives a perspective camera through a list of replay cameras. Each
 * replay camera has an activation box with a priority, a placement matrix, optional rail and
 * progress curves, a look mode and field-of-view settings. On each Update the controller advances
 * a step count at a hundred steps a second and reads the target's position for the step from a
 * TimeTracker. It then picks the replay camera whose box holds the target and sets the camera's
 * location, rotation and frustum from it. The Replay fixture wires a camera, controller and
 * tracker together. The later tests cover the tracker's blending, the controller's non-owning hold
 * on its camera, and the replay camera's file record and sizes.
 */
#include "scene/camera/ReplayCameraController.h"
#include "scene/camera/TimeTracker.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/math/Mathf.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/camera/PerspectiveCamera.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// An axis-aligned activation box.
Box3f ReplayBox(const Vector3f& center, float extent)
{
    Box3f box;
    box.center = center;
    for (int i = 0; i < 3; ++i)
    {
        // Each axis is the unit vector along its own coordinate with the same extent, so the box
        // is a cube reaching extent on each side of the centre; e.g. centre 5 with extent 2 covers
        // x from 3 to 7.
        box.axis[i] = Vector3f(0.0f, 0.0f, 0.0f);
        box.axis[i][i] = 1.0f;
        box.extent[i] = extent;
    }
    return box;
}

SmartPointer<ReplayCamera> BoxedCamera(const Vector3f& center, float extent, int priority)
{
    SmartPointer<ReplayCamera> camera(new ReplayCamera);
    camera->mActivationBox = ReplayBox(center, extent);
    camera->mPriority = priority;
    return camera;
}

// A perspective camera directed by a controller through the replay cameras, the
// target's course in the tracker; near 1, far 1000, aspect 2.
struct Replay
{
    explicit Replay(std::vector<SmartPointer<ReplayCamera>> cameras)
        : camera(new PerspectiveCamera),
          controller(new ReplayCameraController)
    {
        Array<SmartPointer<ReplayCamera>> list(0, 1);
        for (const SmartPointer<ReplayCamera>& replayCamera : cameras)
        {
            list.Append(replayCamera);
        }
        controller->SetReplayCameras(list);
        // The controller keeps the tracker's address, and entries appended after construction
        // reach it. A Replay therefore has to stay where it was built while the controller is
        // used.
        controller->SetTimeTracker(&tracker);
        // Near 1, far 1000 and aspect 2; FieldOfView checks the aspect as right = 2 × top.
        controller->SetProjection(1.0f, 1000.0f, 2.0f);
        camera->AttachController(controller);
    }

    Vector3f Location() const { return camera->mLocal.GetTranslate(); }
    Vector3f Direction() const
    {
        const Matrix3f& rotation = camera->mLocal.GetRotate();
        // The view direction is the third column of the local rotation; the roll test reads right
        // and up from the first two columns.
        return Vector3f(rotation(0, 2), rotation(1, 2), rotation(2, 2));
    }
    // Degrees, from the frustum.
    float FieldOfView() const
    {
        float left, right, bottom, top, nearDistance, farDistance;
        camera->GetFrustum(left, right, bottom, top, nearDistance, farDistance);
        EXPECT_FLOAT_EQ(right, 2.0f * top) << "the aspect";
        // This inverts top = near × tan(fov / 2); e.g. near 1 and top 1 give 2·atan(1) = 90
        // degrees.
        return 2.0f * std::atan(top / nearDistance) * Mathf::RAD_TO_DEG;
    }

    TimeTracker tracker;
    SmartPointer<PerspectiveCamera> camera;
    SmartPointer<ReplayCameraController> controller;
};

void ExpectReplayVector(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// A replay camera over everything on a rail from (-20, 10, 0) to (-20, 10, 200),
// in step with the target's progress along x from 0 to 100.
SmartPointer<ReplayCamera> RailCamera()
{
    // An extent of 1000 puts every target these tests use inside the box.
    SmartPointer<ReplayCamera> camera = BoxedCamera(Vector3f(0, 0, 0), 1000.0f, 1);
    camera->mRailCurve = StraightCurve(Vector3f(-20, 10, 0), Vector3f(-20, 10, 200), 1.0f);
    // The progress curve is 100 long and the rail 200, so the rail distance is twice the progress;
    // e.g. a target at x = 50 puts the camera at z = 100.
    camera->mProgressCurve = StraightCurve(Vector3f(0, 0, 0), Vector3f(100, 0, 0), 1.0f);
    camera->mLookMode = ReplayCamera::LOOK_AT_TARGET;
    return camera;
}

}

TEST(ReplayCameraTest, AHundredStepsASecondUpToTheStepOfTheTime)
{
    const struct
    {
        double time;
        int first;
        int next;
    } cases[] = {
        {0.0, 0, 1}, {0.005, 0, 1}, {1.0, 0, 101}, {1.0, 50, 101}, {0.5, 80, 80}, {-1.0, 0, 0},
        {std::nan(""), 3, 3},
    };
    for (const auto& c : cases)
    {
        SmartPointer<ReplayCameraController> controller(new ReplayCameraController);
        EXPECT_EQ(controller->GetStepCount(), 0);
        EXPECT_EQ(controller->GetCurrentIndex(), -1);
        controller->SetStepCount(c.first);
        // Update reports true in every case, even when the count does not move.
        EXPECT_TRUE(controller->Update(c.time));
        EXPECT_EQ(controller->GetStepCount(), c.next) << c.time << " from " << c.first;
    }
}

TEST(ReplayCameraTest, TheBoxesAndPrioritiesChooseTheCamera)
{
    // 0 and 1 share a box, 2 ranks higher in a box inside it, 3 is far away.
    Replay replay({BoxedCamera(Vector3f(0, 0, 0), 10.0f, 1), BoxedCamera(Vector3f(0, 0, 0), 10.0f, 1),
        BoxedCamera(Vector3f(5, 0, 0), 2.0f, 2), BoxedCamera(Vector3f(100, 0, 0), 5.0f, 1)});
    const struct
    {
        const char* what;
        Vector3f target;
        int current;
        int chosen;
    } cases[] = {
        {"equal priorities: the later one", {0, 0, 0}, -1, 1},
        {"the current one keeps its place against earlier ones", {0, 0, 0}, 1, 1},
        {"but not against later ones", {0, 0, 0}, 0, 1},
        {"the higher priority", {5, 0, 0}, 1, 2},
        {"the current one that no longer holds the target", {0, 0, 0}, 3, 1},
        {"no box holds the target: the current one stays", {50, 0, 0}, 3, 3},
        {"no box and none current", {50, 0, 0}, -1, -1},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(replay.controller->SelectCamera(c.target, c.current), c.chosen) << c.what;
    }

    // Switching follows the target from box to box; leaving every box keeps the
    // camera.
    replay.tracker.Append(0, Vector3f(0, 0, 0));
    replay.tracker.Append(1, Vector3f(5, 0, 0));
    replay.tracker.Append(2, Vector3f(50, 0, 0));
    replay.tracker.Append(3, Vector3f(100, 0, 0));
    const int expected[] = {1, 2, 2, 3};
    for (int step = 0; step < 4; ++step)
    {
        replay.controller->Update(0.01 * step);
        EXPECT_EQ(replay.controller->GetCurrentIndex(), expected[step]) << step;
    }
    replay.controller->SetManual(true);
    replay.tracker.Append(4, Vector3f(0, 0, 0));
    replay.controller->Update(0.04);
    EXPECT_EQ(replay.controller->GetCurrentIndex(), 3) << "manual: no switching";
}

TEST(ReplayCameraTest, WithoutARailTheCameraStandsAtItsPlacementAndLooksAlongIt)
{
    SmartPointer<ReplayCamera> fixed = BoxedCamera(Vector3f(0, 0, 0), 1000.0f, 1);
    // Column 3 of the placement is the location. Its third column, (0, 0, 1) by default, is
    // negated to give the view direction (0, 0, -1).
    fixed->mPlacement(0, 3) = 3.0f;
    fixed->mPlacement(1, 3) = 5.0f;
    fixed->mPlacement(2, 3) = 20.0f;
    // With zoom 0 and both fields of view at 45, the view stays at 45, and the camera keeps its
    // placement while the target moves from x = 30 to -30.
    fixed->mZoomFactor = 0.0f;
    fixed->mInitialFieldOfView = 45.0f;
    fixed->mBaseFieldOfView = 45.0f;
    Replay replay({fixed});
    replay.tracker.Append(0, Vector3f(30, 0, 0));
    replay.tracker.Append(100, Vector3f(-30, 0, 0));
    for (double time : {0.0, 0.5, 1.0})
    {
        replay.controller->Update(time);
        ExpectReplayVector(replay.Location(), Vector3f(3, 5, 20), 1e-5f, "location");
        ExpectReplayVector(replay.Direction(), Vector3f(0, 0, -1), 1e-5f, "direction");
        EXPECT_NEAR(replay.FieldOfView(), 45.0f, 1e-3f);
    }
}

TEST(ReplayCameraTest, TheRollTurnsTheCameraAboutItsViewAxis)
{
    // Looking along -x: the unrolled frame's right is (0, 0, -1) and its up
    // (0, 1, 0); rolled by 0.5 they turn towards each other about the view.
    SmartPointer<ReplayCamera> fixed = BoxedCamera(Vector3f(0, 0, 0), 1000.0f, 1);
    fixed->mPlacement(0, 2) = 1.0f;
    fixed->mPlacement(2, 2) = 0.0f;
    fixed->mRoll = 0.5f;
    Replay replay({fixed});
    replay.tracker.Append(0, Vector3f(30, 0, 0));
    replay.controller->Update(0.0);
    const Matrix3f& rotation = replay.camera->mLocal.GetRotate();
    // With c ≈ 0.878 and s ≈ 0.479, the right axis (0, 0, -1) turns to (0, s, -c) and up (0, 1, 0)
    // turns to (0, c, s), while the direction (-1, 0, 0) is unchanged.
    const float c = std::cos(0.5f);
    const float s = std::sin(0.5f);
    ExpectReplayVector(Vector3f(rotation(0, 0), rotation(1, 0), rotation(2, 0)), Vector3f(0, s, -c), 1e-5f, "right");
    ExpectReplayVector(Vector3f(rotation(0, 1), rotation(1, 1), rotation(2, 1)), Vector3f(0, c, s), 1e-5f, "up");
    ExpectReplayVector(replay.Direction(), Vector3f(-1, 0, 0), 1e-5f, "direction");
}

TEST(ReplayCameraTest, TheFieldOfViewFollowsTheDistanceAtItsRate)
{
    // Zoom 1 at 100 units: y = 1 and atan(2) = 63.43 degrees, reached from 60 at
    // one degree a step.
    SmartPointer<ReplayCamera> zooming = BoxedCamera(Vector3f(0, 0, 0), 1000.0f, 1);
    zooming->mInitialFieldOfView = 60.0f;
    zooming->mFieldOfViewRate = 100.0f;
    zooming->mLookMode = ReplayCamera::LOOK_AT_TARGET;
    Replay replay({zooming});
    replay.tracker.Append(0, Vector3f(0, 0, -100));
    // The first Update already runs one step, so the sequence starts at 61 instead of 60; from the
    // fourth step on it holds at 63.43.
    const float expected[] = {61.0f, 62.0f, 63.0f, 63.4349488f, 63.4349488f};
    for (int step = 0; step < 5; ++step)
    {
        replay.controller->Update(0.01 * step);
        EXPECT_NEAR(replay.FieldOfView(), expected[step], 1e-3f) << step;
    }

    // Far away the zoomed view narrows to its limit of one degree; without zoom
    // the base field of view holds.
    const struct
    {
        float zoom;
        float distance;
        float fieldOfView;
    } cases[] = {{1.0f, 100.0f, 63.4349488f}, {1.0f, 20000.0f, 1.0f}, {4.0f, 25.0f, 63.4349488f}, {0.0f, 100.0f, 90.0f}};
    for (const auto& c : cases)
    {
        // The box is widened to 100000 so that the target at 20000 still lies inside.
        SmartPointer<ReplayCamera> camera = BoxedCamera(Vector3f(0, 0, 0), 100000.0f, 1);
        camera->mZoomFactor = c.zoom;
        camera->mInitialFieldOfView = c.fieldOfView;
        Replay fresh({camera});
        fresh.tracker.Append(0, Vector3f(0, 0, -c.distance));
        fresh.controller->Update(0.0);
        EXPECT_NEAR(fresh.FieldOfView(), c.fieldOfView, 1e-3f) << c.zoom << " at " << c.distance;
    }
}

TEST(ReplayCameraTest, TheRailFollowsTheProgressThatNeverGoesBack)
{
    Replay replay({RailCamera()});
    const struct
    {
        Vector3f target;
        float railZ;
    } steps[] = {
        {{0, 0, 0}, 0.0f},
        {{50, 0, 0}, 100.0f},
        {{30, 3, 0}, 100.0f},
        // Past the end: the nearest point is the end point.
        {{200, 0, 0}, 200.0f},
    };
    // x = 50 is half the progress curve, putting the camera at rail z = 100. The next target at x
    // = 30 would mean progress 30, but progress does not drop, so z stays 100. x = 200 lies past
    // the curve's end at 100, which gives the rail's end at 200.
    for (int step = 0; step < 4; ++step)
    {
        replay.tracker.Append(step, steps[step].target);
        replay.controller->Update(0.01 * step);
        ExpectReplayVector(replay.Location(), Vector3f(-20, 10, steps[step].railZ), 0.1f, "step " + std::to_string(step));
        // Looking at the target.
        Vector3f toTarget = steps[step].target - replay.Location();
        toTarget.Normalize();
        ExpectReplayVector(replay.Direction(), toTarget, 1e-4f, "step " + std::to_string(step));
    }
}

TEST(ReplayCameraTest, TheRailAcceleratesAndBrakesWithinItsLimits)
{
    // Each case's first step from the start of the rail with the target standing
    // there: with an initial speed of 1000, braking applies while (v / A)^2 -
    // 2 (L - d) / A > 0, and with A = 0 never. The rail's point at the distance
    // reached is compared, as the samples drift from their nominal places.
    const struct
    {
        float initialSpeed;
        float maxAcceleration;
        float maxDeceleration;
        float railDistance;
    } cases[] = {
        {0.0f, 100.0f, 0.0f, 0.0f},
        {1000.0f, 0.0f, 0.0f, 0.0f},
        {1000.0f, 100.0f, 0.0f, 9.99f},
        {1000.0f, 100.0f, 50.0f, 9.995f},
        {1000.0f, 0.0f, 50.0f, 0.0f},
        {30000.0f, 100.0f, 0.0f, 200.0f},
    };
    // Steps last 0.01 s: 9.99 is 999 × 0.01, and 9.995 is 999.5 × 0.01. With zero speed, or a
    // maximum acceleration of 0, the camera does not move. 30000 × 0.01 = 300 passes the rail's
    // length of 200, so the camera stops at its end.
    for (const auto& c : cases)
    {
        SmartPointer<ReplayCamera> camera = RailCamera();
        camera->mInitialRailSpeed = c.initialSpeed;
        camera->mMaxAcceleration = c.maxAcceleration;
        camera->mMaxDeceleration = c.maxDeceleration;
        Replay replay({camera});
        replay.tracker.Append(0, Vector3f(0, 0, 0));
        replay.controller->Update(0.0);
        EXPECT_NEAR(replay.Location().z, camera->mRailCurve->GetPosition(c.railDistance).z, 1e-4f)
            << c.initialSpeed << ", " << c.maxAcceleration << ", " << c.maxDeceleration;
    }

    // Limited to 100: the speed grows by 1 a step toward a target far ahead.
    SmartPointer<ReplayCamera> limited = RailCamera();
    limited->mMaxAcceleration = 100.0f;
    Replay replay({limited});
    replay.tracker.Append(0, Vector3f(0, 0, 0));
    replay.tracker.Append(1, Vector3f(80, 0, 0));
    // A single Update at 0.03 runs all steps up to 3. The expected distance is speeds 1, 2 and 3
    // for 0.01 s each, the speed rising by 100 × 0.01 = 1 a step.
    replay.controller->Update(0.03);
    EXPECT_NEAR(replay.Location().z, limited->mRailCurve->GetPosition(0.01f + 0.02f + 0.03f).z, 1e-4f);
}

TEST(ReplayCameraTest, TheLookModes)
{
    const struct
    {
        const char* what;
        int mode;
        bool rail;
        // A point looked at, or with fixed a direction looked along.
        Vector3f lookAt;
        bool fixed;
    } cases[] = {
        {"the target", ReplayCamera::LOOK_AT_TARGET, true, {40, 0, 0}, false},
        // The camera stands at rail distance 80, twice the progress.
        {"the rail at the progress", ReplayCamera::LOOK_ALONG_RAIL, true, {-20, 10, 40}, false},
        // The placement's look vector is (1, 0, 0).
        {"along the placement", ReplayCamera::LOOK_FIXED, true, {-1, 0, 0}, true},
        {"a progress curve without a rail looks along the placement", ReplayCamera::LOOK_ALONG_RAIL, false,
            {-1, 0, 0}, true},
    };
    for (const auto& c : cases)
    {
        SmartPointer<ReplayCamera> camera = RailCamera();
        camera->mPlacement(0, 2) = 1.0f;
        camera->mPlacement(2, 2) = 0.0f;
        camera->mLookMode = c.mode;
        if (!c.rail)
        {
            camera->mRailCurve = nullptr;
        }
        Replay replay({camera});
        replay.tracker.Append(0, Vector3f(40, 0, 0));
        replay.controller->Update(0.0);
        // Point cases expect the unit vector from the camera's location to the point; fixed cases
        // expect the given direction itself.
        Vector3f expected = c.fixed ? c.lookAt : c.lookAt - replay.Location();
        expected.Normalize();
        ExpectReplayVector(replay.Direction(), expected, 1e-3f, c.what);
    }
}

TEST(ReplayCameraTest, TheTrackerBlendsBetweenItsEntries)
{
    TimeTracker tracker;
    Vector3f position(7, 7, 7);
    // An empty tracker returns false and leaves the output untouched, so the 7 remains.
    EXPECT_FALSE(tracker.GetPosition(0, position));
    EXPECT_EQ(position.x, 7.0f);

    tracker.Append(10, Vector3f(0, 0, 0));
    tracker.Append(20, Vector3f(10, 0, 0));
    tracker.Append(30, Vector3f(10, 20, 0));
    const struct
    {
        int step;
        Vector3f position;
        bool warns;
    } cases[] = {
        {10, {0, 0, 0}, false}, {12, {2, 0, 0}, false}, {15, {5, 0, 0}, false}, {25, {10, 10, 0}, false},
        {30, {10, 20, 0}, false}, {5, {0, 0, 0}, false}, {35, {10, 20, 0}, true},
    };
    for (const auto& c : cases)
    {
        TestSupport::LogCapture log;
        // Once any entry exists, every lookup succeeds, even outside the stamped range.
        ASSERT_TRUE(tracker.GetPosition(c.step, position));
        ExpectReplayVector(position, c.position, 1e-5f, "step " + std::to_string(c.step));
        const std::vector<std::string> warning{
            "|Time Tracker Warning: Requested time stamp which occured later as the last saved one."};
        EXPECT_EQ(log.Messages(), c.warns ? warning : std::vector<std::string>()) << c.step;
    }

    // The weight is the step's place between the two stamps, also from stamp 0.
    TimeTracker fromZero;
    fromZero.Append(0, Vector3f(0, 0, 0));
    fromZero.Append(4, Vector3f(8, 0, 0));
    // Step 1 is a quarter of the way from 0 to 4, so x = 8 × 0.25 = 2.
    ASSERT_TRUE(fromZero.GetPosition(1, position));
    EXPECT_FLOAT_EQ(position.x, 2.0f);
}

TEST(ReplayCameraTest, TheControllerHoldsItsCameraWithoutAReference)
{
    SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
    SmartPointer<ReplayCameraController> controller(new ReplayCameraController);
    camera->AttachController(controller);
    EXPECT_EQ(controller->GetObject(), camera.Get());
    // The count of 1 is the test's own pointer, so attaching adds no reference and the controller
    // does not keep the camera alive.
    EXPECT_EQ(camera->GetReferences(), 1);

    // Detaching hands it null, which it takes; a mesh it refuses.
    TestSupport::LogCapture log;
    camera->RemoveAllControllers();
    EXPECT_EQ(controller->GetObject(), nullptr);
    EXPECT_TRUE(log.Messages().empty());
    camera->AttachController(controller);
    const SmartPointer<TriMesh> mesh = Quad(Vector3f(0, 0, 0));
    // A mesh is refused: the camera stays the controlled object, and exactly one message is
    // logged.
    controller->SetObject(mesh);
    EXPECT_EQ(controller->GetObject(), camera.Get());
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|ReplayCamera Controller can only be set to Cameras."});
}

TEST(ReplayCameraTest, TheRecordsAndSizes)
{
    // The record: the Object part named "corner" and an Int 0, then sixteen placement floats 0 to
    // 15. Next come the box centre (1, 2, 3) and three axes, each followed by its extent, then the
    // nine settings. It ends with Ints 7, 0 and 9, read back as priority, look mode and stored
    // value, and three more zeros.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    file.Text("Top Level").Text("Wm3.ReplayCamera").Int(5).Text("corner").Int(0);
    for (int i = 0; i < 16; ++i)
    {
        file.Float(static_cast<float>(i));
    }
    file.Float(1).Float(2).Float(3);
    file.Float(0).Float(1).Float(0).Float(4);
    file.Float(1).Float(0).Float(0).Float(5);
    file.Float(0).Float(0).Float(1).Float(6);
    for (float value : {0.5f, 2.0f, 3.0f, 70.0f, 80.0f, 1.5f, 0.25f, 30.0f, 0.125f})
    {
        file.Float(value);
    }
    file.Int(7).Int(0).Int(9).Int(0).Int(0).Int(0);
    const SmartPointer<ReplayCamera> loaded = LoadAs<ReplayCamera>(file.Get());
    ASSERT_NE(loaded.Get(), nullptr);
    // Filled row by row from 0 to 15, the placement's column 3 holds 3, 7, 11 (the start position)
    // and column 2 holds 2, 6, 10 (the look vector).
    ExpectReplayVector(loaded->GetStartPosition(), Vector3f(3, 7, 11), 0.0f, "start");
    ExpectReplayVector(loaded->GetLookVector(), Vector3f(2, 6, 10), 0.0f, "look");
    ExpectReplayVector(loaded->mActivationBox.center, Vector3f(1, 2, 3), 0.0f, "centre");
    // The axes arrive as (0, 1, 0), (1, 0, 0) and (0, 0, 1) with extents 4, 5 and 6, so axis 1 is
    // (1, 0, 0) and extent 2 is 6.
    ExpectReplayVector(loaded->mActivationBox.axis[1], Vector3f(1, 0, 0), 0.0f, "axis 1");
    EXPECT_EQ(loaded->mActivationBox.extent[2], 6.0f);
    const float values[9] = {loaded->mInitialRailSpeed, loaded->mMaxAcceleration, loaded->mMaxDeceleration,
        loaded->mInitialFieldOfView, loaded->mBaseFieldOfView, loaded->mZoomFactor, loaded->mLookAtSpeed,
        loaded->mFieldOfViewRate, loaded->mRoll};
    EXPECT_EQ(std::vector<float>(values, values + 9),
        (std::vector<float>{0.5f, 2.0f, 3.0f, 70.0f, 80.0f, 1.5f, 0.25f, 30.0f, 0.125f}));
    EXPECT_EQ(loaded->mPriority, 7);
    EXPECT_EQ(loaded->mLookMode, 0);
    EXPECT_EQ(loaded->mStoredValue, 9);
    // Object 6 + 61, own 180; Object 6 + 16 + 12, SceneObject 4, own 180.
    EXPECT_EQ(loaded->GetMemorySize(), 67 + 180);
    EXPECT_EQ(loaded->GetDiskSize(StreamVersion()), 34 + 4 + 180);
    loaded->mRailCurve = StraightCurve(Vector3f(0, 0, 0), Vector3f(1, 0, 0), 1.0f);
    // Attaching a straight rail adds 132 to the memory size.
    EXPECT_EQ(loaded->GetMemorySize(), 67 + 180 + 132);

    // The defaults; the controller's memory size is Controller's + 176.
    SmartPointer<ReplayCamera> fresh(new ReplayCamera);
    // A fresh placement's (2, 2) entry of 1 gives the default view direction (0, 0, -1) seen in
    // the fixed-camera test.
    EXPECT_EQ(fresh->mPlacement(2, 2), 1.0f);
    EXPECT_EQ(fresh->mInitialFieldOfView, 90.0f);
    EXPECT_EQ(fresh->mPriority, 1);
    EXPECT_EQ(fresh->mLookMode, 2);
    EXPECT_EQ(fresh->mStoredValue, 1);
    EXPECT_EQ(SmartPointer<ReplayCameraController>(new ReplayCameraController)->GetMemorySize(), 61 + 52 + 176);
}
