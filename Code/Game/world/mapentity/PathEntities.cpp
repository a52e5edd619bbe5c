// Path movers, spawn path nodes, path groups and the traffic path list.
#include "world/mapentity/PathEntities.h"

#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "Kiln/DebugOutput.h"
#include "render/model/Model.h"
#include "world/ModelEntity.h"
#include "world/ObjectList.h"
#include "world/Path.h"
#include "world/PathFollower.h"
#include "world/mapentity/MapEntityServices.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 2.0f * kPi;
// The square of 0.001 radians, compared with a squared length so that no root is needed.
constexpr float kAngleChangeSquared = 1e-6f;
// The time step given to MoveTo when a mover is brought to rest.
constexpr float kRestStep = 0.1f;
// Longest chain a walk follows; a longer one is cut with a message.
constexpr int32_t kMaxChain = Path::kMaxNodes;

// Head of a list linked through mpNextGroup, newest group first. The list does not own the groups,
// so each one must unlink itself before it goes.
cPathGroupEntity* gpGroupHead = nullptr;
int32_t gGroupCount = 0;

// Shared by all movers, so the message about a bad path time appears once and not every substep.
bool gStillSaid = false;

// Gives null both for an unknown id and for an entity of another kind, which is what ends a chain
// walk.
cMoverPathNode* AsNodeOf(uint32_t id, bool spawnNodes) {
  cMapEntity* entity = cMapEntity::FindById(id);
  if (entity == nullptr) return nullptr;
  return spawnNodes ? static_cast<cMoverPathNode*>(entity->AsSpawnPathNode()) : entity->AsMoverPathNode();
}

int32_t IndexOf(const std::vector<uint32_t>& ids, uint32_t id) {
  for (size_t i = 0; i < ids.size(); ++i) {
    if (ids[i] == id) return static_cast<int32_t>(i);
  }
  return -1;
}

bool Finite(float value) { return std::isfinite(value); }

// Looks for a model that may already be deleted. mpWanted is only compared, never followed, and
// the id is read from the listed entity. The id test also rejects a new entity that happens to
// reuse the old address.
struct VisitContext {
  const Entity* mpWanted;
  uint32_t mId;
  bool mbFound;
};

void FindListed(Entity* entity, void* context) {
  auto* find = static_cast<VisitContext*>(context);
  if (entity == find->mpWanted && entity->GetId() == find->mId) find->mbFound = true;
}

// What rides on a mover's model: dynamic objects over it, inside its
// bounding radius across and at most that radius above its origin.
struct Riding {
  cVector3 mOrigin;
  float mRadius;
  int32_t mCount;
};

void CountRiding(Entity* entity, void* context) {
  auto* riding = static_cast<Riding*>(context);
  const cVector3& at = entity->GetPosition();
  const float dx = at.x - riding->mOrigin.x;
  const float dz = at.z - riding->mOrigin.z;
  const float above = at.y - riding->mOrigin.y;
  // With a radius of 3, an object 2 across in x and 1 in z passes the flat test (5 against 9), but
  // at 4 above the origin it is not counted.
  if (dx * dx + dz * dz <= riding->mRadius * riding->mRadius && above >= 0.0f && above <= riding->mRadius) {
    ++riding->mCount;
  }
}

// The model's bounding radius in world units (0 without a model).
float ModelRadius(const ModelEntity& model) {
  const ModelInstance* instance = model.GetInstance();
  if (instance == nullptr || instance->mpModel == nullptr) return 0.0f;
  return instance->mpModel->GetBoundingRadius() * instance->mpModel->GetCoordinateScale();
}

}  // namespace

// Works in two passes: the first collects node ids, the second fills a path of exactly that size.
// Returns null if the first id names no node of the wanted kind or memory runs out. The caller
// owns the path.
Path* BuildNodeChainPath(uint32_t firstNode, bool spawnNodes, bool unwrapAngles) {
  std::vector<uint32_t> ids;
  int32_t loop = -1;
  for (uint32_t id = firstNode; AsNodeOf(id, spawnNodes) != nullptr;) {
    const int32_t seen = IndexOf(ids, id);
    // A repeated id closes a loop back to where it was first seen: A, B, C and then B again gives
    // three nodes and a loop index of 1. This test comes before the length test, so a loop of
    // exactly kMaxChain nodes is closed and not cut.
    if (seen >= 0) {
      loop = seen;
      break;
    }
    if (static_cast<int32_t>(ids.size()) >= kMaxChain) {
      DebugPrintf("Map entities: a node chain runs past %d nodes; cut there\n", kMaxChain);
      break;
    }
    ids.push_back(id);
    id = AsNodeOf(id, spawnNodes)->GetPayload().mNext;
  }
  if (ids.empty()) return nullptr;
  Path* path = new (std::nothrow) Path(static_cast<int32_t>(ids.size()), loop);
  if (path == nullptr) return nullptr;
  // The first node is compared with zero, so a first angle of 350° is stored as -10°.
  float previous[3] = {0.0f, 0.0f, 0.0f};
  for (size_t i = 0; i < ids.size(); ++i) {
    const cMoverPathNode::Payload& node = AsNodeOf(ids[i], spawnNodes)->GetPayload();
    const auto index = static_cast<int32_t>(i);
    path->SetNode(index, node.mPosition, node.mTension, node.mContinuity, node.mBias, 1.0f);
    if (!unwrapAngles) continue;
    float angles[3] = {node.mAngles.x, node.mAngles.y, node.mAngles.z};
    for (int32_t j = 0; j < 3; ++j) {
      // One correction: 350° after 10° turns through 20°, not 340°.
      if (std::fabs(angles[j] - previous[j]) > kPi) angles[j] += previous[j] > angles[j] ? kTwoPi : -kTwoPi;
      path->SetNodeAttribute(index, j + 1, angles[j]);
      // Keeps the corrected angle, so corrections carry along the chain: after 10°, 350° becomes
      // -10°, and a following 340° becomes -20°.
      previous[j] = angles[j];
    }
  }
  if (unwrapAngles) {
    // Angles are blended in a straight line between nodes, which is why they had to be unwrapped
    // first. Slots 1 to 3 are the ones UpdatePosition reads back.
    for (int32_t j = 1; j <= 3; ++j) path->SetAttributeMode(j, Path::kModeLinear);
  }
  path->Build();
  return path;
}

// ---- Path mover ----

cPathMoverEntity::~cPathMoverEntity() { FreePath(); }

// The follower goes first because it points at the path.
void cPathMoverEntity::FreePath() {
  delete mpFollower;
  mpFollower = nullptr;
  delete mpPath;
  mpPath = nullptr;
}

// Outside a restart only the pointer and the id are dropped; the model itself is not touched.
void cPathMoverEntity::ForgetModel() {
  if (mpModel != nullptr && GetMapEntityServices().IsRestarting()) {
    // The unload before a restart has usually deleted it with the level's
    // other entities: only one still listed is touched.
    VisitContext find{mpModel, mModelId, false};
    ObjectList::Visit(ObjectList::kRender, &FindListed, &find);
    DebugPrintf("Map entities: mover %08x's model %s at the restart\n", GetId(),
                find.mbFound ? "still listed" : "already gone");
    if (find.mbFound && mpModel->IsLive()) mpModel->Kill();
  }
  mpModel = nullptr;
  mModelId = 0;
}

void cPathMoverEntity::Reset() {
  cMapEntity::Reset();
  ForgetModel();
  FreePath();
}

void cPathMoverEntity::BuildPath() {
  FreePath();
  mpPath = BuildNodeChainPath(mData.mFirstNode, false, true);
  mpFollower = new (std::nothrow) PathFollower(1.0f);
  // A chain too short to build leaves the follower without a path: it stays
  // put.
  if (mpFollower != nullptr && mpPath != nullptr && mpPath->IsUsable()) mpFollower->SetPath(mpPath);
  // A payload direction of 1 runs the path backwards. Both 0 and 2 start forwards, and 2 turns
  // round at each end.
  mInitialDirection = mData.mDirection == 1 ? 1 : 0;
  mDirection = mInitialDirection;
  // Makes the next UpdatePosition jump to the starting end for the current direction.
  mbRewindPending = 1;
}

void cPathMoverEntity::Initialise() {
  cMapEntity::Initialise();
  mAngles = cVector3(0.0f, 0.0f, 0.0f);
  mOrientation = kMatrix33Identity;
  BuildPath();
  // A zero step places the mover at its starting end, so the model below is loaded at the right
  // position and orientation.
  UpdatePosition(0.0f, false);
  ForgetModel();
  if (mData.mModel[0] != '\0') {
    char name[sizeof(mData.mModel) + 1] = {};
    std::memcpy(name, mData.mModel, sizeof(mData.mModel));
    mpModel = new (std::nothrow) ModelEntity();
    if (mpModel != nullptr) {
      mpModel->Load(name, mPosition, mOrientation);
      mModelId = mpModel->GetId();
    }
  }
  if (mData.mStartAtInitialise != 0) Start();
}

void cPathMoverEntity::Start() {
  SendPair(mData.mStarted);
  SetUpdating(true);
}

// Leaves the follower where it is, so a later Start goes on from there unless the path had been
// finished.
void cPathMoverEntity::Stop() {
  DebugTrace("Map entities: mover %08x stopped at (%.1f, %.1f, %.1f)\n", GetId(), static_cast<double>(mPosition.x),
             static_cast<double>(mPosition.y), static_cast<double>(mPosition.z));
  SendPair(mData.mStopped);
  SetUpdating(false);
  if (mpModel != nullptr) {
    // Twice at the same pose: the model comes to rest with no velocity.
    mpModel->MoveTo(mPosition, mOrientation, kRestStep);
    mpModel->MoveTo(mPosition, mOrientation, kRestStep);
  }
}

// Advances the follower, handles the end of the path, then copies the pose to the model. A dt of 0
// only refreshes the pose. RestoreState sets skipRewind so that the place it has just set is kept.
void cPathMoverEntity::UpdatePosition(float dt, bool skipRewind) {
  if (mpFollower == nullptr) return;
  PathFollower& follower = *mpFollower;
  // A follower that finished in an earlier step is put back at its starting end here. This is how
  // a one-way mover that does not stop begins its path again.
  if (!skipRewind && (follower.IsFinished() || mbRewindPending != 0)) {
    follower.JumpTo(mDirection);
    mbRewindPending = 0;
  }
  if (dt != 0.0f) {
    // Written as a negated comparison so that a time that is not a number is caught too.
    if (!(mData.mSeconds > 0.0f) || !Finite(mData.mSeconds)) {
      if (!gStillSaid) {
        DebugPrintf("Map entities: a path mover's time for its path is not above 0; it stays still\n");
        gStillSaid = true;
      }
    } else {
      // The step is a share of the path time: 0.5 seconds of a 10 second path gives 0.05, or -0.05
      // when running backwards.
      float step = dt / mData.mSeconds;
      if (mDirection == 1) step = -step;
      const float excess = follower.Advance(step);
      if (follower.IsFinished()) {
        LogTurn();
        if (mData.mDirection == 2) {
          mDirection = mDirection == 0 ? 1 : 0;
          // The jump comes before a possible Stop, so a mover that halts at this end is already
          // set for the way back when it is started again.
          follower.JumpTo(mDirection);
          // Carries the overshoot into the way back.
          if (mData.mStopAtEnd == 0) {
            follower.Advance(-excess);
          } else {
            Stop();
          }
        } else if (mData.mStopAtEnd != 0) {
          Stop();
        }
      }
    }
  }
  if (follower.GetPath() != nullptr) {
    follower.GetPosition(&mPosition);
    const cVector3 angles(follower.GetAttribute(1), follower.GetAttribute(2), follower.GetAttribute(3));
    const cVector3 change = angles - mAngles;
    // The change is measured from the angles last built into the matrix, not from the last step,
    // so a very slow turn adds up until it passes the limit.
    if (change.x * change.x + change.y * change.y + change.z * change.z > kAngleChangeSquared) {
      MakeMapEntityOrientation(mOrientation, angles.x, angles.y, angles.z);
      mAngles = angles;
    }
  }
  if (mpModel != nullptr) mpModel->MoveTo(mPosition, mOrientation, dt);
}

int32_t cPathMoverEntity::CountRidingObjects() const {
  if (mpModel == nullptr) return 0;
  Riding riding{mPosition, ModelRadius(*mpModel), 0};
  // Also covers a mover whose model did not load, for which the radius is 0.
  if (!(riding.mRadius > 0.0f)) return 0;
  ObjectList::Visit(ObjectList::kPhysicalDynamic, &CountRiding, &riding);
  return riding.mCount;
}

void cPathMoverEntity::LogTurn() const {
  DebugTrace("Map entities: mover %08x at the end of its path (%.1f, %.1f, %.1f) carrying %d objects\n", GetId(),
             static_cast<double>(mPosition.x), static_cast<double>(mPosition.y), static_cast<double>(mPosition.z),
             CountRidingObjects());
}

void cPathMoverEntity::Update(float dt) {
  cMapEntity::Update(dt);
  UpdatePosition(dt, false);
}

void cPathMoverEntity::HandleMessage(uint32_t message) {
  switch (message) {
    case kMapEntityActivate:
      // The IsUpdating tests keep a repeated activate or deactivate from sending mStarted or
      // mStopped again.
      if (!IsUpdating()) Start();
      return;
    case kMapEntityDeactivate:
      if (IsUpdating()) Stop();
      return;
    case kMapEntityReset:
      // A reset halts the mover without sending mStopped, but mStarted goes out again below if it
      // starts by itself.
      SetUpdating(false);
      mDirection = mInitialDirection;
      mbRewindPending = 1;
      UpdatePosition(0.0f, false);
      DebugTrace("Map entities: mover %08x back at the start of its path (%.1f, %.1f, %.1f)\n", GetId(),
                 static_cast<double>(mPosition.x), static_cast<double>(mPosition.y), static_cast<double>(mPosition.z));
      if (mData.mStartAtInitialise != 0) Start();
      return;
    default: return;
  }
}

void cPathMoverEntity::Deactivate() {
  cMapEntity::Deactivate();
  ForgetModel();
  FreePath();
}

void cPathMoverEntity::SaveState(MoverSaveRecord* record) const {
  // Clears the whole record first, so bytes that no field assignment touches are zero.
  std::memset(record, 0, sizeof(*record));
  record->mId = GetId();
  record->mbUpdating = IsUpdating() ? 1 : 0;
  record->mDirection = static_cast<uint8_t>(mDirection);
  // Measured from the start of the path whichever way the mover is going; RestoreState relies on
  // this.
  record->mDistance = mpFollower != nullptr ? mpFollower->GetParamFromStart() : 0.0f;
  DebugTrace("Map entities: mover %08x saved its state (%s, direction %u, %.2f along its path)\n", GetId(),
             record->mbUpdating != 0 ? "moving" : "still", unsigned(record->mDirection), double(record->mDistance));
}

// Both checks come before any change, so a refused record leaves the mover as it was.
bool cPathMoverEntity::RestoreState(const MoverSaveRecord& record) {
  if (record.mId != GetId()) {
    DebugPrintf("Map entities: a mover record of %08x offered to %08x; refused\n", record.mId, GetId());
    return false;
  }
  if (!Finite(record.mDistance)) {
    DebugPrintf("Map entities: a mover record with a distance that is not a number; refused\n");
    return false;
  }
  // Sets the flag directly instead of calling Start or Stop, so loading a saved state sends no
  // messages.
  SetUpdating(record.mbUpdating != 0);
  if (mpFollower == nullptr) return true;
  // Goes to the start even for a mover running backwards, because the saved distance counts from
  // there.
  mpFollower->JumpTo(0);
  mDirection = record.mDirection != 0 ? 1 : 0;
  float distance = record.mDistance;
  const float total = mpFollower->GetPath() != nullptr ? mpFollower->GetPath()->GetTotalParamLength() : 0.0f;
  // Keeps the distance on the present path: with a length of 4, a saved 9.5 becomes 4 and a saved
  // -1 becomes 0. Without a path the length is 0.
  if (distance < 0.0f) distance = 0.0f;
  if (distance > total) distance = total;
  mpFollower->Advance(distance);
  mbRewindPending = 0;
  UpdatePosition(0.0f, true);
  return true;
}

// ---- Path groups ----

void cPathGroupNode::Reset() {
  cMapEntity::Reset();
  mPosition = mData.mPosition;
  if (mData.mPlaceOnGround != 0) PlaceOnGround(mPosition, 0.0f);
  mAttribute4 = mData.mAttribute4 > 0.0f ? mData.mAttribute4 : kNoLimit;
}

cPathGroupEntity::~cPathGroupEntity() {
  Unlink();
  FreePaths();
}

void cPathGroupEntity::FreePaths() {
  // An entry may be null where a route could not be built; deleting null does nothing.
  for (int32_t i = 0; i < mPathCount; ++i) delete mpPaths[i];
  delete[] mpPaths;
  mpPaths = nullptr;
  mPathCount = 0;
}

void cPathGroupEntity::Unlink() {
  if (!mbListed) return;
  TrafficPathList::Remove(this);
  mbListed = false;
}

// Null means either an index out of range or a route that could not be built, so callers must test
// it.
const Path* cPathGroupEntity::GetPath(int32_t index) const {
  return index >= 0 && index < mPathCount ? mpPaths[index] : nullptr;
}

namespace {

cPathGroupNode* GroupNode(uint32_t id) {
  cMapEntity* entity = cMapEntity::FindById(id);
  return entity != nullptr ? entity->AsPathGroupNode() : nullptr;
}

// 1 + one route for every branch point reachable: each node is walked once,
// whatever the order of the walks.
int32_t CountRoutes(uint32_t first) {
  // Shared by all the walks, so a walk stops where it joins an earlier one, and loops end. If A
  // leads to B and C, and B branches to D which rejoins at C, the walks from A and D give 2
  // routes.
  std::vector<uint32_t> visited;
  std::vector<uint32_t> starts{first};
  int32_t routes = 0;
  while (!starts.empty()) {
    uint32_t id = starts.back();
    starts.pop_back();
    // Counted before the node is looked up, so the result is at least 1 even when the first id
    // names no node.
    ++routes;
    for (cPathGroupNode* node = GroupNode(id); node != nullptr; node = GroupNode(id)) {
      if (IndexOf(visited, id) >= 0) break;
      visited.push_back(id);
      const uint32_t branch = node->GetPayload().mBranch;
      // Uses the same test for a branch point as BuildRoute, which spends one bit of the route
      // number on each.
      if (branch != 0 && cMapEntity::FindById(branch) != nullptr) starts.push_back(branch);
      id = node->GetPayload().mNext;
    }
  }
  return routes;
}

}  // namespace

// The route number is read as one bit per branch point met, lowest first. Route 0 follows mNext
// all the way; route 2, binary 10, follows mNext at the first branch point and mBranch at the
// second. The caller owns the result, which is null if there is no first node or no memory.
Path* cPathGroupEntity::BuildRoute(int32_t route) {
  std::vector<uint32_t> ids;
  int32_t loop = -1;
  uint32_t bits = static_cast<uint32_t>(route);
  for (uint32_t id = mFirstNode; GroupNode(id) != nullptr;) {
    const int32_t seen = IndexOf(ids, id);
    if (seen >= 0) {
      loop = seen;
      break;
    }
    if (static_cast<int32_t>(ids.size()) >= kMaxChain) break;
    ids.push_back(id);
    const cPathGroupNode::Payload& node = GroupNode(id)->GetPayload();
    // A branch id naming no entity is no branch point and takes no bit.
    if (node.mBranch != 0 && FindById(node.mBranch) != nullptr) {
      id = (bits & 1u) != 0 ? node.mBranch : node.mNext;
      bits >>= 1;
    } else {
      id = node.mNext;
    }
  }
  if (ids.empty()) return nullptr;
  Path* path = new (std::nothrow) Path(static_cast<int32_t>(ids.size()), loop);
  if (path == nullptr) return nullptr;
  for (size_t i = 0; i < ids.size(); ++i) {
    cPathGroupNode* node = GroupNode(ids[i]);
    const cPathGroupNode::Payload& data = node->GetPayload();
    cVector3 position;
    // Takes the node's own position, which may have been dropped to the ground, and not the one in
    // the payload.
    node->GetPosition(position);
    const auto index = static_cast<int32_t>(i);
    path->SetNode(index, position, data.mTension, data.mContinuity, data.mBias, 1.0f);
    path->SetNodeAttribute(index, 0, data.mAttribute0);
    path->SetNodeAttribute(index, 1, data.mAttribute1);
    path->SetNodeAttribute(index, 2, data.mAttribute2 != 0 ? 1.0f : 0.0f);
    path->SetNodeAttribute(index, 3, data.mAttribute3 != 0 ? 1.0f : 0.0f);
    path->SetNodeAttribute(index, 4, node->GetAttribute4());
  }
  path->SetAttributeMode(0, Path::kModeLinear);
  path->SetAttributeMode(1, Path::kModeLinear);
  // The two flags and the fourth attribute change in steps, so a flag never reads as something
  // between 0 and 1.
  for (int32_t j = 2; j <= 4; ++j) path->SetAttributeMode(j, Path::kModeStep);
  path->Build();
  return path;
}

void cPathGroupEntity::Initialise() {
  cMapEntity::Initialise();
  // Needed when a group is initialised again: pushing one that is still listed would make it point
  // at itself and the list would never end.
  Unlink();
  FreePaths();
  int32_t count = CountRoutes(mFirstNode);
  if (count > kMaxRoutes) {
    char name[12];
    DebugPrintf("Map entities: path group %s has %d routes; the first %d are built\n", GetEntityName(GetId(), name),
                count, kMaxRoutes);
    count = kMaxRoutes;
  }
  mpPaths = new (std::nothrow) Path*[static_cast<size_t>(count)];
  if (mpPaths == nullptr) return;
  mPathCount = count;
  for (int32_t i = 0; i < count; ++i) mpPaths[i] = BuildRoute(i);
  // Joins the list only after the routes are built, so whoever walks the list does not meet a
  // half-filled group. If the array could not be allocated, the group stays unlisted.
  TrafficPathList::Push(this);
  mbListed = true;
}

void cPathGroupEntity::Deactivate() {
  cMapEntity::Deactivate();
  Unlink();
  FreePaths();
}

int32_t TrafficPathList::Count() { return gGroupCount; }

// Index 0 is the group pushed last, so an index can mean another group after any Push or Remove.
cPathGroupEntity* TrafficPathList::GetAt(int32_t i) {
  if (i < 0) return nullptr;
  for (cPathGroupEntity* group = gpGroupHead; group != nullptr; group = group->mpNextGroup) {
    if (i-- == 0) return group;
  }
  return nullptr;
}

cPathGroupEntity* TrafficPathList::Find(uint32_t id) {
  for (cPathGroupEntity* group = gpGroupHead; group != nullptr; group = group->mpNextGroup) {
    if (group->GetId() == id) return group;
  }
  return nullptr;
}

void TrafficPathList::Push(cPathGroupEntity* group) {
  group->mpNextGroup = gpGroupHead;
  gpGroupHead = group;
  ++gGroupCount;
}

void TrafficPathList::Remove(cPathGroupEntity* group) {
  // Walks the links themselves and not the groups, so the head needs no special case. A group that
  // is not listed changes nothing, and the count stays right.
  for (cPathGroupEntity** link = &gpGroupHead; *link != nullptr; link = &(*link)->mpNextGroup) {
    if (*link == group) {
      *link = group->mpNextGroup;
      group->mpNextGroup = nullptr;
      --gGroupCount;
      return;
    }
  }
}
