#pragma once

#include "foundation/object/WeakPointer.h"
#include "foundation/resource/SceneObject.h"

namespace Wm3
{

// The base of everything that drives an object over time. It maps application time
// to controller time (frequency, phase, a time range and a repeat rule) and decides
// whether an update is due; subclasses do their work when Update answers true. A
// controller links the object it drives without a reference (the object holds the
// controller, not the other way round), and the link reads null once the object
// is gone: a controller without an object does nothing.
class Controller : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    enum RepeatType
    {
        RT_CLAMP = 0,
        RT_WRAP = 1,
        RT_CYCLE = 2
    };

    Controller();

    // False when inactive; false for the time of the last accepted update, unless
    // it is -DBL_MAX, which always asks for an update; otherwise keeps the time and
    // answers true.
    virtual bool Update(double applicationTime);
    // The hooks of the viewer update and the pre-draw step: the active flag.
    virtual bool UpdateForViewer(Camera* viewer);
    virtual bool PrepareForDraw(Camera* camera);
    // Links the driven object without a reference.
    virtual void SetObject(SceneObject* object);
    // Null once the object is gone.
    SceneObject* GetObject() const { return mControlledObject; }
    // Whether the driven object went while linked (SetObject forgets it).
    bool HasLostObject() const { return mControlledObject.IsLost(); }

    // Frequency * time + phase, clamped into [MinTime, MaxTime] or, for the other
    // repeat types, wrapped into the range (every second period backwards for
    // Cycle); MinTime for an empty range.
    double GetControlTime(double applicationTime) const;

    // SceneObject's + 52.
    int GetMemorySize() const override;

    // SceneObject's part, then int32 repeat type, double min time, max time, phase
    // and frequency, one byte active, and the driven object's id. The last update
    // time is not saved.
    void Load(Stream& stream, LinkRecord& record) override;
    // The driven object is the one saved under its id when that is a SceneObject.
    void Link(Stream& stream, LinkRecord& record) override;
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 41.
    int GetDiskSize(const StreamVersion& version) const override;

    int mRepeatType = RT_CLAMP;
    double mMinTime = 0.0;
    double mMaxTime = 0.0;
    double mPhase = 0.0;
    double mFrequency = 1.0;
    bool mActive = true;

private:
    WeakPointer<SceneObject> mControlledObject;
    double mLastUpdateTime = 0.0;
};

}

WM3_REGISTER_CLASS(Wm3::Controller);
