// AI traffic: the manager of one level's traffic cars, the road list it
// scatters them over and the slot that ties each car's entity, driver, road
// and travelled distance together.
//
// Rules:
// - One manager per level: the session makes it when the level starts
//   loading and deletes it at teardown. Scripts fill it (AddCars, PlaceAll,
//   SetColour, RemoveAll); the in-game frame calls Update once per frame
//   before the world step, the world step calls Step once per substep.
// - Fixed tables: 50 cars, five colours, 50 roads. A request past the car
//   table makes the cars that fit and refuses the rest with a message; a
//   colour index outside 0-4 is refused; a level with more path groups
//   gives its first 50 to traffic, with a message; a level without any
//   places no car, said once.
// - The road list is copied once per level, on the first request for cars;
//   path groups made later are not used.
// - Placement draws come from the traffic generator, never reseeded.
// - Main thread only. Update and Step allocate nothing.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cRandom.h"
#include "Kiln/cVector.h"
#include "game/traffic/TrafficWorld.h"

class Path;
class PathFollower;
class TrafficDriver;
class TrafficManager;
class TrafficVehicle;
class cPathGroupEntity;

class TrafficRoadList {
 public:
  static constexpr int32_t kMaxRoads = 50;

  // Copies the level's path groups in list order (the first 50).
  explicit TrafficRoadList(TrafficManager* manager);

  int32_t GetCount() const { return mCount; }
  cPathGroupEntity* GetAt(int32_t i) const { return i >= 0 && i < mCount ? mpRoads[i] : nullptr; }

  TrafficManager* mpManager;
  int32_t mCount;
  cPathGroupEntity* mpRoads[kMaxRoads];
};

class TrafficCarSlot {
 public:
  TrafficCarSlot(TrafficManager* manager, int32_t index);
  ~TrafficCarSlot();
  TrafficCarSlot(const TrafficCarSlot&) = delete;
  TrafficCarSlot& operator=(const TrafficCarSlot&) = delete;

  // Makes the driver and the vehicle and loads the vehicle in the colour
  // (R, G, B, A).
  void Spawn(const char* vehicleName, const float colour[4]);
  // Puts the follower at the start of the road's first path.
  void SetRoad(cPathGroupEntity* road);
  // The driver's speed cap, then its speed smoothing; dt in seconds.
  void Step(float dt);
  // Deletes the vehicle, the driver and the follower, in that order.
  void Release();

  // The road's first path, or null. A path group that was initialised again
  // built new paths; the follower is moved onto the new one at the same
  // travelled distance before it is used.
  const Path* RefreshRoadPath();
  // Length of the road's first path (0 without one).
  float GetRoadLength() const;
  // Largest extent of the car's body model box (0 before it loaded).
  float GetSize() const;
  cVector3 GetPosition() const;

  TrafficManager* mpManager;
  int32_t mIndex;
  TrafficVehicle* mpVehicle;
  cPathGroupEntity* mpRoad;
  PathFollower* mpFollower;
  TrafficDriver* mpDriver;
  float mDistance;
  uint32_t mbNeedsPlacement;
  // The player slot the car stands still for (-1: none); its changes are
  // logged.
  int32_t mStoppedFor;
};

class TrafficManager {
 public:
  static constexpr int32_t kMaxCars = 50;
  static constexpr int32_t kColours = 5;
  static constexpr int32_t kPlacementBudget = 1000;
  static constexpr float kPlacementGap = 30.0f;
  static constexpr float kConeBehind = 3.0f;
  static constexpr float kConeAngle = 0.43633232f;  // 25 degrees
  static constexpr float kCrawlSpeed = 1.3408333f;  // 3 mph
  static constexpr float kDefaultColours[kColours][4] = {{0.21f, 0.38f, 1.0f, 1.0f},
                                                         {0.0f, 0.65f, 0.5f, 1.0f},
                                                         {0.93f, 0.95f, 0.0f, 1.0f},
                                                         {0.85f, 0.17f, 0.0f, 1.0f},
                                                         {0.34f, 0.33f, 0.33f, 1.0f}};

  TrafficManager();
  ~TrafficManager();
  TrafficManager(const TrafficManager&) = delete;
  TrafficManager& operator=(const TrafficManager&) = delete;

  // Makes n cars of the vehicle in colours 0, 1, 2, ... within the call;
  // the number made (those past the 50-car table are refused).
  int32_t AddCars(const char* vehicleName, int32_t n);
  // Scatters the cars that still need a place.
  void PlaceAll();
  // False (with a message) for an index outside 0-4 or a colour that is not
  // finite.
  bool SetColour(int32_t index, float r, float g, float b, float a);
  void RemoveAll();

  // Once per frame: open the targets, then the car and player rules.
  void Update();
  // Once per world substep; dt in seconds.
  void Step(float dt);
  // Respawns every car whose box reaches into the oriented box (centre,
  // rows of the axes, half extents).
  void ClearRegion(const cVector3& centre, const cMatrix33& axes, const cVector3& halfExtents);

  void FollowOnRoad(TrafficCarSlot& a, TrafficCarSlot& b);
  void AvoidCar(TrafficCarSlot& driving, TrafficCarSlot& other);
  // True when the car is to stop for the player.
  bool YieldToPlayer(TrafficCarSlot& car, const TrafficPlayer& player);
  // Is the target inside the 25-degree cone whose apex is 3.0 behind the
  // position along the orientation's forward row? A target at the apex, or
  // a forward row of no length, is outside.
  static bool InViewCone(const cVector3& position, const cMatrix33& orientation, const cVector3& target);

  int32_t GetCount() const { return mCount; }
  TrafficCarSlot* GetCar(int32_t i) const { return i >= 0 && i < kMaxCars ? mpCars[i] : nullptr; }
  const TrafficRoadList* GetRoads() const { return mpRoads; }
  const float* GetColour(int32_t i) const { return i >= 0 && i < kColours ? mColours[i] : nullptr; }

  // The traffic generator (tests put it back at its start).
  static cRandom& GetRandom();

 private:
  TrafficRoadList* mpRoads;
  int32_t mCount;
  TrafficCarSlot* mpCars[kMaxCars];
  float mColours[kColours][4];
  bool mbSaidNoRoads;
};

// The session's manager, or null outside a level.
TrafficManager* GetTrafficManager();
// Makes the session's manager (deleting one left over); false without memory.
bool CreateTrafficManager();
void DestroyTrafficManager();
