#pragma once

#include "scene/vertexdata/SemanticElementTable.h"
#include "scene/vertexdata/VertexBuffer.h"

#include <vector>

namespace Wm3
{

// The device copy of vertex data: one OpenGL buffer object per element of the
// declaration (streams are packed, never interleaved), each made with its usage's
// storage hint and zeroed. A stream's lock maps its whole buffer object (a range
// lock is the same lock) with the usage's access; locks of a stream nest and only
// the first maps, the last release unmaps. Where a declaration names a semantic
// and index twice, the first element is the stream of both.
//
// The buffer also owns the occlusion query the renderer runs around its draw.
// A wait for a query's result gives up after five seconds and switches queries
// off for the process (OcclusionQuerySupport).
//
// Failures log on "renderer2" naming the failed call; a failed construction
// leaves the buffer invalid and a failed lock leaves the stream as it was. The
// factory's buffer (object files name the class) has no streams. Only the
// VertexBuffer record is saved.
class OpenGLVertexBuffer : public VertexBuffer
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    // How the renderer points GL at a stream: the components and their GL type,
    // the client array the semantic feeds (0 for none, and for a type the array
    // cannot take), the texture unit of texture coordinates, whether the semantic
    // is fed as a generic vertex attribute, and the stream's buffer object.
    // Streams are packed: the stride is 0. An element whose semantic and index an
    // earlier element names feeds nothing (no client array, no attribute): its
    // stream is never written, the earlier one is drawn.
    struct StreamBinding
    {
        int mComponents = 0;
        unsigned int mType = 0;
        unsigned int mClientArray = 0;
        int mTextureUnit = 0;
        bool mGenericAttribute = false;
        unsigned int mBufferName = 0;
    };

    OpenGLVertexBuffer();
    // Logs "Wm3VB usage %d, VBO usage %d" (buffers and buffer objects alive) on
    // success; IsValid answers whether every buffer object could be made.
    OpenGLVertexBuffer(VertexDeclaration* declaration, int quantity);
    // Deletes the buffer objects and the query; the renderer's context must be
    // current.
    ~OpenGLVertexBuffer() override;

    bool IsDeviceResource() const override { return false; }
    bool IsWriteOnly() const override { return false; }
    bool LockRange(int semantic, int index, int start, int count) override;
    // Logs "OglVertexBuffer: Lock failed, VBO does not exist" for a stream without
    // a buffer object.
    bool Lock(int semantic, int index) override;
    bool ReleaseLock(int semantic, int index) override;
    // The mapped vertex at the start while locked, else null.
    unsigned char* GetStreamPointer(int semantic, int index, int start) override;
    // The element's size; 0 for a stream the declaration lacks.
    int GetStreamStride(int semantic, int index) override;
    int GetElementStride(int) override { return 0; }
    // Deletes every buffer object and the query; true.
    bool ReleaseHWResources() override;
    // Makes a query (deleting the one there was) or deletes it; false only when one
    // was asked for and none could be made.
    bool EnableOcclusionQuery(bool enabled) override;
    // The samples the last draw passed; false, with samples -1, when queries are
    // off, not enabled, or the result is not there (waited for with wait).
    bool OcclusionQueryResult(bool wait, int& samples) override;

    int GetStreamQuantity() const { return static_cast<int>(mStreams.size()); }
    StreamBinding GetStreamBinding(int element) const;
    // The query's name, 0 for none.
    unsigned int GetQuery() const { return mQuery; }

    // Object's + 16 + 2520.
    int GetMemorySize() const override;

private:
    struct Stream
    {
        unsigned char* mMapped = nullptr;
        int mLockCount = 0;
        int mSize = 0;
        int mUsage = 0;
        int mType = 0;
        int mSemantic = 0;
        int mSemanticIndex = 0;
        unsigned int mName = 0;
    };

    // The stream of the semantic and index, or null.
    Stream* FindStream(int semantic, int index);
    // Makes, fills with zeros and counts the stream's buffer object; false after
    // logging the failed call.
    bool MakeBufferObject(Stream& stream);

    SemanticElementTable mStreamTable;
    std::vector<Stream> mStreams;
    unsigned int mQuery = 0;
};

}

WM3_REGISTER_CLASS(Wm3::OpenGLVertexBuffer);
