#pragma once

#include "foundation/math/Vector3d.h"

#include <array>
#include <vector>

namespace Wm3
{

// A convex polyhedron as its faces, each a polygon whose points run around its
// boundary, in double precision: the view frustum clipped by the scene's box when
// a shadow map's light volume is fitted. Clipping by a plane keeps what lies
// inside it and closes the cut with a cap.
class ConvexBody
{
public:
    using Polygon = std::vector<Vector3d>;

    // A point p lies outside when a px + b py + c pz - d > 0.
    struct Plane
    {
        double a;
        double b;
        double c;
        double d;
    };

    struct Box
    {
        Vector3d mMin;
        Vector3d mMax;
    };

    // The corners 0 (min x, min y, min z), 1 (max, min, min), 2 (max, max, min),
    // 3 (min, max, min), then 4 to 7 the same at max z.
    static std::array<Vector3d, 8> BoxCorners(const Box& box);
    // The box's six planes, facing out, in the order -y, +y, -x, +x, -z, +z:
    // exact for every box (d is -min for the lower planes and max for the upper).
    static std::array<Plane, 6> MakeBoxPlanes(const Box& box);

    // Where the segment from r to s crosses the plane; false when it runs along the
    // plane or does not reach it.
    static bool IntersectSegmentPlane(const Vector3d& s, const Vector3d& r, const Plane& plane, Vector3d& point);
    // The part of the polygon inside the plane into output; the points where its
    // boundary crosses the plane are appended to the edge as well. Nothing for a
    // polygon of fewer than three points.
    static void ClipPolygonByPlane(const Polygon& polygon, const Plane& plane, Polygon& output, Polygon& edge);
    // True when a equals b or b lies within max(eps, |a| eps) of a.
    static bool ApproxEqual(double a, double b, double eps);
    static bool ApproxEqualVector(const Vector3d& a, const Vector3d& b, double eps);

    // The body becomes the faces (0 1 2 3), (7 6 5 4), (0 3 7 4), (1 5 6 2),
    // (4 5 1 0), (6 7 3 2) of eight corners in BoxCorners' order.
    void SetCorners(const std::array<Vector3d, 8>& corners);
    // Clips every face; a face wholly outside goes, a face wholly inside stays and
    // adds no edge. Then the cap of the cut edges closes the body.
    void ClipBodyByPlane(const Plane& plane);
    // By each of MakeBoxPlanes in turn.
    void ClipBodyByBox(const Box& box);
    // Appends the cap that chains the two-point edges, starting from the last edge
    // and following shared points (within 0.001); nothing from fewer than three.
    void CloseBody(std::vector<Polygon> edges);
    // Every point of every face, face by face, in place of the points given.
    void FlattenBody(Polygon& points) const;

    std::vector<Polygon> mPolygons;

private:
    // A cleared polygon appended to the list, one of the spare ones when there is.
    Polygon& AppendPolygon(std::vector<Polygon>& list);
    // The list's last polygon, or all of them, go to the spare ones.
    void DropLastPolygon(std::vector<Polygon>& list);
    void DropPolygons(std::vector<Polygon>& list);
    // CloseBody on the edges of the working list.
    void CloseEdges();

    // The working lists of a clip and the polygons they left, kept with their
    // storage: a body set and clipped again and again allocates nothing once they
    // have grown (the shadow map's fit runs every frame).
    std::vector<Polygon> mClipped;
    std::vector<Polygon> mEdges;
    std::vector<Polygon> mSpare;
};

}
