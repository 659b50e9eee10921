/*
 * Checks how AdManager keeps its registrations, ends them when the renderer goes, and applies its
 * profile. It does this by watching JournalTarget objects, which write each collection they take
 * and their own deletion into a shared journal. The fixture names the profile "summer" and sets a
 * default target. Registered targets are made with new and handed to the manager, and the journal
 * shows the manager deleting them when their registrations go. EditingTarget runs a one-shot edit
 * of the manager from inside TakeCollection, so the last test can check edits made in the middle
 * of a walk over the registrations.
 */
#include "game/ads/AdManager.h"
#include "game/ads/AdTarget.h"
#include "game/ads/VuroGeneralLog.h"

#include "foundation/advertising/AdProfileCollection.h"
#include "foundation/logging/LogChannel.h"

#include "RecordingRenderer.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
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
    // This is the journal's only view of deletion: a "deleted" line shows that the manager freed a
    // registered target, and each expected list fixes when that happens relative to the takes.
    ~JournalTarget() override { mJournal.push_back(mName + " deleted"); }

    void TakeCollection(AdProfileCollection* collection, int flag) override
    {
        // Every call the manager makes in these tests is expected to pass 1.
        EXPECT_EQ(flag, 1);
        mJournal.push_back(mName + " takes " + collection->GetProfileName().GetText());
    }

private:
    std::string mName;
    // Held by reference, so the journal must outlive every target. The fixture declares mJournal
    // before the targets and the manager, so C++ destroys them before it.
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
    // Never registered, so the manager never deletes it; its takes show where a walk reaches the
    // default target. Declared before mManager, so it is still alive while the manager is
    // destroyed.
    JournalTarget mDefaultTarget{nullptr, "default", mJournal};
    AdManager mManager;
};

}

TEST_F(AdManagerTest, ARendererIsOnlyStored)
{
    Register(&mFirst, "a");
    // Setting a renderer while registrations exist neither removes them nor applies the profile:
    // the journal stays empty and no "summer" collection is made.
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
    // Three registrations cost 4, 3 and 2 takes before their deletions. The list shrinks from a,
    // b, c to c, b and then to b, and the default target takes once per removal, giving twelve
    // journal lines.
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
    // Only a and c go. This removal applies the profile just to the first renderer's targets, with
    // neither b nor the default target taking. After a is deleted, c moves from the end into a's
    // place and is then removed in turn.
    mManager.RemoveRegistrations(&mFirst);
    ASSERT_EQ(mManager.GetRegistrationQuantity(), 1);
    EXPECT_EQ(mManager.GetRegisteredTarget(0)->GetRenderer(), &mSecond);
    EXPECT_THAT(mJournal,
        ElementsAre("a takes summer", "c takes summer", "a deleted", "c takes summer", "c deleted"));
}

TEST_F(AdManagerTest, AProfileGetsOneCollectionCreatedWithALineOnVurogeneral)
{
    LogChannel& channel = VuroGeneralLog();
    // The channel object outlives this test, so its threshold is checked here and put back before
    // the end.
    EXPECT_EQ(channel.GetThreshold(), 0);
    TestSupport::LogCapture log;
    // No target is registered with mFirst, so this call only makes the collection and adds nothing
    // to the journal.
    mManager.ApplyProfile(&mFirst);
    EXPECT_TRUE(log.Messages().empty()) << "an info line, below the channel's threshold";
    AdProfileCollection* summer = mManager.FindCollection(String("summer"));
    ASSERT_NE(summer, nullptr);
    // Profile names match with case: "Summer" is not found after "summer" was made.
    EXPECT_EQ(mManager.FindCollection(String("Summer")), nullptr);

    channel.SetThreshold(2);
    // Even with the threshold at 2, an existing collection is reused without a log line, so only
    // the "Summer" creation below logs. A null renderer applies the profile to the default target,
    // which gives both journal lines.
    mManager.ApplyProfile(nullptr);
    EXPECT_EQ(mManager.FindCollection(String("summer")), summer);
    mManager.SetProfileName(String("Summer"));
    mManager.ApplyProfile(nullptr);
    // Restored to the threshold the test started with, since the channel is shared with later
    // tests.
    channel.SetThreshold(0);
    EXPECT_THAT(log.Messages(), ElementsAre("vurogeneral|AdManager: creating empty collection for profile Summer"));
    EXPECT_THAT(mJournal, ElementsAre("default takes summer", "default takes Summer"));
}

namespace
{

// A target that edits the manager the first time it takes a collection.
class EditingTarget : public JournalTarget
{
public:
    EditingTarget(Renderer* renderer, const char* name, Journal& journal, std::function<void()> edit)
        : JournalTarget(renderer, name, journal),
          mEdit(std::move(edit))
    {
    }

    void TakeCollection(AdProfileCollection* collection, int flag) override
    {
        JournalTarget::TakeCollection(collection, flag);
        if (mEdit)
        {
            // The callable is moved out and cleared before it runs. A walk that the edit starts
            // and that reaches this target again then only journals the take instead of editing
            // once more. The local copy also keeps the callable alive if the edit ends this
            // target's registration.
            std::function<void()> edit = std::move(mEdit);
            mEdit = nullptr;
            edit();
        }
    }

private:
    std::function<void()> mEdit;
};

struct TargetEdit
{
    const char* mName;
    // Called with the manager, the first renderer and the journal.
    std::function<void(AdManager&, Renderer*, Journal&)> mEdit;
    // What the targets saw while the manager applied the profile to the first
    // renderer's targets ("a", the editing one, then "b", both of the first).
    std::vector<std::string> mJournal;
    // Registrations expected after the walk: c alone, none, or a, b, c and the new d.
    int mRegistrationsLeft;
    // The first renderer's registrations are removed, which applies the profile
    // for each, in place of the profile applied once.
    bool mRemoving = false;
};

}

TEST_F(AdManagerTest, ATargetThatEditsTheRegistrationsAsItTakesTheCollectionLeavesTheWalkWhole)
{
    // Registered: "a" (edits) and "b" with the first renderer, "c" with the second;
    // the profile is applied to the first renderer's targets, or their
    // registrations are removed.
    const TargetEdit edits[] = {
        {"removes its renderer's registrations, its own among them",
            [](AdManager& manager, Renderer* renderer, Journal&) { manager.RemoveRegistrations(renderer); },
            {"a takes summer", "a takes summer", "b takes summer", "b takes summer", "a deleted", "b deleted"}, 1},
        {"ends the renderer, which removes every registration",
            [](AdManager& manager, Renderer*, Journal&) { manager.SetRenderer(nullptr); },
            {"a takes summer", "a takes summer", "b takes summer", "c takes summer", "default takes summer",
                "c takes summer", "b takes summer", "default takes summer", "b takes summer",
                "default takes summer", "a deleted", "c deleted", "b deleted"},
            0},
        {"registers another target, which waits for the next walk",
            [](AdManager& manager, Renderer* renderer, Journal& journal)
            { manager.AddRegistration(new JournalTarget(renderer, "d", journal)); },
            {"a takes summer", "b takes summer"}, 4},
        {"removes its renderer's registrations as they are removed: the second renderer's moves into its place",
            [](AdManager& manager, Renderer* renderer, Journal&) { manager.RemoveRegistrations(renderer); },
            {"a takes summer", "a takes summer", "b takes summer", "b takes summer", "a deleted", "b deleted"}, 1,
            true},
    };
    for (const TargetEdit& edit : edits)
    {
        SCOPED_TRACE(edit.mName);
        Journal journal;
        {
            // Declared before the manager so it is destroyed after it; the block ends both before
            // deletions are counted.
            JournalTarget defaultTarget(nullptr, "default", journal);
            AdManager manager;
            manager.SetProfileName(String("summer"));
            manager.SetDefaultTarget(&defaultTarget);
            manager.AddRegistration(new EditingTarget(&mFirst, "a", journal,
                [&manager, &edit, &journal, this] { edit.mEdit(manager, &mFirst, journal); }));
            manager.AddRegistration(new JournalTarget(&mFirst, "b", journal));
            manager.AddRegistration(new JournalTarget(&mSecond, "c", journal));
            if (edit.mRemoving)
            {
                // Removal walks the first renderer's targets just as applying does, so the fourth
                // case expects the same journal as the first.
                manager.RemoveRegistrations(&mFirst);
            }
            else
            {
                manager.ApplyProfile(&mFirst);
            }
            // In every expected journal the deletions follow all takes, so targets whose
            // registrations go during a walk are deleted only after the walk.
            EXPECT_EQ(journal, edit.mJournal);
            EXPECT_EQ(manager.GetRegistrationQuantity(), edit.mRegistrationsLeft);
        }
        // Every target is deleted once, with its registration or with the manager.
        for (const char* name : {"a", "b", "c"})
        {
            EXPECT_EQ(std::count(journal.begin(), journal.end(), std::string(name) + " deleted"), 1) << name;
        }
    }
}
