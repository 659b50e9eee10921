#include "scene/graph/ScalingBillboardNode.h"

#include "foundation/math/Matrix4f.h"
#include "foundation/math/Vector2f.h"
#include "foundation/objectfile/Stream.h"
#include "scene/camera/Camera.h"
#include "scene/renderer/Renderer.h"

#include <cmath>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ScalingBillboardNode, Node, "Wm3.ScalingBillboardNode");
WM3_IMPLEMENT_FACTORY(ScalingBillboardNode);

namespace
{

// The OpenGL-style projection of the camera's frustum.
Matrix4f FrustumProjection(const Camera& camera)
{
    float l = 0.0f;
    float r = 0.0f;
    float b = 0.0f;
    float t = 0.0f;
    float n = 0.0f;
    float f = 0.0f;
    camera.GetFrustum(l, r, b, t, n, f);
    Matrix4f projection;
    projection(0, 0) = 2.0f * n / (r - l);
    projection(0, 2) = (r + l) / (r - l);
    projection(1, 1) = 2.0f * n / (t - b);
    projection(1, 2) = (t + b) / (t - b);
    projection(2, 2) = -(f + n) / (f - n);
    projection(2, 3) = -2.0f * f * n / (f - n);
    projection(3, 2) = -1.0f;
    return projection;
}

}

ScalingBillboardNode::ScalingBillboardNode(int maxQuantity, int growBy)
    : BillboardNode(maxQuantity, growBy)
{
}

bool ScalingBillboardNode::AlignAndScale(const Camera& camera)
{
    BillboardNode::FaceCamera(mWorld, camera);
    if (mMaxDistance < (mWorld.GetTranslate() - camera.GetWorldLocation()).Length())
    {
        mHidden = true;
        return true;
    }
    mHidden = false;

    // Where the model's origin and its point (1, 1, 1) land on the screen, as
    // fractions of its width and height.
    const Matrix4f projection = FrustumProjection(camera);
    const Vector3f modelPoints[2] = {Vector3f(0.0f, 0.0f, 0.0f), Vector3f(1.0f, 1.0f, 1.0f)};
    Vector2f screen[2];
    for (int i = 0; i < 2; ++i)
    {
        const Vector3f eye = camera.mWorld.ApplyInverse(mWorld.ApplyForward(modelPoints[i]));
        const Vector4f clip = projection.Transform(Vector4f(eye.x, eye.y, eye.z, 1.0f));
        screen[i] = Vector2f((clip.x / clip.w + 1.0f) * 0.5f, (clip.y / clip.w + 1.0f) * 0.5f);
    }
    // A point in the eye plane projects to no finite place, and coinciding points
    // span nothing: the scale then stays, never infinite.
    float scale = 1.0f / Vector2f(screen[1].x - screen[0].x, screen[1].y - screen[0].y).Length();
    if (!std::isfinite(scale) || scale < 1.0f)
    {
        scale = 1.0f;
    }
    mWorld.SetScale(mWorld.GetScale() * scale);
    return false;
}

void ScalingBillboardNode::UpdateWorldData(double time)
{
    Spatial::UpdateWorldData(time);
    if (mBillboardCamera)
    {
        AlignAndScale(*mBillboardCamera);
    }
    UpdateChildren(time);
}

void ScalingBillboardNode::Draw(Renderer* renderer, int flag)
{
    Camera* camera = renderer->GetCamera();
    if (!camera)
    {
        // Outside a scene there is no camera to face: nothing is drawn.
        return;
    }
    if (mBillboardCamera.Get() != camera)
    {
        // Another camera: the node takes it and realigns, and its children follow
        // the new alignment, so the node shows in this frame already.
        mBillboardCamera = camera;
        AlignAndScale(*camera);
        UpdateChildren(-DBL_MAX);
    }
    if (!mHidden)
    {
        Node::Draw(renderer, flag);
    }
}

int ScalingBillboardNode::GetMemorySize() const
{
    return Node::GetMemorySize() + 12;
}

void ScalingBillboardNode::Load(Stream& stream, LinkRecord& record)
{
    Node::Load(stream, record);
    stream.Read4(mMaxDistance);
    stream.ReadBool(mHidden);
}

void ScalingBillboardNode::Save(Stream& stream) const
{
    Node::Save(stream);
    stream.Write4(mMaxDistance);
    stream.WriteBool(mHidden);
}

int ScalingBillboardNode::GetDiskSize(const StreamVersion& version) const
{
    return Node::GetDiskSize(version) + 5;
}

}
