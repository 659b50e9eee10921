/*
 * Moves a Polypoint each update: Update runs the Controller's check, turns the application time
 * into a control time t, then shifts the object's local transform by the system speeds and each
 * active vertex and normal by its own speeds. Reallocate sizes the four per-point arrays.
 * SetObject calls it with the geometry's vertex count, and Load calls it with the saved count.
 * Each call resets the system motion and puts every speed at 0 and every axis at (0, 0, 1). Load
 * reads fields in the order Save writes them, so a saved record restores the same system and
 * per-point state.
 */
#include "effects/morph/PointController.h"

#include "effects/geometry/Polypoint.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/resource/Vector3fArray.h"

#include <algorithm>
#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(PointController, Controller, "Wm3.PointController");
WM3_IMPLEMENT_FACTORY(PointController);

namespace
{

// The axis Reallocate gives the system axes and every per-point axis.
constexpr Vector3f UNIT_Z(0.0f, 0.0f, 1.0f);

}

PointController::PointController() = default;

PointController::~PointController() = default;

void PointController::SetObject(SceneObject* object)
{
    Controller::SetObject(object);
    const Geometry* geometry = DynamicCast<Geometry>(object);
    // An object that is not a Geometry, or one without a vertex array, leaves 0 points, so no
    // vertex or normal is moved.
    Reallocate(geometry && geometry->mVertices ? geometry->mVertices->GetQuantity() : 0);
}

void PointController::Reallocate(int quantity)
{
    // The system motion is reset as well, so SetObject discards any system speeds and axes set
    // before it; Load assigns its values only after this call.
    mSystemLinearSpeed = 0.0f;
    mSystemAngularSpeed = 0.0f;
    mSystemLinearAxis = UNIT_Z;
    mSystemAngularAxis = UNIT_Z;
    // A negative count is clamped to 0, so assign never receives a negative size.
    mPointQuantity = std::max(0, quantity);
    mPointLinearSpeeds.assign(mPointQuantity, 0.0f);
    mPointAngularSpeeds.assign(mPointQuantity, 0.0f);
    mPointLinearAxes.assign(mPointQuantity, UNIT_Z);
    mPointAngularAxes.assign(mPointQuantity, UNIT_Z);
}

bool PointController::Update(double applicationTime)
{
    if (!Controller::Update(applicationTime))
    {
        return false;
    }
    // t is the whole control time, not a delta, and each update adds a displacement of speed times
    // t. With speed 2 and t 0.5, every update at that time adds 1 unit along the axis.
    const float t = static_cast<float>(GetControlTime(applicationTime));
    UpdateSystemMotion(t);
    UpdatePointMotion(t);
    return true;
}

void PointController::UpdateSystemMotion(float t)
{
    Spatial* spatial = DynamicCast<Spatial>(GetObject());
    if (!spatial)
    {
        return;
    }
    Transformation& local = spatial->mLocal;
    // The translation moves by speed times t along the axis: speed 4 and t 0.25 give 1 unit.
    local.SetTranslate(local.GetTranslate() + (mSystemLinearSpeed * t) * mSystemLinearAxis);
    const Matrix3f rotation = Matrix3f::FromAxisAngle(mSystemAngularAxis, t * mSystemAngularSpeed);
    // The new turn is multiplied on the left, so it is applied on top of the current rotation.
    local.SetRotate(rotation * local.GetRotate());
}

void PointController::UpdatePointMotion(float t)
{
    Polypoint* points = DynamicCast<Polypoint>(GetObject());
    if (!points || !points->mVertices)
    {
        return;
    }
    Vector3fArray& vertices = *points->mVertices;
    // This bounds the loop by the smallest of the Polypoint's active count, the point count and
    // the vertex count, floored at 0. For example, active 10, points 8 and vertices 12 give 8, so
    // both arrays are indexed in range.
    const int active = std::max(0, std::min({points->mActiveQuantity, mPointQuantity, vertices.GetQuantity()}));
    Vector3f* positions = vertices.GetData();
    for (int i = 0; i < active; ++i)
    {
        positions[i] += (t * mPointLinearSpeeds[i]) * mPointLinearAxes[i];
    }
    // The vertices are marked changed even when no point moved.
    vertices.MarkChanged();

    // Normals are optional: without them the vertices still move, and only the turning is skipped.
    if (!points->mNormals || !points->mNormals->GetData())
    {
        return;
    }
    Vector3fArray& normalArray = *points->mNormals;
    Vector3f* normals = normalArray.GetData();
    // The normal count bounds the loop too, since it can be shorter than the vertex array.
    const int turned = std::min(active, normalArray.GetQuantity());
    for (int i = 0; i < turned; ++i)
    {
        normals[i] = Matrix3f::FromAxisAngle(mPointAngularAxes[i], t * mPointAngularSpeeds[i]).Transform(normals[i]);
        // Renormalized after each turn, so rounding does not let repeated rotations drift from
        // unit length.
        normals[i].Normalize();
    }
    normalArray.MarkChanged();
}

int PointController::GetMemorySize() const
{
    // 32 per point is two floats plus two three-float axes.
    return Controller::GetMemorySize() + 56 + 32 * mPointQuantity;
}

void PointController::Load(Stream& stream, LinkRecord& record)
{
    Controller::Load(stream, record);
    float systemLinearSpeed = 0.0f;
    float systemAngularSpeed = 0.0f;
    float linearAxis[3] = {};
    float angularAxis[3] = {};
    stream.Read4(systemLinearSpeed);
    stream.Read4(systemAngularSpeed);
    stream.ReadFloat3(linearAxis);
    stream.ReadFloat3(angularAxis);
    int quantity = 0;
    // A count the stream rejects returns before Reallocate, so the system values just read are
    // dropped and the previous arrays stay.
    if (!stream.ReadCount(quantity, 32) || !stream.ReserveAllocation(quantity, 32))
    {
        return;
    }
    // Reallocate resets the system fields, so the values read above are assigned after it.
    Reallocate(quantity);
    mSystemLinearSpeed = systemLinearSpeed;
    mSystemAngularSpeed = systemAngularSpeed;
    mSystemLinearAxis = Vector3f(linearAxis[0], linearAxis[1], linearAxis[2]);
    mSystemAngularAxis = Vector3f(angularAxis[0], angularAxis[1], angularAxis[2]);
    if (quantity > 0)
    {
        stream.Read4Array(quantity, mPointLinearSpeeds.data());
        stream.Read4Array(quantity, mPointAngularSpeeds.data());
        // Reallocate sized each vector to the count, so these loops read exactly that many axes.
        for (Vector3f& axis : mPointLinearAxes)
        {
            stream.ReadFloat3(&axis.x);
        }
        for (Vector3f& axis : mPointAngularAxes)
        {
            stream.ReadFloat3(&axis.x);
        }
    }
}

void PointController::Save(Stream& stream) const
{
    Controller::Save(stream);
    stream.Write4(mSystemLinearSpeed);
    stream.Write4(mSystemAngularSpeed);
    stream.WriteFloat3(&mSystemLinearAxis.x);
    stream.WriteFloat3(&mSystemAngularAxis.x);
    // Written as int32 so the count has a fixed width that Load reads back.
    stream.Write4(static_cast<std::int32_t>(mPointQuantity));
    if (mPointQuantity > 0)
    {
        stream.Write4Array(mPointQuantity, mPointLinearSpeeds.data());
        stream.Write4Array(mPointQuantity, mPointAngularSpeeds.data());
        for (const Vector3f& axis : mPointLinearAxes)
        {
            stream.WriteFloat3(&axis.x);
        }
        for (const Vector3f& axis : mPointAngularAxes)
        {
            stream.WriteFloat3(&axis.x);
        }
    }
}

int PointController::GetDiskSize(const StreamVersion& version) const
{
    // 36 is the two speeds, two three-float axes and the int32 count: 8 + 24 + 4.
    return Controller::GetDiskSize(version) + 36 + 32 * mPointQuantity;
}

}
