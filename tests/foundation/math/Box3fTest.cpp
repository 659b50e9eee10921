/*
 * Checks the order in which ComputeVertices returns the corners of a box turned 45 degrees about
 * z. It gives the four corners with negative third extent, going round, then the same four with
 * positive third extent. Each expected corner is the centre plus each signed extent times its
 * axis.
 */
#include "foundation/math/Box3f.h"

#include "MathTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using MathTest::Near;
using Wm3::Box3f;
using Wm3::Vector3f;

TEST(Box3fTest, VerticesGoRoundTheBottomThenTheTop)
{
    const float h = std::sqrt(0.5f);
    Box3f box;
    box.center = Vector3f(10.0f, 20.0f, 30.0f);
    // Axis 0 and 1 turned 45 degrees about z.
    box.axis[0] = Vector3f(h, h, 0.0f);
    box.axis[1] = Vector3f(-h, h, 0.0f);
    box.axis[2] = Vector3f(0.0f, 0.0f, 1.0f);
    box.extent[0] = 1.0f;
    box.extent[1] = 2.0f;
    box.extent[2] = 3.0f;

    // Signs of e0, e1, e2 per vertex.
    const int signs[8][3] = {
        {-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
        {-1, -1, 1}, {1, -1, 1}, {1, 1, 1}, {-1, 1, 1},
    };
    Vector3f vertices[8];
    box.ComputeVertices(vertices);
    for (int i = 0; i < 8; ++i)
    {
        Vector3f expected = box.center;
        for (int k = 0; k < 3; ++k)
        {
            expected += (static_cast<float>(signs[i][k]) * box.extent[k]) * box.axis[k];
        }
        EXPECT_TRUE(Near(vertices[i], expected, 1e-5f)) << "vertex " << i;
    }
    // Vertex 0 is c - 1·a0 - 2·a1 - 3·a2 = (10 - h + 2h, 20 - h - 2h, 27) = (10 + h, 20 - 3h, 27).
    EXPECT_TRUE(Near(vertices[0], Vector3f(10.0f + h, 20.0f - 3.0f * h, 27.0f), 1e-5f));
}
