#pragma once

#include "foundation/math/ColorRGBA.h"
#include "foundation/math/Mathf.h"
#include "scene/graph/Spatial.h"

namespace Wm3
{

// A light source in the scene graph. Its frame is its world transformation: the
// position is the world translation, the direction the first column of the world
// rotation, up the second and right the third. The renderer multiplies each colour
// by the intensity; only spot lights use the angle and exponent, and ambient
// lights ignore the diffuse and specular colours.
//
// Record, after the Spatial part: int32 type; the ambient, diffuse and specular
// colours (four floats each); floats intensity, constant, linear and quadratic;
// one byte each attenuate and on; floats exponent and angle.
class Light : public Spatial
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum LightType
    {
        LT_AMBIENT,
        LT_DIRECTIONAL,
        LT_POINT,
        LT_SPOT
    };

    // At the origin, directed down -z with up +y and right +x.
    explicit Light(int type = LT_AMBIENT);

    // The local frame, then the geometric update of the light and its ancestors'
    // bounds.
    void SetFrame(const Vector3f& location, const Vector3f& direction, const Vector3f& up, const Vector3f& right);
    // The world frame.
    Vector3f GetPosition() const;
    Vector3f GetDirection() const;
    Vector3f GetUp() const;
    Vector3f GetRight() const;

    // A point at the world translation.
    void UpdateWorldBound() override;
    void UpdateState(GlobalStateStack* stacks, LightStack* lights) override;
    void Draw(Renderer* renderer, int flag) override;

    // Spatial's + 80.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Spatial's + 78.
    int GetDiskSize(const StreamVersion& version) const override;

    int mType;
    ColorRGBA mAmbient = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    ColorRGBA mDiffuse = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    ColorRGBA mSpecular = ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f);
    float mIntensity = 1.0f;
    // The attenuation terms, in force only with mAttenuate (otherwise 1, 0, 0).
    float mConstant = 1.0f;
    float mLinear = 0.0f;
    float mQuadratic = 0.0f;
    bool mAttenuate = false;
    bool mOn = true;
    float mExponent = 0.0f;
    // The spot's cut-off angle in radians.
    float mAngle = Mathf::PI;
};

}

WM3_REGISTER_CLASS(Wm3::Light);
