// The ".msk" reader: the bones a clip's mask lists, as a list of bone
// indexes and a mask with those bones clear.
#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "anim/AnimClip.h"
#include "anim/AnimText.h"
#include "anim/Skeleton.h"

namespace {

constexpr float kMaskVersion = 1.01f;
// The length check keeps one byte spare, which gives 258 usable characters. Dropped carriage
// returns do not count towards them.
constexpr size_t kLineBufferBytes = 259;

// Frees whatever was read so far, so a refused file leaves the clip without a half-filled mask. It
// returns false so that the caller can return its result directly.
bool Refuse(AnimClip& clip, const char* name, int32_t line, const char* what) {
  DebugPrintf("Line %d of MASK file '%s' %s\n", line, name, what);
  clip.FreeMask();
  return false;
}

}  // namespace

bool ParseClipMask(AnimClip& clip, const char* text, size_t size, const char* name) {
  if (name == nullptr) name = "";
  clip.FreeMask();
  // The sections only move forward: version, then bones, then mask lines. A keyword that does not
  // belong to the current section is skipped without a message.
  enum { kVersion, kBones, kMask } section = kVersion;
  int32_t bones = 0;
  int32_t lineNumber = 0;
  const char* p = text;
  const char* end = text + size;
  while (p < end) {
    // One line, carriage returns dropped wherever they stand.
    char line[kLineBufferBytes];
    size_t length = 0;
    ++lineNumber;
    for (; p < end && *p != '\n'; ++p) {
      if (*p == '\r') continue;
      if (length + 1 >= sizeof(line)) return Refuse(clip, name, lineNumber, "is longer than 258 characters");
      line[length++] = *p;
    }
    if (p < end) ++p;  // the line feed
    if (length == 0 || line[0] == '#') continue;

    const char* q = line;
    const char* lineEnd = line + length;
    const char* keyword;
    size_t keywordLength;
    if (!anim_text::NextToken(q, lineEnd, &keyword, &keywordLength)) continue;
    auto is = [&](const char* word) { return anim_text::TokenIs(keyword, keywordLength, word); };
    if (section == kVersion) {
      if (!is("mask_version")) continue;
      float version = 0.0f;
      if (!anim_text::ReadFloat(q, lineEnd, &version)) return Refuse(clip, name, lineNumber, "has no version number");
      // A different version is only reported; reading goes on as usual.
      if (version != kMaskVersion)
        DebugPrintf("Dodgy version %2.02f in MASK file - expecting %2.02f\n", static_cast<double>(version),
                    static_cast<double>(kMaskVersion));
      section = kBones;
    } else if (section == kBones) {
      if (!is("bones")) continue;
      if (!anim_text::ReadInt(q, lineEnd, &bones) || bones < 1 || bones > Skeleton::kMaxBones)
        return Refuse(clip, name, lineNumber, "gives a bone count outside 1 to 255");
      clip.mpMaskedBones.Reset(new (std::nothrow) uint16_t[static_cast<size_t>(bones)]);
      // Init sets every byte, so both masks start with all bones selected and only the mask lines
      // clear bones in mClipMask.
      if (clip.mpMaskedBones == nullptr || !clip.mScratchMask.Init(bones) || !clip.mClipMask.Init(bones))
        return Refuse(clip, name, lineNumber, "needs more memory than is free");
      // Bone indexes stay below 255 here, so 65535 cannot be mistaken for one in the unused
      // entries.
      for (int32_t i = 0; i < bones; ++i) clip.mpMaskedBones[i] = 65535;
      clip.mMaskedBoneCount = 0;
      section = kMask;
    } else {
      if (!is("mask")) continue;
      int32_t bone;
      if (!anim_text::ReadInt(q, lineEnd, &bone) || bone < 0 || bone >= bones)
        return Refuse(clip, name, lineNumber, "names a bone out of range");
      if (clip.mMaskedBoneCount >= bones) return Refuse(clip, name, lineNumber, "lists more bones than the mask has");
      clip.mpMaskedBones[clip.mMaskedBoneCount++] = static_cast<uint16_t>(bone);
      clip.mClipMask.mpBytes[bone] = 0;
    }
  }
  // A bones line without any mask lines is accepted: the list is empty and mClipMask keeps every
  // bone.
  if (section != kMask) return Refuse(clip, name, lineNumber, "ends before its bones line");
  clip.mFlags |= AnimClip::kFlagHasMask;
  return true;
}
