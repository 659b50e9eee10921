#pragma once

#include "scene/renderer/ShaderEffect.h"

namespace Wm3
{

// A shader effect under its own type, for skinned meshes: the skinning controller
// refreshes the bone constants of its skinning program. Record: ShaderEffect's.
class SkinningEffect : public ShaderEffect
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    SmartPointer<Effect> Clone() override;
    // Reads nothing from a stream without data.
    void Load(Stream& stream, LinkRecord& record) override;
};

}

WM3_REGISTER_CLASS(Wm3::SkinningEffect);
