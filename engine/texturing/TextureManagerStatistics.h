#pragma once

#include "foundation/profiler/ProfileNode.h"

namespace Wm3
{

class ProfileEntry;
class TextureManagerImpl;

// The texture manager's profiler node "ZelTextureManagerStatistics", under the
// profiler's root, with the entries "texmem" (bytes of the uploaded levels) and
// "texquantity" (textures bound).
class TextureManagerStatistics : public ProfileNode
{
public:
    explicit TextureManagerStatistics(const TextureManagerImpl& manager);

    // One sample each.
    void AddSamples(double memory, double quantity);
    // The node's report followed by the manager's texture report.
    String GetReport() const override;

private:
    const TextureManagerImpl& mManager;
    ProfileEntry* mMemory;
    ProfileEntry* mQuantity;
};

}
