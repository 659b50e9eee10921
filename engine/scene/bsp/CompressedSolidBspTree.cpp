/*
 * Reads and writes a compressed solid BSP tree's flat node array and reports its sizes. The two
 * explicit instantiations at the end give both float and double planes. Each node's reals go
 * through StreamReadComponent and StreamWriteComponent, so the same code serves either precision.
 */
#include "scene/bsp/CompressedSolidBspTree.h"

#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

template <class Real>
int CompressedSolidBspTree<Real>::GetMemorySize() const
{
    return Object::GetMemorySize() + 20 + NODE_SIZE * mNodes.GetQuantity();
}

template <class Real>
void CompressedSolidBspTree<Real>::Load(Stream& stream, LinkRecord& record)
{
    Object::Load(stream, record);
    if (!stream.HasData())
    {
        return;
    }
    std::int32_t quantity = 0;
    stream.Read4(quantity);
    // A count of 0 or less, or a failed read, returns before any node is read or the array is
    // resized.
    if (quantity <= 0 || stream.HasFailed())
    {
        return;
    }
    // Dividing the remaining data, rather than multiplying the count, keeps the check from
    // overflowing. With 1000 left and float nodes, 1000 / 24 = 41, so a count of 42 is refused.
    if (quantity > stream.GetRemaining() / NODE_SIZE)
    {
        stream.Fail("Stream::Load: %s '%s' has %d nodes, more than the data holds", GetType().GetName(),
            GetName().GetText(), quantity);
        return;
    }
    mNodes.SetQuantity(quantity);
    for (int i = 0; i < quantity; ++i)
    {
        Node& node = mNodes[i];
        for (Real& component : node.mNormal)
        {
            StreamReadComponent(stream, component);
        }
        StreamReadComponent(stream, node.mConstant);
        stream.Read4(node.mChild[0]);
        stream.Read4(node.mChild[1]);
    }
}

template <class Real>
void CompressedSolidBspTree<Real>::Save(Stream& stream) const
{
    Object::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mNodes.GetQuantity()));
    for (int i = 0; i < mNodes.GetQuantity(); ++i)
    {
        const Node& node = mNodes[i];
        for (Real component : node.mNormal)
        {
            StreamWriteComponent(stream, component);
        }
        StreamWriteComponent(stream, node.mConstant);
        stream.Write4(node.mChild[0]);
        stream.Write4(node.mChild[1]);
    }
}

template <class Real>
int CompressedSolidBspTree<Real>::GetDiskSize(const StreamVersion& version) const
{
    return Object::GetDiskSize(version) + 4 + NODE_SIZE * mNodes.GetQuantity();
}

template class CompressedSolidBspTree<float>;
template class CompressedSolidBspTree<double>;

}
