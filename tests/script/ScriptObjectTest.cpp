// Scripted world objects on a small fixture: a probe script that records
// every resume, fake players and cameras, and a 1 m box collision file.
#include <lua.hpp>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/DebugOutput.h"
#include "Kiln/HashName.h"
#include "anim/JigPhysics.h"
#include "anim/PedAnimManager.h"
#include "anim/Ragdoll.h"
#include "core/lua/Lua.h"
#include "game/replay/Replay.h"
#include "game/session/Session.h"
#include "particles/ParticleEffect.h"
#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "render/model/Model.h"
#include "script/ScriptBindings.h"
#include "script/object/ScriptObject.h"
#include "support/ContentFolder.h"
#include "support/DebugCapture.h"
#include "world/EntityReplayTable.h"
#include "world/ObjectList.h"
#include "world/Rope.h"
#include "world/TrashObject.h"
#include "world/WorldHooks.h"
#include "worldfx/effects/ObjectSprite.h"

namespace {

// The warning hook is a plain function pointer with no room for a context, so the text gathers in
// a global. Messages are appended without a separator and outlive a test, which is why SetUp
// clears it and tests clear it again before a call whose warning they look for.
std::string gWarnings;
void KeepWarning(const char* text) { gWarnings += text; }

// Players as plain records; listeners kept per slot and event.
class FakeWorld : public ScriptObjectWorld {
 public:
  // An absent player is a record with present false: the queries below then answer false, 0 or
  // nullptr, whatever the other fields hold. Assigning a fresh FakePlayer therefore makes a player
  // leave and drops its listeners in one step.
  struct FakePlayer {
    bool present = false;
    cVector3 vehicle{0.0f, 0.0f, 0.0f};
    float halfExtent = 1.0f;
    bool crashed = false;
    cVector3 rider{0.0f, 0.0f, 0.0f};
    int32_t combo = -1;  // -1: no combo
    cPhysicsBody* body = nullptr;
    // Only the address counts, as the identity GetPlayerId hands out; the value is not read.
    int token = 0;
    // Pairs of event id and listener. The same pair can be stored twice, so a double registration
    // shows in the size instead of being merged away.
    std::vector<std::pair<int32_t, PlayerEventListener*>> listeners;
  };
  FakePlayer players[kMaxPlayers];
  uint32_t frame = 0;
  // Seconds per Frame, and so the step between the times in the log: with 0.1, the first frame
  // logs 0.1 and the second 0.2. Tests change it before they count frames.
  float dt = 0.1f;
  // Eye and forward direction of each viewport. Empty by default, which means zero viewports, so a
  // prop counts as unseen unless a test adds a camera.
  std::vector<std::pair<cVector3, cVector3>> cameras;

  // The range test comes first, so a slot below 0 or from kMaxPlayers up is answered with false
  // before the array is indexed. The other queries lean on this check.
  bool HasPlayer(int32_t s) override { return s >= 0 && s < kMaxPlayers && players[s].present; }
  // On false the output is left as it was, so a caller has to look at the result before it reads
  // the position.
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
  // A combo of 0 points is still a combo; a negative value is what means none.
  bool GetComboPoints(int32_t s, int32_t* points) override {
    if (!HasPlayer(s) || players[s].combo < 0) return false;
    *points = players[s].combo;
    return true;
  }
  const void* GetPlayerId(int32_t s) override { return HasPlayer(s) ? &players[s].token : nullptr; }
  // Nothing is stored for an absent player, and the false tells the object that it has no
  // registration to undo later.
  bool AddPlayerListener(int32_t s, int32_t id, PlayerEventListener* l) override {
    if (!HasPlayer(s)) return false;
    players[s].listeners.emplace_back(id, l);
    return true;
  }
  // Erases one matching pair, not all of them, so a listener added twice has to be removed twice.
  // Removing a pair that is not in the list fails the running test; this is how the tests prove
  // that an object takes back exactly what it registered.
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
  // Plays the part of the game raising event id for slot s. It walks a copy because a listener may
  // register or remove listeners while it is invoked, which would invalidate iterators into the
  // live list.
  void Fire(int32_t s, int32_t id) {
    auto copy = players[s].listeners;
    for (auto& [event, listener] : copy)
      if (event == id) listener->Invoke(static_cast<uint32_t>(id), static_cast<uint32_t>(s), 0);
  }
  int32_t GetViewportCount() override { return static_cast<int32_t>(cameras.size()); }
  // The index goes straight into the vector, so v has to lie between 0 and GetViewportCount() - 1.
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

// Fills the script name into the probe, so "Crate" yields InitCrate and CreateCrate. The search
// resumes where the replacement was written, not after it, so a name that itself contains "NAME"
// would loop for ever. The script keeps an existing Log when it is run again in the same state,
// and looks up Log and OnResume as globals at each resume, so a test can swap either one under a
// running coroutine.
std::string ProbeScript(const std::string& name) {
  std::string text = kProbe;
  for (size_t at = text.find("NAME"); at != std::string::npos; at = text.find("NAME", at)) text.replace(at, 4, name);
  return text;
}

// A 1 m box: six planes and one sphere of radius 0.5.
std::string BoxCollision() {
  std::string out;
  // Numbers are appended as their raw four bytes in the machine's own order. The whole file comes
  // to 124 bytes: two integers, 24 plane floats, one integer and four sphere floats.
  auto i32 = [&](int32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  auto f32 = [&](float v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  i32(1);
  i32(6);
  // Each plane is an outward normal and an offset. {1, 0, 0, -0.5} is zero at x = 0.5 and {-1, 0,
  // 0, -0.5} at x = -0.5, which puts the two faces 1 m apart around the origin.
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

// Gives each test two fresh Lua states, a world of its own and an empty object list. Objects live
// in state 0 unless a mission has begun, so the helpers take state 0 by default.
class ScriptObjectTest : public ContentFolderTest {
 protected:
  // The order matters: the content folder has to exist before Put writes into it, the registrar is
  // in place before the states are made, and the fake world is set before a test creates an
  // object. A failed ASSERT leaves only this function, so a derived SetUp has to check for it by
  // itself.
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
  // Objects go first, while the fake world and both Lua states still stand, because a dying object
  // takes its player listeners back through the world. The state index returns to 0 in case a test
  // ended inside a mission.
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
  // Returns "" on success and otherwise the message of the compile or run error, so comparing with
  // "" prints what went wrong. The message is copied before the pop, since Lua guarantees the
  // pointer only while the string is on the stack. The stack is left as it was found either way.
  static std::string Run(const std::string& source, int32_t state = 0) {
    lua_State* L = GetLuaState(state);
    if (luaL_loadstring(L, source.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1);
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  // Joins the entries with spaces, as in "init first:1 0.5:7", and stops at the first nil. A state
  // without a Log table gives "", which is how a test recognises a newly made state. Each turn
  // pops what it pushed, so the loop condition finds the table on top again.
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
  // Puts in a new table instead of emptying the old one. That works because the probe looks up the
  // global Log at every append.
  static void ClearLog(int32_t state = 0) { Run("Log = {}", state); }
  // Also publishes the object to state 0 as the global P for the scripts passed to Run. A later
  // Make moves P to the newer object, so tests with several objects give them names of their own.
  ScriptObject* Make(const cVector3& at = {0.0f, 0.0f, 0.0f}) {
    ScriptObject* o = ScriptObject::Create("Probe", at, kMatrix33Identity);
    if (o != nullptr) lua_pushlightuserdata(GetLuaState(0), o), lua_setglobal(GetLuaState(0), "P");
    return o;
  }
  // Runs the objects' own update and nothing of the physics. Tests that need contacts or forces
  // call PreCollide, PostForces and PostPhysicsAlways themselves.
  void Frame(int count = 1) {
    for (int i = 0; i < count; ++i) {
      ++mWorld.frame;
      ObjectList::UpdateRenderables();
    }
  }
  FakeWorld mWorld;
};

// The path finds the file, but only its last part names the object and its Lua functions:
// "levels/x/props/Crate" leads to InitCrate and CreateCrate. The resume inside Create passes the
// object alone, hence "first:1"; later ones pass a time and a code.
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

// Arms many conditions on one object and lets them all come true in a single frame, so the log
// shows the order in which the update goes through them. A maintainer who moves a step in the
// update will see it here.
TEST_F(ScriptObjectTest, EachConditionResumesWithItsCodeInStepOrder) {
  ScriptObject* o = Make();
  mWorld.players[0].present = true;
  mWorld.players[0].vehicle = {0.5f, 0.0f, 0.0f};
  mWorld.players[0].combo = 500;
  // A speed of 100 covers 10 m in a 0.1 s frame, so the target 0.1 m away is reached in the first
  // one. That same 0.1 m also exceeds the 0.01 movement threshold. The vehicle at 0.5 m lies
  // within the 2 m touchfield, and the 500 points feed the stunt watch.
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
  // Session event 20 speaks to objects only while a trash bike exists.
  GetScriptRig().mpTrashBike = CreateEntity<TrashObject>(nullptr);
  // These calls come before the frame and the log was just cleared, so what the expectation lists
  // was held as pending and delivered by the update.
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
  // Delivery follows the steps of the update, not the order of arrival: player event 3 was fired
  // before event 5, yet its code 16 comes after the 14 of event 5. Code 6 carries the update
  // period, 0.0 here as none was set, while the entries marked 0.1 carry the running clock.
  EXPECT_EQ(LogText(),
            "0.0:6 0.1:1 0.1:10 0.1:11 0.1:7 0.1:2 0.1:3 0.1:9 0.1:4 0.1:5 0.1:8 0.1:12 0.1:13 0.0:3 0.0:14 "
            "0.0:16 0.0:15");
  // Pending flags are spent; the touchfields, movement and stunt watch hold.
  ClearLog();
  Frame();
  // Code 6 is gone because the move has ended, but the 0.1 m already travelled still counts as
  // total movement, so code 11 comes again.
  EXPECT_EQ(LogText(), "0.2:1 0.2:10 0.2:11 0.2:7");
}

// The time passed with code 0 is the period, not the time that went by: the timer fires at 0.6 s
// and still reports 0.5. With a period of 0, twenty frames of 0.2 s bring no resume at all.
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
    // Without this the first object would stay in the list, go on firing its 0.5 s timer during
    // the second case and write into the same Log.
    delete o;
  }
}

// The script defines neither InitEmpty nor CreateEmpty and only counts how often it is run. The
// object itself is still made and usable, so a caller has to ask HasCoroutine rather than test the
// pointer.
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

  // Only the part after the last slash is measured. 32 characters is the shortest length the
  // message refuses; the object then exists with an empty name and without a coroutine.
  const std::string longName(32, 'x');
  ScriptObject* c = ScriptObject::Create(("levels/" + longName).c_str(), {0, 0, 0}, kMatrix33Identity);
  ASSERT_NE(c, nullptr);
  EXPECT_FALSE(c->HasCoroutine());
  EXPECT_STREQ(c->GetName(), "");
  EXPECT_TRUE(capture.Contains("32 bytes or longer"));
}

// The hook is installed after the object was made, which works because the probe looks up OnResume
// at each resume. A Lua error ends a coroutine for good, so the object has to let go of it; the
// further Resume and Frame check that nothing tries to continue it.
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

// A script can keep a handle longer than the object lives, so the bindings have to recognise a
// live object without reading through the pointer. A bad handle costs a warning and a neutral
// result (nil, or -1 for the driver), and the script runs on.
TEST_F(ScriptObjectTest, BadHandlesAreRefusedWithoutALuaError) {
  ScriptObject* o = Make();
  ASSERT_EQ(Run("Freed = Object.CreateScriptedObject('Probe', 0, 0, 0)"), "");
  lua_getglobal(GetLuaState(0), "Freed");
  // Freed now holds the address of a deleted object. No object may be made between here and the
  // loop: it could be given the same address and turn Freed into a live handle again.
  delete static_cast<ScriptObject*>(lua_touserdata(GetLuaState(0), -1));
  lua_pop(GetLuaState(0), 1);
  // An address that is valid memory but was never a scripted object. It is static so that it stays
  // readable for as long as the Lua global holds it.
  static int sForeign = 0;
  lua_pushlightuserdata(GetLuaState(0), &sForeign);
  lua_setglobal(GetLuaState(0), "Foreign");
  for (const char* handle : {"nil", "Freed", "Foreign", "42"}) {
    SCOPED_TRACE(handle);
    gWarnings.clear();
    // The text is pasted into the script as an expression: nil, the two globals set above, and a
    // plain number, which is not a userdata at all.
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
  // Each round also tried to add the bad handle as a child of P, so a count of 0 shows that all
  // four were turned away before the list was touched.
  EXPECT_EQ(o->GetChildCount(), 0);
  EXPECT_EQ(Run("local x, y, z = Object.GetPosition(P)\nassert(x == 0 and y == 0 and z == 0)"), "");
}

// Ownership has to stay a tree: one parent at most, no loops and no more than five children.
// Otherwise deleting the parent, which deletes everything below it, could free an object twice or
// recurse without end.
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
  // This makes the chain parent, kids[0], other. The next two calls would close it into a loop,
  // once over two links and once over one.
  EXPECT_TRUE(kids[0]->AddChild(other, "test"));
  EXPECT_FALSE(other->AddChild(parent, "test"));    // its own grandparent
  EXPECT_FALSE(kids[0]->AddChild(parent, "test"));  // its own parent

  // A child that dies first leaves the list and is reaped once.
  kids[1]->Kill();
  // Kill takes the child off its parent's list at once, while the object itself goes only with the
  // two list passes below. In between the parent must no longer regard it as its own to delete.
  EXPECT_EQ(parent->GetChildCount(), 4);
  ObjectList::UpdateLifeStates(0.0f);
  ObjectList::PostUpdateAndReap();
  EXPECT_EQ(ScriptObject::Find(kids[1]), nullptr);
  // The parent deletes the rest (and the grandchild) exactly once.
  const int32_t before = ScriptObject::GetLiveCount();
  delete parent;
  // Eight objects were made and one was reaped, so seven are alive. Six go here: the parent, kids
  // 0, 2, 3 and 4, and other below kids[0]. kids[5], which was refused, stays.
  EXPECT_EQ(ScriptObject::GetLiveCount(), before - 6);
  EXPECT_EQ(ScriptObject::Find(other), nullptr);
  EXPECT_NE(ScriptObject::Find(kids[5]), nullptr);
}

// Event 3 is the crash and arrives as code 16; event 5 is the respot and arrives as code 14.
// Asking twice for the same event adds no second listener, and slot 3, where no player is present,
// adds none.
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
  // Turning a condition off clears its enable but leaves the listener registered. The event still
  // reaches the object and is dropped there, and the removal waits for the destructor.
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
  // The record is replaced while p still believes it is registered. The new record has no
  // listeners, so a removal attempted by the destructor would fail the test inside
  // RemovePlayerListener.
  mWorld.players[1] = FakeWorld::FakePlayer();
  delete p;
  // An empty slot registers nothing; the enable stays and never fires.
  ScriptObject* q = Make();
  ASSERT_EQ(Run("Object.UpdateOnPlayerCrash(P, 4, true)"), "");
  EXPECT_TRUE(q->mbCrash);
  EXPECT_EQ(q->mWatchedEvents, 0);
}

// The rotation table holds ten entries, handed out as 0 to 9; the eleventh request gets -1 and no
// Lua error. Scripts are expected to pass such a -1 on, so the setters have to refuse it too.
TEST_F(ScriptObjectTest, SharedTablesRefuseWhatTheyCannotHold) {
  lua_State* L = GetLuaState(0);
  ASSERT_EQ(Run("R = {}\nfor i = 1, 11 do R[i] = Object.CreateRotation(1, 2) end"), "");
  EXPECT_EQ(Run("assert(R[1] == 0 and R[10] == 9 and R[11] == -1)"), "");
  // A failed model load gives -1 and takes no slot nor count.
  EXPECT_EQ(Run("S = Object.LoadModel('nothing.rom')\nassert(S == -1)\n"
                "assert(Object.LoadModelWithCollision('x.rom') == -1)"),
            "");
  EXPECT_EQ(GetScriptTables().mModelCount, 0);
  EXPECT_EQ(GetScriptTables().mModels[0], nullptr);
  // Empty or unknown slots are refused.
  Make();
  gWarnings.clear();
  // The refused indices sit on both sides of the range: -1 below it, 10 just past the last
  // rotation even though that table is full, and model slot 0, which is in range but empty.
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
  // A framesToArrive of 0 means that the count is not checked. The clamped path is about 5.7 m
  // long and no round number of steps.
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
    // The cap of 200 frames keeps an object that does not arrive from hanging the test. It also
    // bounds the clock at 20 s, far below the 1000 s period, so no timer resume can enter the log.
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
    // Arrival passes the update period, here 1000, and not the 5 s the first move took.
    EXPECT_EQ(LogText(), "1000.0:6");
  }
}

// The vehicle stands at 3.5 m, outside the 3 m sphere, but its half extent of 0.6 m reaches in to
// 2.9 m.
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
  // The clock reads 0.2 because the earlier frame counted although no sphere existed and nothing
  // fired.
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
  // The rider lies 1 m from the centre, well inside the sphere. The vehicle still reaches in as
  // well, yet the player brings one resume and not two.
  mWorld.players[0].rider = {1, 0, 0};
  mWorld.players[2].present = false;
  ASSERT_EQ(Run("Object.SetTouchfieldType(P, 1)"), "");
  ClearLog();
  Frame();
  EXPECT_EQ(LogText(), "0.4:1");
}

// The mass set on a body has to outlast being pinned: pinning sets the inverse mass to 0, and
// coming loose has to bring back the 7 given by SetMass. SetInfiniteMass gives that value up, so
// afterwards there is nothing to return to.
TEST_F(ScriptObjectTest, BodiesTakeTheirMassFromTheVolumeAndPinsHoldInfiniteMass) {
  ScriptObject* o = Make();
  ASSERT_EQ(Run("Object.CreatePhysicalBody(P, 'box.hsc')"), "");
  ASSERT_NE(o->mpOwnedBody, nullptr);
  EXPECT_NEAR(o->mpOwnedBody->mMass, 0.1f, 1e-5f);  // 1 x 1 x 1 m
  gWarnings.clear();
  // Zero, a negative number, NaN and infinity, the last two written as Lua divisions. A NaN
  // compares false with everything, so a plain test for "not positive" would let it through; each
  // of these has to leave the old mass in place.
  for (const char* bad : {"0", "-2", "0/0", "1/0"}) {
    EXPECT_EQ(Run(std::string("Object.SetMass(P, ") + bad + ")"), "");
    EXPECT_NEAR(o->mpOwnedBody->mMass, 0.1f, 1e-5f) << bad;
  }
  EXPECT_EQ(Run("Object.SetMass(P, 7)"), "");
  EXPECT_FLOAT_EQ(o->mpOwnedBody->mMass, 7.0f);

  // Pinned by a critical hit speed, loosened by a hard enough contact.
  ASSERT_EQ(Run("Object.SetCriticalHitSpeed(P, 3)\nObject.DeactivatePhysics(P)"), "");
  EXPECT_EQ(o->mpOwnedBody->mInvMass, 0.0f);
  // The contact normal points up and the body moves down at 5 m/s, so it hits along the normal at
  // more than the critical 3. The momentum of -35 is 7 times -5, in keeping with the mass.
  BodyContact contact{};
  contact.mpBody = o->mpOwnedBody;
  contact.mNormal = {0, 1, 0};
  o->mpOwnedBody->mpFirstContact = &contact;
  o->mpOwnedBody->mLinearVelocity = {0, -5, 0};
  o->mpOwnedBody->mLinearMomentum = {0, -35, 0};
  o->PreCollide(0.01f);
  EXPECT_FLOAT_EQ(o->mpOwnedBody->mMass, 7.0f);
  // The speed is used up by the hit: -1 means that none is set, so the second half has to set it
  // again.
  EXPECT_EQ(o->mCriticalHitSpeed, -1.0f);

  // After SetInfiniteMass a critical hit leaves the body pinned.
  ASSERT_EQ(Run("Object.SetInfiniteMass(P)\nObject.SetCriticalHitSpeed(P, 3)"), "");
  o->PreCollide(0.01f);
  EXPECT_EQ(o->mpOwnedBody->mMass, 0.0f);
  EXPECT_EQ(o->mpOwnedBody->mInvMass, 0.0f);
  EXPECT_EQ(o->mpOwnedBody->mbDoNotMove, 1u);
  // The contact is a local while the body lives on until TearDown, so the link has to be cut
  // before the contact goes out of scope.
  o->mpOwnedBody->mpFirstContact = nullptr;
}

// A script may destroy its own body from a resume that runs in the middle of the physics pass,
// while that body's contacts are still being walked. The body therefore has to survive until the
// pass is over, and creating another object from the same resume has to work too.
TEST_F(ScriptObjectTest, AVehicleContactResumesAtOnceAndABodyDestroyedThenGoesAfterThePass) {
  cPhysicsBody vehicle;
  mWorld.players[0].present = true;
  mWorld.players[0].body = &vehicle;
  // The vehicle is placed 100 m away, far outside the 1 m sphere, so that code 10 can come from
  // the contact alone.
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
  // The "first:1" belongs to the child made inside OnResume: its coroutine starts while the
  // parent's resume is still running.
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

// A mission gets Lua state 1 to itself, and the shared tables are remembered at its start. At its
// end the tables go back to that snapshot, so the rotation made before the mission stays and the
// one made during it goes.
TEST_F(ScriptObjectTest, AMissionRunsInStateOneAndItsEndReleasesFromTheSnapshot) {
  Run("Object.CreateRotation(1, 1)");
  BeginScriptMission();
  EXPECT_EQ(GetScriptTables().mStateIndex, 1);
  Put("scripts/Probe.luc", ProbeScript("Probe"));
  ScriptObject* o = ScriptObject::Create("Probe", {0, 0, 0}, kMatrix33Identity);
  EXPECT_EQ(o->mStateIndex, 1);
  // Scripts are loaded once per state, so state 1 runs the file and its Init by itself.
  EXPECT_EQ(LogText(1), "init first:1");
  Run("Object.CreateRotation(1, 1)\nObject.LoadModel('m.rom')", 1);
  EXPECT_EQ(GetScriptTables().mRotationCount, 2);
  EXPECT_EQ(GetScriptTables().mModelCount, 0) << "no model manager: the load fails and takes nothing";
  EndScriptMission();
  EXPECT_EQ(GetScriptTables().mStateIndex, 0);
  EXPECT_EQ(GetScriptTables().mRotationCount, 1);
  EXPECT_EQ(GetScriptTables().mModelCount, 0);
  EXPECT_EQ(LogText(1), "");  // state 1 is new
  // The coroutine belonged to the state that was replaced, so o must have dropped it. A reference
  // kept across the end would point into a closed Lua state, and the Resume and Frame below would
  // use it.
  EXPECT_FALSE(o->HasCoroutine());
  o->Resume(1.0f, 0);
  Frame();

  // An end asked for from inside a resume waits until the resume is over.
  BeginScriptMission();
  ScriptObject* p = ScriptObject::Create("Probe", {0, 0, 0}, kMatrix33Identity);
  // Make would publish to state 0, so P is set by hand in state 1.
  lua_pushlightuserdata(GetLuaState(1), p);
  lua_setglobal(GetLuaState(1), "P");
  // Closing a Lua state while one of its coroutines runs would free the stack under the running
  // call. The end is therefore only noted here and carried out before Resume returns to the test.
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

// The prop goes home when three things hold together: it has waited long enough, no camera sees it
// and no rider is near. The test takes away one obstacle at a time and checks after each that the
// other still holds it.
TEST_F(ScriptObjectTest, RespotsABumpedPropOnlyWhenUnseen) {
  ScriptObject* o = Make({0, 0, 0});
  ASSERT_EQ(Run("Object.CreatePhysicalBody(P, 'box.hsc')"), "");
  o->SetStartState(true);
  mWorld.dt = 1.0f;
  mWorld.cameras.push_back({{0, 0, -50}, {0, 0, 1}});  // 50 m away, facing it
  // Body and object are moved together, as no physics pass runs here to bring one in line with the
  // other. mbCollided is set by hand for the same reason.
  o->mpOwnedBody->SetPositionAndOrientation(cVector3{3, 0, 0}, kMatrix33Identity);
  o->mPosition = {3, 0, 0};
  o->mbCollided = true;
  // Eight frames of 1 s go well past the 5 s wait, so from here on time is no longer what holds
  // the prop back.
  Frame(8);
  EXPECT_FLOAT_EQ(o->mPosition.x, 3.0f);  // seen: it waits
  mWorld.cameras[0].second = {0, 0, -1};  // looking away
  mWorld.players[0].present = true;
  cPhysicsBody near;
  // At x = 5 the rider is 2 m from the prop, at x = 50 it is 47 m away. The distance is taken from
  // the body: the fake's vehicle position stays at the origin throughout, 3 m from the prop, and
  // does not prevent the reset.
  near.mPosition = {5, 0, 0};
  mWorld.players[0].body = &near;  // a rider within 10 m
  Frame(2);
  EXPECT_FLOAT_EQ(o->mPosition.x, 3.0f);
  near.mPosition = {50, 0, 0};
  Frame();
  EXPECT_FLOAT_EQ(o->mPosition.x, 0.0f);
  EXPECT_FALSE(o->mbResetPending);
}

// Unlike the test before, nothing is flagged by hand: the contacts alone have to bring the prop to
// rest, put it to sleep and arm the reset. No camera and no player exist, so only time decides.
TEST_F(ScriptObjectTest, AKnockedPropComesToRestFallsAsleepAndIsSetBackWhenUnseen) {
  ScriptObject* o = Make({0, 0, 0});
  ASSERT_EQ(Run("Object.CreatePhysicalBody(P, 'box.hsc')"), "");
  o->SetStartState(true);
  cPhysicsBody* body = o->mpOwnedBody;
  body->SetPositionAndOrientation(cVector3{3, 0, 0}, kMatrix33Identity);  // knocked 3 m aside
  o->mPosition = {3, 0, 0};
  mWorld.dt = 1.0f / 60.0f;  // one substep a frame
  // Lying still on the floor: a world contact every substep while awake
  // (the level is never tested against a sleeping body).
  BodyContact floor{};
  // 600 frames are 10 s, a cap for a body that does not fall asleep. The expected 0.8 s and 0.5 s
  // make 78 frames at 60 a second, which the limit of 80 below leaves hardly any slack.
  int32_t frames = 0;
  for (; frames < 600 && !body->IsFrozen(); ++frames) {
    // The old link is cut before floor is reset, because the body still points at that same local
    // from the frame before.
    body->ClearContacts();
    floor = BodyContact{};
    floor.mpBody = body;
    floor.mNormal = {0, 1, 0};
    floor.mOffset = {0, -0.5f, 0};
    body->AddContact(&floor);
    o->PreCollide(mWorld.dt);
    o->PostForces(mWorld.dt);
    Frame();
  }
  body->ClearContacts();
  ASSERT_TRUE(body->IsFrozen()) << "still awake after " << frames << " frames";
  EXPECT_LE(frames, 80);  // 0.8 s still, then 0.5 s settling
  EXPECT_TRUE(o->mbResetPending);
  // 298 frames are 4.97 s and the three that follow make 5.02 s, so the two checks close in on the
  // 5 s wait from both sides.
  Frame(5 * 60 - 2);
  EXPECT_FLOAT_EQ(o->mPosition.x, 3.0f);  // asleep, untouched, not yet 5 s
  Frame(3);
  EXPECT_FLOAT_EQ(o->mPosition.x, 0.0f);
  EXPECT_FALSE(o->mbResetPending);
}

}  // namespace

namespace {

// CreatePhysical returns nullptr for an unknown name, whereas Create returns an object even
// without a usable script. The unchanged live count shows that no half-made object stays behind.
TEST_F(ScriptObjectTest, AnUnknownPhysicalDefinitionMakesNoObject) {
  DebugCapture capture;
  const int32_t before = ScriptObject::GetLiveCount();
  EXPECT_EQ(ScriptObject::CreatePhysical("NoSuchProp", {0, 0, 0}, kMatrix33Identity, true), nullptr);
  EXPECT_EQ(ScriptObject::GetLiveCount(), before);
  EXPECT_TRUE(capture.Contains("no physical definition is named 'NoSuchProp'"));
}

}  // namespace

// ---- Particle effects, the ragdoll, ropes and trash bikes ----

// A fixture vehicle for player 0, and a character with a ragdoll manager
// (no skeleton: the manager links no ragdoll but keeps its mode).
class ScriptRigTest : public ScriptObjectTest {
 protected:
  // The vehicle is a member of the fixture, so it is still valid while TearDown deletes the
  // objects that hold on to it.
  void SetUp() override {
    ScriptObjectTest::SetUp();
    mWorld.players[0].present = true;
    mWorld.players[0].body = &mVehicle;
  }
  // The base goes first because deleting the objects is what releases their constraints. One left
  // over would point at mVehicle, which is destroyed right after this.
  void TearDown() override {
    ScriptObjectTest::TearDown();
    // Nothing may still hold the fixture vehicle.
    EXPECT_EQ(GetWorldJigPhysics().GetConstraintCount(), 0);
  }
  // Stands in for loading a character file. The tests do not delete the two allocations; they are
  // left to the object.
  static void GiveCharacter(ScriptObject* o) {
    o->mpCharacter = new ModelInstance();
    o->mpAnim = new PedAnimManager(nullptr);
    o->mbRagdollManager = true;
  }
  // Tests call this after letting go of something: a constraint still tied to a freed body would
  // be used by this step, where a memory checker can catch it.
  static void Step() { GetWorldJigPhysics().Step(0.01f, 0); }
  cPhysicsBody mVehicle;
};

// A slot number outside the range is a script mistake and warns; an empty slot within the range is
// normal and stays silent. The value 1e10 does not fit a 32-bit integer, so the range has to be
// tested before the number is narrowed.
TEST_F(ScriptRigTest, EffectSlotsOutsideZeroToFourAreErrorsAndAnOccupiedSlotStays) {
  ScriptObject* o = Make();
  EXPECT_EQ(Run("assert(Object.CreateParticleEffect(P, 0, 'Smoke') == 'Smoke')\n"
                "Object.CreateParticleEffect(P, 0, 'Other')\n"
                "Object.SetParticleEffectActive(P, 0, true)"),
            "");
  ParticleEffect* first = o->mpEffects[0];
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->IsActive(), 1);
  for (const char* slot : {"-1", "5", "1e10"}) {
    SCOPED_TRACE(slot);
    gWarnings.clear();
    const std::string n = slot;
    EXPECT_EQ(Run("Object.CreateParticleEffect(P, " + n + ", 'Smoke')\nObject.SetParticleEffectActive(P, " + n +
                  ", true)\nObject.SetParticleEffectPosition(P, " + n +
                  ", 1, 2, 3)\nObject.SetParticleEffectAutoPositionUpdate(P, " + n + ", true)"),
              "");
    EXPECT_NE(gWarnings.find("effect slot"), std::string::npos);
  }
  EXPECT_EQ(o->mpEffects[0], first);
  for (int i = 1; i < ScriptObject::kEffectSlots; ++i) EXPECT_EQ(o->mpEffects[i], nullptr);
  // Empty slots are ignored without a word.
  gWarnings.clear();
  EXPECT_EQ(Run("Object.SetParticleEffectActive(P, 3, true)\nObject.SetParticleEffectOrientation(P, 3, 0, 1, 0)"), "");
  EXPECT_EQ(gWarnings, "");
}

// Leaving the replay starts a 2 s countdown for each active effect. Four frames of 0.5 s bring it
// to exactly 0, which is not yet below zero, and the fifth to -0.5. Halves add up without
// rounding, so the exact frame can be tested.
TEST_F(ScriptRigTest, LeavingTheReplaySwitchesActiveEffectsOffTwoSecondsLater) {
  ScriptObject* o = Make();
  ASSERT_EQ(Run("for i = 0, 2 do Object.CreateParticleEffect(P, i, 'Smoke') end\n"
                "Object.SetParticleEffectActive(P, 0, true)\nObject.SetParticleEffectActive(P, 2, true)"),
            "");
  o->SetReplayChannel(-1);
  mWorld.dt = 0.5f;
  Frame(4);  // 2.0 s: not yet below zero
  EXPECT_TRUE(o->IsLive());
  EXPECT_EQ(o->mpEffects[0]->IsActive(), 1);
  Frame();
  EXPECT_FALSE(o->IsLive());
  EXPECT_EQ(o->mpEffects[0]->IsActive(), 0);
  EXPECT_EQ(o->mpEffects[2]->IsActive(), 0);
  EXPECT_EQ(o->mEffectCountdown[0], -1.0f);
  EXPECT_EQ(o->mEffectCountdown[1], -1.0f);  // never armed: it was not active
}

// Both objects ask for a ragdoll but share one, and the first to attach keeps it. Attaching from B
// is ignored while A holds it, and so is a detach from B, since it is not the holder.
TEST_F(ScriptRigTest, TheRagdollIsHeldByOneObjectAtATime) {
  ScriptObject* a = Make();
  ScriptObject* b = Make();
  GiveCharacter(a);
  GiveCharacter(b);
  lua_pushlightuserdata(GetLuaState(0), a), lua_setglobal(GetLuaState(0), "A");
  lua_pushlightuserdata(GetLuaState(0), b), lua_setglobal(GetLuaState(0), "B");
  ASSERT_EQ(Run("Object.CreateRagdoll(A)\nObject.CreateRagdoll(B)\nObject.AttachRagdoll(A, -1)\n"
                "Object.AttachRagdoll(B, -1)"),
            "");
  Ragdoll* ragdoll = GetScriptRig().mpRagdoll;
  ASSERT_NE(ragdoll, nullptr);
  EXPECT_TRUE(a->HoldsRagdoll());
  EXPECT_FALSE(b->HoldsRagdoll());
  EXPECT_EQ(ragdoll->mbActive, 1u);
  // The bike's and the pinata's ropes change nothing.
  ASSERT_EQ(Run("Object.CreateRopeForBike(B)\nObject.CreateRopeForPinata(B)\nObject.DetachRagdoll(B)"), "");
  EXPECT_EQ(b->GetRope(), nullptr);
  EXPECT_TRUE(a->HoldsRagdoll());
  ASSERT_EQ(Run("Object.DetachRagdoll(A)\nObject.AttachRagdoll(B, -1)"), "");
  EXPECT_FALSE(a->HoldsRagdoll());
  EXPECT_TRUE(b->HoldsRagdoll());
  EXPECT_EQ(GetScriptRig().mpRagdoll, ragdoll);  // one shared ragdoll
}

// Freeing the holds and detaching are two separate steps. After the first the object is still the
// holder, and the ragdoll stays active until the second.
TEST_F(ScriptRigTest, APassengerFreedFromItsHoldsStillDetaches) {
  ScriptObject* o = Make();
  GiveCharacter(o);
  ASSERT_EQ(Run("Object.CreateRagdoll(P)\nObject.AttachRagdollPassenger(P)"), "");
  ASSERT_TRUE(o->HoldsRagdoll());
  EXPECT_TRUE(o->mbPassengerInWorld);
  const int32_t held = GetWorldJigPhysics().GetConstraintCount();
  EXPECT_EQ(o->mpPassenger[3]->mpBody2, &mVehicle);
  EXPECT_FLOAT_EQ(GetScriptRig().mpRagdoll->mParts[5].mMass, 0.01f);
  ASSERT_EQ(Run("Object.FreeRagdollPassengerFromConstraints(P)"), "");
  EXPECT_EQ(GetWorldJigPhysics().GetConstraintCount(), held - ScriptObject::kPassengerHolds);
  EXPECT_TRUE(o->HoldsRagdoll());
  ASSERT_EQ(Run("Object.DetachRagdollPassenger(P)"), "");
  EXPECT_FALSE(o->HoldsRagdoll());
  EXPECT_EQ(GetScriptRig().mpRagdoll->mbActive, 0u);
  Step();
}

// The object count stays the same because the old rope leaves as the new one comes. The rope's far
// end then points into the target's own light body, so the target must not be freed while the rope
// hangs on it.
TEST_F(ScriptRigTest, ANewRopeFreesTheOldAndTheDanglingTargetRaisesTheObject) {
  ScriptObject* o = Make({1, 2, 3});
  ASSERT_EQ(Run("Object.CreateRagdoll(P)\nObject.CreateRopeForRagdoll(P)"), "");
  ASSERT_NE(o->GetRope(), nullptr);
  const int32_t before = ObjectList::GetCount(ObjectList::kObject);
  ASSERT_EQ(Run("Object.CreateRopeForRagdoll(P)"), "");
  // The old rope left the lists (ASan would see it leak otherwise).
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), before);
  ASSERT_EQ(Run("Object.CreateScriptDanglingTarget(P, 3, 2)"), "");
  EXPECT_FLOAT_EQ(o->GetPosition().y, 11.0f);
  ASSERT_NE(o->mpTarget, nullptr);
  EXPECT_EQ(o->mpRopeEnd, &o->mpTarget->GetLightBody());
  EXPECT_TRUE(o->GetRope()->IsInPhysics());
  EXPECT_FLOAT_EQ(o->mpTarget->GetLightBody().mMass, 5.0f);
  Step();
}

// A rope keeps plain pointers to the bodies at its ends. Whoever frees a body first has to release
// the ropes of all objects tied to it, not just its own; the cases are the trash bike, the
// player's vehicle and the shared ragdoll.
TEST_F(ScriptRigTest, NoRopeOutlivesTheBodyAtEitherEnd) {
  // Two objects tow the shared trash bike; the second one's end takes the
  // bike with it, and the first one's rope goes first.
  ScriptObject* a = Make();
  ScriptObject* b = Make();
  lua_pushlightuserdata(GetLuaState(0), a), lua_setglobal(GetLuaState(0), "A");
  lua_pushlightuserdata(GetLuaState(0), b), lua_setglobal(GetLuaState(0), "B");
  ASSERT_EQ(Run("Object.CreateScriptTrashBike(A)\nObject.AttachScriptTrashBike(A)\n"
                "Object.CreateScriptTrashBike(B)"),
            "");
  ASSERT_NE(a->GetRope(), nullptr);
  EXPECT_TRUE(a->GetRope()->IsInPhysics());
  // CreateScriptTrashBike on B did not make a second bike; both ropes end at the same body.
  EXPECT_EQ(a->mpRopeEnd, b->mpRopeEnd);
  delete b;
  EXPECT_EQ(GetScriptRig().mpTrashBike, nullptr);
  EXPECT_EQ(a->GetRope(), nullptr);
  Step();
  // The vehicle end: a new bike for player 0 lets go of the old one.
  ScriptObject* c = Make();
  GiveCharacter(c);
  lua_pushlightuserdata(GetLuaState(0), c), lua_setglobal(GetLuaState(0), "C");
  ASSERT_EQ(Run("Object.CreateRagdoll(C)\nObject.CreateRopeForRagdoll(C)\nObject.AttachRagdollWithRope(C, -1)"), "");
  ASSERT_NE(c->GetRope(), nullptr);
  ReleaseVehicleHolds(0);
  EXPECT_EQ(c->GetRope(), nullptr);
  Step();
  // The level's end: the ragdoll goes with its resources, its holds first.
  ASSERT_EQ(Run("Object.AttachRagdollPassenger(C)\nObject.CreateRopeForRagdoll(C)"), "");
  FreeSharedRagdoll();
  EXPECT_EQ(c->GetRope(), nullptr);
  EXPECT_FALSE(c->HoldsRagdoll());
  EXPECT_FALSE(c->mbPassengerInWorld);
  Step();
}

// A binding that cannot do its work leaves one line in the debug output under its own name.
// Scripts may repeat such calls every frame, so the second round has to leave the captured text
// unchanged.
TEST_F(ScriptRigTest, WithoutThePlayerOrTheRagdollTheBindingsDoNothingSaidOncePerName) {
  mWorld.players[0].present = false;
  ScriptObject* o = Make();
  gWarnings.clear();
  DebugCapture capture;
  const std::string calls =
      "Object.CreateRopeForRagdoll(P)\nObject.CreateScriptTrashBike(P)\n"
      "Object.AttachScriptTrashBike(P)\nObject.RespotScriptTrashBike(P)\n"
      "Object.GiveRagdollNudgeInRightDirection(P)\nObject.AttachRagdollPassenger(P, 1)";
  ASSERT_EQ(Run(calls), "");
  const std::string log = capture.Text();
  for (const char* name : {"CreateRopeForRagdoll", "CreateScriptTrashBike", "AttachScriptTrashBike",
                           "RespotScriptTrashBike", "GiveRagdollNudgeInRightDirection", "AttachRagdollPassenger"}) {
    SCOPED_TRACE(name);
    EXPECT_NE(log.find(std::string("Object.") + name + ":"), std::string::npos);
  }
  // Said once: the same calls again say nothing more.
  ASSERT_EQ(Run(calls), "");
  EXPECT_EQ(capture.Text(), log);
  EXPECT_EQ(o->GetRope(), nullptr);
  EXPECT_EQ(GetScriptRig().mpTrashBike, nullptr);
}

// ---- Replay ----

// The recorder's side as the objects see it: one record table row, a
// segment of memory that can run out.
class FakeReplay : public ReplayHooks, public EntityReplayTable {
 public:
  // Hands out consecutive pieces and takes none back. nullptr comes either from the switch, which
  // lets a test run out at a chosen moment, or from the 4096 bytes being used up.
  void* Alloc(int32_t bytes) override {
    if (mbFull || mUsed + bytes > static_cast<int32_t>(sizeof mMemory)) return nullptr;
    void* at = mMemory + mUsed;
    mUsed += bytes;
    return at;
  }
  // Channel 0 is the one channel with slots, so an object has to be given channel 0 to be recorded
  // here.
  void** GetSegmentSlots(int32_t channel) override { return channel == 0 ? mSlots : nullptr; }
  int32_t GetCurrentSegment() override { return 0; }
  void Reserve(int32_t bytes) override { mReserved = bytes; }
  alignas(8) uint8_t mMemory[4096] = {};
  // The memory is aligned to 8 and the cursor starts at 1, so the first piece begins at an odd
  // address and the writer has to see to alignment by itself.
  int32_t mUsed = 1;  // the cursor is not aligned
  int32_t mReserved = 0;
  bool mbFull = false;
  void* mSlots[Entity::kReplaySegmentCount] = {};
};

class ScriptReplayTest : public ScriptObjectTest {
 protected:
  void SetUp() override {
    ScriptObjectTest::SetUp();
    SetReplayHooks(&mReplay);
    SetEntityReplayTable(&mReplay);
  }
  // Objects are deleted here, before the hooks are taken away, so that a dying object can still
  // reach its recorder. The base finds the list already emptied.
  void TearDown() override {
    ObjectList::DeleteAutoDeleteEntities();
    SetEntityReplayTable(nullptr);
    SetReplayHooks(nullptr);
    ScriptObjectTest::TearDown();
  }
  // An object showing a model instance (no model file).
  ScriptObject* MakeModel(const cVector3& at) {
    // The model's position is set directly because no frame runs to carry the object's position
    // over to it.
    ScriptObject* o = Make(at);
    o->mpModel = new ModelInstance();
    o->mpModel->mPosition = at;
    o->SetReplayChannel(0);
    return o;
  }
  FakeReplay mReplay;
};

// Reduces a pose to one number so that whole runs can be compared. Position and matrix rows are
// rounded to whole steps, 0.5 becoming 50000, and mixed in a fixed order by xor and multiply, so
// swapped values change the result too.
uint64_t PoseHash(const ModelInstance& m) {
  uint64_t h = 1469598103934665603ull;
  const float values[12] = {m.mPosition.x,      m.mPosition.y,      m.mPosition.z,      m.mMatrix.row[0].x,
                            m.mMatrix.row[0].y, m.mMatrix.row[0].z, m.mMatrix.row[1].x, m.mMatrix.row[1].y,
                            m.mMatrix.row[1].z, m.mMatrix.row[2].x, m.mMatrix.row[2].y, m.mMatrix.row[2].z};
  for (float v : values) {
    // Rounded to a micrometre: a quaternion round trip is not bit exact.
    const int64_t q = std::llround(static_cast<double>(v) * 1e5);
    h = (h ^ static_cast<uint64_t>(q)) * 1099511628211ull;
  }
  return h;
}

TEST_F(ScriptReplayTest, AModelObjectPlaysBackTheRecordedPoseAtEachRecord) {
  ScriptObject* o = MakeModel({0, 0, 0});
  GetDrawListHooks().Add(o->mpModel);  // visible anyway: it keeps its last pose
  o->mbModelInList = true;
  std::vector<uint64_t> recorded;
  for (int32_t t = 0; t < 6; ++t) {
    o->mpModel->mPosition = {float(t), 0.5f * t, 0.0f};
    o->mpModel->mMatrix = cMatrix33::FromXYAngles(0.1f * t, 0.2f * t);
    recorded.push_back(PoseHash(*o->mpModel));
    if (t == 0) {
      o->ReplayBeginRecording(t);
    } else {
      o->ReplayRecordFrame(1.0f, t);
    }
  }
  // A model without a character: frame, model and flags records only.
  ASSERT_NE(o->mpFirstRecord, nullptr);
  EXPECT_NE(mReplay.mSlots[0], nullptr);
  EXPECT_GT(mReplay.mReserved, 0);
  // Moved far off, so that a match below can only come from the records.
  o->mpModel->mPosition = {99, 99, 99};
  o->ReplayBeginPlayback(0);
  for (int32_t t = 0; t < 6; ++t) {
    SCOPED_TRACE(t);
    if (t > 0) {
      // The result tells whether the recording goes on, so false is accepted at the last record.
      // Its pose still has to play.
      EXPECT_TRUE(o->ReplaySeek(t) || t == 5);
    }
    o->ReplayPlayFrame(0.0f);
    EXPECT_EQ(PoseHash(*o->mpModel), recorded[static_cast<size_t>(t)]);
  }
}

// A frame that finds no room must leave the chain whole: no half-written record and no link to
// nowhere. The message is given once, though two frames in a row fail.
TEST_F(ScriptReplayTest, AFrameTheRecorderCannotSupplyIsSkippedWholeAndSaidOnce) {
  ScriptObject* o = MakeModel({0, 0, 0});
  o->ReplayBeginRecording(0);
  mReplay.mbFull = true;
  DebugCapture capture;
  o->ReplayRecordFrame(1.0f, 1);
  o->ReplayRecordFrame(1.0f, 2);
  mReplay.mbFull = false;
  o->mpModel->mPosition = {3, 0, 0};
  o->ReplayRecordFrame(1.0f, 3);
  const std::string log = capture.Text();
  const size_t said = log.find("no room for a frame");
  EXPECT_NE(said, std::string::npos);
  EXPECT_EQ(log.find("no room for a frame", said + 1), std::string::npos);
  // The chain goes from the first record straight to the third.
  o->ReplayBeginPlayback(0);
  // No record exists at time 2, so the seek goes on to the one made at time 3, and x = 3 proves
  // it.
  EXPECT_TRUE(o->ReplaySeek(2));
  o->ReplayPlayFrame(0.0f);
  EXPECT_FLOAT_EQ(o->mpModel->mPosition.x, 3.0f);
}

// An object on a shared rotation takes no recorder memory, since the cursor stays at 1. It only
// notes its last time, 4: a seek to 3 leaves it shown, a seek to 5 hides it.
TEST_F(ScriptReplayTest, ASharedRotationRecordsNothingAndHidesAfterItsLastTime) {
  ASSERT_EQ(Run("Object.CreateRotation(1, 1)"), "");
  ScriptObject* o = MakeModel({0, 0, 0});
  o->mRotation = 0;
  o->ReplayBeginRecording(0);
  o->ReplayRecordFrame(1.0f, 4);
  EXPECT_EQ(o->mpFirstRecord, nullptr);
  EXPECT_EQ(mReplay.mUsed, 1);
  o->ReplayBeginPlayback(0);  // not in the draw list: the replay shows it
  EXPECT_TRUE(o->mbModelInList);
  EXPECT_TRUE(o->mbShownByReplay);
  EXPECT_FALSE(o->ReplaySeek(3));
  EXPECT_TRUE(o->mbModelInList);
  EXPECT_FALSE(o->ReplaySeek(5));
  EXPECT_FALSE(o->mbModelInList);
  EXPECT_FALSE(o->IsLive());
}

// What happens after the last record depends on who put the model into the draw list. If the
// replay did, it takes the model out again and the object is no longer live; if it was visible
// before, it stays with its last pose, x = 2.
TEST_F(ScriptReplayTest, RecordsThatEndEarlyHideWhatTheReplayShowedAndKeepTheRest) {
  for (bool visible : {true, false}) {
    SCOPED_TRACE(visible);
    ScriptObject* o = MakeModel({1, 0, 0});
    o->ReplayBeginRecording(0);
    o->mpModel->mPosition = {2, 0, 0};
    o->ReplayRecordFrame(1.0f, 1);
    if (visible) {
      GetDrawListHooks().Add(o->mpModel);
      o->mbModelInList = true;
    }
    o->ReplayBeginPlayback(0);
    EXPECT_EQ(o->mbShownByReplay, !visible);
    o->ReplaySeek(1);
    o->ReplayPlayFrame(0.0f);
    EXPECT_EQ(o->mbModelInList, visible);
    EXPECT_EQ(o->IsLive(), visible);
    if (visible) {
      EXPECT_FLOAT_EQ(o->mpModel->mPosition.x, 2.0f);
    }
    // Takes the model away before the next round, which makes an object and a model of its own.
    o->ClearModel();
  }
}

// Playback starts with clip -1, which matches no recorded clip, so the first played frame has to
// switch to 3. The change to 7 is then taken from the second record, although the object's own
// clip was 7 when recording ended.
TEST_F(ScriptReplayTest, AChangedClipSwitchesDuringPlayback) {
  ScriptObject* o = Make();
  o->mpCharacter = new ModelInstance();
  o->mpAnim = new PedAnimManager(nullptr);
  o->SetReplayChannel(0);
  o->mAnimClip = 3;
  o->ReplayBeginRecording(0);
  o->mAnimClip = 7;
  o->ReplayRecordFrame(1.0f, 1);
  o->ReplayRecordFrame(1.0f, 2);
  ASSERT_NE(o->mpFirstRecord, nullptr);
  o->ReplayBeginPlayback(0);
  EXPECT_EQ(o->mAnimClip, -1);
  o->ReplayPlayFrame(0.5f);
  EXPECT_EQ(o->mAnimClip, 3);
  o->ReplaySeek(1);
  o->ReplayPlayFrame(0.0f);
  EXPECT_EQ(o->mAnimClip, 7);
  EXPECT_EQ(o->mpAnim->mbLooped, 1u);
}

// ---- Replay on the game's recorder ----

// The recorder's view of the game: 60 frames a second, no buttons.
struct SteadyInputs : ReplayInputs {
  float GetFrameTime() override { return kFrame; }
  float GetRealFrameTime() override { return kFrame; }
  bool IsCutsceneActive() override { return false; }
  bool IsFirstRiderOffVehicle() override { return false; }
  float GetFirstVehicleTimer() override { return 0.0f; }
  bool IsFirstPadPressed(uint32_t) override { return false; }
  float GetFirstPadValue(uint32_t) override { return 0.0f; }
  bool IsFirstResultShown() override { return false; }
  void RequestFirstRespot() override {}
  void SelectFollowCameras(int32_t) override {}
  float GetPhysicsScale() override { return 1.0f; }
  // The fixture sets the fake world's dt to this same value, so the objects' clock and the
  // recorder's advance together.
  static constexpr float kFrame = 1.0f / 60.0f;
};

class ScriptRecorderTest : public ScriptObjectTest {
 protected:
  void SetUp() override {
    ScriptObjectTest::SetUp();
    // A fatal failure in the base SetUp returns only from the base function. Without this check
    // the recorder would start on a fixture that is half set up.
    if (HasFatalFailure()) return;
    mWorld.dt = SteadyInputs::kFrame;
    ReplayRecorder::SetInputs(&mInputs);
    ASSERT_TRUE(ReplayRecorder::Initialise());
  }
  // The objects go while the recorder is still running, and the inputs are taken away only after
  // it has shut down, as it reads its clock from them.
  void TearDown() override {
    ObjectList::DeleteAutoDeleteEntities();
    ReplayRecorder::Uninitialise();
    ReplayRecorder::SetInputs(nullptr);
    ScriptObjectTest::TearDown();
  }
  // The objects update (step 16 hands them to the recorder), then the
  // recorder takes its frame step.
  void RecorderFrame() {
    Frame();
    ReplayRecorder::Update();
  }
  SteadyInputs mInputs;
};

// A ride of a model object (moved by its script as the demo's mover moves,
// and turning) recorded on the game's recorder from the first frame, played
// back and restarted: at each record (every third frame at 20 a second) the
// played pose is the live one, and the restart plays the same poses again.
TEST_F(ScriptRecorderTest, ARecordedRidePlaysBackTheLivePoseAtEachRecord) {
  ScriptObject* o = Make({0, 0, 0});
  ASSERT_NE(o, nullptr);
  o->mpModel = new ModelInstance();
  GetDrawListHooks().Add(o->mpModel);
  o->mbModelInList = true;
  constexpr int kLive = 240;  // 4 s: within the recorder's first segment
  // The target is about 68 m away, more than 8 s at 8 m/s. The 4 s recorded cover some 32 m, so
  // the model is moving in every frame compared and a pose that lags shows up.
  ASSERT_EQ(Run("Object.MoveToTarget(P, 8.0, 64, 4, -24)"), "");
  // The debug trace names every tenth record made and played, with the pose.
  DebugCapture capture;
  const bool traced = ShowDebugTraces(true);
  ReplayRecorder::Enable();
  std::vector<ModelInstance> live(kLive);
  for (int n = 0; n < kLive; ++n) {
    const float t = float(n) * SteadyInputs::kFrame;
    o->mOrientation = cMatrix33::FromXYAngles(0.1f * t, 0.6f * t);
    RecorderFrame();
    live[size_t(n)].mPosition = o->mpModel->mPosition;
    live[size_t(n)].mMatrix = o->mpModel->mMatrix;
  }
  ASSERT_EQ(ReplayRecorder::GetEntityRecordCount(), 1);
  ASSERT_NE(o->mpFirstRecord, nullptr);
  // The object's script stays where it was while the replay runs.
  o->mPosition = {50, 50, 50};
  ReplayRecorder::Start(kReplayModePlaying);
  ReplayRecorder::RiderReplayStep();
  std::vector<ModelInstance> played(kLive);
  std::vector<uint64_t> hashes;
  for (int n = 0; n < kLive; ++n) {
    RecorderFrame();
    played[size_t(n)].mPosition = o->mpModel->mPosition;
    played[size_t(n)].mMatrix = o->mpModel->mMatrix;
    hashes.push_back(PoseHash(*o->mpModel));
  }
  // Record r is cut at live frame 3r; playback, whose first step came with
  // the restart, reaches its time one frame earlier in its own count.
  // There the played pose is the live one up to the clocks' rounding (about
  // a millimetre here, where a frame moves the model 14 cm and turns it a
  // hundredth of a radian).
  const auto far = [](const cVector3& a, const cVector3& b) {
    const cVector3 d = a - b;
    return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
  };
  int compared = 0;
  // n runs from 3 to 237 in steps of 3, which makes 79 comparisons. The limits are tight enough to
  // catch a slip of one frame: that would move the model about 0.13 m against 0.01 allowed, and
  // turn it 0.01 radian against 0.001.
  for (int n = 3; n + 1 < kLive; n += 3) {
    SCOPED_TRACE(n);
    const ModelInstance& want = live[size_t(n)];
    const ModelInstance& got = played[size_t(n - 1)];
    EXPECT_LT(far(got.mPosition, want.mPosition), 0.01f);
    for (int r = 0; r < 3; ++r) EXPECT_LT(far(got.mMatrix.row[r], want.mMatrix.row[r]), 1e-3f);
    ++compared;
  }
  EXPECT_GT(compared, 70);
  // Between records the pose moves on (it is not held at the last record).
  EXPECT_GT(far(played[100].mPosition, played[101].mPosition), 0.05f);
  // The trace of a record played names the pose of the record made.
  ShowDebugTraces(traced);
  std::map<std::string, std::map<int, cVector3>> traces;
  std::istringstream lines(capture.Text());
  for (std::string line; std::getline(lines, line);) {
    char verb[8] = {};
    int record = -1;
    cVector3 at;
    // %7s leaves room for the terminator in the eight bytes of verb. Lines of other kinds match
    // fewer than five fields and are skipped.
    if (std::sscanf(line.c_str(), "Replay: 'Probe' %7s record %d at (%f, %f, %f)", verb, &record, &at.x, &at.y,
                    &at.z) == 5)
      traces[verb][record] = at;
  }
  // 4 s at 20 records a second make about 80 records, and with every tenth one named about eight
  // lines; seven allows for the edges.
  ASSERT_GE(traces["made"].size(), 7u);
  EXPECT_EQ(traces["plays"].size(), traces["made"].size());
  for (const auto& [record, at] : traces["plays"]) {
    // The count is asserted first because operator[] below would otherwise insert an empty entry
    // for a missing record and compare against that.
    ASSERT_EQ(traces["made"].count(record), 1u) << record;
    EXPECT_LT(far(at, traces["made"][record]), 0.01f) << "record " << record;
  }
  ReplayRecorder::Restart();
  for (int n = 0; n < kLive; ++n) {
    RecorderFrame();
    // Exact equality is right here, unlike the comparison with the live run: both playbacks read
    // the same records with the same clock steps, so not even the rounding may differ.
    ASSERT_EQ(PoseHash(*o->mpModel), hashes[size_t(n)]) << "frame " << n << " of the restarted playback";
  }
  ReplayRecorder::Reset();
}

// Without a model AddShadow warns and makes nothing, and SetShadowParams then has no shadow to act
// on and does no harm. The intensity of 4 ends up as 1. Adding twice and removing twice are both
// allowed, and a shadow can be added again after a removal.
TEST_F(ScriptObjectTest, AShadowNeedsAModelAndGoesWithTheObject) {
  ScriptObject* o = Make();
  gWarnings.clear();
  EXPECT_EQ(Run("Object.AddShadow(P, 'Sprites/shadow')\nObject.SetShadowParams(P, 4, true)"), "");
  EXPECT_EQ(o->mpShadow, nullptr);
  EXPECT_NE(gWarnings.find("no model"), std::string::npos);
  o->mpModel = new ModelInstance();
  EXPECT_EQ(Run("Object.AddShadow(P, 'Sprites/shadow')\nObject.AddShadow(P, 'Sprites/shadow')\n"
                "Object.SetShadowParams(P, 4, true)"),
            "");
  ASSERT_NE(o->mpShadow, nullptr);
  EXPECT_EQ(o->mpShadow->mForced, 1);
  EXPECT_FLOAT_EQ(o->mpShadow->mIntensity, 1.0f);
  EXPECT_EQ(Run("Object.RemoveShadow(P)\nObject.RemoveShadow(P)\nObject.AddShadow(P, 'Sprites/shadow')"), "");
  EXPECT_NE(o->mpShadow, nullptr);  // deleted with the object (the leak check sees it)
}
