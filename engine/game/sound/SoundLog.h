#pragma once

namespace Wm3
{
class LogChannel;
}

namespace Wm3::Sound
{

// The sound objects' channel "sound", threshold 1 (warnings and errors), built on
// first use.
LogChannel& SoundLog();

}
