#pragma once

#include "foundation/object/Object.h"

namespace Wm3
{

// The abstract container of a list of indices: the maximum quantity of indices,
// of which the first active quantity are in use, and a usage code (the codes of
// VertexDeclaration::Usage). Concrete buffers live in system memory
// (MemoryIndexBuffer, what object files store) or on the graphics device; the
// index interface keeps one of each in step through CopyFrom.
//
// Record, after the Object part: int32 maximum quantity, int32 active quantity,
// int32 usage, the shared flag (one byte). The file is outside input: a negative
// maximum quantity is refused and the active quantity is clamped into it.
class IndexBuffer : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    ~IndexBuffer() override;

    // The source's indices: the active ones or all of them, at most as many as
    // the smaller buffer holds. Indices of another size are copied by their
    // low-order bytes, a narrower index zero-extended. False when a lock fails.
    using RttiObject::CopyFrom;
    virtual bool CopyFrom(IndexBuffer* source, bool activeOnly);
    // Clamped into 0 .. maximum quantity: the renderer draws that many indices.
    virtual void SetActiveQuantity(int quantity);
    virtual int GetActiveQuantity() const { return mActiveQuantity; }
    virtual bool IsDeviceResource() const = 0;
    virtual bool IsWriteOnly() const = 0;
    virtual int GetUsage() const { return mUsage; }
    // Locks indices [start, start + count), or all of them, until ReleaseLock.
    virtual bool LockRange(int start, int count) = 0;
    virtual bool Lock() = 0;
    virtual void ReleaseLock() = 0;
    // The indices from the start index on, while locked; null without them.
    virtual unsigned char* GetPointer(int start) = 0;
    // Bytes from one index to the next, and the bytes of one index: 2 or 4.
    virtual int GetStride() = 0;
    virtual int GetIndexSize() = 0;
    virtual bool ReleaseHWResources() = 0;
    // False when the device buffer could not be made.
    virtual bool IsValid() const { return mValid; }

    int GetMaxQuantity() const { return mMaxQuantity; }
    // As VertexBuffer::IsShared.
    bool IsShared() const { return mShared; }
    void SetShared(bool shared) { mShared = shared; }

    // Object's + 16.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // Object's + 13.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    IndexBuffer();
    // A negative quantity counts as 0.
    IndexBuffer(int usage, int quantity);

    // The name under which a buffer registers: the parent's when it is shared.
    const String* GetRegistrationName(Object* parent, const String* externalName) const;

    int mMaxQuantity = 0;
    int mActiveQuantity = 0;
    bool mShared = false;
    bool mValid = true;
    int mUsage = 0;
};

}

WM3_REGISTER_CLASS(Wm3::IndexBuffer);
