/*
 * Exercises the OpenGL vertex and index buffers on a live context from RendererFixture, and each
 * test is skipped when no renderer is available. Tests read the GL's own buffer state through
 * Mapped, which binds, queries and unbinds, to check that nested locks map once, failed maps leave
 * no lock behind, each usage picks its access mode and storage hint, released buffers refuse
 * locks, and occlusion queries count the samples of a drawn quad. Some tests map a buffer directly
 * through GL so the class's own map fails, then unmap it before the next lock.
 */
#include "RendererFixture.h"
#include "renderer/opengl/GLImports.h"
#include "renderer/opengl/buffers/OcclusionQuerySupport.h"
#include "renderer/opengl/buffers/OpenGLIndexBuffer.h"
#include "renderer/opengl/buffers/OpenGLVertexBuffer.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace Wm3;

namespace
{

using OpenGLBuffersTest = RendererFixture;

// One position element on stream 0 with the given usage; EXPECT rather than ASSERT, since gtest's
// ASSERT cannot be used in a function that returns a value.
SmartPointer<VertexDeclaration> Positions(int usage)
{
    SmartPointer<VertexDeclaration> declaration(new VertexDeclaration);
    EXPECT_TRUE(declaration->AddElement(0, 2, 0, usage, String("position")));
    return declaration;
}

// Whether the buffer object is mapped, and its access.
GLint Mapped(GLenum target, GLuint name, GLenum parameter = GL_BUFFER_MAPPED)
{
    // Stays -1 if the query writes nothing.
    GLint value = -1;
    Wm3::glBindBufferARB(target, name);
    Wm3::glGetBufferParameterivARB(target, parameter, &value);
    // Leaves the target unbound, as the last test checks for the element array binding.
    Wm3::glBindBufferARB(target, 0);
    return value;
}

}

TEST_F(OpenGLBuffersTest, NestedStreamLocksMapOnceAndAFailedMapLeavesNoLockBehind)
{
    SKIP_WITHOUT_RENDERER();
    TestSupport::LogCapture log;
    SmartPointer<OpenGLVertexBuffer> buffer(new OpenGLVertexBuffer(Positions(VertexDeclaration::USAGE_DYNAMIC), 4));
    ASSERT_TRUE(buffer->IsValid());
    const GLuint name = buffer->GetStreamBinding(0).mBufferName;
    ASSERT_NE(name, 0u);
    EXPECT_EQ(log.Messages().back(), "renderer2|Wm3VB usage 1, VBO usage 1");

    ASSERT_TRUE(buffer->Lock(0, 0));
    // Pointer of vertex 0 from the whole-buffer lock, compared against the nested lock below.
    unsigned char* first = buffer->GetStreamPointer(0, 0, 0);
    ASSERT_TRUE(buffer->LockRange(0, 0, 1, 2));
    EXPECT_EQ(buffer->GetStreamPointer(0, 0, 0), first) << "mapped once";
    // Unlike the Direct3D buffer, the whole buffer is already mapped, so vertex 0 keeps its
    // pointer and vertex 1 lies 12 bytes on, the stride of this stream.
    EXPECT_EQ(buffer->GetStreamPointer(0, 0, 1), first + 12);
    EXPECT_EQ(Mapped(GL_ARRAY_BUFFER, name), GL_TRUE);
    // A dynamic-usage stream is mapped write-only.
    EXPECT_EQ(Mapped(GL_ARRAY_BUFFER, name, GL_BUFFER_ACCESS), GL_WRITE_ONLY);
    EXPECT_TRUE(buffer->ReleaseLock(0, 0));
    EXPECT_EQ(Mapped(GL_ARRAY_BUFFER, name), GL_TRUE) << "one lock left";
    EXPECT_TRUE(buffer->ReleaseLock(0, 0));
    EXPECT_EQ(Mapped(GL_ARRAY_BUFFER, name), GL_FALSE);
    EXPECT_EQ(buffer->GetStreamPointer(0, 0, 0), nullptr);
    EXPECT_FALSE(buffer->ReleaseLock(0, 0));
    EXPECT_FALSE(buffer->Lock(3, 0)) << "a stream the declaration lacks";

    // Mapped behind the buffer's back, the stream cannot be mapped: the failed
    // lock counts nothing, so the next one maps.
    Wm3::glBindBufferARB(GL_ARRAY_BUFFER, name);
    ASSERT_NE(Wm3::glMapBufferARB(GL_ARRAY_BUFFER, GL_WRITE_ONLY), nullptr);
    Wm3::glBindBufferARB(GL_ARRAY_BUFFER, 0);
    log.Clear();
    EXPECT_FALSE(buffer->Lock(0, 0));
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"renderer2|OpenGLVertexBuffer::Lock: error on glMapBufferARB: 1282"});
    Wm3::glBindBufferARB(GL_ARRAY_BUFFER, name);
    // Unmaps the direct mapping so the buffer's own next lock can map.
    Wm3::glUnmapBufferARB(GL_ARRAY_BUFFER);
    Wm3::glBindBufferARB(GL_ARRAY_BUFFER, 0);
    ASSERT_TRUE(buffer->Lock(0, 0));
    EXPECT_NE(buffer->GetStreamPointer(0, 0, 0), nullptr);
    EXPECT_TRUE(buffer->ReleaseLock(0, 0));
    EXPECT_EQ(Mapped(GL_ARRAY_BUFFER, name), GL_FALSE);

    log.Clear();
    // Deletes the GL buffer object; any later lock is refused with its own message.
    EXPECT_TRUE(buffer->ReleaseHWResources());
    EXPECT_FALSE(Wm3::glIsBuffer(name));
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"renderer2|OpenGLVertexBuffer::ReleaseHWResources: VBO usage 0 ''"});
    log.Clear();
    EXPECT_FALSE(buffer->Lock(0, 0));
    EXPECT_EQ(log.Messages(), std::vector<std::string>{"renderer2|OglVertexBuffer: Lock failed, VBO does not exist"});
}

TEST_F(OpenGLBuffersTest, IndexLocksOfUsageTwoDiscardTheContentsAndUsageZeroKeepsThem)
{
    SKIP_WITHOUT_RENDERER();
    struct Case
    {
        int usage;
        GLint access;
        bool kept;
    };
    // Usage 0 maps read-write and keeps what was written; usage 2 maps write-only and its contents
    // are discarded when it is locked again.
    for (const Case& entry : {Case{0, GL_READ_WRITE, true}, Case{2, GL_WRITE_ONLY, false}})
    {
        SCOPED_TRACE(entry.usage);
        SmartPointer<OpenGLIndexBuffer> buffer(new OpenGLIndexBuffer(entry.usage, 64));
        ASSERT_TRUE(buffer->IsValid());
        const GLuint name = buffer->GetBufferName();
        ASSERT_TRUE(buffer->Lock());
        EXPECT_EQ(Mapped(GL_ELEMENT_ARRAY_BUFFER, name, GL_BUFFER_ACCESS), entry.access);
        // 64 indices of 4 bytes each, 256 bytes written through the mapped pointer.
        auto* indices = reinterpret_cast<std::int32_t*>(buffer->GetPointer(0));
        for (int i = 0; i < 64; ++i)
        {
            indices[i] = 1000 + i;
        }
        buffer->ReleaseLock();
        EXPECT_EQ(buffer->GetPointer(0), nullptr);

        // An empty lock and release: for usage 2 this is where the earlier contents are discarded.
        ASSERT_TRUE(buffer->Lock());
        buffer->ReleaseLock();
        std::vector<std::int32_t> stored(64);
        Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, name);
        Wm3::glGetBufferSubDataARB(GL_ELEMENT_ARRAY_BUFFER, 0, 64 * 4, stored.data());
        Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
        // Kept only if both the first and the last written index survived the second lock.
        EXPECT_EQ(stored[63] == 1063 && stored[0] == 1000, entry.kept);
    }
}

TEST_F(OpenGLBuffersTest, EachUsageGivesItsStorageHint)
{
    SKIP_WITHOUT_RENDERER();
    // Indexed by usage 0 to 3; vertex and index buffers of one usage get the same hint.
    const GLint hints[] = {GL_DYNAMIC_READ, GL_DYNAMIC_DRAW, GL_STREAM_DRAW, GL_STATIC_DRAW};
    for (int usage = 0; usage < 4; ++usage)
    {
        SCOPED_TRACE(usage);
        SmartPointer<OpenGLIndexBuffer> indices(new OpenGLIndexBuffer(usage, 8));
        ASSERT_TRUE(indices->IsValid());
        EXPECT_EQ(Mapped(GL_ELEMENT_ARRAY_BUFFER, indices->GetBufferName(), GL_BUFFER_USAGE), hints[usage]);
        SmartPointer<OpenGLVertexBuffer> vertices(new OpenGLVertexBuffer(Positions(usage), 4));
        ASSERT_TRUE(vertices->IsValid());
        EXPECT_EQ(Mapped(GL_ARRAY_BUFFER, vertices->GetStreamBinding(0).mBufferName, GL_BUFFER_USAGE), hints[usage]);
    }
}

TEST_F(OpenGLBuffersTest, AFailedIndexMapLeavesNoLockBehind)
{
    SKIP_WITHOUT_RENDERER();
    // A read-back buffer, mapped read-only from outside so the class's own map fails.
    SmartPointer<OpenGLIndexBuffer> buffer(new OpenGLIndexBuffer(VertexDeclaration::USAGE_READ_BACK, 6));
    ASSERT_TRUE(buffer->IsValid());
    const GLuint name = buffer->GetBufferName();
    Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, name);
    ASSERT_NE(Wm3::glMapBufferARB(GL_ELEMENT_ARRAY_BUFFER, GL_READ_ONLY), nullptr);
    Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    TestSupport::LogCapture log;
    EXPECT_FALSE(buffer->Lock());
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"renderer2|OpenGLIndexBuffer::Lock: error on glMapBufferARB: 1282"});
    Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, name);
    Wm3::glUnmapBufferARB(GL_ELEMENT_ARRAY_BUFFER);
    Wm3::glBindBufferARB(GL_ELEMENT_ARRAY_BUFFER, 0);
    ASSERT_TRUE(buffer->Lock());
    // Had the failed lock been counted, this lock would only have raised the count and no pointer
    // would be mapped.
    EXPECT_NE(buffer->GetPointer(0), nullptr) << "mapped, not counted as already locked";
    buffer->ReleaseLock();
    EXPECT_EQ(Mapped(GL_ELEMENT_ARRAY_BUFFER, name), GL_FALSE);
}

TEST_F(OpenGLBuffersTest, AReleasedIndexBufferHasNoNameAndRefusesEveryLock)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<OpenGLIndexBuffer> buffer(new OpenGLIndexBuffer(VertexDeclaration::USAGE_STATIC, 6));
    ASSERT_TRUE(buffer->IsValid());
    buffer->SetName("indices");
    const GLuint name = buffer->GetBufferName();
    TestSupport::LogCapture log;
    EXPECT_TRUE(buffer->ReleaseHWResources());
    // A second release still returns true but logs nothing more.
    EXPECT_TRUE(buffer->ReleaseHWResources());
    // Counted down once only.
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"renderer2|OpenGLIndexBuffer::ReleaseHWResources: VBO usage 0, 'indices'"});
    EXPECT_FALSE(Wm3::glIsBuffer(name));
    EXPECT_EQ(buffer->GetBufferName(), 0u);
    EXPECT_FALSE(buffer->Lock());
    EXPECT_FALSE(buffer->Lock()) << "the failed lock left no count";
    EXPECT_EQ(buffer->GetPointer(0), nullptr);
    // Neither release nor the refused locks leave an index buffer bound.
    EXPECT_EQ(GetInteger(GL_ELEMENT_ARRAY_BUFFER_BINDING), 0);
}

TEST_F(OpenGLBuffersTest, AQueryCountsTheSamplesOfAKnownQuadAndQueriesSwitchedOffMakeNoGLCall)
{
    SKIP_WITHOUT_RENDERER();
    SmartPointer<OpenGLVertexBuffer> buffer(new OpenGLVertexBuffer(Positions(VertexDeclaration::USAGE_STATIC), 4));
    int samples = 0;
    TestSupport::LogCapture log;
    // Before the query is enabled, the result is refused with samples -1 and a log line.
    EXPECT_FALSE(buffer->OcclusionQueryResult(false, samples));
    EXPECT_EQ(samples, -1);
    EXPECT_EQ(log.Messages(),
        std::vector<std::string>{"renderer2|OpenGLVertexBuffer::OcclusionQueryResult: query not enabled/supported"});
    ASSERT_TRUE(buffer->EnableOcclusionQuery(true));
    ASSERT_TRUE(buffer->IsOcclusionQueryEnabled());
    ASSERT_NE(buffer->GetQuery(), 0u);

    // A quad of 20 x 10 pixels, drawn under the query.
    Wm3::glMatrixMode(GL_PROJECTION);
    Wm3::glPushMatrix();
    Wm3::glLoadIdentity();
    // One unit per pixel over the whole window, so the rectangle from (4, 2) to (24, 12) covers 20
    // × 10 = 200 pixels.
    Wm3::glOrtho(0.0, WIDTH, 0.0, HEIGHT, -1.0, 1.0);
    Wm3::glMatrixMode(GL_MODELVIEW);
    Wm3::glPushMatrix();
    Wm3::glLoadIdentity();
    // With depth test and culling off, every fragment of the quad passes and is counted.
    Wm3::glDisable(GL_DEPTH_TEST);
    Wm3::glDisable(GL_CULL_FACE);
    Wm3::glBeginQueryARB(GL_SAMPLES_PASSED, buffer->GetQuery());
    Wm3::glRectf(4.0f, 2.0f, 24.0f, 12.0f);
    Wm3::glEndQueryARB(GL_SAMPLES_PASSED);
    // Both matrices pushed above are popped, leaving the matrix mode at modelview.
    Wm3::glPopMatrix();
    Wm3::glMatrixMode(GL_PROJECTION);
    Wm3::glPopMatrix();
    Wm3::glMatrixMode(GL_MODELVIEW);
    ASSERT_TRUE(buffer->OcclusionQueryResult(true, samples));
    EXPECT_EQ(samples, 200);

    // Once queries are found unsupported, results are refused without a GL call:
    // the error raised before is still there afterwards.
    OcclusionQuerySupport::SetUnsupported();
    // Raises an error the test expects to be GL_INVALID_ENUM; had the refused query read the GL
    // error state, this error would be gone.
    Wm3::glEnable(0x7FFF);
    EXPECT_FALSE(buffer->OcclusionQueryResult(true, samples));
    EXPECT_EQ(samples, -1);
    EXPECT_EQ(Wm3::glGetError(), static_cast<GLenum>(GL_INVALID_ENUM));
    OcclusionQuerySupport::Reset();

    // Disabling frees the query, so its name reads back as 0.
    EXPECT_TRUE(buffer->EnableOcclusionQuery(false));
    EXPECT_EQ(buffer->GetQuery(), 0u);
    EXPECT_FALSE(buffer->IsOcclusionQueryEnabled());
}
