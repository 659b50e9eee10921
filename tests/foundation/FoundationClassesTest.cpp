/*
 * Checks that Object::New makes every listed loadable class from its type name and that a
 * Vector3fArray made this way is empty, with no data, usage 1 and no bindings. The StreamTest
 * fixture runs Main::Initialize before each test.
 */
#include "foundation/FoundationClasses.h"

#include "StreamTestClasses.h"

#include <gtest/gtest.h>

using Wm3::Object;
using Wm3::SmartPointer;

using FoundationClassesTest = StreamTestClasses::StreamTest;

TEST_F(FoundationClassesTest, EveryLoadableClassIsMadeByItsTypeName)
{
    for (const char* name : {"Wm3.SceneObject", "Wm3.IntArray", "Wm3.FloatArray", "Wm3.DoubleArray",
             "Wm3.Vector2fArray", "Wm3.Vector2dArray", "Wm3.Vector3fArray", "Wm3.Vector3dArray", "Wm3.Vector4fArray",
             "Wm3.Vector4dArray", "Wm3.ColorRGBArray", "Wm3.ColorRGBAArray", "Wm3.Matrix2fArray", "Wm3.Matrix2dArray",
             "Wm3.Matrix3fArray", "Wm3.Matrix3dArray", "Wm3.Matrix4fArray", "Wm3.Matrix4dArray",
             "Wm3.QuaternionfArray", "Wm3.QuaterniondArray", "Wm3.Plane3fArray", "Wm3.Plane3dArray",
             "Wm3.SegmentedCurvef", "Wm3.SegmentedCurved"})
    {
        const SmartPointer<Object> object(Object::New(name));
        ASSERT_NE(object.Get(), nullptr) << name;
        EXPECT_STREQ(object->GetType().GetName(), name);
    }
    // The static_cast is sound because the loop above has just shown this name makes a
    // Vector3fArray.
    const SmartPointer<Wm3::Vector3fArray> fresh(static_cast<Wm3::Vector3fArray*>(Object::New("Wm3.Vector3fArray")));
    EXPECT_EQ(fresh->GetQuantity(), 0);
    EXPECT_EQ(fresh->GetMaxQuantity(), 0);
    EXPECT_EQ(fresh->GetData(), nullptr);
    EXPECT_EQ(fresh->GetUsage(), 1);
    EXPECT_EQ(fresh->GetBindings().GetQuantity(), 0);
}
