#pragma once

#include <cstdint>

namespace Wm3
{

// A node of a compressed solid BSP tree: the plane of the points X with
// Dot(normal, X) = constant, and the indices of the node's two children.
template <class Real>
struct BspNode
{
    Real mNormal[3];
    Real mConstant;
    std::int32_t mChild[2];
};

using BspNodef = BspNode<float>;
using BspNoded = BspNode<double>;

}
