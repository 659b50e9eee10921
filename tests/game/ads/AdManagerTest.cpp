#include "game/ads/AdManager.h"
#include "game/ads/AdTarget.h"
#include "game/ads/VuroGeneralLog.h"

#include "foundation/advertising/AdProfileCollection.h"
#include "foundation/logging/LogChannel.h"

#include "RecordingRenderer.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Wm3;
using testing::ElementsAre;

namespace
{

// What the targets saw, in order: "<name> takes <profile>" and "<name> deleted".
using Journal = std::vector<std::string>;

class JournalTarget : public AdTarget
{
public:
    JournalTarget(Renderer* renderer, const char* name, Journal& journal)
        : AdTarget(renderer),
          mName(name),
          mJournal(journal)
    {
    }
    ~JournalTarget() override { mJournal.push_back(mName + " deleted"); }

    void TakeCollection(AdProfileCollection* collection, int flag) override
    {
        EXPECT_EQ(flag, 1);
        mJournal.push_back(mName + " takes " + collection->GetProfileName().GetText());
    }

private:
    std::string mName;
    Journal& mJournal;
};

class AdManagerTest : public testing::Test
{
protected:
    AdManagerTest()
    {
        mManager.SetProfileName(String("summer"));
        mManager.SetDefaultTarget(&mDefaultTarget);
    }

    void Register(Renderer* renderer, const char* name)
    {
        mManager.AddRegistration(new JournalTarget(renderer, name, mJournal));
    }

    Journal mJournal;
    SceneTest::RecordingRenderer mFirst;
    SceneTest::RecordingRenderer mSecond;
    JournalTarget mDefaultTarget{nullptr, "default", mJournal};
    AdManager mManager;
};

}

TEST_F(AdManagerTest, ARendererIsOnlyStored)
{
    Register(&mFirst, "a");
    mManager.SetRenderer(&mFirst);
    EXPECT_EQ(mManager.GetRenderer(), &mFirst);
    EXPECT_EQ(mManager.GetRegistrationQuantity(), 1);
    EXPECT_TRUE(mJournal.empty());
    EXPECT_EQ(mManager.FindCollection(String("summer")), nullptr);
}

TEST_F(AdManagerTest, NoRendererRemovesEveryRegistrationTheMovedOnesIncluded)
{
    Register(&mFirst, "a");
    Register(&mSecond, "b");
    Register(&mFirst, "c");
    mManager.SetRenderer(&mFirst);
    mManager.SetRenderer(nullptr);
    EXPECT_EQ(mManager.GetRenderer(), nullptr);
    EXPECT_EQ(mManager.GetRegistrationQuantity(), 0);
    // Each removal applies the profile to every target first, the default one
    // included; the last registration moves into the freed place.
    EXPECT_THAT(mJournal,
        ElementsAre("a takes summer", "b takes summer", "c takes summer", "default takes summer", "a deleted",
            "c takes summer", "b takes summer", "default takes summer", "c deleted", "b takes summer",
            "default takes summer", "b deleted"));
}

TEST_F(AdManagerTest, ARenderersRegistrationsGoTheOthersStay)
{
    Register(&mFirst, "a");
    Register(&mSecond, "b");
    Register(&mFirst, "c");
    mManager.RemoveRegistrations(&mFirst);
    ASSERT_EQ(mManager.GetRegistrationQuantity(), 1);
    EXPECT_EQ(mManager.GetRegisteredTarget(0)->GetRenderer(), &mSecond);
    EXPECT_THAT(mJournal,
        ElementsAre("a takes summer", "c takes summer", "a deleted", "c takes summer", "c deleted"));
}

TEST_F(AdManagerTest, AProfileGetsOneCollectionCreatedWithALineOnVurogeneral)
{
    LogChannel& channel = VuroGeneralLog();
    EXPECT_EQ(channel.GetThreshold(), 0);
    TestSupport::LogCapture log;
    mManager.ApplyProfile(&mFirst);
    EXPECT_TRUE(log.Messages().empty()) << "an info line, below the channel's threshold";
    AdProfileCollection* summer = mManager.FindCollection(String("summer"));
    ASSERT_NE(summer, nullptr);
    EXPECT_EQ(mManager.FindCollection(String("Summer")), nullptr);

    channel.SetThreshold(2);
    mManager.ApplyProfile(nullptr);
    EXPECT_EQ(mManager.FindCollection(String("summer")), summer);
    mManager.SetProfileName(String("Summer"));
    mManager.ApplyProfile(nullptr);
    channel.SetThreshold(0);
    EXPECT_THAT(log.Messages(), ElementsAre("vurogeneral|AdManager: creating empty collection for profile Summer"));
    EXPECT_THAT(mJournal, ElementsAre("default takes summer", "default takes Summer"));
}
