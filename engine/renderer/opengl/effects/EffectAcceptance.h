#pragma once

#include <string>

namespace Wm3
{

class Effect;

// Which effects a renderer draws, decided from what its driver offers; the
// renderer fills the fields from its context, tests fill them by hand.
class EffectAcceptance
{
public:
    // The name of the extension a shader's required-extension word asks for;
    // "invalid" for 8, 9 and every word outside the table.
    static const char* ProfileName(int requiredExtension);

    // In order: more textures than units is refused with an info line naming the
    // effect; a shader effect needs shader effects on, its profiles in the
    // extension string, the program query and, for a vertex program, instruction
    // and local-parameter limits at least the shader's; a shadow-map effect needs
    // framebuffer objects, the combine environment, 3 units and 1024 texels;
    // texture, alpha-spot and environment-map effects are accepted, all others
    // refused.
    bool Accepts(Effect* effect) const;

    int mTextureUnits = 0;
    int mMaxTextureSize = 0;
    bool mShaderEffects = true;
    // GL's extension string, searched for whole names.
    std::string mExtensions;
    // glGetProgramivARB is there.
    bool mProgramQuery = false;
    int mVertexInstructions = 0;
    int mVertexLocalParameters = 0;
    bool mFramebufferObjects = false;
    // GL 1.3, or the extension string names GL_ARB_texture_env_combine.
    bool mCombine = false;
};

}
