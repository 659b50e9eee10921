/*
 * Checks that compressed solid BSP trees in double and float precision load their nodes from a
 * hand-built object-file record, write them back byte for byte, and report disk and memory sizes
 * that scale with the node count. TreeFile builds the record and cycles the three sample planes
 * and child pairs over as many nodes as are asked for. Nodes cuts the count and node bytes out of
 * a record, so a saved tree can be compared with the file it came from. Counts of zero or less
 * load as empty trees, and counts the remaining bytes cannot cover are refused with one logged
 * message.
 */
#include "scene/bsp/CompressedSolidBspTreed.h"
#include "scene/bsp/CompressedSolidBspTreef.h"

#include "ObjectFiles.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Three planes with values a float cannot hold exactly, or at all.
const double gsPlanes[3][4] = {
    {0.1, -0.0, 1e300, 5e-324},
    {1.0 / 3.0, 2.0, -3.5, 4.0},
    {std::numeric_limits<double>::max(), -1e-10, 0.0, -7.25},
};
// The child pairs include negative values and INT_MAX, so the loader has to carry any 32-bit value
// through unchanged; node 2's INT_MAX child is checked after a float load.
const std::int32_t gsChildren[3][2] = {{1, 2}, {-1, -2}, {0, 2147483647}};

// The record of a tree of the given node count and nodes: the Object part, the
// count, then per node the four reals and two children.
Bytes TreeFile(const char* type, int count, int nodes, bool doubles)
{
    FileWriter file(9);
    // The count is a separate parameter from the number of nodes written, so a record can claim
    // more or fewer nodes than it carries; the empty-tree and refusal tests rely on this.
    file.Int(0).Int(0).Int(0).Text("Top Level").Text(type).Int(9).Text("bsp").Int(count);
    for (int k = 0; k < nodes; ++k)
    {
        for (double value : gsPlanes[k % 3])
        {
            if (doubles)
            {
                // Each double is written as two Int fields, low 32 bits first and then high 32
                // bits, so its exact bit pattern reaches the file with no float conversion; this
                // keeps -0.0 and the 5e-324 subnormal intact.
                const std::uint64_t bits = std::bit_cast<std::uint64_t>(value);
                file.Int(static_cast<std::int32_t>(bits)).Int(static_cast<std::int32_t>(bits >> 32));
            }
            else
            {
                // Float records hold each plane value rounded to float, and values such as 1.0 /
                // 3.0 lose precision here; this is why the float checks only use 4.0 and a child
                // index.
                file.Float(static_cast<float>(value));
            }
        }
        file.Int(gsChildren[k % 3][0]).Int(gsChildren[k % 3][1]);
    }
    // A final zero Int follows the nodes; Nodes stops before it, so it is never compared.
    return file.Int(0).Get();
}

// The bytes of the record after the Object part, to the end of the nodes.
Bytes Nodes(const Bytes& file, int nodes, int nodeSize)
{
    // AfterName gives the offset just past the name "bsp", where the count starts; the slice
    // covers the 4-byte count plus nodes × nodeSize, e.g. 4 + 3 × 40 = 124 bytes for three double
    // nodes.
    const std::size_t at = AfterName(file, "bsp");
    return Bytes(file.begin() + static_cast<long>(at), file.begin() + static_cast<long>(at + 4 + nodes * nodeSize));
}

}

TEST(CompressedSolidBspTreeTest, NodesComeBackBitForBit)
{
    const Bytes doubles = TreeFile("Wm3.CompressedSolidBspTreed", 3, 3, true);
    SmartPointer<CompressedSolidBspTreed> tree = LoadAs<CompressedSolidBspTreed>(doubles);
    ASSERT_NE(tree.Get(), nullptr);
    ASSERT_EQ(tree->GetNodes().GetQuantity(), 3);
    for (int k = 0; k < 3; ++k)
    {
        const BspNoded& node = tree->GetNodes()[k];
        const double values[4] = {node.mNormal[0], node.mNormal[1], node.mNormal[2], node.mConstant};
        for (int c = 0; c < 4; ++c)
        {
            // Comparing bit patterns instead of values separates -0.0 from 0.0, which EXPECT_EQ on
            // doubles would treat as equal.
            EXPECT_EQ(std::bit_cast<std::uint64_t>(values[c]), std::bit_cast<std::uint64_t>(gsPlanes[k][c]));
        }
        EXPECT_EQ(node.mChild[0], gsChildren[k][0]);
        EXPECT_EQ(node.mChild[1], gsChildren[k][1]);
    }
    // Naming the tree "bsp" lets Nodes find the count in the saved record the same way as in the
    // source record.
    tree->SetName("bsp");
    const Bytes saved = Save(tree);
    EXPECT_EQ(Nodes(saved, 3, 40), Nodes(doubles, 3, 40));
    // A double node is four 8-byte reals and two 4-byte children, 40 bytes, so three nodes plus
    // the count add 4 + 120 = 124 beyond the Object part.
    EXPECT_EQ(tree->GetDiskSize(StreamVersion()) - tree->Object::GetDiskSize(StreamVersion()), 124);
    // In memory the three 40-byte nodes add 120 on top of a fixed 20.
    EXPECT_EQ(tree->GetMemorySize() - tree->Object::GetMemorySize(), 20 + 120);

    const Bytes floats = TreeFile("Wm3.CompressedSolidBspTreef", 3, 3, false);
    SmartPointer<CompressedSolidBspTreef> single = LoadAs<CompressedSolidBspTreef>(floats);
    ASSERT_NE(single.Get(), nullptr);
    ASSERT_EQ(single->GetNodes().GetQuantity(), 3);
    EXPECT_EQ(single->GetNodes()[1].mConstant, 4.0f);
    EXPECT_EQ(single->GetNodes()[2].mChild[1], 2147483647);
    single->SetName("bsp");
    // A float node is four 4-byte reals and two children, 24 bytes.
    EXPECT_EQ(Nodes(Save(single), 3, 24), Nodes(floats, 3, 24));
    // Disk adds 4 + 3 × 24 = 76 and memory adds 3 × 24 = 72 over the same fixed 20.
    EXPECT_EQ(single->GetDiskSize(StreamVersion()) - single->Object::GetDiskSize(StreamVersion()), 76);
    EXPECT_EQ(single->GetMemorySize() - single->Object::GetMemorySize(), 20 + 72);
}

TEST(CompressedSolidBspTreeTest, ACountOfZeroOrLessIsAnEmptyTree)
{
    // A negative count loads like zero: the saved count is 0, and only the 4-byte count remains in
    // the disk size beyond the Object part.
    for (int count : {0, -3})
    {
        SmartPointer<CompressedSolidBspTreef> tree =
            LoadAs<CompressedSolidBspTreef>(TreeFile("Wm3.CompressedSolidBspTreef", count, 0, false));
        ASSERT_NE(tree.Get(), nullptr);
        EXPECT_EQ(tree->GetNodes().GetQuantity(), 0);
        tree->SetName("bsp");
        const Bytes saved = Save(tree);
        EXPECT_EQ(ReadInt(saved, AfterName(saved, "bsp")), 0);
        EXPECT_EQ(tree->GetDiskSize(StreamVersion()) - tree->Object::GetDiskSize(StreamVersion()), 4);
    }
}

TEST(CompressedSolidBspTreeTest, ACountTheDataCannotHoldIsRefused)
{
    struct Case
    {
        const char* type;
        int count;
        bool doubles;
    };
    // Each record carries three nodes but claims more than its bytes cover. Four float nodes need
    // 96 bytes, but only 72 plus the final Int follow. Three double nodes need 120, but
    // float-sized data supplies 72. INT_MAX double nodes would need far more bytes than a 32-bit
    // int can count.
    const Case cases[] = {
        {"Wm3.CompressedSolidBspTreef", 4, false},
        {"Wm3.CompressedSolidBspTreed", 3, false},
        {"Wm3.CompressedSolidBspTreed", INT_MAX, true},
    };
    for (const Case& c : cases)
    {
        TestSupport::LogCapture log;
        const Bytes bytes = TreeFile(c.type, c.count, 3, c.doubles);
        Stream stream;
        // The whole load fails, and exactly one message names the type, the object name and the
        // claimed count.
        EXPECT_FALSE(stream.Load(bytes.data(), static_cast<int>(bytes.size())));
        EXPECT_EQ(log.Messages(), std::vector<std::string>{"objectsystem|Stream::Load: " + std::string(c.type) +
                                                           " 'bsp' has " + std::to_string(c.count) +
                                                           " nodes, more than the data holds"});
    }
}
