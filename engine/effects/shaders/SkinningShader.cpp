/*
 * Skins a mesh in a vertex program whose text and requirements are taken from BuiltInPrograms at
 * construction. The first UpdateConstants builds the constant list with the bone block first, and
 * every call copies the skinning data's bone matrices into that block. The block's size is fixed
 * by the bone count at that first call. Streaming stores only the skinning data link: Load queues
 * its id and Link resolves it.
 */
#include "effects/shaders/SkinningShader.h"

#include "effects/animation/SkinningData.h"
#include "effects/shaders/BuiltInPrograms.h"
#include "foundation/math/Matrix4f.h"
#include "foundation/objectfile/LinkRecord.h"
#include "foundation/objectfile/Stream.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(SkinningShader, VertexShader, "Wm3.SkinningShader");
WM3_IMPLEMENT_FACTORY(SkinningShader);

namespace
{

// Three registers of four floats per bone, from register 8.
constexpr int BONE_REGISTER = 8;
// A bone takes three registers, which is twelve floats, so MAX_BONES of 70 fill registers 8 to
// 217.
constexpr int REGISTERS_PER_BONE = 3;
constexpr int FLOATS_PER_BONE = 4 * REGISTERS_PER_BONE;

}

SkinningShader::SkinningShader()
{
    const BuiltInPrograms::Program& program = BuiltInPrograms::GetSkinning();
    SetProgram(program.mText, program.mRequirements);
}

SkinningShader::~SkinningShader() = default;

void SkinningShader::SetSkinningData(SkinningData* data)
{
    mSkinningData = data;
}

void SkinningShader::BuildConstants()
{
    // Clamped: data with 100 bones gives a 70-bone block of 210 registers. Without data the block
    // has 0 registers and keeps that size, so the data must be set before the first
    // UpdateConstants.
    const int bones = mSkinningData ? std::min(mSkinningData->GetBoneQuantity(), MAX_BONES) : 0;
    struct Block
    {
        int mType;
        int mOption;
        int mBaseRegister;
        int mRegisters;
    };
    // The bone block must stay at index 0, because UpdateConstants reads it there; the base
    // registers match the program's locals.
    const Block blocks[] = {
        {ShaderConstant::USER_VALUES, -1, BONE_REGISTER, REGISTERS_PER_BONE * bones},
        {ShaderConstant::WORLD_VIEW_PROJECTION_MATRIX, 0, 0, 4},
        {ShaderConstant::WORLD_MATRIX, 0, 4, 4},
        {ShaderConstant::LIGHT_DIRECTION, 0, 220, 1},
        {ShaderConstant::LIGHT_DIFFUSE, 0, 222, 1},
        {ShaderConstant::LIGHT_SPECULAR, 0, 226, 1},
        {ShaderConstant::MATERIAL_DIFFUSE, -1, 221, 1},
        {ShaderConstant::MATERIAL_SPECULAR, -1, 225, 1},
        {ShaderConstant::MATERIAL_SHININESS, -1, 224, 1},
        // Option 2: the negated camera direction, towards the eye.
        {ShaderConstant::CAMERA_DIRECTION, 2, 223, 1},
    };
    constexpr int count = static_cast<int>(std::size(blocks));
    mConstants.RemoveAll();
    mConstants.SetQuantity(count);
    for (int i = 0; i < count; ++i)
    {
        const Block& block = blocks[i];
        mConstants[i] = new ShaderConstant(block.mType, block.mOption, block.mBaseRegister, block.mRegisters);
    }
    // Later calls reuse this list, even after SetSkinningData.
    mConstantsBuilt = true;
}

void SkinningShader::UpdateConstants()
{
    if (!mConstantsBuilt)
    {
        BuildConstants();
    }
    ShaderConstant* boneBlock = mConstants.GetQuantity() > 0 ? mConstants[0].Get() : nullptr;
    if (!boneBlock || !mSkinningData)
    {
        return;
    }
    // Never past the block built with the list, whatever the data gained since.
    const int bones = std::min({mSkinningData->GetBoneQuantity(), MAX_BONES,
        boneBlock->GetRegisterCount() / REGISTERS_PER_BONE});
    for (int i = 0; i < bones; ++i)
    {
        const Matrix4f skinning = mSkinningData->GetSkinningMatrix(i);
        // Bone i goes to float 12*i of the block and takes the first twelve floats of its matrix.
        // With a 20-bone block and data that now has 30 bones, only bones 0-19 are copied.
        std::memcpy(boneBlock->GetData() + FLOATS_PER_BONE * i, skinning.GetData(), FLOATS_PER_BONE * sizeof(float));
    }
}

int SkinningShader::GetMemorySize() const
{
    return VertexShader::GetMemorySize() + 8;
}

void SkinningShader::Load(Stream& stream, LinkRecord& record)
{
    VertexShader::Load(stream, record);
    std::uint32_t id = 0;
    stream.Read4(id);
    record.AddLinkId(id);
    // Cleared here; Link sets it from the queued id.
    mSkinningData = nullptr;
}

void SkinningShader::Link(Stream& stream, LinkRecord& record)
{
    VertexShader::Link(stream, record);
    SkinningData* data = DynamicCast<SkinningData>(stream.FindLinkedObject(record.GetNextLinkId()));
    if (data != mSkinningData.Get())
    {
        mSkinningData = data;
    }
}

bool SkinningShader::Register(Stream& stream, Object* parent, const String* externalName)
{
    if (!VertexShader::Register(stream, parent, externalName))
    {
        return false;
    }
    if (mSkinningData)
    {
        stream.Register(mSkinningData, this, nullptr);
    }
    return true;
}

void SkinningShader::Save(Stream& stream) const
{
    VertexShader::Save(stream);
    stream.WriteObjectPointer(mSkinningData);
}

int SkinningShader::GetDiskSize(const StreamVersion& version) const
{
    return VertexShader::GetDiskSize(version) + 4;
}

}
