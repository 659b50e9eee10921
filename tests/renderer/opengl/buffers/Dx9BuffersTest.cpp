/*
 * Tests the Direct3D 9 vertex and index buffers against Platform buffer and query objects that
 * record the offset, size and flags of their last lock and count locks and polls. The fixture
 * builds one vertex buffer with two slots, an interleaved one shared by positions and normals and
 * a static one for texture coordinates, adding slots before placing elements in them. The tests
 * walk the lock flags chosen by usage, pointer arithmetic from a locked range, nesting and failure
 * of locks, refusal of missing buffers and streams, and an occlusion query timeout driven by a
 * clock the test swaps in.
 */
#include "renderer/opengl/buffers/Dx9IndexBuffer.h"
#include "renderer/opengl/buffers/Dx9VertexBuffer.h"

#include "foundation/object/SmartPointer.h"
#include "platform/Direct3D9.h"
#include "renderer/opengl/buffers/OcclusionQuerySupport.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Wm3;

namespace
{

// Sizes both Direct3D buffers: 24 × 4 = 96 bytes interleaved and 8 × 4 = 32 bytes of coordinates.
constexpr int VERTICES = 4;

// Slot 0 (usage 2, stride 24): positions at byte 0, normals at byte 12. Slot 1
// (usage 3, stride 8): texture coordinates.
class Dx9VertexBufferTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
        // The first argument is the stream id later passed to Lock, LockRange and
        // GetStreamPointer: 0 positions, 3 normals, 6 texture coordinates.
        ASSERT_TRUE(declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_STREAM, String("position")));
        ASSERT_TRUE(declaration->AddElement(3, 2, 0, VertexDeclaration::USAGE_STREAM, String("normal")));
        ASSERT_TRUE(declaration->AddElement(6, 1, 0, VertexDeclaration::USAGE_STATIC, String("uv")));
        mBuffer = new Dx9VertexBuffer(declaration, VERTICES);
        mInterleaved = new Platform::Direct3DBuffer(24 * VERTICES);
        mCoordinates = new Platform::Direct3DBuffer(8 * VERTICES);
        // Slots are numbered in the order they are added, so the interleaved buffer is slot 0 and
        // the coordinates slot 1.
        ASSERT_EQ(mBuffer->AddSlot(mInterleaved, 24, VertexDeclaration::USAGE_STREAM), 0);
        ASSERT_EQ(mBuffer->AddSlot(mCoordinates, 8, VertexDeclaration::USAGE_STATIC), 1);
        // Element index, slot, byte offset: element 1 (normals) sits 12 bytes into each 24-byte
        // vertex of slot 0.
        mBuffer->PlaceElement(0, 0, 0);
        mBuffer->PlaceElement(1, 0, 12);
        mBuffer->PlaceElement(2, 1, 0);
    }

    void TearDown() override
    {
        // The vertex buffer is dropped before the Direct3D buffers it was handed are released.
        mBuffer = nullptr;
        mInterleaved->Release();
        mCoordinates->Release();
    }

    unsigned char* Bytes(Platform::Direct3DBuffer* buffer) { return buffer->GetBytes().data(); }

    SmartPointer<Dx9VertexBuffer> mBuffer;
    Platform::Direct3DBuffer* mInterleaved = nullptr;
    Platform::Direct3DBuffer* mCoordinates = nullptr;
};

// Shared with SteppingClock; the query test sets it to 0 before installing the clock so the
// readings start from 1.
double gsClock = 0.0;

// Each reading is a second after the last.
double SteppingClock()
{
    gsClock += 1.0;
    return gsClock;
}

}

TEST_F(Dx9VertexBufferTest, UsageTwoLocksDiscardFirstAndDoNotOverwriteAfterwardsPartialRangesTakeNoFlags)
{
    struct Step
    {
        const char* what;
        int semantic;
        int start;
        int count;
        bool range;
        Platform::Direct3DBuffer* buffer;
        std::uint32_t offset;
        std::uint32_t size;
        std::uint32_t flags;
    };
    // The steps run in order on one buffer, so the first whole lock of the usage-2 slot is the one
    // that takes DISCARD. Ranges are bytes: vertices 1–2 at stride 24 give offset 24, size 48; all
    // 4 vertices give 0 and 96. Whole locks record offset 0 and size 0.
    const std::vector<Step> steps = {
        {"first whole lock", 0, 0, 0, false, mInterleaved, 0, 0, Platform::D3DLOCK_DISCARD},
        {"second whole lock", 3, 0, 0, false, mInterleaved, 0, 0, Platform::D3DLOCK_NOOVERWRITE},
        {"partial range, in bytes", 0, 1, 2, true, mInterleaved, 24, 48, 0},
        {"range of every vertex", 3, 0, VERTICES, true, mInterleaved, 0, 96, Platform::D3DLOCK_NOOVERWRITE},
        {"static slot", 6, 0, 0, false, mCoordinates, 0, 0, 0},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.range ? mBuffer->LockRange(step.semantic, 0, step.start, step.count)
                               : mBuffer->Lock(step.semantic, 0));
        EXPECT_EQ(step.buffer->GetLastOffset(), step.offset);
        EXPECT_EQ(step.buffer->GetLastSize(), step.size);
        EXPECT_EQ(step.buffer->GetLastFlags(), step.flags);
        EXPECT_TRUE(mBuffer->ReleaseLock(step.semantic, 0));
        // Each step ends fully unlocked, so the next step's lock reaches Direct3D again and
        // records fresh flags.
        EXPECT_EQ(step.buffer->GetLockCount(), 0);
    }
}

TEST_F(Dx9VertexBufferTest, StreamPointersCountVerticesByTheSlotStrideFromTheLockedRange)
{
    // Locks vertices 1 and 2 of the interleaved slot through the normals' stream.
    ASSERT_TRUE(mBuffer->LockRange(3, 0, 1, 2));
    // Direct3D points at vertex 1 already: the pointer is not offset twice.
    EXPECT_EQ(mBuffer->GetStreamPointer(3, 0, 1), Bytes(mInterleaved) + 24 + 12);
    // Position of vertex 2: one vertex past the range start, 24 + 1 × 24 = 48 bytes in.
    EXPECT_EQ(mBuffer->GetStreamPointer(0, 0, 2), Bytes(mInterleaved) + 48);
    EXPECT_EQ(mBuffer->GetStreamPointer(0, 0, 0), nullptr) << "before the locked range";
    EXPECT_EQ(mBuffer->GetStreamStride(3, 0), 24);
    EXPECT_EQ(mBuffer->GetElementStride(1), 8);
    EXPECT_TRUE(mBuffer->ReleaseLock(3, 0));
    EXPECT_EQ(mBuffer->GetStreamPointer(0, 0, 0), nullptr) << "unlocked";

    ASSERT_TRUE(mBuffer->Lock(6, 0));
    // Static slot, stride 8: vertex 3 is 3 × 8 = 24 bytes in.
    EXPECT_EQ(mBuffer->GetStreamPointer(6, 0, 3), Bytes(mCoordinates) + 24);
    EXPECT_TRUE(mBuffer->ReleaseLock(6, 0));
}

TEST_F(Dx9VertexBufferTest, NestedLocksOfASlotLockDirect3DOnceAndFailedLocksCountNothing)
{
    ASSERT_TRUE(mBuffer->Lock(0, 0));
    ASSERT_TRUE(mBuffer->Lock(3, 0)) << "the normals share the positions' slot";
    // Two logical locks of slot 0 make one Direct3D lock; the slot is unlocked only when the last
    // is released.
    EXPECT_EQ(mInterleaved->GetLockCount(), 1);
    EXPECT_TRUE(mBuffer->ReleaseLock(0, 0));
    EXPECT_EQ(mInterleaved->GetLockCount(), 1) << "one lock still held";
    EXPECT_TRUE(mBuffer->ReleaseLock(3, 0));
    EXPECT_EQ(mInterleaved->GetLockCount(), 0);
    EXPECT_FALSE(mBuffer->ReleaseLock(0, 0)) << "nothing left to release";

    TestSupport::LogCapture log;
    // Makes the next Direct3D lock of this buffer fail.
    mInterleaved->mFails = true;
    EXPECT_FALSE(mBuffer->Lock(0, 0));
    mInterleaved->mFails = false;
    // The failed lock left no count behind: this one locks Direct3D again.
    ASSERT_TRUE(mBuffer->Lock(0, 0));
    EXPECT_EQ(mInterleaved->GetLockCount(), 1);
    EXPECT_NE(mBuffer->GetStreamPointer(0, 0, 0), nullptr);
    EXPECT_TRUE(mBuffer->ReleaseLock(0, 0));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|Dx9VertexBuffer::Lock: directx locking operation failed"});
}

TEST_F(Dx9VertexBufferTest, MissingBuffersAndStreamsAreRefused)
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    ASSERT_TRUE(declaration->AddElement(0, 2, 0, VertexDeclaration::USAGE_STREAM, String("position")));
    SmartPointer<Dx9VertexBuffer> empty(new Dx9VertexBuffer(declaration, VERTICES));
    // A slot with no Direct3D buffer behind it; the returned slot index is not checked.
    empty->AddSlot(nullptr, 12, VertexDeclaration::USAGE_STREAM);
    empty->PlaceElement(0, 0, 0);

    TestSupport::LogCapture log;
    EXPECT_FALSE(empty->Lock(0, 0));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|Dx9VertexBuffer::Lock failed, buffer does not exist"});
    log.Clear();

    // Streams the declaration lacks, and every stream of the factory's buffer.
    SmartPointer<Object> made(Dx9VertexBuffer::Factory(Dx9VertexBuffer::ClassType()));
    auto* factoryMade = static_cast<Dx9VertexBuffer*>(made.Get());
    // Both buffers are driven through the VertexBuffer base; stream 4 is absent from every
    // declaration here, and LockRange with a second argument of 1 is refused as well.
    for (VertexBuffer* buffer : {static_cast<VertexBuffer*>(mBuffer.Get()), static_cast<VertexBuffer*>(factoryMade)})
    {
        EXPECT_FALSE(buffer->Lock(4, 0));
        EXPECT_FALSE(buffer->LockRange(0, 1, 0, 1));
        EXPECT_FALSE(buffer->ReleaseLock(4, 0));
        EXPECT_EQ(buffer->GetStreamPointer(4, 0, 0), nullptr);
        EXPECT_EQ(buffer->GetStreamStride(4, 0), 0);
    }
    EXPECT_EQ(factoryMade->GetSlotQuantity(), 0);
    // These refusals log nothing, unlike the lock of a null Direct3D buffer above.
    EXPECT_TRUE(log.Messages().empty());
}

TEST_F(Dx9VertexBufferTest, OcclusionQueriesNeedAQueryObjectAndAWaitPastFiveSecondsSwitchesThemOff)
{
    // Enabling fails until SetQuery has given the buffer a query object.
    EXPECT_FALSE(mBuffer->EnableOcclusionQuery(true)) << "no query object";
    EXPECT_FALSE(mBuffer->IsOcclusionQueryEnabled());

    auto* query = new Platform::Direct3DQuery;
    mBuffer->SetQuery(query);
    ASSERT_TRUE(mBuffer->EnableOcclusionQuery(true));
    query->mSamples = 1234;
    int samples = 0;
    EXPECT_TRUE(mBuffer->OcclusionQueryResult(false, samples));
    EXPECT_EQ(samples, 1234);

    TestSupport::LogCapture log;
    query->mNeverAvailable = true;
    EXPECT_FALSE(mBuffer->OcclusionQueryResult(false, samples)) << "not there yet";
    // A result that is not available yet leaves samples at -1 and, without waiting, logs nothing.
    EXPECT_EQ(samples, -1);
    EXPECT_TRUE(log.Messages().empty());

    gsClock = 0.0;
    // Each reading advances a second, so a waiting call sees more than five seconds pass after a
    // few polls, logs and switches queries off for the process.
    OcclusionQuerySupport::SetClock(&SteppingClock);
    EXPECT_FALSE(mBuffer->OcclusionQueryResult(true, samples));
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"renderer2|Dx9VertexBuffer::OcclusionQueryResult: query not supported"});
    EXPECT_FALSE(OcclusionQuerySupport::IsSupported());

    // Off for the process: answered without asking Direct3D.
    query->mNeverAvailable = false;
    const int polls = query->GetPolls();
    EXPECT_FALSE(mBuffer->OcclusionQueryResult(true, samples));
    EXPECT_EQ(samples, -1);
    // The poll count is unchanged: once switched off, the result is refused without polling the
    // query.
    EXPECT_EQ(query->GetPolls(), polls);
    // Restores the process-wide support flag so later tests start with queries on.
    OcclusionQuerySupport::Reset();
    query->Release();
}

TEST(Dx9IndexBufferTest, RangesAreBytesAndTheFactoryBufferRefusesLocksSilently)
{
    auto* indices = new Platform::Direct3DBuffer(2 * 8);
    // Usage, 8 indices, the Direct3D buffer and an index size of 2 bytes.
    SmartPointer<Dx9IndexBuffer> buffer(new Dx9IndexBuffer(VertexDeclaration::USAGE_STATIC, 8, indices, 2));
    ASSERT_TRUE(buffer->LockRange(2, 3));
    // Ranges are bytes: start 2 × 2 = 4, count 3 × 2 = 6.
    EXPECT_EQ(indices->GetLastOffset(), 4u);
    EXPECT_EQ(indices->GetLastSize(), 6u);
    // Index 3 lies one index past the range start at byte 4, so 4 + 1 × 2 = 6 bytes into the
    // buffer.
    EXPECT_EQ(buffer->GetPointer(3), indices->GetBytes().data() + 6);
    EXPECT_EQ(buffer->GetIndexSize(), 2);
    buffer->ReleaseLock();
    EXPECT_EQ(indices->GetLockCount(), 0);
    EXPECT_EQ(buffer->GetPointer(3), nullptr);
    // The index buffer is dropped before the Direct3D buffer it was handed is released.
    buffer = nullptr;
    indices->Release();

    TestSupport::LogCapture log;
    SmartPointer<Object> made(Dx9IndexBuffer::Factory(Dx9IndexBuffer::ClassType()));
    auto* factoryMade = static_cast<Dx9IndexBuffer*>(made.Get());
    // The factory's buffer has no Direct3D buffer, and its refusals log nothing.
    EXPECT_FALSE(factoryMade->Lock());
    EXPECT_FALSE(factoryMade->LockRange(0, 1));
    EXPECT_TRUE(log.Messages().empty());
}
