/*
 * Clips a convex body, kept as a list of polygon faces, by planes, and closes each cut with a cap
 * face. SetCorners starts the body as the six quads of a box's corners. Each ClipBodyByPlane clips
 * every face, keeps the points on or inside the plane and gathers each face's crossing points as
 * an edge; CloseEdges then chains those edges into the cap. Polygons removed from any list are
 * cleared and kept in mSpare, and AppendPolygon reuses them, so their storage carries over between
 * clips.
 */
#include "effects/shadow/ConvexBody.h"

#include <algorithm>
#include <cmath>

namespace Wm3
{

namespace
{

// Points within this of each other are one point of a cap.
constexpr double SAME_POINT = 0.001;

// Positive when the normal's dot with the point exceeds d; clipping treats that side as outside.
double Side(const ConvexBody::Plane& plane, const Vector3d& point)
{
    return plane.a * point.x + plane.b * point.y + plane.c * point.z - plane.d;
}

// Moves the last two-point edge, searching from the end, that holds a point near
// the given one to the end of the list; false when none does.
bool FindEdgeWithPoint(std::vector<ConvexBody::Polygon>& edges, const Vector3d& point)
{
    for (std::size_t i = edges.size(); i-- > 0;)
    {
        const ConvexBody::Polygon& edge = edges[i];
        if (edge.size() == 2
            && (ConvexBody::ApproxEqualVector(edge[0], point, SAME_POINT)
                || ConvexBody::ApproxEqualVector(edge[1], point, SAME_POINT)))
        {
            // std::rotate keeps the other edges in order while moving edge i to the back, where
            // CloseEdges reads it.
            std::rotate(edges.begin() + static_cast<std::ptrdiff_t>(i),
                edges.begin() + static_cast<std::ptrdiff_t>(i) + 1, edges.end());
            return true;
        }
    }
    return false;
}

}

std::array<Vector3d, 8> ConvexBody::BoxCorners(const Box& box)
{
    const Vector3d& lo = box.mMin;
    const Vector3d& hi = box.mMax;
    return {Vector3d(lo.x, lo.y, lo.z), Vector3d(hi.x, lo.y, lo.z), Vector3d(hi.x, hi.y, lo.z),
        Vector3d(lo.x, hi.y, lo.z), Vector3d(lo.x, lo.y, hi.z), Vector3d(hi.x, lo.y, hi.z),
        Vector3d(hi.x, hi.y, hi.z), Vector3d(lo.x, hi.y, hi.z)};
}

std::array<ConvexBody::Plane, 6> ConvexBody::MakeBoxPlanes(const Box& box)
{
    // Each plane's positive side lies outside the box: for {0,-1,0,-min.y}, Side is min.y - y,
    // which is positive below min.y.
    return {Plane{0, -1, 0, -box.mMin.y}, Plane{0, 1, 0, box.mMax.y}, Plane{-1, 0, 0, -box.mMin.x},
        Plane{1, 0, 0, box.mMax.x}, Plane{0, 0, -1, -box.mMin.z}, Plane{0, 0, 1, box.mMax.z}};
}

bool ConvexBody::IntersectSegmentPlane(const Vector3d& s, const Vector3d& r, const Plane& plane, Vector3d& point)
{
    const Vector3d q = s - r;
    const Vector3d normal(plane.a, plane.b, plane.c);
    const double h = normal.Dot(q);
    if (h == 0.0)
    {
        return false;
    }
    // Traces from r toward s: r=(0,0,0), s=(0,2,0) and the plane y=1 give h=2, t=0.5 and the point
    // (0,1,0). An h of zero means the segment is parallel to the plane.
    const double t = (plane.d - normal.Dot(r)) / h;
    if (t < 0.0 || t > 1.0)
    {
        return false;
    }
    point = r + q * t;
    return true;
}

void ConvexBody::ClipPolygonByPlane(const Polygon& polygon, const Plane& plane, Polygon& output, Polygon& edge)
{
    const std::size_t n = polygon.size();
    if (n < 3)
    {
        return;
    }
    bool outside = Side(plane, polygon[0]) > 0.0;
    for (std::size_t i = 0; i < n; ++i)
    {
        const std::size_t j = (i + 1) % n;
        const bool nextOutside = Side(plane, polygon[j]) > 0.0;
        if (outside != nextOutside)
        {
            Vector3d crossing;
            // Each side change adds the crossing to both the clipped face and the edge, so a
            // convex face cut once gives an edge of two points.
            if (IntersectSegmentPlane(polygon[j], polygon[i], plane, crossing))
            {
                output.push_back(crossing);
                edge.push_back(crossing);
            }
        }
        if (!nextOutside)
        {
            output.push_back(polygon[j]);
        }
        outside = nextOutside;
    }
}

bool ConvexBody::ApproxEqual(double a, double b, double eps)
{
    if (a == b)
    {
        return true;
    }
    // The tolerance grows with a: with eps 0.001, a=1000 allows ±1 and a=0.5 allows ±0.001.
    const double tolerance = std::max(eps, std::fabs(a) * eps);
    return b >= a - tolerance && b <= a + tolerance;
}

bool ConvexBody::ApproxEqualVector(const Vector3d& a, const Vector3d& b, double eps)
{
    return ApproxEqual(a.x, b.x, eps) && ApproxEqual(a.y, b.y, eps) && ApproxEqual(a.z, b.z, eps);
}

void ConvexBody::SetCorners(const std::array<Vector3d, 8>& corners)
{
    static constexpr int FACES[6][4] = {
        {0, 1, 2, 3}, {7, 6, 5, 4}, {0, 3, 7, 4}, {1, 5, 6, 2}, {4, 5, 1, 0}, {6, 7, 3, 2}};
    DropPolygons(mPolygons);
    for (const auto& face : FACES)
    {
        AppendPolygon(mPolygons).assign({corners[face[0]], corners[face[1]], corners[face[2]], corners[face[3]]});
    }
}

void ConvexBody::ClipBodyByPlane(const Plane& plane)
{
    DropPolygons(mClipped);
    DropPolygons(mEdges);
    for (const Polygon& polygon : mPolygons)
    {
        Polygon& output = AppendPolygon(mClipped);
        Polygon& edge = AppendPolygon(mEdges);
        ClipPolygonByPlane(polygon, plane, output, edge);
        // A face wholly outside is dropped together with its edge, keeping mClipped and mEdges
        // index for index.
        if (output.empty())
        {
            DropLastPolygon(mClipped);
            DropLastPolygon(mEdges);
        }
    }
    // The old faces go into mClipped and are recycled at the next clip.
    mPolygons.swap(mClipped);
    CloseEdges();
}

void ConvexBody::ClipBodyByBox(const Box& box)
{
    for (const Plane& plane : MakeBoxPlanes(box))
    {
        ClipBodyByPlane(plane);
    }
}

void ConvexBody::CloseBody(std::vector<Polygon> edges)
{
    DropPolygons(mEdges);
    mEdges.swap(edges);
    CloseEdges();
}

void ConvexBody::CloseEdges()
{
    if (mEdges.size() <= 2)
    {
        return;
    }
    // Only two-point edges can join the cap, so entries of other sizes at the back are dropped
    // first.
    while (!mEdges.empty() && mEdges.back().size() != 2)
    {
        DropLastPolygon(mEdges);
    }
    if (mEdges.size() < 3)
    {
        return;
    }
    Polygon& cap = AppendPolygon(mPolygons);
    cap.assign(mEdges.back().begin(), mEdges.back().end());
    while (true)
    {
        DropLastPolygon(mEdges);
        if (mEdges.empty())
        {
            break;
        }
        if (!FindEdgeWithPoint(mEdges, cap.back()))
        {
            continue;
        }
        const Polygon& next = mEdges.back();
        // Adds the edge's other end, so the cap walks round the cut point by point.
        cap.push_back(ApproxEqualVector(next[0], cap.back(), SAME_POINT) ? next[1] : next[0]);
    }
    // The chain comes back to where it began; the repeat goes.
    cap.pop_back();
}

ConvexBody::Polygon& ConvexBody::AppendPolygon(std::vector<Polygon>& list)
{
    if (mSpare.empty())
    {
        return list.emplace_back();
    }
    list.push_back(std::move(mSpare.back()));
    mSpare.pop_back();
    return list.back();
}

void ConvexBody::DropLastPolygon(std::vector<Polygon>& list)
{
    list.back().clear();
    mSpare.push_back(std::move(list.back()));
    list.pop_back();
}

void ConvexBody::DropPolygons(std::vector<Polygon>& list)
{
    while (!list.empty())
    {
        DropLastPolygon(list);
    }
}

void ConvexBody::FlattenBody(Polygon& points) const
{
    points.clear();
    for (const Polygon& polygon : mPolygons)
    {
        points.insert(points.end(), polygon.begin(), polygon.end());
    }
}

}
