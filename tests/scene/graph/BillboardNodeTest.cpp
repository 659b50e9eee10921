/*
 * Checks BillboardNode and ScalingBillboardNode against cameras built by CameraAt, whose frustum
 * spans -1 to 1 at near distance 1 with far distance 100. During UpdateGeometricState a billboard
 * turns its model +z toward the camera about its up axis, and its children inherit the turn. The
 * scaling node also scales itself from the camera's projection and hides past mMaxDistance;
 * drawing it without a camera of its own gives it the renderer's. The light tests save and reload
 * a frame and place the world bound at the world position.
 */
#include "scene/graph/BillboardNode.h"
#include "scene/graph/ScalingBillboardNode.h"

#include "ObjectFiles.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/StreamVersion.h"
#include "SceneFixtures.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/graph/Light.h"
#include "scene/graph/Locator.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// The camera is updated at once so its world frame is current before a billboard reads it.
SmartPointer<PerspectiveCamera> CameraAt(const Vector3f& location)
{
    SmartPointer<PerspectiveCamera> camera(new PerspectiveCamera);
    camera->SetFrustum(-1.0f, 1.0f, -1.0f, 1.0f, 1.0f, 100.0f);
    camera->SetLocation(location, false);
    camera->UpdateGeometricState(0.0, true);
    return camera;
}

void ExpectPoint(const Vector3f& actual, const Vector3f& expected, const char* what)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-5f) << what;
    EXPECT_NEAR(actual.y, expected.y, 1e-5f) << what;
    EXPECT_NEAR(actual.z, expected.z, 1e-5f) << what;
}

}

TEST(BillboardNodeTest, ABillboardTurnsAboutItsUpAxisToFaceTheCamera)
{
    SmartPointer<BillboardNode> billboard(new BillboardNode);
    SmartPointer<Node> child(new Node);
    child->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, 1.0f));
    billboard->AttachChild(child);
    // With the height along y ignored, the camera at (10,3,0) lies along +x. Model +z must map to
    // (1,0,0), and the child at (0,0,1) lands there too.
    billboard->mBillboardCamera = CameraAt(Vector3f(10.0f, 3.0f, 0.0f)).Get();
    billboard->UpdateGeometricState(0.0, true);
    ExpectPoint(billboard->mWorld.ApplyForward(Vector3f(0.0f, 0.0f, 1.0f)), Vector3f(1.0f, 0.0f, 0.0f),
        "model +z points at the camera, turning about y only");
    ExpectPoint(child->mWorld.GetTranslate(), Vector3f(1.0f, 0.0f, 0.0f), "the children follow");

    // A camera on the up axis leaves the rotation as it is.
    billboard->mBillboardCamera = CameraAt(Vector3f(0.0f, 10.0f, 0.0f)).Get();
    billboard->UpdateGeometricState(0.0, true);
    ExpectPoint(billboard->mWorld.ApplyForward(Vector3f(0.0f, 0.0f, 1.0f)), Vector3f(0.0f, 0.0f, 1.0f), "unturned");

    // Under a parent turned a quarter about x the up axis is the world's z: the
    // turn about it comes after the parent's rotation.
    SmartPointer<Node> parent(new Node);
    // A quarter turn about x takes +y to +z, so the camera's 3 along z is the height ignored by
    // the turn.
    parent->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(1.0f, 0.0f, 0.0f), 1.5707964f));
    SmartPointer<BillboardNode> tilted(new BillboardNode);
    parent->AttachChild(tilted);
    tilted->mBillboardCamera = CameraAt(Vector3f(10.0f, 0.0f, 3.0f)).Get();
    parent->UpdateGeometricState(0.0, true);
    const Vector3f up = parent->mWorld.ApplyForward(Vector3f(0.0f, 1.0f, 0.0f));
    ExpectPoint(tilted->mWorld.ApplyForward(Vector3f(0.0f, 1.0f, 0.0f)), up, "the parent's up axis stays");
    ExpectPoint(tilted->mWorld.ApplyForward(Vector3f(0.0f, 0.0f, 1.0f)), Vector3f(1.0f, 0.0f, 0.0f),
        "model +z points at the camera across the parent's up axis");

    billboard->mBillboardCamera->SetName("viewer");
    EXPECT_EQ(billboard->FindObjectByName(String("viewer")), billboard->mBillboardCamera.Get());
    // The billboard adds nothing to the saved record beyond its Node part.
    EXPECT_EQ(billboard->GetDiskSize(StreamVersion()), billboard->Node::GetDiskSize(StreamVersion()));
}

TEST(BillboardNodeTest, AScalingBillboardKeepsItsScreenSizeAndHidesFarAway)
{
    struct Case
    {
        float z;
        float maxDistance;
        bool hidden;
        float scale;
    };
    // Its unit point lands (1/9, 1/9) of the screen away at distance 10, so it is
    // scaled by 9 sqrt(2); close up a unit already spans the screen.
    const Case cases[] = {
        {-10.0f, 100.0f, false, 12.727922f},
        {-1.5f, 100.0f, false, 1.0f},
        {-10.0f, 10.0f, false, 12.727922f},
        {-10.0f, 9.99f, true, 1.0f},
        {0.0f, 100.0f, false, 1.0f},
    };
    const SmartPointer<PerspectiveCamera> camera = CameraAt(Vector3f(0.0f, 0.0f, 0.0f));
    // Distance 10 with mMaxDistance 10 is still shown, so only a greater distance hides. A hidden
    // node keeps scale 1, as does one at the camera's own position, where the scale must stay
    // finite.
    for (const Case& c : cases)
    {
        // A fresh node per case keeps scale and hidden state from carrying over.
        SmartPointer<ScalingBillboardNode> billboard(new ScalingBillboardNode);
        billboard->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, c.z));
        billboard->mMaxDistance = c.maxDistance;
        billboard->mBillboardCamera = camera.Get();
        billboard->UpdateGeometricState(0.0, true);
        EXPECT_EQ(billboard->mHidden, c.hidden) << c.z << ", " << c.maxDistance;
        EXPECT_NEAR(billboard->mWorld.GetScale().x, c.scale, 1e-4f) << c.z << ", " << c.maxDistance;
        EXPECT_TRUE(std::isfinite(billboard->mWorld.GetScale().y));
    }
}

TEST(BillboardNodeTest, AScalingBillboardDrawsInTheFrameItsCameraChanges)
{
    SceneRig rig;
    SmartPointer<ScalingBillboardNode> billboard(new ScalingBillboardNode);
    SmartPointer<TriMesh> sign = Quad(Vector3f(0.0f, 0.0f, 0.0f));
    billboard->AttachChild(sign);
    billboard->mLocal.SetTranslate(Vector3f(0.0f, 0.0f, -10.0f));
    billboard->UpdateGeometricState(0.0, true);
    billboard->UpdateRenderState();
    // Without a camera, the update alone leaves the node unscaled.
    ASSERT_EQ(billboard->mBillboardCamera.Get(), nullptr);

    // Drawing through the rig hands the node the rig's camera, and the sign gets the same 9√2
    // scale as at distance 10 above.
    EXPECT_EQ(rig.DrawnGeometries(billboard), std::vector<const void*>{sign.Get()});
    EXPECT_EQ(billboard->mBillboardCamera.Get(), rig.mCamera.Get());
    EXPECT_NEAR(sign->mWorld.GetScale().x, 12.727922f, 1e-4f) << "the children follow the new scale";

    billboard->mBillboardCamera = nullptr;
    billboard->mMaxDistance = 5.0f;
    // The draw takes the rig camera again, finds 10 > 5 and hides the node. The next draw shows
    // the hidden flag stops drawing even once the camera is the node's own.
    EXPECT_TRUE(rig.DrawnGeometries(billboard).empty());
    EXPECT_TRUE(billboard->mHidden);
    EXPECT_TRUE(rig.DrawnGeometries(billboard).empty()) << "hidden with its own camera";

    // Drawn without a camera: nothing, and the node keeps its own.
    billboard->mMaxDistance = 100.0f;
    billboard->mHidden = false;
    // Clearing the recorded calls leaves only this Draw's calls to inspect.
    rig.mRenderer.ClearCalls();
    billboard->Draw(&rig.mRenderer, 0);
    EXPECT_TRUE(Only(rig.mRenderer.GetCalls(), "DrawElements").empty());
    EXPECT_EQ(billboard->mBillboardCamera.Get(), rig.mCamera.Get());
}

TEST(BillboardNodeTest, ALightKeepsTheFrameOfItsRecordAndALocatorStartsAtZero)
{
    SmartPointer<Light> light(new Light(Light::LT_DIRECTIONAL));
    ExpectPoint(light->GetDirection(), Vector3f(0.0f, 0.0f, -1.0f), "the constructor's direction");
    light->SetFrame(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f),
        Vector3f(0.0f, 0.0f, -1.0f));
    ExpectPoint(light->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f), "the world frame follows at once");
    const SmartPointer<Light> loaded = LoadAs<Light>(Save(light));
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->mType, Light::LT_DIRECTIONAL);
    ExpectPoint(loaded->GetPosition(), Vector3f(1.0f, 2.0f, 3.0f), "loaded position");
    // After the reload, the direction is the second vector given to SetFrame and the right vector
    // the fourth.
    ExpectPoint(loaded->GetDirection(), Vector3f(1.0f, 0.0f, 0.0f), "loaded direction");
    ExpectPoint(loaded->GetRight(), Vector3f(0.0f, 0.0f, -1.0f), "loaded right");

    SmartPointer<Locator> locator(new Locator);
    EXPECT_EQ(locator->mPosition.SquaredLength(), 0.0f);
}

// The bound holds the light where it stands, at its world translation; the
// world transformation applied to the local translation would move it on by
// that translation once more.
TEST(BillboardNodeTest, ALightsWorldBoundIsAPointAtItsPosition)
{
    SmartPointer<Node> parent(new Node);
    parent->mLocal.SetTranslate(Vector3f(10.0f, 0.0f, 0.0f));
    parent->mLocal.SetUniformScale(2.0f);
    SmartPointer<Light> light(new Light(Light::LT_POINT));
    parent->AttachChild(light);
    light->SetFrame(Vector3f(1.0f, 2.0f, 3.0f), Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f),
        Vector3f(0.0f, 0.0f, 1.0f));
    parent->UpdateGeometricState(0.0, true);
    // The parent scales by 2, then moves by 10 along x, so (1,2,3) becomes (2,4,6) + (10,0,0) =
    // (12,4,6).
    ExpectPoint(light->GetPosition(), Vector3f(12.0f, 4.0f, 6.0f), "the light's position");
    ExpectPoint(light->mWorldBound->GetCenter(), light->GetPosition(), "the bound's centre");
    // A zero radius makes the bound a single point.
    EXPECT_EQ(light->mWorldBound->GetRadius(), 0.0f);
}
