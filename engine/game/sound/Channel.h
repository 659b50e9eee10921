#pragma once

#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"

#include <cstdint>

namespace Wm3::Sound
{

class Group;
class PlaybackBackEnd;
class Source;

// A source played with settings of its own, optionally in a group. The state and
// request words are the channel's interface to a playback back end: an emitter
// writes request 1 to start it, a back end reports state 1 while it plays.
//
// Record, after the SceneObject part: the source's id, the group's id (0 for none),
// settings overridden (1 byte), the level (float32), the switch (1 byte) and the
// number (int32). Linking a channel whose settings are not overridden gives it the
// source's level.
class Channel : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    static constexpr int STATE_PLAYING = 1;
    static constexpr int STATE_STOPPED = 4;
    static constexpr int REQUEST_NONE = 0;
    static constexpr int REQUEST_START = 1;
    static constexpr int REQUEST_STOP = 4;

    Channel();
    // Asks to stop (request 4) and tells its back end, if one is attached, that it
    // goes away.
    ~Channel() override;

    Source* GetSource() const;
    void SetSource(Source* source);
    Group* GetGroup() const;
    // The channel is in a group exactly when one is set.
    void SetGroup(Group* group);
    bool HasGroup() const { return mHasGroup; }
    void SetBackEnd(PlaybackBackEnd* backEnd) { mBackEnd = backEnd; }
    PlaybackBackEnd* GetBackEnd() const { return mBackEnd; }

    // The time step is the time since the previous update, once that update's time
    // was above 0; it stays 0 until then.
    virtual void Update(double time);
    double GetTimeStep() const { return mTimeStep; }

    // Object's + 144.
    int GetMemorySize() const override;
    // Queues the source's and the group's ids; the channel has a group when the
    // saved group id is not 0.
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // SceneObject's part; when that registered the channel, its source and group
    // when set.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 18.
    int GetDiskSize(const StreamVersion& version) const override;

    bool mSettingsOverridden = false;
    std::int32_t mNumber = -1;
    float mLevel = 1.0f;
    bool mSwitch = false;
    int mState = STATE_STOPPED;
    int mRequest = REQUEST_NONE;

private:
    SmartPointer<Source> mSource;
    SmartPointer<Group> mGroup;
    bool mHasGroup = false;
    double mLastUpdateTime = 0.0;
    double mTimeStep = 0.0;
    PlaybackBackEnd* mBackEnd = nullptr;
};

}

WM3_REGISTER_CLASS(Wm3::Sound::Channel);
