/*
 * Checks SemanticElementTable, which maps a (semantic, index) pair to the position of the first
 * declaration element carrying that pair. Only the first n elements passed to Build count, and a
 * rebuild or a null declaration replaces what the table held.
 */
#include "scene/vertexdata/SemanticElementTable.h"

#include <gtest/gtest.h>

using namespace Wm3;

TEST(SemanticElementTableTest, FindsTheFirstElementOfEachSemanticAndIndexAmongTheBuiltOnes)
{
    VertexDeclaration declaration;
    // Each pair is (semantic, index); AddElement gets it as its first and third arguments, with
    // type and usage 0.
    const int elements[][2] = {{3, 0}, {0, 0}, {3, 0}, {0, 15}, {3, 1}, {15, 15}};
    for (const auto& element : elements)
    {
        ASSERT_TRUE(declaration.AddElement(element[0], 0, element[1], 0, String("e")));
    }
    SemanticElementTable table;
    EXPECT_EQ(table.Find(0, 0), -1) << "an unbuilt table is empty";
    // Building with 5 leaves out element 5, so (15, 15) is not found even though it was declared.
    table.Build(&declaration, 5);

    struct Case
    {
        int semantic;
        int index;
        int element;
    };
    const Case cases[] = {
        {3, 0, 0},    // named again by element 2: the first wins
        {0, 0, 1},
        {0, 15, 3},
        {3, 1, 4},
        {15, 15, -1}, // past the elements built
        {1, 0, -1},
        {3, 2, -1},
        {16, 0, -1},
        {0, 16, -1},
        {-1, 0, -1},
        {0, -1, -1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(table.Find(c.semantic, c.index), c.element) << c.semantic << ", " << c.index;
    }

    // A rebuild over the first 2 elements keeps (3, 0) at 0 and drops everything after it.
    table.Build(&declaration, 2);
    EXPECT_EQ(table.Find(3, 0), 0);
    EXPECT_EQ(table.Find(0, 15), -1) << "a rebuild forgets the former elements";
    // A null declaration leaves nothing to find.
    table.Build(nullptr, 6);
    EXPECT_EQ(table.Find(3, 0), -1);
}
