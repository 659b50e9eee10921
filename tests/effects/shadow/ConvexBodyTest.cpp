/*
 * Tests `ConvexBody`, a convex body kept as a list of polygon faces. It builds a body from the
 * eight corners of a box, clips polygons and whole bodies by planes and boxes, and closes each cut
 * with a cap made from the clipped edges. Planes are given as a, b, c, d, and the clips keep
 * points with a·x + b·y + c·z ≤ d. `FlattenBody` collects a body's points; the `Flattened` helper
 * seeds the list with a marker point to show that the list is replaced, not appended to. The last
 * tests cover building a cap directly from edges and the tolerance of approximate equality.
 */
#include "effects/shadow/ConvexBody.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Wm3;
using Face = ConvexBody::Polygon;

namespace
{

// Used for points that come out of clipping arithmetic, where exact equality could fail by
// rounding.
bool SamePoint(const Vector3d& a, const Vector3d& b)
{
    return (a - b).Length() < 1e-9;
}

// Checks the count first; a size mismatch ends the comparison before any point is indexed.
void ExpectPolygon(const Face& actual, const Face& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_TRUE(SamePoint(actual[i], expected[i]))
            << i << ": (" << actual[i].x << ", " << actual[i].y << ", " << actual[i].z << ")";
    }
}

// The square [-1, 1]^2 in z = 0, counter-clockwise from (-1, -1).
const Face gsFlatSquare = {Vector3d(-1, -1, 0), Vector3d(1, -1, 0), Vector3d(1, 1, 0), Vector3d(-1, 1, 0)};
// Keeps x <= 0.
const ConvexBody::Plane gsLeftHalf = {1, 0, 0, 0};

ConvexBody UnitCube()
{
    ConvexBody cube;
    cube.SetCorners(ConvexBody::BoxCorners({Vector3d(-1, -1, -1), Vector3d(1, 1, 1)}));
    return cube;
}

Face Flattened(const ConvexBody& body)
{
    // (9, 9, 9) lies outside every body tested, so if it were still in the result after
    // `FlattenBody` the x checks would fail.
    Face points{Vector3d(9, 9, 9)};
    body.FlattenBody(points);
    return points;
}

}

TEST(ConvexBodyTest, CornersFacesAndPlanesOfABox)
{
    // Corners 0 to 3 trace the low-z face, going around it counter-clockwise when seen from +z,
    // and corners 4 to 7 repeat that order at high z.
    const auto corners = ConvexBody::BoxCorners({Vector3d(1, 2, 3), Vector3d(4, 5, 6)});
    ExpectPolygon(Face(corners.begin(), corners.end()),
        {Vector3d(1, 2, 3), Vector3d(4, 2, 3), Vector3d(4, 5, 3), Vector3d(1, 5, 3), Vector3d(1, 2, 6),
            Vector3d(4, 2, 6), Vector3d(4, 5, 6), Vector3d(1, 5, 6)});
    ConvexBody body;
    body.SetCorners(corners);
    ASSERT_EQ(body.mPolygons.size(), 6u);
    // Each face's corner indices in the order `SetCorners` builds them: low z, high z, low x, high
    // x, low y, high y.
    const int faces[6][4] = {{0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    for (int f = 0; f < 6; ++f)
    {
        SCOPED_TRACE(f);
        ExpectPolygon(body.mPolygons[f],
            {corners[faces[f][0]], corners[faces[f][1]], corners[faces[f][2]], corners[faces[f][3]]});
    }

    // Signed constants: the lower x plane of a box from x = 5 lies at x = 5.
    const auto planes = ConvexBody::MakeBoxPlanes({Vector3d(5, -2, 1), Vector3d(7, 3, 4)});
    // Plane order is low y, high y, low x, high x, low z, high z, with outward normals. So the
    // low-x plane -x ≤ -5 is stored as (-1, 0, 0, -5).
    const double expected[6][4] = {{0, -1, 0, 2}, {0, 1, 0, 3}, {-1, 0, 0, -5}, {1, 0, 0, 7}, {0, 0, -1, -1},
        {0, 0, 1, 4}};
    for (int p = 0; p < 6; ++p)
    {
        SCOPED_TRACE(p);
        EXPECT_EQ(planes[p].a, expected[p][0]);
        EXPECT_EQ(planes[p].b, expected[p][1]);
        EXPECT_EQ(planes[p].c, expected[p][2]);
        EXPECT_EQ(planes[p].d, expected[p][3]);
    }
}

TEST(ConvexBodyTest, ClippingAPolygon)
{
    const struct
    {
        const char* name;
        Face polygon;
        ConvexBody::Plane plane;
        Face output;
        Face edge;
    } cases[] = {
        {"across", gsFlatSquare, gsLeftHalf,
            {Vector3d(0, -1, 0), Vector3d(0, 1, 0), Vector3d(-1, 1, 0), Vector3d(-1, -1, 0)},
            {Vector3d(0, -1, 0), Vector3d(0, 1, 0)}},
        {"wholly inside", gsFlatSquare, {1, 0, 0, 5},
            {gsFlatSquare[1], gsFlatSquare[2], gsFlatSquare[3], gsFlatSquare[0]}, {}},
        {"wholly outside", gsFlatSquare, {-1, 0, 0, -5}, {}, {}},
        {"two points", {gsFlatSquare[0], gsFlatSquare[1]}, gsLeftHalf, {}, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Face output;
        Face edge;
        ConvexBody::ClipPolygonByPlane(c.polygon, c.plane, output, edge);
        ExpectPolygon(output, c.output);
        ExpectPolygon(edge, c.edge);
    }
    Vector3d point;
    // A segment lying in the plane counts as no intersection.
    EXPECT_FALSE(ConvexBody::IntersectSegmentPlane(Vector3d(0, 1, 0), Vector3d(0, -1, 0), gsLeftHalf, point))
        << "along the plane";
    // A segment that stops before the plane has no intersection.
    EXPECT_FALSE(ConvexBody::IntersectSegmentPlane(Vector3d(3, 0, 0), Vector3d(2, 0, 0), gsLeftHalf, point))
        << "short of it";
}

TEST(ConvexBodyTest, ClippingABodyClosesTheCut)
{
    ConvexBody cube = UnitCube();
    cube.ClipBodyByPlane(gsLeftHalf);
    // The +x face goes with its edge; the others are cut or kept; the cap closes.
    ASSERT_EQ(cube.mPolygons.size(), 6u);
    const Face& cap = cube.mPolygons.back();
    ASSERT_EQ(cap.size(), 4u);
    for (const Vector3d& point : Flattened(cube))
    {
        EXPECT_LE(point.x, 0.0);
    }
    for (const Vector3d& point : cap)
    {
        // The cap lies on x = 0 and its four corners are the cube's corners there, with y and z
        // each ±1.
        EXPECT_EQ(point.x, 0.0);
        EXPECT_EQ(std::abs(point.y), 1.0);
        EXPECT_EQ(std::abs(point.z), 1.0);
    }

    // A plane the body does not reach leaves it as it was, without a cap.
    ConvexBody untouched = UnitCube();
    untouched.ClipBodyByPlane({1, 0, 0, 5});
    EXPECT_EQ(untouched.mPolygons.size(), 6u);
    // A box around it as well.
    untouched.ClipBodyByBox({Vector3d(-2, -2, -2), Vector3d(2, 2, 2)});
    EXPECT_EQ(untouched.mPolygons.size(), 6u);
    // A box off the origin cuts at its own faces.
    ConvexBody cut = UnitCube();
    // Only the box's low-x face at x = 0.5 reaches the cube, so every point left has x ≥ 0.5.
    cut.ClipBodyByBox({Vector3d(0.5, -3, -3), Vector3d(3, 3, 3)});
    for (const Vector3d& point : Flattened(cut))
    {
        EXPECT_GE(point.x, 0.5);
    }
}

TEST(ConvexBodyTest, ABodySetAndClippedAgainKeepsNothingOfItsLastClip)
{
    // A box cutting through three faces leaves a seven-faced body; set again and
    // cut elsewhere, the body is what a fresh one makes of the same cut.
    const ConvexBody::Box corner{Vector3d(0, 0, 0), Vector3d(3, 3, 3)};
    const ConvexBody::Box slab{Vector3d(-3, -0.5, -3), Vector3d(3, 0.5, 3)};
    ConvexBody reused = UnitCube();
    reused.ClipBodyByBox(corner);
    // `SetCorners` must throw away the seven faces left by the corner cut; otherwise the slab cut
    // would act on the old shape.
    reused.SetCorners(ConvexBody::BoxCorners({Vector3d(-1, -1, -1), Vector3d(1, 1, 1)}));
    reused.ClipBodyByBox(slab);
    ConvexBody fresh = UnitCube();
    fresh.ClipBodyByBox(slab);
    ASSERT_EQ(reused.mPolygons.size(), fresh.mPolygons.size());
    for (std::size_t f = 0; f < fresh.mPolygons.size(); ++f)
    {
        SCOPED_TRACE(f);
        ExpectPolygon(reused.mPolygons[f], fresh.mPolygons[f]);
    }
    EXPECT_EQ(Flattened(reused).size(), Flattened(fresh).size()) << "the points given are replaced";
}

TEST(ConvexBodyTest, TheCapChainsTheEdgesFromTheLast)
{
    const Vector3d a(0, 0, 0);
    const Vector3d b(1, 0, 0);
    const Vector3d c(1, 1, 0);
    const Vector3d d(0, 1, 0);
    // Shared points match within 0.001; an empty entry (a face wholly inside) and
    // reversed edges are passed over or followed.
    const Vector3d nearB(1.0005, 0, 0);
    ConvexBody body;
    // The empty entries stand for faces lying wholly inside. The chain starts from the last
    // non-empty edge {c, d} and follows shared points, turning edges around as needed.
    body.CloseBody({{a, b}, {}, {c, nearB}, {d, a}, {c, d}, {}});
    ASSERT_EQ(body.mPolygons.size(), 1u);
    // From {c, d} it goes to {d, a}, then {a, b}, then reaches {c, nearB} through nearB ≈ b and
    // closes at c, giving c, d, a, b.
    ExpectPolygon(body.mPolygons[0], {c, d, a, b});

    const struct
    {
        const char* name;
        std::vector<Face> edges;
    } nothing[] = {
        {"two edges", {{a, b}, {b, c}}},
        {"two edges once the trailing entries go", {{a, b}, {b, c}, {c}, {}}},
    };
    for (const auto& n : nothing)
    {
        SCOPED_TRACE(n.name);
        ConvexBody open;
        // Two edges make no closed cap. A one-point entry and empty entries at the end are dropped
        // first, so they do not count as edges.
        open.CloseBody(n.edges);
        EXPECT_TRUE(open.mPolygons.empty());
    }
}

TEST(ConvexBodyTest, ApproximateEquality)
{
    // A zero tolerance still accepts exact equality.
    EXPECT_TRUE(ConvexBody::ApproxEqual(2.0, 2.0, 0.0));
    // Within magnitude 1 the tolerance is absolute: a difference of 0.001 passes and 0.0011 fails.
    EXPECT_TRUE(ConvexBody::ApproxEqual(0.0, 0.001, 0.001));
    EXPECT_FALSE(ConvexBody::ApproxEqual(0.0, 0.0011, 0.001));
    // Relative to a's size beyond 1.
    EXPECT_TRUE(ConvexBody::ApproxEqual(1000.0, 1000.9, 0.001));
    EXPECT_FALSE(ConvexBody::ApproxEqual(1000.0, 1001.1, 0.001));
}
