#pragma once

namespace Wm3
{

class LogChannel;

// The log channels of the game's front end, made at start-up so that every run has
// them: "vurogeneral", "loading" and "texture" are the engine's own channels, the
// others are made here without a file name and with the three flags set.
class FrontEndLogChannels
{
public:
    static constexpr int Quantity = 12;

    // Makes the channels once; later calls only answer true.
    static bool Build();

    // In the order "vurogeneral", "vuroinput", "vurooutput", "vurooutputcsv",
    // "alien", "network", "sendstatistics", "loading", "gui", "xmpp", "boxpacker",
    // "texture".
    static LogChannel& GetChannel(int i);
};

}
