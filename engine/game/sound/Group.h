#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/Object.h"
#include "foundation/object/WeakPointer.h"

namespace Wm3::Sound
{

// A group of channels with a level of its own. The group links its members without
// references (each channel holds its group): a member that is gone leaves its
// place empty, and registering the group for a save logs "Group %s lost member
// %d" on "sound" (error level) once for it.
//
// Record, after the Object part: int32 member count n, the group level (float32),
// then n member ids. A count the file cannot hold, or whose members the load's
// allocation budget cannot cover, fails the load.
class Group : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    Group();

    int GetMemberQuantity() const { return mMembers.GetQuantity(); }
    // Null for an id a load could not resolve and for a member that is gone.
    Object* GetMember(int i) const { return mMembers[i]; }
    void AddMember(Object* member) { mMembers.Append(member); }

    // Object's + 56.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    // Resolves each member id in order; one that names no loaded object leaves its
    // place empty.
    void Link(Stream& stream, LinkRecord& record) override;
    // Object's part; when that registered the group, every member present.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Object's + 8 + 4 per member.
    int GetDiskSize(const StreamVersion& version) const override;

    float mLevel = 1.0f;

private:
    Array<WeakPointer<Object>> mMembers;
};

}

WM3_REGISTER_CLASS(Wm3::Sound::Group);
