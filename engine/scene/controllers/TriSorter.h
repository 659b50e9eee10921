#pragma once

#include "foundation/object/SmartPointer.h"
#include "foundation/resource/Controller.h"

namespace Wm3
{

class FloatArray;
class IntArray;
class LockableGeometry;
class Transformation;
class Vector3f;
class Vector3fArray;

// A controller that orders its geometry's triangles by their distance from the
// camera just before each draw, active or not: farthest first by default, nearest
// first when ascending, so that transparent geometry is drawn back to front. The
// distance of a vertex is measured along the camera's view direction in model
// space; each triangle is first turned, keeping its winding, so that its nearest
// (ascending) or farthest vertex comes first, and that vertex's distance is the
// triangle's key. A Geometry's own index array is sorted in place; a
// LockableGeometry's positions and indices are copied at the first draw (16-bit
// indices read as such) and the sorted copy is written back to its index
// interface at every draw, so later changes of its positions are not seen.
//
// The positions, the triangle list and the distances are taken at the first draw
// and kept; an access the interfaces refuse leaves its array to the next draw.
// Indices that name no vertex are logged and nothing is sorted.
//
// Record: the Controller part. Class attributes: "IsAscending", "Vertices",
// "Indices", "Distances".
class TriSorter : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static void DeclareAttributes();

    TriSorter();
    ~TriSorter() override;

    bool IsAscending() const { return mAscending; }
    void SetAscending(bool ascending) { mAscending = ascending; }
    // Null until the first draw (or when the object held none).
    Vector3fArray* GetVertices() const;
    IntArray* GetIndices() const;
    FloatArray* GetDistances() const;

    // Sorts whatever the active flag says; true.
    bool PrepareForDraw(Camera* camera) override;

    // Sorts the first triangleCount triangles of the list by the distance of each
    // one's first vertex: nearest first when ascending, farthest first otherwise.
    // Triangles of distinct keys come out in key order; those of equal keys in no
    // particular order. The pivot is the median of the first, middle and last keys,
    // equal keys gather about it, and only the smaller side is recursed into, so
    // sorted, reversed and uniform lists take n log n steps and log n of stack.
    static void SortTriangles(int* indices, int triangleCount, const float* distances, bool ascending);

    // Controller's + 16.
    int GetMemorySize() const override;

private:
    // Takes the arrays on the first call, checks the indices, computes the
    // distances and turns the triangles; false when there is nothing to sort.
    bool Prepare(Camera* camera);
    // The geometry's positions and list, or copies of the lockable geometry's;
    // false for another object or while one is missing.
    bool AcquireArrays();
    void CopyPositions(const LockableGeometry& lockable);
    void CopyIndices(const LockableGeometry& lockable);
    // The sorted list into a lockable geometry's index interface.
    void WriteIndices();
    bool IndicesNameVertices() const;
    void ComputeDistances(const Transformation& world, const Camera& camera);
    void RotateTriangles();

    bool mAscending = false;
    // Object references, as reflection binds them.
    SmartPointer<Object> mVertices;
    SmartPointer<Object> mIndices;
    SmartPointer<Object> mDistances;
};

}

WM3_REGISTER_CLASS(Wm3::TriSorter);
