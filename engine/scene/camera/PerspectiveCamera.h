#pragma once

#include "scene/camera/Camera.h"

namespace Wm3
{

// A camera with a perspective frustum: the four side planes pass through the eye,
// tilted by coefficients derived from the frustum. Its zoom factor compares the
// tangent of the half vertical view angle with the one at the first zoom query.
class PerspectiveCamera : public Camera
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // The planes follow the default frustum and the world frame at once.
    PerspectiveCamera();

    // 1 at the first query, which takes the reference angle; later the ratio of the
    // current tangent of the half vertical angle to the reference one.
    float GetZoomFactor() override;
    // The side-plane coefficients, the zoom factor, then the planes.
    void OnFrustumChange() override;
    void OnFrameChange() override;

    // Projections of the frustum taken as centred (no off-centre terms), depth
    // mapped to [0, 1]: the right-handed one for column vectors, the left-handed
    // one laid out for row vectors.
    Matrix4f GetProjectionMatrix() const;
    Matrix4f GetProjectionMatrixLH() const;

    // Camera's + 40.
    int GetMemorySize() const override;

private:
    // With takeReference, the first call fixes the reference angle.
    void UpdateZoomFactor(bool takeReference);

    // Per side plane (left, right, bottom, top): the weights of the view direction
    // and of the right or up direction in its normal.
    float mCoefficients[4][2] = {};
    float mReferenceAngle = -1.0f;
    float mZoomFactor = -1.0f;
};

}

WM3_REGISTER_CLASS(Wm3::PerspectiveCamera);
