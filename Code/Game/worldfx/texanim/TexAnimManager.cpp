// TexAnimManager: the list of texture animations and the reading of
// anims.txt.
#include "worldfx/texanim/TexAnimManager.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "core/files/Files.h"
#include "worldfx/texanim/AnimsTokens.h"
#include "worldfx/texanim/TexAnim.h"

namespace {

// The single instance: Create fills it, Destroy empties it, and it is null outside that span.
TexAnimManager* gpTexAnimManager = nullptr;

bool IsKeyword(const char* token, const char* keyword) { return strcomparei(token, keyword) == 0; }

// A whole token as a decimal integer in the range of int32.
bool ParseInteger(const char* token, int32_t* out) {
  char* end = nullptr;
  // strtol sets errno on overflow but does not clear it on success, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  const long value = std::strtol(token, &end, 10);
  // The end pointer refuses tokens without digits and tokens with a tail: "2.5" stops at the '.'
  // and fails. The range test matters where long is wider than 32 bits.
  if (end == token || *end != '\0' || errno != 0 || value < INT32_MIN || value > INT32_MAX) return false;
  *out = static_cast<int32_t>(value);
  return true;
}

// A whole token as a decimal read in double precision, kept as a finite
// float.
bool ParseDecimal(const char* token, float* out) {
  char* end = nullptr;
  const double value = std::strtod(token, &end);
  if (end == token || *end != '\0') return false;
  const auto single = static_cast<float>(value);
  // strtod also accepts words such as "inf" and "nan", which the letters of a token can spell;
  // they are refused here, before they reach frame times or speeds.
  if (!std::isfinite(single)) return false;
  *out = single;
  return true;
}

// The reading of one file: the slot being filled and the frame set-up of
// the current frame animation.
class AnimsReader {
 public:
  // The slots and their count are references to the manager's own members, so what the reader sets
  // is in place at once, even when the text ends early.
  AnimsReader(TexAnimManager& manager, cOwnedArray<TexAnim*>& slots, int32_t& slotCount, const char* text, size_t size)
      : mManager(manager), mpSlots(slots), mSlotCount(slotCount), mTokens(text, size) {}

  void Run() {
    // Words that match no keyword are passed over. A reader that returns false has run out of text
    // and ends the loop; a refused value returns true, and reading goes on with the next token.
    while (const char* token = mTokens.Next()) {
      if (IsKeyword(token, "anims")) {
        if (!Anims()) return;
      } else if (IsKeyword(token, "FrameAnim")) {
        if (!NewAnim(false)) return;
      } else if (IsKeyword(token, "RollAnim")) {
        if (!NewAnim(true)) return;
      } else if (IsKeyword(token, "frames")) {
        if (!Frames()) return;
      } else if (IsKeyword(token, "framefps")) {
        if (!FrameFps()) return;
      } else if (IsKeyword(token, "frame")) {
        if (!Frame()) return;
      } else if (IsKeyword(token, "period")) {
        if (!Period()) return;
      }
    }
  }

 private:
  // Each keyword reader returns false when the text ends in its arguments.
  bool Integer(const char* keyword, int32_t* out, bool* ok) {
    const char* token = mTokens.Next();
    if (token == nullptr) return false;
    *ok = ParseInteger(token, out);
    if (!*ok) DebugPrintf("anims.txt: '%s %s': not a whole number, ignored\n", keyword, token);
    return true;
  }
  bool Decimals(const char* keyword, int32_t count, float* out, bool* ok) {
    *ok = true;
    // The remaining arguments are consumed even after a bad one, so that they are not taken for
    // keywords; only the first bad one is reported.
    for (int32_t i = 0; i < count; ++i) {
      const char* token = mTokens.Next();
      if (token == nullptr) return false;
      if (!ParseDecimal(token, &out[i])) {
        if (*ok) DebugPrintf("anims.txt: '%s': '%s' is not a finite number, ignored\n", keyword, token);
        *ok = false;
      }
    }
    return true;
  }

  FrameTexAnim* CurrentFrameAnim(const char* keyword) {
    // IsScrolling tells the two kinds apart: it is false for FrameTexAnim and true for
    // RollTexAnim, which is what makes the static casts here and in Period valid.
    if (mpCurrent != nullptr && !mpCurrent->IsScrolling()) return static_cast<FrameTexAnim*>(mpCurrent);
    DebugPrintf("anims.txt: '%s' without a frame animation, ignored\n", keyword);
    return nullptr;
  }

  bool Anims() {
    int32_t count = 0;
    bool ok = false;
    if (!Integer("anims", &count, &ok)) return false;
    // Only the first accepted 'anims' sizes the array. A later one is read past without a message,
    // since replacing the array would drop the slots already filled.
    if (!ok || mpSlots != nullptr) return true;
    if (count < 0 || count > TexAnimManager::kMaxSlots) {
      DebugPrintf("anims.txt: 'anims %d' refused (0 to %d)\n", static_cast<int>(count),
                  static_cast<int>(TexAnimManager::kMaxSlots));
      return true;
    }
    // At least one entry, so that a count of 0 still marks the array made.
    mpSlots.Reset(new (std::nothrow) TexAnim*[static_cast<size_t>(count > 0 ? count : 1)]());
    if (mpSlots == nullptr) {
      DebugPrintf("anims.txt: no memory for %d animation slots\n", static_cast<int>(count));
      return true;
    }
    // Set only once the array exists, because GetSlot checks the index against this count and not
    // the array. Entries start null, so a slot that is not filled reads as null.
    mSlotCount = count;
    return true;
  }

  bool NewAnim(bool roll) {
    const char* name = mTokens.Next();
    if (name == nullptr) return false;
    const char* keyword = roll ? "RollAnim" : "FrameAnim";
    // The set-up starts afresh before any check can refuse the animation. Without a 'framefps'
    // each frame lasts 1 second, and the first 'frame' raises the index from -1 to 0.
    mpCurrent = nullptr;
    mFrame = -1;
    mFrameDuration = 1.0f;
    mFrameTime = 0.0f;
    if (mpSlots == nullptr) {
      DebugPrintf("anims.txt: '%s %s' comes before 'anims', ignored\n", keyword, name);
      return true;
    }
    if (mNextSlot >= mSlotCount) {
      DebugPrintf("anims.txt: '%s %s' is beyond the %d animations of 'anims', ignored\n", keyword, name,
                  static_cast<int>(mSlotCount));
      return true;
    }
    // The slot is used up even when the creation below fails; it then stays null, and later
    // animations keep the index that their place in the file gives them.
    const int32_t slot = mNextSlot++;
    TexAnim* animation = roll ? static_cast<TexAnim*>(new (std::nothrow) RollTexAnim())
                              : static_cast<TexAnim*>(new (std::nothrow) FrameTexAnim());
    // The name still points into the token buffer, which the next token overwrites, so the
    // animation has to take its own copy here.
    if (animation == nullptr || !animation->SetName(name)) {
      DebugPrintf("anims.txt: no memory for the animation '%s'\n", name);
      delete animation;
      return true;
    }
    // Once listed, the animation belongs to the manager, whose Clear deletes it through the list;
    // the slot array only points at it. When the list refuses it, it is still the reader's to
    // delete.
    if (!mManager.AddAnim(animation)) {
      delete animation;
      return true;
    }
    mpSlots[slot] = animation;
    mpCurrent = animation;
    return true;
  }

  bool Frames() {
    int32_t count = 0;
    bool ok = false;
    if (!Integer("frames", &count, &ok)) return false;
    FrameTexAnim* animation = CurrentFrameAnim("frames");
    // SetFrameCount reports a refused count itself and then keeps the frames as they were.
    if (ok && animation != nullptr) animation->SetFrameCount(count);
    return true;
  }

  bool FrameFps() {
    const char* token = mTokens.Next();
    if (token == nullptr) return false;
    float rate = 0.0f;
    if (!ParseDecimal(token, &rate)) {
      DebugPrintf("anims.txt: 'framefps': '%s' is not a finite number, ignored\n", token);
      return true;
    }
    if (CurrentFrameAnim("framefps") == nullptr) return true;
    // Written as a negated test so that nothing but a rate above 0 reaches the division below.
    if (!(rate > 0.0f)) {
      DebugPrintf("anims.txt: 'framefps %s' is not above 0, ignored\n", token);
      return true;
    }
    // Applies to the 'frame' lines that follow, so the rate may change within one animation: 25
    // gives 0.04 seconds per frame.
    mFrameDuration = 1.0f / rate;
    return true;
  }

  bool Frame() {
    float uv[2] = {};
    bool ok = false;
    if (!Decimals("frame", 2, uv, &ok)) return false;
    FrameTexAnim* animation = CurrentFrameAnim("frame");
    if (!ok || animation == nullptr) return true;
    // Durations add up to end times: at 'framefps' 10, the first three frames end at about 0.1,
    // 0.2 and 0.3 seconds. Frames take their index from their order in the file, and 'frames' has
    // to come first, because SetFrame refuses an index outside the count.
    mFrameTime += mFrameDuration;
    ++mFrame;
    if (!animation->SetFrame(mFrame, mFrameTime, uv[0], uv[1])) {
      DebugPrintf("anims.txt: frame %d of '%s' is beyond its %d frames, ignored\n", static_cast<int>(mFrame),
                  animation->GetName(), static_cast<int>(animation->GetFrameCount()));
    }
    return true;
  }

  bool Period() {
    float periods[2] = {};
    bool ok = false;
    if (!Decimals("period", 2, periods, &ok)) return false;
    if (!ok) return true;
    if (mpCurrent == nullptr || !mpCurrent->IsScrolling()) {
      DebugPrintf("anims.txt: 'period' without a roll animation, ignored\n");
      return true;
    }
    static_cast<RollTexAnim*>(mpCurrent)->SetPeriod(periods[0], periods[1]);
    return true;
  }

  TexAnimManager& mManager;
  cOwnedArray<TexAnim*>& mpSlots;
  int32_t& mSlotCount;
  AnimsTokens mTokens;
  // Counts the animations accepted for a slot so far, of both kinds together.
  int32_t mNextSlot = 0;
  // The animation the set-up keywords apply to; null after one was refused,
  // so that its keywords never reach the animation before it.
  TexAnim* mpCurrent = nullptr;
  int32_t mFrame = -1;
  float mFrameDuration = 1.0f;
  float mFrameTime = 0.0f;
};

}  // namespace

// A second call returns the instance that exists; the result is null when there was no memory for
// one.
TexAnimManager* TexAnimManager::Create() {
  if (gpTexAnimManager == nullptr) gpTexAnimManager = new (std::nothrow) TexAnimManager();
  return gpTexAnimManager;
}

TexAnimManager* TexAnimManager::Instance() { return gpTexAnimManager; }

void TexAnimManager::Destroy() {
  delete gpTexAnimManager;
  gpTexAnimManager = nullptr;
}

TexAnimManager::TexAnimManager() {
  if (!mList.InitPool(TEX_ANIM_MAX))
    DebugPrintf("TexAnimManager: no memory for %d list nodes; no texture animations\n", TEX_ANIM_MAX);
}

void TexAnimManager::Load(const char* path) {
  // Clearing comes first, so a missing or unreadable file leaves no animations from the one
  // before. A missing file is passed over without a message; only a failed read is reported.
  Clear();
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (files == nullptr || path == nullptr || !files->Exists(path)) return;
  uint32_t size = 0;
  char* text = LoadWholeFile(files->Open(path, kOpenRead, 0), &size, false, 0, 0);
  if (text == nullptr) {
    DebugPrintf("TexAnimManager: '%s' could not be read; no texture animations\n", path);
    return;
  }
  Read(text, size);
  // Nothing keeps a pointer into the text: tokens are copied into the reader's buffer and names
  // into the animations.
  delete[] text;
}

void TexAnimManager::Read(const char* text, size_t size) {
  Clear();
  if (text == nullptr) return;
  AnimsReader(*this, mpSlots, mSlotCount, text, size).Run();
}

void TexAnimManager::Update(float dt) {
  for (const PooledListNode* node = mList.Head(); node != nullptr; node = node->mpNext)
    PayloadOf<TexAnim>(node)->Update(dt);
}

// When several animations share a texture name, the first in file order is found, as AddAnim
// appends to the list.
TexAnim* TexAnimManager::FindForTexture(const char* name) const {
  if (name == nullptr) return nullptr;
  for (const PooledListNode* node = mList.Head(); node != nullptr; node = node->mpNext) {
    TexAnim* animation = PayloadOf<TexAnim>(node);
    if (strcomparei(animation->GetName(), name) == 0) return animation;
  }
  return nullptr;
}

// The animations are deleted while the nodes still lead to them, and the nodes are released
// afterwards. Resetting the slots also lets the next file's 'anims' be accepted. Pointers obtained
// from FindForTexture or GetSlot are invalid after this.
void TexAnimManager::Clear() {
  for (const PooledListNode* node = mList.Head(); node != nullptr; node = node->mpNext) delete PayloadOf<TexAnim>(node);
  mList.RemoveAll();
  mpSlots.Reset();
  mSlotCount = 0;
}

void TexAnimManager::ClearList() {
  // Listed animations would be lost by a bare reset of the list (and the
  // slots would point at them): the same as Clear.
  Clear();
}

bool TexAnimManager::AddAnim(TexAnim* animation) {
  if (animation == nullptr) return false;
  // A result of 0 means the animation was not listed. The caller then still owns it, and on
  // success the list does.
  if (mList.PushBack(animation) == 0) {
    DebugPrintf("Ballz mate!  Too many tex anims - increase TEX_ANIM_MAX pal!\n");
    return false;
  }
  return true;
}

// Null stands both for an index outside the slots and for a slot whose animation was not made.
TexAnim* TexAnimManager::GetSlot(int32_t index) const {
  return index >= 0 && index < mSlotCount ? mpSlots[index] : nullptr;
}
