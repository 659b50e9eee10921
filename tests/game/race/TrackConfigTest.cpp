/*
 * Checks TrackConfig's defaults and what saving keeps: a new one holds a single 0.0 value with
 * grow-by 1, and after every field is filled the saved bytes end right after the name and
 * attribute count, so loading restores only the name.
 */
#include "game/race/TrackConfig.h"

#include "GameTest.h"
#include "ObjectFiles.h"

#include <gtest/gtest.h>

using Wm3::Object;
using Wm3::SmartPointer;
using Wm3::String;
using Wm3::TrackConfig;

namespace
{

class TrackConfigTest : public GameTest::ClassesTest
{
};

}

TEST_F(TrackConfigTest, ANewOneHoldsOneValueAndALoadedOneOnlyItsName)
{
    const SmartPointer<Object> made(Object::New(String("Wm3.TrackConfig")));
    auto* config = Wm3::DynamicCast<TrackConfig>(made.Get());
    ASSERT_NE(config, nullptr);
    ASSERT_EQ(config->mValues.GetQuantity(), 1);
    EXPECT_EQ(config->mValues[0], 0.0f);
    EXPECT_EQ(config->mValues.GetGrowBy(), 1);

    config->SetName(String("track"));
    config->mFirstText = String("oval");
    config->mNumber = 3;
    config->mFirstValue = 1.5f;
    config->mValues.Append(2.0f);
    config->mSecondValue = -1.0f;
    const SceneTest::Bytes saved = SceneTest::Save(config);
    // Object's record alone: its name, then the attribute count.
    EXPECT_EQ(SceneTest::AfterName(saved, "track") + 4, saved.size());
    // mValues holds one entry again, like a new instance, though the saved one had two.
    const SmartPointer<TrackConfig> loaded = SceneTest::LoadAs<TrackConfig>(saved);
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->GetName(), String("track"));
    EXPECT_EQ(loaded->mFirstText, String());
    EXPECT_EQ(loaded->mNumber, 0);
    EXPECT_EQ(loaded->mFirstValue, 0.0f);
    EXPECT_EQ(loaded->mValues.GetQuantity(), 1);
    EXPECT_EQ(loaded->mSecondValue, 0.0f);
    EXPECT_EQ(loaded->GetMemorySize(), config->GetMemorySize());
}
