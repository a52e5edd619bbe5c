// The sound-object tree: dirty bits, combining with the parent, the velocity
// update, the two child lists and their order, and collections of voices.
#include <limits>
#include <string>
#include <vector>

#include "audio/SoundFixture.h"
#include "audio/SoundLevels.h"
#include "audio/cSoundObject.h"
#include "audio/cSoundObjectCollection.h"

namespace {

// A leaf that records what reaches it.
class Probe : public cSoundObjectBase {
 public:
  // All probes of a test write to one log, so its order shows the order across children. The log
  // is not owned and must outlive them.
  explicit Probe(std::string name, std::vector<std::string>* log) : mName(std::move(name)), mpLog(log) {}
  bool Play() override { return Record("Play"); }
  bool Stop() override { return Record("Stop"); }
  bool Update(float) override { return Record("Update"); }
  // Overriding this replaces the base behaviour, so the probe combines with the parent itself
  // before recording the call.
  bool ApplyParams(const cSoundParams* parent) override {
    CombineParams(parent);
    return Record("Apply");
  }

 private:
  // Reports success in each case, so a probe never looks like a child that failed.
  bool Record(const char* what) {
    mpLog->push_back(mName + "." + what);
    return true;
  }
  std::string mName;
  std::vector<std::string>* mpLog;
};

TEST(SoundParamsTest, ASetterRaisesItsBitOnlyForANewValue) {
  cSoundParams p;
  // These three values equal the defaults, so no bit may be raised. A setter that marked unchanged
  // values would cause needless device updates.
  p.SetPitch(1.0f);
  p.SetAux(1.0f);
  p.SetPosition(cVector3{0.0f, 0.0f, 0.0f});
  EXPECT_EQ(p.mDirty, 0u);
  p.SetVolume(0.5f);
  p.SetPan(-1.0f);
  p.SetMinDistance(2.0f);
  EXPECT_EQ(p.mDirty, cSoundParams::kVolume | cSoundParams::kPan | cSoundParams::kDistance);
  // With a reset pending, SetPosition also moves the previous position, so a jump to a new place
  // is not taken for a fast movement.
  p.mVelocityReset = 1;
  p.SetPosition(cVector3{3.0f, 0.0f, 0.0f});
  EXPECT_EQ(p.mPreviousPosition, (cVector3{3.0f, 0.0f, 0.0f}));
}

TEST(SoundParamsTest, VelocityFollowsTheMoveOverTheFrameTime) {
  // The move is 1 unit, so the speed is 1 / dt: 1 / 0.02 = 50. A zero, NaN or infinite time is
  // replaced by 1/60 s, which gives 60 and keeps the velocity finite.
  struct Case {
    float dt;
    float expected;
  } cases[] = {
      {0.02f, 50.0f},
      {0.0f, 60.0f},  // 1/60 s
      {std::numeric_limits<float>::quiet_NaN(), 60.0f},
      {std::numeric_limits<float>::infinity(), 60.0f},
  };
  for (const Case& c : cases) {
    cSoundParams p;
    p.SetPosition(cVector3{1.0f, 0.0f, 0.0f});
    p.mDirty = 0;
    // The call also brings the previous position up to the current one, which is why the second
    // call below finds no movement.
    p.UpdateVelocity(c.dt);
    EXPECT_NEAR(p.mVelocity.x, c.expected, 0.01f) << c.dt;
    EXPECT_TRUE(p.mDirty & cSoundParams::kVelocity);
    // Standing still zeroes it again.
    p.UpdateVelocity(c.dt);
    EXPECT_EQ(p.mVelocity, (cVector3{0.0f, 0.0f, 0.0f}));
  }
  cSoundParams reset;
  reset.mVelocityReset = 1;
  // Written past the setter, so the previous position is still 0. Without the reset, the update
  // would give 5 / 0.02 = 250.
  reset.mPosition = cVector3{5.0f, 0.0f, 0.0f};
  reset.UpdateVelocity(0.02f);
  EXPECT_EQ(reset.mVelocity, (cVector3{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(reset.mPreviousPosition, (cVector3{5.0f, 0.0f, 0.0f}));
  EXPECT_EQ(reset.mVelocityReset, 0u);
}

TEST(SoundLevelsTest, ConversionsStayInRangeForEveryInput) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Volumes are hundredths of a decibel: 2000 * log10(0.5) is about -602. Gains above 1 are held
  // at 0, and 0.0005 already counts as silence although the formula gives about -6602. Infinity is
  // silence too, not full volume.
  struct VolumeCase {
    float gain;
    int32_t volume;
  } volumes[] = {{1.0f, 0},       {2.0f, 0},     {0.5f, -602},  {0.0005f, -10000}, {0.0f, -10000},
                 {-1.0f, -10000}, {nan, -10000}, {inf, -10000}, {-inf, -10000}};
  for (const VolumeCase& c : volumes) EXPECT_EQ(GainToVolume(c.gain), c.volume) << c.gain;
  // Pitch is 4096 units per octave relative to 48000 Hz, after the rate is multiplied by the
  // pitch. 24000 is an octave down, -4096. 192000 is two octaves up, 8192, held at 8191. A rate of
  // 1 falls below the range and is held at -32767, which is also the result for zero, NaN and
  // infinite input.
  struct PitchCase {
    float rate, pitch;
    int32_t units;
  } pitches[] = {{24000.0f, 1.0f, -4096}, {48000.0f, 2.0f, 4096},  {192000.0f, 1.0f, 8191}, {48000.0f, 0.0f, -32767},
                 {0.0f, 1.0f, -32767},    {48000.0f, nan, -32767}, {nan, 1.0f, -32767},     {inf, 1.0f, -32767},
                 {48000.0f, inf, -32767}, {1.0f, 1.0f, -32767}};
  for (const PitchCase& c : pitches) EXPECT_EQ(RateToPitch(c.rate, c.pitch), c.units) << c.rate << " " << c.pitch;
}

TEST(SoundObjectTest, ChildrenGetWhatTheirModeSaysNewestFirst) {
  std::vector<std::string> log;
  cSoundObject group;
  Probe control("control", &log), update("update", &log), both("both", &log);
  // Control children receive Play, Stop and ApplyParams, while update children receive Update. A
  // child added with kBoth is in both lists.
  ASSERT_TRUE(group.AddChild(&control, cSoundObject::kControl));
  ASSERT_TRUE(group.AddChild(&update, cSoundObject::kUpdate));
  ASSERT_TRUE(group.AddChild(&both, cSoundObject::kBoth));
  EXPECT_FALSE(group.AddChild(&both, cSoundObject::kBoth));  // one parent at most
  cSoundObject other;
  // The single-parent rule holds across groups and modes: control is refused here even though it
  // is not in an update list.
  EXPECT_FALSE(other.AddChild(&control, cSoundObject::kUpdate));
  EXPECT_FALSE(group.AddChild(&group, cSoundObject::kBoth));

  group.Play();
  group.Update(0.1f);
  group.ApplyParams(nullptr);
  // The child added last comes first in each list, so "both" leads every pair.
  EXPECT_EQ(log, (std::vector<std::string>{"both.Play", "control.Play", "both.Update", "update.Update", "both.Apply",
                                           "control.Apply"}));
  log.clear();
  EXPECT_TRUE(group.RemoveChild(&both));
  EXPECT_FALSE(group.RemoveChild(&both));
  group.Stop();
  EXPECT_EQ(log, (std::vector<std::string>{"control.Stop"}));
}

// Volume gives 0.5 * 0.5 = 0.25 and the x position 10 + 1 = 11. Pitch and pan stay the child's
// own, 0.5 and -0.2, where inheriting them would have changed both.
TEST(SoundObjectTest, InheritFiveAddsPositionsAndMultipliesVolumeOnly) {
  cSoundObject parent, child;
  parent.AddChild(&child, cSoundObject::kBoth);
  parent.OwnParams().SetVolume(0.5f);
  parent.OwnParams().SetPitch(2.0f);
  parent.OwnParams().SetPan(0.3f);
  parent.OwnParams().SetPosition(cVector3{10.0f, 0.0f, 0.0f});
  child.OwnParams().SetVolume(0.5f);
  child.OwnParams().SetPitch(0.5f);
  child.OwnParams().SetPan(-0.2f);
  child.OwnParams().SetPosition(cVector3{1.0f, 2.0f, 3.0f});
  EXPECT_EQ(child.GetInheritFlags(), 5u);
  // Only the parent is applied by hand; it passes its parameters on to the child through the
  // control list.
  parent.ApplyParams(nullptr);
  const cSoundParams& e = child.EffectiveParams();
  EXPECT_FLOAT_EQ(e.mVolume, 0.25f);
  EXPECT_FLOAT_EQ(e.mPitch, 0.5f);
  EXPECT_FLOAT_EQ(e.mPan, -0.2f);
  EXPECT_EQ(e.mPosition, (cVector3{11.0f, 2.0f, 3.0f}));
  EXPECT_EQ(e.mDirty, 0u);  // applied and cleared by the group
  EXPECT_EQ(child.OwnParams().mDirty, 0u);
}

TEST(SoundObjectTest, APendingPositionReachesTheUpdateChildrenOnce) {
  cSoundObject group, child;
  // An update child is enough, because the pending position travels with Update and not with
  // ApplyParams. It is written into the child's own parameters.
  group.AddChild(&child, cSoundObject::kUpdate);
  group.SetPosition(4.0f, 5.0f, 6.0f);
  EXPECT_TRUE(group.IsPositionPending());
  group.Update(0.016f);
  EXPECT_EQ(child.OwnParams().mPosition, (cVector3{4.0f, 5.0f, 6.0f}));
  EXPECT_FALSE(group.IsPositionPending());
  cSoundObject alone;
  alone.SetPosition(1.0f, 1.0f, 1.0f);
  alone.Update(0.016f);
  EXPECT_FALSE(alone.IsPositionPending());  // cleared with no children too
}

TEST(SoundObjectTest, AChildDeletedBeforeItsParentLeavesNoDanglingLink) {
  cSoundObject parent;
  {
    cSoundObject child;
    // With kBoth the child sits in two lists, and its destructor must take it out of both, as the
    // two counts after the block check.
    parent.AddChild(&child, cSoundObject::kBoth);
    EXPECT_EQ(parent.ControlChildCount(), 1u);
  }
  EXPECT_EQ(parent.ControlChildCount(), 0u);
  EXPECT_EQ(parent.UpdateChildCount(), 0u);
  parent.Play();  // walks nothing freed
}

using CollectionTest = SoundEngineTest;

TEST_F(CollectionTest, ReserveOnlyGrows) {
  cSoundObjectCollection collection;
  // The collection creates the voices itself and holds them as control children, so both counts
  // rise together.
  collection.Reserve(4);
  EXPECT_EQ(collection.GetVoiceCount(), 4);
  EXPECT_EQ(collection.ControlChildCount(), 4u);
  collection.Reserve(6);
  EXPECT_EQ(collection.ControlChildCount(), 6u);
  collection.Reserve(2);
  EXPECT_EQ(collection.ControlChildCount(), 6u);
  cSoundObject notAVoice;
  // Unlike a plain group, a collection takes only voices. Play and Finished on the collection as a
  // whole return false, and Finished also writes a debug message.
  EXPECT_FALSE(collection.AddChild(&notAVoice, cSoundObject::kBoth));
  EXPECT_FALSE(collection.Play());
  EXPECT_FALSE(collection.Finished());
  EXPECT_TRUE(mDebug.Contains("cSoundObjectCollection::Finished() got called"));
}

TEST_F(CollectionTest, AFullCollectionRefusesOneShotsAndChangesNothing) {
  wavebank::EntrySpec tone;
  ASSERT_EQ(LoadBank(1, "TONE", wavebank::MakeBank({tone})), 1);
  cSoundObjectCollection& shots = Manager()->GetOneShots();  // four voices
  const cVector3 at{1.0f, 0.0f, 0.0f};
  // 2D and 3D one-shots draw on the same four voices, so two of each fill the collection.
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(shots.Play2D(1, 0, 7u));
  for (int i = 0; i < 2; ++i) ASSERT_TRUE(shots.Play3D(1, 0, &at, 9u));
  // Emptied after the successful plays, so any entry found later would come from a refused call
  // touching the device.
  Device()->ClearCallLog();
  EXPECT_FALSE(shots.Play2D(1, 0, 1.0f, 1.0f, 0.0f, false));
  EXPECT_FALSE(shots.Play3D(1, 0, &at, 1.0f, 1.0f, 1.0f, 2.0f));
  EXPECT_EQ(Device()->CallLogSize(), 0u);
  // A refused play must not overwrite the tag, so it is still the 9 of the last successful one.
  EXPECT_EQ(shots.GetTag(), 9u);
  shots.StopAll();
  // StopAll makes the voices available at once, with no frame needed in between.
  EXPECT_TRUE(shots.Play2D(1, 0, 1.0f, 1.0f, 0.0f, false));
}

TEST_F(CollectionTest, A3DOneShotIsHeardFromTheNextApplyWithItsRange) {
  wavebank::EntrySpec tone;
  ASSERT_EQ(LoadBank(1, "TONE", wavebank::MakeBank({tone})), 1);
  const cVector3 at{0.0f, 0.0f, 20.0f};
  ASSERT_TRUE(Manager()->GetOneShots().Play3D(1, 0, &at, 3u));
  const SoundBufferSlot& slot = Resources()->PoolSlots(cSoundObjectManager::kPool3D)[0];
  ASSERT_TRUE(slot.mbInUse);
  // Play3D returns only success or failure, so the test finds the voice through the slot it took.
  cSoundVoice* voice = slot.mpOwner;
  EXPECT_EQ(voice->GetPlayFlags(), uint32_t(kSoundPlay3D | kSoundPlayDoppler));
  EXPECT_EQ(voice->GetTag(), 3u);
  // This short form of Play3D takes no distances, so 5.5 and 75 are its own defaults. They wait in
  // the voice's parameters until the frame below sends them to the buffer.
  EXPECT_FLOAT_EQ(voice->OwnParams().mMinDistance, 5.5f);
  EXPECT_FLOAT_EQ(voice->OwnParams().mMaxDistance, 75.0f);
  Frame();
  EXPECT_FLOAT_EQ(slot.mpBuffer->MinDistance(), 5.5f);
  EXPECT_FLOAT_EQ(slot.mpBuffer->MaxDistance(), 75.0f);
  EXPECT_EQ(slot.mpBuffer->Position().z, 20.0f);  // no listener: untransformed
  EXPECT_EQ(slot.mpBuffer->DopplerFactor(), 1.0f);
}

}  // namespace
