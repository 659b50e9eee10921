#pragma once

namespace Wm3
{

class LogChannel;

// The texture manager's channel "texture", threshold 2 (info), built on first use.
LogChannel& TextureLog();

}
