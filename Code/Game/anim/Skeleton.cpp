// Skeleton tables, the ".skel" reader and the skeleton library.
#include "anim/Skeleton.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/AnimText.h"
#include "core/files/Files.h"

namespace {

// Builds a Skeleton from ".skel" text and keeps the results in the slots of one global library.
// The library reads a file into memory and hands it to ParseSkeleton, which runs a SkelReader over
// it line by line. The reader only moves forward through its sections: version, counts, mirror
// pairs, parent pairs, groups. Having both counts creates the skeleton, and each table is gathered
// in mpWork and copied when its section ends.
constexpr float kSkelVersion = 1.01f;
constexpr size_t kMaxSkelLine = 254;
constexpr size_t kMaxNameBytes = 256;

SkeletonLibrary* gpLibrary = nullptr;

template <typename T>
T* NewArray(int32_t count) {
  // Asks for at least one element, so a skeleton with no groups still gets a table and null can
  // only mean that memory ran out. Elements of these plain types start unset; the callers fill
  // them.
  return new (std::nothrow) T[static_cast<size_t>(count > 0 ? count : 1)];
}

// The reader's state over one file.
class SkelReader {
 public:
  SkelReader(const char* name) : mpName(name != nullptr ? name : "") {}
  ~SkelReader() {
    delete mpSkeleton;
    delete[] mpWork;
    delete[] mpGroupBones;
  }

  SkelParseResult Run(const char* text, size_t size, Skeleton** out) {
    *out = nullptr;
    const char* p = text;
    const char* end = text + size;
    while (mSection != kDone) {
      const void* found = p < end ? std::memchr(p, '\n', static_cast<size_t>(end - p)) : nullptr;
      if (found == nullptr) break;  // text after the last line feed is not read
      const char* lf = static_cast<const char*>(found);
      const char* lineEnd = lf > p ? lf - 1 : lf;  // the character before the line feed is dropped
      ++mLine;
      if (static_cast<size_t>(lineEnd - p) > kMaxSkelLine) return Refuse("is longer than 254 characters");
      if (!ReadLine(p, lineEnd)) return SkelParseResult::kRefused;
      p = lf + 1;
    }
    // The text may end before any group line. The table being filled is then still only in mpWork,
    // so it is copied now. Text that ends in the mirror section leaves the parents at the −1 Init
    // gave them.
    if (mSection == kMirror)
      EndMirror();
    else if (mSection == kParents)
      EndParents();
    if (mpSkeleton == nullptr) return SkelParseResult::kNoCounts;
    if (!ParentsReachRoot()) {
      DebugPrintf("Parent table of SKEL file '%s' has a cycle\n", mpName);
      return SkelParseResult::kRefused;
    }
    *out = mpSkeleton;
    mpSkeleton = nullptr;
    return SkelParseResult::kLoaded;
  }

 private:
  enum Section { kVersion, kCounts, kMirror, kParents, kGroups, kDone };

  SkelParseResult Refuse(const char* what) {
    DebugPrintf("Line %d of SKEL file '%s' %s\n", mLine, mpName, what);
    return SkelParseResult::kRefused;
  }
  bool Fail(const char* what) {
    Refuse(what);
    return false;
  }
  bool InRange(int32_t bone) const { return bone >= 0 && bone < mBones; }

  bool ReadLine(const char* p, const char* end) {
    if (p == end || *p == '#' || *p == '\r' || *p == '\n') return true;
    const char* keyword;
    size_t length;
    if (!anim_text::NextToken(p, end, &keyword, &length)) return true;
    auto is = [&](const char* word) { return anim_text::TokenIs(keyword, length, word); };
    switch (mSection) {
      case kVersion:
        if (is("skel_version")) {
          float version = 0.0f;
          if (!anim_text::ReadFloat(p, end, &version)) return Fail("has no version number");
          // Another version is only reported; reading goes on as if it matched.
          if (version != kSkelVersion)
            DebugPrintf("Dodgy version %f in SKEL file - expecting %f\n", static_cast<double>(version),
                        static_cast<double>(kSkelVersion));
          mSection = kCounts;
        }
        return true;
      case kCounts:
        if (is("bones")) {
          if (!anim_text::ReadInt(p, end, &mBones) || mBones < 1 || mBones > Skeleton::kMaxBones)
            return Fail("gives a bone count outside 1 to 255");
        } else if (is("groups")) {
          if (!anim_text::ReadInt(p, end, &mGroups) || mGroups < 0 || mGroups > Skeleton::kMaxGroups)
            return Fail("gives a group count outside 0 to 64");
        } else {
          return true;
        }
        // The two counts may come in either order. mGroups starts at −1, so a stated count of 0
        // differs from a line not yet read.
        return mBones > 0 && mGroups >= 0 ? Create() : true;
      case kMirror:
        if (is("parent")) {
          // The first parent line both closes the mirror section and carries a pair, so the mirror
          // table must be copied before ReadParent overwrites mpWork.
          EndMirror();
          return ReadParent(p, end);
        }
        if (is("mirror")) {
          int32_t a, b;
          if (!anim_text::ReadPair(p, end, &a, &b)) return Fail("is not a mirror pair");
          if (!InRange(a) || !InRange(b)) return Fail("names a bone out of range");
          mpWork[a] = b;
          mpWork[b] = a;
        }
        return true;
      case kParents:
        if (is("bonegroup")) {
          EndParents();
          // With no groups declared, EndParents has already moved to kDone, and this header is
          // skipped rather than refused as out of range.
          return mSection == kDone || ReadGroupStart(p, end);
        }
        return is("parent") ? ReadParent(p, end) : true;
      case kGroups:
        if (is("bonegroup")) return ReadGroupStart(p, end);
        if (is("bone")) return ReadGroupBone(p, end);
        return true;
      case kDone: return true;
    }
    return true;
  }

  bool Create() {
    mpSkeleton = new (std::nothrow) Skeleton;
    if (mpSkeleton == nullptr || !mpSkeleton->Init(mBones, mGroups)) return Fail("needs more memory than is free");
    {
      // These two tables last only as long as the reader. The braces end the placement before
      // SetGroup allocates the masks, which outlive it.
      cPlacedAt top(AllocFromTop);
      mpWork = NewArray<int32_t>(mBones);
      mpGroupBones = NewArray<int32_t>(mBones);
    }
    if (mpWork == nullptr || mpGroupBones == nullptr) return Fail("needs more memory than is free");
    // Starting from the identity makes a bone without a mirror line its own partner.
    for (int32_t i = 0; i < mBones; ++i) mpWork[i] = i;
    mSection = kMirror;
    return true;
  }

  void EndMirror() {
    // Every entry is a bone index (checked as read), so the copy is exact.
    mpSkeleton->SetMirrorTable(reinterpret_cast<const uint32_t*>(mpWork));
    mSection = kParents;
  }
  void EndParents() {
    // Bone 0 becomes the root whatever a parent line said about it, which gives the chains an end
    // to reach.
    mpWork[0] = -1;
    mpSkeleton->SetParentTable(mpWork);
    mSection = kGroups;
    if (mCompletedGroups >= mGroups) mSection = kDone;
  }

  bool ReadParent(const char* p, const char* end) {
    int32_t child, parent;
    if (!anim_text::ReadPair(p, end, &child, &parent)) return Fail("is not a parent pair");
    if (!InRange(child) || !InRange(parent)) return Fail("names a bone out of range");
    // mpWork still holds the mirror table beneath the parents read so far. A bone above 0 with
    // neither a mirror nor a parent line is thus its own parent, which ParentsReachRoot rejects.
    mpWork[child] = parent;
    return true;
  }

  bool ReadGroupStart(const char* p, const char* end) {
    int32_t group, count;
    if (!anim_text::ReadPair(p, end, &group, &count)) return Fail("is not a group header");
    if (group < 0 || group >= mGroups) return Fail("names a group out of range");
    // This limit also protects ReadGroupBone, whose table mpGroupBones has room for mBones
    // entries.
    if (count < 0 || count > mBones) return Fail("gives more bones than the skeleton has");
    mGroup = group;
    mGroupSize = count;
    mGroupRead = 0;
    // No bone line would ever complete an empty group, so it is completed here.
    return count == 0 ? CompleteGroup() : true;
  }

  bool ReadGroupBone(const char* p, const char* end) {
    if (mGroup < 0) return true;  // no group is open
    int32_t bone;
    if (!anim_text::ReadInt(p, end, &bone) || !InRange(bone)) return Fail("names a bone out of range");
    // The write stays inside the table because mGroupRead is below mGroupSize here. CompleteGroup
    // closes the group as soon as the two meet, and later bone lines stop at the check above.
    mpGroupBones[mGroupRead++] = bone;
    return mGroupRead == mGroupSize ? CompleteGroup() : true;
  }

  bool CompleteGroup() {
    if (!mpSkeleton->SetGroup(mGroup, mGroupSize, mpGroupBones)) return Fail("needs more memory than is free");
    mGroup = -1;
    // kDone ends the loop in Run, so text after the last expected group is not examined.
    if (++mCompletedGroups >= mGroups) mSection = kDone;
    return true;
  }

  // Every chain of parents ends at −1 within the bone count.
  bool ParentsReachRoot() const {
    const Skeleton& s = *mpSkeleton;
    for (int32_t i = 0; i < s.mBoneCount; ++i) {
      int32_t bone = i;
      for (int32_t steps = 0; bone >= 0; ++steps) {
        // Three bones in a row, 2 to 1 to 0 to −1, take three lookups and leave the loop with
        // steps at 3. A chain still running when steps is 4 must have met a bone twice.
        if (steps > s.mBoneCount) return false;
        bone = s.mpParents[bone];
      }
    }
    return true;
  }

  const char* mpName;
  Section mSection = kVersion;
  int32_t mLine = 0;
  int32_t mBones = 0;
  int32_t mGroups = -1;
  Skeleton* mpSkeleton = nullptr;
  int32_t* mpWork = nullptr;
  int32_t* mpGroupBones = nullptr;
  int32_t mGroup = -1;
  int32_t mGroupSize = 0;
  int32_t mGroupRead = 0;
  int32_t mCompletedGroups = 0;
};

}  // namespace

bool Skeleton::Init(int32_t bones, int32_t groups) {
  Clear();
  if (bones < 1 || bones > kMaxBones || groups < 0 || groups > kMaxGroups) return false;
  mpMirror = NewArray<uint32_t>(bones);
  mpParents = NewArray<int32_t>(bones);
  mppGroups = NewArray<BoneMask*>(groups);
  // The counts are still 0 here, so Clear frees the group array without walking its unset
  // pointers. That is why they are assigned only after this check.
  if (mpMirror == nullptr || mpParents == nullptr || mppGroups == nullptr) {
    Clear();
    return false;
  }
  mBoneCount = bones;
  mGroupCount = groups;
  for (int32_t i = 0; i < bones; ++i) {
    mpMirror[i] = static_cast<uint32_t>(i);
    mpParents[i] = -1;
  }
  for (int32_t g = 0; g < groups; ++g) mppGroups[g] = nullptr;
  return true;
}

bool Skeleton::SetGroup(int32_t group, int32_t count, const int32_t* bones) {
  if (group < 0 || group >= mGroupCount) return false;
  BoneMask* mask = new (std::nothrow) BoneMask;
  if (mask == nullptr || !mask->Init(mBoneCount)) {
    delete mask;
    return false;
  }
  mask->SetAll(0);
  for (int32_t i = 0; i < count; ++i)
    if (bones[i] >= 0 && bones[i] < mBoneCount) mask->mpBytes[bones[i]] = 1;
  // The old mask goes only once the new one is complete, so running out of memory leaves the group
  // as it was.
  delete mppGroups[group];
  mppGroups[group] = mask;
  return true;
}

void Skeleton::SetMirrorTable(const uint32_t* table) {
  std::memcpy(mpMirror, table, static_cast<size_t>(mBoneCount) * sizeof(uint32_t));
}

void Skeleton::SetParentTable(const int32_t* table) {
  std::memcpy(mpParents, table, static_cast<size_t>(mBoneCount) * sizeof(int32_t));
}

void Skeleton::Clear() {
  if (mppGroups != nullptr)
    for (int32_t g = 0; g < mGroupCount; ++g) delete mppGroups[g];
  delete[] mppGroups;
  delete[] mpMirror;
  delete[] mpParents;
  mppGroups = nullptr;
  mpMirror = nullptr;
  mpParents = nullptr;
  mBoneCount = 0;
  mGroupCount = 0;
}

SkelParseResult ParseSkeleton(const char* text, size_t size, const char* name, Skeleton** out) {
  SkelReader reader(name);
  return reader.Run(text, size, out);
}

// ---------------------------------------------------------------------------
// Library

const char* const SkeletonLibrary::kSkeletonFiles[kSlotCount] = {
    "\\Characters\\Skeletons\\atv_low.skel",  "\\Characters\\Skeletons\\atv_vec.skel",
    "\\Characters\\Skeletons\\hotchick.skel", "\\Characters\\Skeletons\\pedestrian.skel",
    "\\Characters\\Skeletons\\voviv.skel",
};

SkeletonLibrary::~SkeletonLibrary() {
  for (Skeleton*& s : mpSlots) {
    delete s;
    s = nullptr;
  }
}

SkeletonLibrary* SkeletonLibrary::Create() {
  if (gpLibrary == nullptr) gpLibrary = new (std::nothrow) SkeletonLibrary;
  return gpLibrary;
}

SkeletonLibrary* SkeletonLibrary::Instance() { return gpLibrary; }

void SkeletonLibrary::Destroy() {
  delete gpLibrary;
  gpLibrary = nullptr;
}

bool SkeletonLibrary::LoadSkeleton(int32_t slot, const char* name) {
  if (name == nullptr) name = "";
  if (slot < 0 || slot >= kSlotCount) {
    DebugPrintf("Skeleton slot %d is not 0 to 4 ('%s')\n", slot, name);
    return false;
  }
  char path[kMaxNameBytes];
  const size_t length = std::strlen(name);
  const bool hasExtension = length >= 5 && std::strcmp(name + length - 5, ".skel") == 0;
  // The path needs room for the terminator too. A name of 250 characters without the extension
  // makes 255 and just fits the 256 bytes; one of 251 makes 256 and is turned away.
  if (length + (hasExtension ? 0 : 5) >= sizeof(path)) {
    DebugPrintf("Failed to load skeleton '%s'\n", name);
    return false;
  }
  std::memcpy(path, name, length + 1);
  if (!hasExtension) std::memcpy(path + length, ".skel", 6);

  cFileSystemManager* files = cFileSystemManager::Instance();
  cStream* stream = files != nullptr ? files->Open(path, kOpenRead, 0) : nullptr;
  uint32_t size = 0;
  char* data = stream != nullptr ? LoadWholeFile(stream, &size, false, 0, 0) : nullptr;
  if (data == nullptr) {
    DebugPrintf("Failed to load skeleton '%s'\n", path);
    return false;
  }
  const bool loaded = LoadSkeletonFromMemory(slot, data, size, path);
  delete[] data;
  return loaded;
}

bool SkeletonLibrary::LoadSkeletonFromMemory(int32_t slot, const void* data, size_t size, const char* name) {
  if (name == nullptr) name = "";
  if (slot < 0 || slot >= kSlotCount || (data == nullptr && size != 0)) {
    DebugPrintf("Failed to load skeleton '%s'\n", name);
    return false;
  }
  Skeleton* skeleton = nullptr;
  const SkelParseResult result = ParseSkeleton(static_cast<const char*>(data), size, name, &skeleton);
  // A refusal returns before the slot is touched. Text without counts goes on with a null skeleton
  // and so empties the slot.
  if (result == SkelParseResult::kRefused) {
    DebugPrintf("Failed to load skeleton '%s'\n", name);
    return false;
  }
  // This frees the previous skeleton, so pointers taken earlier from GetSkeleton for this slot
  // must not be used afterwards.
  delete mpSlots[slot];
  mpSlots[slot] = skeleton;
  if (skeleton == nullptr) DebugPrintf("Failed to load skeleton '%s'\n", name);
  return skeleton != nullptr;
}
