/*
 * Registers StreamSource's runtime type and factory, and defaults its constructor.
 */
#include "game/sound/StreamSource.h"

namespace Wm3::Sound
{

WM3_IMPLEMENT_RTTI(StreamSource, Source, "Sound.StreamSource");
WM3_IMPLEMENT_FACTORY(StreamSource);

StreamSource::StreamSource() = default;

}
