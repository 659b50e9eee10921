/*
 * Implements a light as a scene-graph leaf. Its frame lives in the local and world
 * transformations, and its bound is a point at its world position. It adds no render state of its
 * own and draws nothing. It streams its type, colours and terms after the Spatial part, in one
 * order for Load and Save.
 */
#include "scene/graph/Light.h"

#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/Stream.h"
#include "scene/bounds/BoundingVolume.h"

#include <cfloat>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Light, Spatial, "Wm3.Light");
WM3_IMPLEMENT_FACTORY(Light);

Light::Light(int type)
    : mType(type)
{
    SetFrame(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 1.0f, 0.0f),
        Vector3f(1.0f, 0.0f, 0.0f));
}

void Light::SetFrame(const Vector3f& location, const Vector3f& direction, const Vector3f& up, const Vector3f& right)
{
    mLocal.SetTranslate(location);
    // The arguments go row by row, so the columns are direction, up and right, the order
    // GetWorldAxis reads back as columns 0, 1 and 2.
    mLocal.SetRotate(Matrix3f(direction.x, up.x, right.x, direction.y, up.y, right.y, direction.z, up.z, right.z));
    // The initiating update recomputes the world transformation and bound and then refreshes each
    // ancestor's bound.
    UpdateGeometricState(-DBL_MAX, true);
}

Vector3f Light::GetPosition() const
{
    return mWorld.GetTranslate();
}

Vector3f Light::GetDirection() const
{
    return GetWorldAxis(0);
}

Vector3f Light::GetUp() const
{
    return GetWorldAxis(1);
}

Vector3f Light::GetRight() const
{
    return GetWorldAxis(2);
}

void Light::UpdateWorldBound()
{
    mWorldBound->SetCenter(mWorld.GetTranslate());
    mWorldBound->SetRadius(0.0f);
}

void Light::UpdateState(GlobalStateStack*, LightStack*)
{
}

void Light::Draw(Renderer*, int)
{
}

int Light::GetMemorySize() const
{
    return Spatial::GetMemorySize() + 80;
}

void Light::Load(Stream& stream, LinkRecord& record)
{
    Spatial::Load(stream, record);
    stream.Read4(mType);
    stream.ReadFloat4(&mAmbient.r);
    stream.ReadFloat4(&mDiffuse.r);
    stream.ReadFloat4(&mSpecular.r);
    stream.Read4(mIntensity);
    stream.Read4(mConstant);
    stream.Read4(mLinear);
    stream.Read4(mQuadratic);
    stream.ReadBool(mAttenuate);
    stream.ReadBool(mOn);
    stream.Read4(mExponent);
    stream.Read4(mAngle);
}

void Light::Save(Stream& stream) const
{
    Spatial::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mType));
    stream.WriteFloat4(&mAmbient.r);
    stream.WriteFloat4(&mDiffuse.r);
    stream.WriteFloat4(&mSpecular.r);
    stream.Write4(mIntensity);
    stream.Write4(mConstant);
    stream.Write4(mLinear);
    stream.Write4(mQuadratic);
    stream.WriteBool(mAttenuate);
    stream.WriteBool(mOn);
    stream.Write4(mExponent);
    stream.Write4(mAngle);
}

int Light::GetDiskSize(const StreamVersion& version) const
{
    // 78 bytes: 4 for the type, 48 for three colours of four floats, 16 for the four float terms,
    // 2 for the flags and 8 for exponent and angle.
    return Spatial::GetDiskSize(version) + 78;
}

}
