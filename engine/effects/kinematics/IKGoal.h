#pragma once

#include "foundation/math/Vector3f.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

class Spatial;

// A point carried by a joint chain (the effector) and the point it should reach
// (the target), with the weight of the pair among a joint's goals.
//
// Record, after the SceneObject part: the weight (float), the target's id, the
// effector's id.
class IKGoal : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    IKGoal();
    ~IKGoal() override;

    // Whether both ends are set: a goal without them is skipped.
    bool IsComplete() const { return mTarget && mEffector; }
    // The world translations of the two spatials; both must be set.
    Vector3f GetTargetPosition() const;
    Vector3f GetEffectorPosition() const;

    // SceneObject's + 12.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // SceneObject's; when newly registered, the target and the effector when set.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 12.
    int GetDiskSize(const StreamVersion& version) const override;

    float mWeight = 1.0f;
    SmartPointer<Spatial> mTarget;
    SmartPointer<Spatial> mEffector;

protected:
    // SceneObject's answer, then the target's, then the effector's.
    Object* SearchObjectByName(const String& name) override;
    void SearchAllObjectsByName(const String& name, Array<Object*>& objects) override;
};

}

WM3_REGISTER_CLASS(Wm3::IKGoal);
