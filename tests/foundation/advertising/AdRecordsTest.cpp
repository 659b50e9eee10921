/*
 * Tests the advertising records. A profile collection starts with an empty ad array that grows by
 * one. A renderer entry, when destroyed, releases the objects in its second list before those in
 * its first.
 */
#include "foundation/advertising/AdProfileCollection.h"
#include "foundation/advertising/AdRendererEntry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using Wm3::AdProfileCollection;
using Wm3::AdRendererEntry;
using Wm3::String;

namespace
{

// Records the order in which the objects die.
class Noted : public Wm3::Object
{
public:
    Noted(std::vector<int>& deaths, int id) : mDeaths(deaths), mId(id) {}
    // Appends its id when destroyed, so the vector ends up holding the order in which the entry
    // released its objects.
    ~Noted() override { mDeaths.push_back(mId); }

private:
    std::vector<int>& mDeaths;
    int mId;
};

}

TEST(AdRecordsTest, ACollectionStartsEmptyAndGivesCopiesOfItsName)
{
    AdProfileCollection collection(String("player"));
    EXPECT_TRUE(collection.GetProfileName().Equals(String("player")));
    EXPECT_EQ(collection.GetAds().GetQuantity(), 0);
    EXPECT_EQ(collection.GetAds().GetMaxQuantity(), 0);
    EXPECT_EQ(collection.GetAds().GetGrowBy(), 1);
}

TEST(AdRecordsTest, ARendererEntryReleasesItsSecondObjectsBeforeItsFirst)
{
    std::vector<int> deaths;
    {
        AdRendererEntry entry;
        entry.mObjects.Append(new Noted(deaths, 1));
        entry.mMoreObjects.Append(new Noted(deaths, 2));
        entry.mNames.Append(String("name"));
        // Fills the remaining members too, so the entry is destroyed with every container
        // non-empty.
        entry.mPointerTable.Insert(&deaths, &entry);
    }
    EXPECT_THAT(deaths, testing::ElementsAre(2, 1));
}
