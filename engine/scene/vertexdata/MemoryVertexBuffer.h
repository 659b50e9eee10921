#pragma once

#include "scene/vertexdata/SemanticElementTable.h"
#include "scene/vertexdata/VertexBuffer.h"

#include <vector>

namespace Wm3
{

// A vertex buffer in system memory: one packed stream per element of the
// declaration, in declaration order, found through a table of semantic x 16 +
// semantic index. Where a declaration names a semantic and index twice, the first
// element is the stream of both, as VertexDeclaration::FindElement answers. Locks
// only check that the stream exists.
//
// Record, after the VertexBuffer part: int32 n, then per stream int32 b and b
// bytes. The file is outside input: a buffer whose n is not the declaration's
// element count or one of whose b is not the stream's type size x maximum quantity
// is found out at link, logs "MemoryVertexBuffer::Link: streams of '%s' do not fit
// its declaration" and keeps no stream, so that every lock of it fails.
class MemoryVertexBuffer : public VertexBuffer
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // Without streams (the factory's).
    MemoryVertexBuffer();
    // A stream of quantity x type size bytes per element, zeroed.
    MemoryVertexBuffer(VertexDeclaration* declaration, int quantity);
    ~MemoryVertexBuffer() override;

    bool IsDeviceResource() const override { return false; }
    bool IsWriteOnly() const override { return false; }
    // True when the stream exists; nothing else happens.
    bool LockRange(int semantic, int index, int start, int count) override;
    bool Lock(int semantic, int index) override;
    bool ReleaseLock(int semantic, int index) override;
    unsigned char* GetStreamPointer(int semantic, int index, int start) override;
    // The type size; 0 without the stream.
    int GetStreamStride(int semantic, int index) override;
    int GetElementStride(int element) override;
    bool ReleaseHWResources() override { return true; }
    // Keeps the flag; false.
    bool EnableOcclusionQuery(bool enabled) override;
    bool OcclusionQueryResult(bool wait, int& samples) override;

    int GetStreamQuantity() const { return static_cast<int>(mStreams.size()); }

    // VertexBuffer's + 2072.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Link(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // VertexBuffer's + 4 + 4 per stream + its bytes.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    // The element of the stream, or -1.
    int FindStream(int semantic, int index) const;
    // The table from the declaration, for the streams there are.
    void BuildTable();

    SemanticElementTable mElements;
    std::vector<std::vector<unsigned char>> mStreams;
};

}

WM3_REGISTER_CLASS(Wm3::MemoryVertexBuffer);
