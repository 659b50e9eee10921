#pragma once

#include "game/sound/FileSource.h"

namespace Wm3::Sound
{

// A sample: a source named by its file, the same as StreamSource apart from its
// type; how each plays is the back end's business.
//
// Record: the Source part, then the file name.
class Sample : public FileSource
{
    WM3_DECLARE_RTTI;
    WM3_DECLARE_FACTORY;

public:
    Sample();
};

}

WM3_REGISTER_CLASS(Wm3::Sound::Sample);
