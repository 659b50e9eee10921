#pragma once

#include "foundation/core/Array.h"
#include "foundation/resource/Controller.h"

namespace Wm3::Sound
{

class SoundNode;

// Starts sounds around its object: in the viewer update, at random intervals, it
// picks one of the sound nodes below the object and asks that node's channel to
// start (request 1), optionally only while the viewer is within the gate distance
// and while the channels are not busy. Random values come from the engine's
// generator (NextRandom).
//
// Record, after the Controller part: minimum and maximum interval (float32
// seconds of application time), start while others play (1 byte), distance gate
// (1 byte), gate distance (float32). Searching for an idle node is not saved: a
// loaded emitter searches.
class SoundEmitter : public Controller
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SoundEmitter();

    // Controller's test; when it passes, the time becomes the current time.
    bool Update(double applicationTime) override;
    // False when inactive. Otherwise, for a Spatial object, when the gate lets the
    // viewer through (world places closer than the gate distance; a gate lets no
    // missing viewer through) and the next trigger time has come: collects the
    // sound nodes, draws a start index, and unless busy asks the chosen node's
    // channel to start and sets the next trigger time between the intervals after
    // the current time (in single precision). True in every other case.
    bool UpdateForViewer(Camera* viewer) override;

    // Appends the object when its type is exactly SoundNode, or each child's
    // nodes, in slot order, when its type is exactly Node; other types, subclasses
    // of Node included, contribute nothing.
    static void CollectSoundNodes(Object* object, Array<SoundNode*>& nodes);

    void SetSearchIdleNode(bool search) { mSearchIdleNode = search; }
    bool GetSearchIdleNode() const { return mSearchIdleNode; }
    double GetCurrentTime() const { return mCurrentTime; }
    double GetNextTriggerTime() const { return mNextTriggerTime; }

    // Controller's + 64.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Controller's + 14.
    int GetDiskSize(const StreamVersion& version) const override;

    float mMinimumInterval = 1.0f;
    float mMaximumInterval = 1.0f;
    bool mStartWhileOthersPlay = true;
    bool mDistanceGate = false;
    float mGateDistance = 0.0f;

private:
    // Whether the channels hold the emitter back: all of them playing (or none
    // there) when others may play, any of them playing otherwise.
    bool IsBusy() const;
    // From the start index on, the first node whose channel is not playing; else
    // the first node with a channel; else the start index.
    int FindIdleNode(int start) const;

    bool mSearchIdleNode = true;
    double mCurrentTime = 0.0;
    double mNextTriggerTime = 1.0;
    // Rebuilt at every trigger; kept so that a trigger allocates nothing once the
    // list has grown.
    Array<SoundNode*> mNodes;
};

}

WM3_REGISTER_CLASS(Wm3::Sound::SoundEmitter);
