/*
 * Checks RaceDataBase, which takes one race value each from the System singleton and from that
 * system's application when it is built, keeps a third value gated by a limit, holds a resizable
 * int list and makes its key event stream on first request. RaceSystem and RaceApplication answer
 * different fixed values, 5 and 7, so each source can be told apart in the results.
 */
#include "game/race/RaceDataBase.h"

#include "system/input/KeyEventStream.h"

#include "GameTest.h"
#include "foundation/TestSystem.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using Wm3::KeyEventStream;
using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::Race::RaceDataBase;

namespace
{

class RaceApplication : public TestClasses::TestApplication
{
public:
    int QueryRaceValue() override { return 7; }
};

// The singleton for its lifetime, answering 5 for its race value.
class RaceSystem : public TestClasses::TestSystem
{
public:
    using TestSystem::TestSystem;
    int QueryRaceValue() override { return 5; }
};

std::vector<int> Values(const RaceDataBase& data)
{
    std::vector<int> values;
    for (int i = 0; i < data.GetValueCount(); ++i)
    {
        values.push_back(data.GetValue(i));
    }
    return values;
}

class RaceDataBaseTest : public GameTest::ClassesTest
{
};

}

TEST_F(RaceDataBaseTest, ConstructionReadsTheRaceValuesOfSystemAndApplicationWhenThereAreAny)
{
    // With no system, construction falls back to 0 for both values.
    ASSERT_EQ(Wm3::System::GetSingleton(), nullptr);
    SmartPointer<Object> alone = Object::New("Wm3::Race.RaceDataBase");
    ASSERT_NE(DynamicCast<RaceDataBase>(alone.Get()), nullptr);
    EXPECT_EQ(static_cast<RaceDataBase*>(alone.Get())->GetSystemValue(), 0);
    EXPECT_EQ(static_cast<RaceDataBase*>(alone.Get())->GetApplicationValue(), 0);
    alone->SetName("abc");
    // The same base of 64 that RaceRecordsTest adds each record's own size to.
    EXPECT_EQ(alone->GetMemorySize(), 64);
    {
        // The scope ends this system before the next one is made, which then carries an
        // application.
        RaceSystem system;
        SmartPointer<RaceDataBase> data = new RaceDataBase;
        EXPECT_EQ(data->GetSystemValue(), 5);
        EXPECT_EQ(data->GetApplicationValue(), 0) << "no application";
    }
    RaceApplication application;
    RaceSystem system(&application);
    SmartPointer<RaceDataBase> data = new RaceDataBase;
    EXPECT_EQ(data->GetSystemValue(), 5);
    EXPECT_EQ(data->GetApplicationValue(), 7);
}

TEST_F(RaceDataBaseTest, TheThirdValueIsStoredOnlyWhileTheLimitIsAboveZero)
{
    SmartPointer<RaceDataBase> data = new RaceDataBase;
    EXPECT_EQ(data->GetLimit(), -1);
    // The third value sticks only at limit 1, giving 11; at -1 and 0 it reads 0, and -1 is also
    // the default limit.
    for (int limit : {-1, 0, 1})
    {
        data->SetLimit(limit);
        data->SetThirdValue(10 + limit);
        EXPECT_EQ(data->GetThirdValue(), limit > 0 ? 11 : 0) << limit;
    }
    data->SetFirstValue(1);
    data->SetSecondValue(2);
    EXPECT_EQ(data->GetFirstValue(), 1);
    EXPECT_EQ(data->GetSecondValue(), 2);
}

TEST_F(RaceDataBaseTest, TheValueCountDropsEntriesThatComeBackAsZero)
{
    SmartPointer<RaceDataBase> data = new RaceDataBase;
    for (int value : {4, 5, 6})
    {
        data->AppendValue(value);
    }
    // Shrinking drops entries and growing again brings back 0s, not the old 5 and 6.
    data->SetValueCount(1);
    EXPECT_EQ(Values(*data), std::vector<int>({4}));
    data->SetValueCount(3);
    EXPECT_EQ(Values(*data), std::vector<int>({4, 0, 0}));
    // Indexes outside the list read as 0 instead of failing.
    EXPECT_EQ(data->GetValue(-1), 0);
    EXPECT_EQ(data->GetValue(3), 0);
    // A negative count leaves an empty list.
    data->SetValueCount(-2);
    EXPECT_EQ(data->GetValueCount(), 0);

    Wm3::Array<int> values(0, 1);
    values.Append(8);
    values.Append(9);
    // The 10 appended after SetValues does not appear, so the list is copied in.
    data->SetValues(values);
    values.Append(10);
    EXPECT_EQ(Values(*data), std::vector<int>({8, 9}));
}

TEST_F(RaceDataBaseTest, TheInputStreamIsMadeOnceAtTheFirstRequest)
{
    SmartPointer<RaceDataBase> data = new RaceDataBase;
    EXPECT_EQ(data->GetInputEndTime(), 0) << "no stream";
    KeyEventStream* stream = data->GetInputStream();
    ASSERT_NE(stream, nullptr);
    // A second request returns the same stream rather than making another.
    EXPECT_EQ(data->GetInputStream(), stream);
    EXPECT_EQ(data->GetInputEndTime(), 0) << "an empty stream";

    SmartPointer<KeyEventStream> recorded = new KeyEventStream;
    Wm3::KeyEventStreamEntry entry;
    entry.mTime = 40;
    recorded->GetEntries().Append(entry);
    // Setting a stream replaces the one made on request, and the end time comes from its entries:
    // one entry at 40 gives 40.
    data->SetInputStream(recorded);
    EXPECT_EQ(data->GetInputStream(), recorded.Get());
    EXPECT_EQ(data->GetInputEndTime(), recorded->GetEndTime());
    EXPECT_EQ(data->GetInputEndTime(), 40);
}

TEST_F(RaceDataBaseTest, TheSerializedStringIsLeftToSubclasses)
{
    TestSupport::LogCapture capture;
    SmartPointer<RaceDataBase> data = new RaceDataBase;
    // The base class gives an empty string and logs exactly one message.
    EXPECT_TRUE(data->GetSerializedString().IsEmpty());
    EXPECT_THAT(capture.Messages(),
        testing::ElementsAre("|Wm3::RaceData::GetSerializedString(): overwrite this function!"));
}
