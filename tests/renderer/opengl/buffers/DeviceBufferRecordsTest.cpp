/*
 * Checks that each of the four device buffer types loads from a file holding one object under its
 * type name, then writes the same field bytes back when saved. Each case builds the file with
 * FileWriter, loads it, checks the runtime type, its base and the loaded quantities, usage and
 * shared flag, then saves and compares the tail after the object's name.
 */
#include "renderer/opengl/buffers/Dx9IndexBuffer.h"
#include "renderer/opengl/buffers/Dx9VertexBuffer.h"
#include "renderer/opengl/buffers/OpenGLIndexBuffer.h"
#include "renderer/opengl/buffers/OpenGLVertexBuffer.h"

#include "ObjectFiles.h"

#include <gtest/gtest.h>

using namespace Wm3;
using namespace SceneTest;

// Files name the device buffers by their type names and hold only the base
// record: a vertex buffer's declaration id, maximum and active quantities and
// shared flag; an index buffer's maximum and active quantities, usage and shared
// flag.
TEST(DeviceBufferRecordsTest, DeviceBuffersLoadAndSaveTheBaseRecordUnderTheirOwnNames)
{
    // Vertex fields: declaration id 0, maximum 7, active 5, shared byte 1; index fields: maximum
    // 7, active 5, usage 2, shared byte 1, which are the values checked after loading.
    const Bytes vertexFields = FileWriter().Int(0).Int(7).Int(5).Byte(1).Get();
    const Bytes indexFields = FileWriter().Int(7).Int(5).Int(2).Byte(1).Get();
    const struct
    {
        const char* type;
        const Rtti* base;
        // A reference to one of the two locals above, which outlive the array and the loop.
        const Bytes& fields;
    } cases[] = {
        {"Wm3.OpenGLVertexBuffer", &VertexBuffer::ClassType(), vertexFields},
        {"Wm3.Dx9VertexBuffer", &VertexBuffer::ClassType(), vertexFields},
        {"Wm3.OpenGLIndexBuffer", &IndexBuffer::ClassType(), indexFields},
        {"Wm3.Dx9IndexBuffer", &IndexBuffer::ClassType(), indexFields},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        FileWriter file(9);
        file.Int(0).Int(0).Int(0).Text("Top Level").Text(c.type).Int(1).Text("buffer").Raw(c.fields).Int(0);
        const SmartPointer<Object> loaded = Load(file.Get());
        ASSERT_NE(loaded.Get(), nullptr);
        EXPECT_STREQ(loaded->GetType().GetName(), c.type);
        EXPECT_EQ(loaded->GetType().GetBase(), c.base);
        // The branch is chosen by the loaded object's dynamic type; the base check above already
        // ties each case to one of the two branches.
        if (auto* vertices = DynamicCast<VertexBuffer>(loaded.Get()))
        {
            EXPECT_EQ(vertices->GetMaxQuantity(), 7);
            EXPECT_EQ(vertices->GetActiveQuantity(), 5);
            EXPECT_TRUE(vertices->IsShared());
        }
        else if (auto* indices = DynamicCast<IndexBuffer>(loaded.Get()))
        {
            EXPECT_EQ(indices->GetMaxQuantity(), 7);
            EXPECT_EQ(indices->GetActiveQuantity(), 5);
            EXPECT_EQ(indices->GetUsage(), 2);
            EXPECT_TRUE(indices->IsShared());
        }
        const Bytes saved = Save(loaded);
        // Only the bytes from the offset AfterName gives for "buffer" to the end are compared, so
        // the header written before the object plays no part; they must equal the input fields
        // plus the closing Int(0).
        const std::size_t fields = AfterName(saved, "buffer");
        EXPECT_EQ(Bytes(saved.begin() + static_cast<std::ptrdiff_t>(fields), saved.end()),
            FileWriter().Raw(c.fields).Int(0).Get());
    }
}
