#pragma once

namespace Wm3
{

class LogChannel;

// The "renderer" channel: errors only by default.
LogChannel& RendererLog();

}
