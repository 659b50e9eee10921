#pragma once

#include "scene/vertexdata/IndexBuffer.h"

namespace Platform
{
class Direct3DBuffer;
}

namespace Wm3
{

// The device copy of a list of indices in a Direct3D 9 index buffer of 16- or
// 32-bit indices. Nothing in this system makes the Direct3D buffer: the factory's
// buffer (object files name the class) has none and refuses every lock without a
// line. Ranges are handed to Direct3D in bytes; a range lock points at its first
// index, and GetPointer counts from the indices' start whatever range is locked.
// Only the IndexBuffer record is saved.
class Dx9IndexBuffer : public IndexBuffer
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    Dx9IndexBuffer();
    // Over the Direct3D buffer (taking a reference; null for none), whose indices
    // have the size in bytes.
    Dx9IndexBuffer(int usage, int quantity, Platform::Direct3DBuffer* buffer, int indexSize);
    // Releases the Direct3D buffer.
    ~Dx9IndexBuffer() override;

    bool IsDeviceResource() const override { return true; }
    bool IsWriteOnly() const override { return true; }
    // Logs "Dx9IndexBuffer::Lock failed: %d" on "renderer" when Direct3D refuses.
    bool LockRange(int start, int count) override;
    // The active indices.
    bool Lock() override;
    // Logs "Dx9IndexBuffer:: Unlock failed: %d" on "renderer" when Direct3D refuses.
    void ReleaseLock() override;
    // Null outside the locked range.
    unsigned char* GetPointer(int start) override;
    int GetStride() override { return mIndexSize; }
    int GetIndexSize() override { return mIndexSize; }
    bool ReleaseHWResources() override { return true; }

    // IndexBuffer's + 12.
    int GetMemorySize() const override;

private:
    Platform::Direct3DBuffer* mBuffer = nullptr;
    unsigned char* mLocked = nullptr;
    int mIndexSize = 4;
    // The locked range.
    int mLockedStart = 0;
    int mLockedCount = 0;
};

}

WM3_REGISTER_CLASS(Wm3::Dx9IndexBuffer);
