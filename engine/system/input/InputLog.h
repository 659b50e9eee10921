#pragma once

namespace Wm3
{

class LogChannel;

// The "input" channel: errors only by default.
LogChannel& InputLog();

}
