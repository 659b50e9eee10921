/*
 * Checks RotationAdController, which, once attached to a TriMesh whose first effect has a UV set,
 * shows each ad for the display time. It then scrolls the v of the first set toward the next ad
 * over the transition time. The fixture builds a quad with one effect holding a four-coordinate
 * set and a two-coordinate set, and V reads the v values of whatever set sits first. The tests
 * drive the controller with explicit times and overwrite the coordinates before updates to see
 * which updates write. They also check refused objects, resized or removed sets and refused ad
 * counts.
 */
#include "game/ads/RotationAdController.h"

#include "foundation/resource/Vector2fArray.h"
#include "scene/graph/Node.h"
#include "scene/renderer/Effect.h"

#include "GameTest.h"
#include "SceneFixtures.h"
#include "support/LogCapture.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

using namespace Wm3;
using testing::ElementsAre;

namespace
{

// The v of the four coordinates the mesh starts with.
const float SAVED_V[4] = {0.0f, 0.1f, 0.6f, 1.0f};

SmartPointer<Vector2fArray> Coordinates(int quantity, float v0)
{
    auto* data = new Vector2f[quantity];
    for (int i = 0; i < quantity; ++i)
    {
        // u is 0.5 plus the index, so any write to u would show. v comes from SAVED_V for the
        // first four coordinates and is v0 beyond them, for a set that grows past the saved four.
        data[i] = Vector2f(0.5f + static_cast<float>(i), i < 4 ? SAVED_V[i] : v0);
    }
    return SmartPointer<Vector2fArray>(new Vector2fArray(quantity, data, 2));
}

// A mesh whose first effect holds the coordinates, and a second set.
class RotationAdControllerTest : public GameTest::ClassesTest
{
protected:
    RotationAdControllerTest()
    {
        mEffect->mUVs.Append(Coordinates(4, 0.0f));
        mEffect->mUVs.Append(Coordinates(2, 0.0f));
        mMesh->AddEffect(mEffect);
    }

    std::vector<float> V() const
    {
        std::vector<float> v;
        // Reads mEffect's first set afresh on each call, so it follows a set replaced after
        // attaching.
        const Vector2fArray* uvs = mEffect->mUVs[0];
        for (int i = 0; i < uvs->GetQuantity(); ++i)
        {
            v.push_back(uvs->GetData()[i].y);
        }
        return v;
    }

    SmartPointer<TriMesh> mMesh = SceneTest::Quad(Vector3f(0.0f, 0.0f, 0.0f));
    SmartPointer<Effect> mEffect{new Effect};
    SmartPointer<RotationAdController> mController{new RotationAdController};
};

}

TEST_F(RotationAdControllerTest, OneAdIsShownThenTheTextureScrollsToTheNext)
{
    // The defaults are one ad, 5 s shown and 2 s of scrolling.
    EXPECT_EQ(mController->GetAdCount(), 1);
    EXPECT_EQ(mController->GetDisplayTime(), 5.0f);
    EXPECT_EQ(mController->GetTransitionTime(), 2.0f);
    ASSERT_TRUE(mController->SetAdCount(4));
    mMesh->AttachController(mController);
    // Attaching to the mesh makes the controller take the mesh's first effect.
    ASSERT_EQ(mController->GetEffect(), mEffect.Get());
    EXPECT_EQ(mEffect->mUVs[0]->GetUsage(), 0);
    EXPECT_EQ(mEffect->mUVs[1]->GetUsage(), 0);

    struct Step
    {
        double time;
        bool scrolling;
        int adIndex;
        // The offset over the saved v, in ads; negative while the UVs are not
        // written.
        float scrolled;
    };
    // Times are in seconds from the first update. The ad shows until 5, when the scroll starts
    // without a write. At 6, halfway through the 2 s transition, v is (saved + 0.5) / 4, e.g. (0.6
    // + 0.5) / 4 = 0.275 for the third coordinate. At 7 the scroll ends on ad 1 with offset 1, and
    // at 8 a shown ad writes nothing.
    const Step steps[] = {
        {0.0, false, 0, -1.0f},
        {4.0, false, 0, -1.0f},
        {5.0, true, 0, -1.0f},
        {6.0, true, 0, 0.5f},
        {7.0, false, 1, 1.0f},
        {8.0, false, 1, -1.0f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.time);
        // Marks the coordinates, so that a write shows.
        for (int i = 0; i < 4; ++i)
        {
            mEffect->mUVs[0]->GetData()[i].y = -5.0f;
        }
        EXPECT_TRUE(mController->Update(step.time));
        EXPECT_EQ(mController->IsScrolling(), step.scrolling);
        EXPECT_EQ(mController->GetAdIndex(), step.adIndex);
        for (int i = 0; i < 4; ++i)
        {
            const float expected = step.scrolled < 0.0f ? -5.0f : 0.25f * (SAVED_V[i] + step.scrolled);
            EXPECT_FLOAT_EQ(V()[i], expected) << i;
            EXPECT_EQ(mEffect->mUVs[0]->GetData()[i].x, 0.5f + static_cast<float>(i)) << "u stays";
        }
    }
}

TEST_F(RotationAdControllerTest, TheFirstUpdateTakesNoTimeAndUpdatesBeforeAMeshChangeNothing)
{
    // Without a mesh the updates succeed but start no clock. The update at 100 is the first with a
    // mesh and sets the start, so the scroll begins at 105.
    EXPECT_TRUE(mController->Update(50.0));
    EXPECT_TRUE(mController->Update(60.0));
    mMesh->AttachController(mController);
    mController->Update(100.0);
    mController->Update(104.0);
    EXPECT_FALSE(mController->IsScrolling()) << "4 s shown, counted from the first update with a mesh";
    mController->Update(105.0);
    EXPECT_TRUE(mController->IsScrolling());
}

TEST_F(RotationAdControllerTest, AfterSixteenScrollsTheFirstAdShowsAgain)
{
    ASSERT_TRUE(mController->SetAdCount(3));
    mController->SetDisplayTime(0.0f);
    mMesh->AttachController(mController);
    double time = 0.0;
    mController->Update(time);
    for (int scroll = 1; scroll <= 16; ++scroll)
    {
        // One update starts the scroll, the next one ends it.
        mController->Update(time += 1.0);
        mController->Update(time += 2.0);
        // The index counts scrolls modulo 16, not modulo the ad count of 3, so it reaches 15
        // before it returns to 0.
        EXPECT_EQ(mController->GetAdIndex(), scroll % 16) << scroll;
    }
    // v is not wrapped: the last scroll ends at offset 15 + 1, so the third coordinate is (15 +
    // 0.6 + 1) / 3, about 5.53.
    EXPECT_NEAR(V()[2], (15.0f + 0.6f + 1.0f) / 3.0f, 1e-5f) << "the last scroll ran from the sixteenth ad";
}

TEST_F(RotationAdControllerTest, RefusedObjectsKeepTheEffectAndItsCoordinates)
{
    mMesh->AttachController(mController);
    SmartPointer<Node> node(new Node);
    SmartPointer<TriMesh> bare = SceneTest::Quad(Vector3f(0.0f, 0.0f, 0.0f));
    SmartPointer<TriMesh> noCoordinates = SceneTest::Quad(Vector3f(0.0f, 0.0f, 0.0f));
    SmartPointer<Effect> plain(new Effect);
    noCoordinates->AddEffect(plain);

    TestSupport::LogCapture log;
    // Each refused object logs one line and leaves the controller on the first mesh's effect. A
    // Node is not a TriMesh, the bare quad gets no effect here, and the plain effect has no UV
    // set.
    mController->SetObject(node);
    mController->SetObject(bare);
    mController->SetObject(noCoordinates);
    EXPECT_THAT(log.Messages(),
        ElementsAre("|Rotation Ad Controller can only be set to TriMeshs.",
            "|Rotation Ad Controller needs at least 1 uvset.", "|Rotation Ad Controller needs at least 1 uvset."));
    EXPECT_EQ(mController->GetEffect(), mEffect.Get());

    ASSERT_TRUE(mController->SetAdCount(4));
    mController->SetDisplayTime(0.0f);
    mController->Update(0.0);
    mController->Update(1.0);
    mController->Update(3.0);
    // With zero display time the update at 1 starts the scroll and the one at 3 ends it, so v[1]
    // is (0.1 + 1) / 4 = 0.275.
    EXPECT_FLOAT_EQ(V()[1], 0.25f * (0.1f + 1.0f)) << "the first mesh's coordinates still scroll";

    mController->SetObject(nullptr);
    EXPECT_EQ(mController->GetEffect(), nullptr);
    // After SetObject(nullptr) the controller holds no reference to the effect.
    EXPECT_EQ(mEffect->GetReferences(), 2) << "the test's and the mesh's";
}

TEST_F(RotationAdControllerTest, AnUpdateWritesNoMoreCoordinatesThanWereSaved)
{
    ASSERT_TRUE(mController->SetAdCount(2));
    mController->SetDisplayTime(0.0f);
    mMesh->AttachController(mController);
    // The first set grows behind the controller's back.
    mEffect->mUVs[0] = Coordinates(6, 0.75f);
    mController->Update(0.0);
    mController->Update(1.0);
    mController->Update(3.0);
    const std::vector<float> v = V();
    ASSERT_EQ(v.size(), 6u);
    // Only the four coordinates saved at attach are written: v[3] becomes (1 + 1) / 2 = 1, while
    // v[4] and v[5] keep 0.75.
    EXPECT_FLOAT_EQ(v[3], 0.5f * (1.0f + 1.0f));
    EXPECT_EQ(v[4], 0.75f);
    EXPECT_EQ(v[5], 0.75f);

    mEffect->mUVs.RemoveAll();
    mController->Update(4.0);
    mController->Update(6.0);
    // With no set left, the update at 4 starts a scroll and the one at 6 ends it, which moves to
    // ad 2.
    EXPECT_EQ(mController->GetAdIndex(), 2) << "no coordinates to write, the phases go on";
}

TEST_F(RotationAdControllerTest, AnAdCountBelowOneIsRefused)
{
    TestSupport::LogCapture log;
    // Each refused count logs one line and keeps the previous count of 1.
    EXPECT_FALSE(mController->SetAdCount(0));
    EXPECT_FALSE(mController->SetAdCount(-3));
    EXPECT_EQ(mController->GetAdCount(), 1);
    EXPECT_EQ(log.Messages().size(), 2u);
    EXPECT_EQ(mController->GetMemorySize(), Controller().GetMemorySize() + 48);
}
