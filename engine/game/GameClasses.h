#pragma once

// Every registered class of the game objects: including this list registers each
// class from the including file, as the converter does for the whole engine.

#include "game/simulation/ComponentInterface.h"
#include "game/simulation/SimGameObject.h"
#include "game/simulation/SimManager.h"
#include "game/simulation/SimObject.h"
