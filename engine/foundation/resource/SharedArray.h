#pragma once

#include "foundation/core/Array.h"
#include "foundation/resource/BindingList.h"
#include "foundation/resource/SceneObject.h"

#include <cstdint>

namespace Wm3
{

class Renderer;

// A reference-counted, streamable block of plain values (positions, normals,
// colours, indices, matrices...) shared by the scene objects that hold it. The
// array owns its element buffer, which was made with new[] (the constructor takes
// it over) and holds the maximum quantity of elements, of which the first quantity
// are in use. A renderer that makes a copy of the array records a binding in its
// binding list; the typed classes whose renderers keep copies ask each such
// renderer to release its copy when they die.
//
// Stream form, after SceneObject's part: int32 quantity, int32 maximum quantity,
// the quantity elements (StreamElements.h), int32 usage. The file is outside
// input: a load refuses a quantity above the maximum quantity, one whose elements
// the data cannot hold, and a buffer of the maximum quantity that the load's
// allocation budget cannot cover (Stream::ReserveAllocation), whatever the
// quantity.
template <class T>
class SharedArray : public SceneObject
{
public:
    using Element = T;

    // The element's width in the stream and in the memory formula.
    static const int ELEMENT_SIZE;

    int GetQuantity() const { return mQuantity; }
    // The number of elements in use, clamped into 0 .. maximum quantity.
    void SetQuantity(int quantity);
    int GetMaxQuantity() const { return mMaxQuantity; }
    // Counts the changes of the elements in use: SetQuantity and MarkChanged raise
    // it. Whoever writes elements in place through GetData calls MarkChanged, so
    // that what was worked out from them (an index check) is worked out again.
    std::uint32_t GetChangeCount() const { return mChangeCount; }
    void MarkChanged() { ++mChangeCount; }
    T* GetData() { return mData; }
    const T* GetData() const { return mData; }
    // 1: drawn from client memory; 2: may be kept in a hardware buffer; 0 for the
    // index arrays of memory index buffers. Stored and saved, never interpreted here.
    int GetUsage() const { return mUsage; }
    void SetUsage(int usage) { mUsage = usage; }
    BindingList& GetBindings() { return mBindings; }

    // quantity x element size + 36.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // SceneObject's + quantity x element size + 12.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    // A negative quantity counts as 0; quantity and maximum quantity are the given
    // one.
    SharedArray(int quantity, T* data, int usage);
    // Frees the buffer; the binding list frees its records.
    ~SharedArray() override;

    // For the destructors of the typed classes whose renderers keep copies: calls
    // release with every renderer bound to this array. It walks a copy of the
    // renderers, since a renderer's release removes its binding from the list.
    template <class A>
    void ReleaseBindings(A* array, void (*release)(Renderer* renderer, A* array));

private:
    int mUsage;
    int mQuantity;
    int mMaxQuantity;
    T* mData;
    BindingList mBindings{1, 1};
    std::uint32_t mChangeCount = 0;
};

template <class T>
template <class A>
void SharedArray<T>::ReleaseBindings(A* array, void (*release)(Renderer* renderer, A* array))
{
    if (!release)
    {
        return;
    }
    Array<Renderer*> renderers(mBindings.GetQuantity(), 1);
    for (int i = 0; i < mBindings.GetQuantity(); ++i)
    {
        renderers.Append(mBindings.Get(i)->GetRenderer());
    }
    for (int i = 0; i < renderers.GetQuantity(); ++i)
    {
        release(renderers[i], array);
    }
}

}
