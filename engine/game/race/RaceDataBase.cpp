/*
 * Stores plain race values behind virtual accessors, reads two values from the system and the
 * application once at construction, and makes its input stream on demand.
 */
#include "game/race/RaceDataBase.h"

#include "foundation/application/Application.h"
#include "foundation/logging/LogChannel.h"
#include "foundation/application/System.h"
#include "system/input/KeyEventStream.h"

namespace Wm3::Race
{

WM3_IMPLEMENT_RTTI(RaceDataBase, Object, "Wm3::Race.RaceDataBase");
WM3_IMPLEMENT_FACTORY(RaceDataBase);

namespace
{

int QuerySystemValue()
{
    System* system = System::GetSingleton();
    return system ? system->QueryRaceValue() : 0;
}

int QueryApplicationValue()
{
    Application* application = System::GetApplication();
    return application ? application->QueryRaceValue() : 0;
}

}

RaceDataBase::RaceDataBase()
    : mSystemValue(QuerySystemValue()),
      mApplicationValue(QueryApplicationValue())
{
}

RaceDataBase::~RaceDataBase() = default;

String RaceDataBase::GetSerializedString()
{
    LogError("Wm3::RaceData::GetSerializedString(): overwrite this function!");
    return String();
}

void RaceDataBase::SetFirstValue(int value)
{
    mFirstValue = value;
}

void RaceDataBase::SetSecondValue(int value)
{
    mSecondValue = value;
}

void RaceDataBase::SetThirdValue(int value)
{
    // The limit starts at -1, so the third value is ignored until SetLimit sets a positive limit.
    // After SetLimit(0), SetThirdValue(5) still leaves 0.
    if (mLimit > 0)
    {
        mThirdValue = value;
    }
}

void RaceDataBase::SetValues(const Array<int>& values)
{
    mValues = values;
}

void RaceDataBase::SetValueCount(int count)
{
    mValues.SetQuantity(count);
}

void RaceDataBase::AppendValue(int value)
{
    mValues.Append(value);
}

void RaceDataBase::SetLimit(int limit)
{
    mLimit = limit;
}

void RaceDataBase::SetInputStream(KeyEventStream* inputStream)
{
    mInputStream = inputStream;
}

int RaceDataBase::GetSecondValue() const
{
    return mSecondValue;
}

int RaceDataBase::GetFirstValue() const
{
    return mFirstValue;
}

int RaceDataBase::GetThirdValue() const
{
    return mThirdValue;
}

int RaceDataBase::GetValueCount() const
{
    return mValues.GetQuantity();
}

int RaceDataBase::GetValue(int index) const
{
    // GetValue(-1) or GetValue(GetValueCount()) gives 0 instead of reading outside the list.
    return index >= 0 && index < mValues.GetQuantity() ? mValues[index] : 0;
}

KeyEventStream* RaceDataBase::GetInputStream()
{
    if (!mInputStream)
    {
        // The new stream is kept, so later calls return the same one until SetInputStream replaces
        // it.
        mInputStream = new KeyEventStream;
    }
    return mInputStream;
}

int RaceDataBase::GetLimit() const
{
    return mLimit;
}

int RaceDataBase::GetInputEndTime() const
{
    // Checks for a stream first, so unlike GetInputStream this never makes one.
    return mInputStream ? mInputStream->GetEndTime() : 0;
}

}
