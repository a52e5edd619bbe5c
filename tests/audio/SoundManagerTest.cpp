// The sound manager's listeners: the nearest one and ties, the listener's
// frame, far sounds and no listener, rotations held over a frame of dt 0,
// and a 3D voice sent relative to its listener.
#include "audio/SoundFixture.h"

namespace {

using ManagerTest = SoundEngineTest;

// The params start at the class defaults apart from the position, which is written directly, so no
// setter runs and no dirty bit is raised here.
cSoundParams At(float x, float y, float z) {
  cSoundParams p;
  p.mPosition = cVector3{x, y, z};
  return p;
}

TEST_F(ManagerTest, TheNearestListenerWinsAndTheFrontOfTheListWinsTies) {
  // Neither gets a position at first, so a stays at its default, and the expected tie at 50 relies
  // on that being the origin.
  cSoundListener a(6), b(6);
  b.SetPosition(cVector3{100, 0, 0});
  Manager()->AddListener(&a);
  Manager()->AddListener(&b);  // b is now first
  cSoundParams sound = At(60, 0, 0);
  // At 60 the sound is 40 from b and 60 from a. The search also fills in the sound's offset, which
  // is sound minus listener: 60 - 100 = -40.
  EXPECT_EQ(Manager()->FindNearestListener(&sound), &b);
  EXPECT_EQ(sound.mListenerOffset, (cVector3{-40, 0, 0}));
  EXPECT_FLOAT_EQ(sound.mListenerDistance, 40.0f);
  cSoundParams middle = At(50, 0, 0);
  EXPECT_EQ(Manager()->FindNearestListener(&middle), &b);  // a tie: the front one
  // Both listeners are further off than the 999999 the search starts from, so neither replaces the
  // starting choice, and the distance and offset keep their starting values.
  cSoundParams far = At(2000000, 0, 0);
  EXPECT_EQ(Manager()->FindNearestListener(&far), &b);  // the first, at the search's start distance
  EXPECT_FLOAT_EQ(far.mListenerDistance, 999999.0f);
  EXPECT_EQ(far.mListenerOffset, (cVector3{0, 0, 0}));
  // The manager was handed the addresses of these locals, so they leave its list before the test
  // returns. The empty list then sets up the null case.
  Manager()->RemoveListener(&a);
  Manager()->RemoveListener(&b);
  cSoundParams none = At(1, 2, 3);
  EXPECT_EQ(Manager()->FindNearestListener(&none), nullptr);
  EXPECT_FLOAT_EQ(none.mListenerDistance, 999999.0f);
}

TEST_F(ManagerTest, SoundsAreSentInTheirListenersFrame) {
  cSoundListener listener(6);
  listener.SetFront(0, 0, 2);  // stored normalised
  listener.SetTop(0, 1, 0);
  Manager()->AddListener(&listener);
  // Step turns the stored front and top into the rotation that ToListenerFrame uses, so it has to
  // run after the setters and before the conversion.
  Manager()->Step(0.016f);
  cSoundParams ahead = At(0, 0, 10);
  SoundManager::ToListenerFrame(&ahead, &listener);
  EXPECT_EQ(ahead.mPosition, (cVector3{0, 0, 10}));
  listener.SetFront(1, 0, 0);
  Manager()->Step(0.016f);
  cSoundParams alongX = At(10, 0, 0), alongMinusZ = At(0, 0, -10);
  SoundManager::ToListenerFrame(&alongX, &listener);
  SoundManager::ToListenerFrame(&alongMinusZ, &listener);
  // Facing +X with +Y up, the listener's right is -Z. A sound at world x 10 is therefore 10 ahead
  // (local z), and one at world z -10 is 10 to the right (local x).
  EXPECT_EQ(alongX.mPosition, (cVector3{0, 0, 10}));
  EXPECT_EQ(alongMinusZ.mPosition, (cVector3{10, 0, 0}));
  // Velocities turn too, unless the record asks for a fresh start.
  cSoundParams moving = At(0, 0, 0);
  moving.mVelocity = cVector3{0, 0, -5};
  // Cleared so that the velocity bit checked below can only come from ToListenerFrame.
  moving.mDirty = 0;
  SoundManager::ToListenerFrame(&moving, &listener);
  EXPECT_EQ(moving.mVelocity, (cVector3{5, 0, 0}));
  EXPECT_TRUE(moving.mDirty & cSoundParams::kVelocity);
  // The flag works once: the conversion zeroes the velocity instead of turning it, then clears the
  // flag.
  moving.mVelocityReset = 1;
  SoundManager::ToListenerFrame(&moving, &listener);
  EXPECT_EQ(moving.mVelocity, (cVector3{0, 0, 0}));
  EXPECT_EQ(moving.mVelocityReset, 0u);
  Manager()->RemoveListener(&listener);
}

TEST_F(ManagerTest, AListenerChangedInAFrameOfDtZeroKeepsItsRotationUntilItChangesAgain) {
  cSoundListener listener(6);
  listener.SetFront(0, 0, 1);
  listener.SetTop(0, 1, 0);
  Manager()->AddListener(&listener);
  Manager()->Step(0.016f);
  const cMatrix33 facingZ = listener.GetRotation();
  listener.SetFront(1, 0, 0);
  // A step of dt 0 clears the dirty mark without rebuilding the rotation, so the new front is
  // stored but has no effect yet.
  Manager()->Step(0.0f);
  EXPECT_FALSE(listener.IsDirty());
  EXPECT_EQ(listener.GetRotation(), facingZ);
  Manager()->Step(0.016f);  // nothing changed since: still the old rotation
  EXPECT_EQ(listener.GetRotation(), facingZ);
  // The same top as before still marks the listener dirty, unlike the setters of cSoundParams. The
  // next step then picks up the front set earlier.
  listener.SetTop(0, 1, 0);
  Manager()->Step(0.016f);
  EXPECT_EQ(listener.GetForward(), (cVector3{1, 0, 0}));
  Manager()->RemoveListener(&listener);
}

TEST_F(ManagerTest, A3DVoiceReachesTheDeviceRelativeToItsListenerOrUntransformed) {
  wavebank::EntrySpec tone;
  ASSERT_EQ(LoadBank(1, "TONE", wavebank::MakeBank({tone})), 1);
  cSoundVoice voice(1, 0, kSoundPlay3D, 0);
  voice.OwnParams().SetVolume(1.0f);
  voice.OwnParams().SetPosition(cVector3{60, 0, 0});
  // Frame reaches the voice only through the manager's tree, so it must be added before its
  // parameters can get to the device buffer.
  Manager()->AddObject(&voice);
  ASSERT_TRUE(voice.Play());
  Frame();
  EXPECT_EQ(voice.GetBuffer()->Position().x, 60.0f);  // no listener
  EXPECT_EQ(voice.GetNearestListener(), nullptr);
  cSoundListener near(6), farther(6);
  near.SetPosition(cVector3{100, 0, 0});
  near.SetFront(0, 0, 1);
  near.SetTop(0, 1, 0);
  farther.SetFront(0, 0, 1);
  farther.SetTop(0, 1, 0);
  Manager()->AddListener(&farther);
  Manager()->AddListener(&near);
  Frame();
  EXPECT_EQ(voice.GetNearestListener(), &near);
  EXPECT_EQ(voice.GetBuffer()->Position().x, -40.0f);
  EXPECT_FLOAT_EQ(voice.EffectiveParams().mListenerDistance, 40.0f);
  Frame();  // the world position comes back each frame and is sent again
  // If the converted position were fed back in, the second pass would give -40 - 100 = -140.
  EXPECT_EQ(voice.GetBuffer()->Position().x, -40.0f);
  Manager()->RemoveObject(&voice);
  Manager()->RemoveListener(&near);
  Manager()->RemoveListener(&farther);
}

TEST_F(ManagerTest, StopAllReachesEveryObjectUnderTheRoot) {
  wavebank::EntrySpec tone;
  ASSERT_EQ(LoadBank(1, "TONE", wavebank::MakeBank({tone})), 1);
  cSoundObject group;
  cSoundVoice voice(1, 0, kSoundPlay2D, 0);
  // The voice hangs below the group and not directly under the manager, so StopAll has to walk
  // down a level to reach it.
  group.AddChild(&voice, cSoundObject::kBoth);
  Manager()->AddObject(&group);
  ASSERT_TRUE(Manager()->GetOneShots().Play2D(1, 0, 0u));
  ASSERT_TRUE(voice.Play());
  Manager()->StopAll();
  EXPECT_EQ(voice.GetState(), uint32_t(kSoundStateReady));
  // Stopping must also hand back the device slots, or the one-shot's slot would stay taken.
  for (int32_t i = 0; i < cSoundObjectManager::kPool2DSize; ++i)
    EXPECT_FALSE(Resources()->PoolSlots(cSoundObjectManager::kPool2D)[i].mbInUse);
  Manager()->RemoveObject(&group);
}

}  // namespace
