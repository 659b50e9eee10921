#pragma once

#include "foundation/resource/SceneObject.h"

#include <vector>

namespace Wm3
{

// A block of consecutive four-float registers a GPU program reads, with the
// source the renderer fills it from before each upload: types 0 to 21 are the
// renderer's shader-constant sources (matrices, camera, fog, material, light
// values; the option names a light or asks for a negated or transformed value),
// 22 is never uploaded, 23 is the loader's default and has no source, 24 uploads
// the stored values.
//
// Record, after the SceneObject part: int32 type, option, base register and
// register count r, then 4r floats (x, y, z, w of each register). A count the
// data cannot hold fails the load before anything is allocated.
class ShaderConstant : public SceneObject
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    enum Type
    {
        WORLD_MATRIX = 0,
        PROJECTION_MATRIX = 1,
        WORLD_VIEW_MATRIX = 2,
        WORLD_VIEW_PROJECTION_MATRIX = 3,
        CAMERA_DIRECTION = 5,
        MATERIAL_DIFFUSE = 12,
        MATERIAL_SPECULAR = 13,
        MATERIAL_SHININESS = 14,
        LIGHT_DIRECTION = 16,
        LIGHT_DIFFUSE = 18,
        LIGHT_SPECULAR = 19,
        NOT_UPLOADED = 22,
        NO_SOURCE = 23,
        USER_VALUES = 24
    };

    // The register count's registers, zero-filled; the loader's constant has type
    // NO_SOURCE, option -1 and no registers.
    ShaderConstant(int type = NO_SOURCE, int option = -1, int baseRegister = 0, int registerCount = 0);

    int GetConstantType() const { return mType; }
    int GetOption() const { return mOption; }
    int GetBaseRegister() const { return mBaseRegister; }
    int GetRegisterCount() const { return static_cast<int>(mData.size() / 4); }
    // The x, y, z, w of every register in turn.
    float* GetData() { return mData.data(); }
    const float* GetData() const { return mData.data(); }
    // Nothing for an index outside the registers.
    void SetRegister(int index, float x, float y, float z, float w);

    // SceneObject's + 16 per register + 20.
    int GetMemorySize() const override;
    void Load(Stream& stream, LinkRecord& record) override;
    void Save(Stream& stream) const override;
    // SceneObject's + 16 + 16 per register.
    int GetDiskSize(const StreamVersion& version) const override;

private:
    int mType;
    int mOption;
    int mBaseRegister;
    std::vector<float> mData;
};

}

WM3_REGISTER_CLASS(Wm3::ShaderConstant);
