/*
 * Decides from the capability fields alone whether an effect can be drawn. A shader's
 * required-extension word indexes a profile table, and the profile's name is searched for in the
 * extension string. Effects without shaders are judged by class, with the shadow-map family tested
 * before the texture families.
 */
#include "renderer/opengl/effects/EffectAcceptance.h"

#include "effects/shadow/ShadowMapEffect.h"
#include "effects/texture/AlphaSpotEffect.h"
#include "effects/texture/EnvironmentMapEffect.h"
#include "effects/texture/TextureEffect.h"
#include "foundation/logging/LogChannel.h"
#include "platform/GLContext.h"
#include "scene/renderer/PixelShader.h"
#include "scene/renderer/ShaderEffect.h"
#include "scene/renderer/VertexShader.h"

#include <iterator>

namespace Wm3
{

namespace
{

// A shader's required-extension word is its position here: 0 is GL_ARB_vertex_program, 7 is
// GL_NV_fragment_program2.
constexpr const char* PROFILES[] = {"GL_ARB_vertex_program", "GL_NV_vertex_program", "GL_NV_vertex_program2",
    "GL_NV_vertex_program3", "GL_ARB_fragment_program", "GL_NV_texture_shader", "GL_NV_fragment_program",
    "GL_NV_fragment_program2"};

constexpr int SHADOW_MAP_UNITS = 3;
constexpr int SHADOW_MAP_TEXTURE_SIZE = 1024;

}

const char* EffectAcceptance::ProfileName(int requiredExtension)
{
    // std::size ties the bound to the table's length, so a profile added to the table extends the
    // valid range.
    if (requiredExtension < 0 || requiredExtension >= static_cast<int>(std::size(PROFILES)))
    {
        return "invalid";
    }
    return PROFILES[requiredExtension];
}

bool EffectAcceptance::Accepts(Effect* effect) const
{
    if (!effect)
    {
        return false;
    }
    if (effect->mTextures.GetQuantity() > mTextureUnits)
    {
        LogInfo("OpenGLRenderer: effect '%s' not supported (not enough texture units)", effect->GetName().GetText());
        return false;
    }
    const auto supports = [this](const Shader& shader) {
        return Platform::ListsExtension(mExtensions.c_str(), ProfileName(shader.GetRequirements().mRequiredExtension));
    };
    if (const ShaderEffect* shaderEffect = DynamicCast<ShaderEffect>(effect))
    {
        if (!mShaderEffects)
        {
            return false;
        }
        if (const VertexShader* shader = shaderEffect->mVertexShader)
        {
            const Shader::Requirements& needs = shader->GetRequirements();
            // Either limit below the shader's need refuses it: 128 instructions offered against a
            // 200-instruction shader fails.
            if (!supports(*shader) || !mProgramQuery || mVertexInstructions < needs.mInstructions
                || mVertexLocalParameters < needs.mLocalParameters)
            {
                return false;
            }
        }
        if (const PixelShader* shader = shaderEffect->mPixelShader)
        {
            // A pixel shader is checked only for the program query and its profile.
            if (!mProgramQuery || !supports(*shader))
            {
                return false;
            }
        }
        return true;
    }
    // Tested before the texture families, so a shadow-map effect meets its own limits whatever
    // else its class derives from.
    if (effect->IsDerivedFrom(ShadowMapEffect::ClassType()))
    {
        return mFramebufferObjects && mCombine && mTextureUnits >= SHADOW_MAP_UNITS
            && mMaxTextureSize >= SHADOW_MAP_TEXTURE_SIZE;
    }
    return effect->IsDerivedFrom(TextureEffect::ClassType()) || effect->IsDerivedFrom(AlphaSpotEffect::ClassType())
        || effect->IsDerivedFrom(EnvironmentMapEffect::ClassType());
}

}
