// Message texts (display modes, the air-trick expansion done once), the
// choice box's answers and the radar marker that follows an entity (or
// stays put while the entity has no place to give).
#include "world/mapentity/MessageEntities.h"

#include <gtest/gtest.h>

#include "tests/world/mapentity/MapEntityFakes.h"

using mapentity_fakes::FakeServices;
using mapentity_fakes::MapEntityFixture;

namespace {

// Stands in for the text, speech, box and radar services. Most calls leave one line in the log, so
// a test can tell which display path an entity took, while mText and mTricks decide what the texts
// contain. Two things are kept for later use: the sink of the last message box, through which a
// test plays the user's answer, and the last marker position, which tests compare with the place
// an entity should be shown at.
class MessageServices : public FakeServices {
 public:
  // All names but one resolve to id 7, which is why 7 turns up in the expected calls of the
  // display modes.
  int32_t LookupTextName(uint32_t hash) override { return hash == HashName("MISSING") ? kMissingText : 7; }
  const char* GetText(int32_t) override { return mText.c_str(); }
  bool ExpandAirTrickNames(const char* text, char* out, int32_t size) override {
    // Leaves the placeholder in place and appends mTricks, so the result tells which value was
    // current when the expansion ran: "plain" with "A" gives "plain:A". snprintf cuts a longer
    // result to size and still terminates it.
    std::snprintf(out, static_cast<size_t>(size), "%s:%s", text, mTricks.c_str());
    return true;
  }
  void ShowNoticeId(int32_t id, int32_t kind) override {
    Log("NoticeId " + std::to_string(id) + " " + std::to_string(kind));
  }
  void ShowNoticeText(const char* text, int32_t kind) override {
    Log(std::string("NoticeText ") + text + " " + std::to_string(kind));
  }
  void ShowViewportMessageId(int32_t id) override { Log("Viewport " + std::to_string(id)); }
  void ShowScrollList(int32_t) override { Log("Scroll"); }
  void HideScrollList() override { Log("HideScroll"); }
  void PlaySpeechStream(const char* path) override { Log(std::string("Speech ") + path); }
  void StopSpeech() override { Log("StopSpeech"); }
  bool ShowMessageBox(int32_t, const char*, const int32_t*, int32_t count, MapEntityEventSink* sink) override {
    Log("Box " + std::to_string(count));
    mpBoxSink = sink;
    return true;
  }
  // Each marker gets id 4, and this call and SetMarkerPosition write the same mMarker. With
  // several marker entities loaded it holds whatever was sent last.
  int32_t AllocateMarkerId(const cVector3& at) override {
    mMarker = at;
    return 4;
  }
  void SetMarkerPosition(int32_t, const cVector3& at) override { mMarker = at; }
  void RemoveMarker(int32_t id) override { Log("RemoveMarker " + std::to_string(id)); }

  std::string mText = "plain";
  std::string mTricks = "A";
  MapEntityEventSink* mpBoxSink = nullptr;
  cVector3 mMarker{0, 0, 0};
};

class MessageTest : public MapEntityFixture {
 protected:
  void SetUp() override {
    MapEntityFixture::SetUp();
    SetMapEntityServices(&mMessages);
  }
  // Writes one message entity. The fields carry no names in the calls, so their order here has to
  // match the order in which the entity reads them.
  static void Text(MapEntityWriter& writer, const char* name, uint32_t mode, const char* sound = "") {
    writer.Begin(120, name);
    writer.Id("TEXT");
    writer.U32(mode);
    writer.Id("TITLE");
    writer.Text(sound, 64);
  }
  void LoadAll(MapEntityWriter& writer) {
    ASSERT_TRUE(Load(writer));
    cMapEntity::InitialiseAll();
  }
  MessageServices mMessages;
};

TEST_F(MessageTest, DisplayModes) {
  MapEntityWriter writer;
  // The mode is not the notice kind: mode 3 shows kind 2, mode 5 kind 3, and only 0 and 4 keep
  // their number. Mode 2 plays speech instead, with the folder put before the file name from the
  // record.
  const struct {
    uint32_t mMode;
    const char* mCall;
  } rows[] = {{0, "NoticeId 7 0"}, {3, "NoticeId 7 2"}, {4, "NoticeId 7 4"},
              {5, "NoticeId 7 3"}, {6, "Viewport 7"},   {2, "Speech d:\\Sound\\talk.wav"}};
  for (const auto& row : rows) Text(writer, ("m" + std::to_string(row.mMode)).c_str(), row.mMode, "talk.wav");
  // Mode 9 is in none of the rows. Its trigger must add nothing to the log, which the size
  // comparison below checks for calls of every kind.
  Text(writer, "m9", 9);
  LoadAll(writer);
  for (const auto& row : rows) {
    cMapEntity::SendMessageByName(("m" + std::to_string(row.mMode)).c_str(), kMapEntityTrigger);
    EXPECT_EQ(mMessages.Count(row.mCall), 1) << row.mMode;
  }
  const size_t before = mMessages.mCalls.size();
  cMapEntity::SendMessageByName("m9", kMapEntityTrigger);
  EXPECT_EQ(mMessages.mCalls.size(), before);
  // Mode 2 hides its scroll list once.
  cMapEntity::SendMessageByName("m2", kMapEntityDeactivate);
  cMapEntity::SendMessageByName("m2", kMapEntityDeactivate);
  EXPECT_EQ(mMessages.Count("HideScroll"), 1);
}

TEST_F(MessageTest, AirTrickTextIsExpandedOnce) {
  mMessages.mText = "do ![airtrick1] now";
  MapEntityWriter writer;
  Text(writer, "m", 0);
  LoadAll(writer);
  cMapEntity::SendMessageByName("m", kMapEntityTrigger);
  // Expanding again on the second trigger would now give a text ending in ":B". Both notices are
  // expected to end in ":A", so the first result is kept and reused.
  mMessages.mTricks = "B";
  cMapEntity::SendMessageByName("m", kMapEntityTrigger);
  EXPECT_EQ(mMessages.Count("NoticeText do ![airtrick1] now:A 0"), 2);
  EXPECT_STREQ(Find<cMessageTextEntity>("m")->GetExpandedText(), "do ![airtrick1] now:A");
}

TEST_F(MessageTest, ChoiceBoxAnswerSelectsTheSlotsPair) {
  MapEntityWriter writer;
  for (const char* name : {"c0", "c1", "c2", "c3"}) {
    writer.Begin(40, name);
    writer.I32(1000);
  }
  writer.Begin(126, "box");
  writer.Id("TITLE");
  for (const char* option : {"YES", "NO", "MAYBE", ""}) writer.Id(option);
  for (const char* target : {"c0", "c1", "c2", "c3"}) writer.Pair(target, kMapEntityTrigger);
  LoadAll(writer);
  cMapEntity::SendMessageByName("box", kMapEntityTrigger);
  // Four option ids were written but the box is asked for 3, so the last slot is not offered even
  // though its target pair was loaded.
  EXPECT_EQ(mMessages.Count("Box 3"), 1);
  ASSERT_NE(mMessages.mpBoxSink, nullptr);
  // The answer is a zero-based slot: 2 selects the third pair, c2. The answers 3 and -1 that
  // follow name no offered slot and must leave c3 at 0 and c2 at 1.
  mMessages.mpBoxSink->OnMapEntityEvent(MapEntityServices::kEventBoxAnswer, 2);
  mMessages.mpBoxSink->OnMapEntityEvent(MapEntityServices::kEventBoxAnswer, 3);
  mMessages.mpBoxSink->OnMapEntityEvent(MapEntityServices::kEventBoxAnswer, -1);
  EXPECT_EQ(Find<cCounterEntity>("c2")->GetCount(), 1);
  EXPECT_EQ(Find<cCounterEntity>("c3")->GetCount(), 0);
}

TEST_F(MessageTest, MarkerFollowsAnEntityWithAPosition) {
  MapEntityWriter writer;
  writer.Begin(48, "point");
  writer.U32(0);
  writer.Vector(5, 6, 7);
  writer.Begin(122, "marker");
  writer.U32(1);
  writer.U32(0);
  writer.Vector(1, 2, 3);
  writer.Id("point");
  writer.Begin(122, "lost");
  writer.U32(1);
  writer.U32(0);
  writer.Vector(1, 2, 3);
  writer.Id("nobody");
  LoadAll(writer);
  cMapEntity::UpdateAll(0.1f);
  // 7 is the z of "point", while both markers have 3 as their own. As mMarker is shared, this also
  // shows that "lost" sent no place of its own after "marker" had sent the followed one.
  EXPECT_FLOAT_EQ(mMessages.mMarker.z, 7.0f);
  // No entity is called "nobody"; a marker whose target cannot be found keeps updating and does
  // not switch itself off.
  EXPECT_TRUE(Find<cHudMarkerEntity>("lost")->IsUpdating());
  cMapEntity::SendMessageByName("marker", kMapEntityDeactivate);
  EXPECT_EQ(mMessages.Count("RemoveMarker 4"), 1);
  EXPECT_FALSE(Find<cHudMarkerEntity>("marker")->IsUpdating());
}

// A spawner that has made nothing yet (it waits for its trigger) has no
// place to give: the marker following it stays at its own.
TEST_F(MessageTest, MarkerFollowingASpawnerThatMadeNothingStaysAtItsPlace) {
  MapEntityWriter writer;
  writer.Begin(57, "later");
  writer.U32(1021);  // riding points
  writer.U32(0);
  // The spawner's record does hold a place. The marker must not take it, as the expected position
  // below is the marker's own 1, 2, 3.
  writer.Vector(40, 50, 60);
  writer.Vector(0, 0, 0);
  writer.Pair("", kMapEntityTrigger);
  writer.Pair("", kMapEntityTrigger);
  writer.U32(0);
  writer.U32(0);
  writer.U32(1);  // spawned on its trigger
  writer.U32(0);
  writer.I32(0);
  writer.Begin(122, "marker");
  writer.U32(1);
  writer.U32(0);
  writer.Vector(1, 2, 3);
  writer.Id("later");
  LoadAll(writer);
  // Overwrites anything sent during initialisation, so the checks pass only if the update itself
  // sends the position.
  mMessages.mMarker = {-9, -9, -9};
  cMapEntity::UpdateAll(0.1f);
  EXPECT_TRUE(Find<cHudMarkerEntity>("marker")->IsUpdating());
  EXPECT_FLOAT_EQ(mMessages.mMarker.x, 1.0f);
  EXPECT_FLOAT_EQ(mMessages.mMarker.y, 2.0f);
  EXPECT_FLOAT_EQ(mMessages.mMarker.z, 3.0f);
}

}  // namespace
