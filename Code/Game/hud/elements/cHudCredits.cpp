// The credits roll: its labels, the scroll and the throw cycle.
#include "hud/elements/cHudCredits.h"

#include <cmath>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/AnimSets.h"
#include "anim/JigPhysics.h"
#include "anim/PedAnimManager.h"
#include "anim/Ragdoll.h"
#include "game/session/Session.h"
#include "gui/base/Base.h"
#include "gui/strategies/Strategies.h"
#include "gui/widgets/Widgets.h"
#include "physics/sim/cSimWorld.h"
#include "render/model/Model.h"
#include "render/texstore/Texstore.h"
#include "vehicles/Rider.h"
#include "world/Smasher.h"
#include "world/WorldHooks.h"
#include "worldfx/cameras/CameraKinds.h"
#include "worldfx/cameras/cCameraDirector.h"
#include "worldfx/effects/cEffectsManager.h"
#include "worldfx/view/Viewport.h"
#include "worldfx/view/WorldRenderHost.h"

namespace {

// Rolls the credit lines while a ragdoll rider is thrown again and again at one of four targets.
// Construction fills the labels and ends with Reset, which picks a target and starts the wait;
// from then on Update alternates Throw and Reset on mThrowTimer and scrolls the labels. The random
// choices come from mSeed, so the same seed gives the same draws. The roll ends through Leave,
// either on a button or when the last label has run out of lines. sTargets is static and thus
// shared by all instances.
constexpr uint32_t kMultiplier = 31415821u;
constexpr uint32_t kMask30 = (1u << 30) - 1u;
// The height of one layout pixel: 480 rows cover 2 screen units.
constexpr float kPixel = 2.0f / 480.0f;
constexpr float kDegrees = 3.14159265f / 180.0f;
constexpr uint32_t kRiderLoadFlags = 42;
constexpr const char* kRagdollClip = "Animations\\Ragdoll\\Morcar_ragdoll.bac";
constexpr const char* kRiderFolder = "Characters/Zorvexs/Rider2";
constexpr const char* kRiderModel = "Characters/Zorvexs/Rider2/Rider2.rom";
const cVector3 kOrigin{0.0f, 0.0f, 0.0f};
const cVector3 kCameraPosition{0.0f, 5.0f, 0.0f};

// Adds or removes the folder for textures and models alike; either manager may be missing.
void SetSearchPath(const char* folder, bool add) {
  cTextureManager* textures = GetTextureManager();
  ModelManager* models = GetModelManager();
  if (add) {
    if (textures != nullptr) textures->GetSearchPaths().AddPath(folder);
    if (models != nullptr) models->GetSearchPaths().AddPath(folder);
  } else {
    if (textures != nullptr) textures->GetSearchPaths().RemovePath(folder);
    if (models != nullptr) models->GetSearchPaths().RemovePath(folder);
  }
}

void SetWorldTimeScale(float scale) {
  // The same blend value is used for slowing down and for returning to normal speed.
  if (cSimWorld* world = GetSimWorld()) world->SetTimeScale(scale, cHudCredits::kSlowBlend);
}

}  // namespace

// Each entry holds the smasher, null until MakeTargets runs, then its name, its turn in degrees
// about the y axis and its position. The signs of x and z must agree with the launch directions in
// Throw.
cHudCredits::Target cHudCredits::sTargets[kTargets] = {
    {nullptr, "glasspanel", 30.0f, {4.0f, 0.0f, 5.0f}},
    {nullptr, "TKR_Barrier", 0.0f, {4.0f, 0.0f, -4.0f}},
    {nullptr, "pallete", -60.0f, {-5.0f, 0.0f, 4.0f}},
    {nullptr, "box01", 30.0f, {-4.0f, 0.0f, -4.0f}},
};

cHudCredits::cHudCredits(uint32_t seed) : cDisplayObject(nullptr), mSeed(seed & kMask30) {
  mText.Load();
  Build();
  MakeRider();
  MakeTargets();
  Reset();
}

// Takes the text from memory and makes neither rider nor targets; the null checks in Reset and
// Throw let the cycle run without them.
cHudCredits::cHudCredits(const char* data, uint32_t size, uint32_t seed)
    : cDisplayObject(nullptr), mSeed(seed & kMask30) {
  mText.Parse(data, size);
  Build();
  Reset();
}

cHudCredits::~cHudCredits() {
  // The order matters: the model leaves the draw list before it is deleted, the ragdoll is
  // detached and deactivated before it goes, and mpModelA is cleared so that the animation
  // manager, deleted last, does not point at a deleted model.
  if (mpModel != nullptr) GetDrawListHooks().Remove(mpModel);
  if (mpAnim != nullptr) mpAnim->DetachRagdoll();
  if (mpRagdoll != nullptr) mpRagdoll->Deactivate();
  if (mpAnim != nullptr) mpAnim->mpModelA = nullptr;
  delete mpModel;
  delete mpRagdoll;
  delete mpAnim;
  // The smashers are the level's.
  for (Target& target : sTargets) target.mpSmasher = nullptr;
}

void cHudCredits::Build() {
  SetID("ID_NONE");
  for (int32_t i = 0; i < mLabelCount; ++i) {
    // The labels start below the 480-row layout, one line height apart, so they scroll into view
    // one after another.
    cDOLabel* label =
        CreateTextLabel(320.0f, 480.0f + kLineHeight * float(i), 280.0f, kLineHeight, 1, 1.0f, "", "idCredit");
    mpLabels[i] = label;
    if (label == nullptr) continue;
    AddChild(label, 0);
    label->SetVisible(true);
    // Invisible until Scroll sets the alpha for the label's position.
    label->mAlpha = 0.0f;
    if (mNextLine < mText.GetCount()) {
      SetLine(i, mNextLine++);
      // Counts the labels holding a line; Scroll counts it down to find the end of the roll.
      ++mShowing;
    }
  }
}

void cHudCredits::MakeRider() {
  mClip = AnimSets::LoadAnimation(kRagdollClip);
  if (mClip < 0) DebugPrintf("cHudCredits: the ragdoll clip %s could not be loaded\n", kRagdollClip);
  // The rider's folder is on the search paths only during the load, and is taken off before the
  // early return below, so a failed load leaves no path behind.
  SetSearchPath(kRiderFolder, true);
  mpModel = new (std::nothrow) ModelInstance();
  if (mpModel != nullptr && mpModel->LoadModel(kRiderModel, kRiderLoadFlags, 0, nullptr, 0) == 0) {
    DebugPrintf("cHudCredits: the rider %s could not be loaded; nobody is thrown\n", kRiderModel);
    delete mpModel;
    mpModel = nullptr;
  }
  SetSearchPath(kRiderFolder, false);
  // Without a model there is no animation manager and no ragdoll either; the credits still roll.
  if (mpModel == nullptr) return;
  mpAnim = new (std::nothrow) PedAnimManager(nullptr);
  if (mpAnim != nullptr) {
    mpAnim->CreateSkeletons(Rider::kRiderSkeleton, -1, true);
    mpAnim->mRagdollReferenceClip = mClip;
    mpAnim->mbEnabled = 1;
  }
  GetDrawListHooks().Add(mpModel);
  mpRagdoll = new (std::nothrow) Ragdoll(GetWorldJigPhysics());
}

void cHudCredits::MakeTargets() {
  for (Target& target : sTargets) {
    // The table outlives one roll, so a smasher already in its entry is kept and not created
    // twice.
    if (target.mpSmasher != nullptr) continue;
    const cMatrix33 turn = cMatrix33::FromAxisAngle(cVector3{0.0f, 1.0f, 0.0f}, target.mTurn * kDegrees);
    target.mpSmasher = Smasher::CreateByName(target.mpName, target.mPosition, turn);
    if (target.mpSmasher == nullptr) DebugPrintf("cHudCredits: no smasher \"%s\" to throw at\n", target.mpName);
  }
}

uint32_t cHudCredits::NextRandom() {
  // A linear congruential step: seed 0 gives 1, then 31415822. Overflow of the 32-bit product does
  // no harm, because the mask keeps only the low 30 bits.
  mSeed = (mSeed * kMultiplier + 1u) & kMask30;
  return mSeed;
}

float cHudCredits::RandomIn(float a, float b) {
  // Uses the upper 15 of the 30 bits, since the low bits of such a generator repeat after short
  // periods.
  const uint32_t draw = NextRandom() >> 15;
  // Gives 0 to 999, so b itself is not reached: RandomIn(5, 8) lies between 5.0 and 7.997.
  const uint32_t thousandths = draw * 1000u / 32768u;
  return a + (b - a) * float(thousandths) / 1000.0f;
}

float cHudCredits::BandAlpha(float y) {
  // Fully opaque from -0.2 to 0.2 and fading to nothing at 0.8 on either side: y = 0.5 and y =
  // -0.5 both give 0.5. The clamp covers positions further out.
  float alpha = 1.0f;
  if (y > 0.2f) alpha = 1.0f - (y - 0.2f) / 0.6f;
  if (y < -0.2f) alpha = (y + 0.8f) / 0.6f;
  return alpha < 0.0f ? 0.0f : alpha > 1.0f ? 1.0f : alpha;
}

void cHudCredits::SetLine(int32_t index, int32_t line) {
  cDOLabel* label = mpLabels[index];
  if (label == nullptr) return;
  if (line >= mText.GetCount()) {
    label->SetText("");
    return;
  }
  label->SetText(mText.GetLine(line));
  if (cDSText* text = label->mpTextStrategy) {
    text->mLayout = 0x12;
    const bool big = mText.IsBig(line);
    // Colour and size are set for each line, because a label is reused and may have held a line of
    // another kind.
    text->mTopColour = text->mBottomColour = big ? cARGB(1.0f, 0.463f, 0.008f, 1.0f) : cARGB(1.0f, 1.0f, 1.0f, 1.0f);
    text->SetTextSize(big ? 0.8f : mText.IsSmall(line) ? 0.4f : 0.6f);
  }
}

void cHudCredits::Leave() {
  // The end of the roll and the player's button can both come here; only the first asks for the
  // front end.
  if (mLeft != 0) return;
  mLeft = 1;
  GetGameSession().ExitToFrontEnd(false);
}

void cHudCredits::Scroll(float dt) {
  // One line height beyond y = 1, so a label has left the screen completely before it is reused.
  const float wrap = (480.0f + kLineHeight) * kPixel - 1.0f;
  const float step = kScrollSpeed * dt * kPixel;
  for (int32_t i = 0; i < mLabelCount; ++i) {
    cDOLabel* label = mpLabels[i];
    if (label == nullptr) continue;
    cRect rect;
    label->GetRect(&rect);
    rect.y += step;
    if (rect.y >= wrap) {
      // The labels form a ring in which label 0 follows the last. A wrapped label goes one line
      // height below its predecessor, which keeps the queue in order; without a predecessor its
      // own position is the base.
      cDOLabel* before = mpLabels[i > 0 ? i - 1 : mLabelCount - 1];
      cRect above = rect;
      if (before != nullptr) before->GetRect(&above);
      rect.y = above.y - kLineHeight * kPixel;
      if (mNextLine < mText.GetCount()) {
        SetLine(i, mNextLine++);
      } else if (label->IsVisible()) {
        // No lines are left, so the label is retired, and the visibility test keeps it from being
        // counted twice.
        label->SetText("");
        label->SetVisible(false);
        if (--mShowing < 1) {
          // Reset comes before leaving, so a world still slowed by an impact gets its normal time
          // scale back.
          Reset();
          Leave();
        }
      }
    }
    label->SetPosition(rect.x, rect.y);
    label->mAlpha = BandAlpha(rect.y);
  }
}

void cHudCredits::Reset() {
  if (mpRagdoll != nullptr) {
    // The ragdoll is stopped and detached from the animation first, then returned to its bind pose
    // and moved to the origin for the next throw.
    mpRagdoll->Deactivate();
    if (mpAnim != nullptr && mpAnim->IsRagdollActive()) mpAnim->DetachRagdoll();
    mpRagdoll->ResetToBindPose();
    mpRagdoll->ResetTravelStats();
    mpRagdoll->MoveTo(kOrigin);
  }
  if (mpModel != nullptr) {
    mpModel->mPosition = kOrigin;
    mpModel->mMatrix = kMatrix33Identity;
    if (mpAnim != nullptr) {
      mpAnim->BindModels(mpModel, nullptr);
      mpAnim->PlayAnimation(mClip, 0, 1, 1.0f);
    }
    if (cEffectsManager* effects = GetEffectsManager()) effects->Reset();
  }
  // A late impact would leave the world slow through the next throw.
  if (mSlowed == 1) SetWorldTimeScale(1.0f);
  for (Target& target : sTargets) {
    if (target.mpSmasher != nullptr) target.mpSmasher->PutBack();
  }
  // Arms the impact test in UpdateThrow for the next throw.
  mSlowed = 0;
  // Another target than the last one, from the generator's top two bits.
  int32_t next = mTarget;
  while (next == mTarget) next = int32_t(NextRandom() >> 28);
  // The two bits give 0 to 3, a valid index for each of the four targets.
  mTarget = next;
  if (mpModel != nullptr) {
    // Points the scripted camera of viewport 0 at the new target during the wait; if the view,
    // director or camera is missing, the aiming is skipped.
    const Viewport* view = GetWorldRenderHost().GetViewport(0);
    cCameraDirector* director = view != nullptr ? view->GetCameraDirector() : nullptr;
    auto* camera = director != nullptr ? static_cast<cScriptedCamera*>(director->GetScriptedCamera()) : nullptr;
    if (camera != nullptr) {
      camera->SetPosition(kCameraPosition);
      camera->SetLookAt(sTargets[mTarget].mPosition);
    }
  }
  mImpactTime = 0.0f;
  mThrowTimer = kWaitSeconds;
  // Tells Update that the next expiry of the timer is a throw and not another reset.
  mThrown = 0;
}

void cHudCredits::Throw() {
  if (mpRagdoll != nullptr) {
    mpRagdoll->Activate();
    if (mpAnim != nullptr) mpAnim->AttachRagdoll(mpRagdoll, false);
  }
  // Targets 0 and 1 lie along +x, 0 and 2 along +z; the near-side pair
  // (0 and 3) is thrown higher.
  const float speed = RandomIn(10.5f, 13.0f);
  // The draws are made even without a ragdoll, so the random sequence for a seed does not depend
  // on whether the rider was loaded.
  const float up = mTarget == 0 || mTarget == 3 ? RandomIn(5.0f, 8.0f) : RandomIn(2.5f, 5.0f);
  // Sends the rider to the target's side: target 2 at (-5, 0, 4) gets a negative x and a positive
  // z speed.
  mLaunch = {mTarget < 2 ? speed : -speed, up, mTarget == 0 || mTarget == 2 ? speed : -speed};
  if (mpRagdoll != nullptr) {
    mpRagdoll->SetLinearVelocity(mLaunch);
    DebugPrintf("Credits: the rider thrown at target %d (%s) at %.1f, %.1f, %.1f m/s\n", int(mTarget),
                sTargets[mTarget].mpName, double(mLaunch.x), double(mLaunch.y), double(mLaunch.z));
  }
  cVector3 axis{RandomIn(-1.0f, 1.0f), RandomIn(-1.0f, 1.0f), RandomIn(-1.0f, 1.0f)};
  const float length = axis.Length();
  // Three draws near zero have no usable direction and would divide by almost nothing, so the y
  // axis stands in.
  axis = length > 1e-6f ? axis * (1.0f / length) : cVector3{0.0f, 1.0f, 0.0f};
  // A turn of at most 3 degrees either way, handed to the ragdoll on each update while it does not
  // touch the world.
  mSpin = cMatrix33::FromAxisAngle(axis, RandomIn(-3.0f, 3.0f) * kDegrees);
  mThrowTimer = kThrowSeconds;
  mThrown = 1;
}

void cHudCredits::UpdateThrow() {
  if (mThrown == 0 || mpRagdoll == nullptr) return;
  if (!mpRagdoll->IsTouchingWorld()) mpRagdoll->RotateTo(mSpin);
  // Only the first touch of a throw counts: mSlowed returns to 0 in Reset alone.
  if (mSlowed == 0 && mpRagdoll->IsTouchingBody()) {
    SetWorldTimeScale(kSlowScale);
    mSlowed = 1;
    // The throw timer runs down, so the time since the impact is this value minus the current one:
    // 4.0 against 2.5 means 1.5 s.
    mImpactTime = mThrowTimer;
    DebugPrintf("Credits: the thrown rider touches a body; the world slows\n");
  }
  // 2: the slow second is over and the scale is back.
  if (mSlowed == 1 && mImpactTime - mThrowTimer > kSlowSeconds) {
    SetWorldTimeScale(1.0f);
    mSlowed = 2;
  }
}

UpdateResult cHudCredits::Update(float dt) {
  // Runs before the timer is reduced, so an impact is stamped with the same value that the later
  // differences are taken from.
  UpdateThrow();
  mThrowTimer -= dt;
  if (mThrowTimer < 0.0f) {
    // One timer serves both halves of the cycle: after a throw its expiry resets the scene, after
    // a wait it throws.
    if (mThrown != 0) {
      Reset();
    } else {
      Throw();
    }
  }
  Scroll(dt);
  return cDisplayObject::Update(dt);
}

void cHudCredits::Render(const cDisplayContext& context) {
  if (DisplayManager* manager = DisplayManager::Get()) manager->ClearTarget(0);
  cDisplayObject::Render(context);
}

bool cHudCredits::HandleInput(const InputEvent& event) {
  // Once the credits have been left, further presses are neither logged nor acted on, but still go
  // on to the base class.
  if (event.mPressed != 0 && (event.mAction == kActionSelect || event.mAction == kActionCancel) && mLeft == 0) {
    DebugPrintf("Credits: left on the player's button\n");
    Leave();
  }
  return cDisplayObject::HandleInput(event);
}
