#pragma once

#include "foundation/object/SmartPointer.h"
#include "scene/graph/Node.h"

namespace Wm3
{

class Mixer;

// A node of a skeleton. The root bone (index 0) updates the skeleton's mixer before
// its own world update, so that the bones below take the blended pose; skinning
// reads the bones' world transformations.
//
// Record, after the Node part: int32 BoneIndex, one byte Animated, the mixer's id.
class Bone : public Node
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Named "not initialized".
    Bone();
    ~Bone() override;

    // The mixer's update when this is the root bone with its mixer enabled; then
    // Node's.
    void UpdateWorldData(double time) override;

    // Node's + 12.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Node's; when newly registered, the mixer when present.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Node's + 9.
    int GetDiskSize(const StreamVersion& version) const override;

    // Set by the MixerController that drives the bone.
    bool mAnimated = false;
    // Lets the root bone update the mixer; not saved.
    bool mMixerEnabled = true;
    SmartPointer<Mixer> mBoneMixer;
    // The bone of index 0 updates the mixer.
    int mBoneIndex = -1;
};

}

WM3_REGISTER_CLASS(Wm3::Bone);
