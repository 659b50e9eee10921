/*
 * Reads the capability numbers from the current context after LoadGLExtensions has run, since the
 * version flags come from its group statuses. It then grades them into a level that is capped by
 * the complete version groups.
 */
#include "renderer/opengl/GLCapabilities.h"

#include "renderer/opengl/GLExtensions.h"
#include "renderer/opengl/GLImports.h"

namespace Wm3
{

GLCapabilities GLCapabilities::Query()
{
    GLCapabilities capabilities;
    capabilities.mMultitexture = glActiveTextureARB && glClientActiveTextureARB;
    // The value is reset before each query, so a query that writes nothing reads as 0.
    GLint value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_UNITS, &value);
    capabilities.mTextureUnits = value;
    value = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &value);
    capabilities.mMaxTextureSize = value;
    capabilities.mVersion11 = IsExtensionComplete(GLGroup::Base);
    capabilities.mVersion13 = IsExtensionComplete(GLGroup::VERSION_1_3);
    capabilities.mVersion20 = IsExtensionComplete(GLGroup::VERSION_2_0);
    return capabilities;
}

int GLCapabilities::GetLevelBeforeVersions() const
{
    // Every level draws with two units at least.
    if (!mMultitexture || mTextureUnits < 2 || mMaxTextureSize < 256 || !mVersion11)
    {
        return 0;
    }
    // No level 2 is given here. Level 2 comes only from the GL 2.0 cap: for example, 4 units with
    // GL 1.3 but no GL 2.0 give 3, capped to 2.
    return mTextureUnits < 3 ? 1 : 3;
}

int GLCapabilities::GetLevel() const
{
    int level = GetLevelBeforeVersions();
    if (!mVersion13 && level > 1)
    {
        level = 1;
    }
    if (!mVersion20 && level > 2)
    {
        level = 2;
    }
    return level;
}

bool GLCapabilities::DropsCombine() const
{
    // This is true only when the uncapped level is 3 and GL 1.3 is incomplete, the one case where
    // the GL 1.3 cap lowers the level.
    return !mVersion13 && GetLevelBeforeVersions() > 1;
}

}
