/*
 * Keeps a constant's registers as one flat float vector, four floats per register, so the register
 * count is always the size divided by 4. Load checks the count before it allocates anything, then
 * reads the floats. Save writes the fields in the same order, and both size functions derive from
 * the register count.
 */
#include "scene/renderer/ShaderConstant.h"

#include "foundation/objectfile/Stream.h"

#include <cstdint>

namespace Wm3
{

WM3_IMPLEMENT_RTTI(ShaderConstant, SceneObject, "Wm3.ShaderConstant");
WM3_IMPLEMENT_FACTORY(ShaderConstant);

// A count of zero or less gives no data; a count of 3 gives 12 zeroed floats.
ShaderConstant::ShaderConstant(int type, int option, int baseRegister, int registerCount)
    : mType(type),
      mOption(option),
      mBaseRegister(baseRegister),
      mData(registerCount > 0 ? 4 * static_cast<std::size_t>(registerCount) : 0, 0.0f)
{
}

void ShaderConstant::SetRegister(int index, float x, float y, float z, float w)
{
    // The bounds come from the vector size, so no register can be written past the data.
    if (index < 0 || index >= GetRegisterCount())
    {
        return;
    }
    // Register i starts at float 4i; index 2 covers floats 8 to 11.
    float* registerData = &mData[4 * static_cast<std::size_t>(index)];
    registerData[0] = x;
    registerData[1] = y;
    registerData[2] = z;
    registerData[3] = w;
}

int ShaderConstant::GetMemorySize() const
{
    return SceneObject::GetMemorySize() + 16 * GetRegisterCount() + 20;
}

void ShaderConstant::Load(Stream& stream, LinkRecord& record)
{
    SceneObject::Load(stream, record);
    std::int32_t type = 0;
    std::int32_t option = 0;
    std::int32_t baseRegister = 0;
    stream.Read4(type);
    stream.Read4(option);
    stream.Read4(baseRegister);
    int registerCount = 0;
    // The fields are committed only after both checks pass, so a failed load keeps the previous
    // values. The reserve counts floats, and 4 * count is computed in 64 bits so it cannot
    // overflow int.
    if (!stream.ReadCount(registerCount, 16)
        || !stream.ReserveAllocation(4 * std::int64_t(registerCount), sizeof(float)))
    {
        return;
    }
    mType = type;
    mOption = option;
    mBaseRegister = baseRegister;
    // assign drops any previous registers and zero-fills before the read.
    mData.assign(4 * static_cast<std::size_t>(registerCount), 0.0f);
    stream.Read4Array(4 * registerCount, mData.data());
}

void ShaderConstant::Save(Stream& stream) const
{
    SceneObject::Save(stream);
    stream.Write4(static_cast<std::int32_t>(mType));
    stream.Write4(static_cast<std::int32_t>(mOption));
    stream.Write4(static_cast<std::int32_t>(mBaseRegister));
    // The count written here is size/4, matching what Load reads back.
    stream.Write4(static_cast<std::int32_t>(GetRegisterCount()));
    stream.Write4Array(4 * GetRegisterCount(), mData.data());
}

int ShaderConstant::GetDiskSize(const StreamVersion& version) const
{
    // 16 covers the four int32 header words; 2 registers give the base size plus 48.
    return SceneObject::GetDiskSize(version) + 16 + 16 * GetRegisterCount();
}

}
