#pragma once

#include "scene/vertexdata/MemoryVertexBuffer.h"

namespace SceneTest
{

// A device vertex buffer for the scene tests: a memory buffer that answers
// IsDeviceResource. Write-only, it writes MARKER over whatever it locks, as a
// driver that discards a buffer's storage does, so that data read back from it
// shows.
class FakeVertexBuffer : public Wm3::MemoryVertexBuffer
{
public:
    static constexpr unsigned char MARKER = 0xCD;

    FakeVertexBuffer(Wm3::VertexDeclaration* declaration, int quantity);

    bool IsDeviceResource() const override { return true; }
    bool IsWriteOnly() const override { return mWriteOnly; }
    bool LockRange(int semantic, int index, int start, int count) override;
    bool Lock(int semantic, int index) override;
    // Null while mNoPointers is set.
    unsigned char* GetStreamPointer(int semantic, int index, int start) override;
    // Keeps the flag and answers true.
    bool EnableOcclusionQuery(bool enabled) override;
    // mSamples; true.
    bool OcclusionQueryResult(bool wait, int& samples) override;
    // Counted; answers mReleaseAnswer.
    bool ReleaseHWResources() override;
    // The copies may no longer write static streams.
    void EndInitialization() { mInitializationPhase = false; }

    bool mWriteOnly = false;
    // Every lock fails; locks succeed but give no pointer.
    bool mLocksFail = false;
    bool mNoPointers = false;
    int mSamples = 0;
    bool mReleaseAnswer = true;
    int mReleases = 0;
};

}
