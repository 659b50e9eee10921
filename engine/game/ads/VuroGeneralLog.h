#pragma once

namespace Wm3
{

class LogChannel;

// The game's general channel "vurogeneral", threshold 0 (errors only), built on
// first use.
LogChannel& VuroGeneralLog();

}
