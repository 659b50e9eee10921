#pragma once

namespace Wm3
{

// What the renderer's capability level is judged from: the ARB multitexture entry
// points, the texture units, the largest texture and the complete version groups.
// Query reads them from the current context and the import table; a test gives
// its own.
class GLCapabilities
{
public:
    static GLCapabilities Query();

    // 3 advanced, 2 basic, 1 with fallbacks, 0 not renderable. Fewer than two
    // units, textures smaller than 256 or no complete GL 1.1 is 0; fewer than
    // three units or no GL 1.3 is at most 1; no GL 2.0 is at most 2.
    int GetLevel() const;
    // Whether the combine function is given up: GL 1.3 is missing where the level
    // would otherwise be above 1.
    bool DropsCombine() const;

    // glActiveTextureARB and glClientActiveTextureARB are loaded.
    bool mMultitexture = false;
    int mTextureUnits = 0;
    int mMaxTextureSize = 0;
    // The version groups are complete.
    bool mVersion11 = false;
    bool mVersion13 = false;
    bool mVersion20 = false;

private:
    // The level before the GL 1.3 and 2.0 groups are asked.
    int GetLevelBeforeVersions() const;
};

}
