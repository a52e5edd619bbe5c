// CollideObjectsWithWorld, the grid walk and the shape-pair table.
#include "physics/sim/Broadphase.h"

#include "Kiln/DebugOutput.h"
#include "physics/body/BodyContact.h"
#include "physics/body/SimEntity.h"
#include "physics/collision/CollisionCompound.h"
#include "physics/collision/CollisionCylinderSet.h"
#include "physics/collision/CollisionHull.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/CollisionTriMesh.h"
#include "physics/collision/ContactGeneration.h"
#include "physics/collision/LevelCollision.h"
#include "physics/collision/MeshContacts.h"
#include "physics/collision/SmashPartCollisionVolume.h"
#include "physics/sim/SimWorldClient.h"
#include "physics/sim/WorldGrid.h"
#include "physics/vehicle/VehicleCollisionVolume.h"
#include "physics/vehicle/VehicleContact.h"
#include "physics/vehicle/VehicleMeshContacts.h"
#include "physics/vehicle/cPhysicalObject.h"

namespace {

// Collects the contacts of one substep. CollideObjectsWithWorld resets the counters and contact
// pools, then the client calls CollideDynamicEntity for its dynamic entities. An awake one goes
// against the moving meshes, the level and its grid neighbours in turn, while a frozen one moved
// by its owner gets the grid walk alone. CollideGridPair decides which side of a neighbouring pair
// does the test. All stages pick their routine from one table by row and volume kind, and the
// routines unpack hulls and sphere sets and sum the contacts made. The counters and seen-pair bits
// are unlocked globals, so passes must not overlap.
int32_t gPairTests = 0;
int32_t gContacts = 0;

// The first contact of each pair of kinds is logged once: most pairs are
// otherwise invisible in a run.
constexpr int32_t kLevelKind = 0;
// Shares one number space with the volume kinds in gSeenPairs and KindName. Giving a volume kind
// listed in KindName the value 0, 2 or 3 would make a duplicate case label, which does not
// compile.
constexpr int32_t kMovingMeshKind = 2;
constexpr int32_t kPlacedInstanceKind = 3;  // placed scenery, part of the level's pair
uint32_t gSeenPairs[kVolumeTypeCount] = {};

const char* KindName(int32_t kind) {
  switch (kind) {
    case kLevelKind: return "the level";
    case kMovingMeshKind: return "a moving mesh";
    case kPlacedInstanceKind: return "a placed instance";
    case kVolumeVehicle: return "a vehicle";
    case kVolumeSphereSet: return "a sphere set";
    case kVolumeCylinderSet: return "a cylinder set";
    case kVolumeGrid: return "a collision grid";
    case kVolumeTreeMesh: return "a tree mesh";
    case kVolumeTriMesh: return "a mesh";
    case kVolumeHull: return "a hull";
    case kVolumeCompound: return "a compound";
    case kVolumeTraffic: return "a traffic vehicle";
    case kVolumeSmashPart: return "a smasher part";
    default: return "a volume";
  }
}

// The order of the arguments matters: a against b and b against a are separate entries, so the
// same two kinds can be logged once each way. The bits are not cleared between substeps.
void NoteFirstContact(int32_t a, int32_t b) {
  // Guards both the array index and the shift below, which is only defined while the column number
  // stays under 32.
  if (a < 0 || b < 0 || a >= kVolumeTypeCount || b >= kVolumeTypeCount) return;
  // One bit per second kind: the level (0) gives 1 and a moving mesh (2) gives 4, so a kind that
  // has touched both holds 5.
  const uint32_t bit = 1u << b;
  if ((gSeenPairs[a] & bit) != 0) return;
  gSeenPairs[a] |= bit;
  DebugTrace("Collision: first contact of %s with %s\n", KindName(a), KindName(b));
}

// The members of the composite kinds. The table calls a routine only for the
// kinds of its cell, so the casts hold.
VehicleCollisionVolume& Vehicle(CollisionVolume* v) { return *static_cast<VehicleCollisionVolume*>(v); }
TrafficCollisionVolume& Traffic(CollisionVolume* v) { return *static_cast<TrafficCollisionVolume*>(v); }
CollisionSphereSet& Spheres(CollisionVolume* v) { return *static_cast<CollisionSphereSet*>(v); }
CollisionCylinderSet& Capsules(CollisionVolume* v) { return *static_cast<CollisionCylinderSet*>(v); }
CollisionTriMesh& Mesh(CollisionVolume* v) { return *static_cast<CollisionTriMesh*>(v); }
CollisionHull& Hull(CollisionVolume* v) { return *static_cast<CollisionHull*>(v); }
CollisionCompound& Compound(CollisionVolume* v) { return *static_cast<CollisionCompound*>(v); }
// A smasher part holds its compound as a member instead of being one, so the cast goes to the part
// and the member is returned. The part routines can then make the same calls as the compound ones.
CollisionCompound& PartCompound(CollisionVolume* v) { return static_cast<SmashPartCollisionVolume*>(v)->mCompound; }

// ---- Row 0: a volume against the level. ----

template <typename Generator>
int32_t AgainstStatics(CollisionVolume& volume, const LevelCollision& level, Generator&& generate) {
  // A level without placed instances adds no contacts; the caller's other sources still count.
  if (level.mpStatics == nullptr) return 0;
  // Walk gets the volume's world bounds and the caller's generator, and its result is added to the
  // caller's total as a contact count.
  const int32_t made = level.mpStatics->Walk(volume.mBounds, generate);
  // Noted here because the caller returns one sum, from which CollideDynamicEntity can no longer
  // tell a placed instance from the skin.
  if (made > 0) NoteFirstContact(static_cast<int32_t>(volume.mType), kPlacedInstanceKind);
  return made;
}

// Tests the added meshes one by one, with a bounds check in front of each since they are a plain
// array with no tree or grid to narrow them down.
template <typename Generator>
int32_t AgainstAddedMeshes(CollisionVolume& volume, const LevelCollision& level, Generator&& generate) {
  int32_t made = 0;
  for (int32_t i = 0; i < level.mAddedMeshCount; ++i) {
    // A null array or a null slot is passed over, so the count may cover slots that hold no mesh.
    const CollisionTriMesh* mesh = level.mpAddedMeshes != nullptr ? level.mpAddedMeshes[i] : nullptr;
    if (mesh != nullptr && volume.mBounds.Intersects(mesh->mBounds)) made += generate(*mesh);
  }
  return made;
}

// Sums the contacts from three sources: the skin, the placed instances and the added meshes. The
// second parameter is null for this row and must not be read.
int32_t LevelVehicle(CollisionVolume* v, CollisionVolume*) {
  const LevelCollision* level = GetLevelCollision();
  if (level == nullptr) return 0;
  // One generator serves all three sources, so a change to how a vehicle meets a mesh applies to
  // each of them. It captures only the volume pointer and is used before the function returns.
  auto generate = [v](const CollisionTriMesh& mesh) { return CollideVehicleWithMesh(Vehicle(v), mesh); };
  // A missing skin counts as zero contacts instead of ending the routine, so the instances and
  // added meshes are still tested.
  int32_t made = level->mpSkin != nullptr ? generate(*level->mpSkin) : 0;
  made += AgainstStatics(*v, *level, generate);
  made += AgainstAddedMeshes(*v, *level, generate);
  return made;
}

// Takes the same three sources as LevelVehicle, with the whole sphere set as the moving side.
int32_t LevelSpheres(CollisionVolume* v, CollisionVolume*) {
  const LevelCollision* level = GetLevelCollision();
  if (level == nullptr) return 0;
  auto generate = [v](const CollisionTriMesh& mesh) { return CollideSpheresWithMesh(mesh, Spheres(v)); };
  int32_t made = level->mpSkin != nullptr ? generate(*level->mpSkin) : 0;
  made += AgainstStatics(*v, *level, generate);
  made += AgainstAddedMeshes(*v, *level, generate);
  return made;
}

// Only the compound's spheres meet the skin; its hull, the placed instances and the added meshes
// take no part. Without a skin there is therefore nothing to test.
int32_t LevelCompound(CollisionVolume* v, CollisionVolume*) {
  const LevelCollision* level = GetLevelCollision();
  if (level == nullptr || level->mpSkin == nullptr) return 0;
  return CollideSpheresWithMesh(*level->mpSkin, Compound(v).mSpheres);
}

// Covers the skin and the placed instances, but not the added meshes.
int32_t LevelTraffic(CollisionVolume* v, CollisionVolume*) {
  const LevelCollision* level = GetLevelCollision();
  if (level == nullptr) return 0;
  auto generate = [v](const CollisionTriMesh& mesh) { return CollideTrafficWithMesh(Traffic(v), mesh); };
  int32_t made = level->mpSkin != nullptr ? generate(*level->mpSkin) : 0;
  made += AgainstStatics(*v, *level, generate);
  return made;
}

// Follows LevelCompound, using the spheres of the part's inner compound against the skin alone.
int32_t LevelSmashPart(CollisionVolume* v, CollisionVolume*) {
  const LevelCollision* level = GetLevelCollision();
  if (level == nullptr || level->mpSkin == nullptr) return 0;
  return CollideSpheresWithMesh(*level->mpSkin, PartCompound(v).mSpheres);
}

// ---- Row 1: a volume against the moving meshes of the Colliding list. ----

struct MovingMeshWalk {
  // Carries the arguments and the running total through the client's void pointer, since the visit
  // callback is a plain function and cannot capture anything.
  CollisionVolume* volume;
  int32_t (*generate)(CollisionVolume* volume, const SimEntity& entity);
  int32_t made;
};

// Called back for the members of the Colliding list. The context must be the MovingMeshWalk set up
// in AgainstColliding, as the cast has no check.
void VisitMovingMesh(SimEntity& entity, void* context) {
  MovingMeshWalk& walk = *static_cast<MovingMeshWalk*>(context);
  if (entity.GetLifeState() != SimEntity::kLifeLive) return;
  const CollisionTriMesh* mesh = entity.GetCollidingMesh();
  // The cheap box test comes before the generator, so a distant mesh costs no triangle work. An
  // entity without a colliding mesh is skipped.
  if (mesh == nullptr || !walk.volume->mBounds.Intersects(mesh->mBounds)) return;
  // The generator gets the entity and not just its mesh, so it can read whatever else it needs
  // from the mover.
  walk.made += walk.generate(walk.volume, entity);
}

// Runs one generator over the whole Colliding list and returns the summed contacts, or zero when
// no client is installed. The generator must be a captureless lambda or a plain function, because
// it is stored as a function pointer.
int32_t AgainstColliding(CollisionVolume* v, int32_t (*generate)(CollisionVolume*, const SimEntity&)) {
  cSimWorldClient* client = GetSimWorldClient();
  if (client == nullptr) return 0;
  // Lives on the stack, so the client has to make its callbacks before VisitColliding returns and
  // must not keep the pointer.
  MovingMeshWalk walk{v, generate, 0};
  client->VisitColliding(&VisitMovingMesh, &walk);
  return walk.made;
}

int32_t CollidingVehicle(CollisionVolume* v, CollisionVolume*) {
  const int32_t made = AgainstColliding(
      v, [](CollisionVolume* volume, const SimEntity& e) { return CollideVehicleWithMovingMesh(Vehicle(volume), e); });
  // Runs once per call, however many moving meshes were touched, and only if at least one contact
  // was made. A vehicle volume may have no model, hence the null check.
  if (made > 0 && Vehicle(v).GetModel() != nullptr) Vehicle(v).GetModel()->SuspendSafeGround();
  return made;
}

int32_t CollidingSpheres(CollisionVolume* v, CollisionVolume*) {
  return AgainstColliding(
      v, [](CollisionVolume* volume, const SimEntity& e) { return CollideSpheresWithMovingMesh(Spheres(volume), e); });
}

int32_t CollidingCompound(CollisionVolume* v, CollisionVolume*) {
  return AgainstColliding(v, [](CollisionVolume* volume, const SimEntity& e) {
    return CollideSpheresWithMovingMesh(Compound(volume).mSpheres, e);
  });
}

int32_t CollidingSmashPart(CollisionVolume* v, CollisionVolume*) {
  return AgainstColliding(v, [](CollisionVolume* volume, const SimEntity& e) {
    return CollideSpheresWithMovingMesh(PartCompound(volume).mSpheres, e);
  });
}

// ---- Two-volume routines: row = kind of a, column = kind of b. ----

// Vehicle row.
int32_t VehicleVehicle(CollisionVolume* a, CollisionVolume* b) {
  // Four tests make up the sum: the body hull of A against the body spheres of B, the wheels of
  // each against the hull of the other, and wheels against wheels. Swapping a and b changes the
  // first test, because the body spheres of A are not tried against the hull of B.
  VehicleCollisionVolume& A = Vehicle(a);
  VehicleCollisionVolume& B = Vehicle(b);
  return CollideHullSphereSet(A.mCompound.mHull, B.mCompound.mSpheres) +
         CollideVehicleSpheresWithHull(A.mWheelSpheres, B.mCompound.mHull, A) +
         CollideVehicleSpheresWithHull(B.mWheelSpheres, A.mCompound.mHull, B) +
         CollisionSphereSet::CollideSphereSet(A.mWheelSpheres, B.mWheelSpheres);
}
int32_t VehicleSpheres(CollisionVolume* a, CollisionVolume* b) {
  // The hull and the wheel spheres are separate shapes of the vehicle, so both are tested and
  // their contacts added.
  return CollideHullSphereSet(Vehicle(a).mCompound.mHull, Spheres(b)) +
         CollisionSphereSet::CollideSphereSet(Vehicle(a).mWheelSpheres, Spheres(b));
}
int32_t VehicleCapsules(CollisionVolume* a, CollisionVolume* b) {
  // The capsule set goes first whichever side it came from, so this and CapsulesVehicle end in the
  // same call. The wheel spheres are not part of it.
  return CollideCylinderSet(Capsules(b), Vehicle(a).mCompound.mSpheres);
}
int32_t VehicleMesh(CollisionVolume* a, CollisionVolume* b) { return CollideVehicleWithMesh(Vehicle(a), Mesh(b)); }
int32_t VehicleHull(CollisionVolume* a, CollisionVolume* b) {
  return CollideHullSphereSet(Hull(b), Vehicle(a).mCompound.mSpheres);
}
int32_t VehicleCompound(CollisionVolume* a, CollisionVolume* b) {
  // CollideCompounds sees only the vehicle's body compound. The wheels sit outside it and need
  // this second test, or they would pass through the other hull unnoticed.
  return CollideCompounds(Vehicle(a).mCompound, Compound(b)) +
         CollideHullSphereSet(Compound(b).mHull, Vehicle(a).mWheelSpheres);
}
int32_t VehicleTraffic(CollisionVolume* a, CollisionVolume* b) {
  VehicleCollisionVolume& A = Vehicle(a);
  // The traffic side gives its hull and the player-style vehicle its spheres, for body and wheels
  // alike. TrafficVehicle makes the same two calls, so the result does not depend on which side
  // searches.
  return CollideHullSphereSet(Traffic(b).mCompound.mHull, A.mCompound.mSpheres) +
         CollideVehicleSpheresWithHull(A.mWheelSpheres, Traffic(b).mCompound.mHull, A);
}
int32_t VehicleSmashPart(CollisionVolume* a, CollisionVolume* b) {
  return CollideCompounds(Vehicle(a).mCompound, PartCompound(b)) +
         CollideHullSphereSet(PartCompound(b).mHull, Vehicle(a).mWheelSpheres);
}

// Sphere-set row.
int32_t SpheresVehicle(CollisionVolume* a, CollisionVolume* b) {
  // Makes the same two calls as VehicleSpheres with the parameters exchanged. Change both
  // together, or a pair's contacts will depend on which entity was filed first.
  return CollideHullSphereSet(Vehicle(b).mCompound.mHull, Spheres(a)) +
         CollisionSphereSet::CollideSphereSet(Vehicle(b).mWheelSpheres, Spheres(a));
}
int32_t SpheresMesh(CollisionVolume* a, CollisionVolume* b) { return CollideSpheresWithMesh(Mesh(b), Spheres(a)); }
int32_t SpheresTraffic(CollisionVolume* a, CollisionVolume* b) {
  return CollideHullSphereSet(Traffic(b).mCompound.mHull, Spheres(a));
}

// Capsule row.
int32_t CapsulesVehicle(CollisionVolume* a, CollisionVolume* b) {
  return CollideCylinderSet(Capsules(a), Vehicle(b).mCompound.mSpheres);
}
int32_t CapsulesCompound(CollisionVolume* a, CollisionVolume* b) {
  return CollideCylinderSet(Capsules(a), Compound(b).mSpheres);
}
int32_t CapsulesTraffic(CollisionVolume* a, CollisionVolume* b) {
  return CollideCylinderSet(Capsules(a), Traffic(b).mCompound.mSpheres);
}

// Mesh row.
int32_t MeshVehicle(CollisionVolume* a, CollisionVolume* b) { return CollideVehicleWithMesh(Vehicle(b), Mesh(a)); }
int32_t MeshSpheres(CollisionVolume* a, CollisionVolume* b) { return CollideSpheresWithMesh(Mesh(a), Spheres(b)); }
int32_t MeshCompound(CollisionVolume* a, CollisionVolume* b) {
  return CollideSpheresWithMesh(Mesh(a), Compound(b).mSpheres);
}
int32_t MeshTraffic(CollisionVolume* a, CollisionVolume* b) { return CollideTrafficWithMesh(Traffic(b), Mesh(a)); }
int32_t MeshSmashPart(CollisionVolume* a, CollisionVolume* b) {
  return CollideSpheresWithMesh(Mesh(a), PartCompound(b).mSpheres);
}

// Hull row.
int32_t HullVehicle(CollisionVolume* a, CollisionVolume* b) {
  // The hull is the first argument here and in VehicleHull, which keeps the two orders identical.
  return CollideHullSphereSet(Hull(a), Vehicle(b).mCompound.mSpheres);
}
int32_t HullTraffic(CollisionVolume* a, CollisionVolume* b) {
  return CollideHullSphereSet(Hull(a), Traffic(b).mCompound.mSpheres);
}

// Compound row.
int32_t CompoundVehicle(CollisionVolume* a, CollisionVolume* b) {
  // The vehicle's compound stays the first argument although it is b here, matching
  // VehicleCompound.
  return CollideCompounds(Vehicle(b).mCompound, Compound(a)) +
         CollideHullSphereSet(Compound(a).mHull, Vehicle(b).mWheelSpheres);
}
int32_t CompoundCapsules(CollisionVolume* a, CollisionVolume* b) {
  return CollideCylinderSet(Capsules(b), Compound(a).mSpheres);
}
int32_t CompoundMesh(CollisionVolume* a, CollisionVolume* b) {
  return CollideSpheresWithMesh(Mesh(b), Compound(a).mSpheres);
}
int32_t CompoundTraffic(CollisionVolume* a, CollisionVolume* b) {
  // The traffic compound goes first, as in TrafficCompound.
  return CollideCompounds(Traffic(b).mCompound, Compound(a));
}

// Traffic row.
int32_t TrafficVehicle(CollisionVolume* a, CollisionVolume* b) {
  return CollideHullSphereSet(Traffic(a).mCompound.mHull, Vehicle(b).mCompound.mSpheres) +
         CollideVehicleSpheresWithHull(Vehicle(b).mWheelSpheres, Traffic(a).mCompound.mHull, Vehicle(b));
}
int32_t TrafficSpheres(CollisionVolume* a, CollisionVolume* b) {
  return CollideHullSphereSet(Traffic(a).mCompound.mHull, Spheres(b));
}
int32_t TrafficCapsules(CollisionVolume* a, CollisionVolume* b) {
  return CollideCylinderSet(Capsules(b), Traffic(a).mCompound.mSpheres);
}
int32_t TrafficMesh(CollisionVolume* a, CollisionVolume* b) { return CollideTrafficWithMesh(Traffic(a), Mesh(b)); }
int32_t TrafficHull(CollisionVolume* a, CollisionVolume* b) {
  return CollideHullSphereSet(Hull(b), Traffic(a).mCompound.mSpheres);
}
int32_t TrafficCompound(CollisionVolume* a, CollisionVolume* b) {
  return CollideCompounds(Traffic(a).mCompound, Compound(b));
}
int32_t TrafficTraffic(CollisionVolume* a, CollisionVolume* b) {
  // Only the hull of a meets the spheres of b. Which car is which follows from the grid order when
  // both are awake.
  return CollideHullSphereSet(Traffic(a).mCompound.mHull, Traffic(b).mCompound.mSpheres);
}
int32_t TrafficSmashPart(CollisionVolume* a, CollisionVolume* b) {
  return CollideCompounds(Traffic(a).mCompound, PartCompound(b));
}

// Smasher-part row.
int32_t SmashPartVehicle(CollisionVolume* a, CollisionVolume* b) {
  // Mirrors VehicleSmashPart: the vehicle's compound first, then its wheels against the part's
  // hull.
  return CollideCompounds(Vehicle(b).mCompound, PartCompound(a)) +
         CollideHullSphereSet(PartCompound(a).mHull, Vehicle(b).mWheelSpheres);
}
int32_t SmashPartCapsules(CollisionVolume* a, CollisionVolume* b) {
  return CollideCylinderSet(Capsules(b), PartCompound(a).mSpheres);
}
int32_t SmashPartMesh(CollisionVolume* a, CollisionVolume* b) {
  return CollideSpheresWithMesh(Mesh(b), PartCompound(a).mSpheres);
}
int32_t SmashPartTraffic(CollisionVolume* a, CollisionVolume* b) {
  return CollideCompounds(Traffic(b).mCompound, PartCompound(a));
}

// Fills the table once for GetShapePairTable. A routine casts its arguments by the cell it sits
// in, so putting one in a wrong cell compiles but reads a volume as the wrong class.
ShapePairTable BuildTable() {
  // The empty braces set every cell to null. Pairs that are not set below, such as those with a
  // collision grid or a tree mesh, thus stay untested.
  ShapePairTable t{};
  auto set = [&t](int32_t row, uint32_t column, ContactPairFunction f) { t.mRoutines[row][column] = f; };
  constexpr int32_t L = ShapePairTable::kLevelRow;
  constexpr int32_t C = ShapePairTable::kCollidingRow;
  // Skips the level and moving-mesh rows: kind 0 would land in row 2 and kind 14 in row 16, the
  // last of the 17.
  auto R = [](uint32_t kind) { return ShapePairTable::kPairRowBase + static_cast<int32_t>(kind); };

  set(L, kVolumeVehicle, LevelVehicle);
  set(L, kVolumeSphereSet, LevelSpheres);
  set(L, kVolumeCompound, LevelCompound);
  set(L, kVolumeTraffic, LevelTraffic);
  set(L, kVolumeSmashPart, LevelSmashPart);

  set(C, kVolumeVehicle, CollidingVehicle);
  set(C, kVolumeSphereSet, CollidingSpheres);
  set(C, kVolumeCompound, CollidingCompound);
  set(C, kVolumeSmashPart, CollidingSmashPart);

  set(R(kVolumeVehicle), kVolumeVehicle, VehicleVehicle);
  set(R(kVolumeVehicle), kVolumeSphereSet, VehicleSpheres);
  set(R(kVolumeVehicle), kVolumeCylinderSet, VehicleCapsules);
  set(R(kVolumeVehicle), kVolumeTriMesh, VehicleMesh);
  set(R(kVolumeVehicle), kVolumeHull, VehicleHull);
  set(R(kVolumeVehicle), kVolumeCompound, VehicleCompound);
  set(R(kVolumeVehicle), kVolumeTraffic, VehicleTraffic);
  set(R(kVolumeVehicle), kVolumeSmashPart, VehicleSmashPart);

  set(R(kVolumeSphereSet), kVolumeVehicle, SpheresVehicle);
  set(R(kVolumeSphereSet), kVolumeSphereSet, PairSphereSetSphereSet);
  set(R(kVolumeSphereSet), kVolumeCylinderSet, PairSphereSetCylinderSet);
  set(R(kVolumeSphereSet), kVolumeTriMesh, SpheresMesh);
  set(R(kVolumeSphereSet), kVolumeCompound, PairSphereSetCompound);
  set(R(kVolumeSphereSet), kVolumeTraffic, SpheresTraffic);
  set(R(kVolumeSphereSet), kVolumeSmashPart, PairSphereSetSmashPart);

  set(R(kVolumeCylinderSet), kVolumeVehicle, CapsulesVehicle);
  set(R(kVolumeCylinderSet), kVolumeSphereSet, PairCylinderSetSphereSet);
  set(R(kVolumeCylinderSet), kVolumeCompound, CapsulesCompound);
  set(R(kVolumeCylinderSet), kVolumeTraffic, CapsulesTraffic);
  set(R(kVolumeCylinderSet), kVolumeSmashPart, PairCylinderSetSmashPart);

  set(R(kVolumeTriMesh), kVolumeVehicle, MeshVehicle);
  set(R(kVolumeTriMesh), kVolumeSphereSet, MeshSpheres);
  set(R(kVolumeTriMesh), kVolumeCompound, MeshCompound);
  set(R(kVolumeTriMesh), kVolumeTraffic, MeshTraffic);
  set(R(kVolumeTriMesh), kVolumeSmashPart, MeshSmashPart);

  set(R(kVolumeHull), kVolumeVehicle, HullVehicle);
  set(R(kVolumeHull), kVolumeCompound, PairHullCompound);
  set(R(kVolumeHull), kVolumeTraffic, HullTraffic);
  set(R(kVolumeHull), kVolumeSmashPart, PairHullSmashPart);

  set(R(kVolumeCompound), kVolumeVehicle, CompoundVehicle);
  set(R(kVolumeCompound), kVolumeSphereSet, PairCompoundSphereSet);
  set(R(kVolumeCompound), kVolumeCylinderSet, CompoundCapsules);
  set(R(kVolumeCompound), kVolumeTriMesh, CompoundMesh);
  set(R(kVolumeCompound), kVolumeHull, PairCompoundHull);
  set(R(kVolumeCompound), kVolumeCompound, PairCompoundCompound);
  set(R(kVolumeCompound), kVolumeTraffic, CompoundTraffic);
  set(R(kVolumeCompound), kVolumeSmashPart, PairCompoundSmashPart);

  set(R(kVolumeTraffic), kVolumeVehicle, TrafficVehicle);
  set(R(kVolumeTraffic), kVolumeSphereSet, TrafficSpheres);
  set(R(kVolumeTraffic), kVolumeCylinderSet, TrafficCapsules);
  set(R(kVolumeTraffic), kVolumeTriMesh, TrafficMesh);
  set(R(kVolumeTraffic), kVolumeHull, TrafficHull);
  set(R(kVolumeTraffic), kVolumeCompound, TrafficCompound);
  set(R(kVolumeTraffic), kVolumeTraffic, TrafficTraffic);
  set(R(kVolumeTraffic), kVolumeSmashPart, TrafficSmashPart);

  set(R(kVolumeSmashPart), kVolumeVehicle, SmashPartVehicle);
  set(R(kVolumeSmashPart), kVolumeSphereSet, PairSmashPartSphereSet);
  set(R(kVolumeSmashPart), kVolumeCylinderSet, SmashPartCapsules);
  set(R(kVolumeSmashPart), kVolumeTriMesh, SmashPartMesh);
  set(R(kVolumeSmashPart), kVolumeCompound, PairSmashPartCompound);
  set(R(kVolumeSmashPart), kVolumeTraffic, SmashPartTraffic);
  set(R(kVolumeSmashPart), kVolumeSmashPart, PairSmashPartSmashPart);
  return t;
}

// An entity without a body counts as not awake, so it does not search for contacts unless it
// reports being moved while frozen.
bool IsAwake(const SimEntity& entity) {
  const cPhysicsBody* body = entity.GetBody();
  return body != nullptr && !body->IsFrozen();
}

// A frozen body moved by its owner: an awake entity tests it from its own
// side, so it looks only for frozen ones.
bool IsMovedFrozen(const SimEntity& entity) { return !IsAwake(entity) && entity.IsMovedWhileFrozen(); }

// Takes one entity through the three stages. Entities that are not live, have no volume, or are at
// rest and not moved by their owner leave early.
void CollideDynamicEntity(SimEntity& a, void*) {
  if (a.GetLifeState() != SimEntity::kLifeLive) return;
  const bool moved = IsMovedFrozen(a);
  if (!moved && !IsAwake(a)) return;
  CollisionVolume* volume = a.GetCollisionVolume();
  if (volume == nullptr) return;
  const ShapePairTable& table = GetShapePairTable();
  // A moved frozen entity skips the moving meshes and the level, and so does a volume with
  // collisions disabled. Both still go on to the grid walk below.
  if (!moved && volume->IsCollisionDisabled() == 0) {
    // A null routine means this kind has no test in this row; a traffic vehicle, for example, has
    // a level routine but none here.
    if (ContactPairFunction routine = table.Get(ShapePairTable::kCollidingRow, volume->mType)) {
      const int32_t made = routine(volume, nullptr);
      gContacts += made;
      if (made > 0) NoteFirstContact(static_cast<int32_t>(volume->mType), kMovingMeshKind);
    }
    if (ContactPairFunction routine = table.Get(ShapePairTable::kLevelRow, volume->mType)) {
      const int32_t made = routine(volume, nullptr);
      gContacts += made;
      if (made > 0) {
        NoteFirstContact(static_cast<int32_t>(volume->mType), kLevelKind);
        // Told once per level test with the whole batch already made, not once per contact.
        a.OnContacts();
      }
    }
  }
  WorldGrid* grid = GetWorldGrid();
  // An entity that is not filed in the grid has no neighbours to look up, so it ends with its
  // level contacts.
  if (a.mpGridNode != nullptr && grid != nullptr) {
    // The row is fixed for the whole walk from the volume's kind, for example kind 5 gives row 7.
    // CollideGridPair fetches the volume again but trusts this row, so an entity's volume must not
    // change kind during the walk.
    PairContext context{&a, ShapePairTable::kPairRowBase + static_cast<int32_t>(volume->mType)};
    CollideWithGridNeighbours(*grid, a.mpGridNode, context);
  }
}

}  // namespace

const ShapePairTable& GetShapePairTable() {
  // Built on the first call and constant afterwards, so the returned reference stays valid and
  // later calls cost only a lookup.
  static const ShapePairTable table = BuildTable();
  return table;
}

int32_t GetBroadphasePairTests() { return gPairTests; }

void CollideObjectsWithWorld() {
  gPairTests = 0;
  gContacts = 0;
  // The pools are reset before the client is looked up, so contacts of the previous substep are
  // dropped even when no client is installed.
  VehicleContact::ResetPool();
  BodyContact::ResetPool();
  cSimWorldClient* client = GetSimWorldClient();
  if (client == nullptr) return;
  // Has to come before the visit, or it would wipe the contacts the visit has just made.
  client->ClearContactsPass();
  client->VisitPhysicalDynamic(&CollideDynamicEntity, nullptr);
}

// Visits the cells the record covers and hands on each record found there once. A record without a
// range is in no cell and yields nothing.
void CollideWithGridNeighbours(WorldGrid& grid, GridRecord* record, PairContext& context) {
  if (record == nullptr || !record->HasRange()) return;
  // A fresh number per walk marks the records already met, which saves clearing flags afterwards.
  // Two entities that share four cells are met in the first and skipped in the other three.
  const uint32_t stamp = grid.NextStamp();
  // Stamping the searcher first makes the walk skip it in its own cells.
  record->mStamp = stamp;
  const GridCellRange range = record->mRange;
  // Both ends are included: x from 3 to 4 and z from 7 to 7 visits two cells.
  for (int32_t z = range.z0; z <= range.z1; ++z)
    for (int32_t x = range.x0; x <= range.x1; ++x)
      for (GridNode* node = grid.GetCell(x, z); node != nullptr; node = node->mpNextInCell) {
        GridRecord* other = node->mpRecord;
        if (other == nullptr || other->mStamp == stamp) continue;
        other->mStamp = stamp;
        if (other->mpEntity != nullptr) CollideGridPair(context, *other->mpEntity);
      }
}

// Decides whether this side tests the pair, then runs the routine. An awake searcher always tests
// a resting neighbour, since that one does not search for itself.
void CollideGridPair(PairContext& context, SimEntity& other) {
  SimEntity& a = *context.mpEntity;
  if (&other == &a || other.GetLifeState() != SimEntity::kLifeLive) return;
  CollisionVolume* b = other.GetCollisionVolume();
  CollisionVolume* volume = a.GetCollisionVolume();
  if (b == nullptr || volume == nullptr) return;
  // Two awake entities meet once: from the one filed first.
  const bool filedFirst = other.mpGridNode != nullptr && a.mpGridNode != nullptr && other.mpGridNode < a.mpGridNode;
  // "First" means the lower record address, which gives both sides the same answer. With records
  // at 100 and 200, the entity at 100 tests and the one at 200 returns here.
  if (IsAwake(other) && filedFirst) return;
  // A moved frozen entity leaves awake ones to find it, and meets another
  // moved one once.
  if (!IsAwake(a) && (IsAwake(other) || (IsMovedFrozen(other) && filedFirst))) return;
  ContactPairFunction routine = GetShapePairTable().Get(context.mRow, b->mType);
  // The lookup and the box test come before the count, so GetBroadphasePairTests leaves out pairs
  // without a routine and pairs whose boxes are apart.
  if (routine == nullptr || !volume->mBounds.Intersects(b->mBounds)) return;
  ++gPairTests;
  const int32_t made = routine(volume, b);
  gContacts += made;
  if (made > 0) {
    NoteFirstContact(static_cast<int32_t>(volume->mType), static_cast<int32_t>(b->mType));
    // Both entities are told, because the other side will return early or not search at all and
    // would otherwise not hear of the contact.
    a.OnContacts();
    other.OnContacts();
  }
}
