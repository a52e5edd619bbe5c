// The mission giver: its prompt with the rider's look, the accept test
// (wrong vehicle, special rider states), hiding by message and by the
// mission's start notice, a giver without a model, and the names from the
// file that could leave the content folders.
#include "world/mapentity/MissionGiverEntities.h"

#include <gtest/gtest.h>

#include "tests/world/mapentity/MapEntityFakes.h"

using mapentity_fakes::FakeServices;
using mapentity_fakes::MapEntityFixture;

namespace {

// Stands in for the services a mission giver uses: the prompt, the rider's look, the accept button
// and the wrong-vehicle box. Requests are logged, and the answers come from three fields that
// tests set. The fixture places one giver with counters behind its pairs, so a test moves the
// player, changes a field, and reads both the log and the counters.
class GiverServices : public FakeServices {
 public:
  int32_t ShowIconMessageId(int32_t id, const char*) override {
    Log("Icon " + std::to_string(id));
    return 9;
  }
  void HideIconMessage(int32_t id) override { Log("HideIcon " + std::to_string(id)); }
  bool IsIconMessageCurrent(int32_t id) override { return id == 9; }
  bool IsAcceptPressed(int32_t) override { return mbAccept; }
  int32_t GetCurrentVehicleKind() override { return mKind; }
  bool IsRiderInSpecialAnimState(int32_t) override { return mbSpecial; }
  // Any prompt text resolves to 77, so the giver's icon is logged as "Icon 77".
  int32_t LookupTextName(uint32_t) override { return 77; }
  int32_t SetRiderLookAt(const cVector3& at) override {
    Log("LookAt " + std::to_string(static_cast<int>(at.x)));
    // The look gets slot 0, which the giver has to keep and hand back; that is what "ClearLook 0"
    // checks.
    return 0;
  }
  void ClearRiderLookAt(int32_t slot) override { Log("ClearLook " + std::to_string(slot)); }
  bool ShowInsertBox(const char* text, const char* insert, const char* const* options, int32_t count,
                     MapEntityEventSink*) override {
    // Writes "-" for a null insert, as a null pointer must not be appended to a string. The first
    // option is read without a test, so the box needs at least one.
    Log(std::string("Box ") + text + " " + (insert != nullptr ? insert : "-") + " " + options[0] + " " +
        std::to_string(count));
    return true;
  }
  bool mbAccept = false;
  bool mbSpecial = false;
  int32_t mKind = 1;
};

class GiverTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    SetMapEntityServices(&mGiver);
    // The giver stands at x = 10, so the player starts 40 away and is not near until a test moves
    // him.
    mGiver.AddPlayer(0, {50, 0, 0});
  }
  // A giver at x = 10 asking for the vehicle kind, with counters for its
  // near, leave, accept and wrong-vehicle pairs.
  void LoadGiver(const char* model, uint32_t required) {
    MapEntityWriter writer;
    for (const char* name : {"near", "left", "accepted", "wrong"}) {
      writer.Begin(40, name);
      writer.I32(1000);
    }
    writer.Begin(127, "giver");
    writer.Vector(10, 0, 0);
    writer.Vector(0, 0, 0);
    writer.Text(model, 32);
    writer.U32(0);
    writer.U32(0);
    writer.Pair("near", kMapEntityTrigger);
    writer.Pair("left", kMapEntityTrigger);
    writer.U32(HashName("DESIGNER_NYC_BOSSTALKTO"));
    writer.Pair("accepted", kMapEntityTrigger);
    writer.U32(required);
    writer.Pair("wrong", kMapEntityTrigger);
    writer.Begin(128, "wave");
    writer.Id("giver");
    // This clip name begins with a step to the parent folder and must be refused; the last test
    // relies on it.
    writer.Text("..\\Secret", 64);
    writer.U32(1);
    writer.F32(1.0f);
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
    mpGiver = Find<cMissionGiverEntity>("giver");
    ASSERT_NE(mpGiver, nullptr);
  }
  // Moves player 0 and runs one update, so each call gives the giver one chance to notice him or
  // to take an accept press.
  void At(float x) {
    mGiver.Place(0, {x, 0, 0});
    cMapEntity::UpdateAll(0.1f);
  }
  int32_t Counted(const char* name) { return Find<cCounterEntity>(name)->GetCount(); }

  GiverServices mGiver;
  cMissionGiverEntity* mpGiver = nullptr;
};

TEST_F(GiverTest, APromptTurnsTheRidersHeadAndAcceptsOnlyARiderOnTheVehicle) {
  LoadGiver("Pedestrians\\Nobody", 0);
  // No model: nothing drawn, the prompt still works.
  EXPECT_EQ(mpGiver->GetInstance(), nullptr);
  EXPECT_TRUE(mpGiver->IsShown());
  EXPECT_EQ(mpGiver->GetPromptText(), 77);
  At(10);
  EXPECT_TRUE(mpGiver->IsNear());
  EXPECT_EQ(mGiver.Count("Icon 77"), 1);
  EXPECT_EQ(mGiver.Count("LookAt 10"), 1);
  EXPECT_EQ(mpGiver->GetLookAtSlot(), 0);
  EXPECT_EQ(Counted("near"), 1);
  mGiver.mbAccept = true;
  mGiver.mbSpecial = true;
  // Accept is held from here on, but a special rider state and then a missing rider each block it.
  // The third step differs only in that both are cleared, and it accepts without a new press.
  At(10);
  mGiver.mbSpecial = false;
  mGiver.mPlayers[0].mbRiderOn = false;
  At(10);
  EXPECT_EQ(Counted("accepted"), 0);
  mGiver.mPlayers[0].mbRiderOn = true;
  At(10);
  EXPECT_EQ(Counted("accepted"), 1);
  mGiver.mbAccept = false;
  At(50);
  EXPECT_FALSE(mpGiver->IsNear());
  EXPECT_EQ(mGiver.Count("HideIcon 9"), 1);
  EXPECT_EQ(mGiver.Count("ClearLook 0"), 1);
  EXPECT_EQ(Counted("left"), 1);
}

TEST_F(GiverTest, TheWrongVehicleGetsTheBoxNamingTheRightOne) {
  LoadGiver("Pedestrians\\Nobody", 5);
  mGiver.mKind = 1;
  At(10);
  mGiver.mbAccept = true;
  At(10);
  // The giver asks for kind 5 and the player has kind 1. The box inserts the name of the vehicle
  // that is wanted, not of the one being ridden.
  EXPECT_EQ(mGiver.Count("Box MISSION_WRONG_VEHICLE VEHICLE_CHANGE_GO_KART MISSION_WRONG_VEHICLE_ACCEPT 1"), 1);
  EXPECT_EQ(Counted("wrong"), 1);
  EXPECT_EQ(Counted("accepted"), 0);
  mGiver.mKind = 5;
  // The player never left the giver: the right vehicle is enough for the same visit to be
  // accepted, and "wrong" is not needed again.
  At(10);
  EXPECT_EQ(Counted("accepted"), 1);
}

TEST_F(GiverTest, HidingAndTheMissionStartNoticeDropThePromptAndTheLook) {
  LoadGiver("Pedestrians\\Nobody", 0);
  At(10);
  // The player is still at x = 10 here, so it is the event that ends the prompt and the look, not
  // his leaving.
  mGiver.NotifySession(MapEntityServices::kEventMissionStartNotice, 0);
  EXPECT_FALSE(mpGiver->IsNear());
  EXPECT_EQ(mGiver.Count("HideIcon 9"), 1);
  EXPECT_EQ(mGiver.Count("ClearLook 0"), 1);
  // Crashed on the way in: not near until it leaves and comes back.
  At(50);
  mGiver.mPlayers[0].mbCrashed = true;
  At(10);
  EXPECT_FALSE(mpGiver->IsNear());
  mGiver.mPlayers[0].mbCrashed = false;
  // Recovering from the crash is not enough by itself; the player has to be seen outside once
  // before a new arrival counts.
  At(50);
  At(10);
  EXPECT_TRUE(mpGiver->IsNear());
  // Hidden, the members go without their leave pair, and so does the prompt.
  const int32_t left = Counted("left");
  cMapEntity::SendMessageByName("giver", kMapEntityDeactivate);
  EXPECT_FALSE(mpGiver->IsShown());
  EXPECT_FALSE(mpGiver->IsUpdating());
  EXPECT_FALSE(mpGiver->IsNear());
  // Compared with the saved number, as earlier steps may already have counted here. Hiding the
  // giver must not add to it, though the player was near.
  EXPECT_EQ(Counted("left"), left);
  // One hide came from the start notice and the second from this deactivation; the visit made
  // while crashed showed no prompt and so had none to hide.
  EXPECT_EQ(mGiver.Count("HideIcon 9"), 2);
  cMapEntity::SendMessageByName("giver", kMapEntityActivate);
  EXPECT_TRUE(mpGiver->IsShown());
  EXPECT_TRUE(mpGiver->IsUpdating());
}

TEST_F(GiverTest, NamesThatLeaveTheContentFoldersAreRefused) {
  LoadGiver("..\\..\\etc", 0);
  EXPECT_EQ(mpGiver->GetInstance(), nullptr);
  EXPECT_EQ(Find<cGiverAnimationEntity>("wave")->GetClip(), -1);
  // Besides the empty name, these cover a step to the parent, a leading backslash or slash, and a
  // colon both in a drive prefix and inside a plain name. Each must be turned down with -1.
  for (const char* name : {"", "..\\up", "\\root", "/root", "C:\\x", "a:b"}) {
    EXPECT_EQ(LoadGiverClip(name), -1) << name;
  }
  // Its trigger on a giver without a character is harmless.
  cMapEntity::SendMessageByName("wave", kMapEntityTrigger);
  // The animation entity has no clip and the giver has no character, so the trigger leaves the
  // giver's clip at -1.
  EXPECT_EQ(mpGiver->GetClip(), -1);
}

}  // namespace
