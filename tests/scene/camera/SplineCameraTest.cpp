/*
 * Tests a controller that flies a camera along one curve while turning it toward a point moving
 * along another, both read from a shared spline-camera description. Each test builds a Flight,
 * calls Update with absolute times, and reads back the camera's local translation and rotation
 * columns. Timing starts from whichever Update comes first. Later tests cover which missing pieces
 * make Update answer false, the degenerate look straight along up, and how the description and the
 * controller holding it are sized, saved and reloaded.
 */
#include "scene/camera/SplineCameraController.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/objectfile/StreamVersion.h"
#include "scene/camera/PerspectiveCamera.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// A camera flown by a controller along x from 0 to 10 while it looks at a point
// going along x from 0 to 20 at z = -10, both in one second at speed 1.
struct Flight
{
    // The controller reaches the camera only through AttachController and reads its curves only
    // through mSplineCamera, so both links must be set before the first Update. The three smart
    // pointers keep every piece alive for the whole flight.
    explicit Flight(bool loop)
        : camera(new PerspectiveCamera),
          controller(new SplineCameraController),
          description(new SplineCamera)
    {
        description->mPositionCurve = StraightCurve(Vector3f(0, 0, 0), Vector3f(10, 0, 0), 1.0f);
        description->mTargetCurve = StraightCurve(Vector3f(0, 0, -10), Vector3f(20, 0, -10), 1.0f);
        description->mLoop = loop;
        controller->mSplineCamera = description;
        camera->AttachController(controller);
    }

    // Columns 0, 1 and 2 of the local rotation are read as right, up and view direction in the
    // tests below.
    Vector3f Column(int c) const
    {
        const Matrix3f& rotation = camera->mLocal.GetRotate();
        return Vector3f(rotation(0, c), rotation(1, c), rotation(2, c));
    }
    float X() const { return camera->mLocal.GetTranslate().x; }

    SmartPointer<PerspectiveCamera> camera;
    SmartPointer<SplineCameraController> controller;
    SmartPointer<SplineCamera> description;
};

// Unit vectors are compared component by component within 1e-3, which is loose enough for the
// seven-digit constants in the steps.
void ExpectFlightVector(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-3f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-3f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-3f) << what;
}

}

TEST(SplineCameraTest, TheCameraFliesFromItsFirstUpdateAndStopsWhereTheTargetEnds)
{
    Flight flight(false);
    struct Step
    {
        double time;
        float cameraX;
        Vector3f right;
        Vector3f direction;
        bool running;
    };
    // Attached late, at time 2: the path is timed from that update. Halfway the
    // camera at x = 5 looks at (10, 0, -10); a second on, the target is at the end
    // of its curve, and the first update past it stops the flight.
    const Step steps[] = {
        {2.0, 0.0f, {1, 0, 0}, {0, 0, -1}, true},
        {2.5, 5.0f, {0.8944272f, 0, 0.4472136f}, {0.4472136f, 0, -0.8944272f}, true},
        {3.0, 10.0f, {0.7071068f, 0, 0.7071068f}, {0.7071068f, 0, -0.7071068f}, true},
        {3.5, 10.0f, {0.7071068f, 0, 0.7071068f}, {0.7071068f, 0, -0.7071068f}, false},
    };
    // A worked step at 2.5: the direction from (5, 0, 0) to (10, 0, -10) is (5, 0, -10), which
    // normalises to (0.447, 0, -0.894). Crossing it with up (0, 1, 0) gives right (0.894, 0,
    // 0.447).
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.time);
        // Update answers true even on the step that stops the flight, so only mRunning tells the
        // stop apart. At 3.5 the camera keeps x = 10 and its last orientation.
        EXPECT_TRUE(flight.controller->Update(step.time));
        EXPECT_NEAR(flight.X(), step.cameraX, 1e-3f);
        ExpectFlightVector(flight.Column(0), step.right, "right");
        ExpectFlightVector(flight.Column(1), Vector3f(0, 1, 0), "up");
        ExpectFlightVector(flight.Column(2), step.direction, "direction");
        EXPECT_EQ(flight.controller->mRunning, step.running);
    }
    // After the stop the camera is moved by hand. The next Update still answers true, but x stays
    // -1, so a stopped controller writes nothing.
    flight.camera->SetLocation(Vector3f(-1, -1, -1), false);
    EXPECT_TRUE(flight.controller->Update(4.0));
    EXPECT_EQ(flight.X(), -1.0f) << "a stopped flight leaves the camera alone";
}

// A position speed of 0.5 halves the camera's pace to 5 units a second, while the target still
// ends one second after the first Update at 1.0. The update at 2.25 is the first past that end,
// yet it still places the camera at 1.25 × 5 = 6.25. The one at 2.5 becomes the new start, so x =
// 0, and 3.0 gives 0.5 × 5 = 2.5.
TEST(SplineCameraTest, ALoopingFlightStartsOverAtTheUpdateAfterTheEnd)
{
    Flight flight(true);
    flight.description->mPositionSpeed = 0.5f;
    const struct
    {
        double time;
        float cameraX;
    } steps[] = {{1.0, 0.0f}, {1.5, 2.5f}, {2.0, 5.0f}, {2.25, 6.25f}, {2.5, 0.0f}, {3.0, 2.5f}};
    for (const auto& step : steps)
    {
        EXPECT_TRUE(flight.controller->Update(step.time)) << step.time;
        EXPECT_NEAR(flight.X(), step.cameraX, 1e-3f) << step.time;
        EXPECT_TRUE(flight.controller->mRunning) << step.time;
    }
}

// Each case changes one thing on a fresh Flight, moves the camera to (-1, -1, -1) and makes a
// first Update at 0.5. A missing description or curve answers false. A cleared mActive is ignored,
// and a stopped or misplaced controller answers true without writing.
TEST(SplineCameraTest, WhatTheControllerAnswersWithoutAWholeFlight)
{
    struct Case
    {
        const char* what;
        // Answers what must outlive the case.
        SmartPointer<Object> (*change)(Flight&);
        bool answer;
        bool moved;
    };
    const Case cases[] = {
        {"an inactive controller still flies",
            [](Flight& f) {
                f.controller->mActive = false;
                return SmartPointer<Object>();
            },
            true, true},
        {"no spline camera",
            [](Flight& f) {
                f.controller->mSplineCamera = nullptr;
                return SmartPointer<Object>();
            },
            false, false},
        {"no position curve",
            [](Flight& f) {
                f.description->mPositionCurve = nullptr;
                return SmartPointer<Object>();
            },
            false, false},
        {"no target curve",
            [](Flight& f) {
                f.description->mTargetCurve = nullptr;
                return SmartPointer<Object>();
            },
            false, false},
        {"a stopped controller",
            [](Flight& f) {
                f.controller->mRunning = false;
                return SmartPointer<Object>();
            },
            true, false},
        {"an object that is not a camera",
            [](Flight& f) {
                // The controller moves from the camera to a mesh, so Update meets an object that
                // is not a camera. The camera it leaves keeps x = -1.
                f.camera->RemoveAllControllers();
                SmartPointer<TriMesh> mesh = Quad(Vector3f(0, 0, 0));
                mesh->AttachController(f.controller);
                return SmartPointer<Object>(mesh);
            },
            true, false},
    };
    for (const Case& c : cases)
    {
        Flight flight(false);
        // For the mesh case the returned pointer is the only reference the test keeps to the mesh;
        // every other case returns an empty one.
        const SmartPointer<Object> held = c.change(flight);
        flight.camera->SetLocation(Vector3f(-1, -1, -1), false);
        EXPECT_EQ(flight.controller->Update(0.5), c.answer) << c.what;
        // A first Update at 0.5 starts the flight at x = 0, so any case that flies moves the
        // camera off -1.
        EXPECT_EQ(flight.X() != -1.0f, c.moved) << c.what;
    }
}

// With the camera at the origin and the target at (0, 5, 0), the view direction is +y, parallel to
// up, so its cross product with up is zero. The test expects these zero right and up vectors
// written as they are.
TEST(SplineCameraTest, ATargetStraightAboveGivesZeroRightAndUp)
{
    Flight flight(false);
    flight.description->mTargetCurve = StraightCurve(Vector3f(0, 5, 0), Vector3f(10, 5, 0), 1.0f);
    EXPECT_TRUE(flight.controller->Update(0.0));
    ExpectFlightVector(flight.Column(0), Vector3f(0, 0, 0), "right");
    ExpectFlightVector(flight.Column(1), Vector3f(0, 0, 0), "up");
    ExpectFlightVector(flight.Column(2), Vector3f(0, 1, 0), "direction");
}

TEST(SplineCameraTest, TheRecordsAndSizes)
{
    // A spline camera "flight" with curves 4 and 6 long and no third curve.
    FileWriter file(9);
    // Three zero ints come before the records. The two curve records that follow get ids 8 and 9,
    // which the spline camera's links name below.
    file.Int(0).Int(0).Int(0);
    for (const auto& [id, length] : {std::pair{8, 4.0f}, std::pair{9, 6.0f}})
    {
        file.Text("Wm3.SegmentedCurvef").Int(id).Text("").Float(1.0f).Int(2).Int(1).Byte(0).Byte(1).Byte(1);
        file.Float(0).Float(0).Float(0).Float(length).Float(0).Float(0).Float(FLT_MAX).Float(FLT_MAX).Int(0);
    }
    file.Text("Top Level").Text("Wm3.SplineCamera").Int(7).Text("flight").Int(0);
    // The spline camera's own 21 bytes are the loop byte, the position and target speeds, links to
    // curves 8 and 9, and a zero link for the third curve.
    file.Byte(1).Float(0.5f).Float(2.0f).Int(8).Int(9).Int(0).Int(0);
    const SmartPointer<SplineCamera> loaded = LoadAs<SplineCamera>(file.Get());
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_TRUE(loaded->mLoop);
    EXPECT_EQ(loaded->mPositionSpeed, 0.5f);
    EXPECT_EQ(loaded->mTargetSpeed, 2.0f);
    ASSERT_NE(loaded->mPositionCurve.Get(), nullptr);
    ASSERT_NE(loaded->mTargetCurve.Get(), nullptr);
    EXPECT_NEAR(loaded->mTargetCurve->GetLength(), 6.0f, 1e-4f);
    EXPECT_EQ(loaded->mThirdCurve.Get(), nullptr);
    // Object 6 + 61, SceneObject + 0, own 24, two curves of 132.
    EXPECT_EQ(loaded->GetMemorySize(), 67 + 24 + 2 * 132);
    // Object 6 + 16 + 12, SceneObject + 4, own 21.
    EXPECT_EQ(loaded->GetDiskSize(StreamVersion()), 34 + 4 + 21);
    const Bytes saved = Save(loaded);
    // own skips the four bytes after the name and lands on the loop byte. The speeds follow at +1
    // and +5, then the three curve links at +9, +13 and +17. A missing curve is saved as 0.
    const std::size_t own = AfterName(saved, "flight") + 4;
    EXPECT_EQ(saved.at(own), 1);
    EXPECT_EQ(ReadFloat(saved, own + 1), 0.5f);
    EXPECT_EQ(ReadFloat(saved, own + 5), 2.0f);
    EXPECT_NE(ReadInt(saved, own + 9), 0);
    EXPECT_NE(ReadInt(saved, own + 13), 0);
    EXPECT_EQ(ReadInt(saved, own + 17), 0);

    // A camera saved with its controller brings the spline camera back with it:
    // the controller registers it.
    Flight flight(false);
    flight.controller->SetName("director");
    const int memory = flight.controller->GetMemorySize();
    // The controller's memory includes the spline camera it holds. Its 61 + 24 and two curves of
    // 132 match the figures for the loaded record above.
    EXPECT_EQ(memory, 8 + 61 + 52 + 16 + 61 + 24 + 2 * 132);
    const Bytes scene = Save(flight.camera);
    ASSERT_FALSE(scene.empty());
    // The int 41 bytes past the four that follow the controller's name is its link to the spline
    // camera. Being non-zero means the description was written into the scene too.
    EXPECT_NE(ReadInt(scene, AfterName(scene, "director") + 4 + 41), 0);
    const SmartPointer<Camera> camera = LoadAs<Camera>(scene);
    ASSERT_NE(camera.Get(), nullptr);
    auto* controller = DynamicCast<SplineCameraController>(camera->GetController(0));
    ASSERT_NE(controller, nullptr);
    ASSERT_NE(controller->mSplineCamera.Get(), nullptr);
    EXPECT_NE(controller->mSplineCamera->mTargetCurve.Get(), nullptr);
    // Reloading must give the same memory size as before saving, alongside the restored links
    // checked above.
    EXPECT_EQ(controller->GetMemorySize(), memory);
    EXPECT_EQ(controller->GetDiskSize(StreamVersion()), 8 + 26 + 12 + 4 + 41 + 4);
}
