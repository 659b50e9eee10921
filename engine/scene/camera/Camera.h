#pragma once

#include "foundation/math/Matrix4f.h"
#include "foundation/math/Plane3f.h"
#include "scene/graph/Spatial.h"

#include <cstdint>

namespace Wm3
{

// The eye of a scene: a spatial whose world translation is the eye position and
// whose world rotation's columns are its right, up and view directions. It holds
// the view frustum in eye space, a viewport on the render target and up to
// MAX_PLANES culling planes with inward normals (the six frustum planes first),
// tested while drawing. The plane-state word marks with bit i the planes still to
// test for the subtree being drawn; every culling caller saves it before a subtree
// and restores it after.
//
// Record, after the Spatial part: the frustum's near, far, bottom, top, left and
// right; the viewport's left, right, top and bottom; int32 the plane count (6 to
// 32; a file with any other count is refused); per plane the normal and the
// constant (all values floats).
class Camera : public Spatial
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    // The frustum planes' indices; extra planes follow them.
    enum PlaneIndex
    {
        LEFT_PLANE,
        RIGHT_PLANE,
        BOTTOM_PLANE,
        TOP_PLANE,
        NEAR_PLANE,
        FAR_PLANE,
        FRUSTUM_PLANES
    };
    static constexpr int MAX_PLANES = 32;

    // The local frame: the translation is the eye, the rotation's columns are the
    // right, up and view directions (not normalised). With update set the planes
    // follow the current world frame at once; the new frame reaches the world frame
    // and the planes at the next geometric update.
    void SetLocation(const Vector3f& location, bool update);
    void SetAxes(const Vector3f& right, const Vector3f& up, const Vector3f& direction, bool update);

    // The frustum in eye space; near and far are distances along the view.
    void SetFrustum(float left, float right, float bottom, float top, float nearDistance, float farDistance);
    void GetFrustum(float& left, float& right, float& bottom, float& top, float& nearDistance,
        float& farDistance) const;
    // Fractions of the render target, each kept in [0, 1]; clears the pixel flag.
    void SetViewport(float left, float right, float top, float bottom);
    void GetViewport(float& left, float& right, float& top, float& bottom) const;
    // The viewport in pixels, used in place of the fractions when the pixel flag is
    // set.
    void GetPixelViewport(float& left, float& right, float& top, float& bottom) const;
    bool IsPixelViewport() const { return mPixelViewportFlag; }

    // The world frame: the eye, and (GetWorldAxis) the right (0), up (1) and view
    // (2) directions.
    Vector3f GetWorldLocation() const;

    // The world-to-eye matrix: the transposed world rotation over the translation
    // -(R^T E); no scale is divided out.
    Matrix4f GetViewMatrix() const;

    // True when the volume lies wholly outside one of the active planes, tested
    // from the last plane down; a plane the volume lies wholly inside leaves the
    // plane-state word, so the subtree does not test it again.
    bool IsCulled(const BoundingVolume* bound);
    std::uint32_t GetPlaneState() const { return mPlaneState; }
    void SetPlaneState(std::uint32_t planeState) { mPlaneState = planeState; }
    int GetPlaneQuantity() const { return mPlaneQuantity; }
    const Plane3f& GetPlane(int i) const { return mPlanes[i]; }

    // Removes the last extra plane and answers the count it had; the frustum
    // planes stay.
    virtual int PopPlane();
    // The factor level-of-detail choices multiply their distances by; 1 here.
    virtual float GetZoomFactor();
    // Called by SetFrustum.
    virtual void OnFrustumChange() = 0;
    // Rebuilds the frustum planes from the world frame and the frustum.
    virtual void OnFrameChange() = 0;

    // Spatial's update, then the planes.
    void UpdateWorldData(double time) override;
    // A point at the world translation.
    void UpdateWorldBound() override;
    void UpdateState(GlobalStateStack* stacks, LightStack* lights) override;
    void Draw(Renderer* renderer, int flag) override;

    // Spatial's + 580.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Spatial's + 44 + 16 per plane.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    // At the origin looking down -z with up +y; the default frustum and viewport,
    // six planes, every plane active.
    Camera();

    float mFrustumLeft = -0.5f;
    float mFrustumRight = 0.5f;
    float mFrustumBottom = -0.5f;
    float mFrustumTop = 0.5f;
    float mFrustumNear = 1.0f;
    float mFrustumFar = 2.0f;
    Plane3f mPlanes[MAX_PLANES];

private:
    float mViewport[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    float mPixelViewport[4] = {0.0f, 1.0f, 1.0f, 0.0f};
    bool mPixelViewportFlag = false;
    std::uint32_t mPlaneState = 0xFFFFFFFFu;
    int mPlaneQuantity = FRUSTUM_PLANES;
};

}

WM3_REGISTER_CLASS(Wm3::Camera);
