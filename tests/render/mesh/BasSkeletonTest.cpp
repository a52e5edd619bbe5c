// "BAS 1.02" skeletons: link codes and parents from the child counts, the
// inverse bind matrices, posing against a linked parent table, and files
// that do not describe one tree.
#include "render/mesh/BasSkeleton.h"

#include <cmath>

#include "support/DebugCapture.h"
#include "tests/render/ModelFixtures.h"

namespace rendertest {
namespace {

// Returns x, y, z, w. Dividing by 360 instead of 180 already halves the angle: 90 degrees gives
// 0.785 radians, so sine and cosine are both 0.707. The axis must have unit length, as (0.6, 0.8,
// 0) does, or the result is no rotation.
std::array<float, 4> AxisAngle(float x, float y, float z, float degrees) {
  const float half = degrees * 3.14159265f / 360.0f;
  return {x * std::sin(half), y * std::sin(half), z * std::sin(half), std::cos(half)};
}

// Compares element by element, so a failure names its row. A tolerance of 0 asks for exact
// equality, used where a value should be copied or computed in the same way.
void ExpectNear(const cMatrix44& a, const cMatrix44& b, float tolerance = 1e-5f) {
  for (int r = 0; r < 4; ++r) {
    EXPECT_NEAR(a.row[r].x, b.row[r].x, tolerance) << "row " << r;
    EXPECT_NEAR(a.row[r].y, b.row[r].y, tolerance) << "row " << r;
    EXPECT_NEAR(a.row[r].z, b.row[r].z, tolerance) << "row " << r;
    EXPECT_NEAR(a.row[r].w, b.row[r].w, tolerance) << "row " << r;
  }
}

// Root, a child with a child of its own, and a leaf: depth-first order.
const std::vector<BasBoneSpec> kTree = {
    {{0.0f, 1.0f, 0.0f}, AxisAngle(0, 1, 0, 30), 2},
    {{0.5f, 0.0f, 0.25f}, AxisAngle(1, 0, 0, 45), 1},
    {{0.0f, 0.75f, 0.0f}, AxisAngle(0, 0, 1, -60), 0},
    {{-0.5f, 0.2f, 0.0f}, AxisAngle(0.6f, 0.8f, 0, 90), 0},
};
// The parents that the child counts 2, 1, 0, 0 imply in depth-first order: the root takes bones 1
// and 3, and bone 1 takes bone 2.
const int32_t kTreeParents[4] = {-1, 0, 1, 0};

void Load(BasSkeleton& skeleton, const Bytes& file) { skeleton.LoadBasSkeleton(file.data(), file.size(), "test.bas"); }

TEST(BasSkeletonTest, LinkCodesFollowTheChildCounts) {
  BasSkeleton tree;
  const Bytes file = BuildBas(kTree);
  ASSERT_TRUE(tree.LoadBasSkeleton(file.data(), file.size(), "tree.bas"));
  ASSERT_EQ(tree.GetBoneCount(), 4);
  // Bone 1 has a child and gets 1. Bones 2 and 3 are leaves that end their parent's list and get
  // 2. The fork below adds the remaining case: a leaf with a sibling after it gets 4.
  const uint32_t codes[4] = {0, 1, 2, 2};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(tree.GetBone(i).mLinkCode, codes[i]) << i;

  BasSkeleton fork;
  const Bytes forked =
      BuildBas({{{0, 0, 0}, {0, 0, 0, 1}, 2}, {{1, 0, 0}, {0, 0, 0, 1}, 0}, {{2, 0, 0}, {0, 0, 0, 1}, 0}});
  ASSERT_TRUE(fork.LoadBasSkeleton(forked.data(), forked.size(), "fork.bas"));
  EXPECT_EQ(fork.GetBone(1).mLinkCode, 4u);
  EXPECT_EQ(fork.GetBone(2).mLinkCode, 2u);
}

TEST(BasSkeletonTest, OneBoneInvertsItsBindPlacement) {
  BasSkeleton one;
  const std::array<float, 4> q = AxisAngle(0, 0, 1, 90);
  const Bytes file = BuildBas({{{1, 2, 3}, q, 0}}, "bas 1.02");  // the magic ignores case
  ASSERT_TRUE(one.LoadBasSkeleton(file.data(), file.size(), "one.bas"));
  const BasBone& bone = one.GetBone(0);
  EXPECT_EQ(bone.mLinkCode, 0u);
  // Loading alone must leave an identity skin, before any pose is set.
  ExpectNear(bone.mSkin, kMatrix44Identity, 0.0f);
  // The bind placement takes bone-space x to x R + p; the inverse undoes it.
  const cMatrix33 r = cMatrix33::FromQuat(cQuat(q[0], q[1], q[2], q[3]));
  const cVector3 origin = TransformPoint({1, 2, 3}, bone.mInverseBind);
  // Row 0 of the rotation is where the bone's x axis ends up, so that row plus the position is the
  // placed image of (1, 0, 0). The inverse has to bring it back to exactly that point.
  const cVector3 axis = TransformPoint(r.row[0] + cVector3(1, 2, 3), bone.mInverseBind);
  EXPECT_NEAR(origin.Length(), 0.0f, 1e-6f);
  EXPECT_NEAR(axis.x, 1.0f, 1e-6f);
  EXPECT_NEAR(axis.y, 0.0f, 1e-6f);
  EXPECT_NEAR(axis.z, 0.0f, 1e-6f);
}

TEST(BasSkeletonTest, PosingTheBindPoseGivesIdentitySkins) {
  BasSkeleton tree;
  Load(tree, BuildBas(kTree));
  ASSERT_EQ(tree.GetBoneCount(), 4);
  cQuat rotations[4];
  cVector3 positions[4];
  for (int i = 0; i < 4; ++i) {
    rotations[i] = cQuat(kTree[i].rotation[0], kTree[i].rotation[1], kTree[i].rotation[2], kTree[i].rotation[3]);
    positions[i] = cVector3(kTree[i].position.x, kTree[i].position.y, kTree[i].position.z);
  }
  // PoseFrom needs the parent table and reports failure until LinkParents has supplied it.
  EXPECT_FALSE(tree.PoseFrom(rotations, positions, 4));  // not linked yet
  tree.LinkParents(kTreeParents, 4);
  ASSERT_TRUE(tree.PoseFrom(rotations, positions, 4));
  // A skin is the inverse bind followed by the world matrix. In the bind pose these cancel out.
  for (int i = 0; i < 4; ++i) ExpectNear(tree.GetBone(i).mSkin, kMatrix44Identity);
  // The leaf's world is its local placement after its parent's and the root's.
  const cVector3 tip = TransformPoint({0, 0, 0}, tree.GetBone(2).mWorld);
  const cVector3 expected = TransformPoint(positions[2], tree.GetBone(1).mWorld);
  EXPECT_NEAR((tip - expected).Length(), 0.0f, 1e-5f);

  // Moving the root moves every skin by the same rigid step.
  positions[0].x += 2.0f;
  tree.PoseFrom(rotations, positions, 4);
  for (int i = 0; i < 4; ++i) {
    const cVector3 moved = TransformPoint({0.1f, 0.2f, 0.3f}, tree.GetBone(i).mSkin);
    EXPECT_NEAR(moved.x, 2.1f, 1e-5f) << i;
    EXPECT_NEAR(moved.y, 0.2f, 1e-5f) << i;
  }
}

TEST(BasSkeletonTest, SetWorldMatricesSkinsAgainstTheBind) {
  BasSkeleton tree;
  Load(tree, BuildBas(kTree));
  cMatrix44 worlds[4];
  for (int i = 0; i < 4; ++i) {
    worlds[i].SetIdentity();
    worlds[i].row[3] = cVector4(float(i), 0, 0, 1);
  }
  // World matrices are taken as given, so no parents need linking first. The skin multiplies the
  // inverse bind on the left because points are row vectors, with the translation in row 3.
  tree.SetWorldMatrices(worlds, 4);
  for (int i = 0; i < 4; ++i) {
    ExpectNear(tree.GetBone(i).mWorld, worlds[i], 0.0f);
    ExpectNear(tree.GetBone(i).mSkin, tree.GetBone(i).mInverseBind * worlds[i], 0.0f);
  }
}

TEST(BasSkeletonTest, FilesThatAreNotOneTreeAreRefused) {
  const float nan = std::nanf("");
  struct Case {
    const char* what;
    Bytes file;
    const char* message;
  };
  Bytes truncated = BuildBas(kTree);
  truncated.resize(truncated.size() - 1);
  // The root claims all the other bones as children, so the counts do form one tree and the bone
  // limit is the only reason left to refuse the file.
  std::vector<BasBoneSpec> tooMany(BasSkeleton::kMaxBones + 1, {{0, 0, 0}, {0, 0, 0, 1}, 0});
  tooMany[0].children = BasSkeleton::kMaxBones;
  // Messages are matched as substrings, so a short one such as "Failed" is enough. In "children
  // missing" the root claims three children but one follows. In "bone after the tree" the first
  // two bones already complete the tree, so the third belongs to no parent.
  const Case cases[] = {
      {"wrong magic", BuildBas(kTree, "BAS 1.03"), "Dodgy magic 'BAS 1.03' in skeleton file 'x.bas'!"},
      {"no terminator", BuildBas(kTree, "BAS 1.02xxxx"), "Dodgy magic"},
      {"truncated", truncated, "Failed to load skeleton 'x.bas'"},
      {"no bones", BuildBas({}), "Failed to load skeleton"},
      {"too many bones", BuildBas(tooMany), "Failed to load skeleton"},
      {"children missing", BuildBas({{{0, 0, 0}, {0, 0, 0, 1}, 3}, {{0, 0, 0}, {0, 0, 0, 1}, 0}}), "Failed"},
      {"bone after the tree",
       BuildBas({{{0, 0, 0}, {0, 0, 0, 1}, 1}, {{0, 0, 0}, {0, 0, 0, 1}, 0}, {{0, 0, 0}, {0, 0, 0, 1}, 0}}), "Failed"},
      {"not finite", BuildBas({{{nan, 0, 0}, {0, 0, 0, 1}, 0}}), "Failed"},
      {"short header", Bytes{'B', 'A', 'S', ' ', '1', '.', '0', '2', 0, 0, 0, 0, 1}, "Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new capture and skeleton for each case, so an earlier message or bone count cannot satisfy
    // a later check.
    DebugCapture capture;
    BasSkeleton skeleton;
    EXPECT_FALSE(skeleton.LoadBasSkeleton(c.file.data(), c.file.size(), "x.bas"));
    EXPECT_EQ(skeleton.GetBoneCount(), 0);
    EXPECT_TRUE(capture.Contains(c.message)) << capture.Text();
  }
}

TEST(BasSkeletonTest, AParentThatIsNoEarlierBonePosesAsARoot) {
  BasSkeleton tree;
  Load(tree, BuildBas(kTree));
  // Bone 1 names bone 3, which comes later and has no world matrix yet when bone 1 is posed. It is
  // therefore placed as a root, at (1, 0, 0) without the 5 of bone 0. Bone 2 still follows bone 1
  // and lands at (1, 1, 0).
  const int32_t parents[4] = {-1, 3, 1, 0};
  tree.LinkParents(parents, 4);
  cQuat rotations[4] = {{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 1}};
  cVector3 positions[4] = {{5, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  ASSERT_TRUE(tree.PoseFrom(rotations, positions, 4));
  EXPECT_EQ(TransformPoint({0, 0, 0}, tree.GetBone(1).mWorld), cVector3(1, 0, 0));
  EXPECT_EQ(TransformPoint({0, 0, 0}, tree.GetBone(2).mWorld), cVector3(1, 1, 0));
}

}  // namespace
}  // namespace rendertest
