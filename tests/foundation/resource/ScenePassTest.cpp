#include "foundation/resource/ScenePass.h"

#include "Counted.h"
#include "foundation/object/SmartPointer.h"
#include "foundation/resource/PassSnapshot.h"

#include <gtest/gtest.h>

using namespace TestClasses;
using namespace Wm3;

// What a list drops during a pass lives until the outermost pass on the thread
// ends, however deep the pass that dropped it; outside a pass it goes at once.
TEST(ScenePassTest, WhatIsDroppedDuringAPassLivesUntilTheOutermostOneEnds)
{
    const int before = Counted::sAlive;
    {
        SmartPointer<Counted> dropped(new Counted);
        ScenePass::KeepAlive(dropped);
    }
    EXPECT_EQ(Counted::sAlive, before) << "outside a pass";

    {
        const ScenePass outer;
        {
            const ScenePass inner;
            {
                SmartPointer<Counted> dropped(new Counted);
                ScenePass::KeepAlive(dropped);
            }
            EXPECT_EQ(Counted::sAlive, before + 1);
        }
        EXPECT_EQ(Counted::sAlive, before + 1) << "the inner pass has ended, the outer one runs";
    }
    EXPECT_EQ(Counted::sAlive, before);
    ScenePass::KeepAlive(nullptr);
}

// A walk inside a walk stacks its entries above its caller's and gives them back,
// so the caller reads its own entries after every call.
TEST(ScenePassTest, SnapshotsNestAndReuseTheirStack)
{
    int members[6] = {};
    PassSnapshot<int> outer;
    for (int i = 0; i < 3; ++i)
    {
        outer.Add(&members[i]);
    }
    {
        PassSnapshot<int> inner;
        // Enough to move the stack.
        for (int i = 0; i < 1000; ++i)
        {
            inner.Add(&members[3 + i % 3]);
        }
        EXPECT_EQ(inner.GetQuantity(), 1000);
        EXPECT_EQ(inner[999], &members[3]);
    }
    ASSERT_EQ(outer.GetQuantity(), 3);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(outer[i], &members[i]);
    }
}
