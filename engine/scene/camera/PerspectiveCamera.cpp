/*
 * Builds a perspective frustum's planes and projection matrices. OnFrustumChange turns the four
 * edge values into unit plane coefficients in eye space and then calls OnFrameChange, which
 * combines them with the world axes. The zoom factor compares the current top-over-near slope with
 * a reference slope.
 */
#include "scene/camera/PerspectiveCamera.h"

#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(PerspectiveCamera, Camera, "Wm3.PerspectiveCamera");
WM3_IMPLEMENT_FACTORY(PerspectiveCamera);

PerspectiveCamera::PerspectiveCamera()
{
    OnFrustumChange();
}

float PerspectiveCamera::GetZoomFactor()
{
    if (mZoomFactor == -1.0f)
    {
        UpdateZoomFactor(true);
    }
    return mZoomFactor;
}

void PerspectiveCamera::UpdateZoomFactor(bool takeReference)
{
    if (takeReference && mReferenceAngle == -1.0f)
    {
        // The reference is taken only on a GetZoomFactor call; until one is taken, a frustum
        // change computes no factor.
        mReferenceAngle = std::atan2(mFrustumTop / mFrustumNear, 1.0f);
    }
    if (mReferenceAngle == -1.0f)
    {
        return;
    }
    const float angle = std::atan2(mFrustumTop / mFrustumNear, 1.0f);
    // tan(atan2(top/near, 1)) is top/near, so the factor is a ratio of slopes: a reference of 0.5
    // and a current slope of 0.25 give 0.5.
    mZoomFactor = angle == mReferenceAngle
        ? 1.0f
        : (std::sin(angle) / std::cos(angle)) / (std::sin(mReferenceAngle) / std::cos(mReferenceAngle));
}

void PerspectiveCamera::OnFrustumChange()
{
    const float n = mFrustumNear;
    const float sides[4][2] = {
        {-mFrustumLeft, n}, {mFrustumRight, -n}, {-mFrustumBottom, n}, {mFrustumTop, -n}};
    for (int i = 0; i < 4; ++i)
    {
        // For the default frustum's left side, (0.5, 1) has length about 1.118. That gives a view
        // coefficient of 0.447 and a right coefficient of 0.894: a unit inward normal for the
        // plane through the eye and the near plane's left edge.
        const float length = std::sqrt(sides[i][0] * sides[i][0] + sides[i][1] * sides[i][1]);
        mCoefficients[i][0] = sides[i][0] / length;
        mCoefficients[i][1] = sides[i][1] / length;
    }
    UpdateZoomFactor(false);
    OnFrameChange();
}

void PerspectiveCamera::OnFrameChange()
{
    const Vector3f eye = GetWorldLocation();
    const Vector3f right = GetWorldAxis(0);
    const Vector3f up = GetWorldAxis(1);
    const Vector3f direction = GetWorldAxis(2);
    const Vector3f across[4] = {right, right, up, up};
    for (int i = 0; i < 4; ++i)
    {
        Plane3f& plane = mPlanes[LEFT_PLANE + i];
        plane.normal = direction * mCoefficients[i][0] + across[i] * mCoefficients[i][1];
        // The side planes pass through the eye, so each constant is the normal's dot product with
        // the eye.
        plane.constant = plane.normal.Dot(eye);
    }
    const float eyeDistance = direction.Dot(eye);
    mPlanes[NEAR_PLANE].normal = direction;
    mPlanes[NEAR_PLANE].constant = eyeDistance + mFrustumNear;
    mPlanes[FAR_PLANE].normal = -direction;
    mPlanes[FAR_PLANE].constant = -(eyeDistance + mFrustumFar);
}

Matrix4f PerspectiveCamera::GetProjectionMatrix() const
{
    const float n = mFrustumNear;
    const float f = mFrustumFar;
    Matrix4f projection;
    projection(0, 0) = 2.0f * n / (mFrustumRight - mFrustumLeft);
    projection(1, 1) = 2.0f * n / (mFrustumTop - mFrustumBottom);
    // Reading (r, c) as row and column acting on column vectors, w becomes -z; a point at z =
    // -near then gets depth 0 and one at z = -far gets depth 1.
    projection(2, 2) = f / (n - f);
    projection(2, 3) = n * f / (n - f);
    projection(3, 2) = -1.0f;
    return projection;
}

Matrix4f PerspectiveCamera::GetProjectionMatrixLH() const
{
    const float n = mFrustumNear;
    const float f = mFrustumFar;
    Matrix4f projection;
    projection(0, 0) = 2.0f * n / (mFrustumRight - mFrustumLeft);
    projection(1, 1) = 2.0f * n / (mFrustumTop - mFrustumBottom);
    projection(2, 2) = f / (f - n);
    projection(2, 3) = 1.0f;
    // The depth translation of the left-handed projection: depth 0 at near, 1 at far.
    projection(3, 2) = -n * f / (f - n);
    return projection;
}

int PerspectiveCamera::GetMemorySize() const
{
    return Camera::GetMemorySize() + 40;
}

}
