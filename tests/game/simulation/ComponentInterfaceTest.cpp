/*
 * Checks how ComponentInterface keeps its list of objects, each listed one holding a single extra
 * reference, and which pass numbers keep a flag.
 */
#include "game/simulation/ComponentInterface.h"

#include <gtest/gtest.h>

using Wm3::ComponentInterface;
using Wm3::SimObject;
using Wm3::SmartPointer;

TEST(ComponentInterfaceTest, RemovingTheFirstOfThreeObjectsThenTheThirdRemovesThatOne)
{
    SmartPointer<ComponentInterface> component = new ComponentInterface;
    SmartPointer<SimObject> objects[3] = {new SimObject, new SimObject, new SimObject};
    for (SmartPointer<SimObject>& object : objects)
    {
        ASSERT_TRUE(component->AddObject(object));
        EXPECT_EQ(object->GetReferences(), 2);
    }
    // A duplicate add returns false and takes no further reference.
    EXPECT_FALSE(component->AddObject(objects[1])) << "listed already";

    component->RemoveObject(objects[0]);
    EXPECT_EQ(objects[0]->GetReferences(), 1);
    // Removing the first and then the last of three leaves the middle one at index 0.
    component->RemoveObject(objects[2]);
    ASSERT_EQ(component->GetObjectQuantity(), 1);
    EXPECT_EQ(component->GetObject(0), objects[1].Get());
    EXPECT_EQ(objects[2]->GetReferences(), 1);

    component->RemoveObject(objects[2]);
    EXPECT_EQ(component->GetObjectQuantity(), 1) << "an object not listed changes nothing";
    component->RemoveObject(objects[1]);
    EXPECT_EQ(component->GetObjectQuantity(), 0);
}

TEST(ComponentInterfaceTest, PassFlagsStartClearAndOnlyPassesOneToFourHaveOne)
{
    SmartPointer<ComponentInterface> component = new ComponentInterface;
    for (int pass = 0; pass <= 5; ++pass)
    {
        EXPECT_FALSE(component->GetPassFlag(pass)) << pass;
        component->SetPassFlag(pass, true);
        // Setting passes 0 and 5 is ignored; passes 1 to 4 read back true.
        EXPECT_EQ(component->GetPassFlag(pass), pass >= 1 && pass <= 4) << pass;
    }
}
