#pragma once

#include "scene/vertexdata/IndexBuffer.h"

#include <cstdint>

namespace Wm3
{

// The device copy of a list of indices: one OpenGL buffer object of 32-bit
// indices, made with the usage's storage hint and zeroed. A lock maps the whole
// buffer (a range lock is the same lock); locks nest and only the first maps, the
// last release unmaps. A lock of a buffer whose usage is not 0 gives the buffer
// new storage first, so its old contents are gone: write every index you draw.
// Usage 0 maps for reading and writing and keeps its contents.
//
// Failures log on "renderer2" naming the failed call, and a failed lock leaves
// the buffer as it was. The factory's buffer (object files name the class) and
// a released one have no buffer object and refuse every lock. Only the
// IndexBuffer record is saved.
class OpenGLIndexBuffer : public IndexBuffer
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    OpenGLIndexBuffer();
    // IsValid answers whether the buffer object could be made.
    OpenGLIndexBuffer(int usage, int quantity);
    // Deletes the buffer object; the renderer's context must be current.
    ~OpenGLIndexBuffer() override;

    bool IsDeviceResource() const override { return true; }
    bool IsWriteOnly() const override { return true; }
    bool LockRange(int start, int count) override;
    bool Lock() override;
    void ReleaseLock() override;
    // The mapped index at the start while locked, else null.
    unsigned char* GetPointer(int start) override;
    int GetStride() override { return 4; }
    int GetIndexSize() override { return 4; }
    // Deletes the buffer object, after which the buffer has none; true.
    bool ReleaseHWResources() override;

    // The buffer object's name, 0 for none.
    unsigned int GetBufferName() const { return mName; }
    // Whether each of the first count indices names one of the vertices: the
    // indices are read back after a lock, and the answer is kept until the next
    // lock. False while locked or without a buffer object; the first index
    // past the vertices logs "OpenGLIndexBuffer: '%s' holds index %u, past its
    // %d vertices" on "renderer2", once per answer found.
    bool IndicesBelow(int count, int vertexQuantity);

    // IndexBuffer's + 32.
    int GetMemorySize() const override;

private:
    // What IndicesBelow found, and for which contents: the number of locks made
    // so far, the count and the vertices.
    struct IndexCheck
    {
        bool mDone = false;
        std::uint64_t mLocks = 0;
        int mCount = 0;
        int mVertices = 0;
        bool mBelow = false;
    };

    unsigned int mName = 0;
    unsigned char* mMapped = nullptr;
    int mLockCount = 0;
    std::uint64_t mLocks = 0;
    IndexCheck mCheck;
};

}

WM3_REGISTER_CLASS(Wm3::OpenGLIndexBuffer);
