/*
 * Checks the shader objects and the shader effect against the object-file format and the renderer.
 * Shaders and constants are saved, the bytes after their scene-object part are compared with bytes
 * built by FileWriter, their disk and memory sizes are checked, and each file is reloaded and
 * saved again to give the same bytes. Hand-written files whose counts the data cannot hold must
 * fail Load or Link and log exactly one line. Further tests cover clamped attribute lookups, the
 * release of renderer bindings when a shader dies, and the effect's cloning, name search and
 * loading from an empty stream.
 */
#include "scene/renderer/Shader.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"
#include "foundation/objectfile/StreamVersion.h"
#include "foundation/resource/Vector2fArray.h"
#include "foundation/resource/Vector3fArray.h"
#include "scene/renderer/PixelShader.h"
#include "scene/renderer/ShaderConstant.h"
#include "scene/renderer/ShaderEffect.h"
#include "scene/renderer/SkinningEffect.h"
#include "scene/renderer/VertexShader.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// An object file of one top-level object named "s", without controllers; its
// fields follow.
FileWriter OneObject(const std::string& type)
{
    // Callers append the type's own fields to the returned writer, and the record stays incomplete
    // until they do; the refusal tests rely on this to end a file before its counts are met.
    FileWriter file(9);
    file.Int(0).Int(0).Int(0).Text("Top Level").Text(type).Int(5).Text("s").Int(0);
    return file;
}

bool Loads(const Bytes& bytes)
{
    Stream stream;
    // A file passes only if both steps succeed, and Link runs only after Load has returned true.
    return stream.Load(bytes.data(), static_cast<int>(bytes.size())) && stream.Link(nullptr);
}

// A mesh drawn with a shader effect in one scene.
void DrawWithShader(SceneRig& rig, VertexShader* shader)
{
    // The quad sits 10 units along -z. Its geometric and render states are updated before Bind,
    // and after this call the shader reports one binding, which the release test relies on.
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, 0.0f, -10.0f));
    SmartPointer<ShaderEffect> effect(new ShaderEffect);
    effect->mVertexShader = shader;
    mesh->AddEffect(effect);
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    mesh->Bind(&rig.mRenderer, 0);
    rig.DrawnGeometries(mesh);
}

}

TEST(ShaderTest, RecordsAndSizes)
{
    // Kind 0, no constants, three tables of 16 empty registers.
    FileWriter freshVertexShader;
    freshVertexShader.Int(0).Int(0);
    for (int table = 0; table < 3; ++table)
    {
        freshVertexShader.Int(16);
        for (int entry = 0; entry < 16; ++entry)
        {
            freshVertexShader.Int(0);
        }
    }
    // One more zero word follows the tables but lies outside ownDiskBytes: 8 for the two leading
    // words, 12 for the three counts and 192 for the 48 ids of 4 bytes each.
    freshVertexShader.Int(0);
    // Each case builds an object and gives three expected values: the bytes after its scene-object
    // part, the disk bytes that part does not cover, and the memory size.
    const struct
    {
        const char* type;
        std::function<SmartPointer<Object>()> build;
        Bytes tail;
        int ownDiskBytes;
        int memory;
    } cases[] = {
        {"Wm3.PixelShader", [] { return SmartPointer<Object>(new PixelShader); },
            FileWriter().Int(1).Int(0).Int(0).Get(), 8, 134},
        {"Wm3.VertexShader", [] { return SmartPointer<Object>(new VertexShader); }, freshVertexShader.Get(),
            8 + 12 + 192, 194},
        {"Wm3.ShaderConstant",
            [] {
                // The register count is 2 but three registers are set. The tail holds only the
                // first two registers' eight floats, so ownDiskBytes is 16 for the four leading
                // words plus 32 for the floats, 48 in all.
                SmartPointer<ShaderConstant> constant(new ShaderConstant(24, 7, 10, 2));
                constant->SetRegister(0, 1.0f, 2.0f, 3.0f, 4.0f);
                constant->SetRegister(1, -1.0f, 0.5f, 0.25f, 8.0f);
                constant->SetRegister(2, 9.0f, 9.0f, 9.0f, 9.0f);
                return SmartPointer<Object>(constant);
            },
            FileWriter().Int(24).Int(7).Int(10).Int(2).Float(1).Float(2).Float(3).Float(4).Float(-1).Float(0.5f)
                .Float(0.25f).Float(8).Int(0).Get(),
            48, 114},
        {"Wm3.ShaderConstant", [] { return SmartPointer<Object>(new ShaderConstant(5, 2, 223, 0)); },
            FileWriter().Int(5).Int(2).Int(223).Int(0).Int(0).Get(), 16, 82},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.type);
        const SmartPointer<Object> object = c.build();
        object->SetName(String("s"));
        const Bytes bytes = Save(object);
        EXPECT_EQ(AfterSceneObject(bytes, "s"), c.tail);
        // The scene-object part is one byte plus the type's length plus 16; for "Wm3.PixelShader"
        // that is 1 + 15 + 16 = 32, which is subtracted so only the shader's own bytes are
        // compared.
        const int sceneObjectPart = static_cast<int>(1 + std::strlen(c.type) + 16);
        EXPECT_EQ(object->GetDiskSize(StreamVersion()) - sceneObjectPart, c.ownDiskBytes);
        EXPECT_EQ(object->GetMemorySize(), c.memory);
        // A register count of 0 loads as an empty block.
        const SmartPointer<Object> loaded = Load(bytes);
        // Saving the reloaded object must give the same bytes, so every field that is written is
        // also read back.
        EXPECT_EQ(Save(loaded), bytes);
    }
}

TEST(ShaderTest, AnAttributeRegisterIsClampedIntoItsTable)
{
    // Lookups clamp the register into the table: -5 reads entry 0 and 40 reads entry 15, while an
    // unset entry, or a table with nothing set, gives null.
    SmartPointer<VertexShader> shader(new VertexShader);
    SmartPointer<Vector3fArray> first(new Vector3fArray);
    SmartPointer<Vector3fArray> last(new Vector3fArray);
    shader->mVector3fArrays[0] = first;
    shader->mVector3fArrays[15] = last;
    EXPECT_EQ(shader->GetVector3fArray(-5), first);
    EXPECT_EQ(shader->GetVector3fArray(40), last);
    EXPECT_EQ(shader->GetVector3fArray(7).Get(), nullptr);
    EXPECT_EQ(shader->GetVector2fArray(0).Get(), nullptr);

    // A loaded table holds what the file gave it.
    FileWriter file = OneObject("Wm3.VertexShader");
    // Kind and constant count 0, then a 2D table of two zero ids, an empty 3D table, a 4D table of
    // one zero id, and a final zero word.
    file.Int(0).Int(0).Int(2).Int(0).Int(0).Int(0).Int(1).Int(0).Int(0);
    const SmartPointer<VertexShader> loaded = LoadAs<VertexShader>(file.Get());
    ASSERT_NE(loaded.Get(), nullptr);
    EXPECT_EQ(loaded->mVector2fArrays.GetQuantity(), 2);
    EXPECT_EQ(loaded->mVector3fArrays.GetQuantity(), 0);
    // With an empty 3D table the clamped lookup finds no entry and returns null.
    EXPECT_EQ(loaded->GetVector3fArray(3).Get(), nullptr);
    EXPECT_EQ(loaded->mVector4fArrays.GetQuantity(), 1);
    EXPECT_EQ(loaded->GetProgramText(), nullptr) << "a loaded shader carries no program text";

    // A table of more entries than registers holds them all and saves them again.
    FileWriter seventeen = OneObject("Wm3.VertexShader");
    // The 2D table holds 17 ids, one more than the 16 registers; empty 3D and 4D tables and the
    // final zero word follow.
    seventeen.Int(0).Int(0).Int(17);
    for (int i = 0; i < 17; ++i)
    {
        seventeen.Int(0);
    }
    seventeen.Int(0).Int(0).Int(0);
    const SmartPointer<VertexShader> wide = LoadAs<VertexShader>(seventeen.Get());
    ASSERT_NE(wide.Get(), nullptr);
    EXPECT_EQ(wide->mVector2fArrays.GetQuantity(), 17);
    EXPECT_EQ(wide->mVector3fArrays.GetQuantity(), 0);
    // Save, reload and save again must agree, so the seventeenth entry survives both trips.
    EXPECT_EQ(Save(wide), Save(LoadAs<VertexShader>(Save(wide))));
}

TEST(ShaderTest, LoadsRefuseCountsTheDataCannotHold)
{
    // Each file ends before its counts are met: 17 entries announced but 16 written, 1000
    // constants followed by a few words, two registers with only one register's four floats, and a
    // negative register count.
    FileWriter registers17 = OneObject("Wm3.VertexShader");
    registers17.Int(0).Int(0).Int(17);
    for (int i = 0; i < 16; ++i)
    {
        registers17.Int(0);
    }
    FileWriter constants = OneObject("Wm3.PixelShader");
    constants.Int(1).Int(1000).Int(0).Int(0);
    FileWriter registers = OneObject("Wm3.ShaderConstant");
    registers.Int(24).Int(-1).Int(0).Int(2).Float(1.0f).Float(2.0f).Float(3.0f).Float(4.0f).Int(0);
    FileWriter negative = OneObject("Wm3.ShaderConstant");
    negative.Int(24).Int(-1).Int(0).Int(-1).Int(0);
    const struct
    {
        const char* name;
        Bytes bytes;
        const char* line;
    } cases[] = {
        {"17 attribute registers, 16 of them written", registers17.Get(), nullptr},
        {"1000 constants", constants.Get(), nullptr},
        {"two registers, one written", registers.Get(), nullptr},
        {"a negative register count", negative.Get(), nullptr},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestSupport::LogCapture log;
        // Every refusal must log exactly one message; a case that gives a line would also have its
        // text checked, but none does here.
        EXPECT_FALSE(Loads(c.bytes));
        ASSERT_EQ(log.Messages().size(), 1u);
        if (c.line)
        {
            EXPECT_EQ(log.Messages()[0], c.line);
        }
    }
}

TEST(ShaderTest, AShaderAndItsRenderersReleaseEachOther)
{
    // Made outside the rig's scope, so this shader survives the rig's renderer.
    SmartPointer<VertexShader> outlives(new VertexShader);
    {
        SceneRig rig;
        SmartPointer<VertexShader> dies(new VertexShader);
        DrawWithShader(rig, dies);
        DrawWithShader(rig, outlives);
        EXPECT_EQ(dies->GetBindings().GetQuantity(), 1);
        EXPECT_EQ(outlives->GetBindings().GetQuantity(), 1);

        // The call log is cleared so that only the calls caused by dropping the shader are
        // counted.
        rig.mRenderer.ClearCalls();
        const void* address = dies.Get();
        // Dropping the last reference destroys the shader, which must produce exactly one
        // ReleaseShaderProgram call on the renderer, carrying the shader's address.
        dies = nullptr;
        ASSERT_EQ(Names(rig.mRenderer.GetCalls()), std::vector<std::string>{"ReleaseShaderProgram"});
        EXPECT_EQ(rig.mRenderer.GetCalls()[0].object, address);
    }
    // The dying renderer forgot its binding, so the shader asks no dead renderer.
    EXPECT_EQ(outlives->GetBindings().GetQuantity(), 0);
}

TEST(ShaderEffectTest, RecordsSizesAndDrawFunction)
{
    SmartPointer<ShaderEffect> effect(new ShaderEffect);
    effect->SetName(String("s"));
    effect->mVertexShader = new VertexShader;
    const Bytes bytes = Save(effect);
    // The Effect part (no colours, textures or sets), the vertex shader's id, a
    // zero id for the absent pixel shader.
    const Bytes tail = AfterSceneObject(bytes, "s");
    // 24 bytes: 16 for the Effect part's four zero counts, then the two shader ids.
    ASSERT_GE(tail.size(), 24u);
    EXPECT_EQ(Bytes(tail.begin(), tail.begin() + 16), FileWriter().Int(0).Int(0).Int(0).Int(0).Get());
    EXPECT_NE(ReadInt(tail, 16), 0);
    EXPECT_EQ(ReadInt(tail, 20), 0);
    // "Wm3.ShaderEffect" has 16 characters, so 1 + 16 + 16 removes the scene-object part and
    // leaves the 16 Effect bytes plus two 4-byte ids.
    EXPECT_EQ(effect->GetDiskSize(StreamVersion()) - (1 + 16 + 16), 16 + 8);
    EXPECT_EQ(effect->GetMemorySize(), 62 + 52 + 4 * (8 + 8) + 8);
    EXPECT_EQ(effect->mDraw, &Renderer::DrawShader);
}

TEST(ShaderEffectTest, ClonesKeepTheirClassAndShareTheShaders)
{
    // Both the base effect and SkinningEffect must clone to their own class, so cloning through a
    // ShaderEffect pointer keeps the derived type.
    for (SmartPointer<ShaderEffect> effect : {SmartPointer<ShaderEffect>(new ShaderEffect),
             SmartPointer<ShaderEffect>(new SkinningEffect)})
    {
        SCOPED_TRACE(effect->GetType().GetName());
        effect->mVertexShader = new VertexShader;
        effect->mPixelShader = new PixelShader;
        const SmartPointer<Effect> clone = effect->Clone();
        EXPECT_EQ(&clone->GetType(), &effect->GetType());
        const auto* shaderClone = DynamicCast<ShaderEffect>(clone.Get());
        ASSERT_NE(shaderClone, nullptr);
        // The pointer comparisons show that the clone shares the same shader objects.
        EXPECT_EQ(shaderClone->mVertexShader, effect->mVertexShader);
        EXPECT_EQ(shaderClone->mPixelShader, effect->mPixelShader);
        EXPECT_EQ(clone->mDraw, &Renderer::DrawShader);
    }
}

TEST(ShaderEffectTest, NameSearchesReachTheShadersAndTheirConstants)
{
    SmartPointer<ShaderEffect> effect(new ShaderEffect);
    effect->mVertexShader = new VertexShader;
    SmartPointer<ShaderConstant> constant(new ShaderConstant);
    constant->SetName(String("wanted"));
    effect->mVertexShader->mConstants.Append(constant);
    effect->mPixelShader = new PixelShader;
    effect->mPixelShader->SetName(String("wanted"));
    // Two objects are named "wanted". The single search returns the vertex shader's constant, so
    // the vertex shader and its constants are searched before the pixel shader, and the full
    // search lists them in that order.
    EXPECT_EQ(effect->FindObjectByName(String("wanted")), constant.Get());
    Array<Object*> all(0, 4);
    effect->FindAllObjectsByName(String("wanted"), all);
    ASSERT_EQ(all.GetQuantity(), 2);
    EXPECT_EQ(all[1], effect->mPixelShader.Get());
}

TEST(ShaderEffectTest, LoadsFromAStreamWithoutData)
{
    // Without data the skinning effect and the pixel shader read nothing at all;
    // the plain shader effect reads its Effect part like Effect does.
    Stream stream;
    SmartPointer<SkinningEffect> skinning(new SkinningEffect);
    LinkRecord skinningRecord(skinning);
    skinning->Load(stream, skinningRecord);
    EXPECT_EQ(skinningRecord.GetLinkIdQuantity(), 0);
    EXPECT_EQ(skinning->mDraw, &Renderer::DrawShader);
    SmartPointer<ShaderEffect> plain(new ShaderEffect);
    LinkRecord plainRecord(plain);
    plain->Load(stream, plainRecord);
    // The plain effect records four link ids even from an empty stream, while the skinning effect
    // records none.
    EXPECT_EQ(plainRecord.GetLinkIdQuantity(), 4);
    SmartPointer<PixelShader> pixel(new PixelShader);
    LinkRecord pixelRecord(pixel);
    pixel->Load(stream, pixelRecord);
    // With nothing read, the pixel shader keeps the kind its constructor set.
    EXPECT_EQ(pixel->GetKind(), Shader::PIXEL_PROGRAM);
    EXPECT_FALSE(stream.HasFailed());
}
