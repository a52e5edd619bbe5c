// The traffic wing's public header: the traffic manager, its vehicles and
// drivers and the traffic's view of the world.
#pragma once

#include "game/traffic/TrafficDriver.h"
#include "game/traffic/TrafficManager.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficWorld.h"
