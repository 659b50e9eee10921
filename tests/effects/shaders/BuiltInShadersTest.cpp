/*
 * Tests the built-in vertex blending and skinning shaders and how `BuiltInPrograms` picks their
 * program texts and requirements. It also checks how a skinning shader builds and refreshes its
 * constants. The fixture saves the current program language and restores it afterwards, because
 * `SetLanguage` changes state shared by every later test. Skinning data comes from
 * `TranslatedBones`, whose bone rows are known in advance through `Rows`, so uploaded bone blocks
 * can be compared float by float. Other tests cover the saved record of a skinning shader and the
 * constants a renderer fills while drawing. The last test checks which constant `SetBlendFactor`
 * writes.
 */
#include "effects/shaders/BuiltInPrograms.h"

#include "ObjectFiles.h"
#include "SceneFixtures.h"
#include "effects/animation/SkinningData.h"
#include "effects/shaders/SkinningShader.h"
#include "effects/shaders/VertexBlendingShader.h"
#include "foundation/math/Matrix3f.h"
#include "foundation/objectfile/Stream.h"
#include "scene/graph/Light.h"
#include "scene/graph/Node.h"
#include "scene/renderer/SkinningEffect.h"
#include "scene/states/MaterialState.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Wm3;
using namespace SceneTest;

namespace
{

// Restores the program language a test changed.
class BuiltInShadersTest : public testing::Test
{
protected:
    // Restoring in the destructor puts the language back even when an assertion ends the test
    // early.
    ~BuiltInShadersTest() override { BuiltInPrograms::SetLanguage(mLanguage); }

    const int mLanguage = BuiltInPrograms::GetLanguage();
};

// A skinning data of bones whose world translations are (i, 2i, 3i), with
// identity offsets.
SmartPointer<SkinningData> TranslatedBones(int bones)
{
    SmartPointer<SkinningData> data(new SkinningData);
    // Only the diagonal is set, so the other entries are left as `Matrix4f` constructs them and
    // the result is used as the identity offset for each bone.
    Matrix4f identity;
    for (int i = 0; i < 4; ++i)
    {
        identity(i, i) = 1.0f;
    }
    for (int i = 0; i < bones; ++i)
    {
        SmartPointer<Node> bone(new Node);
        const float f = static_cast<float>(i);
        bone->mLocal.SetTranslate(Vector3f(f, 2.0f * f, 3.0f * f));
        // World transforms are computed here, so bone i's world translation is (i, 2i, 3i) before
        // the shader reads it.
        bone->UpdateGeometricState(0.0, true);
        data->AddBone(bone, identity);
    }
    return data;
}

// The three rows of a bone translated by (i, 2i, 3i).
std::vector<float> Rows(int i)
{
    const float f = static_cast<float>(i);
    // Three rows of four, row-major, with the translation in the last column. For i = 2 the result
    // is 1,0,0,2, 0,1,0,4, 0,0,1,6.
    return {1, 0, 0, f, 0, 1, 0, 2 * f, 0, 0, 1, 3 * f};
}

std::vector<float> BoneRows(const ShaderConstant* block, int bone)
{
    // Each bone takes three registers of four floats, so bone b starts 12·b floats into the
    // block's data.
    const float* data = block->GetData() + 12 * bone;
    return std::vector<float>(data, data + 12);
}

// The first register of a constant as four floats.
std::vector<float> Register(const ShaderConstant* constant)
{
    return std::vector<float>(constant->GetData(), constant->GetData() + 4);
}

}

// Each row gives the expected blending text and extension, and the full skinning requirements, for
// one language.
TEST_F(BuiltInShadersTest, TheProgramLanguageChoosesTextsAndWordsWhenAShaderIsMade)
{
    const struct
    {
        int language;
        const char* blendingText;
        int blendingExtension;
        const char* skinningText;
        Shader::Requirements skinning;
    } cases[] = {
        {BuiltInPrograms::ARB_VERTEX_PROGRAM, BuiltInPrograms::VERTEX_BLENDING_TEXT, 3, BuiltInPrograms::SKINNING_TEXT,
            {3, 255, 74, {1, 10, 4}}},
        {BuiltInPrograms::VS_2_X, nullptr, 9, nullptr, {9, 255, 83, {1, 10, 4}}},
        {BuiltInPrograms::NO_PROGRAMS, nullptr, 0, nullptr, {0, 0, 0, {0, 0, 0}}},
        // The initial language has no row of its own.
        {BuiltInPrograms::UNCHOSEN, nullptr, 0, nullptr, {0, 0, 0, {0, 0, 0}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.language);
        BuiltInPrograms::SetLanguage(c.language);
        const SmartPointer<VertexBlendingShader> blending(new VertexBlendingShader);
        const SmartPointer<SkinningShader> skinning(new SkinningShader);
        EXPECT_EQ(blending->GetProgramText(), c.blendingText);
        EXPECT_EQ(blending->GetRequirements().mRequiredExtension, c.blendingExtension);
        // The blending shader never asks for local parameters or an instruction count, whatever
        // the language.
        EXPECT_EQ(blending->GetRequirements().mLocalParameters, 0);
        EXPECT_EQ(blending->GetRequirements().mInstructions, 0);
        EXPECT_EQ(skinning->GetProgramText(), c.skinningText);
        const Shader::Requirements& words = skinning->GetRequirements();
        EXPECT_EQ(words.mRequiredExtension, c.skinning.mRequiredExtension);
        EXPECT_EQ(words.mLocalParameters, c.skinning.mLocalParameters);
        EXPECT_EQ(words.mInstructions, c.skinning.mInstructions);
        EXPECT_EQ(std::vector<int>(words.mFurtherWords, words.mFurtherWords + 3),
            std::vector<int>(c.skinning.mFurtherWords, c.skinning.mFurtherWords + 3));
        // A shader keeps what it was made with.
        BuiltInPrograms::SetLanguage(BuiltInPrograms::ARB_VERTEX_PROGRAM);
        EXPECT_EQ(skinning->GetProgramText(), c.skinningText);
    }
    // The skinning text must not contain an OPTION line.
    EXPECT_EQ(std::string(BuiltInPrograms::SKINNING_TEXT).find("OPTION"), std::string::npos);
}

TEST_F(BuiltInShadersTest, SkinningConstantsAreBuiltOnceAndCarryTheBones)
{
    const struct
    {
        int type;
        int option;
        int baseRegister;
        int registers;
    } expected[] = {{24, -1, 8, 9}, {3, 0, 0, 4}, {0, 0, 4, 4}, {16, 0, 220, 1}, {18, 0, 222, 1}, {19, 0, 226, 1},
        {12, -1, 221, 1}, {13, -1, 225, 1}, {14, -1, 224, 1}, {5, 2, 223, 1}};
    // Each row of `expected` gives the type, option, base register and register count of one
    // constant, in list order.
    SmartPointer<SkinningShader> shader(new SkinningShader);
    shader->SetSkinningData(TranslatedBones(3));
    shader->UpdateConstants();
    // Ten constants are built from the data on first update. Constant 0 is the bone block: 3 bones
    // × 3 registers = 9, starting at register 8.
    ASSERT_EQ(shader->mConstants.GetQuantity(), 10);
    for (int i = 0; i < 10; ++i)
    {
        SCOPED_TRACE(i);
        const ShaderConstant* constant = shader->mConstants[i];
        EXPECT_EQ(constant->GetConstantType(), expected[i].type);
        EXPECT_EQ(constant->GetOption(), expected[i].option);
        EXPECT_EQ(constant->GetBaseRegister(), expected[i].baseRegister);
        EXPECT_EQ(constant->GetRegisterCount(), expected[i].registers);
    }
    // The last bone (i = 2) is already uploaded after the first update.
    EXPECT_EQ(BoneRows(shader->mConstants[0], 2), Rows(2));

    // The next update reuses the list and refreshes the bones.
    const ShaderConstant* block = shader->mConstants[0];
    shader->GetSkinningData()->GetBone(1)->mLocal.SetTranslate(Vector3f(4.0f, 8.0f, 12.0f));
    shader->GetSkinningData()->GetBone(1)->UpdateGeometricState(0.0, true);
    shader->UpdateConstants();
    // The same constant object is kept, so any pointer to the block stays valid across updates.
    EXPECT_EQ(shader->mConstants[0].Get(), block);
    // Bone 1 now translates by (4, 8, 12), which equals `Rows(4)`, so its rows were rewritten in
    // place.
    EXPECT_EQ(BoneRows(block, 1), Rows(4));
}

TEST_F(BuiltInShadersTest, TheBoneBlockHoldsSeventyBonesAtMost)
{
    SmartPointer<SkinningShader> shader(new SkinningShader);
    shader->SetSkinningData(TranslatedBones(100));
    shader->UpdateConstants();
    const ShaderConstant* block = shader->mConstants[0];
    // 100 bones are capped at 70: 70 × 3 = 210 registers. Bones 0 and 69 are the first and last
    // that fit.
    EXPECT_EQ(block->GetRegisterCount(), 210);
    EXPECT_EQ(BoneRows(block, 0), Rows(0));
    EXPECT_EQ(BoneRows(block, 69), Rows(69));
}

TEST_F(BuiltInShadersTest, TheBoneBlockIsNeverWrittenPastItsSize)
{
    // Without skinning data the block is empty and stays so.
    SmartPointer<SkinningShader> bare(new SkinningShader);
    // The first update builds the list, and with no data the bone block has zero registers.
    bare->UpdateConstants();
    EXPECT_EQ(bare->mConstants[0]->GetRegisterCount(), 0);
    bare->SetSkinningData(TranslatedBones(3));
    bare->UpdateConstants();
    // Data set after the list exists does not resize the block; the list is built only once, so it
    // stays empty.
    EXPECT_EQ(bare->mConstants[0]->GetRegisterCount(), 0);

    // Data that gained a bone after the list was built uploads what the block holds.
    SmartPointer<SkinningData> data = TranslatedBones(2);
    SmartPointer<SkinningShader> shader(new SkinningShader);
    shader->SetSkinningData(data);
    shader->UpdateConstants();
    // The added bone is null. After this the data has three bones but the block still holds two (6
    // registers), and only those two are uploaded.
    data->AddBone(nullptr, Matrix4f());
    shader->UpdateConstants();
    EXPECT_EQ(shader->mConstants[0]->GetRegisterCount(), 6);
    EXPECT_EQ(BoneRows(shader->mConstants[0], 1), Rows(1));
}

TEST_F(BuiltInShadersTest, ASkinningShaderWithoutDataSavesAZeroId)
{
    SmartPointer<SkinningShader> shader(new SkinningShader);
    shader->SetName(String("s"));
    const Bytes bytes = Save(shader);
    // Kind, no constants, three tables of 16 empty registers, then the data's id.
    const Bytes tail = AfterSceneObject(bytes, "s");
    ASSERT_EQ(tail.size(), 8u + 3 * 68 + 4 + 4);
    EXPECT_EQ(ReadInt(tail, 8 + 3 * 68), 0);
    SmartPointer<VertexShader> vertexShader(new VertexShader);
    vertexShader->SetName(String("s"));
    // A skinning shader adds 8 bytes of memory over a plain `VertexShader` of the same name.
    EXPECT_EQ(shader->GetMemorySize() - vertexShader->GetMemorySize(), 8);
}

TEST_F(BuiltInShadersTest, TheRenderersSourcesFillTheSkinningConstants)
{
    SceneRig rig;
    // The camera's axes are set so that its direction from the mesh is predictable for the eye
    // constant checked below.
    rig.mCamera->SetAxes(Vector3f(1.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 1.0f), Vector3f(0.0f, -1.0f, 0.0f), false);
    rig.mCamera->UpdateGeometricState(0.0, true);
    SmartPointer<TriMesh> mesh = Quad(Vector3f(0.0f, -10.0f, 0.0f));
    SmartPointer<Light> light(new Light(Light::LT_DIRECTIONAL));
    // The light's direction (0, 0, -1) must come back in constant 3 with w = 0, as a direction and
    // not a point.
    light->SetFrame(Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, -1.0f), Vector3f(0.0f, 1.0f, 0.0f),
        Vector3f(1.0f, 0.0f, 0.0f));
    light->mDiffuse = ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f);
    light->mSpecular = ColorRGBA(1.0f, 0.5f, 0.25f, 1.0f);
    mesh->AttachLight(light);
    SmartPointer<MaterialState> material(new MaterialState);
    material->mDiffuse = ColorRGBA(0.1f, 0.2f, 0.3f, 0.4f);
    material->mSpecular = ColorRGBA(0.6f, 0.7f, 0.8f, 0.9f);
    material->mShininess = 16.0f;
    mesh->AttachGlobalState(material);
    SmartPointer<SkinningShader> shader(new SkinningShader);
    shader->SetSkinningData(TranslatedBones(2));
    // Constants are built before binding, so the renderer fills the existing list instead of the
    // shader building it while drawing.
    shader->UpdateConstants();
    SmartPointer<SkinningEffect> effect(new SkinningEffect);
    effect->mVertexShader = shader.Get();
    mesh->AddEffect(effect);
    mesh->UpdateGeometricState(0.0, true);
    mesh->UpdateRenderState();
    mesh->Bind(&rig.mRenderer, 0);
    ASSERT_EQ(rig.DrawnGeometries(mesh).size(), 1u);

    // Constants 3 to 9 are filled from the light, the material and the camera; each check reads
    // only their first register.
    const auto constant = [&shader](int i) { return Register(shader->mConstants[i]); };
    EXPECT_EQ(constant(3), (std::vector<float>{0.0f, 0.0f, -1.0f, 0.0f})) << "the light's direction";
    EXPECT_EQ(constant(4), (std::vector<float>{0.5f, 0.25f, 1.0f, 1.0f}));
    EXPECT_EQ(constant(5), (std::vector<float>{1.0f, 0.5f, 0.25f, 1.0f}));
    EXPECT_EQ(constant(6), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(constant(7), (std::vector<float>{0.6f, 0.7f, 0.8f, 0.9f}));
    // The shininess goes in x, and the other three components are zero.
    EXPECT_EQ(constant(8), (std::vector<float>{16.0f, 0.0f, 0.0f, 0.0f}));
    // The mesh lies at y = -10, so the unit vector towards the eye is +y.
    EXPECT_EQ(constant(9), (std::vector<float>{0.0f, 1.0f, 0.0f, 0.0f})) << "towards the eye";
    // Bone rows still match the shader's own data after drawing, so the renderer did not overwrite
    // the block.
    EXPECT_EQ(BoneRows(shader->mConstants[0], 1), Rows(1)) << "the bones are the shader's own";
    // Only these two constants are set through renderer calls with the SetConstant prefix; the
    // others are filled without such a call.
    EXPECT_EQ(Names(rig.mRenderer.GetCalls(), "SetConstant"),
        (std::vector<std::string>{"SetConstantWorldViewProjectionMatrix", "SetConstantWorldMatrix"}));
}

TEST_F(BuiltInShadersTest, TheBlendFactorGoesToTheFifthConstantOrTheLast)
{
    const struct
    {
        const char* name;
        std::vector<int> registers;
        int written;
    } cases[] = {
        {"five constants", {1, 1, 1, 1, 1, 1}, 4},
        {"three constants", {1, 1, 1}, 2},
        {"none", {}, -1},
        {"a fifth without registers", {1, 1, 1, 1, 0}, -1},
        {"a null fifth", {1, 1, 1, 1, -1}, -1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        SmartPointer<VertexBlendingShader> shader(new VertexBlendingShader);
        for (int registers : c.registers)
        {
            SmartPointer<ShaderConstant> constant =
                registers < 0 ? nullptr : new ShaderConstant(ShaderConstant::USER_VALUES, -1, 10, registers);
            if (constant && registers > 0)
            {
                constant->SetRegister(0, 9.0f, 9.0f, 9.0f, 9.0f);
            }
            shader->mConstants.Append(constant);
        }
        // The factor goes to register 0 of the fifth constant (index 4) when there are at least
        // five, else to the last one. With three constants that is index 2.
        shader->SetBlendFactor(0.25f);
        for (int i = 0; i < shader->mConstants.GetQuantity(); ++i)
        {
            const ShaderConstant* constant = shader->mConstants[i];
            // Null constants and constants without registers are skipped. When the fifth is empty
            // or null, nothing is written, not even the last constant.
            if (constant && constant->GetRegisterCount() > 0)
            {
                EXPECT_EQ(Register(constant), i == c.written ? (std::vector<float>{0.25f, 0.0f, 0.0f, 0.0f})
                                                              : (std::vector<float>{9.0f, 9.0f, 9.0f, 9.0f}));
            }
        }
    }
}
