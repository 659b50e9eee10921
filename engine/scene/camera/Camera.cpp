/*
 * Holds the state that every camera shares: its frame, frustum values, viewport and culling
 * planes. A subclass's OnFrameChange fills the planes from the world frame. The geometric update
 * runs Spatial's update and then OnFrameChange, so the planes follow the world frame at each
 * update. During drawing, IsCulled tests bounds against the active planes and clears bits of the
 * plane-state word, which callers save and restore around each subtree.
 */
#include "scene/camera/Camera.h"

#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/Stream.h"
#include "scene/bounds/BoundingVolume.h"

#include <algorithm>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Camera, Spatial, "Wm3.Camera");
WM3_IMPLEMENT_REGISTRATION(Camera);

namespace
{

// The matrix whose columns are the three vectors.
Matrix3f FromColumns(const Vector3f& c0, const Vector3f& c1, const Vector3f& c2)
{
    return Matrix3f(c0.x, c1.x, c2.x, c0.y, c1.y, c2.y, c0.z, c1.z, c2.z);
}

}

Camera::Camera()
{
    // The planes stay zero until a subclass's OnFrameChange fills them.
    for (Plane3f& plane : mPlanes)
    {
        plane.normal = Vector3f(0.0f, 0.0f, 0.0f);
        plane.constant = 0.0f;
    }
    mLocal.SetTranslate(Vector3f(0.0f, 0.0f, 0.0f));
    mLocal.SetRotate(FromColumns(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 1.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f)));
}

void Camera::SetLocation(const Vector3f& location, bool update)
{
    mLocal.SetTranslate(location);
    if (update)
    {
        OnFrameChange();
    }
}

void Camera::SetAxes(const Vector3f& right, const Vector3f& up, const Vector3f& direction, bool update)
{
    mLocal.SetRotate(FromColumns(right, up, direction));
    if (update)
    {
        OnFrameChange();
    }
}

void Camera::SetFrustum(float left, float right, float bottom, float top, float nearDistance, float farDistance)
{
    mFrustumLeft = left;
    mFrustumRight = right;
    mFrustumBottom = bottom;
    mFrustumTop = top;
    mFrustumNear = nearDistance;
    mFrustumFar = farDistance;
    OnFrustumChange();
}

void Camera::GetFrustum(float& left, float& right, float& bottom, float& top, float& nearDistance,
    float& farDistance) const
{
    left = mFrustumLeft;
    right = mFrustumRight;
    bottom = mFrustumBottom;
    top = mFrustumTop;
    nearDistance = mFrustumNear;
    farDistance = mFrustumFar;
}

void Camera::SetViewport(float left, float right, float top, float bottom)
{
    const float values[4] = {left, right, top, bottom};
    for (int i = 0; i < 4; ++i)
    {
        // For example, a left of -0.2 is kept as 0 and a bottom of 1.5 as 1.
        mViewport[i] = std::clamp(values[i], 0.0f, 1.0f);
    }
    mPixelViewportFlag = false;
}

void Camera::GetViewport(float& left, float& right, float& top, float& bottom) const
{
    left = mViewport[0];
    right = mViewport[1];
    top = mViewport[2];
    bottom = mViewport[3];
}

void Camera::GetPixelViewport(float& left, float& right, float& top, float& bottom) const
{
    left = mPixelViewport[0];
    right = mPixelViewport[1];
    top = mPixelViewport[2];
    bottom = mPixelViewport[3];
}

Vector3f Camera::GetWorldLocation() const
{
    return mWorld.GetTranslate();
}

Matrix4f Camera::GetViewMatrix() const
{
    const Matrix3f transposed = mWorld.GetRotate().Transpose();
    // For example, with no rotation and the eye at (1, 2, 3), the view matrix translates by (-1,
    // -2, -3), which brings the eye to the origin.
    return Matrix4f::FromMatrix3AndTranslation(transposed, -transposed.Transform(mWorld.GetTranslate()));
}

bool Camera::IsCulled(const BoundingVolume* bound)
{
    // Planes are tried from the highest index down, so extra planes come before the six frustum
    // planes; a plane whose bit is clear is skipped.
    for (int i = mPlaneQuantity - 1; i >= 0; --i)
    {
        const std::uint32_t bit = 1u << i;
        if ((mPlaneState & bit) == 0)
        {
            continue;
        }
        const int side = bound->WhichSide(mPlanes[i]);
        if (side < 0)
        {
            return true;
        }
        if (side > 0)
        {
            // The volume lies wholly inside this plane, so every child does too; clearing the bit
            // spares the subtree this test until the caller restores the word.
            mPlaneState &= ~bit;
        }
    }
    return false;
}

int Camera::PopPlane()
{
    const int quantity = mPlaneQuantity;
    // For example, with eight planes the call answers 8 and leaves 7; with six it answers 6 and
    // leaves 6.
    if (mPlaneQuantity > FRUSTUM_PLANES)
    {
        --mPlaneQuantity;
    }
    return quantity;
}

float Camera::GetZoomFactor()
{
    return 1.0f;
}

void Camera::UpdateWorldData(double time)
{
    Spatial::UpdateWorldData(time);
    OnFrameChange();
}

void Camera::UpdateWorldBound()
{
    mWorldBound->SetCenter(mWorld.GetTranslate());
    mWorldBound->SetRadius(0.0f);
}

void Camera::UpdateState(GlobalStateStack*, LightStack*)
{
}

void Camera::Draw(Renderer*, int)
{
}

int Camera::GetMemorySize() const
{
    return Spatial::GetMemorySize() + 580;
}

void Camera::Load(Stream& stream, LinkRecord& record)
{
    Spatial::Load(stream, record);
    float* const order[6] = {&mFrustumNear, &mFrustumFar, &mFrustumBottom, &mFrustumTop, &mFrustumLeft, &mFrustumRight};
    for (float* value : order)
    {
        stream.Read4(*value);
    }
    stream.Read4Array(4, mViewport);
    std::int32_t quantity = 0;
    stream.Read4(quantity);
    if (stream.HasFailed())
    {
        return;
    }
    // The count is checked before any plane is read, since mPlanes holds MAX_PLANES entries and
    // the count also indexes the plane-state bits.
    if (quantity < FRUSTUM_PLANES || quantity > MAX_PLANES)
    {
        stream.Fail("Camera::Load: %d culling planes, a camera holds %d to %d", quantity, FRUSTUM_PLANES, MAX_PLANES);
        return;
    }
    mPlaneQuantity = quantity;
    for (int i = 0; i < mPlaneQuantity; ++i)
    {
        stream.ReadFloat3(&mPlanes[i].normal.x);
        stream.Read4(mPlanes[i].constant);
    }
}

void Camera::Save(Stream& stream) const
{
    Spatial::Save(stream);
    const float order[6] = {mFrustumNear, mFrustumFar, mFrustumBottom, mFrustumTop, mFrustumLeft, mFrustumRight};
    stream.Write4Array(6, order);
    stream.Write4Array(4, mViewport);
    stream.Write4(static_cast<std::int32_t>(mPlaneQuantity));
    for (int i = 0; i < mPlaneQuantity; ++i)
    {
        stream.WriteFloat3(&mPlanes[i].normal.x);
        stream.Write4(mPlanes[i].constant);
    }
}

int Camera::GetDiskSize(const StreamVersion& version) const
{
    // 44 bytes: six frustum floats, four viewport floats and the int32 count, plus 16 per plane
    // for the normal's three floats and the constant.
    return Spatial::GetDiskSize(version) + 44 + 16 * mPlaneQuantity;
}

}
