#pragma once

// Every registered class of the game objects: including this list registers each
// class from the including file, as the converter does for the whole engine.

#include "game/race/CachedMatch.h"
#include "game/race/MatchData.h"
#include "game/race/MatchReplayData.h"
#include "game/race/MatchReplayPlayer.h"
#include "game/race/MatchResultPlayer.h"
#include "game/race/PlayerInfo.h"
#include "game/simulation/ComponentInterface.h"
#include "game/simulation/SimGameObject.h"
#include "game/simulation/SimManager.h"
#include "game/simulation/SimObject.h"
