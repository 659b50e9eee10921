/*
 * Checks that DynamicMatrix starts zeroed with its rows back to back in one buffer, that resizing
 * discards old values, and that any zero or negative dimension leaves an empty matrix.
 */
#include "foundation/math/DynamicMatrix.h"

#include <gtest/gtest.h>

using Wm3::DynamicMatrix;

TEST(DynamicMatrixTest, SetSizeMakesZeroedRowsInOneBuffer)
{
    DynamicMatrix m(2, 3);
    EXPECT_EQ(m.GetRows(), 2);
    EXPECT_EQ(m.GetColumns(), 3);
    EXPECT_EQ(m.GetQuantity(), 6);
    for (int row = 0; row < 2; ++row)
    {
        for (int column = 0; column < 3; ++column)
        {
            EXPECT_EQ(m[row][column], 0.0f);
        }
    }
    // Rows follow each other in the buffer.
    EXPECT_EQ(m[1], m[0] + 3);
    m[1][2] = 5.0f;
    // Row 0 at index 5 reaches row 1, column 2, because row 0 holds only 3 columns before row 1
    // begins.
    EXPECT_EQ(m[0][5], 5.0f);

    // Resizing drops the old values.
    m.SetSize(3, 3);
    EXPECT_EQ(m.GetQuantity(), 9);
    EXPECT_EQ(m[1][2], 0.0f);
}

TEST(DynamicMatrixTest, NonPositiveSizesEmptyTheMatrix)
{
    for (auto size : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-1, 3}})
    {
        DynamicMatrix m(4, 4);
        m.SetSize(size.first, size.second);
        EXPECT_EQ(m.GetRows(), 0);
        EXPECT_EQ(m.GetColumns(), 0);
        EXPECT_EQ(m.GetQuantity(), 0);
    }
    const DynamicMatrix empty;
    EXPECT_EQ(empty.GetQuantity(), 0);
}
