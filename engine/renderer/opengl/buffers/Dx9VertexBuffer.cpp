/*
 * Gives a VertexBuffer its Direct3D 9 device copy. Elements are found by semantic and index
 * through mElements, and mPlacements maps each one to a slot number and byte offset. Each slot in
 * mSlots holds one reference-counted Direct3D buffer with its stride, usage and lock state. A back
 * end adds slots with AddSlot and places elements with PlaceElement; after that Lock, LockRange,
 * GetStreamPointer and ReleaseLock all go through FindSlot and act on the slot, so elements
 * sharing a slot share its lock. ReleaseHWResources, which the destructor also calls, drops the
 * buffer references and the query that occlusion results poll.
 */
#include "renderer/opengl/buffers/Dx9VertexBuffer.h"

#include "foundation/logging/LogChannel.h"
#include "platform/Direct3D9.h"
#include "renderer/opengl/buffers/OcclusionQuerySupport.h"
#include "scene/renderer/Renderer.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(Dx9VertexBuffer, VertexBuffer, "Wm3.Dx9VertexBuffer");
WM3_IMPLEMENT_FACTORY(Dx9VertexBuffer);

namespace
{

// Alive in the process; they feed the log lines.
int gsVertexBuffers = 0;
int gsDirect3DBuffers = 0;

}

Dx9VertexBuffer::Dx9VertexBuffer()
{
    ++gsVertexBuffers;
}

Dx9VertexBuffer::Dx9VertexBuffer(VertexDeclaration* declaration, int quantity)
    : VertexBuffer(declaration, quantity)
{
    ++gsVertexBuffers;
    // A null declaration gives no elements, so every stream lookup then fails.
    const int elements = mDeclaration ? mDeclaration->GetElementQuantity() : 0;
    // Each placement starts at slot -1, so an element answers as in no slot until PlaceElement
    // names one.
    mPlacements.resize(static_cast<std::size_t>(elements));
    mElements.Build(mDeclaration, elements);
}

Dx9VertexBuffer::~Dx9VertexBuffer()
{
    // Decremented before releasing, so the release log lines already leave this buffer out of the
    // count.
    --gsVertexBuffers;
    ReleaseHWResources();
    Renderer::BufferLog().Info("Dx9VertexBuffer::~ Wm3VB usage %d", gsVertexBuffers);
}

int Dx9VertexBuffer::AddSlot(Platform::Direct3DBuffer* buffer, int stride, int usage)
{
    // emplace_back can reallocate mSlots, so Slot pointers taken earlier from FindSlot do not
    // survive a new slot; slot numbers do.
    Slot& slot = mSlots.emplace_back();
    slot.mBuffer = buffer;
    slot.mStride = stride;
    slot.mUsage = usage;
    // Only a real buffer is referenced and counted, matching ReleaseHWResources, which also skips
    // null buffers.
    if (buffer)
    {
        buffer->AddRef();
        ++gsDirect3DBuffers;
    }
    return GetSlotQuantity() - 1;
}

void Dx9VertexBuffer::PlaceElement(int element, int slot, int offset)
{
    // Out-of-range elements are ignored; the slot number is checked later in FindSlot, not here,
    // so an element may name a slot that is added afterwards.
    if (element >= 0 && element < static_cast<int>(mPlacements.size()))
    {
        mPlacements[static_cast<std::size_t>(element)] = Placement{slot, offset};
    }
}

void Dx9VertexBuffer::SetQuery(Platform::Direct3DQuery* query)
{
    // AddRef comes before Release so that setting the same query again does not drop its last
    // reference.
    if (query)
    {
        query->AddRef();
    }
    if (mQuery)
    {
        mQuery->Release();
    }
    mQuery = query;
}

Dx9VertexBuffer::Slot* Dx9VertexBuffer::FindSlot(int semantic, int index, Placement*& placement)
{
    const int element = mElements.Find(semantic, index);
    if (element < 0)
    {
        return nullptr;
    }
    // placement is set whenever the element exists, even when its slot number is not a valid slot.
    placement = &mPlacements[static_cast<std::size_t>(element)];
    const int slot = placement->mSlot;
    return slot >= 0 && slot < GetSlotQuantity() ? &mSlots[static_cast<std::size_t>(slot)] : nullptr;
}

bool Dx9VertexBuffer::LockRange(int semantic, int index, int start, int count)
{
    Placement* placement = nullptr;
    Slot* slot = FindSlot(semantic, index, placement);
    if (!slot)
    {
        return false;
    }
    // A range from 0 covering mMaxQuantity vertices also gets the stream discard flags, but it is
    // locked by its byte size.
    return LockSlot(*slot, start, count, true);
}

bool Dx9VertexBuffer::Lock(int semantic, int index)
{
    Placement* placement = nullptr;
    Slot* slot = FindSlot(semantic, index, placement);
    if (!slot)
    {
        return false;
    }
    // With range false Direct3D is given offset 0 and size 0, the whole buffer, and a stream-usage
    // slot qualifies for the discard flags.
    return LockSlot(*slot, 0, mMaxQuantity, false);
}

bool Dx9VertexBuffer::LockSlot(Slot& slot, int start, int count, bool range)
{
    // A failed lock leaves the count as it was: the caller releases only the
    // locks it got.
    if (!slot.mBuffer)
    {
        LogError("Dx9VertexBuffer::Lock failed, buffer does not exist");
        return false;
    }
    // A nested lock keeps the first lock's pointer and start, whatever range it asks for, so
    // GetStreamPointer refuses starts before that first range.
    if (slot.mLockCount > 0)
    {
        ++slot.mLockCount;
        return true;
    }
    std::uint32_t flags = 0;
    if (slot.mUsage == VertexDeclaration::USAGE_STREAM && start == 0 && count == mMaxQuantity)
    {
        flags = slot.mDiscarded ? Platform::D3DLOCK_NOOVERWRITE : Platform::D3DLOCK_DISCARD;
    }
    // Direct3D takes bytes; the whole buffer is offset 0 and size 0.
    const auto stride = static_cast<std::uint32_t>(slot.mStride);
    // Example: stride 32, start 10 and count 5 give offset 320 and size 160 bytes.
    const std::uint32_t offset = range ? static_cast<std::uint32_t>(start) * stride : 0;
    const std::uint32_t size = range ? static_cast<std::uint32_t>(count) * stride : 0;
    void* data = nullptr;
    if (slot.mBuffer->Lock(offset, size, &data, flags) < 0)
    {
        LogError("Dx9VertexBuffer::Lock: directx locking operation failed");
        return false;
    }
    // mDiscarded stays set until ReleaseHWResources clears it, so later whole locks use
    // D3DLOCK_NOOVERWRITE.
    slot.mDiscarded = slot.mDiscarded || flags == Platform::D3DLOCK_DISCARD;
    slot.mLocked = static_cast<unsigned char*>(data);
    slot.mLockedStart = start;
    slot.mLockCount = 1;
    return true;
}

bool Dx9VertexBuffer::ReleaseLock(int semantic, int index)
{
    Placement* placement = nullptr;
    Slot* slot = FindSlot(semantic, index, placement);
    if (!slot || slot->mLockCount < 1)
    {
        return false;
    }
    if (--slot->mLockCount > 0)
    {
        return true;
    }
    // The pointer and count are cleared before Unlock, so even a failed unlock leaves the slot
    // unlocked.
    slot->mLocked = nullptr;
    const Platform::HRESULT result = slot->mBuffer->Unlock();
    if (result < 0)
    {
        Renderer::BufferLog().Error("Dx9VertexBuffer::ReleaseLock unlock failed: %d", result);
        return false;
    }
    return true;
}

unsigned char* Dx9VertexBuffer::GetStreamPointer(int semantic, int index, int start)
{
    Placement* placement = nullptr;
    Slot* slot = FindSlot(semantic, index, placement);
    // Example: locked from vertex 10, start 12, stride 32 and element offset 12 give mLocked + 2 *
    // 32 + 12, that is mLocked + 76.
    if (!slot || !slot->mLocked || start < slot->mLockedStart)
    {
        return nullptr;
    }
    // Direct3D points at the locked range's first vertex already.
    return slot->mLocked + static_cast<std::ptrdiff_t>(start - slot->mLockedStart) * slot->mStride
        + placement->mOffset;
}

int Dx9VertexBuffer::GetStreamStride(int semantic, int index)
{
    Placement* placement = nullptr;
    const Slot* slot = FindSlot(semantic, index, placement);
    return slot ? slot->mStride : 0;
}

int Dx9VertexBuffer::GetElementStride(int slot)
{
    return slot >= 0 && slot < GetSlotQuantity() ? mSlots[static_cast<std::size_t>(slot)].mStride : 0;
}

bool Dx9VertexBuffer::ReleaseHWResources()
{
    // Slots keep their stride and usage but lose their buffer, so later locks log that the buffer
    // does not exist.
    for (Slot& slot : mSlots)
    {
        if (!slot.mBuffer)
        {
            continue;
        }
        Platform::Direct3DBuffer* buffer = slot.mBuffer;
        slot.mBuffer = nullptr;
        slot.mLocked = nullptr;
        slot.mLockCount = 0;
        slot.mDiscarded = false;
        buffer->Release();
        --gsDirect3DBuffers;
        Renderer::BufferLog().Info("Dx9VertexBuffer::ReleaseHWResources: Wm3VB usage %d, DxVB usage %d",
            gsVertexBuffers, gsDirect3DBuffers);
    }
    // Dropping the query also turns occlusion queries off until a new query is set and enabled.
    if (mQuery)
    {
        mQuery->Release();
        mQuery = nullptr;
        mOcclusionQueryEnabled = false;
    }
    return true;
}

bool Dx9VertexBuffer::EnableOcclusionQuery(bool enabled)
{
    mOcclusionQueryEnabled = enabled && mQuery;
    return !enabled || mQuery;
}

bool Dx9VertexBuffer::OcclusionQueryResult(bool wait, int& samples)
{
    // samples stays -1 on every false return.
    samples = -1;
    if (!OcclusionQuerySupport::IsSupported())
    {
        return false;
    }
    if (!mOcclusionQueryEnabled || !mQuery)
    {
        Renderer::BufferLog().Error("Dx9VertexBuffer::OcclusionQueryResult: query not enabled/supported");
        return false;
    }
    std::uint32_t passed = 0;
    Platform::HRESULT result = Platform::S_FALSE;
    if (wait)
    {
        // Any answer other than S_FALSE ends the wait, an error included; D3DGETDATA_FLUSH submits
        // queued commands so the query can finish.
        const auto answered = [this, &passed, &result]() {
            result = mQuery->GetData(&passed, sizeof(passed), Platform::D3DGETDATA_FLUSH);
            return result != Platform::S_FALSE;
        };
        // A timeout marks occlusion queries unsupported for every device buffer in the process.
        if (!OcclusionQuerySupport::WaitFor(answered))
        {
            Renderer::BufferLog().Error("Dx9VertexBuffer::OcclusionQueryResult: query not supported");
            OcclusionQuerySupport::SetUnsupported();
            return false;
        }
    }
    else
    {
        // Without wait the query is asked once, without a flush.
        result = mQuery->GetData(&passed, sizeof(passed), 0);
    }
    if (result == Platform::S_OK)
    {
        // Clamped to 0x7FFFFFFF, the largest int, so a huge count cannot turn negative.
        samples = static_cast<int>(std::min<std::uint32_t>(passed, 0x7FFFFFFF));
        return true;
    }
    // S_FALSE only means not answered yet, so it is not logged.
    if (result != Platform::S_FALSE)
    {
        Renderer::BufferLog().Error("Dx9VertexBuffer::OcclusionQueryResult: query failed");
    }
    return false;
}

int Dx9VertexBuffer::GetMemorySize() const
{
    return Object::GetMemorySize() + 16 + 2500;
}

}
