// The object lists: the order of the passes over a small frame, when dying
// entities are reaped, fixed capacities, removal during walks, and the
// mended faults (walks past removed members, a full Kill list, entities
// refused by a full Object list).
#include "world/ObjectList.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TestEntities.h"
#include "physics/sim/SmashBodyPool.h"
#include "support/DebugCapture.h"

namespace {

using namespace testing_world;
using Lines = std::vector<std::string>;

constexpr float kFrame = 1.0f / 30.0f;
constexpr float kSubstep = 1.0f / 60.0f;

// One in-game frame with input processing on and the given substeps; hook
// runs between the world step and the render-list update.
template <typename Hook>
void RunFrame(int substeps, Hook&& hook) {
  // Runs first, so that an entity killed in the last frame turns from Dying to Remove before the
  // other passes meet it.
  ObjectList::UpdateLifeStates(kFrame);
  // Input is processed once with the whole time of the frame: 3 substeps give 3/60 of a second.
  ObjectList::ProcessInputsPass(substeps * kSubstep);
  // The passes in this loop run once per substep. Contacts are cleared before the forces, and late
  // updates see the poses that the physics pass left behind.
  for (int i = 0; i < substeps; ++i) {
    ObjectList::PrePhysicsPass(kSubstep);
    ObjectList::ClearContactsPass();
    ObjectList::ForcesPass(kSubstep);
    ObjectList::PostPhysicsPass(kSubstep);
    ObjectList::LatePhysicsPass(kSubstep);
    ObjectList::PostProcessInputPass(kSubstep);
  }
  // A Kill made here comes after this frame's life-state pass, so the entity is still Dying when
  // the frame ends and is not reaped until the next one.
  hook();
  ObjectList::UpdateRenderables();
  ObjectList::RenderAll();
  // Reaping comes last, so the passes before it can still use entities that are marked for
  // removal.
  ObjectList::PostUpdateAndReap();
}
// The usual frame of one substep with nothing done in between.
void RunFrame(int substeps = 1) {
  RunFrame(substeps, [] {});
}

class ObjectListTest : public ObjectListFixture {};

TEST_F(ObjectListTest, AFrameRunsThePassesInOrder) {
  auto* car = new LoggingEntity(&mLog, "car");
  ObjectList::AddToRenderList(car);
  ObjectList::AddToProcessInputsList(car);
  car->Activate();
  auto* crate = new LoggingPhysical(&mLog, "crate");
  // Late updates are opt-in: without clearing this flag the expected list would have no
  // crate:LateUpdate.
  crate->mbNoLateUpdate = 0;
  ObjectList::AddToPhysicalList(crate);
  crate->Activate();
  auto* idle = new LoggingEntity(&mLog, "idle");
  // Listed but not activated, so it gets UpdateLifeState and PostUpdate, which go to the whole
  // Object list, and neither Update nor Render.
  ObjectList::AddToRenderList(idle);

  RunFrame();
  // Within a pass, entities are called in the order in which they joined. The crate shows neither
  // Update nor Render because it did not join the Render list.
  const Lines expected = {"car:UpdateLifeState",
                          "crate:UpdateLifeState",
                          "idle:UpdateLifeState",
                          "car:ProcessInput",
                          "crate:PrePhysics",
                          "crate:ClearContacts",
                          "crate:PreCollide",
                          "crate:ApplyForces",
                          "crate:PostForces",
                          "crate:SyncFromBody",
                          "crate:PostPhysicsUpdate",
                          "crate:UpdateWorldGrid",
                          "crate:UpdateAttachments",
                          "crate:PostPhysicsAlways",
                          "crate:LateUpdate",
                          "car:PostProcessInput",
                          "car:Update",
                          "car:Render",
                          "car:PostUpdate",
                          "crate:PostUpdate",
                          "idle:PostUpdate"};
  EXPECT_EQ(mLog.mLines, expected);
  EXPECT_EQ(mLog.mDeleted, 0);
}

TEST_F(ObjectListTest, SubstepPassesRunOncePerSubstepAndInputOncePerStep) {
  auto* car = new LoggingEntity(&mLog, "car");
  ObjectList::AddToProcessInputsList(car);
  car->Activate();
  RunFrame(3);
  // Three substeps give one ProcessInput but three PostProcessInputs, so code that must act once
  // per frame belongs in the former.
  EXPECT_EQ(mLog.Only("ProcessInput").size(), 1u);
  EXPECT_EQ(mLog.Only("PostProcessInput").size(), 3u);
}

TEST_F(ObjectListTest, AnEntityKilledInAFrameIsReapedAtTheEndOfTheNext) {
  auto* a = new LoggingEntity(&mLog, "a");
  auto* victim = new LoggingEntity(&mLog, "victim");
  auto* b = new LoggingEntity(&mLog, "b");
  for (LoggingEntity* e : {a, victim, b}) {
    ObjectList::AddToRenderList(e);
    e->Activate();
  }

  // Frame N: killed after the world step, before the render-list update.
  RunFrame(1, [&] { victim->Kill(); });
  // A Dying entity is still listed but is passed over by the Render list's calls in the very frame
  // it was killed.
  EXPECT_EQ(mLog.Only("Update"), (Lines{"a:Update", "b:Update"}));
  EXPECT_EQ(mLog.Only("Render"), (Lines{"a:Render", "b:Render"}));
  EXPECT_EQ(mLog.mDeleted, 0) << "not deleted in the frame it was killed";
  EXPECT_EQ(victim->GetState(), kEntityDying);
  EXPECT_TRUE(victim->IsInObjectList());

  // Frame N+1: Remove at the first pass, out of the Render list at its pass,
  // PostUpdate like everyone, deleted after every PostUpdate.
  mLog.Clear();
  // The state is read in the hook, between the life-state pass and the reaping, since victim no
  // longer exists when RunFrame returns.
  RunFrame(1, [&] { EXPECT_EQ(victim->GetState(), kEntityRemove); });
  EXPECT_EQ(mLog.Only("Update"), (Lines{"a:Update", "b:Update"}));
  // The last four lines are the three PostUpdates and the Delete, which shows that no entity is
  // deleted while others still wait for their PostUpdate.
  const Lines tail(mLog.mLines.end() - 4, mLog.mLines.end());
  EXPECT_EQ(tail, (Lines{"a:PostUpdate", "victim:PostUpdate", "b:PostUpdate", "victim:Delete"}));
  EXPECT_EQ(mLog.mDeleted, 1);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), 2);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kRender), 2);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kKill), 0);

  mLog.Clear();
  RunFrame();
  // Clear empties the lines but not this total, so it stays at 1 unless a second delete happens.
  EXPECT_EQ(mLog.mDeleted, 1) << "reaped once";
}

TEST_F(ObjectListTest, LifeStateEdges) {
  // Killed while Idle: reaped like a Live one.
  auto* idle = new LoggingEntity(&mLog, "idle");
  // Killed before the frame starts, so the first pass already marks it Remove and the same frame
  // reaps it, without a second frame.
  idle->Kill();
  RunFrame();
  EXPECT_EQ(mLog.Only("Delete"), (Lines{"idle:Delete"}));

  // Activated again before the next frame starts: back to Live, kept.
  mLog.Clear();
  auto* revived = new LoggingEntity(&mLog, "revived");
  ObjectList::AddToRenderList(revived);
  revived->Activate();
  revived->Kill();
  // Activating turns Dying back into Live before the life-state pass can mark it Remove, so both
  // frames update it.
  revived->Activate();
  RunFrame();
  RunFrame();
  EXPECT_TRUE(mLog.Only("Delete").empty());
  EXPECT_EQ(mLog.Only("Update").size(), 2u);

  // Created during a frame: Idle, and already gets that frame's PostUpdate.
  mLog.Clear();
  LoggingEntity* late = nullptr;
  // Made after the life-state pass and before the last one, so its first call is a PostUpdate
  // while still Idle. An entity's PostUpdate must therefore not count on an earlier Update.
  RunFrame(1, [&] { late = new LoggingEntity(&mLog, "late"); });
  EXPECT_EQ(late->GetState(), kEntityIdle);
  EXPECT_EQ(mLog.Only("PostUpdate").back(), "late:PostUpdate");
}

TEST_F(ObjectListTest, AnEntityWithoutAutoDeleteOnlyLeavesTheLists) {
  auto* kept = new LoggingEntity(&mLog, "kept");
  kept->mbAutoDelete = 0;
  ObjectList::AddToRenderList(kept);
  kept->Activate();
  kept->Kill();
  // The passes are called one at a time to show when each membership ends. Marking for removal
  // does not touch the Render list, which drops the entity during its own walk.
  ObjectList::UpdateLifeStates(kFrame);
  EXPECT_TRUE(ObjectList::IsInList(kept, ObjectList::kRender));
  ObjectList::UpdateRenderables();
  EXPECT_FALSE(ObjectList::IsInList(kept, ObjectList::kRender)) << "the Render pass drops it";
  ObjectList::PostUpdateAndReap();
  // The reaping clears its last memberships but leaves the object alone, so its owner can delete
  // it without a list still pointing to it.
  EXPECT_EQ(kept->mListFlags, 0u);
  EXPECT_EQ(mLog.mDeleted, 0);
  delete kept;  // its owner's to delete
}

TEST_F(ObjectListTest, ADyingPhysicalEntityLeavesThePhysicalListsInTheFirstSubstep) {
  auto* crate = new LoggingPhysical(&mLog, "crate", true);
  ObjectList::AddToPhysicalList(crate);
  crate->Activate();
  // Joining the Physical list also files the entity under dynamic or static, here dynamic because
  // of the constructor's last argument.
  EXPECT_EQ(crate->mListFlags, ObjectList::kObjectBit | ObjectList::kPhysicalBit | ObjectList::kPhysicalDynamicBit);
  crate->Kill();
  // A made-up count of contacts, to show that leaving the Physical list clears them, so neighbours
  // do not stay linked to a dying body.
  crate->mOwnBody.mContactCount = 2;
  ObjectList::UpdateLifeStates(kFrame);
  // Members marked Remove survive this pass. The contact-clearing pass that follows takes them
  // out, ahead of the forces of the first substep.
  ObjectList::PrePhysicsPass(kSubstep);
  EXPECT_TRUE(ObjectList::IsInList(crate, ObjectList::kPhysical));
  ObjectList::ClearContactsPass();
  // The Object list still holds the crate, since it is needed for the PostUpdate and the reaping
  // at the end of the frame.
  EXPECT_EQ(crate->mListFlags, ObjectList::kObjectBit);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kPhysicalDynamic), 0);
  EXPECT_EQ(crate->mOwnBody.mContactCount, 0);
  EXPECT_EQ(mLog.Only("ClearContacts").size(), 0u) << "a Remove member gets no calls";
}

TEST_F(ObjectListTest, LateUpdateReachesIdleMembersAndPrePhysicsDoesNot) {
  auto* crate = new LoggingPhysical(&mLog, "crate");
  ObjectList::AddToPhysicalList(crate);
  auto* quiet = new LoggingPhysical(&mLog, "quiet");
  ObjectList::AddToPhysicalList(quiet);
  // Neither crate is activated and just this one asks for late updates, so the single expected
  // line shows both that Idle members get them and that the flag is respected.
  crate->mbNoLateUpdate = 0;
  ObjectList::PrePhysicsPass(kSubstep);
  ObjectList::LatePhysicsPass(kSubstep);
  EXPECT_EQ(mLog.mLines, (Lines{"crate:LateUpdate"}));
}

TEST_F(ObjectListTest, FrozenBodiesGetOnlyPostPhysicsAlways) {
  auto* crate = new LoggingPhysical(&mLog, "crate");
  ObjectList::AddToPhysicalList(crate);
  crate->Activate();
  // A frozen body skips the sync, the update, the world grid and the attachments. Work that must
  // go on for resting objects belongs in PostPhysicsAlways.
  crate->mOwnBody.mState = kBodyFrozen;
  ObjectList::PostPhysicsPass(kSubstep);
  EXPECT_EQ(mLog.mLines, (Lines{"crate:PostPhysicsAlways"}));
}

TEST_F(ObjectListTest, RenderAllSumsTheLiveMembers) {
  EXPECT_EQ(ObjectList::RenderAll(), 0);
  for (const char* name : {"a", "b", "c"}) {
    auto* e = new LoggingEntity(&mLog, name);
    ObjectList::AddToRenderList(e);
    if (std::string(name) != "b") e->Activate();
  }
  // a and c are Live and their Render results add up to 4. b is Idle, so it is not called and adds
  // nothing.
  EXPECT_EQ(ObjectList::RenderAll(), 4);
}

TEST_F(ObjectListTest, JoiningThePhysicalListTwiceOnlyClearsContacts) {
  auto* crate = new LoggingPhysical(&mLog, "crate", false);
  ObjectList::AddToPhysicalList(crate);
  // Built with a false last argument, the crate joins as static.
  EXPECT_EQ(crate->mListFlags, ObjectList::kObjectBit | ObjectList::kPhysicalBit | ObjectList::kPhysicalStaticBit);
  crate->mOwnBody.mContactCount = 4;
  // Changing the flag on a member does not move it between the static and dynamic lists. It has to
  // leave the Physical list and join again, as it does below.
  crate->SetDynamic(true);
  ObjectList::AddToPhysicalList(crate);
  EXPECT_EQ(crate->mOwnBody.mContactCount, 0);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kPhysical), 1);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kPhysicalStatic), 1) << "the dynamic flag acts only on joining";
  ObjectList::RemoveFromPhysicalList(crate);
  ObjectList::AddToPhysicalList(crate);
  EXPECT_TRUE(ObjectList::IsInList(crate, ObjectList::kPhysicalDynamic));
  EXPECT_FALSE(ObjectList::IsInList(crate, ObjectList::kPhysicalStatic));
}

TEST_F(ObjectListTest, MembershipOperationsKeepBitsAndCounts) {
  auto* e = new LoggingEntity(&mLog, "e");
  using AddFn = void (*)(Entity*);
  // Pairs the add and remove function with the list they work on, so all six lists go through the
  // same checks.
  struct Case {
    AddFn mAdd;
    AddFn mRemove;
    int32_t mList;
  };
  const Case cases[] = {
      {ObjectList::AddToRenderList, ObjectList::RemoveFromRenderList, ObjectList::kRender},
      {ObjectList::AddToCollidingList, ObjectList::RemoveFromCollidingList, ObjectList::kColliding},
      {ObjectList::AddToSmashingList, ObjectList::RemoveFromSmashingList, ObjectList::kSmashing},
      {ObjectList::AddToProcessInputsList, ObjectList::RemoveFromProcessInputsList, ObjectList::kProcessInputs},
      {ObjectList::AddToPhysicalScriptedList, ObjectList::RemoveFromPhysicalScriptedList,
       ObjectList::kPhysicalScripted},
      {ObjectList::AddToVehicleList, ObjectList::RemoveFromVehicleList, ObjectList::kVehicle},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(ObjectList::GetListName(c.mList));
    c.mAdd(e);
    // Adding and removing are both repeated because the count must follow the membership bit: a
    // second call may neither count twice nor take the count below zero.
    c.mAdd(e);
    EXPECT_EQ(ObjectList::GetCount(c.mList), 1) << "a second add does nothing";
    EXPECT_TRUE(ObjectList::IsInList(e, c.mList));
    c.mRemove(e);
    c.mRemove(e);
    EXPECT_EQ(ObjectList::GetCount(c.mList), 0);
    EXPECT_FALSE(ObjectList::IsInList(e, c.mList));
    // Joined once more so that RemoveFromAllLists has a membership to undo in each of the lists
    // tested.
    c.mAdd(e);
  }
  ObjectList::RemoveFromAllLists(e);
  EXPECT_EQ(e->mListFlags, 0u);
  for (int32_t list = 0; list < ObjectList::kListCount; ++list) EXPECT_EQ(ObjectList::GetCount(list), 0);
  // Out of the Object list it will not be reaped, so the test deletes it.
  delete e;
}

TEST_F(ObjectListTest, CapacitiesAreFixedAndOverflowIsRefused) {
  DebugCapture capture;
  // Defaults: the 401st entity is not in the Object list.
  std::vector<Entity*> made;
  // A null log keeps these hundreds of entities out of the record.
  for (int i = 0; i < ObjectList::kDefaultObjectSize; ++i) made.push_back(new LoggingEntity(nullptr, "x"));
  auto* extra = new LoggingEntity(nullptr, "extra");
  EXPECT_FALSE(extra->IsInObjectList());
  EXPECT_EQ(extra->mListFlags, 0u);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), 400);
  EXPECT_EQ(ObjectList::GetCapacity(ObjectList::kObject), 400);
  EXPECT_TRUE(capture.Contains("the Object list is full"));
  // A refused entity belongs to no list, so nothing but its maker can delete it.
  delete extra;

  // The Render list takes 550 and no more.
  for (Entity* e : made) ObjectList::AddToRenderList(e);
  std::vector<Entity*> more;
  for (int i = 0; i < 200; ++i) {
    more.push_back(new LoggingEntity(nullptr, "y"));
    ObjectList::AddToRenderList(more.back());
  }
  // The 400 entities of the full Object list are joined by the first 150 of the new ones, so
  // more[149] gets the last place and more[150] is refused. The new ones are not in the Object
  // list, yet may join another list that has room.
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kRender), 550);
  EXPECT_EQ(ObjectList::GetCapacity(ObjectList::kRender), 550);
  EXPECT_TRUE(ObjectList::IsInList(more[149], ObjectList::kRender));
  EXPECT_FALSE(ObjectList::IsInList(more[150], ObjectList::kRender));
  // These were refused by the Object list, so they would not be reaped and are deleted here.
  for (Entity* e : more) delete e;
}

TEST_F(ObjectListTest, TheTenthSizeMakesThePoolOfSmashedBodies) {
  struct Case {
    int32_t size;
    int32_t bodies;
  };
  // Sizes of 0 and below give an empty pool rather than a failed Init.
  for (const Case& c : {Case{7, 7}, Case{0, 0}, Case{-3, 0}, Case{40, 40}}) {
    // Init is called again without a Shutdown in between, so it has to replace the lists and the
    // pool of the turn before.
    ASSERT_TRUE(ObjectList::Init(4, 4, 4, 4, 4, 4, 4, 4, 4, c.size, 4, 4)) << c.size;
    EXPECT_EQ(GetSmashBodyPool().GetCapacity(), c.bodies) << c.size;
    // A new pool is full: its count of bodies equals its capacity from the start.
    EXPECT_EQ(GetSmashBodyPool().GetCount(), c.bodies) << c.size;
    // The sizes around it stay with their lists.
    EXPECT_EQ(ObjectList::GetCapacity(ObjectList::kSmashing), 4);
    EXPECT_EQ(ObjectList::GetCapacity(ObjectList::kProcessInputs), 4);
  }
  ObjectList::Shutdown();
  EXPECT_EQ(GetSmashBodyPool().GetCapacity(), 0) << "program end frees the pool";
  EXPECT_EQ(GetSmashBodyPool().GetCount(), 0);
}

TEST_F(ObjectListTest, SizesBelowOneLeaveAListThatRefusesEverything) {
  DebugCapture capture;
  // The seventh and eighth sizes belong to the Render and Colliding lists. Init still succeeds
  // with 0 and -5 and leaves both with a capacity of 0.
  ASSERT_TRUE(ObjectList::Init(4, 4, 4, 4, 4, 4, 0, -5, 4, 40, 4, 4));
  auto* e = new LoggingEntity(&mLog, "e");
  ObjectList::AddToRenderList(e);
  ObjectList::AddToCollidingList(e);
  // A refused join must not set the list's bit, or the entity would count as a member of a list
  // that does not hold it.
  EXPECT_EQ(e->mListFlags, ObjectList::kObjectBit);
  EXPECT_EQ(ObjectList::GetCapacity(ObjectList::kRender), 0);
  EXPECT_EQ(ObjectList::GetCapacity(ObjectList::kColliding), 0);
}

TEST_F(ObjectListTest, InitEmptiesTheListsAndClearsTheirMembersBits) {
  auto* e = new LoggingEntity(&mLog, "e");
  ObjectList::AddToRenderList(e);
  ASSERT_TRUE(ObjectList::InitDefaults());
  // The entity outlives the old lists, so its bits are cleared along with them. Stale bits would
  // make its destructor try to leave lists it is no longer in.
  EXPECT_EQ(e->mListFlags, 0u);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), 0);
  delete e;  // no longer anyone's list member
}

TEST_F(ObjectListTest, AnEntityRefusedByAFullObjectListIsNotHalfCreated) {
  DebugCapture capture;
  // Room for two entities in the Object list, so the third creation fails.
  ASSERT_TRUE(ObjectList::Init(2, 4, 4, 4, 4, 4, 4, 4, 4, 40, 4, 4));
  auto* a = CreateEntity<LoggingEntity>(&mLog, "a");
  auto* b = CreateEntity<LoggingEntity>(&mLog, "b");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  // Callers of CreateEntity have to check for null: the refused object is already deleted when the
  // call returns.
  EXPECT_EQ(CreateEntity<LoggingEntity>(&mLog, "c"), nullptr);
  EXPECT_TRUE(capture.Contains("Entity not created: the Object list is full"));
  EXPECT_EQ(mLog.Only("Delete"), (Lines{"c:Delete"})) << "deleted at once, not left for anyone";
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), 2);
  a->Kill();
  b->Kill();
  RunFrame();
  RunFrame();
  // The two that fitted are reaped as usual, and c does not appear a second time.
  EXPECT_EQ(mLog.Only("Delete"), (Lines{"c:Delete", "a:Delete", "b:Delete"}));
}

TEST_F(ObjectListTest, WalksCarryOnPastMembersRemovedOrDeletedByACall) {
  // a's Update takes b out of the Render list, c's deletes d outright: the
  // walk must neither visit them nor follow their freed nodes.
  struct Remover : LoggingEntity {
    using LoggingEntity::LoggingEntity;
    void Update() override {
      // Logs first, so a's own line comes before anything its update removes or deletes.
      LoggingEntity::Update();
      if (mpRemove != nullptr) ObjectList::RemoveFromRenderList(mpRemove);
      if (mpDelete != nullptr) {
        delete mpDelete;
        // Cleared so that a further Update does not delete the same entity again.
        mpDelete = nullptr;
      }
    }
    Entity* mpRemove = nullptr;
    Entity* mpDelete = nullptr;
  };
  auto* a = new Remover(&mLog, "a");
  auto* b = new LoggingEntity(&mLog, "b");
  auto* c = new Remover(&mLog, "c");
  auto* d = new LoggingEntity(&mLog, "d");
  // c deletes d by hand, so d is kept out of automatic reaping.
  d->mbAutoDelete = 0;
  auto* e = new LoggingEntity(&mLog, "e");
  a->mpRemove = b;
  c->mpDelete = d;
  for (Entity* x : std::vector<Entity*>{a, b, c, d, e}) {
    ObjectList::AddToRenderList(x);
    x->Activate();
  }
  ObjectList::UpdateRenderables();
  // b shows no line at all, and d shows its deletion but no Update: both were taken out before the
  // walk reached them, and e after them is still visited.
  EXPECT_EQ(mLog.mLines, (Lines{"a:Update", "c:Update", "d:Delete", "e:Update"}));
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kRender), 3);
  // b left just the Render list and is still an object, so four of five remain here against three
  // in the Render list.
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), 4);
}

TEST_F(ObjectListTest, AFullKillListStillReapsEveryoneAtTheEndOfTheFrame) {
  DebugCapture capture;
  // The last size is that of the Kill list: one entry for three entities to be deleted.
  ASSERT_TRUE(ObjectList::Init(8, 8, 8, 8, 8, 8, 8, 8, 8, 40, 8, 1));
  for (const char* name : {"a", "b", "c"}) (new LoggingEntity(&mLog, name))->Kill();
  auto* kept = new LoggingEntity(&mLog, "kept");
  kept->mbAutoDelete = 0;
  kept->Kill();
  RunFrame();
  EXPECT_EQ(mLog.Only("Delete"), (Lines{"a:Delete", "b:Delete", "c:Delete"}));
  // The last seven lines are four PostUpdates and three Deletes, so this range picks the
  // PostUpdates. It shows that entities without a place in the Kill list also wait until everyone
  // has had the call.
  const Lines tail(mLog.mLines.end() - 7, mLog.mLines.end() - 3);
  EXPECT_EQ(tail, (Lines{"a:PostUpdate", "b:PostUpdate", "c:PostUpdate", "kept:PostUpdate"}));
  // Of the three entities to delete one fits and two do not. The kept one needs no deletion and is
  // not counted.
  EXPECT_TRUE(capture.Contains("the Kill list is full (1 entries); 2 more entities reaped directly"));
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), 0);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kKill), 0);
  // It was taken out of the lists but not deleted, so the test still owns it.
  delete kept;
}

TEST_F(ObjectListTest, AReapedParentThatDeletesItsReapedChildDeletesItOnce) {
  struct Parent : LoggingEntity {
    using LoggingEntity::LoggingEntity;
    // A derived destructor runs before its base's, so the child is deleted and logged before
    // LoggingEntity logs the parent.
    ~Parent() override { delete mpChild; }
    Entity* mpChild = nullptr;
  };
  auto* parent = new Parent(&mLog, "parent");
  auto* child = new LoggingEntity(&mLog, "child");
  parent->mpChild = child;
  parent->Kill();
  // Both are due in the same reaping. The child has to drop out of it when its parent deletes it,
  // or the reaping would go on to a freed entity.
  child->Kill();
  RunFrame();
  RunFrame();
  // The parent's destructor deletes the child before its own line is logged.
  EXPECT_EQ(mLog.Only("Delete"), (Lines{"child:Delete", "parent:Delete"}));
  EXPECT_EQ(mLog.mDeleted, 2);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kKill), 0);
}

TEST_F(ObjectListTest, LevelUnloadDeletesEveryAutoDeleteEntity) {
  auto* kept = new LoggingEntity(&mLog, "kept");
  kept->mbAutoDelete = 0;
  new LoggingEntity(&mLog, "a");
  new LoggingPhysical(&mLog, "b");
  // Neither entity was killed or even activated: unloading deletes regardless of life state and
  // returns how many went.
  EXPECT_EQ(ObjectList::DeleteAutoDeleteEntities(), 2);
  EXPECT_EQ(ObjectList::GetCount(ObjectList::kObject), 1);
  EXPECT_TRUE(kept->IsInObjectList());
}

// Tracks how many visits are open at the moment and the most that were open at once.
struct Depth {
  int mNow = 0;
  int mDeepest = 0;
};

// Visits the Object list from inside each visit, as deep as the lists let it.
void Dive(Entity*, void* context) {
  auto* depth = static_cast<Depth*>(context);
  ++depth->mNow;
  if (depth->mNow > depth->mDeepest) depth->mDeepest = depth->mNow;
  // Each visit starts another walk of the same list, so the refusal by Visit is what ends this
  // recursion.
  ObjectList::Visit(ObjectList::kObject, Dive, context);
  // Undone on the way out, so mNow counts open visits and not all visits made.
  --depth->mNow;
}

TEST_F(ObjectListTest, NestedWalksAreRefusedPastTheirLimit) {
  DebugCapture capture;
  // With a single entity every walk makes one visit, so the depth of visits equals the number of
  // nested walks.
  new LoggingEntity(&mLog, "a");
  Depth depth;
  ObjectList::Visit(ObjectList::kObject, Dive, &depth);
  EXPECT_EQ(depth.mDeepest, ObjectList::kMaxNestedWalks);
  EXPECT_TRUE(capture.Contains("nest too deep"));
}

}  // namespace
