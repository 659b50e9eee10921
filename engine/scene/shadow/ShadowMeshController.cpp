#include "scene/shadow/ShadowMeshController.h"

#include "foundation/logging/LogChannel.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/profiler/Profiler.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/bounds/BoundingVolume.h"
#include "scene/shadow/GroundQuery.h"
#include "scene/shadow/ShadowMesh.h"

#include <cfloat>
#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ShadowMeshController, Controller, "Wm3.ShadowMeshController");
WM3_IMPLEMENT_FACTORY(ShadowMeshController);

// The ground plane dot(normal, X) + constant = 0 and the step that takes a point
// along the light onto it: X - step (dot(normal, X) + constant).
struct ShadowMeshController::Plane
{
    Vector3f mNormal;
    float mConstant;
    Vector3f mStep;
};

// The projected vertices' range in x and z.
struct ShadowMeshController::Extent
{
    float mMinX = FLT_MAX;
    float mMaxX = -FLT_MAX;
    float mMinZ = FLT_MAX;
    float mMaxZ = -FLT_MAX;
};

namespace
{

using Float4 = float __attribute__((vector_size(16)));

bool IsFinite(const Vector3f& vector)
{
    return std::isfinite(vector.x) && std::isfinite(vector.y) && std::isfinite(vector.z);
}

// The matrix a transformation applies before its translation: R diag(S) in the
// rotation-scale form.
Matrix3f LinearPart(const Transformation& transformation)
{
    const Matrix3f& matrix = transformation.GetRotate();
    return transformation.IsRSMatrix() ? matrix.TimesDiagonal(transformation.GetScale()) : matrix;
}

// The draping cell of a coordinate scaled to 0 .. 3 over the shadow: its grid
// column (or row) and the fraction across it. The far edge reads the last cell
// at fraction 1, and anything not above 0 (no extent, NaN) the first at 0.
void DrapeCell(double scaled, int& cell, float& fraction)
{
    const int last = ShadowMeshController::GRID_SIZE - 2;
    if (!(scaled > 0.0))
    {
        cell = 0;
        fraction = 0.0f;
    }
    else if (scaled >= last + 1)
    {
        cell = last;
        fraction = 1.0f;
    }
    else
    {
        cell = static_cast<int>(scaled);
        fraction = static_cast<float>(scaled - cell);
    }
}

// Where a value lies over a range, scaled to the grid's cells; 0 for no range.
double ScaleOver(float value, float low, float high)
{
    if (!(high > low))
    {
        return 0.0;
    }
    return (static_cast<double>(value) - low) / (static_cast<double>(high) - low) *
        (ShadowMeshController::GRID_SIZE - 1);
}

}

bool ShadowMeshController::Update(double applicationTime)
{
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    if (mSources.GetQuantity() == 0)
    {
        return true;
    }
    const SmartPointer<ShadowMesh> mesh = DynamicCast<ShadowMesh>(GetObject());
    if (!mesh)
    {
        return true;
    }
    Profiler* profiler = mesh->GetProfiler();
    profiler->Begin("ShadowMeshController::Update");
    const bool answer = UpdateShadow(*mesh);
    profiler->End("ShadowMeshController::Update");
    return answer;
}

bool ShadowMeshController::UpdateShadow(ShadowMesh& mesh)
{
    Vector3f reference;
    if (!mesh.mReference.GetPoint(reference) || !mLight || !mGroundQuery)
    {
        return true;
    }
    Vector3f lightDirection;
    switch (mLight->mType)
    {
    case Light::LT_DIRECTIONAL:
    case Light::LT_SPOT:
        lightDirection = mLight->GetDirection();
        break;
    case Light::LT_POINT:
        lightDirection = reference - mLight->GetPosition();
        break;
    default:
        return true;
    }

    Vector3f point, normal;
    if (!FindGround(mesh, reference, lightDirection, point, normal))
    {
        LogInfo("%s: no ground collision", mesh.GetName().GetText());
        LogInfo("  ref %f %f %f", reference.x, reference.y, reference.z);
        return false;
    }
    normal.Normalize();
    if (!IsFinite(point) || !IsFinite(normal))
    {
        return true;
    }
    const Plane plane{normal, -normal.Dot(point), lightDirection / normal.Dot(lightDirection)};
    Vector3f* vertices = mesh.mVertices ? mesh.mVertices->GetData() : nullptr;
    const int capacity = mesh.mVertices ? mesh.mVertices->GetQuantity() : 0;
    Extent extent;
    const int written = mVectorized ? ProjectVectorized(plane, vertices, capacity, extent)
                                    : Project(plane, vertices, capacity, extent);
    if (written > 0)
    {
        Drape(mesh, reference, extent, vertices, written);
        mesh.mVertices->MarkChanged();
    }
    mesh.UpdateModelState(true);
    return true;
}

bool ShadowMeshController::FindGround(const ShadowMesh& mesh, const Vector3f& reference,
    const Vector3f& lightDirection, Vector3f& point, Vector3f& normalSum) const
{
    const float spread = 0.6f * mesh.mWorldBound->GetRadius();
    const Vector3f origins[5] = {reference, reference - Vector3f(spread, 0.0f, 0.0f),
        reference + Vector3f(spread, 0.0f, 0.0f), reference - Vector3f(0.0f, 0.0f, spread),
        reference + Vector3f(0.0f, 0.0f, spread)};
    normalSum = Vector3f(0.0f, 0.0f, 0.0f);
    bool hit = false;
    for (const Vector3f& origin : origins)
    {
        GroundQuery::Hit record;
        if (mGroundQuery->CastRay(record, origin, lightDirection, PLANE_RAY_LENGTH, mesh.mReference.mQueryArgument))
        {
            normalSum += record.mNormal;
            point = record.mPoint;
            hit = true;
        }
    }
    return hit;
}

int ShadowMeshController::Project(const Plane& plane, Vector3f* vertices, int capacity, Extent& extent) const
{
    int written = 0;
    for (int s = 0; s < mSources.GetQuantity(); ++s)
    {
        const Geometry* source = mSources[s];
        if (!source || !source->mVertices)
        {
            continue;
        }
        const Transformation& world = source->mWorld;
        const Vector3f* points = source->mVertices->GetData();
        const int quantity = source->mVertices->GetQuantity();
        for (int i = 0; i < quantity && written < capacity; ++i)
        {
            const Vector3f point = world.IsIdentity() ? points[i] : world.ApplyForward(points[i]);
            const Vector3f projected = point - plane.mStep * (point.Dot(plane.mNormal) + plane.mConstant);
            vertices[written++] = projected;
            extent.mMinX = projected.x < extent.mMinX ? projected.x : extent.mMinX;
            extent.mMaxX = projected.x > extent.mMaxX ? projected.x : extent.mMaxX;
            extent.mMinZ = projected.z < extent.mMinZ ? projected.z : extent.mMinZ;
            extent.mMaxZ = projected.z > extent.mMaxZ ? projected.z : extent.mMaxZ;
        }
    }
    return written;
}

int ShadowMeshController::ProjectVectorized(const Plane& plane, Vector3f* vertices, int capacity,
    Extent& extent) const
{
    const Float4 normal = {plane.mNormal.x, plane.mNormal.y, plane.mNormal.z, 0.0f};
    const Float4 step = {plane.mStep.x, plane.mStep.y, plane.mStep.z, 0.0f};
    Float4 low = {FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX};
    Float4 high = {-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
    int written = 0;
    for (int s = 0; s < mSources.GetQuantity(); ++s)
    {
        const Geometry* source = mSources[s];
        if (!source || !source->mVertices)
        {
            continue;
        }
        // Every transformation is applied, the identity too: M v + T with the
        // matrix's columns and the translation as 4-wide values.
        const Matrix3f matrix = LinearPart(source->mWorld);
        const Vector3f& translate = source->mWorld.GetTranslate();
        const Float4 column0 = {matrix(0, 0), matrix(1, 0), matrix(2, 0), 0.0f};
        const Float4 column1 = {matrix(0, 1), matrix(1, 1), matrix(2, 1), 0.0f};
        const Float4 column2 = {matrix(0, 2), matrix(1, 2), matrix(2, 2), 0.0f};
        const Float4 offset = {translate.x, translate.y, translate.z, 0.0f};
        const Vector3f* points = source->mVertices->GetData();
        const int quantity = source->mVertices->GetQuantity();
        for (int i = 0; i < quantity && written < capacity; ++i)
        {
            const Vector3f& point = points[i];
            const Float4 moved = column0 * point.x + column1 * point.y + column2 * point.z + offset;
            const Float4 product = moved * normal;
            const Float4 projected = moved - step * (product[0] + product[1] + product[2] + plane.mConstant);
            low = projected < low ? projected : low;
            high = projected > high ? projected : high;
            vertices[written++] = Vector3f(projected[0], projected[1], projected[2]);
        }
    }
    extent.mMinX = low[0];
    extent.mMaxX = high[0];
    extent.mMinZ = low[2];
    extent.mMaxZ = high[2];
    return written;
}

void ShadowMeshController::Drape(const ShadowMesh& mesh, const Vector3f& reference, const Extent& extent,
    Vector3f* vertices, int quantity) const
{
    // The heights under the grid's points; a sample whose ray meets nothing that
    // counts as ground takes the height before it, starting at the reference's.
    float heights[GRID_SIZE][GRID_SIZE];
    const float spacingX = (extent.mMaxX - extent.mMinX) / (GRID_SIZE - 1);
    const float spacingZ = (extent.mMaxZ - extent.mMinZ) / (GRID_SIZE - 1);
    float height = reference.y;
    for (int gx = 0; gx < GRID_SIZE; ++gx)
    {
        for (int gz = 0; gz < GRID_SIZE; ++gz)
        {
            const Vector3f origin(extent.mMinX + gx * spacingX, reference.y + HEIGHT_RAY_RISE,
                extent.mMinZ + gz * spacingZ);
            GroundQuery::Hit record;
            if (mGroundQuery->CastRay(record, origin, Vector3f(0.0f, -1.0f, 0.0f), HEIGHT_RAY_LENGTH,
                    mesh.mReference.mQueryArgument) &&
                (!record.mObject || record.mObject->mIsGround))
            {
                height = record.mPoint.y;
            }
            heights[gx][gz] = height;
        }
    }

    for (int v = 0; v < quantity; ++v)
    {
        Vector3f& vertex = vertices[v];
        int i, j;
        float fu, fw;
        DrapeCell(ScaleOver(vertex.x, extent.mMinX, extent.mMaxX), i, fu);
        DrapeCell(ScaleOver(vertex.z, extent.mMinZ, extent.mMaxZ), j, fw);
        const float a = heights[i + 1][j] * fu + heights[i][j] * (1.0f - fu);
        const float b = heights[i][j + 1] * (1.0f - fu) + heights[i + 1][j + 1] * fu;
        vertex.y = a * (1.0f - fw) + b * fw + mHeightOffset;
    }
}

void ShadowMeshController::SetObject(SceneObject* object)
{
    Controller::SetObject(object);
    auto* geometry = DynamicCast<Geometry>(object);
    if (geometry && geometry->mVertices)
    {
        Vector3f* vertices = geometry->mVertices->GetData();
        for (int i = 0; i < geometry->mVertices->GetQuantity(); ++i)
        {
            vertices[i] = Vector3f(0.0f, 0.0f, 0.0f);
        }
        geometry->mVertices->MarkChanged();
    }
}

int ShadowMeshController::GetMemorySize() const
{
    return Controller::GetMemorySize() + 40;
}

void ShadowMeshController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    std::uint32_t light = 0;
    stream.Read4(light);
    record.AddLinkId(light);
    int quantity = 0;
    if (!record.ReadLinkIds(stream, quantity) ||
        !stream.ReserveAllocation(quantity, static_cast<std::int64_t>(sizeof(SmartPointer<Geometry>))))
    {
        return;
    }
    // Emptied at link of whatever does not name a loaded geometry.
    mSources.SetQuantity(quantity);
    std::uint32_t groundQuery = 0;
    stream.Read4(groundQuery);
}

void ShadowMeshController::Link(Stream& stream, LinkRecord& record)
{
    Controller::Link(stream, record);
    mLight = DynamicCast<Light>(stream.FindLinkedObject(record.GetNextLinkId()));
    const int quantity = mSources.GetQuantity();
    mSources.RemoveAll();
    for (int i = 0; i < quantity; ++i)
    {
        if (auto* source = DynamicCast<Geometry>(stream.FindLinkedObject(record.GetNextLinkId())))
        {
            mSources.Append(source);
        }
    }
}

bool ShadowMeshController::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!Controller::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mLight)
    {
        mLight->Register(stream, this, nullptr);
    }
    return true;
}

void ShadowMeshController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.WriteObjectPointer(mLight);
    stream.Write4(static_cast<std::int32_t>(mSources.GetQuantity()));
    for (int i = 0; i < mSources.GetQuantity(); ++i)
    {
        stream.WriteObjectPointer(mSources[i]);
    }
    // The ground query is the application's, not an object of the file.
    stream.Write4(static_cast<std::int32_t>(0));
}

int ShadowMeshController::GetDiskSize(const StreamVersion& version) const
{
    return Controller::GetDiskSize(version) + 12 + 4 * mSources.GetQuantity();
}

}
