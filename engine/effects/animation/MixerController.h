#pragma once

#include "foundation/math/Matrix3f.h"
#include "foundation/math/Vector3f.h"
#include "foundation/resource/Controller.h"

namespace Wm3
{

// A mixer's target: holds the blended translation and rotation of one bone and
// writes them into the local transformation of the Spatial it drives at each
// update, marking a Bone as animated.
//
// Record, after the Controller part: the translation (three floats), then the
// rotation (nine floats, row by row).
class MixerController : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Translation 0 and the zero rotation matrix.
    MixerController();

    void SetTranslation(const Vector3f& translation) { mTranslation = translation; }
    void SetRotation(const Matrix3f& rotation) { mRotation = rotation; }
    const Vector3f& GetTranslation() const { return mTranslation; }
    const Matrix3f& GetRotation() const { return mRotation; }

    // The Controller's update, then translation and rotation into the driven
    // Spatial's local transformation (nothing for another kind of object) and, for
    // a Bone, its Animated flag.
    bool Update(double applicationTime) override;

    // Controller's + 64.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Controller's + 48.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    Vector3f mTranslation{0.0f, 0.0f, 0.0f};
    Matrix3f mRotation;
};

}

WM3_REGISTER_CLASS(Wm3::MixerController);
