/*
 * Registers Sample's type and factory over FileSource's unchanged record.
 */
#include "game/sound/Sample.h"

namespace Wm3::Sound
{

WM3_IMPLEMENT_RTTI(Sample, Source, "Sound.Sample");
WM3_IMPLEMENT_FACTORY(Sample);

Sample::Sample() = default;

}
