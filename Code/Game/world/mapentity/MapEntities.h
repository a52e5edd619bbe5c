// The map entities, the public face of the world's mapentity wing: the
// base and its registry, the zone base and the volume tests, the services
// the game installs, the respot points the vehicles use, the race kinds, and
// the start-message queue the session flushes, the mission flow with the
// game-mode interface, the path movers and path groups, the sound and
// particle effects, the cutscenes,
// the zone kinds with the mission giver, the messages and markers, and the
// object spawner's maker of scripted objects.
//
// Rules: code outside this folder (and its tests) includes this header
// only.
#pragma once

#include "world/mapentity/CutsceneEntities.h"
#include "world/mapentity/EffectEntities.h"
#include "world/mapentity/LogicEntities.h"
#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"
#include "world/mapentity/MapEntityZone.h"
#include "world/mapentity/MarkerEntities.h"
#include "world/mapentity/MessageEntities.h"
#include "world/mapentity/MissionEntities.h"
#include "world/mapentity/MissionGiverEntities.h"
#include "world/mapentity/PathEntities.h"
#include "world/mapentity/RaceEntities.h"
#include "world/mapentity/RespotEntities.h"
#include "world/mapentity/RespotPoint.h"
#include "world/mapentity/ZoneEntities.h"
