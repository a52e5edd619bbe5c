// The controller and the blood trail with a skinned model on the renderer:
// when a model's bones are posed, the bail hand-over from animation to the
// ragdoll on the synthetic skin with the bone matrices it produces, and the
// rider's projected shadow.
#include <cfloat>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "ControllerFixtures.h"
#include "JigScene.h"
#include "anim/BloodTrail.h"
#include "anim/Ragdoll.h"
#include "anim/RagdollPose.h"
#include "render/mesh/Mesh.h"
#include "render/model/Model.h"
#include "render/shader/Shader.h"
#include "tests/render/ModelFixtures.h"

namespace {

using anim_fixtures::Near;
using anim_rig::ChannelTime;
using anim_rig::kBailClip;
using anim_rig::kBones;
using anim_rig::Libraries;
using jig_scene::kStep;

bool NearMatrix(const cMatrix44& a, const cMatrix44& b, float eps = 1e-4f) {
  for (int r = 0; r < 4; ++r)
    for (float d : {a.row[r].x - b.row[r].x, a.row[r].y - b.row[r].y, a.row[r].z - b.row[r].z, a.row[r].w - b.row[r].w})
      if (std::fabs(d) > eps) return false;
  return true;
}

// Model-space matrices of a pose, bone by bone through the parents.
std::vector<cMatrix44> WorldOf(const std::vector<cQuat>& rotations, const std::vector<cVector3>& positions) {
  std::vector<cMatrix44> world(static_cast<size_t>(kBones));
  // The root's local matrix is its world matrix; another bone needs its parent's finished one, so
  // a parent must have a lower index than its children.
  for (int32_t i = 0; i < kBones; ++i) {
    const cMatrix44 local = MakeBoneMatrix(rotations[size_t(i)], positions[size_t(i)]);
    world[size_t(i)] = i == 0 ? local : local * world[size_t(anim_rig::kParents[i])];
  }
  return world;
}

// The renderer started on a screen large enough for the 256 x 256 shadow
// target's depth surface.
class AnimModelTest : public rendertest::ContentFixture {
 protected:
  // The order matters: the video override comes before graphics start, the model files before
  // Load, and the libraries before the controller.
  void SetUp() override {
    ContentFixture::SetUp();
    rendertest::CopyShaderContent(mTop);
    Platform::SetVideoOverride(Platform::kVideoStandardNtscM, 0);
    ASSERT_EQ(GraphicsStartup("test", 2, 320.0f, 256.0f, 32), 1);
    ASSERT_EQ(RendererStartup(), 1);
    rendertest::RomSpec spec;
    spec.meshes = {rendertest::QuadMesh(rendertest::kNoIndex)};
    Put("rider.rom", rendertest::BuildRom(spec));
    std::vector<rendertest::BasBoneSpec> bones(size_t(kBones), {{0, 0, 0}, {0, 0, 0, 1}, 0});
    // The skeleton file's bones state how many children they have, so the parent table is turned
    // into counts: a bone named as parent twice ends with 2.
    for (int32_t i = 1; i < kBones; ++i) ++bones[size_t(anim_rig::kParents[i])].children;
    Put("rider.bas", rendertest::BuildBas(bones));
    ASSERT_TRUE(model.Load("rider.rom", kModelSkinned, 0, nullptr));
    ASSERT_NE(model.GetSkeleton(), nullptr);
    instance.SetModel(&model);
    instance.mMatrix = kMatrix33Identity;
    ASSERT_EQ(instance.mBoneCount, uint32_t(kBones));
    libraries = std::make_unique<Libraries>();
    controller = std::make_unique<AnimController>();
    ASSERT_EQ(controller->CreateSkeletons(0, -1, true), 1);
  }
  // Taken down from user to used: the controller is bound to the instance, the instance refers to
  // the model, and the model is freed while graphics still run.
  void TearDown() override {
    controller.reset();
    libraries.reset();
    instance.Release();
    model.Free();
    GraphicsShutdown();
    Platform::ClearVideoOverride();
    ContentFixture::TearDown();
  }
  // Returns a copy, so a matrix taken before a frame can be compared with the bone after it.
  cMatrix44 Bone(int32_t i) const { return instance.mpBones[i].mWorld; }
  // The bones the character's result pose gives.
  std::vector<cMatrix44> PoseWorld() const {
    const SkeletonPose& pose = controller->mpCharacter->mResultPose;
    return WorldOf({pose.mpRotations, pose.mpRotations + kBones}, {pose.mpPositions, pose.mpPositions + kBones});
  }
  // The list's two passes for one frame; the bail test calls them apart to look at the controller
  // between them.
  void Frame(float dt) {
    AnimController::UpdateAll(dt);
    AnimController::PostUpdateAll(dt);
  }

  cModel model;
  ModelInstance instance;
  std::unique_ptr<Libraries> libraries;
  std::unique_ptr<AnimController> controller;
};

TEST_F(AnimModelTest, OnlyDrawnOrDirtyCharactersArePosed) {
  controller->BindModels(&instance, nullptr);
  ASSERT_TRUE(model.GetSkeleton()->IsLinked());
  controller->PlayClips(9, kBailClip, 0, 1.0f, -1, 0, 1.0f);
  // Freshly bound: posed in the first frame though never drawn.
  Frame(0.5f);
  std::vector<cMatrix44> expected = PoseWorld();
  for (int32_t i : {0, 5, 23, 41}) EXPECT_TRUE(NearMatrix(Bone(i), expected[size_t(i)])) << i;
  EXPECT_FALSE(NearMatrix(Bone(23), MakeBoneMatrix({0, 0, 0, 1}, {0, 0, 0})));

  // Neither drawn nor dirty: neither evaluated nor posed.
  const cMatrix44 before = Bone(23);
  Frame(0.5f);
  EXPECT_FLOAT_EQ(ChannelTime(*controller->mpCharacter), 0.5f);
  EXPECT_EQ(Bone(23), before);
  instance.mDrawnThisFrame = 1;
  // The clip goes from 0.5 to 1.0: the half second of the skipped frame is not made up.
  Frame(0.5f);
  EXPECT_FLOAT_EQ(ChannelTime(*controller->mpCharacter), 1.0f);
  EXPECT_TRUE(NearMatrix(Bone(23), PoseWorld()[23]));

  // State 0 leaves the bones as they are.
  const cMatrix44 posed = Bone(23);
  controller->SetState(kAnimStateNone);
  // A clip is started on purpose: the bone then stays put because of state 0, not for want of
  // something to play.
  controller->PlayRiderClip(anim_rig::kShortClip, 0, 1.0f);
  Frame(0.5f);
  EXPECT_EQ(Bone(23), posed);
}

TEST_F(AnimModelTest, ABailMixesUntilTheFirstContactThenFollowsTheRagdoll) {
  jig_scene::Scene scene;
  controller->BindModels(&instance, nullptr);
  instance.mPosition = {0, 3, 0};
  instance.mDrawnThisFrame = 1;
  controller->PlayClips(14, kBailClip, 0, 1.0f, -1, 0, 1.0f);
  Frame(kStep);
  Ragdoll ragdoll(scene.mPhysics);
  ASSERT_TRUE(ragdoll.Activate());
  controller->AttachRagdoll(&ragdoll, false);
  ragdoll.SetLinearVelocity({2, 0, 0});
  // The torso sits 0.3 above the root bone (1 up) over the model.
  EXPECT_TRUE(Near(ragdoll.mParts[0].mPosition, {0, 4.3f, 0}, 1e-4f));

  bool handedOver = false;
  int mixFrames = 0;
  for (int frame = 0; frame < 300 && !handedOver; ++frame) {
    scene.Step();
    // Contact is read after the physics step and before the update, so the test expects the change
    // in the same frame as the first contact. Velocities are copied at this point too, because the
    // hand-over must keep the linear ones while it zeroes the angular ones.
    const bool touching = ragdoll.CountPartsInContact() > 0;
    cVector3 velocities[Ragdoll::kPartCount];
    for (int i = 0; i < Ragdoll::kPartCount; ++i) velocities[i] = ragdoll.mParts[i].mLinearVelocity;
    const float clipTime = ChannelTime(*controller->mpCharacter);
    AnimController::UpdateAll(kStep);
    if (!touching) {
      ++mixFrames;
      ASSERT_EQ(controller->mPlayback.mState, 14) << frame;
      ASSERT_EQ(controller->mbMix, 1u) << frame;
      ASSERT_GT(ChannelTime(*controller->mpCharacter), clipTime) << frame;  // still animating
    } else {
      handedOver = true;
      EXPECT_EQ(controller->mPlayback.mState, kAnimStateRagdoll);
      EXPECT_EQ(controller->mbMix, 0u);
      for (int i = 0; i < Ragdoll::kPartCount; ++i) {
        EXPECT_TRUE(Near(ragdoll.mParts[i].mLinearVelocity, velocities[i])) << i;
        EXPECT_EQ(ragdoll.mParts[i].mAngularVelocity, cVector3(0, 0, 0)) << i;
      }
    }
    AnimController::PostUpdateAll(kStep);
    // While the ragdoll is linked the model follows its torso.
    ASSERT_EQ(instance.mMatrix, ragdoll.mParts[0].mRotation);
  }
  // The loop gives up after 300 frames, so a fall without contact fails here. More than 20 mixing
  // frames show that the mix ran for a while and not just at the link.
  ASSERT_TRUE(handedOver);
  EXPECT_GT(mixFrames, 20);

  // A second on, past the blend-in: the bones are the reference pose turned
  // by the ragdoll's parts.
  for (int frame = 0; frame < 60; ++frame) {
    scene.Step();
    Frame(kStep);
  }
  EXPECT_EQ(controller->mPlayback.mState, kAnimStateRagdoll);
  const RagdollDrivenBone* table = GetRagdollBoneTable(0);
  // The expected pose starts as the reference pose, with identity rotations and rest positions;
  // the table then overwrites the rotations of the driven bones. A driven bone turns by one part
  // relative to another, and an mbHalf entry takes that rotation scaled by 0.5.
  std::vector<cQuat> rotations(size_t(kBones), cQuat(0, 0, 0, 1));
  std::vector<cVector3> positions(static_cast<size_t>(kBones));
  for (int32_t i = 0; i < kBones; ++i) positions[size_t(i)] = anim_rig::RestPosition(0, i);
  for (int32_t e = 0; e < kRagdollDrivenBones; ++e) {
    const cQuat q = RelativePartRotation(ragdoll.mParts[table[e].mPart], ragdoll.mParts[table[e].mRelativeTo]);
    rotations[size_t(table[e].mBone)] = table[e].mbHalf ? ScaleRotation(q, 0.5f) : q;
  }
  const std::vector<cMatrix44> expected = WorldOf(rotations, positions);
  for (int32_t i = 0; i < kBones; ++i) EXPECT_TRUE(NearMatrix(Bone(i), expected[size_t(i)], 1e-3f)) << i;
  int turned = 0;  // the fall has bent some limbs
  // The scalar is the cosine of half the angle, so 0.999 is a turn of about 5 degrees; smaller
  // bends are not counted.
  for (const cQuat& q : rotations) turned += q.s < 0.999f ? 1 : 0;
  EXPECT_GT(turned, 0);
}

// What the world's projection is asked to draw.
struct Projection {
  int calls = 0;
  cARGB colour{0, 0, 0, 0};
  RenderCamera camera;
  float nearDepth = 0, farDepth = 0;
};
// Global because the hook is a plain function with no argument to carry a recorder. It keeps the
// last call's values and a running count, so the shadow test clears it first.
Projection gProjection;
void Project(const RenderCamera& camera, cTexture*, const cARGB& colour, float nearDepth, float farDepth, int32_t) {
  ++gProjection.calls;
  gProjection.colour = colour;
  gProjection.camera = camera;
  gProjection.nearDepth = nearDepth;
  gProjection.farDepth = farDepth;
}

TEST_F(AnimModelTest, TheRidersShadowIsDrawnFromTheSunAndFadesWithDepth) {
  gProjection = {};
  SetProjectTextureHook(&Project);
  ModelInstance body;
  body.mTint1 = cARGB(0.5f, 0.5f, 0.5f, 1.0f);
  controller->BindModels(&body, &instance);
  instance.mPosition = {2, 1, 3};
  // A unit vector: 0.64 + 0.36 = 1. With the model at (2, 1, 3) the eye lies 30 back along it, at
  // (2, 25, -15). Against the identity axes the sun gives 0, -0.8 and 0.6, so row 0 is the least
  // aligned.
  const cVector3 sun{0.0f, -0.8f, 0.6f};
  Renderer::SetSunDirection(sun);
  RiderBloodTrail trail(controller.get());
  trail.RenderShadow();  // no target yet
  EXPECT_EQ(trail.mbShadowRendered, 0u);
  EXPECT_EQ(trail.RecreateTarget(), 1.0f);
  trail.RenderShadow();
  ASSERT_EQ(trail.mbShadowValid, 1u);
  EXPECT_TRUE(Near(trail.mShadowCamera.mRotation.row[2], sun));
  EXPECT_TRUE(Near(trail.mShadowCamera.mEye, instance.mPosition - sun * 30.0f, 1e-4f));
  EXPECT_EQ(trail.mShadowUpRow, 0);  // the row least aligned with the sun

  struct Case {
    float depth, alpha;
  };
  // The alpha falls in a straight line between depths 20 and 30: at 25 it is 127.5 * 5 / 10 =
  // 63.75. At 30 it does not reach 0 but stops at 0.32, and FLT_MAX gives the same, so the
  // projection is still called. The colour's alpha comes to 0.25, 0.125 and about 0.0006.
  for (const Case& c : {Case{20.0f, 127.5f}, Case{25.0f, 63.75f}, Case{30.0f, 0.32f}, Case{FLT_MAX, 0.32f}}) {
    trail.ProjectShadow(c.depth);
    EXPECT_NEAR(gProjection.colour.a, 0.5f * c.alpha / 255.0f, 1e-6f) << c.depth;
  }
  EXPECT_EQ(gProjection.calls, 4);
  EXPECT_EQ(gProjection.nearDepth, 20.0f);
  EXPECT_EQ(gProjection.farDepth, 30.0f);
  EXPECT_EQ(gProjection.camera.mNear, 25.0f);
  EXPECT_TRUE(Near(gProjection.camera.mEye, instance.mPosition - sun * 30.0f, 1e-4f));

  // Without model B nothing of the shadow runs.
  controller->BindModels(&body, nullptr);
  // This trail gets a target of its own, so that what stops it is the absent model B; the call
  // count stays at 4.
  RiderBloodTrail lone(controller.get());
  lone.RecreateTarget();
  lone.RenderShadow();
  lone.ProjectShadow(0.0f);
  lone.DrawShadowModel();
  EXPECT_EQ(lone.mbShadowRendered, 0u);
  EXPECT_EQ(gProjection.calls, 4);
  // The hook is global, so it is cleared for the tests that run later.
  SetProjectTextureHook(nullptr);
}

}  // namespace
