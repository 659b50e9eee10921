#pragma once

#include "scene/vertexdata/IndexBuffer.h"

#include <cstdint>
#include <vector>

namespace SceneTest
{

// A device index buffer for the scene tests, of 16-bit or 32-bit indices.
// Write-only, it writes MARKER over whatever it locks, as a driver that discards
// a buffer's storage does.
class FakeIndexBuffer : public Wm3::IndexBuffer
{
public:
    static constexpr unsigned char MARKER = 0xCD;

    FakeIndexBuffer(int usage, int quantity, int indexSize = 4);

    bool IsDeviceResource() const override { return true; }
    bool IsWriteOnly() const override { return mWriteOnly; }
    bool LockRange(int start, int count) override;
    bool Lock() override;
    void ReleaseLock() override {}
    unsigned char* GetPointer(int start) override;
    int GetStride() override { return mIndexSize; }
    int GetIndexSize() override { return mIndexSize; }
    // Counted; answers mReleaseAnswer.
    bool ReleaseHWResources() override;

    // Index i, of whatever size.
    std::uint32_t Get(int i) const;
    void Set(int i, std::uint32_t value);

    bool mWriteOnly = false;
    bool mReleaseAnswer = true;
    int mReleases = 0;

private:
    int mIndexSize;
    std::vector<unsigned char> mBytes;
};

}
