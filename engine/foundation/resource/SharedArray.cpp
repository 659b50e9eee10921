/*
 * Implements the shared array's quantity clamping, size formulas and stream form for the element
 * types instantiated at the end; Save writes the fields in the order Load reads them.
 */
#include "foundation/resource/SharedArray.h"

#include "foundation/objectfile/StreamElements.h"

namespace Wm3
{

template <class T>
const int SharedArray<T>::ELEMENT_SIZE = StreamElement<T>::SIZE;

// mMaxQuantity copies mQuantity, which works because mQuantity is declared, and so initialised,
// before it; a quantity of -5 gives 0 for both.
template <class T>
SharedArray<T>::SharedArray(int quantity, T* data, int usage)
    : mUsage(usage),
      mQuantity(quantity < 0 ? 0 : quantity),
      mMaxQuantity(mQuantity),
      mData(data)
{
}

template <class T>
SharedArray<T>::~SharedArray()
{
    delete[] mData;
}

template <class T>
void SharedArray<T>::SetQuantity(int quantity)
{
    // Clamped to the capacity: with a maximum of 8, 10 gives 8 and -3 gives 0; the change count
    // rises even when the quantity stays the same.
    mQuantity = quantity < 0 ? 0 : (quantity > mMaxQuantity ? mMaxQuantity : quantity);
    MarkChanged();
}

template <class T>
int SharedArray<T>::GetMemorySize() const
{
    return mQuantity * ELEMENT_SIZE + 36;
}

template <class T>
void SharedArray<T>::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    int quantity = 0;
    std::int32_t maxQuantity = 0;
    // Every check comes before the delete, so a refused load leaves the old buffer, quantities and
    // usage in place.
    if (!stream.ReadCount(quantity, ELEMENT_SIZE))
    {
        return;
    }
    stream.Read4(maxQuantity);
    if (stream.HasFailed())
    {
        return;
    }
    if (maxQuantity < quantity)
    {
        stream.Fail("Stream::Load: %s '%s' has quantity %d above its maximum quantity %d", GetType().GetName(),
            GetName().GetText(), quantity, maxQuantity);
        return;
    }
    if (!stream.ReserveAllocation(maxQuantity, ELEMENT_SIZE))
    {
        return;
    }
    // The elements' own constructors zero the matrices, colours and most vectors;
    // plain values past the quantity are left unwritten, so an array kept with
    // spare capacity costs no more than its budget reservation.
    delete[] mData;
    mData = maxQuantity > 0 ? new T[maxQuantity] : nullptr;
    mQuantity = quantity;
    mMaxQuantity = maxQuantity;
    StreamReadElements(stream, quantity, mData);
    stream.Read4(mUsage);
}

template <class T>
void SharedArray<T>::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write4(mQuantity);
    stream.Write4(mMaxQuantity);
    StreamWriteElements(stream, mQuantity, mData);
    stream.Write4(mUsage);
}

template <class T>
int SharedArray<T>::GetDiskSize(const StreamVersion& version) const
{
    // The 12 covers the three int32 fields: with an element size of 4, ten elements add 40 + 12 =
    // 52.
    return SceneObject::GetDiskSize(version) + mQuantity * ELEMENT_SIZE + 12;
}

// The members are defined only in this file, so these are the element types SharedArray can be
// used with.
template class SharedArray<int>;
template class SharedArray<float>;
template class SharedArray<double>;
template class SharedArray<Vector2f>;
template class SharedArray<Vector2d>;
template class SharedArray<Vector3f>;
template class SharedArray<Vector3d>;
template class SharedArray<Vector4f>;
template class SharedArray<Vector4d>;
template class SharedArray<ColorRGB>;
template class SharedArray<ColorRGBA>;
template class SharedArray<Matrix2f>;
template class SharedArray<Matrix2d>;
template class SharedArray<Matrix3f>;
template class SharedArray<Matrix3d>;
template class SharedArray<Matrix4f>;
template class SharedArray<Matrix4d>;
template class SharedArray<Quaternionf>;
template class SharedArray<Quaterniond>;
template class SharedArray<Plane3f>;
template class SharedArray<Plane3d>;

}
