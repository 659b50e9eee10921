#pragma once

// Every registered class of the game objects: including this list registers each
// class from the including file, as the converter does for the whole engine.

#include "game/ads/RotationAdController.h"
#include "game/physics/AMotorJoint.h"
#include "game/physics/BaseObject.h"
#include "game/physics/ContactJoint.h"
#include "game/physics/GeomTriMesh.h"
#include "game/physics/Geometry.h"
#include "game/physics/Joint.h"
#include "game/physics/Material.h"
#include "game/physics/TriMeshData.h"
#include "game/race/CachedMatch.h"
#include "game/race/MatchData.h"
#include "game/race/MatchReplayData.h"
#include "game/race/MatchReplayPlayer.h"
#include "game/race/MatchResultPlayer.h"
#include "game/race/PlayerInfo.h"
#include "game/race/RaceDataBase.h"
#include "game/race/TrackConfig.h"
#include "game/simulation/ComponentInterface.h"
#include "game/simulation/SimGameObject.h"
#include "game/simulation/SimManager.h"
#include "game/simulation/SimObject.h"
