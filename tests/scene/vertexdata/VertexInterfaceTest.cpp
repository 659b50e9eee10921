/*
 * Tests VertexInterface and IndexInterface, which each keep a memory buffer and optionally a
 * device copy attached with SetHardwareBuffer. Each tracks which copy is dirty and hands out
 * VertexAccess locks on one copy or the other. The copy a lock takes depends on the mode, the
 * usage of the stream or index list, and whether a device copy exists; a lock on the device copy
 * first uploads a dirty memory copy. SynchronizeBuffers and ReleaseHardwareBuffer move data
 * between the copies and log failures. Released accesses are reused, ranges are checked against
 * the count, held accesses are logged at destruction, and loaded interfaces start with memory
 * dirty.
 */
#include "scene/vertexdata/VertexInterface.h"

#include "FakeIndexBuffer.h"
#include "FakeVertexBuffer.h"
#include "ObjectFiles.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/IntArray.h"
#include "scene/vertexdata/IndexInterface.h"
#include "scene/vertexdata/MemoryIndexBuffer.h"
#include "scene/vertexdata/VertexAccess.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Which copy an access points into, as judged by Locked.
enum class Copy
{
    NONE,
    MEMORY,
    HARDWARE
};

// Streams of one float per vertex: the stream under test (semantic 0) of the given
// usage, and helpers that make each copy dirty: semantic 1 of usage 3 (written in
// memory) and semantic 2 of usage 0 (written in the device copy).
SmartPointer<VertexDeclaration> LockLayout(int usage)
{
    // Every stream is type 0, which GetTypeSize gives as 4 bytes, so each vertex holds one float
    // per stream.
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    EXPECT_TRUE(declaration->AddElement(0, 0, 0, usage, String("tested")));
    EXPECT_TRUE(declaration->AddElement(1, 0, 0, 3, String("memory helper")));
    EXPECT_TRUE(declaration->AddElement(2, 0, 0, 0, String("device helper")));
    return declaration;
}

float FloatAt(VertexBuffer& buffer, int semantic, int vertex)
{
    float value = 0.0f;
    // Copies the 4 bytes instead of casting the stream pointer, so no alignment of the stream data
    // is assumed.
    std::memcpy(&value, buffer.GetStreamPointer(semantic, 0, vertex), 4);
    return value;
}

void SetFloat(VertexBuffer& buffer, int semantic, int vertex, float value)
{
    std::memcpy(buffer.GetStreamPointer(semantic, 0, vertex), &value, 4);
}

// Writes a vertex through a write access.
void WriteThrough(VertexInterface& vertices, int semantic, float value)
{
    // Writing vertex 0 through the lock marks dirty whichever copy the lock took. The ASSERT only
    // returns from this helper, so the calling test carries on.
    VertexAccess* access = vertices.GetVertexAccess(VertexInterface::WRITE, semantic, 0);
    ASSERT_NE(access, nullptr);
    std::memcpy(access->GetElement(0), &value, 4);
    vertices.ReleaseVertexAccess(access);
}

Copy Locked(const VertexAccess* access, VertexBuffer& memory, VertexBuffer& hardware, int semantic)
{
    if (!access)
    {
        return Copy::NONE;
    }
    // Compares against each copy's pointer at the access's first vertex; an access that points
    // into neither copy counts as NONE.
    if (access->mData == memory.GetStreamPointer(semantic, 0, access->mStart))
    {
        return Copy::MEMORY;
    }
    return access->mData == hardware.GetStreamPointer(semantic, 0, access->mStart) ? Copy::HARDWARE : Copy::NONE;
}

// The exact log line when a read of a usage-0 stream finds both copies dirty; the lock is still
// granted.
const std::string gsBothDirty = "|VertexInterface::SynchronizeBuffers: cannot syncronize, mem=dirty, hw=dirty";

}

TEST(VertexInterfaceTest, LocksChooseTheCopyByModeUsageAndDirtyFlags)
{
    // Each row gives the set-up, the copy the lock should take, whether memory was uploaded over
    // the device copy first, the dirty flags after the lock, and whether the both-dirty message
    // was logged.
    struct Case
    {
        const char* what;
        bool hardware;
        int mode;
        int usage;
        bool memoryDirty;
        bool hardwareDirty;
        Copy locked;
        bool uploadedFirst;
        bool memoryDirtyAfter;
        bool hardwareDirtyAfter;
        bool logged;
    };
    constexpr int R = VertexInterface::READ;
    constexpr int W = VertexInterface::WRITE;
    // Without a device copy, every lock here takes memory. With one, reads and writes of usage 0
    // and writes of usage 2 take the device copy: a dirty memory copy is uploaded first and its
    // flag cleared, and a write marks the device copy dirty. Reads of usage 2, usages 1 and 3, and
    // mode 2 take memory; a write there marks memory dirty, and a dirty device copy stays dirty.
    const std::vector<Case> cases = {
        {"no device copy, read", false, R, 0, false, false, Copy::MEMORY, false, false, false, false},
        {"no device copy, write", false, W, 0, false, false, Copy::MEMORY, false, true, false, false},
        {"read of usage 0", true, R, 0, false, false, Copy::HARDWARE, false, false, false, false},
        {"read of usage 0, memory dirty", true, R, 0, true, false, Copy::HARDWARE, true, false, false, false},
        {"read of usage 0, both dirty", true, R, 0, true, true, Copy::HARDWARE, true, false, true, true},
        {"write of usage 0", true, W, 0, false, false, Copy::HARDWARE, false, false, true, false},
        {"write of usage 2, memory dirty", true, W, 2, true, false, Copy::HARDWARE, true, false, true, false},
        {"read of usage 2, device dirty", true, R, 2, false, true, Copy::MEMORY, false, false, true, false},
        {"read of usage 1", true, R, 1, false, false, Copy::MEMORY, false, false, false, false},
        {"read of usage 3", true, R, 3, false, false, Copy::MEMORY, false, false, false, false},
        {"write of usage 1", true, W, 1, false, false, Copy::MEMORY, false, true, false, false},
        {"write of usage 3", true, W, 3, false, true, Copy::MEMORY, false, true, true, false},
        {"another mode of usage 0", true, 2, 0, true, false, Copy::MEMORY, false, true, false, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        const SmartPointer<VertexDeclaration> declaration = LockLayout(entry.usage);
        // Two vertices, matching the device copy made below.
        SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 2));
        VertexBuffer& memory = *vertices->GetMemoryBuffer();
        SmartPointer<FakeVertexBuffer> hardware(new FakeVertexBuffer(declaration, 2));
        // Different values in the two copies let the check below tell whether memory was uploaded
        // over the device copy.
        SetFloat(memory, 0, 0, 1.0f);
        SetFloat(*hardware, 0, 0, 100.0f);
        if (entry.hardware)
        {
            // Passing true attaches the device copy without marking memory dirty, so both copies
            // start clean.
            vertices->SetHardwareBuffer(hardware, true);
        }
        // The device copy is dirtied before memory because writing the usage-0 helper while memory
        // is dirty would upload memory first and clear its flag.
        if (entry.hardwareDirty)
        {
            WriteThrough(*vertices, 2, 5.0f);
        }
        if (entry.memoryDirty)
        {
            WriteThrough(*vertices, 1, 5.0f);
        }
        ASSERT_EQ(vertices->IsMemoryDirty(), entry.memoryDirty);
        ASSERT_EQ(vertices->IsHardwareDirty(), entry.hardwareDirty);

        // Messages are captured only from here, so the set-up writes cannot add any.
        TestSupport::LogCapture log;
        VertexAccess* access = vertices->GetVertexAccess(entry.mode, 0, 0);
        EXPECT_EQ(Locked(access, memory, *hardware, 0), entry.locked);
        EXPECT_EQ(FloatAt(*hardware, 0, 0), entry.uploadedFirst ? 1.0f : 100.0f);
        EXPECT_EQ(vertices->IsMemoryDirty(), entry.memoryDirtyAfter);
        EXPECT_EQ(vertices->IsHardwareDirty(), entry.hardwareDirtyAfter);
        EXPECT_EQ(log.Messages(), entry.logged ? std::vector<std::string>{gsBothDirty} : std::vector<std::string>());
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->mCount, 2);
        // The stride is the 4 bytes of one type-0 element in either copy, although three streams
        // are declared.
        EXPECT_EQ(access->mStride, 4);
        EXPECT_EQ(access->mElementType, 0);
        EXPECT_TRUE(vertices->ReleaseVertexAccess(access));
    }
}

TEST(VertexInterfaceTest, AStreamWrittenInTheDeviceCopyReadsStaleUntilSynchronised)
{
    // Usage 2 is written in the device copy and read from memory, which only a
    // synchronisation brings up to date; only usage-0 data is copied back.
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    ASSERT_TRUE(declaration->AddElement(0, 0, 0, 2, String("stream")));
    ASSERT_TRUE(declaration->AddElement(1, 0, 0, 0, String("read back")));
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 1));
    SmartPointer<FakeVertexBuffer> hardware(new FakeVertexBuffer(declaration, 1));
    vertices->SetHardwareBuffer(hardware, true);
    // A write of usage 2 goes to the device copy and leaves the memory copy at its initial 0.
    WriteThrough(*vertices, 0, 7.0f);
    WriteThrough(*vertices, 1, 8.0f);
    EXPECT_EQ(FloatAt(*hardware, 0, 0), 7.0f);
    // A read of usage 2 takes the memory copy even while the device copy is dirty, and does not
    // read the device copy back first.
    VertexAccess* read = vertices->GetVertexAccess(VertexInterface::READ, 0, 0);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(FloatAt(*vertices->GetMemoryBuffer(), 0, 0), 0.0f);
    EXPECT_EQ(read->mData, vertices->GetMemoryBuffer()->GetStreamPointer(0, 0, 0)) << "the stale memory copy";
    vertices->ReleaseVertexAccess(read);

    TestSupport::LogCapture log;
    // Brings memory up to date from the dirty device copy and clears its flag; only the usage-0
    // stream is copied.
    vertices->SynchronizeBuffers(true, false);
    EXPECT_FALSE(vertices->IsHardwareDirty());
    EXPECT_EQ(FloatAt(*vertices->GetMemoryBuffer(), 1, 0), 8.0f) << "usage 0 comes back";
    EXPECT_EQ(FloatAt(*vertices->GetMemoryBuffer(), 0, 0), 0.0f) << "usage 2 is never read back";

    // A write-only device copy: its usage-2 stream is not read, so nothing fails.
    hardware->mWriteOnly = true;
    // Dirties the device copy again through the usage-0 stream, so the next synchronisation has
    // something to read back.
    WriteThrough(*vertices, 1, 9.0f);
    vertices->SynchronizeBuffers(true, false);
    EXPECT_TRUE(log.Messages().empty());
    EXPECT_EQ(FloatAt(*vertices->GetMemoryBuffer(), 0, 0), 0.0f);
}

TEST(VertexInterfaceTest, FailedSynchronisationsAreLoggedAndForgotten)
{
    const SmartPointer<VertexDeclaration> declaration = LockLayout(0);
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 2));
    // Three vertices against the interface's two, so the upload below cannot succeed.
    SmartPointer<FakeVertexBuffer> other(new FakeVertexBuffer(declaration, 3));
    TestSupport::LogCapture log;
    // Passing false marks memory dirty, so the synchronisation attempts the upload.
    vertices->SetHardwareBuffer(other, false);
    EXPECT_FALSE(vertices->SynchronizeBuffers(true, false));
    EXPECT_FALSE(vertices->IsMemoryDirty()) << "cleared although the copy failed";
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"|VertexInterface::SynchronizeBuffers: mem->hw sync failed"});

    log.Clear();
    SmartPointer<VertexDeclaration> readBack(new VertexDeclaration);
    ASSERT_TRUE(readBack->AddElement(0, 0, 0, 0, String("stream")));
    // A single usage-0 stream of two vertices, matching the tested stream of LockLayout(0).
    SmartPointer<FakeVertexBuffer> failing(new FakeVertexBuffer(readBack, 2));
    vertices->SetHardwareBuffer(failing, true);
    // Locks the device copy for writing while locks still succeed, which leaves it dirty for the
    // read-back below.
    WriteThrough(*vertices, 0, 1.0f);
    failing->mLocksFail = true;
    // The read-back lock fails. The failure is logged by VertexBuffer::CopyStreamFrom and then by
    // the interface, and the dirty flag is cleared all the same.
    EXPECT_FALSE(vertices->SynchronizeBuffers(false, false));
    EXPECT_FALSE(vertices->IsHardwareDirty());
    EXPECT_EQ(log.Messages(), (std::vector<std::string>{"|VertexBuffer::CopyStreamFrom: source stream could not be locked",
                                  "|VertexInterface::SynchronizeBuffers: hw->mem sync failed"}));

    // Without a device copy nothing is synchronised.
    vertices->ReleaseHardwareBuffer();
    log.Clear();
    // Once the device copy is gone, this returns false and logs nothing, even with a true first
    // argument.
    EXPECT_FALSE(vertices->SynchronizeBuffers(true, false));
    EXPECT_TRUE(log.Messages().empty());
}

TEST(VertexInterfaceTest, AccessesAreReusedAndRangesStayInside)
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    ASSERT_TRUE(declaration->AddElement(0, 2, 0, 3, String("positions")));
    ASSERT_TRUE(declaration->AddElement(6, 1, 0, 3, String("uv")));
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 4));

    VertexAccess* positions = vertices->GetVertexAccess(VertexInterface::WRITE, 0, 0);
    // Vertices 1 to 3 of the uv stream, a read range inside the four vertices.
    VertexAccess* uvs = vertices->GetVertexAccessRange(VertexInterface::READ, 6, 0, 1, 3);
    ASSERT_NE(positions, nullptr);
    ASSERT_NE(uvs, nullptr);
    EXPECT_NE(positions->mLockNumber, uvs->mLockNumber) << "a lock record each";
    EXPECT_EQ(uvs->mData, vertices->GetMemoryBuffer()->GetStreamPointer(6, 0, 1));
    EXPECT_EQ(uvs->mCount, 3);
    EXPECT_EQ(uvs->mElementType, 1);
    // mLast points at the last vertex of the range, not one past it.
    EXPECT_EQ(uvs->mLast, vertices->GetMemoryBuffer()->GetStreamPointer(6, 0, 3));
    // Type 1 takes 8 bytes, so element 2 of the range lies 2 × 8 = 16 bytes after mData.
    EXPECT_EQ(uvs->GetElement(2), uvs->mData + 16);

    EXPECT_TRUE(vertices->ReleaseVertexAccess(positions));
    // A second release of the same access returns false, as does a null one.
    EXPECT_FALSE(vertices->ReleaseVertexAccess(positions)) << "handed back already";
    EXPECT_FALSE(vertices->ReleaseVertexAccess(nullptr));
    // A released access is handed out again for a new lock, here one on the same element type,
    // type 2.
    EXPECT_EQ(vertices->GetVertexAccess(VertexInterface::READ, 0, 0), positions) << "the same element type";
    EXPECT_TRUE(vertices->ReleaseVertexAccess(positions));
    EXPECT_TRUE(vertices->ReleaseVertexAccess(uvs));
    EXPECT_EQ(vertices->GetVertexAccess(VertexInterface::READ, 6, 0), uvs);
    EXPECT_TRUE(vertices->ReleaseVertexAccess(uvs));

    struct Range
    {
        int start;
        int count;
        bool granted;
    };
    // A range is granted when start and count are not negative and start + count is at most the 4
    // vertices. So 4, 0 (empty, at the end) passes, and 3, 2 (ending at 5) fails.
    for (const Range& range : {Range{0, 4, true}, Range{4, 0, true}, Range{3, 1, true}, Range{-1, 2, false},
             Range{3, 2, false}, Range{0, 5, false}, Range{1, -1, false}})
    {
        SCOPED_TRACE(std::to_string(range.start) + ", " + std::to_string(range.count));
        VertexAccess* access = vertices->GetVertexAccessRange(VertexInterface::WRITE, 0, 0, range.start, range.count);
        EXPECT_EQ(access != nullptr, range.granted);
        // Also called for refused ranges, where releasing null just returns false.
        vertices->ReleaseVertexAccess(access);
    }
    EXPECT_EQ(vertices->GetVertexAccess(VertexInterface::READ, 9, 0), nullptr) << "no such stream";
}

TEST(VertexInterfaceTest, HeldAccessesAreReportedWhenTheInterfaceDies)
{
    TestSupport::LogCapture log;
    {
        SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
        ASSERT_TRUE(declaration->AddElement(0, 2, 0, 3, String("positions")));
        ASSERT_TRUE(declaration->AddElement(3, 2, 0, 3, String("normals")));
        SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 4));
        ASSERT_NE(vertices->GetVertexAccess(VertexInterface::READ, 0, 0), nullptr);
        ASSERT_NE(vertices->GetVertexAccess(VertexInterface::READ, 3, 0), nullptr);
        // A second access on semantic 3, taken while the first is held, is a separate object.
        // Releasing it leaves two vertex accesses and one index access held for the destructors to
        // report.
        vertices->ReleaseVertexAccess(vertices->GetVertexAccess(VertexInterface::READ, 3, 0));

        SmartPointer<IndexInterface> indices(new IndexInterface(0, 3));
        ASSERT_NE(indices->GetIndexAccess(IndexInterface::READ), nullptr);
    }
    // The index interface goes first.
    EXPECT_EQ(log.Messages(),
        (std::vector<std::string>{"|IndexInterface, error: VertexAccess object still in use, vertex lock was not released!",
            "|Error: VertexAccess object still in use, vertex lock was not released!",
            "|Error: VertexAccess object still in use, vertex lock was not released!"}));
}

TEST(VertexInterfaceTest, DeviceCopiesComeAndGo)
{
    const SmartPointer<VertexDeclaration> declaration = LockLayout(0);
    SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 2));
    SmartPointer<FakeVertexBuffer> hardware(new FakeVertexBuffer(declaration, 2));
    // No device copy has been set yet.
    EXPECT_FALSE(vertices->HasNewHardwareBuffer(false));
    // False marks memory dirty.
    vertices->SetHardwareBuffer(hardware, false);
    EXPECT_TRUE(vertices->IsMemoryDirty()) << "the next synchronisation uploads everything";
    // With true the flag is only read; with false it is read and cleared, so the third call sees
    // false.
    EXPECT_TRUE(vertices->HasNewHardwareBuffer(true));
    EXPECT_TRUE(vertices->HasNewHardwareBuffer(false));
    EXPECT_FALSE(vertices->HasNewHardwareBuffer(false));

    vertices->SetActiveQuantity(1);
    EXPECT_EQ(hardware->GetActiveQuantity(), 1);
    EXPECT_EQ(vertices->GetActiveQuantity(), 1);
    // Clamped to the 2 vertices the interface was built with.
    vertices->SetActiveQuantity(7);
    EXPECT_EQ(vertices->GetActiveQuantity(), 2);

    // Enabling reaches both the device copy and the memory buffer.
    EXPECT_TRUE(vertices->EnableOcclusionQuery(true));
    EXPECT_TRUE(hardware->IsOcclusionQueryEnabled());
    EXPECT_TRUE(vertices->GetMemoryBuffer()->IsOcclusionQueryEnabled());
    EXPECT_FALSE(vertices->SharesHardwareBuffer());
    vertices->GetMemoryBuffer()->SetShared(true);
    // Follows the memory buffer's shared flag.
    EXPECT_TRUE(vertices->SharesHardwareBuffer());

    EXPECT_TRUE(vertices->ReleaseHardwareBuffer());
    EXPECT_EQ(vertices->GetHardwareBuffer(), nullptr);
    // The interface dropped its reference, leaving only this test's.
    EXPECT_EQ(hardware->GetReferences(), 1);
    EXPECT_TRUE(vertices->EnableOcclusionQuery(false)) << "true without a device copy";
}

TEST(VertexInterfaceTest, ReleasingAnAccessWhoseDeviceCopyWasDroppedUnlocksNothingFreed)
{
    // Misuse: the device copy is dropped while an access holds it locked. The
    // release then has no buffer to unlock; the access is taken back all the same.
    struct Case
    {
        const char* what;
        // Both interfaces are held as Object so one table covers them. The casts in the other
        // lambdas must match the type that make builds.
        std::function<SmartPointer<Object>()> make;
        std::function<VertexAccess*(Object& interface)> acquire;
        std::function<bool(Object& interface)> dropCopy;
        std::function<bool(Object& interface, VertexAccess* access)> release;
    };
    const Case cases[] = {
        {"vertex interface",
            [] {
                const SmartPointer<VertexDeclaration> declaration = LockLayout(0);
                SmartPointer<VertexInterface> vertices(new VertexInterface(declaration, 2));
                // Attached clean, so the write lock on usage 0 takes the device copy; the index
                // case below does the same.
                vertices->SetHardwareBuffer(SmartPointer<FakeVertexBuffer>(new FakeVertexBuffer(declaration, 2)), true);
                return SmartPointer<Object>(vertices);
            },
            [](Object& interface) {
                return static_cast<VertexInterface&>(interface).GetVertexAccess(VertexInterface::WRITE, 0, 0);
            },
            [](Object& interface) { return static_cast<VertexInterface&>(interface).ReleaseHardwareBuffer(); },
            [](Object& interface, VertexAccess* access) {
                return static_cast<VertexInterface&>(interface).ReleaseVertexAccess(access);
            }},
        {"index interface",
            [] {
                SmartPointer<IndexInterface> indices(new IndexInterface(0, 3));
                indices->SetHardwareBuffer(SmartPointer<FakeIndexBuffer>(new FakeIndexBuffer(0, 3)), true);
                return SmartPointer<Object>(indices);
            },
            [](Object& interface) { return static_cast<IndexInterface&>(interface).GetIndexAccess(IndexInterface::WRITE); },
            [](Object& interface) { return static_cast<IndexInterface&>(interface).ReleaseHardwareBuffer(); },
            [](Object& interface, VertexAccess* access) {
                return static_cast<IndexInterface&>(interface).ReleaseIndexAccess(access);
            }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const SmartPointer<Object> interface = c.make();
        VertexAccess* locked = c.acquire(*interface);
        ASSERT_NE(locked, nullptr);
        EXPECT_TRUE(c.dropCopy(*interface));
        // The release finds no device copy to unlock and returns false, but still takes the access
        // back for reuse.
        EXPECT_FALSE(c.release(*interface, locked));
        VertexAccess* again = c.acquire(*interface);
        EXPECT_EQ(again, locked) << "the access was taken back";
        // Without a device copy the lock falls on memory, so this release succeeds.
        EXPECT_TRUE(c.release(*interface, again)) << "the memory copy locks and unlocks";
    }
}

TEST(VertexInterfaceTest, IndexLocksFollowTheirOwnUsageRule)
{
    struct Case
    {
        const char* what;
        int mode;
        int usage;
        bool memoryDirty;
        bool hardwareLocked;
        bool uploadedFirst;
        bool memoryDirtyAfter;
        bool hardwareDirtyAfter;
    };
    constexpr int R = IndexInterface::READ;
    constexpr int W = IndexInterface::WRITE;
    // For indices, reads of usage 0 and writes of usages 0 and 1 take the device copy: a dirty
    // memory copy is uploaded first, and a write marks the device copy dirty. Writes of usages 2
    // and 3 and reads of usage 1 take memory, and those writes mark memory dirty. Vertices differ:
    // there, writes of usage 2 go to the device copy and writes of usage 1 to memory.
    const std::vector<Case> cases = {
        {"read of usage 0", R, 0, true, true, true, false, false},
        {"write of usage 0", W, 0, false, true, false, false, true},
        {"write of usage 1", W, 1, true, true, true, false, true},
        {"write of usage 2", W, 2, false, false, false, true, false},
        {"read of usage 1", R, 1, true, false, false, true, false},
        {"write of usage 3", W, 3, false, false, false, true, false},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        SmartPointer<IndexInterface> indices(new IndexInterface(entry.usage, 3));
        auto* memory = static_cast<MemoryIndexBuffer*>(indices->GetMemoryBuffer());
        // Index 0 is 1 in memory and 100 in the device copy, so an upload shows in the check
        // below.
        memory->GetIndices()->GetData()[0] = 1;
        SmartPointer<FakeIndexBuffer> hardware(new FakeIndexBuffer(entry.usage, 3, 2));
        hardware->Set(0, 100);
        // Cases with memoryDirty pass false, which marks memory dirty.
        indices->SetHardwareBuffer(hardware, !entry.memoryDirty);

        VertexAccess* access = indices->GetIndexAccess(entry.mode);
        ASSERT_NE(access, nullptr);
        EXPECT_EQ(access->mLockedBuffer, entry.hardwareLocked ? static_cast<IndexBuffer*>(hardware) : memory);
        // The two copies differ in element type and stride: 5 and 2 for the device copy, 4 and 4
        // for memory.
        EXPECT_EQ(access->mElementType, entry.hardwareLocked ? 5 : 4);
        EXPECT_EQ(access->mStride, entry.hardwareLocked ? 2 : 4);
        EXPECT_EQ(hardware->Get(0), entry.uploadedFirst ? 1u : 100u);
        EXPECT_EQ(indices->IsMemoryDirty(), entry.memoryDirtyAfter);
        EXPECT_EQ(indices->IsHardwareDirty(), entry.hardwareDirtyAfter);
        EXPECT_TRUE(indices->ReleaseIndexAccess(access));
        EXPECT_EQ(indices->GetIndexAccess(IndexInterface::READ), access) << "any free access is reused";
        EXPECT_TRUE(indices->ReleaseIndexAccess(access));
    }
}

TEST(VertexInterfaceTest, IndicesComeBackOnlyFromADirtyReadableDeviceCopy)
{
    struct Case
    {
        const char* what;
        int usage;
        bool writeOnly;
        bool writeDevice;
        std::uint32_t memoryAfter;
    };
    // Memory holds 1, the device copy 2 (or its marker when write-only).
    const std::vector<Case> cases = {
        {"dirty usage 0", 0, false, true, 2u},
        {"clean usage 0: memory changes not yet sent stay", 0, false, false, 1u},
        {"dirty usage 1, write-only", 1, true, true, 1u},
    };
    for (const Case& entry : cases)
    {
        SCOPED_TRACE(entry.what);
        for (bool release : {false, true})
        {
            SmartPointer<IndexInterface> indices(new IndexInterface(entry.usage, 2));
            auto* memory = static_cast<MemoryIndexBuffer*>(indices->GetMemoryBuffer());
            SmartPointer<FakeIndexBuffer> hardware(new FakeIndexBuffer(entry.usage, 2));
            indices->SetHardwareBuffer(hardware, true);
            hardware->mWriteOnly = entry.writeOnly;
            if (entry.writeDevice)
            {
                // For usages 0 and 1 the write lock takes the device copy and writes 2 at index 0,
                // which leaves the device copy dirty.
                VertexAccess* access = indices->GetIndexAccess(IndexInterface::WRITE);
                ASSERT_NE(access, nullptr);
                const std::uint32_t two = 2;
                std::memcpy(access->mData, &two, 4);
                indices->ReleaseIndexAccess(access);
            }
            // Set after any write, so index 1 holds 1 in memory and 2 in the device copy; only a
            // read-back changes the memory value.
            memory->GetIndices()->GetData()[1] = 1;
            hardware->Set(1, 2);
            memory->GetIndices()->GetData()[0] = 1;
            // Each case runs twice, once dropping the device copy and once synchronising, and both
            // must leave memory the same, so the release reads back just as synchronising does.
            if (release)
            {
                EXPECT_TRUE(indices->ReleaseHardwareBuffer());
                // The device copy's own release is called exactly once.
                EXPECT_EQ(hardware->mReleases, 1);
                EXPECT_EQ(indices->GetHardwareBuffer(), nullptr);
            }
            else
            {
                indices->SynchronizeBuffers(true);
                EXPECT_FALSE(indices->IsHardwareDirty());
            }
            // Index 1 becomes 2 only when the device copy was dirty and readable; a clean or
            // write-only device copy leaves the 1 in memory.
            EXPECT_EQ(static_cast<std::uint32_t>(memory->GetIndices()->GetData()[1]), entry.memoryAfter);
        }
    }
    SmartPointer<IndexInterface> indices(new IndexInterface(0, 2));
    EXPECT_TRUE(indices->ReleaseHardwareBuffer()) << "true without a device copy";
    SmartPointer<FakeIndexBuffer> refusing(new FakeIndexBuffer(0, 2));
    // ReleaseHardwareBuffer passes on the device copy's refusal.
    refusing->mReleaseAnswer = false;
    indices->SetHardwareBuffer(refusing, true);
    EXPECT_FALSE(indices->ReleaseHardwareBuffer());
}

TEST(VertexInterfaceTest, IndexQuantitiesStayWithinTheMaximum)
{
    SmartPointer<IndexInterface> indices(new IndexInterface(2, 6));
    SmartPointer<FakeIndexBuffer> hardware(new FakeIndexBuffer(2, 6));
    indices->SetHardwareBuffer(hardware, true);
    VertexAccess* whole = indices->GetIndexAccess(IndexInterface::READ);
    indices->ReleaseIndexAccess(whole);
    // Indices 4 and 5, the last two of six.
    VertexAccess* tail = indices->GetIndexAccessRange(IndexInterface::READ, 4, 2);
    VertexAccess* head = indices->GetIndexAccessRange(IndexInterface::READ, 0, 1);
    ASSERT_NE(tail, nullptr);
    ASSERT_NE(head, nullptr);
    // A read of usage 2 takes the memory copy.
    EXPECT_EQ(tail->mData, indices->GetMemoryBuffer()->GetPointer(4));

    indices->SetActiveQuantity(3);
    EXPECT_EQ(indices->GetActiveQuantity(), 3);
    EXPECT_EQ(hardware->GetActiveQuantity(), 3);
    // Changing the active quantity resets each held access's count to the new quantity, capped at
    // the maximum minus its start: head (start 0) gets min(3, 6) = 3, and tail (start 4) gets
    // min(3, 2) = 2.
    EXPECT_EQ(head->mCount, 3);
    EXPECT_EQ(tail->mCount, 2) << "at most to the maximum from its start";
    // Clamped to the maximum of 6, so head gets 6 and tail still gets 2.
    indices->SetActiveQuantity(100);
    EXPECT_EQ(indices->GetActiveQuantity(), 6);
    EXPECT_EQ(head->mCount, 6);
    EXPECT_EQ(tail->mCount, 2);
    indices->ReleaseIndexAccess(tail);
    indices->ReleaseIndexAccess(head);

    // 5 + 2 goes past the 6 indices, and a negative start is refused.
    EXPECT_EQ(indices->GetIndexAccessRange(IndexInterface::READ, 5, 2), nullptr);
    EXPECT_EQ(indices->GetIndexAccessRange(IndexInterface::READ, -1, 1), nullptr);
    EXPECT_FALSE(indices->ReleaseIndexAccess(nullptr));
}

TEST(VertexInterfaceTest, RecordsHoldTheMemoryBufferAndLoadDirty)
{
    // An interface's record is the memory buffer's id after the Object part.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0);
    // Record ids link the objects: the buffer (id 8) refers to the declaration by 7, and the
    // interface (id 9) refers to the buffer by 8.
    file.Text("Wm3.VertexDeclaration").Int(7).Text("layout").Int(1).Byte(2).Byte(0).Byte(0).Byte(0).Text("").Int(0);
    file.Text("Wm3.MemoryVertexBuffer").Int(8).Text("buffer").Int(7).Int(1).Int(1).Byte(0).Int(1).Int(12);
    file.Float(1.0f).Float(2.0f).Float(3.0f).Int(0);
    file.Text("Top Level").Text("Wm3.VertexInterface").Int(9).Text("vertices").Int(8).Int(0);
    const SmartPointer<VertexInterface> vertices = LoadAs<VertexInterface>(file.Get());
    ASSERT_NE(vertices.Get(), nullptr);
    ASSERT_NE(vertices->GetMemoryBuffer(), nullptr);
    // A loaded interface starts with memory dirty and no device copy.
    EXPECT_TRUE(vertices->IsMemoryDirty());
    EXPECT_EQ(vertices->GetHardwareBuffer(), nullptr);
    EXPECT_EQ(FloatAt(*vertices->GetMemoryBuffer(), 0, 0), 1.0f);
    // 8 characters of name, 19 of type name, the 12-byte rest of the Object part, and 4 for the
    // memory buffer's id.
    EXPECT_EQ(vertices->GetDiskSize(StreamVersion()), 8 + 19 + 12 + 4);
    EXPECT_EQ(vertices->GetMemorySize(), 8 + 61 + 76);

    FileWriter indexFile(9);
    indexFile.Int(0).Int(0).Int(0);
    indexFile.Text("Wm3.MemoryIndexBuffer").Int(4).Text("list").Int(0).Int(0).Int(0).Byte(0).Int(0).Int(0);
    indexFile.Text("Top Level").Text("Wm3.IndexInterface").Int(9).Text("indices").Int(4).Int(0);
    const SmartPointer<IndexInterface> indices = LoadAs<IndexInterface>(indexFile.Get());
    ASSERT_NE(indices.Get(), nullptr);
    ASSERT_NE(indices->GetMemoryBuffer(), nullptr);
    EXPECT_TRUE(indices->IsMemoryDirty());
    // The same sum for indices: 7 + 18 + 12, plus 4 for the buffer id.
    EXPECT_EQ(indices->GetDiskSize(StreamVersion()), 7 + 18 + 12 + 4);
    EXPECT_EQ(indices->GetMemorySize(), 7 + 61 + 60);
}
