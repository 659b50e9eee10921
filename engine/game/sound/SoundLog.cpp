/*
 * Gives the sound objects one shared log channel, created on first call.
 */
#include "game/sound/SoundLog.h"

#include "foundation/logging/LogChannel.h"

namespace Wm3::Sound
{

LogChannel& SoundLog()
{
    static LogChannel* sChannel = new LogChannel("sound", 1);
    return *sChannel;
}

}
