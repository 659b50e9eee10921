#pragma once

// The registration lists of every engine subsystem the converter is built on. Each
// class's registration runs once whichever file includes it first, so including
// these lists makes the whole engine's type records, factories and declarations
// part of the converter's start-up.

#include "effects/EffectsClasses.h"
#include "foundation/FoundationClasses.h"
#include "game/GameClasses.h"
#include "imaging/ImagingClasses.h"
#include "scene/SceneClasses.h"
#include "system/SystemClasses.h"
