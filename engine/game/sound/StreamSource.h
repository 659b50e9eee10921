#pragma once

#include "game/sound/FileSource.h"

namespace Wm3::Sound
{

// A streamed source: a source named by its file, the same as Sample apart from
// its type; how each plays is the back end's business.
//
// Record: the Source part, then the file name.
class StreamSource : public FileSource
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    StreamSource();
};

}

WM3_REGISTER_CLASS(Wm3::Sound::StreamSource);
