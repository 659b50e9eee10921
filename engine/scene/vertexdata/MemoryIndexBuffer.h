#pragma once

#include "foundation/object/SmartPointer.h"
#include "scene/vertexdata/IndexBuffer.h"

namespace Wm3
{

class IntArray;

// An index buffer in system memory: 32-bit indices in a shared IntArray (usage
// code 0). Locks only check that the array is there.
//
// Record, after the IndexBuffer part: the IntArray's id. The file is outside
// input: an array that holds fewer indices than the buffer's maximum quantity is
// found out at link, logs "MemoryIndexBuffer::Link: the indices of '%s' do not fit
// it" and is dropped, so that every lock fails.
class MemoryIndexBuffer : public IndexBuffer
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Without an array (the factory's).
    MemoryIndexBuffer();
    // A new array of quantity zeroed indices.
    MemoryIndexBuffer(int usage, int quantity);
    ~MemoryIndexBuffer() override;

    bool IsDeviceResource() const override { return false; }
    bool IsWriteOnly() const override { return false; }
    bool LockRange(int start, int count) override;
    bool Lock() override;
    void ReleaseLock() override {}
    unsigned char* GetPointer(int start) override;
    int GetStride() override { return 4; }
    int GetIndexSize() override { return 4; }
    bool ReleaseHWResources() override { return true; }

    IntArray* GetIndices() const { return mIndices; }

    // IndexBuffer's + 4.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // The object, then its array; both as external references under the parent's
    // name when the buffer is shared.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // IndexBuffer's + 4.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    SmartPointer<IntArray> mIndices;
};

}

WM3_REGISTER_CLASS(Wm3::MemoryIndexBuffer);
