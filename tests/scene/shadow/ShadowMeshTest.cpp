/*
 * Tests the shadow-mesh controller, which flattens the vertices of its source geometries along a
 * light onto ground found by casting rays through a GroundQuery. ShadowRig wires a source, a
 * ShadowMesh under a reference node, the controller and an AnalyticGround that answers and records
 * every ray. In the cases shown, Update casts five plane rays along the light around the reference
 * point, and, once these hit, sixteen height rays down over a 4 by 4 grid, then drapes each vertex
 * over the heights. The scalar and 4-wide paths are both run and compared. Other tests cover when
 * Update leaves the mesh alone, naming, reference lifetimes, saved records and sizes, and the
 * lockable variant.
 */
#include "scene/shadow/GroundQuery.h"
#include "scene/shadow/LShadowMesh.h"
#include "scene/shadow/ShadowMesh.h"
#include "scene/shadow/ShadowMeshController.h"

#include "AnalyticGround.h"
#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/graph/Node.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

SmartPointer<IntArray> FirstTriangle()
{
    return SmartPointer<IntArray>(new IntArray(3, new int[3]{0, 1, 2}, 1));
}

SmartPointer<TriMesh> Source(const std::vector<Vector3f>& points)
{
    // The points are copied into a new array handed to the Vector3fArray, so the vector may go out
    // of scope afterwards.
    auto* vertices = new Vector3f[points.size()];
    std::copy(points.begin(), points.end(), vertices);
    return SmartPointer<TriMesh>(
        new TriMesh(new Vector3fArray(static_cast<int>(points.size()), vertices, 1), FirstTriangle(), false, false));
}

// A directional light along the direction.
SmartPointer<Light> Sun(const Vector3f& direction)
{
    SmartPointer<Light> light(new Light(Light::LT_DIRECTIONAL));
    Vector3f up, right, along = direction;
    // Fills up and right so that they form an orthonormal frame with the given direction, which
    // SetFrame needs.
    Vector3f::GenerateOrthonormalBasis(up, right, along, false);
    light->SetFrame(Vector3f(0, 100, 0), direction, up, right);
    return light;
}

// A shadow mesh of the given vertex capacity under a reference node at the point,
// made by a controller from one source over the ground, with a light straight
// down.
struct ShadowRig
{
    // The node is placed and updated before the mesh refers to it, so the reference point is
    // already the node's world translation when the controller runs.
    ShadowRig(const std::vector<Vector3f>& sourcePoints, int capacity, const Vector3f& reference,
        AnalyticGround ground = AnalyticGround::Flat())
        : ground(std::move(ground)),
          source(Source(sourcePoints)),
          mesh(new ShadowMesh),
          controller(new ShadowMeshController),
          node(new Node)
    {
        // The capacity bounds how many source vertices are written into the shadow;
        // TheShadowStopsAtTheMeshsVertices relies on this.
        mesh->mVertices = new Vector3fArray(capacity, new Vector3f[capacity], 1);
        mesh->mIndices = FirstTriangle();
        mesh->SetName("shadow");
        node->mLocal.SetTranslate(reference);
        node->UpdateGeometricState(0.0, true);
        mesh->mReference.mNode = node.Get();
        mesh->AttachController(controller);
        mesh->UpdateGeometricState(0.0, true);
        // Straight down: every vertex keeps its x and z, and only its height changes.
        controller->mLight = Sun(Vector3f(0, -1, 0));
        Array<SmartPointer<Geometry>> sources(0, 1);
        sources.Append(source);
        controller->SetSources(sources);
        // this->ground is required here. The parameter of the same name was moved into the member
        // and shadows it, so &ground would point at the moved-from argument, which dies with the
        // constructor.
        controller->SetGroundQuery(&this->ground);
    }

    // Copies the shadow vertices, so the checks are not affected by later updates.
    std::vector<Vector3f> Vertices() const
    {
        const Vector3f* data = mesh->mVertices->GetData();
        return std::vector<Vector3f>(data, data + mesh->mVertices->GetQuantity());
    }

    // Declared first, so it is built before the other members and destroyed after the rig's
    // pointer to the controller that holds its address.
    AnalyticGround ground;
    SmartPointer<TriMesh> source;
    SmartPointer<ShadowMesh> mesh;
    SmartPointer<ShadowMeshController> controller;
    SmartPointer<Node> node;
};

// The corners of a box about the centre with the half extents.
std::vector<Vector3f> BoxCorners(const Vector3f& center, const Vector3f& extent)
{
    std::vector<Vector3f> corners;
    for (int i = 0; i < 8; ++i)
    {
        // Bit 0 of i picks the sign in x, bit 1 in y, bit 2 in z; i = 5 gives (+x, -y, +z).
        corners.push_back(center + Vector3f(i & 1 ? extent.x : -extent.x, i & 2 ? extent.y : -extent.y,
                                       i & 4 ? extent.z : -extent.z));
    }
    return corners;
}

void ExpectShadowVector(const Vector3f& actual, const Vector3f& expected, float tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

}

TEST(ShadowMeshTest, OnFlatGroundUnderASunStraightAboveTheShadowIsTheFootprint)
{
    // The box spans x from -2 to 4, y from 4 to 6 and z from 0.5 to 3.5; the reference (1, 4, 2)
    // lies at the centre of its base.
    const std::vector<Vector3f> corners = BoxCorners(Vector3f(1, 5, 2), Vector3f(3, 1, 1.5f));
    for (bool vectorized : {false, true})
    {
        SCOPED_TRACE(vectorized ? "4-wide" : "scalar");
        ShadowRig rig(corners, 8, Vector3f(1, 4, 2));
        rig.controller->SetVectorized(vectorized);
        // The offset lifts every shadow vertex above the ground, so flat ground at 0 gives y =
        // 0.25.
        rig.controller->SetHeightOffset(0.25f);
        EXPECT_TRUE(rig.controller->Update(1.0));
        const std::vector<Vector3f> shadow = rig.Vertices();
        for (int i = 0; i < 8; ++i)
        {
            ExpectShadowVector(shadow[i], Vector3f(corners[i].x, 0.25f, corners[i].z), 1e-5f, std::to_string(i));
        }
        EXPECT_NEAR(rig.mesh->mModelBound->GetCenter().y, 0.25f, 1e-5f) << "the bound follows";

        // Five plane rays along the light, then sixteen height rays down over the
        // grid from (-2, 0.5), spaced 2 by 1, 0.5 above the reference point.
        const std::vector<AnalyticGround::Ray>& rays = rig.ground.mRays;
        ASSERT_EQ(rays.size(), 21u);
        for (int r = 0; r < 5; ++r)
        {
            ExpectShadowVector(rays[r].direction, Vector3f(0, -1, 0), 1e-6f, "plane ray");
            EXPECT_EQ(rays[r].maxDistance, 50.0f);
        }
        for (int gx = 0; gx < 4; ++gx)
        {
            for (int gz = 0; gz < 4; ++gz)
            {
                // Height rays are ordered x-major, at index 5 + 4 gx + gz. The grid starts at the
                // box's minimum x and z, -2 and 0.5, and its steps of 2 and 1 are a third of the
                // spans 6 and 3, so four samples reach both edges. The origin height 4.5 is the
                // reference's 4 plus 0.5.
                const AnalyticGround::Ray& ray = rays[5 + 4 * gx + gz];
                ExpectShadowVector(ray.origin, Vector3f(-2.0f + 2.0f * gx, 4.5f, 0.5f + gz), 1e-5f, "height ray");
                ExpectShadowVector(ray.direction, Vector3f(0, -1, 0), 0.0f, "height ray");
                EXPECT_EQ(ray.maxDistance, 100.5f);
            }
        }
    }
}

TEST(ShadowMeshTest, ThePlaneRaysSpreadOverThreeFifthsOfTheMeshRadius)
{
    ShadowRig rig(BoxCorners(Vector3f(0, 5, 0), Vector3f(3, 1, 4)), 8, Vector3f(1, 4, 2));
    int marker = 0;
    rig.mesh->mReference.mQueryArgument = &marker;
    ASSERT_TRUE(rig.controller->Update(1.0));
    rig.mesh->UpdateGeometricState(1.0, true);
    // Plane-ray origins spread by 0.6 of the world bound's radius. The bound exists only after the
    // first update and UpdateGeometricState, so the first Update's rays are discarded and the
    // second Update's rays are checked.
    const float spread = 0.6f * rig.mesh->mWorldBound->GetRadius();
    ASSERT_GT(spread, 1.0f);
    rig.ground.mRays.clear();
    ASSERT_TRUE(rig.controller->Update(2.0));
    // The order is the reference point, then minus and plus spread in x, then minus and plus
    // spread in z.
    const Vector3f expected[5] = {Vector3f(1, 4, 2), Vector3f(1 - spread, 4, 2), Vector3f(1 + spread, 4, 2),
        Vector3f(1, 4, 2 - spread), Vector3f(1, 4, 2 + spread)};
    ASSERT_EQ(rig.ground.mRays.size(), 21u);
    for (int r = 0; r < 5; ++r)
    {
        ExpectShadowVector(rig.ground.mRays[r].origin, expected[r], 1e-5f, "ray " + std::to_string(r));
    }
    // The query argument set on the mesh's reference is passed unchanged on every ray, plane rays
    // and height rays alike.
    for (const AnalyticGround::Ray& ray : rig.ground.mRays)
    {
        EXPECT_EQ(ray.argument, &marker);
    }
}

TEST(ShadowMeshTest, TheShadowIsDrapedOverTheGroundHeights)
{
    // The source spans x in [-3, 3] and z in [-1, 1]; the grid samples x = -3, -1,
    // 1 and 3.
    std::vector<Vector3f> points;
    // z = x / 3 keeps z within [-1, 1] as x runs over [-3, 3].
    for (float x : {-3.0f, -2.0f, -1.0f, 0.0f, 1.5f, 3.0f})
    {
        points.emplace_back(x, 5.0f, x / 3.0f);
    }
    const float inf = AnalyticGround::INF;
    static const GroundQuery::HitObject wall{false};
    const struct
    {
        const char* what;
        std::vector<AnalyticGround::Piece> ground;
        // The heights expected at the points' x.
        std::vector<float> heights;
    } cases[] = {
        {"a slope: exact, linear", {{-inf, inf, 0.5f, 1.0f, nullptr}}, {-0.5f, 0.0f, 0.5f, 1.0f, 1.75f, 2.5f}},
        // The grid reads 0, 0, 2, 2 across: between x = -1 and 1 the height rises
        // linearly, and the far edge reads the last column.
        {"a step", {{-inf, 0.0f, 0.0f, 0.0f, nullptr}, {0.0f, inf, 0.0f, 2.0f, nullptr}},
            {0.0f, 0.0f, 0.0f, 1.0f, 2.0f, 2.0f}},
        // Hits on what does not count as ground keep the height before them,
        // starting at the reference point's 4.
        {"no ground at all", {{-inf, inf, 0.0f, 1.0f, &wall}}, {4.0f, 4.0f, 4.0f, 4.0f, 4.0f, 4.0f}},
        {"no ground on the right", {{-inf, 0.0f, 0.0f, 0.0f, nullptr}, {0.0f, inf, 0.0f, 3.0f, &wall}},
            {0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f}},
    };
    // In the slope case y = 0.5 x + 1, so x = -3 expects -0.5 and x = 1.5 expects 1.75. In the
    // step case x = 0 lies halfway between grid samples reading 0 and 2, so it expects 1, and x =
    // 1.5 lies between two samples that both read 2.
    for (const auto& c : cases)
    {
        for (bool vectorized : {false, true})
        {
            // A fresh rig for each case and path, so rays and vertices from one run do not carry
            // into the next.
            ShadowRig rig(points, 6, Vector3f(0, 4, 0), AnalyticGround(c.ground));
            rig.controller->SetVectorized(vectorized);
            ASSERT_TRUE(rig.controller->Update(1.0)) << c.what;
            const std::vector<Vector3f> shadow = rig.Vertices();
            for (std::size_t i = 0; i < points.size(); ++i)
            {
                EXPECT_NEAR(shadow[i].x, points[i].x, 1e-4f) << c.what << ", point " << i;
                EXPECT_NEAR(shadow[i].y, c.heights[i], 1e-4f) << c.what << ", point " << i;
            }
        }
    }
}

TEST(ShadowMeshTest, OnUnevenGroundThePlaneGoesThroughTheLastHit)
{
    // A step along z: y = 0 before z = 2.5 and 1 from there, where only the last
    // plane ray, from R + (0, 0, r), lands. Along the light (1, -1, 0) a vertex then
    // moves by its height above that plane: x + (5 - 1).
    const float inf = AnalyticGround::INF;
    const std::vector<Vector3f> points = {{0, 5, 0}, {4, 5, 0}, {0, 5, 2}};
    Vector3f slanted(1, -1, 0);
    slanted.Normalize();
    for (bool vectorized : {false, true})
    {
        SCOPED_TRACE(vectorized ? "4-wide" : "scalar");
        ShadowRig rig(points, 3, Vector3f(1, 4, 2),
            AnalyticGround({{-inf, 2.5f, 0.0f, 0.0f, nullptr}, {2.5f, inf, 0.0f, 1.0f, nullptr}}));
        // The ground steps along z instead of x, so only the plane rays offset in z can see the
        // step.
        rig.ground.mAlongZ = true;
        rig.controller->mLight = Sun(slanted);
        rig.controller->SetVectorized(vectorized);
        // Without a bound yet every plane ray starts at R.
        ASSERT_TRUE(rig.controller->Update(1.0));
        rig.mesh->UpdateGeometricState(1.0, true);
        // The last plane ray starts at z = 2 + 0.6 r. With 0.6 r above 0.5 it lands beyond z = 2.5
        // on the raised part, which the expected shift of 4 depends on.
        ASSERT_GT(0.6f * rig.mesh->mWorldBound->GetRadius(), 0.5f);
        ASSERT_TRUE(rig.controller->Update(2.0));
        const std::vector<Vector3f> shadow = rig.Vertices();
        for (std::size_t i = 0; i < points.size(); ++i)
        {
            EXPECT_NEAR(shadow[i].x, points[i].x + 4.0f, 1e-4f) << i;
            EXPECT_NEAR(shadow[i].z, points[i].z, 1e-4f) << i;
        }
    }
}

TEST(ShadowMeshTest, AShadowWithoutWidthOrDepthIsDrapedFromItsFirstCell)
{
    // All on one line along z: no extent in x. Then a single point: none in z
    // either.
    const std::vector<std::vector<Vector3f>> sources = {
        {{2, 5, -1}, {2, 5, 0}, {2, 5, 1}},
        {{2, 5, 1}},
    };
    for (const std::vector<Vector3f>& points : sources)
    {
        // y = 0.5 x along x, and every source point lies at x = 2, so each vertex must land at y =
        // 1 even with a zero extent in x or in both x and z.
        AnalyticGround slope({{-AnalyticGround::INF, AnalyticGround::INF, 0.5f, 0.0f, nullptr}});
        ShadowRig rig(points, static_cast<int>(points.size()), Vector3f(2, 4, 0), slope);
        ASSERT_TRUE(rig.controller->Update(1.0));
        for (const Vector3f& vertex : rig.Vertices())
        {
            EXPECT_NEAR(vertex.y, 1.0f, 1e-5f);
        }
    }
}

TEST(ShadowMeshTest, TheShadowStopsAtTheMeshsVertices)
{
    // Eight source vertices, room for five: the rest of the sources is left out
    // and the mesh's own array is not overrun.
    for (bool vectorized : {false, true})
    {
        // Capacity 5 for 8 corners: only the first five corners are written, and the array's
        // quantity stays 5.
        ShadowRig rig(BoxCorners(Vector3f(0, 5, 0), Vector3f(1, 1, 1)), 5, Vector3f(0, 4, 0));
        rig.controller->SetVectorized(vectorized);
        ASSERT_TRUE(rig.controller->Update(1.0));
        EXPECT_EQ(rig.mesh->mVertices->GetQuantity(), 5);
        for (const Vector3f& vertex : rig.Vertices())
        {
            EXPECT_NEAR(vertex.y, 0.0f, 1e-6f);
        }
    }
}

TEST(ShadowMeshTest, WhenTheControllerLeavesTheMeshAlone)
{
    struct Case
    {
        const char* what;
        void (*change)(ShadowRig&);
        bool answer;
    };
    const Case cases[] = {
        {"no sources", [](ShadowRig& r) { r.controller->SetSources(Array<SmartPointer<Geometry>>(0, 1)); }, true},
        {"an ambient light", [](ShadowRig& r) { r.controller->mLight->mType = Light::LT_AMBIENT; }, true},
        {"no light", [](ShadowRig& r) { r.controller->mLight = nullptr; }, true},
        {"no ground query", [](ShadowRig& r) { r.controller->SetGroundQuery(nullptr); }, true},
        {"no reference", [](ShadowRig& r) { r.mesh->mReference.mNode = nullptr; }, true},
        {"an inactive controller", [](ShadowRig& r) { r.controller->mActive = false; }, false},
        {"a ground point that is not finite",
            [](ShadowRig& r) { r.ground.mPoint = Vector3f(0.0f, std::nanf(""), 0.0f); }, true},
        {"a ground normal that is not finite",
            [](ShadowRig& r) { r.ground.mNormal = Vector3f(0.0f, AnalyticGround::INF, 0.0f); }, true},
    };
    for (const Case& c : cases)
    {
        // Vertex 3 is set to (7, 7, 7) before each change, so finding it unchanged shows that
        // Update wrote nothing. Update still returns true in every case except the inactive
        // controller.
        ShadowRig rig(BoxCorners(Vector3f(0, 5, 0), Vector3f(1, 1, 1)), 8, Vector3f(0, 4, 0));
        rig.mesh->mVertices->GetData()[3] = Vector3f(7, 7, 7);
        c.change(rig);
        EXPECT_EQ(rig.controller->Update(1.0), c.answer) << c.what;
        EXPECT_EQ(rig.Vertices()[3].x, 7.0f) << c.what;
    }

    // A controller on a mesh that is not a shadow mesh does nothing.
    ShadowRig rig(BoxCorners(Vector3f(0, 5, 0), Vector3f(1, 1, 1)), 8, Vector3f(0, 4, 0));
    // With the controller attached to a plain TriMesh, Update returns true but casts no rays.
    const SmartPointer<TriMesh> plain = Quad(Vector3f(0, 0, 0));
    plain->AttachController(rig.controller);
    EXPECT_TRUE(rig.controller->Update(1.0));
    EXPECT_TRUE(rig.ground.mRays.empty());
}

TEST(ShadowMeshTest, GroundTheRaysMissIsLoggedAndTheMeshKept)
{
    // The only ground lies at x in [100, 200], far from the reference (1, 2, 3), so every plane
    // ray misses.
    ShadowRig rig(BoxCorners(Vector3f(0, 5, 0), Vector3f(1, 1, 1)), 8, Vector3f(1, 2, 3),
        AnalyticGround({{100.0f, 200.0f, 0.0f, 0.0f, nullptr}}));
    rig.mesh->mVertices->GetData()[0] = Vector3f(7, 7, 7);
    TestSupport::LogCapture log;
    EXPECT_FALSE(rig.controller->Update(1.0));
    EXPECT_EQ(log.Messages(),
        (std::vector<std::string>{"|shadow: no ground collision", "|  ref 1.000000 2.000000 3.000000"}));
    EXPECT_EQ(rig.Vertices()[0].x, 7.0f);
    // Only the five plane rays were cast: with no plane hit, the height rays are not sent, Update
    // returns false and the mesh keeps its vertices.
    EXPECT_EQ(rig.ground.mRays.size(), 5u);
}

TEST(ShadowMeshTest, BothPathsApplyTheSourcesWholeTransformations)
{
    // A source turned, scaled unevenly and moved, under a slanting sun onto a
    // slope; and one whose transformation is the identity.
    const std::vector<Vector3f> corners = BoxCorners(Vector3f(0.5f, 1, -0.25f), Vector3f(1, 0.5f, 2));
    SmartPointer<TriMesh> turned = Source(corners);
    turned->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(0.6f, 0.8f, 0.0f), 0.7f));
    turned->mLocal.SetScale(Vector3f(2.0f, 0.5f, 3.0f));
    turned->mLocal.SetTranslate(Vector3f(1.0f, 6.0f, -2.0f));
    turned->UpdateGeometricState(0.0, true);
    SmartPointer<TriMesh> plain = Source(corners);
    Array<SmartPointer<Geometry>> sources(0, 1);
    sources.Append(turned);
    sources.Append(plain);

    std::vector<Vector3f> results[2];
    for (int path = 0; path < 2; ++path)
    {
        // The rig starts with no sources, and both sources are set afterwards; a capacity of 16
        // holds the 8 corners of each.
        ShadowRig rig({}, 16, Vector3f(1, 4, 0),
            AnalyticGround({{-AnalyticGround::INF, AnalyticGround::INF, 0.25f, -1.0f, nullptr}}));
        rig.controller->SetSources(sources);
        rig.controller->mLight = Sun(Vector3f(0.3f, -1.0f, 0.2f));
        rig.controller->SetVectorized(path == 1);
        ASSERT_TRUE(rig.controller->Update(1.0));
        results[path] = rig.Vertices();
    }
    for (int i = 0; i < 16; ++i)
    {
        for (int c = 0; c < 3; ++c)
        {
            const float scalar = results[0][i][c];
            // Scalar and 4-wide results must agree to a relative 1e-5, with an absolute 1e-5 for
            // values smaller than 1.
            EXPECT_NEAR(results[1][i][c], scalar, 1e-5f * std::max(1.0f, std::fabs(scalar))) << i << ", " << c;
        }
    }
}

TEST(ShadowMeshTest, TheLightShinesAlongItsWorldFrame)
{
    // A light whose parent turns its local direction (0, 0, -1) straight down, and
    // a point light placed through its parent.
    SmartPointer<Node> turn(new Node);
    // Rotating by -pi/2 about x turns the local direction (0, 0, -1) into (0, -1, 0), and the
    // translation puts the point light at (0, 20, 0).
    turn->mLocal.SetRotate(Matrix3f::FromAxisAngle(Vector3f(1, 0, 0), -Mathf::HALF_PI));
    turn->mLocal.SetTranslate(Vector3f(0, 20, 0));
    SmartPointer<Light> directional(new Light(Light::LT_DIRECTIONAL));
    SmartPointer<Light> point(new Light(Light::LT_POINT));
    turn->AttachChild(directional);
    turn->AttachChild(point);
    turn->UpdateGeometricState(0.0, true);
    ExpectShadowVector(directional->GetDirection(), Vector3f(0, -1, 0), 1e-6f, "the world direction");

    for (Light* light : {directional.Get(), point.Get()})
    {
        // The reference (5, 5, 0) lies at the vertices' height of 5 above flat ground at 0, so
        // each vertex falls 5.
        ShadowRig rig({{2, 5, 0}, {2, 5, 1}, {3, 5, 1}}, 3, Vector3f(5, 5, 0));
        rig.controller->mLight = light;
        ASSERT_TRUE(rig.controller->Update(1.0));
        const std::vector<Vector3f> shadow = rig.Vertices();
        // Straight down keeps x; the point light at (0, 20, 0) shines along
        // (5, -15, 0), from itself to the reference point, which moves every
        // vertex 5 up by 5/3 in x.
        const float shift = light == directional.Get() ? 0.0f : 5.0f / 3.0f;
        EXPECT_NEAR(shadow[0].x, 2.0f + shift, 1e-4f);
        EXPECT_NEAR(shadow[2].x, 3.0f + shift, 1e-4f);
        EXPECT_NEAR(shadow[2].z, 1.0f, 1e-4f);
    }
}

TEST(ShadowMeshTest, NamingAttachingAndDefaults)
{
    SmartPointer<ShadowMesh> mesh(new ShadowMesh);
    mesh->SetName("lone");
    EXPECT_EQ(std::string(mesh->GetName().GetText()), "lone");
    SmartPointer<ShadowMeshController> controller(new ShadowMeshController);
    SmartPointer<CountingController> second(new CountingController);
    mesh->AttachController(controller);
    mesh->AttachController(second);
    // Renaming the mesh gives its first controller the mesh's name with "_controller"; here the
    // second controller keeps an empty name.
    mesh->SetName("car");
    EXPECT_EQ(std::string(controller->GetName().GetText()), "car_controller");
    EXPECT_EQ(std::string(second->GetName().GetText()), "");
    EXPECT_EQ(mesh->mReference.mQueryArgument, nullptr);

    // Attaching zeroes the mesh's vertices.
    SmartPointer<TriMesh> box = Source(BoxCorners(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    SmartPointer<ShadowMeshController> attached(new ShadowMeshController);
    // Attaching a ShadowMeshController, even to a plain TriMesh, clears that mesh's vertices.
    box->AttachController(attached);
    for (int i = 0; i < 8; ++i)
    {
        ExpectShadowVector(box->mVertices->GetData()[i], Vector3f(0, 0, 0), 0.0f, std::to_string(i));
    }
}

// The answers hold their own references: they outlive the fields they came from.
TEST(ShadowMeshTest, TheMeshesAnswerTheirReferences)
{
    SmartPointer<TriMesh> object = Source(BoxCorners(Vector3f(1, 2, 3), Vector3f(1, 1, 1)));
    object->SetName("object");
    SmartPointer<Node> anchor(new Node);
    anchor->SetName("anchor");
    SmartPointer<ShadowMesh> shadow(new ShadowMesh);
    shadow->mReference.mMesh = object.Get();
    SmartPointer<LShadowMesh> lockable(new LShadowMesh);
    lockable->mReference.mMesh = object.Get();
    lockable->mReference.mNode = anchor.Get();
    EXPECT_EQ(shadow->GetReferenceMesh().Get(), object.Get());
    EXPECT_EQ(lockable->GetReferenceMesh().Get(), object.Get());

    const SmartPointer<Geometry> mesh = shadow->GetReferenceMesh();
    const SmartPointer<Spatial> node = lockable->GetReferenceNode();
    shadow->mReference.mMesh = nullptr;
    lockable->mReference.mMesh = nullptr;
    lockable->mReference.mNode = nullptr;
    // The fields and local pointers are cleared, so only the returned smart pointers keep the
    // object and the anchor alive, and their names still read back.
    object = nullptr;
    anchor = nullptr;
    EXPECT_EQ(std::string(mesh->GetName().GetText()), "object");
    EXPECT_EQ(std::string(node->GetName().GetText()), "anchor");
    EXPECT_EQ(lockable->GetReferenceNode().Get(), nullptr);
}

TEST(ShadowMeshTest, TheRecordsAndSizes)
{
    // A light, a source geometry, a shadow mesh and a controller naming the light,
    // the source, the light again (not a geometry) and an unknown id, with a
    // ground-query word of 77.
    ShadowRig rig(BoxCorners(Vector3f(0, 5, 0), Vector3f(1, 1, 1)), 8, Vector3f(0, 4, 0));
    // The reference mesh is the source and the node is cleared, so the saved mesh names the source
    // and no node.
    rig.mesh->mReference.mMesh = rig.source.Get();
    rig.mesh->mReference.mNode = nullptr;
    rig.controller->SetName("maker");
    const Bytes saved = Save(rig.mesh);
    ASSERT_FALSE(saved.empty());
    // The controller's own fields start after the name "maker", a 4-byte word and the 41
    // Controller bytes: the light id, a source count of 1, the source id and a ground-query word
    // of 0.
    const std::size_t own = AfterName(saved, "maker") + 4 + 41;
    const std::int32_t light = ReadInt(saved, own);
    EXPECT_NE(light, 0);
    EXPECT_EQ(ReadInt(saved, own + 4), 1);
    const std::int32_t source = ReadInt(saved, own + 8);
    EXPECT_NE(source, 0);
    EXPECT_EQ(ReadInt(saved, own + 12), 0) << "the ground query";

    Bytes patched(saved.begin(), saved.begin() + static_cast<std::ptrdiff_t>(own + 4));
    // Rewrites the count as 3, the ids as source, light and an unknown 12345, and the ground-query
    // word as 77; each value is written as four bytes, low byte first.
    for (std::int32_t value : {3, source, light, 12345, 77})
    {
        for (int b = 0; b < 4; ++b)
        {
            patched.push_back(static_cast<char>(static_cast<std::uint32_t>(value) >> (8 * b)));
        }
    }
    patched.insert(patched.end(), saved.begin() + static_cast<std::ptrdiff_t>(own + 16), saved.end());
    const SmartPointer<ShadowMesh> loaded = LoadAs<ShadowMesh>(patched);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_NE(loaded->mReference.mMesh.Get(), nullptr);
    EXPECT_EQ(loaded->mReference.mNode.Get(), nullptr);
    auto* controller = DynamicCast<ShadowMeshController>(loaded->GetController(0));
    ASSERT_NE(controller, nullptr);
    // Only the source is kept, because the light is not a geometry and 12345 names no object; the
    // one remaining source is the same object the mesh refers to.
    ASSERT_EQ(controller->GetSourceQuantity(), 1);
    EXPECT_EQ(controller->GetSource(0), loaded->mReference.mMesh.Get());
    ASSERT_NE(controller->mLight.Get(), nullptr);
    EXPECT_EQ(controller->mLight->mType, Light::LT_DIRECTIONAL);
    // Controller: Object 5 + 61, 52; own 40. Disk: Object 5 + 24 + 12, SceneObject
    // 4, Controller 41, own 12 + 4 per source.
    EXPECT_EQ(controller->GetMemorySize(), 66 + 52 + 40);
    EXPECT_EQ(controller->GetDiskSize(StreamVersion()), 41 + 4 + 41 + 12 + 4);
    // Saving the loaded mesh gives back the original bytes, with a count of 1 and a ground-query
    // word of 0, so the 77 that was read is not written again.
    EXPECT_EQ(Save(loaded), saved);

    SmartPointer<TriMesh> plain(new TriMesh);
    SmartPointer<ShadowMesh> shadow(new ShadowMesh);
    // A ShadowMesh adds 12 bytes of memory and 8 disk bytes to a TriMesh, plus the 3 extra
    // characters of its longer type name.
    EXPECT_EQ(shadow->GetMemorySize(), plain->GetMemorySize() + 12);
    EXPECT_EQ(shadow->GetDiskSize(StreamVersion()), plain->GetDiskSize(StreamVersion()) + 8 +
        static_cast<int>(std::string("Wm3.ShadowMesh").size() - std::string("Wm3.TriMesh").size()));
}

TEST(ShadowMeshTest, TheLockableShadowMeshLeavesItsBoundToItsController)
{
    SmartPointer<LShadowMesh> mesh(new LShadowMesh);
    mesh->mModelBound->SetCenter(Vector3f(5, 5, 5));
    mesh->mModelBound->SetRadius(2.0f);
    // UpdateModelState leaves the bound set by hand untouched: centre 5 and radius 2.
    mesh->UpdateModelState(true);
    EXPECT_EQ(mesh->mModelBound->GetCenter().x, 5.0f);
    EXPECT_EQ(mesh->mModelBound->GetRadius(), 2.0f);

    SmartPointer<CountingController> controller(new CountingController);
    mesh->AttachController(controller);
    mesh->SetName("wheel");
    EXPECT_EQ(std::string(controller->GetName().GetText()), "wheel_controller");
    EXPECT_EQ(mesh->mReference.mQueryArgument, nullptr);

    SmartPointer<LMesh> plain(new LMesh);
    // The comparison mesh also gets one controller, so only the shadow fields and the type name
    // differ between the two.
    plain->AttachController(SmartPointer<CountingController>(new CountingController));
    EXPECT_EQ(mesh->GetMemorySize() - 5, plain->GetMemorySize() + 12);
    EXPECT_EQ(mesh->GetDiskSize(StreamVersion()), plain->GetDiskSize(StreamVersion()) + 5 + 8 +
        static_cast<int>(std::string("Wm3.LShadowMesh").size() - std::string("Wm3.LMesh").size()));
}
