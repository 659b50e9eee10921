#pragma once

#include "foundation/object/SmartPointer.h"
#include "scene/graph/Spatial.h"

namespace Wm3::Sound
{

class Channel;
class PlaybackBackEnd;

// A spatial that carries a channel through the scene graph: the render-state
// update hands a 3-D channel the node's world position and rotation. The node has
// no bound and draws and picks nothing.
//
// Record: the Spatial part, then the channel's id.
class SoundNode : public Spatial
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SoundNode();

    Channel* GetChannel() const;
    void SetChannel(Channel* channel);

    // Hands the channel, when there is one, to the back end's registration.
    void BindBackEnd(PlaybackBackEnd& backEnd);
    // A renderer binds nothing here: a sound node has no effect to bind, and its
    // channel belongs to a playback back end (BindBackEnd).
    void Bind(Renderer* renderer, int flag) override;
    // A 3-D channel takes the world translation as its position and the world
    // rotation as its orientation; the stacks are not used.
    void UpdateRenderState(GlobalStateStack* stacks = nullptr, LightStack* lights = nullptr) override;
    // Nothing: no bound, no pick, no state, no drawing.
    void DoPick(const Ray3f& ray, Array<PickRecord*>& results) override;
    void UpdateWorldBound() override;
    void UpdateState(GlobalStateStack* stacks, LightStack* lights) override;
    void Draw(Renderer* renderer, int flag) override;

    // Spatial's + 4.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // Spatial's part, then the channel when there is one.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Spatial's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    SmartPointer<Channel> mChannel;
};

}

WM3_REGISTER_CLASS(Wm3::Sound::SoundNode);
