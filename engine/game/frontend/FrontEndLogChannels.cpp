/*
 * Makes the front end's log channels once and hands them out by index. A function-local static
 * array mixes three engine channels with channels made here. A file-scope flag calls Build during
 * static initialization, so the channels exist before any later use.
 */
#include "game/frontend/FrontEndLogChannels.h"

#include "foundation/logging/LogChannel.h"
#include "game/ads/VuroGeneralLog.h"
#include "imaging/ImageLoader.h"
#include "texturing/TextureLog.h"

#include <array>

namespace Wm3
{

namespace
{

// Built once and never destroyed, as every channel.
const std::array<LogChannel*, FrontEndLogChannels::Quantity>& Channels()
{
    static const std::array<LogChannel*, FrontEndLogChannels::Quantity> sChannels = {
        &VuroGeneralLog(),
        new LogChannel("vuroinput", 0),
        new LogChannel("vurooutput", 0),
        new LogChannel("vurooutputcsv", 0),
        new LogChannel("alien", 1),
        new LogChannel("network", 0),
        new LogChannel("sendstatistics", 0),
        &ImageLoader::GetLoadingLog(),
        new LogChannel("gui", 0),
        new LogChannel("xmpp", 0),
        new LogChannel("boxpacker", 0),
        &TextureLog(),
    };
    return sChannels;
}

}

bool FrontEndLogChannels::Build()
{
    Channels();
    return true;
}

LogChannel& FrontEndLogChannels::GetChannel(int i)
{
    // i must be below Quantity, since it is not checked.
    return *Channels()[i];
}

[[maybe_unused]] static const bool gsChannelsBuilt = FrontEndLogChannels::Build();

}
