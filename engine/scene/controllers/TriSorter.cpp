/*
 * Reorders a geometry's triangle index list by view distance before each draw. PrepareForDraw
 * calls Prepare, which takes the three arrays once, checks every full triangle's indices, computes
 * a distance per vertex along the view axis and turns each triangle so its deciding vertex leads.
 * SortTriangles then orders the triangles by that vertex's distance with a three-way quicksort
 * over TriangleList, and a lockable geometry gets the sorted copy through WriteIndices. The arrays
 * stay in the three object references between draws; only the distances and the order are computed
 * again.
 */
#include "scene/controllers/TriSorter.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/reflection/AttributeBool.h"
#include "foundation/reflection/AttributeObject.h"
#include "foundation/reflection/ClassAttributeDeclaration.h"
#include "foundation/resource/FloatArray.h"
#include "foundation/resource/IntArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/camera/Camera.h"
#include "scene/geometry/Geometry.h"
#include "scene/geometry/LockableGeometry.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/VertexAccess.h"
#include "scene/vertexdata/VertexDeclaration.h"
#include "scene/vertexdata/VertexInterface.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(TriSorter, Controller, "Wm3.TriSorter");
WM3_IMPLEMENT_FACTORY(TriSorter);

namespace
{

// Positions: semantic 0.
constexpr int POSITION_SEMANTIC = 0;

// Orders passed as Before: Nearer puts smaller distances first (ascending), Farther larger ones.
struct Nearer
{
    bool operator()(float a, float b) const { return a < b; }
};

struct Farther
{
    bool operator()(float a, float b) const { return a > b; }
};

// The triangles of an index list and the key of each: its first vertex's distance.
class TriangleList
{
public:
    TriangleList(int* indices, const float* distances) : mIndices(indices), mDistances(distances) {}

    // Reads the distance array at the triangle's first index, so indices must stay within it, as
    // IndicesNameVertices checks.
    float Key(int t) const { return mDistances[mIndices[3 * t]]; }
    void Swap(int a, int b) const
    {
        std::swap(mIndices[3 * a], mIndices[3 * b]);
        std::swap(mIndices[3 * a + 1], mIndices[3 * b + 1]);
        std::swap(mIndices[3 * a + 2], mIndices[3 * b + 2]);
    }
    // Swaps the count triangles from a with those from b.
    void SwapRuns(int a, int b, int count) const
    {
        for (int k = 0; k < count; ++k)
        {
            Swap(a + k, b + k);
        }
    }
    // Triangle t moves to place to, those from to on move up by one.
    void MoveDown(int t, int to) const
    {
        const int moved[3] = {mIndices[3 * t], mIndices[3 * t + 1], mIndices[3 * t + 2]};
        // The regions overlap, hence memmove; requires to <= t. With t = 5 and to = 2, triangles 2
        // to 4 shift to 3 to 5 and the saved triangle 5 lands at 2.
        std::memmove(mIndices + 3 * to + 3, mIndices + 3 * to, sizeof(int) * 3 * static_cast<std::size_t>(t - to));
        std::memcpy(mIndices + 3 * to, moved, sizeof(moved));
    }

private:
    int* mIndices;
    const float* mDistances;
};

// Below this many triangles a range is sorted by insertion.
constexpr int SHORT_RANGE = 16;

template <class Before>
float MedianOfThree(float a, float b, float c, Before before)
{
    // After this swap a does not come after b; if c comes before b, the median is whichever of a
    // and c comes later. Keys 3, 1, 2 ascending: a = 1, b = 3, then c = 2 beats b but not a, so 2.
    if (before(b, a))
    {
        std::swap(a, b);
    }
    if (before(c, b))
    {
        b = before(c, a) ? a : c;
    }
    return b;
}

template <class Before>
void InsertionSort(const TriangleList& list, int first, int last, Before before)
{
    for (int t = first + 1; t <= last; ++t)
    {
        const float key = list.Key(t);
        int to = t;
        // Only a strictly earlier key moves past a neighbour, so equal keys keep their relative
        // order within a short range, and each triangle moves once.
        while (to > first && before(key, list.Key(to - 1)))
        {
            --to;
        }
        if (to != t)
        {
            list.MoveDown(t, to);
        }
    }
}

// Triangles [first, last]. Each pass splits the range in three about the pivot:
// keys equal to it are first gathered at both ends while the others are exchanged
// across, then moved to the middle, where they stay.
template <class Before>
void Quicksort(const TriangleList& list, int first, int last, Before before)
{
    // Ranges of at most 16 triangles (last - first under SHORT_RANGE) skip partitioning and go to
    // the insertion sort below.
    while (last - first >= SHORT_RANGE)
    {
        const int middle = first + (last - first) / 2;
        const float pivot = MedianOfThree(list.Key(first), list.Key(middle), list.Key(last), before);
        // [first, lowEqual) equal, [lowEqual, low) before, (high, highEqual] after,
        // (highEqual, last] equal.
        int lowEqual = first;
        int low = first;
        int high = last;
        int highEqual = last;
        for (;;)
        {
            // Advances over keys not after the pivot, parking the equal ones in the front run.
            for (; low <= high && !before(pivot, list.Key(low)); ++low)
            {
                if (!before(list.Key(low), pivot))
                {
                    list.Swap(lowEqual++, low);
                }
            }
            // Retreats over keys not before the pivot, parking the equal ones in the back run.
            for (; high >= low && !before(list.Key(high), pivot); --high)
            {
                if (!before(pivot, list.Key(high)))
                {
                    list.Swap(high, highEqual--);
                }
            }
            if (low > high)
            {
                break;
            }
            list.Swap(low++, high--);
        }
        // Bringing an equal run next to the middle only needs the shorter of it and its
        // neighbouring run swapped: with 2 equal and 5 before keys, 2 triangles trade places.
        const int lowCount = std::min(lowEqual - first, low - lowEqual);
        list.SwapRuns(first, low - lowCount, lowCount);
        const int highCount = std::min(highEqual - high, last - highEqual);
        list.SwapRuns(low, last - highCount + 1, highCount);
        // Bounds of the parts before and after the pivot; the equal keys between them are in their
        // final places.
        const int beforeLast = first + (low - lowEqual) - 1;
        const int afterFirst = last - (highEqual - high) + 1;
        // Recursing into the smaller part and looping on the larger keeps the stack depth
        // logarithmic.
        if (beforeLast - first < last - afterFirst)
        {
            Quicksort(list, first, beforeLast, before);
            first = afterFirst;
        }
        else
        {
            Quicksort(list, afterFirst, last, before);
            last = beforeLast;
        }
    }
    InsertionSort(list, first, last, before);
}

}

void TriSorter::DeclareAttributes()
{
    Rtti& type = ClassType();
    DeclareClassAttribute<AttributeBool, &TriSorter::mAscending>(type, "IsAscending", 0);
    DeclareClassAttribute<AttributeObject, &TriSorter::mVertices>(type, "Vertices", 1);
    DeclareClassAttribute<AttributeObject, &TriSorter::mIndices>(type, "Indices", 2);
    DeclareClassAttribute<AttributeObject, &TriSorter::mDistances>(type, "Distances", 3);
}

TriSorter::TriSorter() = default;

TriSorter::~TriSorter() = default;

Vector3fArray* TriSorter::GetVertices() const
{
    return DynamicCast<Vector3fArray>(mVertices.Get());
}

IntArray* TriSorter::GetIndices() const
{
    return DynamicCast<IntArray>(mIndices.Get());
}

FloatArray* TriSorter::GetDistances() const
{
    return DynamicCast<FloatArray>(mDistances.Get());
}

void TriSorter::SortTriangles(int* indices, int triangleCount, const float* distances, bool ascending)
{
    const TriangleList list(indices, distances);
    if (ascending)
    {
        // Zero or one triangle leaves last at or below first, so nothing is touched.
        Quicksort(list, 0, triangleCount - 1, Nearer());
    }
    else
    {
        Quicksort(list, 0, triangleCount - 1, Farther());
    }
}

bool TriSorter::PrepareForDraw(Camera* camera)
{
    if (Prepare(camera))
    {
        IntArray* indices = GetIndices();
        // Indices beyond the last multiple of three stay where they are.
        SortTriangles(indices->GetData(), indices->GetQuantity() / 3, GetDistances()->GetData(), mAscending);
        // Flags the sorted array as changed whether or not a copy is written back; WriteIndices
        // does nothing for an object that is not a LockableGeometry.
        indices->MarkChanged();
        WriteIndices();
    }
    // Returns true whether or not anything was sorted.
    return true;
}

bool TriSorter::AcquireArrays()
{
    // Checked before the plain Geometry path, so a lockable object works on copies.
    if (const auto* lockable = DynamicCast<LockableGeometry>(GetObject()))
    {
        if (!mVertices)
        {
            // Each copy is tried only while its reference is empty, so a refused access is tried
            // again on the next draw.
            CopyPositions(*lockable);
        }
        if (!mIndices)
        {
            CopyIndices(*lockable);
        }
        return GetVertices() && GetIndices() && GetDistances();
    }
    Geometry* geometry = DynamicCast<Geometry>(GetObject());
    if (!geometry)
    {
        // An empty reference fails without a message; an object of another class is logged at info
        // level each draw.
        if (GetObject())
        {
            LogInfo("TriSorter::Prepare(): '%s' is not a Geometry.", GetObject()->GetName().GetText());
        }
        return false;
    }
    if (!mVertices && geometry->mVertices)
    {
        // The geometry's own arrays are shared, not copied, so sorting changes its index array in
        // place; the distances start zeroed.
        mVertices = geometry->mVertices.Get();
        mDistances = new FloatArray(geometry->mVertices->GetQuantity(),
            new float[static_cast<std::size_t>(geometry->mVertices->GetQuantity())]());
    }
    if (!mIndices)
    {
        mIndices = geometry->mIndices.Get();
    }
    return GetVertices() && GetIndices() && GetDistances();
}

void TriSorter::CopyPositions(const LockableGeometry& lockable)
{
    VertexInterface* vertices = lockable.GetVertexInterface();
    const int quantity = vertices ? vertices->GetMaxQuantity() : 0;
    VertexAccess* access = nullptr;
    if (quantity > 0)
    {
        // Reads every slot up to the interface's maximum through the position semantic.
        access = vertices->GetVertexAccessRange(VertexInterface::READ, POSITION_SEMANTIC, 0, 0, quantity);
    }
    if (!access)
    {
        return;
    }
    // Positions of fewer than three floats give nothing to read.
    if (VertexDeclaration::GetTypeSize(access->mElementType) >= 12)
    {
        auto* positions = new Vector3f[static_cast<std::size_t>(quantity)];
        for (int k = 0; k < quantity; ++k)
        {
            float position[3];
            // Only the first 12 bytes of each element are taken, whatever its size.
            std::memcpy(position, access->GetElement(k), sizeof(position));
            positions[k] = Vector3f(position[0], position[1], position[2]);
        }
        mVertices = new Vector3fArray(quantity, positions);
        // The distances are made only together with copied positions, one zeroed float per vertex.
        mDistances = new FloatArray(quantity, new float[static_cast<std::size_t>(quantity)]());
    }
    // Released whether or not the positions could be read.
    vertices->ReleaseVertexAccess(access);
}

void TriSorter::CopyIndices(const LockableGeometry& lockable)
{
    IndexInterface* indexInterface = lockable.GetIndexInterface();
    const int quantity = indexInterface ? indexInterface->GetMaxQuantity() : 0;
    VertexAccess* access =
        quantity > 0 ? indexInterface->GetIndexAccessRange(IndexInterface::READ, 0, quantity) : nullptr;
    if (!access)
    {
        return;
    }
    auto* indices = new int[static_cast<std::size_t>(quantity)];
    for (int k = 0; k < quantity; ++k)
    {
        indices[k] = access->ReadIndex(k);
    }
    mIndices = new IntArray(quantity, indices);
    indexInterface->ReleaseIndexAccess(access);
}

void TriSorter::WriteIndices()
{
    const auto* lockable = DynamicCast<LockableGeometry>(GetObject());
    IndexInterface* indexInterface = lockable ? lockable->GetIndexInterface() : nullptr;
    const IntArray* sorted = GetIndices();
    // Writes no more than both sides hold: a list of 30 into an interface of 24 slots writes the
    // first 24.
    const int quantity = indexInterface ? std::min(indexInterface->GetMaxQuantity(), sorted->GetQuantity()) : 0;
    VertexAccess* access =
        quantity > 0 ? indexInterface->GetIndexAccessRange(IndexInterface::WRITE, 0, quantity) : nullptr;
    if (!access)
    {
        return;
    }
    for (int k = 0; k < quantity; ++k)
    {
        access->WriteIndex(k, sorted->GetData()[k]);
    }
    indexInterface->ReleaseIndexAccess(access);
}

bool TriSorter::IndicesNameVertices() const
{
    const IntArray& indices = *GetIndices();
    // Checking against the smaller count keeps every distance lookup of RotateTriangles and Key in
    // range.
    const int vertexCount = std::min(GetVertices()->GetQuantity(), GetDistances()->GetQuantity());
    // Only full triangles are checked: 10 indices give 9, matching the 3 triangles sorted.
    const int used = indices.GetQuantity() / 3 * 3;
    for (int i = 0; i < used; ++i)
    {
        const int index = indices.GetData()[i];
        if (index < 0 || index >= vertexCount)
        {
            LogError("TriSorter::Prepare(): index %d at %d of '%s' names none of its %d vertices.", index, i,
                GetObject()->GetName().GetText(), vertexCount);
            return false;
        }
    }
    return true;
}

void TriSorter::ComputeDistances(const Transformation& world, const Camera& camera)
{
    // The camera's location in the object's model space.
    const Vector3f eye = world.ApplyInverse(camera.GetWorldLocation());
    // Transposing the rotation turns the world view axis into model axes, since the inverse of a
    // rotation is its transpose.
    const Matrix3f& rotation = world.GetRotate();
    const Vector3f view = camera.GetWorldAxis(2);
    // The view direction by the transposed world matrix.
    const Vector3f direction(rotation(0, 0) * view.x + rotation(1, 0) * view.y + rotation(2, 0) * view.z,
        rotation(0, 1) * view.x + rotation(1, 1) * view.y + rotation(2, 1) * view.z,
        rotation(0, 2) * view.x + rotation(1, 2) * view.y + rotation(2, 2) * view.z);
    const Vector3f* vertices = GetVertices()->GetData();
    float* distances = GetDistances()->GetData();
    const int count = std::min(GetVertices()->GetQuantity(), GetDistances()->GetQuantity());
    for (int i = 0; i < count; ++i)
    {
        // Signed depth along the view axis, not Euclidean distance: points behind the eye come out
        // negative.
        distances[i] = direction.Dot(vertices[i] - eye);
    }
}

void TriSorter::RotateTriangles()
{
    IntArray& list = *GetIndices();
    const float* distances = GetDistances()->GetData();
    int* indices = list.GetData();
    const int triangles = list.GetQuantity() / 3;
    for (int t = 0; t < triangles; ++t)
    {
        int* triangle = indices + 3 * t;
        int winner = 0;
        // The strict comparison keeps the earliest corner among ties. Ascending distances 5, 2, 7
        // pick corner 1, giving (i1, i2, i0).
        for (int corner = 1; corner < 3; ++corner)
        {
            const float candidate = distances[triangle[corner]];
            const float best = distances[triangle[winner]];
            if (mAscending ? candidate < best : candidate > best)
            {
                winner = corner;
            }
        }
        // (i1, i2, i0) or (i2, i0, i1): the same winding.
        if (winner != 0)
        {
            const int turned[3] = {triangle[winner], triangle[(winner + 1) % 3], triangle[(winner + 2) % 3]};
            triangle[0] = turned[0];
            triangle[1] = turned[1];
            triangle[2] = turned[2];
        }
    }
}

bool TriSorter::Prepare(Camera* camera)
{
    // The arrays must exist and every index must name a vertex before any distance is read.
    if (!camera || !AcquireArrays() || !IndicesNameVertices())
    {
        return false;
    }
    // The cast relies on AcquireArrays having accepted the object as a geometry.
    ComputeDistances(static_cast<Spatial*>(GetObject())->mWorld, *camera);
    // Turning must come before sorting, since the sort's key is each triangle's first vertex.
    RotateTriangles();
    return true;
}

int TriSorter::GetMemorySize() const
{
    return Controller::GetMemorySize() + 16;
}

}
