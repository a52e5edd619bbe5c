// TexAnimManager: the level's texture animations, read from the level's
// "\%s\World\anims.txt", advanced every in-game frame and looked up by the
// world geometry loader by texture name.
//
// Rules:
// - One manager is made at start-up (Create) and kept for the run; loading
//   replaces everything loaded before, and the level's unload clears it.
// - The list holds at most TEX_ANIM_MAX animations (its node pool is made
//   once); the manager owns the listed animations. An animation refused by
//   the full list is reported and deleted at once, so it is neither updated
//   nor found, and nothing leaks.
// - The file's grammar (AnimsTokens has the tokens): keywords without
//   regard to case, each followed by its arguments; any other token is
//   skipped. What the grammar does not support is ignored with a message:
//   an animation before "anims" or beyond its count, "frames", "framefps"
//   and "frame" without a frame animation, "period" without a roll
//   animation, frames beyond "frames", a "framefps" of 0 or less, arguments
//   that are no numbers or not finite.
// - Update allocates nothing. Main thread only.
#pragma once

#include <cstddef>
#include <cstdint>

#include "Kiln/PooledList.h"
#include "Kiln/cOwnedArray.h"

class TexAnim;

class TexAnimManager {
 public:
  static constexpr int32_t TEX_ANIM_MAX = 64;
  // An "anims" count above this is refused (the slot array is never that
  // large in a level).
  static constexpr int32_t kMaxSlots = 4096;

  // The manager of the run: made once by Create (null without memory),
  // deleted by Destroy (tests).
  static TexAnimManager* Create();
  static TexAnimManager* Instance();
  static void Destroy();

  TexAnimManager();
  ~TexAnimManager() { Clear(); }
  TexAnimManager(const TexAnimManager&) = delete;
  TexAnimManager& operator=(const TexAnimManager&) = delete;

  // Clears, then reads the file at `path` (a file-layer name); a missing
  // file loads nothing and says nothing.
  void Load(const char* path);
  // Clears, then reads `size` bytes of anims.txt text already in memory.
  void Read(const char* text, size_t size);
  // Advances every listed animation by dt seconds, in list order.
  void Update(float dt);
  // The first listed animation whose texture name equals `name` without
  // regard to case, or null.
  TexAnim* FindForTexture(const char* name) const;
  // Deletes every listed animation and frees the slot array.
  void Clear();
  // The level start's reset of the list. The unload has deleted the
  // level's animations already; any still listed are deleted here rather
  // than lost.
  void ClearList();
  // Appends the animation to the list (the manager then owns it); false with
  // "Ballz mate!  Too many tex anims - increase TEX_ANIM_MAX pal!" when the
  // list is full, the animation still the caller's.
  bool AddAnim(TexAnim* animation);

  int32_t GetCount() const { return mList.Count(); }
  const PooledList& GetList() const { return mList; }
  // The slots of the last file: listed animations in file order, null
  // where one was refused.
  int32_t GetSlotCount() const { return mSlotCount; }
  TexAnim* GetSlot(int32_t index) const;

 private:
  PooledList mList;
  cOwnedArray<TexAnim*> mpSlots;
  int32_t mSlotCount = 0;
};
