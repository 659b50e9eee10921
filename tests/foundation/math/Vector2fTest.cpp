/*
 * Checks Vector2f length, including the zero vector, and the element type names and byte sizes
 * that Array reports for two- and three-float vectors.
 */
#include "foundation/math/Vector2f.h"

#include "foundation/core/Array.h"
#include "foundation/math/Vector3f.h"

#include <gtest/gtest.h>

#include <string>

using Wm3::Array;
using Wm3::Vector2f;
using Wm3::Vector3f;

TEST(Vector2fTest, Length)
{
    EXPECT_EQ(Vector2f(3.0f, -4.0f).Length(), 5.0f);
    EXPECT_EQ(Vector2f().Length(), 0.0f);
}

TEST(Vector2fTest, VectorArraysNameTheirElementsForReflection)
{
    const Array<Vector2f> flat;
    // With true, the name carries the qualified attribute form; with false, it is the bare class
    // name.
    EXPECT_EQ(std::string(flat.GetElementTypeName(true)), "Wm3.AttributeVector2f");
    EXPECT_EQ(std::string(flat.GetElementTypeName(false)), "Vector2f");
    // 8 and 12 bytes are two and three 4-byte floats.
    EXPECT_EQ(flat.GetElementSize(), 8);
    const Array<Vector3f> space;
    EXPECT_EQ(std::string(space.GetElementTypeName(true)), "Wm3.AttributeVector3f");
    EXPECT_EQ(std::string(space.GetElementTypeName(false)), "Vector3f");
    EXPECT_EQ(space.GetElementSize(), 12);
}
