#pragma once

#include "foundation/core/Array.h"
#include "foundation/object/WeakPointer.h"

namespace Wm3
{

class IndexBuffer;

// What a vertex or index interface hands out for one locked stream or index
// range: element k lies at mData + k x mStride, for k below mCount. The interfaces
// own these records and reuse them; a user writes or reads through one between
// getting it and handing it back.
class VertexAccess
{
public:
    // An index access's element types.
    static constexpr int INDEX_32_BITS = 4;
    static constexpr int INDEX_16_BITS = 5;

    unsigned char* GetElement(int k) const { return mData + k * mStride; }

    // Index k of an index access, read or written at the access's width; a 16-bit
    // access keeps the low 16 bits of what is written.
    int ReadIndex(int k) const;
    void WriteIndex(int k, int index) const;

    // The interfaces' lists of accesses, whose empty places are null: puts the
    // access in the first empty place or appends it; finds its place, or -1.
    static void Place(Array<VertexAccess*>& list, VertexAccess* access);
    static int Find(const Array<VertexAccess*>& list, const VertexAccess* access);

    unsigned char* mData = nullptr;
    int mStride = 0;
    int mCount = 0;
    // The first vertex or index of the range.
    int mStart = 0;
    // A vertex access: the number of the interface's lock record.
    int mLockNumber = -1;
    // An index access: the buffer it locked, linked without a reference (null once
    // the buffer is gone).
    WeakPointer<IndexBuffer> mLockedBuffer;
    // A vertex access: the stream's element type; an index access: INDEX_16_BITS
    // or INDEX_32_BITS.
    int mElementType = 0;
    int mCursor = 0;
    // mData + mStride x (maximum quantity - 1) when the record was made; a reused
    // record keeps it.
    unsigned char* mLast = nullptr;
};

}
