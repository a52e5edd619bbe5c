// The "BAS 1.02" reader and the posing of a BasSkeleton.
#include "render/mesh/BasSkeleton.h"

#include <cmath>
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/cMatrix33.h"
#include "core/files/Files.h"

namespace {

// Reads a skeleton file into one inverse bind matrix per bone and later combines these with
// animated poses into skin matrices. Loading checks the magic, the size and the bone count,
// rebuilds the parent links from child counts with a stack, and only then computes matrices and
// publishes the bones. Posing comes afterwards, either from finished world matrices or from
// parent-relative rotations and positions. The second way needs a table set by LinkParents, as the
// parents found while loading are not kept.
constexpr const char kBasMagic[] = "BAS 1.02";
constexpr size_t kMagicBytes = 12;
constexpr size_t kHeaderBytes = 16;

// A bone record of the file.
struct BoneRecord {
  cVector3 mPosition;
  cQuat mRotation;
  uint32_t mChildren;
};
static_assert(sizeof(BoneRecord) == 32);

// One infinite or NaN value would spread through the matrix products to every bone below it.
bool IsFinite(const BoneRecord& r) {
  const float values[7] = {r.mPosition.x, r.mPosition.y, r.mPosition.z, r.mRotation.x,
                           r.mRotation.y, r.mRotation.z, r.mRotation.s};
  for (float v : values)
    if (!std::isfinite(v)) return false;
  return true;
}

bool Failed(const char* name) {
  DebugPrintf("Failed to load skeleton '%s'\n", name);
  return false;
}

// The 4 x 4 form of a rotation and a translation row.
cMatrix44 Compose(const cMatrix33& rotation, const cVector3& translation) {
  cMatrix44 m;
  m.SetRotationTranslation(rotation, translation);
  return m;
}

}  // namespace

// Runs first in both loaders, so a failed load leaves no bones of an earlier file behind. The
// linked parent table stays as it is.
void BasSkeleton::Clear() {
  mpBones.Reset();
  mBoneCount = 0;
}

bool BasSkeleton::LoadBasSkeleton(const char* fileName) {
  Clear();
  if (!fileName) fileName = "";
  cFileSystemManager* files = cFileSystemManager::Instance();
  uint32_t size = 0;
  char* data = files ? LoadWholeFile(files->Open(fileName, kOpenRead, 0), &size, false, 0, 0) : nullptr;
  if (!data) return Failed(fileName);
  const bool ok = LoadBasSkeleton(reinterpret_cast<const uint8_t*>(data), size, fileName);
  // The bytes are needed only during parsing, as the records are copied out of them.
  delete[] data;
  return ok;
}

bool BasSkeleton::LoadBasSkeleton(const uint8_t* data, size_t size, const char* name) {
  Clear();
  if (!name) name = "";
  if (!data) return Failed(name);
  // The search for a zero byte comes before the comparison, which would otherwise read past the
  // magic field on an unterminated string.
  if (size < kMagicBytes || !std::memchr(data, 0, kMagicBytes) ||
      strcomparei(reinterpret_cast<const char*>(data), kBasMagic) != 0) {
    char lead[kMagicBytes + 1] = {};
    // Copies only the leading printable characters, so that the message stays readable for a
    // binary file; the extra array element keeps the terminator.
    for (size_t i = 0; i < kMagicBytes && i < size && data[i] >= 0x20 && data[i] <= 0x7E; ++i) lead[i] = char(data[i]);
    DebugPrintf("Dodgy magic '%s' in skeleton file '%s'!\n", lead, name);
    return false;
  }
  if (size < kHeaderBytes) return Failed(name);
  uint32_t count = 0;
  std::memcpy(&count, data + kMagicBytes, 4);
  // Dividing the bytes that remain avoids the overflow that multiplying the count could bring. The
  // size check above keeps the subtraction from wrapping. Bytes after the last record are
  // accepted.
  if (count == 0 || count > uint32_t(kMaxBones) || count > (size - kHeaderBytes) / sizeof(BoneRecord))
    return Failed(name);

  // Working tables: small enough for the stack at kMaxBones.
  BoneRecord records[kMaxBones];
  int32_t parents[kMaxBones];
  // A bone whose subtree is still being read, with the number of direct children yet to be
  // completed.
  struct Open {
    int32_t bone;
    uint32_t remaining;
  } stack[kMaxBones];
  int32_t depth = 0;
  std::memcpy(records, data + kHeaderBytes, count * sizeof(BoneRecord));

  BasBone* bones = new (std::nothrow) BasBone[count];
  if (!bones) return Failed(name);
  for (uint32_t i = 0; i < count; ++i) {
    const BoneRecord& r = records[i];
    // After the root's subtree closes, no bone has a parent left to take.
    if (!IsFinite(r) || (i > 0 && (depth == 0 || stack[depth - 1].remaining == 0))) {
      delete[] bones;
      return Failed(name);
    }
    // Child counts 2, 0, 1, 0 show the walk: bone 1 closes at once under bone 0, bone 2 stays open
    // for bone 3, and closing bone 3 closes bone 2 as well. The parents become -1, 0, 0, 2 and the
    // link codes 0, 4, 3, 2.
    stack[depth++] = {int32_t(i), r.mChildren};
    parents[i] = -1;
    if (i == 0) {
      bones[i].mLinkCode = 0;
    } else {
      // The parent lies just below the new entry, and its count still includes this bone, so 1
      // means the last child.
      const bool last = stack[depth - 2].remaining == 1;
      bones[i].mLinkCode = r.mChildren == 0 ? (last ? 2 : 4) : (last ? 3 : 1);
    }
    // Closing a bone may complete its parent too, hence a loop. The root is never popped, which
    // lets the check after the loop inspect it.
    while (depth > 1 && stack[depth - 1].remaining == 0) {
      parents[stack[depth - 1].bone] = stack[depth - 2].bone;
      --depth;
      --stack[depth - 1].remaining;
    }
  }
  // Every child count met: only the finished root is left open.
  if (depth != 1 || stack[0].remaining != 0) {
    delete[] bones;
    return Failed(name);
  }

  // A separate loop, because a bone's parent is known only once its subtree has closed. Parents
  // come earlier in the file, so their inverse bind matrix is ready here.
  for (uint32_t i = 0; i < count; ++i) {
    cMatrix33 inverseRotation;
    cMatrix33::FromQuat(records[i].mRotation).GetInverse(inverseRotation);
    // The inverse of rotate-then-translate with row vectors: the translation is undone first, then
    // the rotation. For the same reason the parent's inverse stands on the left in the next line.
    const cMatrix44 local = Compose(kMatrix33Identity, -records[i].mPosition) * Compose(inverseRotation, {0, 0, 0});
    bones[i].mInverseBind = parents[i] < 0 ? local : bones[parents[i]].mInverseBind * local;
    bones[i].mWorld.SetIdentity();
    bones[i].mSkin.SetIdentity();
  }
  mpBones.Reset(bones);
  mBoneCount = int32_t(count);
  DebugTrace("Skeleton '%s': %d bones\n", name, int(mBoneCount));
  return true;
}

void BasSkeleton::SetWorldMatrices(const cMatrix44* matrices, int32_t count) {
  if (!matrices) return;
  // Bones beyond count keep their previous matrices.
  for (int32_t i = 0; i < mBoneCount && i < count; ++i) {
    mpBones[i].mWorld = matrices[i];
    mpBones[i].mSkin = mpBones[i].mInverseBind * matrices[i];
  }
}

void BasSkeleton::LinkParents(const int32_t* parents, int32_t count) {
  mpParents = parents;
  mParentCount = parents ? count : 0;
}

bool BasSkeleton::PoseFrom(const cQuat* rotations, const cVector3* positions, int32_t count) {
  if (!mpParents || !rotations || !positions) return false;
  for (int32_t i = 0; i < mBoneCount && i < count; ++i) {
    const cMatrix44 local = Compose(cMatrix33::FromQuat(rotations[i]), positions[i]);
    const int32_t parent = i < mParentCount ? mpParents[i] : -1;
    // Only an earlier parent already has its world matrix from this pose; a later one would still
    // hold the previous one.
    mpBones[i].mWorld = parent >= 0 && parent < i ? local * mpBones[parent].mWorld : local;
    mpBones[i].mSkin = mpBones[i].mInverseBind * mpBones[i].mWorld;
  }
  return true;
}
