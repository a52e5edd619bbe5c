// Recorders that stand in for the subsystems above the world objects (halo
// manager, draw list, point files, replay recorder, players, viewports,
// rope strips, session), installed together by HookScope for one test and
// removed when it ends. The world's sound is the game sound system itself
// (WorldSound.h).
#pragma once

#include <cctype>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "physics/body/cPhysicsBody.h"
#include "world/EntityReplayTable.h"
#include "world/SessionNotify.h"
#include "world/WorldHooks.h"

namespace world_fakes {

// Gives the one spelling used for paths and point names. The cast matters because tolower is
// undefined for negative char values.
inline std::string Lower(const std::string& text) {
  std::string out;
  for (char c : text) out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Every halo made, with the settings it was made with, and which are
// registered with the halo manager now.
class HaloRecorder : public HaloHooks {
 public:
  struct Halo {
    HaloDesc mDesc;
    bool mbRegistered = false;
    bool mbDeleted = false;
    cVector3 mMoved{0.0f, 0.0f, 0.0f};
  };
  // The handle is the address of the record in disguise, to be read only through Of and never as a
  // real cHalo. mHalos is a deque because adding at its end leaves earlier records where they are,
  // so old handles stay valid.
  cHalo* CreateHalo(const HaloDesc& desc) override {
    mHalos.push_back(Halo{desc});
    return reinterpret_cast<cHalo*>(&mHalos.back());
  }
  // Marks the record and keeps it, so a test can look at a halo after its deletion. The registered
  // flag is untouched: a halo deleted without RemoveHalo still shows up in Registered.
  void DeleteHalo(cHalo* halo) override { Of(halo).mbDeleted = true; }
  void AddHalo(cHalo* halo) override {
    Of(halo).mbRegistered = true;
    // Counts calls, not halos, so adding the same halo twice gives 2 here but 1 in Registered.
    ++mAdds;
  }
  void RemoveHalo(cHalo* halo) override {
    Of(halo).mbRegistered = false;
    ++mRemoves;
  }
  // Offsets add up: moves of (1, 0, 0) and (2, 0, 0) leave mMoved at (3, 0, 0).
  void MoveHalo(cHalo* halo, const cVector3& offset) override { Of(halo).mMoved += offset; }
  static Halo& Of(cHalo* halo) { return *reinterpret_cast<Halo*>(halo); }
  int Registered() const {
    int n = 0;
    for (const Halo& h : mHalos) n += h.mbRegistered ? 1 : 0;
    return n;
  }

  std::deque<Halo> mHalos;
  int mAdds = 0;
  int mRemoves = 0;
};

// Holds the instances listed now. As a set it ignores a second Add and the Remove of an instance
// that is not listed.
class DrawListRecorder : public DrawListHooks {
 public:
  void Add(ModelInstance* instance) override { mListed.insert(instance); }
  void Remove(ModelInstance* instance) override { mListed.erase(instance); }
  bool Contains(const ModelInstance* instance) override {
    // The set's key is a pointer to non-const, hence the cast; the instance is not changed.
    return mListed.count(const_cast<ModelInstance*>(instance)) > 0;
  }
  std::set<ModelInstance*> mListed;
};

// Point files held in memory by path; names found without regard to case.
class PointFiles : public PointFileHooks {
 public:
  class Points : public PointSet {
   public:
    // Put has already lowered the stored names, so only the name asked for is converted. The
    // result points into this set and is good until Free; an unknown name gives null.
    const cVector3* FindPoint(const char* name) const override {
      for (const auto& [key, position] : mPoints)
        if (key == Lower(name)) return &position;
      return nullptr;
    }
    std::vector<std::pair<std::string, cVector3>> mPoints;
  };

  // Replaces the whole file. Paths that differ in case are the same file, but slashes are not
  // unified, so the path must use the separators the loader asks with.
  void Put(const std::string& path, const std::vector<std::pair<std::string, cVector3>>& points) {
    auto& file = mFiles[Lower(path)];
    file.clear();
    for (const auto& [name, position] : points) file.emplace_back(Lower(name), position);
  }
  PointSet* Load(const char* path) override {
    // Counts attempts, failed ones included.
    ++mLoads;
    auto found = mFiles.find(Lower(path));
    // A file put without points counts as missing.
    if (found == mFiles.end() || found->second.empty()) return nullptr;
    Points* points = new Points;
    // Each load hands out its own copy, so a later Put or a cleared mFiles does not change a set
    // already in use.
    points->mPoints = found->second;
    ++mLive;
    return points;
  }
  void Free(PointSet* points) override {
    --mLive;
    delete points;
  }

  std::map<std::string, std::vector<std::pair<std::string, cVector3>>> mFiles;
  int mLoads = 0;
  // Sets handed out and not yet freed. Back at 0 means that each successful Load was matched by a
  // Free.
  int mLive = 0;
};

// A recorder of one segment: record memory from an arena, ten segment
// slots per channel, and the objects it was asked to update (recording or
// playing them back when a test switches it on).
class ReplayFake : public ReplayHooks, public EntityReplayTable {
 public:
  static constexpr int kChannels = 64;

  int32_t GetMode() override { return mMode; }
  bool IsEnabled() override { return mbEnabled; }
  void UpdateObject(Entity* entity) override { mUpdated.push_back(entity); }
  void ForgetObject(Entity* entity) override { mForgotten.push_back(entity); }
  // Rounds up to whole blocks of 16 bytes: 20 bytes become (20 + 15) / 16 = 2 blocks. The memory
  // starts zeroed and stays at its address until the fake goes, since the deque does not move
  // earlier entries. mbFull lets a test play a recorder that has run out of memory.
  void* Alloc(int32_t bytes) override {
    if (mbFull || bytes <= 0) return nullptr;
    mArena.emplace_back(static_cast<size_t>(bytes + 15) / 16);
    return mArena.back().data();
  }
  void LogRemoval(Entity* entity) override { mRemovals.push_back(entity); }
  // Gives the channel's row of ten slots for the caller to read and write. Channels outside 0 to
  // 63 get null.
  void** GetSegmentSlots(int32_t channel) override {
    return channel >= 0 && channel < kChannels ? mSlots[channel] : nullptr;
  }
  int32_t GetCurrentSegment() override { return mSegment; }
  // Only adds up the requests; Alloc does not look at the total.
  void Reserve(int32_t bytes) override { mReserved += bytes; }

  // The alignment makes arena memory start on a 16-byte boundary, whatever is stored in it.
  struct alignas(16) Block {
    unsigned char mBytes[16];
  };
  // Mode and enabled flag are separate switches, and neither follows the other. A test sets both
  // as it needs them.
  int32_t mMode = kReplayLive;
  bool mbEnabled = false;
  bool mbFull = false;
  int32_t mSegment = 0;
  int32_t mReserved = 0;
  std::deque<std::vector<Block>> mArena;
  // All slots start as null.
  void* mSlots[kChannels][10] = {};
  std::vector<Entity*> mUpdated;
  std::vector<Entity*> mForgotten;
  std::vector<Entity*> mRemovals;

  // Pickups: the list as the recorder keeps it, and the replay clock.
  void AddObject(ReplayPickup* pickup) override { mPickups.insert(pickup); }
  void RemoveObject(ReplayPickup* pickup) override { mPickups.erase(pickup); }
  // Time stands still unless a test moves mClock.
  float GetClock() override { return mClock; }
  std::set<ReplayPickup*> mPickups;
  float mClock = 0.0f;
};

// Six player slots; the calls the world makes on them are written down.
class PlayerFake : public PlayerHooks {
 public:
  // What the world may ask about a player stands beside what it did to the player. A test sets the
  // first kind and reads the second.
  struct Slot {
    int32_t mController = kControllerNone;
    bool mbHuman = false;
    cPhysicsBody* mpVehicle = nullptr;
    bool mbHasPosition = false;
    cVector3 mPosition{0.0f, 0.0f, 0.0f};
    std::vector<const cPhysicsBody*> mRagdollBodies;
    bool mbAirborne = false;
    int mLandings = 0;
    std::vector<std::vector<int32_t>> mComboScores;  // kind, text, points
    // Stays at -1 until SetHitReaction writes it; afterwards it holds the latest value only.
    float mHitReaction = -1.0f;
    int mSmashCount = 0;
    bool mbCrashed = false;
    bool mbHasRider = false;
    cVector3 mRiderPosition{0.0f, 0.0f, 0.0f};
    int32_t mZFPoints = 0;
    int mBailMultipliers = 0;
    bool mbSpecialAnim = false;
    int32_t mStateWord = 0;
    int mBailPoseIntoPedestrian = 0;
  };

  // Sets the controller, the vehicle and the human flag, which is true only for a pad. The other
  // fields keep their values and can be set through the returned reference. The slot is not
  // checked here, so it must be from 0 to kMaxPlayers - 1.
  Slot& Add(int32_t slot, int32_t controller, cPhysicsBody* vehicle = nullptr) {
    Slot& s = mSlots[slot];
    s.mController = controller;
    s.mbHuman = controller == kControllerPad;
    s.mpVehicle = vehicle;
    return s;
  }
  int32_t GetControllerType(int32_t slot) override { return Valid(slot) ? mSlots[slot].mController : 0; }
  bool IsHuman(int32_t slot) override { return Valid(slot) && mSlots[slot].mbHuman; }
  cPhysicsBody* GetVehicleBody(int32_t slot) override { return Valid(slot) ? mSlots[slot].mpVehicle : nullptr; }
  // A position set by the test wins over the vehicle's, so a player can be placed without a body.
  // With neither, the result is false and the output is not written.
  bool GetVehiclePosition(int32_t slot, cVector3* position) override {
    if (!Valid(slot)) return false;
    const Slot& s = mSlots[slot];
    if (s.mbHasPosition) {
      *position = s.mPosition;
      return true;
    }
    if (s.mpVehicle == nullptr) return false;
    *position = s.mpVehicle->mPosition;
    return true;
  }
  // Compares addresses: only a body the test listed for this slot counts.
  bool OwnsRagdollBody(int32_t slot, const cPhysicsBody* body) override {
    if (!Valid(slot)) return false;
    for (const cPhysicsBody* b : mSlots[slot].mRagdollBodies)
      if (b == body) return true;
    return false;
  }
  bool IsAirborne(int32_t slot) override { return Valid(slot) && mSlots[slot].mbAirborne; }
  void LandOnDebris(int32_t slot) override {
    if (!Valid(slot)) return;
    ++mSlots[slot].mLandings;
    // Landing ends the flight, so the next IsAirborne gives false until a test sets the flag
    // again.
    mSlots[slot].mbAirborne = false;
  }
  void AddComboScore(int32_t slot, int32_t kind, int32_t text, int32_t points) override {
    if (Valid(slot)) mSlots[slot].mComboScores.push_back({kind, text, points});
  }
  void SetHitReaction(int32_t slot, float value) override {
    if (Valid(slot)) mSlots[slot].mHitReaction = value;
  }
  void AddSmashCount(int32_t slot) override {
    if (Valid(slot)) ++mSlots[slot].mSmashCount;
  }
  bool IsVehicleCrashed(int32_t slot) override { return Valid(slot) && mSlots[slot].mbCrashed; }
  // Needs mbHasRider; otherwise the output keeps what the caller had in it.
  bool GetRiderPosition(int32_t slot, cVector3* position) override {
    if (!Valid(slot) || !mSlots[slot].mbHasRider) return false;
    *position = mSlots[slot].mRiderPosition;
    return true;
  }
  void AddZFPoints(int32_t slot, int32_t points) override {
    if (Valid(slot)) mSlots[slot].mZFPoints += points;
  }
  void AddBailMultiplier(int32_t slot) override {
    if (Valid(slot)) ++mSlots[slot].mBailMultipliers;
  }
  bool IsRiderInSpecialAnimState(int32_t slot) override { return Valid(slot) && mSlots[slot].mbSpecialAnim; }
  int32_t GetStateWord(int32_t slot) override { return Valid(slot) ? mSlots[slot].mStateWord : 0; }
  void FireBailPoseIntoPedestrian(int32_t slot) override {
    if (Valid(slot)) ++mSlots[slot].mBailPoseIntoPedestrian;
  }
  // The guard of the hook methods: for a slot out of range the queries answer 0, false or null and
  // the recording calls do nothing.
  static bool Valid(int32_t slot) { return slot >= 0 && slot < kMaxPlayers; }

  Slot mSlots[kMaxPlayers];
};

// The number of viewports is the number of cameras a test has put in, so a fresh fake has none.
class ViewportFake : public ViewportHooks {
 public:
  int32_t GetViewportCount() override { return static_cast<int32_t>(mCameras.size()); }
  bool GetCamera(int32_t viewport, cVector3* eye, cVector3* forward) override {
    // For an index out of range neither output is written.
    if (viewport < 0 || viewport >= GetViewportCount()) return false;
    *eye = mCameras[static_cast<size_t>(viewport)].first;
    *forward = mCameras[static_cast<size_t>(viewport)].second;
    return true;
  }
  std::vector<std::pair<cVector3, cVector3>> mCameras;  // eye, forward
};

class StripRecorder : public RopeStripHooks {
 public:
  static constexpr size_t kCapacity = 5;
  void EnsureRenderer() override { mbRenderer = true; }
  // The room is checked before the insert. With five strips registered even a known strip is
  // turned down; below that, registering one twice succeeds and takes no second place.
  bool Register(StripPointArray* strip) override {
    if (mStrips.size() >= kCapacity) return false;
    mStrips.insert(strip);
    return true;
  }
  // Frees a place for another strip; an unknown strip changes nothing.
  void Unregister(StripPointArray* strip) override { mStrips.erase(strip); }
  bool mbRenderer = false;
  std::set<StripPointArray*> mStrips;
};

// Answers with plain fields that a test sets directly. Frame count and frame time do not advance
// by themselves.
class SessionFake : public SessionHooks {
 public:
  const SmasherDefs* GetSmasherDefs() override { return mpDefs; }
  // The pointer goes stale when a test assigns mLevel, so it should be fetched again after that.
  const char* GetLevelName() override { return mLevel.c_str(); }
  void CountSmashedObject() override { ++mSmashedCount; }
  int32_t GetInGameSubState() override { return mSubState; }
  uint32_t GetFrameCount() override { return mFrame; }
  float GetFrameTime() override { return mFrameTime; }
  int32_t mSubState = kInGameRunningState;
  uint32_t mFrame = 0;
  float mFrameTime = 0.0f;
  // Not owned: the definitions must outlive their use, and null stands until a test sets them.
  const SmasherDefs* mpDefs = nullptr;
  std::string mLevel = "Testlevel";
  int mSmashedCount = 0;
};

// Session events as they are sent.
struct EventLog {
  // The hook is a plain function with no object to write to, so the log is static. It is shared by
  // the whole program and outlives each HookScope.
  static std::vector<std::pair<int32_t, intptr_t>>& Events() {
    static std::vector<std::pair<int32_t, intptr_t>> events;
    return events;
  }
  static void Record(int32_t event, intptr_t value) { Events().emplace_back(event, value); }
  // Compares the event number only; the value sent with it is ignored.
  static int Count(int32_t event) {
    int n = 0;
    for (const auto& e : Events()) n += e.first == event ? 1 : 0;
    return n;
  }
};

// Every fake installed while it lives.
struct HookScope {
  // Installs pointers to the members below, so the scope must outlive the world objects that call
  // the hooks.
  HookScope() {
    SetHaloHooks(&mHalos);
    SetDrawListHooks(&mDrawList);
    SetPointFileHooks(&mPointFiles);
    SetReplayHooks(&mReplay);
    // The same fake serves as recorder and as table, so both see one state.
    SetEntityReplayTable(&mReplay);
    SetPlayerHooks(&mPlayers);
    SetViewportHooks(&mViewports);
    SetRopeStripHooks(&mStrips);
    SetSessionHooks(&mSession);
    // The log is static and may still hold the events of the test before.
    EventLog::Events().clear();
    mPreviousNotify = SetSessionNotifyHook(&EventLog::Record);
  }
  ~HookScope() {
    // Only the notify hook gets its previous value back. The others are set to null, so scopes are
    // meant to follow one another and not to nest.
    SetSessionNotifyHook(mPreviousNotify);
    SetHaloHooks(nullptr);
    SetDrawListHooks(nullptr);
    SetPointFileHooks(nullptr);
    SetReplayHooks(nullptr);
    SetEntityReplayTable(nullptr);
    SetPlayerHooks(nullptr);
    SetViewportHooks(nullptr);
    SetRopeStripHooks(nullptr);
    SetSessionHooks(nullptr);
  }
  // The hooks hold the addresses of this scope's members; a copy would clear them while the first
  // scope is still in use.
  HookScope(const HookScope&) = delete;
  HookScope& operator=(const HookScope&) = delete;

  HaloRecorder mHalos;
  DrawListRecorder mDrawList;
  PointFiles mPointFiles;
  ReplayFake mReplay;
  PlayerFake mPlayers;
  ViewportFake mViewports;
  StripRecorder mStrips;
  SessionFake mSession;
  SessionNotifyHook mPreviousNotify = nullptr;
};

}  // namespace world_fakes
