#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/Object.h"
#include "scene/bsp/BspNode.h"

namespace Wm3
{

// A binary space partition of a solid kept as a flat array of nodes, each a plane
// (the points X with Dot(normal, X) = constant) and the indices of its two
// children, in float (CompressedSolidBspTreef) or double (CompressedSolidBspTreed)
// planes. The engine only loads and saves trees; what the child indices mean is
// the application's.
//
// Record, after the Object part: int32 the node count n, then each node's normal
// x, y, z and constant (reals) and its two children (int32 each): 4 + 24 n bytes
// for floats, 4 + 40 n for doubles. A count of 0 or less is an empty tree; one the
// remaining data cannot hold is refused before anything is allocated.
template <class Real>
class CompressedSolidBspTree : public Object
{
public:
    using Node = BspNode<Real>;

    // A node's bytes on disk and in the memory formula: 24 for floats, 40 for
    // doubles.
    static constexpr int NODE_SIZE = 4 * static_cast<int>(sizeof(Real)) + 8;

    Array<Node>& GetNodes() { return mNodes; }
    const Array<Node>& GetNodes() const { return mNodes; }

    // Object's + 20 + 24 per node (40 for doubles).
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Object's + 4 + 24 per node (40 for doubles).
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    CompressedSolidBspTree() = default;

private:
    Array<Node> mNodes{0, 1};
};

}
