// Contact generation: the sphere-pair, hull, compound, cylinder and
// smash-part tests, and the pair functions of the matrix cells.
#include <memory>

#include <gtest/gtest.h>

#include "physics/body/BodyContact.h"
#include "physics/body/cPhysicsBody.h"
#include "physics/collision/CollisionCompound.h"
#include "physics/collision/CollisionCylinderSet.h"
#include "physics/collision/CollisionHull.h"
#include "physics/collision/CollisionSphereSet.h"
#include "physics/collision/ContactGeneration.h"
#include "physics/collision/ContactPairs.h"
#include "physics/collision/SmashPartCollisionVolume.h"
#include "support/DebugCapture.h"

namespace {

// Checks which contacts each pair of volume kinds makes, with what normal and depth, against small
// scenes worked out by hand. Make builds a body and a volume linked to it; a test then poses the
// volume, calls a collide or pair function, and reads the result from the returned count and from
// the contact lists on the bodies. The contacts come from one static pool, which the fixture sets
// up anew before each test. Tests that collide more than once reset the pool between rounds, and
// either clear the body lists they go on to read or build new bodies.
const cPlane kCube[6] = {{{1, 0, 0}, -1},  {{-1, 0, 0}, -1}, {{0, 1, 0}, -1},
                         {{0, -1, 0}, -1}, {{0, 0, 1}, -1},  {{0, 0, -1}, -1}};

// A body with a volume of one kind, every kind one unit in size.
struct Thing {
  // The volume keeps a pointer to this body, so a Thing has to stay at one address; Make therefore
  // hands it out on the heap. Being declared first, the body is also destroyed after the volume.
  cPhysicsBody body;
  std::unique_ptr<CollisionVolume> volume;
  CollisionCylinder cylinder{};
};

// The type must be one of the five cases below, since any other would leave the volume null for
// the SetTransform at the end. That call comes last because the shapes and the owner have to be in
// place first.
std::unique_ptr<Thing> Make(uint32_t type, const cVector3& position) {
  auto thing = std::make_unique<Thing>();
  thing->body.ResetToPose(position, kMatrix33Identity);
  const cSphere unit({0, 0, 0}, 1.0f);
  switch (type) {
    case kVolumeSphereSet: {
      auto set = std::make_unique<CollisionSphereSet>();
      set->CopySpheres(&unit, 1);
      set->mpOwner = &thing->body;
      thing->volume = std::move(set);
      break;
    }
    case kVolumeCylinderSet: {
      auto set = std::make_unique<CollisionCylinderSet>();
      thing->cylinder = {position, {0, 1, 0}, 1.0f, 2.0f};
      // The set points at the cylinder inside the Thing, so the two must live equally long. The
      // unit sphere of the other cases is a local that is gone on return, so those sets need their
      // own copy.
      set->mpCylinders = &thing->cylinder;
      set->mCount = 1;
      set->mpOwner = &thing->body;
      thing->volume = std::move(set);
      break;
    }
    case kVolumeHull: {
      auto hull = std::make_unique<CollisionHull>();
      // A plane holds a normal and an offset, and a point is inside while normal · p + offset is
      // negative: x = 0.9 against the +x face gives 0.9 − 1 = −0.1.
      hull->CopyPlanes(kCube, 6);
      hull->mLocalBox = cBBox({-1, -1, -1}, {1, 1, 1});
      hull->mpOwner = &thing->body;
      thing->volume = std::move(hull);
      break;
    }
    case kVolumeCompound: {
      auto compound = std::make_unique<CollisionCompound>();
      compound->mHull.CopyPlanes(kCube, 6);
      compound->mSpheres.CopySpheres(&unit, 1);
      // The compound and both of its parts need the same owner, because its hull and its spheres
      // are collided separately.
      compound->mpOwner = compound->mHull.mpOwner = compound->mSpheres.mpOwner = &thing->body;
      thing->volume = std::move(compound);
      break;
    }
    case kVolumeSmashPart: {
      auto part = std::make_unique<SmashPartCollisionVolume>();
      part->SetBody(&thing->body);
      thing->volume = std::move(part);
      break;
    }
  }
  thing->volume->SetTransform(position, kMatrix33Identity);
  return thing;
}

class ContactGenerationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool is sized again for every test, so one that shrinks it cannot affect the next.
    BodyContact::InitPool(BodyContact::kPoolSize);
    BodyContact::ResetPool();
  }
};

TEST_F(ContactGenerationTest, RestingSpheresTouchAlongTheLineOfCentresWithFlatOffsets) {
  auto a = Make(kVolumeSphereSet, {0, 0, 0});
  auto b = Make(kVolumeSphereSet, {1.2f, 1.2f, 0});
  auto& sa = static_cast<CollisionSphereSet&>(*a->volume);
  auto& sb = static_cast<CollisionSphereSet&>(*b->volume);
  for (int substep = 0; substep < 2; ++substep) {
    // The pool and both lists are emptied together, so the counts checked after the loop come from
    // the last pass alone.
    BodyContact::ResetPool();
    a->body.ClearContacts();
    b->body.ClearContacts();
    ASSERT_EQ(CollisionSphereSet::CollideSphereSet(sa, sb), 1);
  }
  const BodyContact& c = *a->body.mpFirstContact;
  // The normal points from b towards a. The centres are 1.2 · √2 = 1.697 apart and the radii add
  // up to 2, which leaves a depth of 0.303.
  EXPECT_NEAR(c.mNormal.x, -0.70710677f, 1e-5f);
  EXPECT_NEAR(c.mNormal.y, -0.70710677f, 1e-5f);
  EXPECT_NEAR(c.mDepth, 2.0f - 1.6970563f, 1e-5f);
  // The offsets stay level although the line of centres rises at 45°.
  EXPECT_EQ(c.mOffset.y, 0.0f);
  EXPECT_EQ(c.mOtherOffset.y, 0.0f);
  EXPECT_EQ(c.mpOtherBody, &b->body);
  EXPECT_FLOAT_EQ(c.mRestitution, 0.09f);  // 0.3 × 0.3
  EXPECT_EQ(b->body.mContactCount, 1);     // the mirror
}

TEST_F(ContactGenerationTest, SweptSpheresTouchOnlyWhileApproaching) {
  struct Case {
    cVector3 bFrom, bTo;
    int contacts;
  };
  const Case cases[] = {
      {{1.9f, 0, 0}, {3.0f, 0, 0}, 0},   // overlapped before, apart now
      {{3.0f, 0, 0}, {1.5f, 0, 0}, 1},   // first touch during the step
      {{3.0f, 0, 0}, {2.5f, 0, 0}, 0},   // still apart
      {{-3.0f, 3, 0}, {3.0f, 3, 0}, 0},  // passing by
  };
  for (const Case& k : cases) {
    BodyContact::ResetPool();
    auto a = Make(kVolumeSphereSet, {0, 0, 0});
    auto b = Make(kVolumeSphereSet, k.bFrom);
    // MoveTo keeps the starting pose as the previous one, which gives the sweep its path; the body
    // itself is put straight at the end pose.
    b->volume->MoveTo(k.bTo, kMatrix33Identity);
    b->body.ResetToPose(k.bTo, kMatrix33Identity);
    const int made = CollisionSphereSet::CollideSphereSet(static_cast<CollisionSphereSet&>(*a->volume),
                                                          static_cast<CollisionSphereSet&>(*b->volume));
    EXPECT_EQ(made, k.contacts) << k.bFrom.x << " → " << k.bTo.x;
    if (made == 1) {
      // The approach still to come over the step: first touch at t = 0.5.
      const BodyContact& c = *a->body.mpFirstContact;
      EXPECT_NEAR(c.mNormal.x, -1.0f, 1e-5f);
      // The centres close from 3.0 to 1.5 and touch at 2.0, so 0.5 of the way is left. The plane
      // depth matches the gap at the start, 2 − 3.0 = −1.
      EXPECT_NEAR(c.mDepth, 0.5f, 1e-5f);
      EXPECT_NEAR(c.mPlaneDepth, -1.0f, 1e-5f);
    }
  }
}

TEST_F(ContactGenerationTest, TooDeepContactsAreDropped) {
  auto a = Make(kVolumeSphereSet, {0, 0, 0});
  auto b = Make(kVolumeSphereSet, {0, 0.5f, 0});
  auto& sa = static_cast<CollisionSphereSet&>(*a->volume);
  // Both the current and the previous sphere are widened, so that the pair still counts as at rest
  // with one size throughout.
  sa.mpWorld[0].radius = sa.mpPrevious[0].radius = 5.0f;  // depth 5.5
  EXPECT_EQ(CollisionSphereSet::CollideSphereSet(sa, static_cast<CollisionSphereSet&>(*b->volume)), 0);
}

// At rest at (0.9, 0.5) the ball of radius 0.3 is 0.4 deep at the +x face and 0.8 at the top, so
// +x wins. Coming from y = 1.5 it is within the x faces from the start and crosses the top last,
// so the top wins. At y = 1.31 its lowest point is 1.01, just clear of the cube.
TEST_F(ContactGenerationTest, HullTakesTheLeastPenetratedFaceOrTheFaceEnteredLast) {
  auto hull = Make(kVolumeHull, {0, 0, 0});
  auto& h = static_cast<CollisionHull&>(*hull->volume);
  const cSphere small({0, 0, 0}, 0.3f);
  struct Case {
    cVector3 from, to;
    int contacts;
    cVector3 normal;
  };
  const Case cases[] = {
      {{0.9f, 0.5f, 0}, {0.9f, 0.5f, 0}, 1, {1, 0, 0}},  // at rest: the nearest face
      {{0.8f, 1.5f, 0}, {0.8f, 0.9f, 0}, 1, {0, 1, 0}},  // came in through the top
      {{0, 2.0f, 0}, {0, 1.31f, 0}, 0, {0, 0, 0}},       // wholly outside the top
      {{0, 3.0f, 0}, {0, -3.0f, 0}, 0, {0, 0, 0}},       // passed through: outside now
  };
  for (const Case& k : cases) {
    BodyContact::ResetPool();
    cPhysicsBody ballBody;
    ballBody.ResetToPose(k.to, kMatrix33Identity);
    CollisionSphereSet ball;
    ball.CopySpheres(&small, 1);
    ball.mpOwner = &ballBody;
    ball.SetTransform(k.from, kMatrix33Identity);
    ball.MoveTo(k.to, kMatrix33Identity);
    EXPECT_EQ(CollideHullSphereSet(h, ball), k.contacts) << k.from.y << " → " << k.to.y;
    if (k.contacts == 1) {
      EXPECT_EQ(ballBody.mpFirstContact->mNormal, k.normal);
      EXPECT_EQ(ballBody.mpFirstContact->mDepth, ballBody.mpFirstContact->mPlaneDepth);
    }
  }
}

TEST_F(ContactGenerationTest, SpareWordVetoesHullContacts) {
  auto hull = Make(kVolumeHull, {0, 0, 0});
  auto ball = Make(kVolumeSphereSet, {0, 1.5f, 0});
  hull->body.mSpareWord = 1;
  // The pose is the same for both calls, so the word on the hull's body alone decides between no
  // contact and one.
  EXPECT_EQ(PairSphereSetHull(ball->volume.get(), hull->volume.get()), 0);
  hull->body.mSpareWord = 0;
  EXPECT_EQ(PairSphereSetHull(ball->volume.get(), hull->volume.get()), 1);
  // Hull contacts take the larger of the two values, where a sphere pair multiplies them to 0.09.
  EXPECT_FLOAT_EQ(ball->body.mpFirstContact->mRestitution, 0.3f);  // the larger hardness
}

TEST_F(ContactGenerationTest, HullPriorityLimitsCompoundPairsToOneDirection) {
  auto a = Make(kVolumeCompound, {0, 0, 0});
  auto b = Make(kVolumeCompound, {0, 1.5f, 0});
  auto& ca = static_cast<CollisionCompound&>(*a->volume);
  auto& cb = static_cast<CollisionCompound&>(*b->volume);
  // One contact comes from a's sphere against b's hull and one from b's sphere against a's hull.
  EXPECT_EQ(CollideCompounds(ca, cb), 2);
  cb.mbHullPriority = 1;
  BodyContact::ResetPool();
  // Without this the first contact read below could be left over from the call before.
  a->body.ClearContacts();
  EXPECT_EQ(CollideCompounds(ca, cb), 1);
  EXPECT_EQ(a->body.mpFirstContact->mNormal, cVector3(0, -1, 0));  // a's spheres against b's hull
}

TEST_F(ContactGenerationTest, SmashPartsAtRestMakeFaceContactsButReportNone) {
  auto a = Make(kVolumeSmashPart, {0, 1.9f, 0});
  auto b = Make(kVolumeSmashPart, {0.3f, 0, 0.2f});
  // The count returned is 0 even though contacts are made, so a caller has to look at the body
  // lists to find them.
  const int reported = PairSmashPartSmashPart(a->volume.get(), b->volume.get());
  EXPECT_EQ(reported, 0);
  ASSERT_GE(a->body.mContactCount, 4);
  EXPECT_LE(a->body.mContactCount, 8);
  for (BodyContact* c = a->body.mpFirstContact; c != nullptr; c = c->mpNext) {
    EXPECT_NEAR(c->mNormal.y, 1.0f, 1e-5f);
    // Each part reaches 1 unit from its centre, so centres 1.9 apart in height overlap by 0.1.
    EXPECT_NEAR(c->mDepth, 0.1f, 1e-5f);
  }
  // Far apart: a separating axis, nothing at all.
  auto far = Make(kVolumeSmashPart, {0, 5, 0});
  BodyContact::ResetPool();
  a->body.ClearContacts();
  EXPECT_EQ(PairSmashPartSmashPart(far->volume.get(), b->volume.get()), 0);
  EXPECT_EQ(far->body.mContactCount, 0);
}

TEST_F(ContactGenerationTest, FastSmashPartsCollideAsCompounds) {
  auto a = Make(kVolumeSmashPart, {0, 4.0f, 0});
  auto b = Make(kVolumeSmashPart, {0, 0, 0});
  // The end height is that of the resting test, which reports 0; the 2.1 units travelled in the
  // step are what make this pair report contacts.
  a->volume->MoveTo({0, 1.9f, 0}, kMatrix33Identity);
  a->body.ResetToPose({0, 1.9f, 0}, kMatrix33Identity);
  EXPECT_GT(PairSmashPartSmashPart(a->volume.get(), b->volume.get()), 0);
}

TEST_F(ContactGenerationTest, CylinderSideCapAndInside) {
  const CollisionCylinder upright{{0, 0, 0}, {0, 1, 0}, 1.0f, 2.0f};
  struct Case {
    cVector3 from, to;
    uint32_t touches;
    cVector3 normal;
  };
  const Case cases[] = {
      {{3, 0, 0}, {1.2f, 0, 0}, 1, {1, 0, 0}},     // through the side
      {{0, 3, 0}, {0, 1.2f, 0}, 1, {0, 1, 0}},     // onto the top cap
      {{0, -3, 0}, {0, -1.2f, 0}, 1, {0, -1, 0}},  // onto the bottom cap
      {{0, 1.3f, 0}, {0, 1.3f, 0}, 1, {0, 1, 0}},  // resting on the top
      {{3, 0, 0}, {2.5f, 0, 0}, 0, {0, 0, 0}},     // short of it
  };
  for (const Case& k : cases) {
    float depth;
    cPlane plane;
    // At the side the ball touches once its centre is within 1 + 0.5 = 1.5 of the axis, so 1.2
    // touches and 2.5 does not. Depth and plane are read only after a touch, as they hold nothing
    // set otherwise.
    EXPECT_EQ(SweepSphereCylinder(upright, k.from, k.to, 0.5f, depth, plane), k.touches) << k.to.x << " " << k.to.y;
    if (k.touches) {
      EXPECT_NEAR(plane.normal.x, k.normal.x, 1e-5f);
      EXPECT_NEAR(plane.normal.y, k.normal.y, 1e-5f);
      EXPECT_GE(depth, 0.0f);
    }
  }
}

TEST_F(ContactGenerationTest, EveryMatrixCellMakesContactsWhenTouchingAndNoneWhenApart) {
  const uint32_t kinds[] = {kVolumeSphereSet, kVolumeCylinderSet, kVolumeHull, kVolumeCompound, kVolumeSmashPart};
  int cells = 0;
  for (uint32_t ka : kinds) {
    for (uint32_t kb : kinds) {
      ContactPairFunction pair = GetVolumePairFunction(ka, kb);
      // A null entry means the two kinds have no pair function; 16 of the 25 combinations have
      // one.
      if (pair == nullptr) continue;
      ++cells;
      for (bool touching : {true, false}) {
        BodyContact::ResetPool();
        auto a = Make(ka, {0, 1.8f, 0});
        // The centres are 1.8 apart in height when touching, under the 2 units the shapes span
        // together, and 6.8 when apart.
        auto b = Make(kb, {0.1f, touching ? 0.0f : -5.0f, 0.05f});
        const int reported = pair(a->volume.get(), b->volume.get());
        // Both lists are added up, so the check holds whichever body receives the contact.
        const int made = a->body.mContactCount + b->body.mContactCount;
        if (touching) {
          EXPECT_GT(made, 0) << ka << " × " << kb;
          // Two smash parts at rest make contacts but report 0, so only the lists are checked for
          // them.
          if (ka != kVolumeSmashPart || kb != kVolumeSmashPart) {
            EXPECT_GT(reported, 0) << ka << " × " << kb;
          }
        } else {
          EXPECT_EQ(made, 0) << ka << " × " << kb;
          EXPECT_EQ(reported, 0) << ka << " × " << kb;
        }
      }
    }
  }
  EXPECT_EQ(cells, 16);
  // A mismatched pair makes nothing.
  auto s = Make(kVolumeSphereSet, {0, 0, 0});
  auto h = Make(kVolumeHull, {0, 0, 0});
  // The two volumes overlap fully, so the 0 comes from their kinds and not from distance.
  EXPECT_EQ(PairCompoundCompound(s->volume.get(), h->volume.get()), 0);
}

TEST_F(ContactGenerationTest, FullPoolDropsContactsWithoutAMessage) {
  DebugCapture capture;
  // The same pose makes at least four contacts with the full pool, so three entries are certain to
  // run out.
  BodyContact::InitPool(3);
  auto a = Make(kVolumeSmashPart, {0, 1.9f, 0});
  auto b = Make(kVolumeSmashPart, {0.3f, 0, 0.2f});
  PairSmashPartSmashPart(a->volume.get(), b->volume.get());
  EXPECT_LE(a->body.mContactCount + b->body.mContactCount, 3);
  BodyContact::ResetPool();
  auto c = Make(kVolumeCompound, {0, 0, 0});
  auto d = Make(kVolumeSphereSet, {0, 1.5f, 0});
  EXPECT_EQ(PairCompoundSphereSet(c->volume.get(), d->volume.get()), 1);
  EXPECT_EQ(PairCompoundSphereSet(c->volume.get(), d->volume.get()), 0);  // the pool is spent
  EXPECT_TRUE(capture.Text().empty());
  // The pool is static and outlives this test, so its normal size is put back for whatever runs
  // next.
  BodyContact::InitPool(BodyContact::kPoolSize);
}

}  // namespace
