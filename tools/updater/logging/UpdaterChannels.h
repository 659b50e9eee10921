#pragma once

namespace Wm3
{
class LogChannel;
}

namespace Updater
{

// The updater's third log channel beside "default" (threshold 2) and
// "objectsystem" (0): "net", threshold 1, through the first log target.
Wm3::LogChannel& NetLog();

}
