// TrafficManager, TrafficRoadList and TrafficCarSlot: the level's cars,
// their placement and the rules that keep them apart and behind players.
#include "game/traffic/TrafficManager.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "game/traffic/TrafficDriver.h"
#include "game/traffic/TrafficVehicle.h"
#include "game/traffic/TrafficWorld.h"
#include "world/PathFollower.h"
#include "world/WorldSimClient.h"
#include "world/mapentity/MapEntities.h"

namespace {

// Keeps the level's traffic cars in a fixed table, gives each a random place on a road, and lowers
// the drivers' target speeds so that cars keep their distance from each other and from players.
// AddCars makes the slots, and PlaceAll must then run to give them a road and a distance. Update
// opens the targets once per frame and lets the rules lower them. The world's substep arrives
// through StepTraffic and the session pointer below, and lets each driver turn its target into a
// speed.
TrafficManager* gpManager = nullptr;

// The world holds this plain function, not the manager, so a substep that arrives while there is
// no manager does nothing.
void StepTraffic(float dt) {
  if (gpManager != nullptr) gpManager->Step(dt);
}

float Largest(float a, float b) { return a > b ? a : b; }

}  // namespace

// ---- TrafficRoadList ----

TrafficRoadList::TrafficRoadList(TrafficManager* manager) : mpManager(manager), mCount(0), mpRoads() {
  const int32_t groups = TrafficPathList::Count();
  if (groups > kMaxRoads) {
    DebugPrintf("AI traffic: the level has %d path groups; traffic takes the first %d\n", static_cast<int>(groups),
                kMaxRoads);
  }
  // With 60 groups mCount becomes 50, so GetAt's range check covers exactly the entries filled
  // here.
  mCount = std::min(groups, kMaxRoads);
  for (int32_t i = 0; i < mCount; ++i) mpRoads[i] = TrafficPathList::GetAt(i);
}

// ---- TrafficCarSlot ----

TrafficCarSlot::TrafficCarSlot(TrafficManager* manager, int32_t index)
    : mpManager(manager),
      mIndex(index),
      mpVehicle(nullptr),
      mpRoad(nullptr),
      mpFollower(new (std::nothrow) PathFollower(1.0f)),
      mpDriver(nullptr),
      mDistance(0.0f),
      mbNeedsPlacement(1),
      mStoppedFor(-1) {}

TrafficCarSlot::~TrafficCarSlot() { Release(); }

// Either allocation can fail and leave its pointer null, which is why the rules in Update test
// both. The car has no road yet; PlaceAll gives it one.
void TrafficCarSlot::Spawn(const char* vehicleName, const float colour[4]) {
  mpDriver = new (std::nothrow) TrafficDriver(this);
  mpVehicle = new (std::nothrow) TrafficVehicle(this, vehicleName, 1);
  if (mpVehicle != nullptr) mpVehicle->Load(vehicleName, colour);
}

// Leaves mDistance alone: the caller sets it and then steps the follower by it, as PlaceAll does.
// A null road takes the follower off its path.
void TrafficCarSlot::SetRoad(cPathGroupEntity* road) {
  mpRoad = road;
  if (mpFollower != nullptr) mpFollower->SetPath(road != nullptr ? road->GetPath(0) : nullptr);
}

const Path* TrafficCarSlot::RefreshRoadPath() {
  const Path* path = mpRoad != nullptr ? mpRoad->GetPath(0) : nullptr;
  if (mpFollower != nullptr && path != nullptr && mpFollower->GetPath() != path) {
    mpFollower->SetPath(path);
    // SetPath starts the follower at 0 again, so one step of the whole travelled distance brings
    // it back: at mDistance 42 it walks 42 along the new path.
    if (mDistance > 0.0f) mpFollower->Step(mDistance);
  }
  return path;
}

float TrafficCarSlot::GetRoadLength() const {
  const Path* path = mpRoad != nullptr ? mpRoad->GetPath(0) : nullptr;
  return path != nullptr ? path->GetTotalArcLength() : 0.0f;
}

float TrafficCarSlot::GetSize() const { return mpVehicle != nullptr ? mpVehicle->GetModelExtent() : 0.0f; }

// Without a vehicle this is the world origin, so the rules check the vehicle before they trust the
// position.
cVector3 TrafficCarSlot::GetPosition() const {
  return mpVehicle != nullptr ? mpVehicle->mBody.mPosition : cVector3(0.0f, 0.0f, 0.0f);
}

void TrafficCarSlot::Step(float dt) {
  if (mpDriver == nullptr) return;
  mpDriver->CapSpeed(dt);
  mpDriver->SmoothSpeed(dt);
}

// Each pointer is nulled after its delete because RemoveAll calls this and the destructor then
// calls it again. The vehicle goes first, since its hooks reach the driver through the slot.
void TrafficCarSlot::Release() {
  delete mpVehicle;
  mpVehicle = nullptr;
  delete mpDriver;
  mpDriver = nullptr;
  delete mpFollower;
  mpFollower = nullptr;
}

// ---- TrafficManager ----

cRandom& TrafficManager::GetRandom() {
  // The generator outlives the managers: a new level's manager carries on the sequence where the
  // last one left it.
  static cRandom random;
  return random;
}

TrafficManager::TrafficManager() : mpRoads(nullptr), mCount(0), mpCars(), mColours(), mbSaidNoRoads(false) {
  // Each manager starts from its own copy of the defaults, so colours set by SetColour end with
  // it.
  std::memcpy(mColours, kDefaultColours, sizeof mColours);
}

TrafficManager::~TrafficManager() {
  delete mpRoads;
  mpRoads = nullptr;
  RemoveAll();
}

// With 48 cars in the table, a request for 5 prints the message, makes 2 and returns 2.
int32_t TrafficManager::AddCars(const char* vehicleName, int32_t n) {
  if (vehicleName == nullptr || vehicleName[0] == '\0') {
    DebugPrintf("AddAITraffic: no vehicle name given\n");
    return 0;
  }
  if (n <= 0) return 0;
  // If this allocation fails the pointer stays null, and PlaceAll treats the level as one without
  // roads.
  if (mpRoads == nullptr) mpRoads = new (std::nothrow) TrafficRoadList(this);
  const int32_t room = kMaxCars - mCount;
  if (n > room) {
    DebugPrintf("AddAITraffic: %d cars of '%s' asked for, room for %d of the %d; the rest are refused\n",
                static_cast<int>(n), vehicleName, static_cast<int>(room), kMaxCars);
    n = room;
  }
  int32_t made = 0;
  for (int32_t i = 0; i < n; ++i) {
    auto* slot = new (std::nothrow) TrafficCarSlot(this, mCount);
    if (slot == nullptr) break;
    mpCars[mCount++] = slot;
    // The colour follows the position within this call, not the table index: 7 cars get colours 0,
    // 1, 2, 3, 4, 0, 1.
    slot->Spawn(vehicleName, mColours[i % kColours]);
    ++made;
  }
  return made;
}

// Draws a road and a distance for each unplaced car until the spot is at least kPlacementGap from
// the cars before it on the same road. Cars placed by an earlier call keep their place.
void TrafficManager::PlaceAll() {
  const int32_t roads = mpRoads != nullptr ? mpRoads->GetCount() : 0;
  if (roads == 0) {
    // Nothing to draw a road from: no car can be placed.
    if (mCount > 0 && !mbSaidNoRoads) {
      DebugPrintf("AI traffic: the level has no path groups; no traffic car is placed\n");
      mbSaidNoRoads = true;
    }
    // Unplaced cars cannot stay, because the frame and substep loops use every slot below mCount.
    for (int32_t i = 0; i < mCount; ++i) delete mpCars[i];
    std::fill(mpCars, mpCars + kMaxCars, nullptr);
    mCount = 0;
    return;
  }
  cRandom& random = GetRandom();
  // One budget of 1000 draws serves all cars of the call, so crowded roads end the search instead
  // of hanging it.
  int32_t budget = kPlacementBudget;
  for (int32_t i = 0; i < mCount; ++i) {
    TrafficCarSlot& car = *mpCars[i];
    if (car.mbNeedsPlacement == 0) continue;
    bool placed = false;
    while (!placed) {
      car.SetRoad(mpRoads->GetAt(random.GetInt(roads)));
      // A road without a path has length 0 and so gives distance 0.
      car.mDistance = random.GetFloat(1.0f) * car.GetRoadLength();
      if (car.mpFollower != nullptr) car.mpFollower->Step(car.mDistance);
      // The draw that uses up the budget is not tested, so at most 999 draws can place a car.
      if (--budget <= 0) break;
      placed = true;
      // Slots before i already have their places; later ones do not count yet. Against a car at
      // 100.0 a draw of 129.0 is refused and 130.0 accepted.
      for (int32_t j = 0; j < i && placed; ++j) {
        const TrafficCarSlot& other = *mpCars[j];
        if (other.mpRoad == car.mpRoad && std::fabs(other.mDistance - car.mDistance) < kPlacementGap) placed = false;
      }
    }
    if (!placed) {
      DebugPrintf("AI traffic: no room found for car %d; %d cars placed\n", static_cast<int>(i), static_cast<int>(i));
      // The whole tail goes, not just car i: the other loops dereference each slot below mCount
      // without a null check, so the table must have no holes.
      for (int32_t j = i; j < mCount; ++j) {
        delete mpCars[j];
        mpCars[j] = nullptr;
      }
      mCount = i;
      return;
    }
    car.mbNeedsPlacement = 0;
    int32_t road = 0;
    while (road < roads - 1 && mpRoads->GetAt(road) != car.mpRoad) ++road;
    DebugTrace("AI traffic: car %d placed on road %d at %.1f\n", static_cast<int>(i), static_cast<int>(road),
               static_cast<double>(car.mDistance));
  }
}

// Affects cars made afterwards; a car copies its paint when it loads and keeps it.
bool TrafficManager::SetColour(int32_t index, float r, float g, float b, float a) {
  if (index < 0 || index >= kColours) {
    DebugPrintf("ColorAITraffic: colour %d refused (0 to %d)\n", static_cast<int>(index), kColours - 1);
    return false;
  }
  if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b) || !std::isfinite(a)) {
    DebugPrintf("ColorAITraffic: colour %d is not a number\n", static_cast<int>(index));
    return false;
  }
  const float colour[4] = {r, g, b, a};
  std::memcpy(mColours[index], colour, sizeof colour);
  return true;
}

void TrafficManager::RemoveAll() {
  // Walks the whole table, not just mCount. The road list stays, so cars added later use the same
  // roads.
  for (TrafficCarSlot*& car : mpCars) {
    if (car == nullptr) continue;
    car->Release();
    delete car;
    car = nullptr;
  }
  mCount = 0;
}

// ---- The rules ----

bool TrafficManager::InViewCone(const cVector3& position, const cMatrix33& orientation, const cVector3& target) {
  const cVector3& forward = orientation.row[2];
  // Moving the apex back gives the cone width at the car itself: about 1.4 to each side at the
  // position, as 3.0 times the tangent of 25 degrees.
  const cVector3 apex = position - forward * kConeBehind;
  const cVector3 to = target - apex;
  const float lengths = forward.Length() * to.Length();
  // At the apex, or without a forward direction: no angle, so outside.
  if (!(lengths > 0.0f)) return false;
  // From the origin facing +z, a target at (2, 0, 3) gives 6 / 6.32 = 0.95, above the limit of
  // 0.906, so it is inside; (4, 0, 3) gives 0.83 and is outside.
  const float cosine = forward.Dot(to) / lengths;
  return cosine > std::cos(kConeAngle);
}

// Slows the car behind. The size is the mean of both extents, the centre distance at which they
// would touch nose to tail: extents 4 and 6 give 5.
void TrafficManager::FollowOnRoad(TrafficCarSlot& a, TrafficCarSlot& b) {
  if (a.mpRoad != b.mpRoad) return;
  // Distances as they are: on a looping road the two sides of the seam are
  // far apart.
  const float size = (a.GetSize() + b.GetSize()) * 0.5f;
  const float gap = std::fabs(a.mDistance - b.mDistance);
  TrafficCarSlot& rear = a.mDistance < b.mDistance ? a : b;
  rear.mpDriver->Follow(size, gap);
}

// The other car has left its road's path, so the straight distance is used here rather than the
// distance along the road.
void TrafficManager::AvoidCar(TrafficCarSlot& driving, TrafficCarSlot& other) {
  const cVector3 position = driving.GetPosition();
  const cVector3 target = other.GetPosition();
  if (!InViewCone(position, driving.mpVehicle->mBody.mRotation, target)) return;
  const float size = Largest(driving.GetSize(), other.GetSize()) * 0.5f;
  driving.mpDriver->Follow(size, (target - position).Length());
}

bool TrafficManager::YieldToPlayer(TrafficCarSlot& car, const TrafficPlayer& player) {
  if (player.mpBody == nullptr) return false;
  // This is the manager's own kCrawlSpeed, 1.34, not the driver's 3.13. A car that has all but
  // stopped for a crashed player goes on waiting; a faster one ignores that player.
  if (player.mbCrashed && car.mpDriver->mSpeed > kCrawlSpeed) return false;
  const cVector3 position = car.GetPosition();
  if (!InViewCone(position, car.mpVehicle->mBody.mRotation, player.mpBody->mPosition)) return false;
  car.mpDriver->Follow(car.GetSize(), (player.mpBody->mPosition - position).Length());
  // The target is shared with the car rules, so a car they already hold at zero also counts as
  // stopped for a player in its cone.
  return car.mpDriver->mTargetSpeed <= 0.0f;
}

void TrafficManager::Update() {
  if (mCount == 0) return;
  // All targets are opened before any rule runs. Done inside the pair loop, opening a later car
  // would wipe out what an earlier pair had set for it.
  for (int32_t i = 0; i < mCount; ++i) {
    if (mpCars[i]->mpDriver != nullptr) mpCars[i]->mpDriver->BeginFrame();
  }
  for (int32_t i = 0; i < mCount; ++i) {
    TrafficCarSlot& a = *mpCars[i];
    if (a.mpDriver == nullptr || a.mpVehicle == nullptr) continue;
    const bool aDriving = a.mpDriver->GetState() == TrafficDriver::kDriving;
    for (int32_t j = i + 1; j < mCount; ++j) {
      TrafficCarSlot& b = *mpCars[j];
      if (b.mpDriver == nullptr || b.mpVehicle == nullptr) continue;
      const bool bDriving = b.mpDriver->GetState() == TrafficDriver::kDriving;
      // Two driving cars matter to each other only on one road; a driving car also avoids one that
      // is off its path, and two that are not driving need no rule.
      if (aDriving && bDriving) {
        FollowOnRoad(a, b);
      } else if (aDriving) {
        AvoidCar(a, b);
      } else if (bDriving) {
        AvoidCar(b, a);
      }
    }
  }
  TrafficWorld& world = GetTrafficWorld();
  TrafficPlayer players[TrafficWorld::kPlayerSlots];
  bool present[TrafficWorld::kPlayerSlots];
  for (int32_t p = 0; p < TrafficWorld::kPlayerSlots; ++p) present[p] = world.GetPlayer(p, players[p]);
  for (int32_t i = 0; i < mCount; ++i) {
    TrafficCarSlot& car = *mpCars[i];
    if (car.mpDriver == nullptr || car.mpVehicle == nullptr || car.mpDriver->GetState() != TrafficDriver::kDriving)
      continue;
    int32_t stoppedFor = -1;
    for (int32_t p = 0; p < TrafficWorld::kPlayerSlots; ++p) {
      // YieldToPlayer stands before the stoppedFor test so that every present player can lower the
      // target; only the first one that stops the car is remembered.
      if (present[p] && YieldToPlayer(car, players[p]) && stoppedFor < 0) stoppedFor = p;
    }
    // Before its first drive step the car stands where it was made, not
    // yet on its road: its stops are not news.
    if (stoppedFor == car.mStoppedFor || car.mpDriver->mbFirstStep != 0) continue;
    const cVector3 at = car.GetPosition();
    if (stoppedFor >= 0) {
      DebugTrace("AI traffic: car %d stops before player %d at (%.1f, %.1f, %.1f)\n", static_cast<int>(car.mIndex),
                 static_cast<int>(stoppedFor), at.x, at.y, at.z);
    } else {
      DebugTrace("AI traffic: car %d drives on at (%.1f, %.1f, %.1f)\n", static_cast<int>(car.mIndex), at.x, at.y,
                 at.z);
    }
    car.mStoppedFor = stoppedFor;
  }
}

void TrafficManager::Step(float dt) {
  for (int32_t i = 0; i < mCount; ++i) mpCars[i]->Step(dt);
}

void TrafficManager::ClearRegion(const cVector3& centre, const cMatrix33& axes, const cVector3& halfExtents) {
  const float half[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
  for (int32_t i = 0; i < mCount; ++i) {
    TrafficCarSlot& car = *mpCars[i];
    if (car.mpVehicle == nullptr || car.mpDriver == nullptr) continue;
    const cVector3 d = car.GetPosition() - centre;
    const float r = car.mpVehicle->GetRadius();
    bool inside = true;
    // Along each axis the box is widened by the car's radius: with half extent 5 and radius 2.5,
    // an offset of 7 is inside and 7.6 outside. The rows must have unit length.
    for (int32_t k = 0; k < 3 && inside; ++k) inside = std::fabs(d.Dot(axes.row[k])) <= half[k] + r;
    if (inside) car.mpDriver->RespawnAtStart();
  }
}

// ---- The session's manager ----

TrafficManager* GetTrafficManager() { return gpManager; }

// The step is hooked up only once the manager exists. If the allocation fails, the pointer is null
// and StepTraffic does nothing.
bool CreateTrafficManager() {
  delete gpManager;
  gpManager = new (std::nothrow) TrafficManager();
  if (gpManager == nullptr) {
    DebugPrintf("StartLoadingScreen: no memory for the traffic manager\n");
    return false;
  }
  SetWorldTrafficStep(&StepTraffic);
  return true;
}

void DestroyTrafficManager() {
  // Unhooked first, so that no substep can reach a manager being deleted.
  SetWorldTrafficStep(nullptr);
  delete gpManager;
  gpManager = nullptr;
}
