#pragma once

#include "effects/animation/AnimationBinding.h"
#include "foundation/core/Array.h"
#include "foundation/core/String.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

class AnimationTrack;

// A named set of tracks with a duration, and the bindings that say which track
// drives which target of a mixer. The bindings are the application's to fill; an
// animation without bindings moves nothing.
//
// Record, after the SceneObject part: the text (int32 length and bytes), int32 n,
// the double duration, n track ids, then n track names (int32 length and bytes
// each). The bindings are not saved.
class Animation : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Named "not initialized".
    Animation();
    ~Animation() override;

    double GetDuration() const { return mDuration; }
    void SetDuration(double duration) { mDuration = duration; }
    int GetTrackQuantity() const { return mTracks.GetQuantity(); }
    // Null for an index outside the tracks.
    SmartPointer<AnimationTrack> GetTrack(int i) const;
    const String& GetTrackName(int i) const { return mTrackNames[i]; }
    // Appends the track (null is kept as an empty slot) under the name.
    void AddTrack(AnimationTrack* track, const String& name);

    int GetBindingQuantity() const { return mBindings.GetQuantity(); }
    const AnimationBinding& GetBinding(int i) const { return mBindings[i]; }
    // Track index drives target index; the mixer skips a binding that names no
    // track with keys or no target of its own.
    void AddBinding(int target, int track);
    void RemoveAllBindings();

    // SceneObject's + 108.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // SceneObject's; when newly registered, every track.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + the text's length + 16 + 4 n + the names' lengths + 4 each.
    int GetDiskSize(const StreamVersion& version) const override;

    // Stored and reloaded, not interpreted.
    String mText;

private:
    Array<AnimationBinding> mBindings;
    double mDuration = 0.0;
    // Growth step 1 each; one name per track.
    Array<SmartPointer<AnimationTrack>> mTracks;
    Array<String> mTrackNames;
};

}

WM3_REGISTER_CLASS(Wm3::Animation);
