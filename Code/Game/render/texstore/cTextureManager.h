// cTextureManager: the one store of named textures. A caller asks for a
// texture by name and key and gets the loaded cTexture, shared and counted
// when the same file name and key were asked for before, and gives it back
// with FreeTexture. Names are found along the manager's search paths with
// the extension ".bog"; a name found nowhere loads the placeholder
// ("Init/Missing") in its place, counted under the requested name.
//
// Rules:
// - Entries come from a fixed pool of kEntryCount; a full pool makes loads
//   and additions return null.
// - Names are matched by their file-name part (after the last '\' or '/')
//   without regard to case; a part longer than kNameBytes - 1 is refused.
// - A name starting with "GEN_" matches entries of any key and is never
//   private. Private requests (kLoadPrivate) always make a new texture,
//   numbered 1, 2, 3 ... among the entries of that name and key present.
// - A texture that fails to load stays in its entry, empty, and is returned
//   like any other.
// - No lock: the main thread, or the loading thread under its job lock.
#pragma once

#include <cstdint>

#include "Kiln/cIntrusiveList.h"
#include "Kiln/cOwnedArray.h"
#include "render/texstore/SearchPathList.h"

class cTexture;

struct TextureEntry : cIntrusiveNode {
  static constexpr uint8_t kPurgeable = 1;
  static constexpr uint8_t kPrivate = 2;
  static constexpr uint8_t kOwned = 4;

  // Holders of a shared entry; the copy number of a private one.
  int32_t mReferences = 0;
  uint8_t mFlags = 0;
  int32_t mKey = -1;
  char* mpName = nullptr;
  cTexture* mpTexture = nullptr;
  // NameHash of the name.
  uint32_t mNameHash = 0;
};

class cTextureManager {
 public:
  static constexpr int32_t kEntryCount = 1024;
  static constexpr int32_t kNameBytes = 256;

  // Draws one line of text for the debug view (x, y in display units,
  // scale, ARGB colour); the text renderer installs it.
  using DebugTextHook = void (*)(float x, float y, float scale, uint32_t colour, const char* text);

  cTextureManager();
  // Forgets every entry; deletes no texture.
  ~cTextureManager();
  cTextureManager(const cTextureManager&) = delete;
  cTextureManager& operator=(const cTextureManager&) = delete;

  // format, mipLevels and flags go to cTexture::Load (mipLevels 1 for one
  // level, 0 for a full chain); flags 0x20 private, 0x100 purgeable. Null
  // when the pool is full or the name is refused.
  cTexture* LoadTexture(const char* name, uint32_t format, int32_t mipLevels, uint32_t flags, int32_t key);
  // Counts nothing.
  cTexture* FindTexture(const char* name, int32_t key, int32_t copyNumber) const;
  // Enters a texture made elsewhere; owned ones are deleted on release.
  cTexture* AddTexture(cTexture* texture, const char* name, bool owned, uint32_t flags, int32_t key);
  // True for any texture the manager holds, released or not.
  bool FreeTexture(cTexture* texture);
  bool FindFile(const char* name, char* out, int32_t outSize) const;
  void SetPlaceholderName(const char* text);
  // Frees the device resources of purgeable textures, then forgets every
  // entry.
  void Reset();

  // One cursor over the list, newest first.
  cTexture* First();
  cTexture* Next();
  const TextureEntry* FindEntryInfo(const cTexture* texture) const;
  uint32_t TotalBytes() const;
  // The usage report through MemoryReport.
  void ReportUsage() const;
  // The resource dumps of the scripts call it; it writes nothing.
  void Dump() const {}
  static const char* ImageFormatName(uint32_t format);

  void NextDebugTexture();
  void NextDebugMip() { ++mDebugMip; }
  // The texture under the debug cursor, or null.
  const cTexture* GetDebugTexture() const { return mpDebugEntry != nullptr ? mpDebugEntry->mpTexture : nullptr; }
  // In the GUI's display space (-1 to 1); blend non-zero draws with alpha.
  void DrawDebugView(float x, float y, float width, float height, int32_t blend);
  static void SetDebugTextHook(DebugTextHook hook);

  SearchPathList& GetSearchPaths() { return mSearchPaths; }
  const SearchPathList& GetSearchPaths() const { return mSearchPaths; }
  uint32_t GetCount() const { return mUsed.Count(); }

 private:
  TextureEntry* Head() const;
  TextureEntry* After(const TextureEntry* entry) const;
  TextureEntry* TakeNode();
  // Unlinks the entry, clears it and returns its node to the pool.
  void ReturnNode(TextureEntry* entry);
  void Release(TextureEntry* entry);

  cOwnedArray<TextureEntry> mpPool;
  cIntrusiveList mUsed;
  cIntrusiveList mFree;
  TextureEntry* mpCursor = nullptr;
  SearchPathList mSearchPaths;
  TextureEntry* mpDebugEntry = nullptr;
  int32_t mDebugMip = 0;
  cOwnedArray<char> mpPlaceholder;
};

// The manager made at start-up, or null.
cTextureManager* GetTextureManager();
// Installs the manager (null removes it); a manager removes itself when destroyed.
void SetTextureManager(cTextureManager* manager);
