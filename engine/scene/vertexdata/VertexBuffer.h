#pragma once

#include "foundation/object/Object.h"
#include "foundation/object/SmartPointer.h"
#include "scene/vertexdata/VertexDeclaration.h"

namespace Wm3
{

// The abstract container of vertex data: one stream per element of its
// declaration, addressed by semantic and semantic index, each holding the maximum
// quantity of vertices, of which the first active quantity are in use. Concrete
// buffers live in system memory (MemoryVertexBuffer, what object files store) or
// on the graphics device (made by the renderer); the vertex interface keeps one of
// each in step through the copy operations here.
//
// The copies check, in order, that both buffers hold as many vertices and as many
// active ones, that the source has the stream (a missing one counts as copied),
// that a write-only source is not read (unless forced), that a static stream is
// written only in the initialization phase (unless forced) and that both streams
// have one type; each failure logs its line and answers false.
//
// Record, after the Object part: the declaration's id, int32 maximum quantity,
// int32 active quantity, the shared flag (one byte). The file is outside input: a
// negative maximum quantity is refused and the active quantity is clamped into it.
class VertexBuffer : public Object
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_REGISTRATION;

public:
    ~VertexBuffer() override;

    // Every stream of this declaration from the source (see CopyStreamFrom); false
    // without a line when the quantities differ. All streams are tried.
    virtual bool CopyDataFrom(VertexBuffer* source, bool activeOnly, bool force);
    // The stream (semantic, index) from the source's stream of the same semantic
    // and index: the active vertices or all of them.
    virtual bool CopyStreamFrom(VertexBuffer* source, int semantic, int index, bool activeOnly, bool force);
    // As CopyDataFrom, each stream found in the source by its name.
    virtual bool MapDataFrom(VertexBuffer* source, bool activeOnly, bool force);
    // As CopyStreamFrom from the source's stream of the name when it has one of the
    // same semantic (an empty name, one not found or one of another semantic take
    // the same index).
    virtual bool MapStreamFrom(VertexBuffer* source, int semantic, int index, const String& name, bool activeOnly,
        bool force);

    virtual VertexDeclaration* GetDeclaration() const { return mDeclaration; }
    virtual int GetMaxQuantity() const { return mMaxQuantity; }
    virtual int GetActiveQuantity() const { return mActiveQuantity; }
    // Clamped into 0 .. maximum quantity.
    virtual void SetActiveQuantity(int quantity);

    virtual bool IsDeviceResource() const = 0;
    // Data of usage 1 to 3 reads back undefined.
    virtual bool IsWriteOnly() const = 0;
    // Locks vertices [start, start + count) of the stream, or all of it, until
    // ReleaseLock; false without the stream.
    virtual bool LockRange(int semantic, int index, int start, int count) = 0;
    virtual bool Lock(int semantic, int index) = 0;
    virtual bool ReleaseLock(int semantic, int index) = 0;
    // The stream's bytes from the start vertex on, while locked; null without it.
    virtual unsigned char* GetStreamPointer(int semantic, int index, int start) = 0;
    // Bytes from one vertex of the stream to the next.
    virtual int GetStreamStride(int semantic, int index) = 0;
    virtual int GetElementStride(int element) = 0;
    virtual bool ReleaseHWResources() = 0;
    // Answers whether queries run.
    virtual bool EnableOcclusionQuery(bool enabled) = 0;
    virtual bool IsOcclusionQueryEnabled() const { return mOcclusionQueryEnabled; }
    // The samples the last draw passed; false when there is no answer.
    virtual bool OcclusionQueryResult(bool wait, int& samples) = 0;
    // False when the device buffer could not be made.
    virtual bool IsValid() const { return mValid; }

    // One device buffer serves every interface of a shared memory buffer, which is
    // saved as an external reference under its owner's name.
    bool IsShared() const { return mShared; }
    void SetShared(bool shared) { mShared = shared; }
    // While true, the copies may write static streams.
    bool IsInInitializationPhase() const { return mInitializationPhase; }

    // Object's + 16.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    // The object, then its declaration; both as external references under the
    // parent's name when the buffer is shared.
    bool Register(Stream& stream, Object* parent, const String* externalName) override;
    void Save(Stream& stream) const override;
    // Object's + 13.
    int GetDiskSize(const StreamVersion& version) const override;

protected:
    VertexBuffer();
    // A negative quantity counts as 0.
    VertexBuffer(VertexDeclaration* declaration, int quantity);

    // The name under which a buffer registers: the parent's when it is shared.
    const String* GetRegistrationName(Object* parent, const String* externalName) const;

    SmartPointer<VertexDeclaration> mDeclaration;
    int mMaxQuantity = 0;
    int mActiveQuantity = 0;
    bool mShared = false;
    bool mInitializationPhase = true;
    bool mValid = true;
    bool mOcclusionQueryEnabled = false;

private:
    // The first two checks of the copies.
    bool QuantitiesMatch(VertexBuffer* source, const char* operation) const;
    // The copy of the source's stream (semantic, sourceIndex) into (semantic,
    // index), from the third check on.
    bool CopyStream(VertexBuffer* source, int semantic, int sourceIndex, int index, bool activeOnly, bool force,
        const char* operation);
};

}

WM3_REGISTER_CLASS(Wm3::VertexBuffer);
