#pragma once

#include "scene/geometry/Geometry.h"
#include "scene/graph/PickRecord.h"

namespace Wm3
{

// The indexed triangle mesh: three vertex indices per triangle; trailing indices
// that make no whole triangle are ignored. It computes smooth vertex normals,
// answers picks per triangle and gives a triangle's world-space corners. A missing
// index array, or indices that name no vertex, are refused: a load drops such an
// array with a line, the renderer draws no mesh whose indices do not fit, and
// normals, picks and corners pass over the triangles such indices would reach.
//
// Record: the Geometry part.
class TriMesh : public Geometry
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // One hit: the triangle's number and the barycentric coordinates of the hit,
    // one per corner in index order.
    class PickRecord : public Wm3::PickRecord
    {
    public:
        PickRecord(TriMesh* intersected, float rayParameter, int triangle, float bary0, float bary1, float bary2);

        int mTriangle;
        float mBary[3];
    };

    TriMesh();
    // With the model bound fitted to the vertices, and with normals when asked
    // (kept in a hardware buffer with hardwareNormals).
    TriMesh(Vector3fArray* vertices, IntArray* indices, bool generateNormals, bool hardwareNormals);

    int GetTriangleQuantity() const;
    // Creates the normals, or replaces them when their usage is not the one asked
    // for, and computes them. Normals that already have the usage asked for stay
    // as they are.
    void GenerateNormals(bool hardware);
    // The corners of triangle i moved by the world transformation; false when the
    // triangle does not exist or its indices name no vertex.
    bool GetWorldTriangle(int i, Vector3f corners[3]) const;

    // Each normal the normalised sum of the face normals of every vertex closer
    // than 0.01 to it; a vertex keeps the face normal of the last triangle that
    // uses it, and one that no triangle uses contributes nothing.
    void UpdateModelNormals() override;
    // Appends a TriMesh::PickRecord per triangle the ray meets, when it meets the
    // world bound.
    void DoPick(const Ray3f& ray, Array<Wm3::PickRecord*>& results) override;

    // Geometry's link; without indices that fit the vertices it logs "TriMesh::Link:
    // '%s' has no indices that fit its vertices" and keeps no index array.
    void Link(Stream& stream, LinkRecord& record) override;

private:
    // The triangle's vertex indices when they name vertices.
    bool GetTriangle(int i, int& a, int& b, int& c) const;
};

}

WM3_REGISTER_CLASS(Wm3::TriMesh);
