// The map entities, the public face of the world's mapentity wing: the
// base and its registry, the zone base and the volume tests, the services
// the game installs, the respot points the vehicles use, the race kinds, and
// the start-message queue the session flushes.
//
// Rules: code outside this folder (and its tests) includes this header
// only.
#pragma once

#include "world/mapentity/LogicEntities.h"
#include "world/mapentity/MapEntity.h"
#include "world/mapentity/MapEntityServices.h"
#include "world/mapentity/MapEntityZone.h"
#include "world/mapentity/RaceEntities.h"
#include "world/mapentity/RespotEntities.h"
#include "world/mapentity/RespotPoint.h"
