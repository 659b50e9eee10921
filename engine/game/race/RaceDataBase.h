#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"

namespace Wm3
{
class KeyEventStream;
}

namespace Wm3::Race
{

// The base of the game's race data: a recorded input stream, three numbers, a list
// of numbers and a limit below which the third number stays as it is. At
// construction it reads the race values of the system and of its application
// once; without a system or an application (a converter has neither) both are 0.
// It adds nothing to Object's object-file record and has no class attributes.
class RaceDataBase : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    RaceDataBase();
    ~RaceDataBase() override;

    // Logs that a subclass must provide it and answers the empty text.
    virtual String GetSerializedString();
    virtual void SetFirstValue(int value);
    virtual void SetSecondValue(int value);
    // Stored only while the limit is above 0.
    virtual void SetThirdValue(int value);
    // Copies the whole list.
    virtual void SetValues(const Array<int>& values);
    // A negative count is 0; entries past the new count are 0 when the count grows
    // again.
    virtual void SetValueCount(int count);
    virtual void AppendValue(int value);
    virtual void SetLimit(int limit);
    // Keeps a counted reference.
    virtual void SetInputStream(KeyEventStream* inputStream);
    virtual int GetSecondValue() const;
    virtual int GetFirstValue() const;
    virtual int GetThirdValue() const;
    virtual int GetValueCount() const;
    // 0 for an index outside the list.
    virtual int GetValue(int index) const;
    // The input stream; an empty one is made at the first request when none is set.
    virtual KeyEventStream* GetInputStream();
    virtual int GetLimit() const;
    // The end time of the input stream; 0 without one.
    virtual int GetInputEndTime() const;

    // System::QueryRaceValue and Application::QueryRaceValue at construction.
    int GetSystemValue() const { return mSystemValue; }
    int GetApplicationValue() const { return mApplicationValue; }

private:
    SmartPointer<KeyEventStream> mInputStream;
    int mSystemValue;
    int mApplicationValue;
    int mFirstValue = 0;
    int mSecondValue = 0;
    int mThirdValue = 0;
    Array<int> mValues{0, 1};
    int mLimit = -1;
};

}

WM3_REGISTER_CLASS(Wm3::Race::RaceDataBase);
