// The texture manager: named, counted textures along search paths.
#include "render/texstore/cTextureManager.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "Platform/GraphicsDevice.h"
#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/immediate/Immediate.h"

namespace {

// Hands out named textures from a fixed pool whose entries move between a free list and a used
// list, newest first. Loading and adding reduce the name to its file part, look for an entry that
// can be shared, and otherwise take a node and fill it; FreeTexture finds the entry by its texture
// pointer and sends it back. The hash, key and name together decide a match, with the hash tested
// first because it is cheapest. One cursor for First and Next and one for the debug view point
// into the used list, so ReturnNode has to keep both valid.
cTextureManager* gpTextureManager = nullptr;

constexpr const char* kPlaceholder = "Init/Missing";
constexpr const char* kGeneratedPrefix = "GEN_";
constexpr int32_t kFormatTotals = 16;

cTextureManager::DebugTextHook gDebugTextHook = nullptr;

// The file-name part of name into part; false (with a message) when it does
// not fit.
bool FileNamePart(const char* name, char (&part)[cTextureManager::kNameBytes]) {
  // A null name is passed on as an empty one.
  if (StripPath(name ? name : "", part, cTextureManager::kNameBytes)) return true;
  DebugPrintf("Texture name too long '%s'!\n", name);
  return false;
}

// Four characters are compared without case, so "gen_" counts as well.
bool IsGenerated(const char* part) { return strncomparei(part, kGeneratedPrefix, 4) == 0; }

// Index of the lowest set bit (format 0 counts as 0).
int32_t FormatTotal(uint32_t format) {
  // Format 8 gives index 3. A lowest bit of 16 or above lies outside the table and is counted
  // under 0.
  int32_t index = 0;
  while (format && !(format & 1u)) {
    format >>= 1;
    ++index;
  }
  return index < kFormatTotals ? index : 0;
}

void DebugText(float x, float y, const char* text) {
  if (gDebugTextHook) gDebugTextHook(x, y, 0.65f, 0xFFFFFFFFu, text);
}

}  // namespace

cTextureManager* GetTextureManager() { return gpTextureManager; }

void SetTextureManager(cTextureManager* manager) { gpTextureManager = manager; }

cTextureManager::cTextureManager() {
  // If this allocation fails the free list stays empty, so TakeNode returns null and loads and
  // additions fail without a crash.
  mpPool.Reset(new (std::nothrow) TextureEntry[kEntryCount]);
  for (int32_t i = 0; mpPool && i < kEntryCount; ++i) mFree.PushBack(&mpPool[i]);
  mSearchPaths.SetDefaultExtension(".bog");
  mpPlaceholder.Reset(CopyText(kPlaceholder));
  Reset();
}

cTextureManager::~cTextureManager() {
  while (TextureEntry* entry = Head()) ReturnNode(entry);
  if (gpTextureManager == this) gpTextureManager = nullptr;
}

TextureEntry* cTextureManager::Head() const {
  return mUsed.Empty() ? nullptr : static_cast<TextureEntry*>(mUsed.Head());
}

TextureEntry* cTextureManager::After(const TextureEntry* entry) const {
  // The list's end marker is turned into null before the cast, so callers can loop until null.
  return entry->mpNext == mUsed.End() ? nullptr : static_cast<TextureEntry*>(entry->mpNext);
}

TextureEntry* cTextureManager::TakeNode() {
  if (mFree.Empty()) return nullptr;
  TextureEntry* entry = static_cast<TextureEntry*>(mFree.Remove(mFree.Head()));
  // The node is in the used list from here on, so the caller must fill it before anything walks
  // the list.
  mUsed.PushFront(entry);
  return entry;
}

void cTextureManager::ReturnNode(TextureEntry* entry) {
  // This has to come before the removal, because After reads the entry's own link.
  if (mpCursor == entry) mpCursor = After(entry);
  if (mpDebugEntry == entry) mpDebugEntry = nullptr;
  mUsed.Remove(entry);
  // The entry owns its name copy but not necessarily its texture, which is left to Release.
  delete[] entry->mpName;
  entry->mpName = nullptr;
  entry->mpTexture = nullptr;
  entry->mFlags = 0;
  entry->mKey = -1;
  entry->mReferences = 0;
  mFree.PushFront(entry);
}

void cTextureManager::Release(TextureEntry* entry) {
  // Texture and flag are read first because ReturnNode clears both.
  cTexture* texture = entry->mpTexture;
  const bool owned = entry->mFlags & TextureEntry::kOwned;
  ReturnNode(entry);
  if (owned) delete texture;
}

// Shares an existing entry when neither it nor the request is private, and otherwise builds a new
// one. The entry is kept under the file part alone, so "a/x" and "b/x" with the same key share the
// texture that was loaded first.
cTexture* cTextureManager::LoadTexture(const char* name, uint32_t format, int32_t mipLevels, uint32_t flags,
                                       int32_t key) {
  char part[kNameBytes];
  if (!FileNamePart(name, part)) return nullptr;
  const bool generated = IsGenerated(part);
  // Clearing the bit in flags itself also keeps it out of the call to Load.
  if (generated) flags &= ~kLoadPrivate;
  const bool wantPrivate = flags & kLoadPrivate;
  const uint32_t hash = NameHash(part);

  // For a private request each match adds one: with a shared entry and one private copy present,
  // the new copy gets number 3.
  int32_t copy = 1;
  for (TextureEntry* entry = Head(); entry; entry = After(entry)) {
    if (entry->mNameHash != hash || !(generated || entry->mKey == key) || !NamesMatch(entry->mpName, part)) continue;
    if (!(entry->mFlags & TextureEntry::kPrivate) && !wantPrivate) {
      ++entry->mReferences;
      return entry->mpTexture;
    }
    ++copy;
  }

  // The node is taken last, so a failure before it leaves the pool alone and needs only the two
  // deletes, which accept null.
  char* entryName = CopyText(part);
  cTexture* texture = entryName ? new (std::nothrow) cTexture : nullptr;
  TextureEntry* entry = texture ? TakeNode() : nullptr;
  if (!entry) {
    delete texture;
    delete[] entryName;
    return nullptr;
  }
  char path[kNameBytes];
  // The search uses the full name with its directory. On failure path still holds the name, which
  // is what Load receives when there is no placeholder either.
  const char* found = mSearchPaths.FindFile(name, path, kNameBytes, false);
  texture->Load(found ? found : (mpPlaceholder ? mpPlaceholder.Get() : path), format, mipLevels, flags);

  entry->mReferences = copy;
  entry->mKey = key;
  entry->mFlags = TextureEntry::kOwned;
  if (wantPrivate) entry->mFlags |= TextureEntry::kPrivate;
  if (flags & kLoadPurgeable) entry->mFlags |= TextureEntry::kPurgeable;
  entry->mpName = entryName;
  entry->mNameHash = hash;
  entry->mpTexture = texture;
  return texture;
}

cTexture* cTextureManager::FindTexture(const char* name, int32_t key, int32_t copyNumber) const {
  char part[kNameBytes];
  if (!FileNamePart(name, part)) return nullptr;
  const bool generated = IsGenerated(part);
  const uint32_t hash = NameHash(part);
  for (TextureEntry* entry = Head(); entry; entry = After(entry)) {
    if (entry->mNameHash != hash || !(generated || entry->mKey == key) || !NamesMatch(entry->mpName, part)) continue;
    // A private entry answers only to its own copy number, a shared one to any.
    if ((entry->mFlags & TextureEntry::kPrivate) && entry->mReferences != copyNumber) continue;
    return entry->mpTexture;
  }
  return nullptr;
}

cTexture* cTextureManager::AddTexture(cTexture* texture, const char* name, bool owned, uint32_t flags, int32_t key) {
  char part[kNameBytes];
  if (!FileNamePart(name, part)) return nullptr;
  // The name is copied before an entry is touched, so running out of memory leaves an existing
  // entry as it was.
  char* entryName = CopyText(part);
  if (!entryName) return nullptr;
  const uint32_t hash = NameHash(part);
  TextureEntry* entry = nullptr;
  // A shared addition takes over the shared entry of the same name and key. The key must agree
  // here even for "GEN_" names, unlike in LoadTexture and FindTexture.
  if (!(flags & kLoadPrivate)) {
    for (TextureEntry* e = Head(); e; e = After(e)) {
      if (e->mNameHash == hash && !(e->mFlags & TextureEntry::kPrivate) && e->mKey == key &&
          NamesMatch(e->mpName, part)) {
        entry = e;
        break;
      }
    }
  }
  if (entry) {
    delete[] entry->mpName;
    // The entry now holds the new texture: whether the manager deletes it
    // follows this call, not the texture it replaces.
    entry->mFlags = uint8_t((entry->mFlags & ~TextureEntry::kOwned) | (owned ? TextureEntry::kOwned : 0));
  } else {
    entry = TakeNode();
    if (!entry) {
      delete[] entryName;
      return nullptr;
    }
    entry->mFlags = owned ? TextureEntry::kOwned : 0;
  }
  entry->mReferences = 1;
  entry->mKey = key;
  entry->mpName = entryName;
  entry->mNameHash = hash;
  entry->mpTexture = texture;
  return texture;
}

bool cTextureManager::FreeTexture(cTexture* texture) {
  if (!texture) return false;
  TextureEntry* entry = Head();
  while (entry && entry->mpTexture != texture) entry = After(entry);
  if (!entry) return false;
  // A private entry's mReferences is its copy number, not a count. Counting it down would make
  // copy 3 need three calls, so one call releases it.
  if (entry->mFlags & TextureEntry::kPrivate) {
    entry->mReferences = 0;
    Release(entry);
  } else if (--entry->mReferences <= 0) {
    entry->mReferences = 0;
    Release(entry);
  }
  return true;
}

bool cTextureManager::FindFile(const char* name, char* out, int32_t outSize) const {
  return mSearchPaths.FindFile(name, out, outSize, false) != nullptr;
}

void cTextureManager::SetPlaceholderName(const char* text) { mpPlaceholder.Reset(CopyText(text)); }

// Search paths and placeholder name survive; only the entries and the debug state go.
void cTextureManager::Reset() {
  // The device resources must be freed in a pass of their own before the entries are returned,
  // because ReturnNode clears the flags and the texture pointer. The cTexture objects themselves
  // are not deleted.
  for (TextureEntry* entry = Head(); entry; entry = After(entry)) {
    if (!(entry->mFlags & TextureEntry::kPurgeable) || entry->mReferences <= 0) continue;
    entry->mReferences = 0;
    if (entry->mpTexture) entry->mpTexture->Free();
  }
  while (TextureEntry* entry = Head()) ReturnNode(entry);
  mpCursor = nullptr;
  mpDebugEntry = nullptr;
  mDebugMip = 0;
}

// First and Next share one cursor per manager, so a second walk started inside another takes over
// its position.
cTexture* cTextureManager::First() {
  mpCursor = Head();
  return mpCursor ? mpCursor->mpTexture : nullptr;
}

cTexture* cTextureManager::Next() {
  // Once past the last entry the cursor is null and stays so until First is called.
  if (mpCursor) mpCursor = After(mpCursor);
  return mpCursor ? mpCursor->mpTexture : nullptr;
}

// Only the pointer is compared and nothing is read through it.
const TextureEntry* cTextureManager::FindEntryInfo(const cTexture* texture) const {
  for (TextureEntry* entry = Head(); entry; entry = After(entry))
    if (entry->mpTexture == texture) return entry;
  return nullptr;
}

uint32_t cTextureManager::TotalBytes() const {
  uint32_t total = 0;
  for (TextureEntry* entry = Head(); entry && entry->mpTexture; entry = After(entry))
    total += entry->mpTexture->GetTotalBytes();
  return total;
}

void cTextureManager::ReportUsage() const {
  uint32_t totals[kFormatTotals] = {};
  for (TextureEntry* entry = Head(); entry && entry->mpTexture; entry = After(entry))
    totals[FormatTotal(entry->mpTexture->GetImageFormat())] += entry->mpTexture->GetTotalBytes();
  MemoryReport("\nTexture Manager Usage:\n\n");
  for (int32_t bit = 1; bit < kFormatTotals; ++bit)
    MemoryReport("%s: %ldk\n", ImageFormatName(1u << bit), long(totals[bit] / 1024));
  MemoryReport("\n\n\nTEXTURE LIST\n\n");
  for (TextureEntry* entry = Head(); entry; entry = After(entry)) {
    const cTexture* t = entry->mpTexture;
    const uint32_t width = t ? t->GetWidth() : 0, height = t ? t->GetHeight() : 0;
    const uint64_t area = uint64_t(width) * height;
    // Bits per pixel of the top level: 256 x 256 with 32768 bytes gives 32768 * 8 / 65536 = 4. The
    // arithmetic is 64-bit so the products cannot overflow, and an empty texture gives 0 instead
    // of a division by zero.
    const long bits = area ? long(uint64_t(t->GetLevel0Bytes()) * 8 / area) : 0;
    MemoryReport("Tex: (%3ld x %3ld x %3ld) %3dkb, ref count %ld; %s \n", long(width), long(height), bits,
                 int(t ? t->GetTotalBytes() / 1024 : 0), long(entry->mReferences),
                 t && t->GetName() ? t->GetName() : "");
  }
  MemoryReport("\n");
}

// The leading :: picks the function outside the class; without it this would call itself.
const char* cTextureManager::ImageFormatName(uint32_t format) { return ::ImageFormatName(format); }

void cTextureManager::NextDebugTexture() {
  mpDebugEntry = mpDebugEntry ? After(mpDebugEntry) : nullptr;
  // Covers both the first call and the step past the last entry, so the debug view cycles.
  if (!mpDebugEntry) mpDebugEntry = Head();
  mDebugMip = 0;
}

void cTextureManager::SetDebugTextHook(DebugTextHook hook) { gDebugTextHook = hook; }

void cTextureManager::DrawDebugView(float x, float y, float width, float height, int32_t blend) {
  cTexture* texture = mpDebugEntry ? mpDebugEntry->mpTexture : nullptr;
  if (!texture || !texture->GetImageFormat()) return;
  char line[kNameBytes + 64];
  DebugText(x, y + height - 0.07f, texture->GetName() ? texture->GetName() : "");
  strnformat(line, int(sizeof line), "%d x %d, %s, %d", int(texture->GetWidth()), int(texture->GetHeight()),
             ImageFormatName(texture->GetImageFormat()), int(mpDebugEntry->mReferences));
  DebugText(x, y + height - 0.14f, line);
  // NextDebugMip only counts up, so the wrap happens here: with 4 levels, level 4 becomes 0.
  if (mDebugMip >= texture->GetMipLevels()) mDebugMip = 0;
  strnformat(line, int(sizeof line), "%i(%i)", int(mDebugMip), int(texture->GetMipLevels()));
  DebugText(x, y + height - 0.21f, line);

  if (blend) {
    Renderer::SetBlendAlphaRef(0);
    RenderState::EnableAlphaBlend();
  } else {
    Renderer::SetOpaqueAlphaRef(0);
    RenderState::DisableAlphaBlend();
  }
  Platform::GraphicsDevice* device = Renderer::GetDevice();
  // The most detailed level the stage may use is not a cached state.
  if (device) device->SetTextureStageState(0, Platform::TextureStageState::MaxMipLevel, uint32_t(mDebugMip));
  Renderer::SetTexture(0, texture);
  Renderer::DrawScreenQuad(x, y, width, height, 0.0f, 0.0f, 1.0f, 1.0f, 0xFFFFFFFFu, -1.0f);
  // Left at mDebugMip, this would keep later textures on stage 0 from using their more detailed
  // levels.
  if (device) device->SetTextureStageState(0, Platform::TextureStageState::MaxMipLevel, 0);
  // Leaves fixed values behind, alpha references 1 and 128 with blending off, whatever was set on
  // entry.
  Renderer::SetBlendAlphaRef(1);
  Renderer::SetOpaqueAlphaRef(128);
  RenderState::DisableAlphaBlend();
}
