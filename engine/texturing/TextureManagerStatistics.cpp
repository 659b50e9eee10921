/*
 * A profiler node that samples the texture manager's memory and texture count, and appends the
 * manager's per-texture report to its own.
 */
#include "texturing/TextureManagerStatistics.h"

#include "foundation/profiler/ProfileEntry.h"
#include "texturing/TextureManagerImpl.h"

namespace Wm3
{

TextureManagerStatistics::TextureManagerStatistics(const TextureManagerImpl& manager)
    : ProfileNode(String("ZelTextureManagerStatistics")),
      mManager(manager),
      mMemory(AddEntry(String("texmem"))),
      mQuantity(AddEntry(String("texquantity")))
{
    // The node attaches to the root as soon as it is built; no further registration call is
    // needed.
    AttachToRoot();
}

void TextureManagerStatistics::AddSamples(double memory, double quantity)
{
    // Both entries get one sample per call, so their sample counts stay equal.
    mMemory->AddSample(memory);
    mQuantity->AddSample(quantity);
}

String TextureManagerStatistics::GetReport() const
{
    String report = ProfileNode::GetReport();
    report += mManager.GetReport();
    return report;
}

}
