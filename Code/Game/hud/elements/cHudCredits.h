// cHudCredits: the credits roll of the credits level (game mode 6): the
// lines of the credits file scroll up the right half of the screen, fading
// in at the foot and out at the top, while a rider is thrown in turn at one
// of four smashable targets. When the last line has scrolled away, or A or
// B is pressed, the game leaves for the front end.
//
// Rules:
// - Made by the Hud in game mode 6 and added to the display manager, which
//   deletes it.
// - Without lines every label starts empty and the first label to wrap ends
//   the roll. The front end is asked for once.
// - The same target is never chosen twice in a row.
// - The rider (model, animation, ragdoll) and the targets' smashers are made
//   only by the file-reading constructor, in a level; the targets' smashers
//   belong to the level and are made once, then only put back.
// - Every draw comes from the roll's own generator, so a seed gives the same
//   targets and throws in every run.
#pragma once

#include <cstdint>

#include "Kiln/cMatrix33.h"
#include "Kiln/cVector.h"
#include "gui/display/Display.h"
#include "hud/elements/CreditsText.h"

class cDOLabel;
class ModelInstance;
class PedAnimManager;
class Ragdoll;
class Smasher;

class cHudCredits : public cDisplayObject {
 public:
  static constexpr float kLineHeight = 20.0f;
  static constexpr float kScrollSpeed = 32.0f;
  static constexpr int32_t kLabels = int32_t(480.0f / kLineHeight) + 1;
  static constexpr float kThrowSeconds = 3.0f;
  static constexpr float kWaitSeconds = 1.0f;
  static constexpr int32_t kTargets = 4;
  static constexpr float kSlowScale = 0.05f;
  static constexpr float kSlowBlend = 0.5f;
  static constexpr float kSlowSeconds = 1.0f;

  // A target: its smasher (made on first use), the smasher's name, its turn
  // about the vertical axis in degrees and its position.
  struct Target {
    Smasher* mpSmasher;
    const char* mpName;
    float mTurn;
    cVector3 mPosition;
  };
  static Target sTargets[kTargets];

  // Reads the credits file; seed starts the throw generator.
  explicit cHudCredits(uint32_t seed);
  // Over lines already read (tests, tools).
  cHudCredits(const char* data, uint32_t size, uint32_t seed);
  ~cHudCredits() override;

  UpdateResult Update(float dt) override;
  void Render(const cDisplayContext& context) override;
  bool HandleInput(const InputEvent& event) override;

  // The fade band's alpha at a display height.
  static float BandAlpha(float y);
  // One 30-bit step of the generator.
  uint32_t NextRandom();
  // [a, b) at three-decimal resolution, from the step's top 15 bits.
  float RandomIn(float a, float b);
  void Scroll(float dt);
  void Reset();
  void Throw();

  CreditsText mText;
  int32_t mLabelCount = kLabels;
  int32_t mShowing = 0;
  int32_t mNextLine = 0;
  cDOLabel* mpLabels[kLabels] = {};
  float mThrowTimer = 0.0f;
  uint32_t mThrown = 0;
  int32_t mTarget = -1;
  uint32_t mSlowed = 0;
  float mImpactTime = 0.0f;
  uint32_t mSeed = 0;
  uint32_t mLeft = 0;
  cVector3 mLaunch{0.0f, 0.0f, 0.0f};  // the last throw's velocity
  cMatrix33 mSpin = kMatrix33Identity;
  Ragdoll* mpRagdoll = nullptr;
  ModelInstance* mpModel = nullptr;
  PedAnimManager* mpAnim = nullptr;
  int32_t mClip = -1;

 private:
  void Build();
  void MakeRider();
  void MakeTargets();
  void UpdateThrow();
  void SetLine(int32_t label, int32_t line);
  void Leave();
};
