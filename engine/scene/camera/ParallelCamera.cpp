/*
 * Builds the six planes of a box-shaped frustum from the world frame. Each pair lies across one
 * world axis, at the eye's distance along it plus the frustum's two bounds on that axis.
 */
#include "scene/camera/ParallelCamera.h"

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ParallelCamera, Camera, "Wm3.ParallelCamera");
WM3_IMPLEMENT_FACTORY(ParallelCamera);

void ParallelCamera::OnFrustumChange()
{
}

void ParallelCamera::OnFrameChange()
{
    const Vector3f eye = GetWorldLocation();
    const float bounds[3][2] = {
        {mFrustumLeft, mFrustumRight}, {mFrustumBottom, mFrustumTop}, {mFrustumNear, mFrustumFar}};
    // The planes in pairs: the minimum facing along the axis, the maximum against it.
    for (int axis = 0; axis < 3; ++axis)
    {
        const Vector3f direction = GetWorldAxis(axis);
        const float eyeDistance = direction.Dot(eye);
        Plane3f& minimum = mPlanes[2 * axis];
        Plane3f& maximum = mPlanes[2 * axis + 1];
        minimum.normal = direction;
        // For example, an eye distance of 5 along the view with near 1 and far 2 puts the near
        // plane at 6 and the far plane, with its normal negated, at -7.
        minimum.constant = eyeDistance + bounds[axis][0];
        maximum.normal = -direction;
        maximum.constant = -(eyeDistance + bounds[axis][1]);
    }
}

}
