/*
 * Exercises the camera classes: their default frustum and viewport, and the six culling planes
 * that perspective and parallel cameras derive from the world frame and frustum. It also covers
 * the plane-state bits that culling clears as a bound is found inside, the view and projection
 * matrices, and the zoom factor. Further tests check the point-sized world bound of cameras and
 * lights and the refusal of a file whose plane count lies outside 6 to 32. The helpers build a
 * camera whose world frame is current, a sphere bound to cull, and a plane check with a looser
 * tolerance on the constant. The plane values are worked by hand from the default frustum of ±0.5
 * at near 1 and far 2.
 */
#include "scene/camera/ParallelCamera.h"
#include "scene/camera/PerspectiveCamera.h"

#include "ObjectFiles.h"
#include "foundation/objectfile/Stream.h"
#include "scene/bounds/SphereBV.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// A camera at the location looking along the direction with up +y, its world frame
// brought up to date.
template <class C>
SmartPointer<C> Place(const Vector3f& location, const Vector3f& direction)
{
    SmartPointer<C> camera(new C);
    const Vector3f up(0.0f, 1.0f, 0.0f);
    camera->SetLocation(location, false);
    // The right axis is direction × up: it is (1, 0, 0) when looking down -z and (0, 0, 1) when
    // looking down +x. Both setters get false, and UpdateGeometricState then builds the world
    // frame that the planes are read from.
    camera->SetAxes(direction.Cross(up), up, direction, false);
    camera->UpdateGeometricState(0.0, true);
    return camera;
}

SmartPointer<SphereBV> Ball(const Vector3f& center, float radius)
{
    SmartPointer<SphereBV> ball(new SphereBV);
    ball->SetCenter(center);
    ball->SetRadius(radius);
    return ball;
}

void ExpectPlane(const Camera& camera, int index, const Vector3f& normal, float constant)
{
    const Plane3f& plane = camera.GetPlane(index);
    EXPECT_NEAR(plane.normal.x, normal.x, 1e-6f) << "plane " << index;
    EXPECT_NEAR(plane.normal.y, normal.y, 1e-6f) << "plane " << index;
    EXPECT_NEAR(plane.normal.z, normal.z, 1e-6f) << "plane " << index;
    // The constant gets a looser tolerance than the normal because it is a dot product with the
    // location and reaches about 3 in the placed cases.
    EXPECT_NEAR(plane.constant, constant, 1e-5f) << "plane " << index;
}

// These are 1/√5 and 2/√5. A side plane of the default frustum (half-width 0.5 at near 1) has a
// camera-space normal proportional to (1, 0, -0.5), which normalises to (0.894, 0, -0.447).
const float gsA = 0.4472136f;
const float gsB = 0.8944272f;

}

TEST(CameraTest, DefaultsAndViewport)
{
    SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
    float values[6];
    camera->GetViewport(values[0], values[1], values[2], values[3]);
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{0.0f, 1.0f, 1.0f, 0.0f}));
    camera->GetFrustum(values[0], values[1], values[2], values[3], values[4], values[5]);
    EXPECT_EQ(std::vector<float>(values, values + 6), (std::vector<float>{-0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 2.0f}));
    EXPECT_EQ(camera->GetPlaneQuantity(), 6);
    // All 32 plane-state bits start set, so every plane is active before any culling.
    EXPECT_EQ(camera->GetPlaneState(), 0xFFFFFFFFu);
    EXPECT_FALSE(camera->IsPixelViewport());
    // With only the six frustum planes present, PopPlane returns 6 and the count stays at six.
    EXPECT_EQ(camera->PopPlane(), 6);
    EXPECT_EQ(camera->GetPlaneQuantity(), 6);

    // -0.2 and 1.5 come back as 0 and 1, while 0.5 and 0.25 are kept, so the first two values are
    // clamped to [0, 1].
    camera->SetViewport(-0.2f, 1.5f, 0.5f, 0.25f);
    camera->GetViewport(values[0], values[1], values[2], values[3]);
    EXPECT_EQ(std::vector<float>(values, values + 4), (std::vector<float>{0.0f, 1.0f, 0.5f, 0.25f}));
}

TEST(CameraTest, CullingPlanesFollowTheFrameAndTheFrustum)
{
    struct Case
    {
        const char* what;
        SmartPointer<Camera> camera;
        int plane;
        Vector3f normal;
        float constant;
    };
    const SmartPointer<Camera> origin = Place<PerspectiveCamera>(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    const SmartPointer<Camera> placed = Place<PerspectiveCamera>(Vector3f(1, 2, 3), Vector3f(1, 0, 0));
    const SmartPointer<Camera> parallel = Place<ParallelCamera>(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    const SmartPointer<Camera> shifted = Place<ParallelCamera>(Vector3f(1, 2, 3), Vector3f(1, 0, 0));
    // Each constant is the normal dotted with a point on the plane. Placed at (1, 2, 3) looking
    // down +x, near is x = 1 + 1, giving 2, and far is x = 3 with normal (-1, 0, 0), giving -3.
    // Left passes the location with normal (gsA, 0, gsB), giving gsA + 3·gsB. A parallel camera's
    // left plane at the origin is x ≥ -0.5. Shifted, its right axis is +z, so left becomes z ≥ 3 -
    // 0.5 = 2.5 and top becomes -y ≥ -(2 + 0.5).
    const Case cases[] = {
        {"perspective at the origin", origin, Camera::LEFT_PLANE, Vector3f(gsB, 0, -gsA), 0.0f},
        {"perspective at the origin", origin, Camera::RIGHT_PLANE, Vector3f(-gsB, 0, -gsA), 0.0f},
        {"perspective at the origin", origin, Camera::BOTTOM_PLANE, Vector3f(0, gsB, -gsA), 0.0f},
        {"perspective at the origin", origin, Camera::TOP_PLANE, Vector3f(0, -gsB, -gsA), 0.0f},
        {"perspective at the origin", origin, Camera::NEAR_PLANE, Vector3f(0, 0, -1), 1.0f},
        {"perspective at the origin", origin, Camera::FAR_PLANE, Vector3f(0, 0, 1), -2.0f},
        {"perspective looking down +x", placed, Camera::LEFT_PLANE, Vector3f(gsA, 0, gsB), gsA + 3 * gsB},
        {"perspective looking down +x", placed, Camera::RIGHT_PLANE, Vector3f(gsA, 0, -gsB), gsA - 3 * gsB},
        {"perspective looking down +x", placed, Camera::BOTTOM_PLANE, Vector3f(gsA, gsB, 0), gsA + 2 * gsB},
        {"perspective looking down +x", placed, Camera::TOP_PLANE, Vector3f(gsA, -gsB, 0), gsA - 2 * gsB},
        {"perspective looking down +x", placed, Camera::NEAR_PLANE, Vector3f(1, 0, 0), 2.0f},
        {"perspective looking down +x", placed, Camera::FAR_PLANE, Vector3f(-1, 0, 0), -3.0f},
        {"parallel at the origin", parallel, Camera::LEFT_PLANE, Vector3f(1, 0, 0), -0.5f},
        {"parallel at the origin", parallel, Camera::RIGHT_PLANE, Vector3f(-1, 0, 0), -0.5f},
        {"parallel at the origin", parallel, Camera::BOTTOM_PLANE, Vector3f(0, 1, 0), -0.5f},
        {"parallel at the origin", parallel, Camera::TOP_PLANE, Vector3f(0, -1, 0), -0.5f},
        {"parallel at the origin", parallel, Camera::NEAR_PLANE, Vector3f(0, 0, -1), 1.0f},
        {"parallel at the origin", parallel, Camera::FAR_PLANE, Vector3f(0, 0, 1), -2.0f},
        {"parallel looking down +x", shifted, Camera::LEFT_PLANE, Vector3f(0, 0, 1), 2.5f},
        {"parallel looking down +x", shifted, Camera::TOP_PLANE, Vector3f(0, -1, 0), -2.5f},
        {"parallel looking down +x", shifted, Camera::FAR_PLANE, Vector3f(-1, 0, 0), -3.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectPlane(*c.camera, c.plane, c.normal, c.constant);
    }

    // A flagged SetLocation rebuilds the planes from the world frame at once; the
    // new location reaches them with the next update.
    SmartPointer<PerspectiveCamera> camera = Place<PerspectiveCamera>(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    camera->SetLocation(Vector3f(0.0f, 0.0f, -10.0f), true);
    // 11 is 10, the view-direction component of the new location (0, 0, -10), plus the near
    // distance 1.
    ExpectPlane(*camera, Camera::NEAR_PLANE, Vector3f(0, 0, -1), 1.0f);
    camera->UpdateGeometricState(0.0, true);
    ExpectPlane(*camera, Camera::NEAR_PLANE, Vector3f(0, 0, -1), 11.0f);
    // A parallel camera's planes follow a new frustum at the next frame change.
    SmartPointer<ParallelCamera> box = Place<ParallelCamera>(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    box->SetFrustum(-2.0f, 2.0f, -1.0f, 1.0f, 0.5f, 5.0f);
    ExpectPlane(*box, Camera::FAR_PLANE, Vector3f(0, 0, 1), -2.0f);
    box->OnFrameChange();
    ExpectPlane(*box, Camera::FAR_PLANE, Vector3f(0, 0, 1), -5.0f);
}

TEST(CameraTest, CullingClearsThePlanesABoundLiesInside)
{
    struct Case
    {
        Vector3f center;
        float radius;
        std::uint32_t before;
        bool culled;
        std::uint32_t after;
    };
    const std::uint32_t all = 0xFFFFFFFFu;
    // Bit 5 is the far plane and bit 4 the near plane, and testing runs from bit 5 down to bit 0.
    // A plane's bit is cleared once the sphere lies wholly on its inner side. Testing stops,
    // reporting culled, at the first active plane the sphere lies wholly outside, as bit 1's plane
    // does for x = 3. Bits above the six planes stay set.
    const Case cases[] = {
        {Vector3f(0.0f, 0.0f, -1.5f), 0.1f, all, false, all & ~0x3Fu},
        // The far plane is tested first and cleared, then the near plane culls.
        {Vector3f(0.0f, 0.0f, 5.0f), 0.1f, all, true, all & ~0x20u},
        // Across the near plane: only its bit stays.
        {Vector3f(0.0f, 0.0f, -1.0f), 0.1f, all, false, all & ~0x2Fu},
        {Vector3f(3.0f, 0.0f, -1.5f), 0.1f, all, true, all & ~0x3Cu},
        // An inactive plane is not tested.
        {Vector3f(3.0f, 0.0f, -1.5f), 0.1f, all & ~0x2u, false, all & ~0x3Fu},
    };
    SmartPointer<PerspectiveCamera> camera = Place<PerspectiveCamera>(Vector3f(0, 0, 0), Vector3f(0, 0, -1));
    for (const Case& c : cases)
    {
        // The camera is reused, and IsCulled leaves the bits changed, so each case restores its
        // starting state first.
        camera->SetPlaneState(c.before);
        EXPECT_EQ(camera->IsCulled(Ball(c.center, c.radius)), c.culled) << c.center.x << ", " << c.center.z;
        EXPECT_EQ(camera->GetPlaneState(), c.after) << c.center.x << ", " << c.center.z;
    }
}

TEST(CameraTest, ViewAndProjectionMatrices)
{
    SmartPointer<PerspectiveCamera> camera = Place<PerspectiveCamera>(Vector3f(1, 2, 3), Vector3f(1, 0, 0));
    // Read row by row, the rows are the world right (0, 0, 1), up and direction (1, 0, 0). Each
    // ends with minus its dot product with the location (1, 2, 3): -3, -2 and -1.
    const float view[16] = {0, 0, 1, -3, 0, 1, 0, -2, 1, 0, 0, -1, 0, 0, 0, 1};
    const Matrix4f viewMatrix = camera->GetViewMatrix();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_NEAR(viewMatrix.GetData()[i], view[i], 1e-6f) << i;
    }

    camera->SetFrustum(-1.0f, 1.0f, -0.5f, 0.5f, 1.0f, 3.0f);
    // With l = -1, r = 1, b = -0.5, t = 0.5, n = 1, f = 3: 2n/(r-l) = 1 and 2n/(t-b) = 2. Depth
    // maps through f/(n-f) = -1.5 and n·f/(n-f) = -1.5, with -1 in the last row.
    const float projection[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1.5f, -1.5f, 0, 0, -1, 0};
    // The left-handed form has f/(f-n) = 1.5 and 1 in the third row, and -n·f/(f-n) = -1.5 below
    // it.
    const float projectionLH[16] = {1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1.5f, 1, 0, 0, -1.5f, 0};
    const Matrix4f right = camera->GetProjectionMatrix();
    const Matrix4f left = camera->GetProjectionMatrixLH();
    for (int i = 0; i < 16; ++i)
    {
        EXPECT_FLOAT_EQ(right.GetData()[i], projection[i]) << i;
        EXPECT_FLOAT_EQ(left.GetData()[i], projectionLH[i]) << i;
    }
}

TEST(CameraTest, ZoomFactorComparesWithTheFirstQuery)
{
    SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
    // The first query's frustum is the reference, so it returns exactly 1.
    camera->SetFrustum(-0.5f, 0.5f, -0.25f, 0.25f, 1.0f, 2.0f);
    EXPECT_EQ(camera->GetZoomFactor(), 1.0f);
    camera->SetFrustum(-0.5f, 0.5f, -0.125f, 0.125f, 1.0f, 2.0f);
    // Halving the vertical extent from 0.25 to 0.125 gives 0.125 / 0.25 = 0.5 against the first
    // query.
    EXPECT_FLOAT_EQ(camera->GetZoomFactor(), 0.5f);
    camera->SetFrustum(-0.5f, 0.5f, -0.25f, 0.25f, 1.0f, 2.0f);
    EXPECT_EQ(camera->GetZoomFactor(), 1.0f);
    SmartPointer<ParallelCamera> parallel(new ParallelCamera);
    EXPECT_EQ(parallel->GetZoomFactor(), 1.0f);
}

TEST(CameraTest, PointBoundsSitAtTheWorldTranslation)
{
    // The camera's and the light's world bound is a point at its world position,
    // under a parent that moves it.
    SmartPointer<Node> root(new Node);
    root->mLocal.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
    camera->SetLocation(Vector3f(1.0f, 2.0f, 3.0f), false);
    SmartPointer<Light> light(new Light(Light::LT_POINT));
    light->mLocal.SetTranslate(Vector3f(-1.0f, 0.0f, 4.0f));
    root->AttachChild(camera);
    root->AttachChild(light);
    root->UpdateGeometricState(0.0, true);
    // The parent's translation of 10 along x moves the camera's centre from 1 to 11 and the
    // light's from -1 to 9; z is untouched.
    EXPECT_FLOAT_EQ(camera->mWorldBound->GetCenter().x, 11.0f);
    EXPECT_FLOAT_EQ(camera->mWorldBound->GetCenter().z, 3.0f);
    EXPECT_EQ(camera->mWorldBound->GetRadius(), 0.0f);
    EXPECT_FLOAT_EQ(light->mWorldBound->GetCenter().x, 9.0f);
    EXPECT_FLOAT_EQ(light->mWorldBound->GetCenter().z, 4.0f);
    EXPECT_EQ(light->mWorldBound->GetRadius(), 0.0f);
}

TEST(CameraTest, AFileWithAPlaneCountOutsideSixToThirtyTwoIsRefused)
{
    SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
    camera->SetName("cam");
    const Bytes bytes = Save(camera);
    ASSERT_EQ(camera->GetDiskSize(StreamVersion()), camera->Spatial::GetDiskSize(StreamVersion()) + 140);
    // The controller count, the Spatial record (149 bytes here), the frustum and
    // the viewport come before the count.
    const std::size_t count = AfterName(bytes, "cam") + 4 + 149 + 40;
    // The default count of six confirms the offset before it is overwritten.
    ASSERT_EQ(ReadInt(bytes, count), 6);
    EXPECT_NE(LoadAs<PerspectiveCamera>(bytes).Get(), nullptr);
    for (std::int32_t planes : {5, 33, -1})
    {
        Bytes patched = bytes;
        // The count is overwritten in place: 5 and 33 lie just outside 6 to 32, and -1 is
        // negative. Each must fail the whole load with one message.
        std::memcpy(patched.data() + count, &planes, 4);
        TestSupport::LogCapture log;
        Stream stream;
        EXPECT_FALSE(stream.Load(patched.data(), static_cast<int>(patched.size()))) << planes;
        EXPECT_EQ(log.Messages(),
            std::vector<std::string>{"objectsystem|Camera::Load: " + std::to_string(planes) +
                " culling planes, a camera holds 6 to 32"});
    }
}
