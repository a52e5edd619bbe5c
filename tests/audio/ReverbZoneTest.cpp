// Reverb zones: the inside test of rotated boxes, entering and leaving nested
// zones, refused presets, and the reverb sent once per change.
#include <limits>

#include "audio/SoundFixture.h"

namespace {

using Platform::SoundCall;

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

using ReverbTest = SoundEngineTest;

TEST_F(ReverbTest, ARotatedZoneHoldsWhatItsAxesSay) {
  ReverbZoneManager* zones = ReverbZoneManager::Instance();
  const float rotated[9] = {0.7071f, 0, 0.7071f, 0, 1, 0, -0.7071f, 0, 0.7071f};
  ASSERT_EQ(zones->AddReverbZone(rotated, 0, 0, 0, 1, 1, 1, 3, 1.0f), 1);
  ASSERT_EQ(zones->AddReverbZone(kIdentity, 10, 0, 0, 1, 1, 1, 4, 1.0f), 1);
  float level = 0.0f;
  EXPECT_EQ(zones->FindZone(cVector3{1.2f, 0, 0}, &level), 3);
  EXPECT_EQ(zones->FindZone(cVector3{0.9f, 0, 0.9f}, &level), -1);  // an unrotated box would hold it
  EXPECT_EQ(zones->FindZone(cVector3{10.9f, 0, 0.9f}, &level), 4);  // and this one does
}

TEST_F(ReverbTest, LeavingANestedZoneReturnsToTheOuterOne) {
  ReverbZoneManager* zones = ReverbZoneManager::Instance();
  ASSERT_EQ(zones->AddReverbZone(kIdentity, 0, 0, 0, 10, 10, 10, 1, 0.8f), 1);  // A
  ASSERT_EQ(zones->AddReverbZone(kIdentity, 0, 0, 0, 2, 2, 2, 5, 0.5f), 1);     // B inside A
  struct Step {
    cVector3 at;
    int32_t preset;
    float level;
  } steps[] = {
      {{20, 0, 0}, -1, 1.0f},   // outside both: Default
      {{5, 0, 0}, 1, 0.8f},     // A
      {{1, 0, 0}, 5, 0.5f},     // B
      {{1.5f, 0, 0}, 5, 0.5f},  // still B
      {{5, 0, 0}, 1, 0.8f},     // back to A
      {{20, 0, 0}, -1, 1.0f},   // out
  };
  for (const Step& s : steps) {
    float level = 0.0f;
    EXPECT_EQ(zones->FindZone(s.at, &level), s.preset) << s.at.x;
    EXPECT_FLOAT_EQ(level, s.level) << s.at.x;
  }
}

TEST_F(ReverbTest, PresetsOutsideTheTableAreRefusedAndClearKeepsTheHistory) {
  ReverbZoneManager* zones = ReverbZoneManager::Instance();
  EXPECT_EQ(zones->AddReverbZone(kIdentity, 0, 0, 0, 1, 1, 1, 7, 1.0f), 0);
  EXPECT_EQ(zones->AddReverbZone(kIdentity, 0, 0, 0, 1, 1, 1, -1, 1.0f), 0);
  EXPECT_EQ(zones->ZoneCount(), 0u);
  ASSERT_EQ(zones->AddReverbZone(kIdentity, 0, 0, 0, 1, 1, 1, 6, 1.0f), 1);
  float level;
  EXPECT_EQ(zones->FindZone(cVector3{0, 0, 0}, &level), 6);
  EXPECT_EQ(zones->HistoryEntry(0), 0);
  zones->Clear();
  EXPECT_EQ(zones->ZoneCount(), 0u);
  EXPECT_EQ(zones->HistoryEntry(0), 0);
  ASSERT_EQ(zones->AddReverbZone(kIdentity, 5, 0, 0, 1, 1, 1, 2, 1.0f), 1);  // ids start again at 0
  EXPECT_EQ(zones->FindZone(cVector3{5, 0, 0}, &level), 2);
}

TEST_F(ReverbTest, TheListenersZoneIsSentOnceAtItsLevel) {
  cSoundListener listener(6);
  Manager()->AddListener(&listener);
  // Outside every zone: Default, room 0 (level 1.0), sent at the first frame.
  Frame();
  ASSERT_EQ(Device()->CountCalls(SoundCall::SetI3DL2Listener), 1u);
  EXPECT_EQ(Resources()->GetReverbPreset(), -1);
  EXPECT_EQ(Device()->CurrentI3DL2().room, 0);
  EXPECT_FLOAT_EQ(Device()->CurrentI3DL2().decayTime, 1.49f);
  ReverbZoneManager::Instance()->AddReverbZone(kIdentity, 0, 0, 0, 5, 5, 5, 3, 0.5f);
  Device()->ClearCallLog();
  Frame();
  Frame();  // the same zone: nothing more to send
  EXPECT_EQ(Device()->CountCalls(SoundCall::SetI3DL2Listener), 1u);
  EXPECT_EQ(Device()->CurrentI3DL2().room, -602);
  EXPECT_FLOAT_EQ(Device()->CurrentI3DL2().decayTime, 0.6f);
  // A non-finite level is the bottom of the range, never an undefined conversion.
  Resources()->SetReverb(3, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(Resources()->GetReverbRoomLevel(), -10000);
  Manager()->RemoveListener(&listener);
}

}  // namespace
