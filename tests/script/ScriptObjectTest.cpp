// Scripted world objects on a small fixture: a probe script that records
// every resume, fake players and cameras, and a 1 m box collision file.
#include <lua.hpp>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/HashName.h"
#include "core/lua/Lua.h"
#include "game/session/GameSession.h"
#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "script/ScriptBindings.h"
#include "script/object/ScriptObject.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "world/ObjectList.h"

namespace {

std::string gWarnings;
void KeepWarning(const char* text) { gWarnings += text; }

// Players as plain records; listeners kept per slot and event.
class FakeWorld : public ScriptObjectWorld {
 public:
  struct FakePlayer {
    bool present = false;
    cVector3 vehicle{0.0f, 0.0f, 0.0f};
    float halfExtent = 1.0f;
    bool crashed = false;
    cVector3 rider{0.0f, 0.0f, 0.0f};
    int32_t combo = -1;  // -1: no combo
    cPhysicsBody* body = nullptr;
    int token = 0;
    std::vector<std::pair<int32_t, PlayerEventListener*>> listeners;
  };
  FakePlayer players[kMaxPlayers];
  uint32_t frame = 0;
  float dt = 0.1f;
  std::vector<std::pair<cVector3, cVector3>> cameras;

  bool HasPlayer(int32_t s) override { return s >= 0 && s < kMaxPlayers && players[s].present; }
  bool GetVehiclePosition(int32_t s, cVector3* p) override {
    if (!HasPlayer(s)) return false;
    *p = players[s].vehicle;
    return true;
  }
  float GetVehicleHalfExtent(int32_t s) override { return HasPlayer(s) ? players[s].halfExtent : 0.0f; }
  bool IsVehicleCrashed(int32_t s) override { return HasPlayer(s) && players[s].crashed; }
  bool GetRiderPosition(int32_t s, cVector3* p) override {
    if (!HasPlayer(s)) return false;
    *p = players[s].rider;
    return true;
  }
  cPhysicsBody* GetVehicleBody(int32_t s) override { return HasPlayer(s) ? players[s].body : nullptr; }
  bool IsHuman(int32_t s) override { return HasPlayer(s); }
  bool GetComboPoints(int32_t s, int32_t* points) override {
    if (!HasPlayer(s) || players[s].combo < 0) return false;
    *points = players[s].combo;
    return true;
  }
  const void* GetPlayerId(int32_t s) override { return HasPlayer(s) ? &players[s].token : nullptr; }
  bool AddPlayerListener(int32_t s, int32_t id, PlayerEventListener* l) override {
    if (!HasPlayer(s)) return false;
    players[s].listeners.emplace_back(id, l);
    return true;
  }
  void RemovePlayerListener(int32_t s, int32_t id, PlayerEventListener* l) override {
    auto& list = players[s].listeners;
    for (auto it = list.begin(); it != list.end(); ++it) {
      if (it->first == id && it->second == l) {
        list.erase(it);
        return;
      }
    }
    ADD_FAILURE() << "removed a listener that was never added";
  }
  void Fire(int32_t s, int32_t id) {
    auto copy = players[s].listeners;
    for (auto& [event, listener] : copy)
      if (event == id) listener->Invoke(static_cast<uint32_t>(id), static_cast<uint32_t>(s), 0);
  }
  int32_t GetViewportCount() override { return static_cast<int32_t>(cameras.size()); }
  bool GetCamera(int32_t v, cVector3* eye, cVector3* forward) override {
    *eye = cameras[v].first;
    *forward = cameras[v].second;
    return true;
  }
  float GetFrameTime() override { return dt; }
  bool IsPaused() override { return false; }
};

// Records each resume as "time:code" (times to one decimal); the first
// resume records how many values it got.
constexpr const char* kProbe = R"(
Log = Log or {}
function InitNAME() Log[#Log + 1] = "init" end
function CreateNAME(object)
  return coroutine.create(function(first, extra)
    Log[#Log + 1] = "first:" .. (extra == nil and "1" or "2")
    local me = first
    while true do
      local time, code = coroutine.yield()
      Log[#Log + 1] = string.format("%.1f:%d", time, code)
      if OnResume then OnResume(me, time, code) end
    end
  end)
end
)";

std::string ProbeScript(const std::string& name) {
  std::string text = kProbe;
  for (size_t at = text.find("NAME"); at != std::string::npos; at = text.find("NAME", at)) text.replace(at, 4, name);
  return text;
}

// A 1 m box: six planes and one sphere of radius 0.5.
std::string BoxCollision() {
  std::string out;
  auto i32 = [&](int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto f32 = [&](float v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  i32(1);
  i32(6);
  const float planes[6][4] = {{1, 0, 0, -0.5f},  {-1, 0, 0, -0.5f}, {0, 1, 0, -0.5f},
                              {0, -1, 0, -0.5f}, {0, 0, 1, -0.5f},  {0, 0, -1, -0.5f}};
  for (const auto& p : planes)
    for (float v : p) f32(v);
  i32(1);
  f32(0);
  f32(0);
  f32(0);
  f32(0.5f);
  return out;
}

class ScriptObjectTest : public ContentFolderTest {
 protected:
  void SetUp() override {
    ContentFolderTest::SetUp();
    ASSERT_TRUE(ObjectList::InitDefaults());
    ResetObjectIds();
    ClearLuaGuardFlags();
    SetLuaRegistrar(&RegisterScriptBindings);
    ASSERT_TRUE(InitLuaState(0));
    ASSERT_TRUE(InitLuaState(1));
    SetLuaWarningHook(&KeepWarning);
    gWarnings.clear();
    SetScriptObjectWorld(&mWorld);
    Put("scripts/Probe.luc", ProbeScript("Probe"));
    Put("box.hsc", BoxCollision());
  }
  void TearDown() override {
    ObjectList::DeleteAutoDeleteEntities();
    ClearScriptTables();
    GetScriptTables().mStateIndex = 0;
    SetScriptObjectWorld(nullptr);
    SetLuaWarningHook(nullptr);
    SetLuaRegistrar(nullptr);
    CloseLuaState(1);
    CloseLuaState(0);
    ObjectList::Shutdown();
    ContentFolderTest::TearDown();
  }
  static std::string Run(const std::string& source, int32_t state = 0) {
    lua_State* L = GetLuaState(state);
    if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  static std::string LogText(int32_t state = 0) {
    lua_State* L = GetLuaState(state);
    lua_getglobal(L, "Log");
    std::string text;
    for (int i = 1; lua_istable(L, -1); ++i) {
      lua_rawgeti(L, -1, i);
      if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        break;
      }
      text += (text.empty() ? "" : " ") + std::string(lua_tostring(L, -1));
      lua_pop(L, 1);
    }
    lua_pop(L, 1);
    return text;
  }
  static void ClearLog(int32_t state = 0) { Run("Log = {}", state); }
  ScriptObject* Make(const cVector3& at = {0.0f, 0.0f, 0.0f}) {
    ScriptObject* o = ScriptObject::Create("Probe", at, kMatrix33Identity);
    if (o != nullptr) lua_pushlightuserdata(GetLuaState(0), o), lua_setglobal(GetLuaState(0), "P");
    return o;
  }
  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      ++mWorld.frame;
      ObjectList::UpdateRenderables();
    }
  }
  FakeWorld mWorld;
};

TEST_F(ScriptObjectTest, StartsFromTheFilePartAndResumesWithTwoNumbers) {
  Put("scripts/levels/x/props/Crate.luc", ProbeScript("Crate"));
  ScriptObject* o = ScriptObject::Create("levels/x/props/Crate", {1, 2, 3}, kMatrix33Identity);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->GetName(), "Crate");
  EXPECT_TRUE(o->HasCoroutine());
  EXPECT_TRUE(o->IsLive());
  o->Resume(0.5f, 7);
  EXPECT_EQ(LogText(), "init first:1 0.5:7");
  // The file is run once per state: a second object only calls Create.
  ScriptObject::Create("levels/x/props/Crate", {0, 0, 0}, kMatrix33Identity);
  EXPECT_EQ(LogText(), "init first:1 0.5:7 first:1");
}

TEST_F(ScriptObjectTest, EachConditionResumesWithItsCodeInStepOrder) {
  ScriptObject* o = Make();
  mWorld.players[0].present = true;
  mWorld.players[0].vehicle = {0.5f, 0.0f, 0.0f};
  mWorld.players[0].combo = 500;
  ASSERT_EQ(Run("Object.MoveToTarget(P, 100, 0.1, 0, 0)\n"
                "Object.CreateSphereTouchfield(P, 0, 0, 0, 2)\n"
                "Object.UpdateOnSphereTouchfield(P, true)\n"
                "Object.UpdateOnSphereVehicleTouchfield(P, true)\n"
                "Object.UpdateOnTotalMovement(P, true, 0.01)\n"
                "Object.UpdateOnStuntWatch(P, true)\n"
                "Object.UpdateOnAnimFinished(P, true)\n"
                "Object.UpdateOnCollision(P, true)\n"
                "Object.UpdateOnPhysicalBodyHitFloor(P, true)\n"
                "Object.UpdateOnReceiveMessage(P, true)\n"
                "Object.UpdateOnPlayerRespot(P, 0, true)\n"
                "Object.UpdateOnPlayerCrash(P, 0, true)\n"
                "Object.UpdateOnHitTaggedEntityTouchfield(P, true)\n"
                "Object.SetTaggedEntityTouchfieldName(P, 'gate')\n"
                "Object.SendEventToObject(P, 3.7)\n"),
            "");
  ClearLog();
  o->OnAnimFinished();
  o->mbCollided = true;
  o->mbFloorPending = true;
  o->OnMapEntityMessage(1);
  o->OnMapEntityMessage(0);
  o->OnSmasherEvent(3);
  o->OnSessionEvent(kTrashBroken, 0);
  o->OnSessionEvent(kSmasherEventB, 0);
  mWorld.Fire(0, 3);
  mWorld.Fire(0, 5);
  ASSERT_TRUE(o->HasTaggedEntityId(HashName("gate")));
  o->MarkTaggedEntityHit(HashName("gate"));
  Frame();
  EXPECT_EQ(LogText(),
            "0.0:6 0.1:1 0.1:10 0.1:11 0.1:7 0.1:2 0.1:3 0.1:9 0.1:4 0.1:5 0.1:8 0.1:12 0.1:13 0.0:3 0.0:14 "
            "0.0:16 0.0:15");
  // Pending flags are spent; the touchfields, movement and stunt watch hold.
  ClearLog();
  Frame();
  EXPECT_EQ(LogText(), "0.2:1 0.2:10 0.2:11 0.2:7");
}

TEST_F(ScriptObjectTest, TimerRestartsAndAPeriodOfZeroNeverFires) {
  struct Case {
    const char* setup;
    int frames;
    const char* log;
  } cases[] = {
      {"Object.SetUpdateRate(P, 0.5)", 6, "0.5:0 0.5:0"},  // 0.6 > 0.5 at every third frame
      {"Object.SetUpdateRate(P, 0)", 20, ""},
  };
  mWorld.dt = 0.2f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    ScriptObject* o = Make();
    ASSERT_EQ(Run(c.setup), "");
    ClearLog();
    Frame(c.frames);
    EXPECT_EQ(LogText(), c.log);
    delete o;
  }
}

TEST_F(ScriptObjectTest, MissingCreateFunctionLeavesNoCoroutineAndLongNamesAreRefused) {
  Put("scripts/Empty.luc", "EmptyLoaded = (EmptyLoaded or 0) + 1\n");
  DebugCapture capture;
  ScriptObject* a = ScriptObject::Create("Empty", {0, 0, 0}, kMatrix33Identity);
  ScriptObject* b = ScriptObject::Create("Empty", {0, 0, 0}, kMatrix33Identity);
  ASSERT_NE(a, nullptr);
  EXPECT_FALSE(a->HasCoroutine());
  EXPECT_FALSE(b->HasCoroutine());
  EXPECT_EQ(Run("assert(EmptyLoaded == 2)"), "");  // no Init: the file is run again, never a coroutine
  EXPECT_EQ(capture.Count("CreateEmpty is missing"), 2);
  a->Resume(1.0f, 0);  // nothing to resume, nothing breaks

  const std::string longName(32, 'x');
  ScriptObject* c = ScriptObject::Create(("levels/" + longName).c_str(), {0, 0, 0}, kMatrix33Identity);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->HasCoroutine());
  EXPECT_STREQ(c->GetName(), "");
  EXPECT_TRUE(capture.Contains("32 bytes or longer"));
}

TEST_F(ScriptObjectTest, ACoroutineErrorIsLoggedWithTheNameAndTheCoroutineDropped) {
  ScriptObject* o = Make();
  ASSERT_EQ(Run("function OnResume(me, t, code) if code == 5 then error('boom') end end"), "");
  DebugCapture capture;
  o->Resume(0.0f, 5);
  EXPECT_TRUE(capture.Contains("ScriptObject 'Probe'"));
  EXPECT_TRUE(capture.Contains("boom"));
  EXPECT_FALSE(o->HasCoroutine());
  o->Resume(0.0f, 1);  // in vain
  Frame();
}

TEST_F(ScriptObjectTest, BadHandlesAreRefusedWithoutALuaError) {
  ScriptObject* o = Make();
  ASSERT_EQ(Run("Freed = Object.CreateScriptedObject('Probe', 0, 0, 0)"), "");
  lua_getglobal(GetLuaState(0), "Freed");
  delete static_cast<ScriptObject*>(lua_touserdata(GetLuaState(0), -1));
  lua_pop(GetLuaState(0), 1);
  static int sForeign = 0;
  lua_pushlightuserdata(GetLuaState(0), &sForeign);
  lua_setglobal(GetLuaState(0), "Foreign");
  for (const char* handle : {"nil", "Freed", "Foreign", "42"}) {
    SCOPED_TRACE(handle);
    gWarnings.clear();
    const std::string h = handle;
    EXPECT_EQ(Run("local x, y, z = Object.GetPosition(" + h +
                  ")\nassert(x == nil)\n"
                  "Object.SetUpdateRate(" +
                  h + ", 1)\nObject.SetMass(" + h +
                  ", 3)\n"
                  "Object.AddChildObject(P, " +
                  h + ")\nObject.SendEventToObject(" + h +
                  ", 2)\n"
                  "assert(Object.GetLastTouchfieldDriver(" +
                  h + ") == -1)"),
              "");
    EXPECT_NE(gWarnings.find("not a live scripted object"), std::string::npos);
  }
  EXPECT_EQ(o->GetChildCount(), 0);
  EXPECT_EQ(Run("local x, y, z = Object.GetPosition(P)\nassert(x == 0 and y == 0 and z == 0)"), "");
}

TEST_F(ScriptObjectTest, ChildrenBelongToTheirParentAlone) {
  ScriptObject* parent = Make();
  ScriptObject* other = ScriptObject::Create("Probe", {0, 0, 0}, kMatrix33Identity);
  ScriptObject* kids[6];
  for (ScriptObject*& kid : kids) kid = ScriptObject::Create("Probe", {0, 0, 0}, kMatrix33Identity);
  DebugCapture capture;
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(parent->AddChild(kids[i], "test"));
  EXPECT_FALSE(parent->AddChild(kids[5], "test"));  // a sixth
  EXPECT_TRUE(capture.Contains("already has 5 children"));
  EXPECT_FALSE(parent->AddChild(parent, "test"));  // itself
  EXPECT_FALSE(other->AddChild(kids[0], "test"));  // another's child
  EXPECT_TRUE(kids[0]->AddChild(other, "test"));
  EXPECT_FALSE(other->AddChild(parent, "test"));    // its own grandparent
  EXPECT_FALSE(kids[0]->AddChild(parent, "test"));  // its own parent

  // A child that dies first leaves the list and is reaped once.
  kids[1]->Kill();
  EXPECT_EQ(parent->GetChildCount(), 4);
  ObjectList::UpdateLifeStates(0.0f);
  ObjectList::PostUpdateAndReap();
  EXPECT_EQ(ScriptObject::Find(kids[1]), nullptr);
  // The parent deletes the rest (and the grandchild) exactly once.
  const int32_t before = ScriptObject::GetLiveCount();
  delete parent;
  EXPECT_EQ(ScriptObject::GetLiveCount(), before - 6);
  EXPECT_EQ(ScriptObject::Find(other), nullptr);
  EXPECT_NE(ScriptObject::Find(kids[5]), nullptr);
}

TEST_F(ScriptObjectTest, PlayerEventsRegisterOncePerEventAndShutdownRemovesExactlyThose) {
  mWorld.players[1].present = true;
  ScriptObject* o = Make();
  ASSERT_EQ(Run("Object.UpdateOnPlayerRespot(P, 1, true)\nObject.UpdateOnPlayerRespot(P, 1, true)\n"
                "Object.UpdateOnPlayerCrash(P, 1, true)\nObject.UpdateOnPlayerCrash(P, 3, true)"),
            "");
  EXPECT_EQ(mWorld.players[1].listeners.size(), 2u);  // one respot, one crash
  ClearLog();
  mWorld.Fire(1, 3);
  Frame();
  EXPECT_EQ(LogText(), "0.0:16");
  ASSERT_EQ(Run("Object.UpdateOnPlayerCrash(P, 1, false)"), "");
  ClearLog();
  mWorld.Fire(1, 3);
  mWorld.Fire(1, 5);
  Frame();
  EXPECT_EQ(LogText(), "0.0:14");  // a cleared enable swallows its event
  delete o;                        // removes both registrations (the fake fails on any other)
  EXPECT_TRUE(mWorld.players[1].listeners.empty());

  // A player that has gone is never reached.
  ScriptObject* p = Make();
  ASSERT_EQ(Run("Object.UpdateOnPlayerRespot(P, 1, true)"), "");
  mWorld.players[1] = FakeWorld::FakePlayer();
  delete p;
  // An empty slot registers nothing; the enable stays and never fires.
  ScriptObject* q = Make();
  ASSERT_EQ(Run("Object.UpdateOnPlayerCrash(P, 4, true)"), "");
  EXPECT_TRUE(q->mbCrash);
  EXPECT_EQ(q->mWatchedEvents, 0);
}

TEST_F(ScriptObjectTest, SharedTablesRefuseWhatTheyCannotHold) {
  lua_State* L = GetLuaState(0);
  ASSERT_EQ(Run("R = {}\nfor i = 1, 11 do R[i] = Object.CreateRotation(1, 2) end"), "");
  EXPECT_EQ(Run("assert(R[1] == 0 and R[10] == 9 and R[11] == -1)"), "");
  // A failed model load returns its slot and raises the count; the slot
  // stays empty, so the next load takes it again.
  EXPECT_EQ(Run("S = Object.LoadModel('nothing.rom')\nassert(S == 0)\nassert(Object.LoadModel('x.rom') == 0)"), "");
  EXPECT_EQ(GetScriptTables().mModelCount, 2);
  // Empty or unknown slots are refused.
  Make();
  gWarnings.clear();
  EXPECT_EQ(Run("Object.SetModel(P, 0)\nObject.SetModel(P, 100)\nObject.SetModelSwitchOffDistance(-1, 5)\n"
                "Object.SetCharacter(P, 3)\nObject.SetRotation(P, 10)\nObject.SetRotation(P, -1)"),
            "");
  EXPECT_NE(gWarnings.find("not a loaded model slot"), std::string::npos);
  EXPECT_NE(gWarnings.find("not a loaded character slot"), std::string::npos);
  EXPECT_NE(gWarnings.find("not a shared rotation"), std::string::npos);
  (void)L;
}

TEST_F(ScriptObjectTest, MovesToItsTargetClampedIntoTheContainerBox) {
  mWorld.dt = 0.1f;
  struct Case {
    const char* setup;
    cVector3 end;
    int framesToArrive;
  } cases[] = {
      {"Object.MoveToTarget(P, 2, 10, 0, 0)", {10, 0, 0}, 50},  // unclamped before any box
      {"Object.SetContainerBox(P, 0, 0, 0, 4, 4, 4)\nObject.MoveToTarget(P, 2, 10, -9, 1)", {4, -4, 1}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.setup);
    ScriptObject* o = Make();
    ASSERT_EQ(Run(std::string("Object.SetUpdateRate(P, 1000)\n") + c.setup), "");
    ClearLog();
    int frames = 0;
    while (o->mbMoving && frames < 200) {
      Frame();
      ++frames;
    }
    EXPECT_FLOAT_EQ(o->mPosition.x, c.end.x);
    EXPECT_FLOAT_EQ(o->mPosition.y, c.end.y);
    EXPECT_FLOAT_EQ(o->mPosition.z, c.end.z);
    if (c.framesToArrive > 0) {
      EXPECT_NEAR(frames, c.framesToArrive, 1);
    }
    EXPECT_EQ(LogText(), "1000.0:6");
  }
}

TEST_F(ScriptObjectTest, TouchfieldsReachByTheVehicleSizeAndNeedASphere) {
  mWorld.players[0].present = true;
  mWorld.players[0].vehicle = {3.5f, 0.0f, 0.0f};
  mWorld.players[0].halfExtent = 0.6f;
  ScriptObject* o = Make();
  // Enabled without a sphere: nothing fires.
  ASSERT_EQ(Run("Object.UpdateOnSphereTouchfield(P, true)\nObject.UpdateOnSphereVehicleTouchfield(P, true)"), "");
  ClearLog();
  Frame();
  EXPECT_EQ(LogText(), "");
  ASSERT_EQ(Run("Object.CreateSphereTouchfield(P, 0, 0, 0, 3)"), "");
  Frame();
  EXPECT_EQ(LogText(), "0.2:1");  // code 1 by reach, not code 10
  EXPECT_EQ(o->mLastTouchfieldPlayer, 0);
  // Two players in one frame: two resumes, the last remembered.
  mWorld.players[2] = mWorld.players[0];
  ClearLog();
  Frame();
  EXPECT_EQ(LogText(), "0.3:1 0.3:1");
  EXPECT_EQ(o->mLastTouchfieldPlayer, 2);
  // A crashed rider counts only for type 1.
  mWorld.players[0].crashed = true;
  mWorld.players[0].rider = {1, 0, 0};
  mWorld.players[2].present = false;
  ASSERT_EQ(Run("Object.SetTouchfieldType(P, 1)"), "");
  ClearLog();
  Frame();
  EXPECT_EQ(LogText(), "0.4:1");
}

TEST_F(ScriptObjectTest, BodiesTakeTheirMassFromTheVolumeAndPinsHoldInfiniteMass) {
  ScriptObject* o = Make();
  ASSERT_EQ(Run("Object.CreatePhysicalBody(P, 'box.hsc')"), "");
  ASSERT_NE(o->mpOwnedBody, nullptr);
  EXPECT_NEAR(o->mpOwnedBody->mMass, 0.1f, 1e-5f);  // 1 x 1 x 1 m
  gWarnings.clear();
  for (const char* bad : {"0", "-2", "0/0", "1/0"}) {
    EXPECT_EQ(Run(std::string("Object.SetMass(P, ") + bad + ")"), "");
    EXPECT_NEAR(o->mpOwnedBody->mMass, 0.1f, 1e-5f) << bad;
  }
  EXPECT_EQ(Run("Object.SetMass(P, 7)"), "");
  EXPECT_FLOAT_EQ(o->mpOwnedBody->mMass, 7.0f);

  // Pinned by a critical hit speed, loosened by a hard enough contact.
  ASSERT_EQ(Run("Object.SetCriticalHitSpeed(P, 3)\nObject.DeactivatePhysics(P)"), "");
  EXPECT_EQ(o->mpOwnedBody->mInvMass, 0.0f);
  BodyContact contact{};
  contact.mpBody = o->mpOwnedBody;
  contact.mNormal = {0, 1, 0};
  o->mpOwnedBody->mpFirstContact = &contact;
  o->mpOwnedBody->mLinearVelocity = {0, -5, 0};
  o->mpOwnedBody->mLinearMomentum = {0, -35, 0};
  o->PreCollide(0.01f);
  EXPECT_FLOAT_EQ(o->mpOwnedBody->mMass, 7.0f);
  EXPECT_EQ(o->mCriticalHitSpeed, -1.0f);

  // After SetInfiniteMass a critical hit leaves the body pinned.
  ASSERT_EQ(Run("Object.SetInfiniteMass(P)\nObject.SetCriticalHitSpeed(P, 3)"), "");
  o->PreCollide(0.01f);
  EXPECT_EQ(o->mpOwnedBody->mMass, 0.0f);
  EXPECT_EQ(o->mpOwnedBody->mInvMass, 0.0f);
  EXPECT_EQ(o->mpOwnedBody->mbDoNotMove, 1u);
  o->mpOwnedBody->mpFirstContact = nullptr;
}

TEST_F(ScriptObjectTest, AVehicleContactResumesAtOnceAndABodyDestroyedThenGoesAfterThePass) {
  cPhysicsBody vehicle;
  mWorld.players[0].present = true;
  mWorld.players[0].body = &vehicle;
  mWorld.players[0].vehicle = {100, 0, 0};
  ScriptObject* o = Make();
  ASSERT_EQ(Run("Object.CreatePhysicalBody(P, 'box.hsc')\nObject.CreateSphereTouchfield(P, 0, 0, 0, 1)\n"
                "Object.UpdateOnSphereVehicleTouchfield(P, true)\n"
                "function OnResume(me, t, code) if code == 10 then Object.DestroyPhysicalBody(me)\n"
                "Child = Object.CreateScriptedObject('Probe', 0, 0, 0) end end"),
            "");
  BodyContact contact{};
  contact.mpBody = o->mpOwnedBody;
  contact.mpOtherBody = &vehicle;
  o->mpOwnedBody->mpFirstContact = &contact;
  ClearLog();
  o->PreCollide(0.01f);
  EXPECT_EQ(LogText(), "0.0:10 first:1");
  ASSERT_NE(o->mpOwnedBody, nullptr);  // still there for the rest of the pass
  o->mpOwnedBody->mpFirstContact = nullptr;
  o->PostForces(0.01f);
  o->PostPhysicsAlways(0.01f);
  Frame();
  EXPECT_EQ(o->mpOwnedBody, nullptr);
  EXPECT_EQ(o->GetBody(), nullptr);
  EXPECT_FALSE(ObjectList::IsInList(o, ObjectList::kPhysical));
}

TEST_F(ScriptObjectTest, AMissionRunsInStateOneAndItsEndReleasesFromTheSnapshot) {
  Run("Object.CreateRotation(1, 1)");
  BeginScriptMission();
  EXPECT_EQ(GetScriptTables().mStateIndex, 1);
  Put("scripts/Probe.luc", ProbeScript("Probe"));
  ScriptObject* o = ScriptObject::Create("Probe", {0, 0, 0}, kMatrix33Identity);
  EXPECT_EQ(o->mStateIndex, 1);
  EXPECT_EQ(LogText(1), "init first:1");
  Run("Object.CreateRotation(1, 1)\nObject.LoadModel('m.rom')", 1);
  EXPECT_EQ(GetScriptTables().mRotationCount, 2);
  EXPECT_EQ(GetScriptTables().mModelCount, 1);
  EndScriptMission();
  EXPECT_EQ(GetScriptTables().mStateIndex, 0);
  EXPECT_EQ(GetScriptTables().mRotationCount, 1);
  EXPECT_EQ(GetScriptTables().mModelCount, 0);
  EXPECT_EQ(LogText(1), "");  // state 1 is new
  EXPECT_FALSE(o->HasCoroutine());
  o->Resume(1.0f, 0);
  Frame();

  // An end asked for from inside a resume waits until the resume is over.
  BeginScriptMission();
  ScriptObject* p = ScriptObject::Create("Probe", {0, 0, 0}, kMatrix33Identity);
  lua_pushlightuserdata(GetLuaState(1), p);
  lua_setglobal(GetLuaState(1), "P");
  lua_pushcfunction(GetLuaState(1), [](lua_State*) {
    EndScriptMission();
    return 0;
  });
  lua_setglobal(GetLuaState(1), "EndNow");
  Run("function OnResume(me, t, code) EndNow() end", 1);
  p->Resume(0.0f, 4);
  EXPECT_EQ(GetScriptTables().mStateIndex, 0);
  EXPECT_FALSE(p->HasCoroutine());
}

TEST_F(ScriptObjectTest, RespotsABumpedPropOnlyWhenUnseen) {
  ScriptObject* o = Make({0, 0, 0});
  ASSERT_EQ(Run("Object.CreatePhysicalBody(P, 'box.hsc')"), "");
  o->SetStartState(true);
  mWorld.dt = 1.0f;
  mWorld.cameras.push_back({{0, 0, -50}, {0, 0, 1}});  // 50 m away, facing it
  o->mpOwnedBody->SetPositionAndOrientation(cVector3{3, 0, 0}, kMatrix33Identity);
  o->mPosition = {3, 0, 0};
  o->mbCollided = true;
  Frame(8);
  EXPECT_FLOAT_EQ(o->mPosition.x, 3.0f);  // seen: it waits
  mWorld.cameras[0].second = {0, 0, -1};  // looking away
  mWorld.players[0].present = true;
  cPhysicsBody near;
  near.mPosition = {5, 0, 0};
  mWorld.players[0].body = &near;  // a rider within 10 m
  Frame(2);
  EXPECT_FLOAT_EQ(o->mPosition.x, 3.0f);
  near.mPosition = {50, 0, 0};
  Frame();
  EXPECT_FLOAT_EQ(o->mPosition.x, 0.0f);
  EXPECT_FALSE(o->mbResetPending);
}

}  // namespace

namespace {

TEST_F(ScriptObjectTest, AnUnknownPhysicalDefinitionMakesNoObject) {
  DebugCapture capture;
  const int32_t before = ScriptObject::GetLiveCount();
  EXPECT_EQ(ScriptObject::CreatePhysical("NoSuchProp", {0, 0, 0}, kMatrix33Identity, true), nullptr);
  EXPECT_EQ(ScriptObject::GetLiveCount(), before);
  EXPECT_TRUE(capture.Contains("no physical definition is named 'NoSuchProp'"));
}

}  // namespace
