// The vertex-shader tables, the used list and the development tools.
#include "render/shader/VertexShaderManager.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/strformat.h"
#include "Platform/GraphicsDevice.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "core/shell/Shell.h"
#include "render/device/Device.h"
#include "render/shader/ShaderConstants.h"
#include "render/shader/ShaderFiles.h"
#include "render/shader/VertexPrograms.h"

namespace VertexShaderManager {

namespace {

using VertexPrograms::KeyIndex;
using VertexPrograms::SkinnedIndex;

constexpr uint32_t kListOptions = 16;  // the serialiser's text log
// ReadList and WriteList both hand this version and the options above to the serialiser, so a
// change here affects reading and writing alike.
constexpr float kListVersion = 1.0f;
// Append checks no bound, so this must hold the longest path. That is SkinnedPath's: 28 characters
// of prefix, then digit, 'D', digit, which makes 31 plus the null.
constexpr int kPathBytes = 64;

// The handle arrays and the flag arrays share their indexes, KeyIndex for keyed shaders and
// SkinnedIndex for skinned ones. A handle of 0 means no shader is loaded. The selectors a to d
// hold whatever the setters were given and are range-checked only when a shader is selected.
struct Tables {
  Platform::GraphicsDevice* device = nullptr;
  uint32_t mesh[kKeyCount] = {};
  uint32_t immediate[kKeyCount] = {};
  uint32_t skinned[kSkinnedCount] = {};
  int32_t used[kKeyCount] = {};
  int32_t usedAnim[kSkinnedCount] = {};
  const uint32_t* current = nullptr;  // the entry last set
  uint32_t a = 0, b = 0, c = 0, d = 0;
};
Tables gTables;
// The entry a key out of range selects: no shader.
const uint32_t kNoShader = 0;

// Field order of the list: D outermost, then C, B, A innermost.
uint32_t UsedFieldKey(uint32_t field) { return KeyIndex(field % 2, field / 2 % 10, field / 20 % 2, field / 40); }
// C outermost, D innermost.
uint32_t UsedAnimFieldIndex(uint32_t field) { return SkinnedIndex(field / 5, field % 5); }

// The compiled files' paths, written by hand (every selector is one digit):
// formatting them costs more than the rest of the start-up's list walk.
char* Append(char* out, const char* text) {
  while (*text) *out++ = *text++;
  // Returns the end of the text without a null, so calls can be chained; the path builders write
  // the null themselves.
  return out;
}
// Key 1, 0, 1, 3 gives "VertexShader\Assembled\VS1013".
void KeyPath(char (&path)[kPathBytes], uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  char* out = Append(path, "VertexShader\\Assembled\\VS");
  for (uint32_t digit : {a, b, c, d}) *out++ = char('0' + digit % 10);
  *out = 0;
}
// D comes before C in the name, the reverse of the parameters: c = 1, d = 3 gives "VSA_P3D1".
void SkinnedPath(char (&path)[kPathBytes], uint32_t c, uint32_t d) {
  char* out = Append(path, "VertexShader\\Assembled\\VSA_P");
  *out++ = char('0' + d % 10);
  *out++ = 'D';
  *out++ = char('0' + c % 10);
  *out = 0;
}

// The buffer returned belongs to the caller, who frees it with delete[] as ReadShader does. Null
// stands for nothing read.
char* ReadWhole(const char* name, uint32_t* size) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  return files ? LoadWholeFile(files->Open(name, kOpenRead, 0), size, false, 0, 0) : nullptr;
}

// The tools write below folders a clean content tree may not have yet.
void MakeShaderFolders(cFileSystemManager* files) {
  // The parent comes first so that the second folder has a place to go. Results are not looked at
  // here; a folder that could not be made shows up when the file is opened.
  files->MakeDirectory("VertexShader");
  files->MakeDirectory("VertexShader\\Assembled");
}

bool WriteWhole(const char* name, const void* data, uint32_t size) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (files) MakeShaderFolders(files);
  cStream* stream = files ? files->Open(name, kOpenWrite, 0) : nullptr;
  if (!stream) return false;
  const bool ok = stream->Write(data, int32_t(size)) == int32_t(size);
  // Close stands first in the condition so that the stream is closed even after a short write.
  // Success needs both the full byte count and a clean close.
  return stream->Close() == 0 && ok;
}

// Takes the table entry by reference and zeroes it, so deleting the same entry again does nothing.
void Delete(uint32_t& handle) {
  if (handle && gTables.device) gTables.device->DeleteVertexShader(handle);
  handle = 0;
}

// Overwrites the handle without deleting what it held, so callers clear an old entry with Delete
// first. With no device the handle is left untouched, which is why callers pass one that is
// already 0.
bool Create(const Platform::VertexElement* elements, uint32_t count, const Platform::VertexProgram& program,
            uint32_t* handle) {
  if (!gTables.device) return false;
  const Platform::Result result = gTables.device->CreateVertexShader(elements, count, program, handle);
  if (Platform::Failed(result)) {
    ReportDXError(result, "Can't create vertex shader!");
    *handle = 0;
    return false;
  }
  return true;
}

// Reads a compiled shader of the expected key; a missing file is silent, a
// file that is not that key's shader is a failed creation.
bool ReadShader(const char* path, const VertexShaderFileKey& expected) {
  uint32_t size = 0;
  char* bytes = ReadWhole(path, &size);
  if (!bytes) return false;
  VertexShaderFileKey key;
  // The key is compared as raw bytes, which works because the struct is five 32-bit words with no
  // padding. A valid file stored under another key's name is refused here.
  const bool ok = ReadVertexShaderFile(bytes, size, &key) && std::memcmp(&key, &expected, sizeof key) == 0;
  delete[] bytes;
  if (!ok) ReportDXError(Platform::kResultInvalidData, "Can't create vertex shader!");
  return ok;
}

// The file only confirms that the key's shader exists; the program itself comes from KeyedProgram.
// The old handles are deleted only after the file passes, so a missing or bad file leaves an
// already loaded shader in place. One program yields two handles because the vertex layouts
// differ: one interleaved stream for immediate drawing, six separate streams for meshes.
void LoadKey(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  char path[kPathBytes];
  KeyPath(path, a, b, c, d);
  if (!ReadShader(path, VertexShaderFileKey{kVertexShaderKeyed, a, b, c, d})) return;
  const uint32_t k = KeyIndex(a, b, c, d);
  const Platform::VertexProgram program = VertexPrograms::KeyedProgram(a, b, c, d);
  Delete(gTables.immediate[k]);
  Delete(gTables.mesh[k]);
  Create(VertexPrograms::kImmediateDeclaration, 6, program, &gTables.immediate[k]);
  Create(VertexPrograms::kMeshDeclaration, 6, program, &gTables.mesh[k]);
}

void LoadSkinned(uint32_t c, uint32_t d) {
  char path[kPathBytes];
  SkinnedPath(path, c, d);
  if (!ReadShader(path, VertexShaderFileKey{kVertexShaderSkinned, 0, 0, c, d})) return;
  uint32_t& entry = gTables.skinned[SkinnedIndex(c, d)];
  Delete(entry);
  Create(VertexPrograms::kSkinnedDeclaration, 8, VertexPrograms::SkinnedProgram(c, d), &entry);
}

// Reads the used flags through the binary serialiser, which closes the
// stream when it goes. A field the list cannot give ends that run of
// fields: a file that lacks one is corrupt from there on, and its later
// flags stay clear rather than each reporting the same failure.
void ReadList(cStream* stream) {
  cBinSerialiser serialiser(stream, kListOptions, kListVersion);
  if (!serialiser.Open()) return;
  for (uint32_t field = 0; field < kKeyCount; ++field) {
    int32_t value = 0;
    if (!serialiser.Serialise("Used", &value, INT32_MIN, INT32_MAX)) break;
    // The list's order is not the table's order. Field 43 decodes to a = 1, b = 1, c = 0, d = 1,
    // which is key 1 + 5 * (0 + 2 * (1 + 10)) = 111. WriteList uses the same mapping, and the two
    // must stay in step or flags land on other keys.
    gTables.used[UsedFieldKey(field)] = value;
  }
  for (uint32_t field = 0; field < kSkinnedCount; ++field) {
    int32_t value = 0;
    if (!serialiser.Serialise("UsedAnim", &value, INT32_MIN, INT32_MAX)) break;
    // Field 7 is c = 1, d = 2, which is index 1 + 2 * 2 = 5.
    gTables.usedAnim[UsedAnimFieldIndex(field)] = value;
  }
  serialiser.Close();
}

// The list with every flag, through the binary serialiser.
void WriteList() {
  cFileSystemManager* files = cFileSystemManager::Instance();
  if (files) MakeShaderFolders(files);
  cStream* stream = files ? files->Open(kListFile, kOpenWrite, 0) : nullptr;
  if (!stream) {
    DebugPrintf("Can't write the vertex shader list '%s'\n", kListFile);
    return;
  }
  cBinSerialiser serialiser(stream, kListOptions, kListVersion);
  if (!serialiser.Open()) return;
  for (uint32_t field = 0; field < kKeyCount; ++field)
    serialiser.Serialise("Used", &gTables.used[UsedFieldKey(field)], INT32_MIN, INT32_MAX);
  for (uint32_t field = 0; field < kSkinnedCount; ++field)
    serialiser.Serialise("UsedAnim", &gTables.usedAnim[UsedAnimFieldIndex(field)], INT32_MIN, INT32_MAX);
  serialiser.Close();
}

// Skips the device call when the entry is already current. Entries are compared by address, not by
// handle, so two different entries that both hold 0 still count as a change, while out-of-range
// keys all share kNoShader and count as one.
int32_t Select(const uint32_t* entry) {
  if (entry == gTables.current) return 1;
  gTables.current = entry;
  if (gTables.device) gTables.device->SetVertexShader(*entry);
  return 1;
}

bool SelectorsInRange() { return VertexPrograms::KeyInRange(gTables.a, gTables.b, gTables.c, gTables.d); }

// Clears the flags, reads the list from the stream (null: none), loads the
// shaders it names and sets the fixed constants.
int32_t Start(Platform::GraphicsDevice* device, cStream* list) {
  // Must run before the new device is stored, because the old handles have to be deleted through
  // the device that made them. Release leaves the used flags alone, so they are cleared separately
  // below.
  Release();
  gTables.device = device;
  std::memset(gTables.used, 0, sizeof gTables.used);
  std::memset(gTables.usedAnim, 0, sizeof gTables.usedAnim);
  if (list) ReadList(list);
  // Walks the keys in the same order as the list's fields. Flags count as set when they are not 0,
  // whatever their value.
  for (uint32_t d = 0; d < 5; ++d)
    for (uint32_t c = 0; c < 2; ++c)
      for (uint32_t b = 0; b < 10; ++b)
        for (uint32_t a = 0; a < 2; ++a)
          if (gTables.used[KeyIndex(a, b, c, d)]) LoadKey(a, b, c, d);
  for (uint32_t c = 0; c < 2; ++c)
    for (uint32_t d = 0; d < 5; ++d)
      if (gTables.usedAnim[SkinnedIndex(c, d)]) LoadSkinned(c, d);
  if (device) {
    // Three consecutive constant slots of four floats each, starting at kFixed.
    const float fixed[3][4] = {{1.0f, 2.0f, 3.0f, 4.0f}, {2.0f, 0.25f, 0.5f, 0.0f}, {1.0f, 2.0f, 16.0f, 0.5f}};
    device->SetVertexShaderConstant(ShaderSlots::kFixed, fixed[0], 3);
  }
  gTables.a = gTables.b = gTables.c = gTables.d = 0;
  Renderer::ResetLightVectors();
  // The tables keep their addresses across a restart, so a leftover pointer could make Select skip
  // the first set on the new device.
  gTables.current = nullptr;
  return 1;
}

}  // namespace

int32_t Init(Platform::GraphicsDevice* device) {
  cFileSystemManager* files = cFileSystemManager::Instance();
  // Without a list the start still succeeds: no flag is set and no shader is loaded.
  return Start(device, files ? files->Open(kListFile, kOpenRead, 0) : nullptr);
}

int32_t InitFromList(Platform::GraphicsDevice* device, const void* list, uint32_t size) {
  if (!list) return Start(device, nullptr);
  // The stream reads straight from the caller's memory, opened for reading only. Start does not
  // keep it, so the list need only stay valid during this call.
  cFixedMemoryStream stream(const_cast<void*>(list), size, int32_t(size), kOpenRead);
  return Start(device, &stream);
}

void Release() {
  for (uint32_t& h : gTables.mesh) Delete(h);
  for (uint32_t& h : gTables.immediate) Delete(h);
  for (uint32_t& h : gTables.skinned) Delete(h);
  gTables.current = nullptr;
  // Cleared last, since Delete needs the device to free the handles. Used flags and selectors
  // survive a release.
  gTables.device = nullptr;
}

// The setters only store a value; nothing reaches the device until one of the Set...Shader calls
// below. They can therefore be called in any order before it.
void SetScreenSpace(uint32_t a) { gTables.a = a; }
void SetTextureMode(uint32_t b) { gTables.b = b; }
void SetSunSelector(uint32_t c) { gTables.c = c; }
void SetLightCountSelector(uint32_t d) { gTables.d = d; }
uint32_t GetScreenSpace() { return gTables.a; }
uint32_t GetTextureMode() { return gTables.b; }
uint32_t GetSunSelector() { return gTables.c; }
uint32_t GetLightCountSelector() { return gTables.d; }

// Selectors 0, 2, 1, 3 pick entry 3 + 5 * (1 + 2 * 2) = 28. If that key was never loaded, its
// handle of 0 is what the device is given.
int32_t SetMeshShader() {
  return Select(SelectorsInRange() ? &gTables.mesh[KeyIndex(gTables.a, gTables.b, gTables.c, gTables.d)] : &kNoShader);
}

int32_t SetImmediateShader() {
  return Select(SelectorsInRange() ? &gTables.immediate[KeyIndex(gTables.a, gTables.b, gTables.c, gTables.d)]
                                   : &kNoShader);
}

// Only the sun and light-count selectors matter here; screen space and texture mode are ignored.
int32_t SetSkinnedShader() {
  const bool inRange = gTables.c < 2 && gTables.d < 5;
  return Select(inRange ? &gTables.skinned[SkinnedIndex(gTables.c, gTables.d)] : &kNoShader);
}

// An index out of range gives 0, the same answer as a shader that is not loaded.
uint32_t GetMeshHandle(uint32_t key) { return key < kKeyCount ? gTables.mesh[key] : 0; }
uint32_t GetImmediateHandle(uint32_t key) { return key < kKeyCount ? gTables.immediate[key] : 0; }
uint32_t GetSkinnedHandle(uint32_t index) { return index < kSkinnedCount ? gTables.skinned[index] : 0; }
int32_t GetUsedFlag(uint32_t key) { return key < kKeyCount ? gTables.used[key] : 0; }

// ---- Development tools ------------------------------------------------------------------------

int32_t LoadAndRecord(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  if (!VertexPrograms::KeyInRange(a, b, c, d)) {
    DebugPrintf("LoadAndRecord: key %u %u %u %u is out of range\n", a, b, c, d);
    return 0;
  }
  LoadKey(a, b, c, d);
  // Set whether or not the load worked, so the next start that reads the written list tries this
  // key again.
  gTables.used[KeyIndex(a, b, c, d)] = 1;
  if (ConsoleKind != kConsoleRetail) WriteList();
  return 0;
}

int32_t LoadAndRecordSkinned(uint32_t c, uint32_t d) {
  if (c >= 2 || d >= 5) {
    DebugPrintf("LoadAndRecordSkinned: key %u %u is out of range\n", c, d);
    return 0;
  }
  LoadSkinned(c, d);
  gTables.usedAnim[SkinnedIndex(c, d)] = 1;
  if (ConsoleKind != kConsoleRetail) WriteList();
  return 0;
}

// Replaces each "LIGHT_CONST" plus digit with a register name, in place and at the same length, so
// the fragment offsets in AssembleShader stay valid. For light 2, "LIGHT_CONST1" becomes register
// 26 + 3 * 2 + 1 = 33, written as nine spaces and "c33".
void RewriteLightConstants(char* text, uint32_t size, uint32_t light) {
  static constexpr char kName[] = "LIGHT_CONST";
  constexpr uint32_t kNameBytes = sizeof kName - 1;
  constexpr uint32_t kField = kNameBytes + 1;  // the name and its digit
  if (!text) return;
  for (uint32_t i = 0; i + kField <= size; ++i) {
    if (std::memcmp(text + i, kName, kNameBytes) != 0) continue;
    const char digit = text[i + kNameBytes];
    if (digit < '0' || digit > '9') continue;
    char number[kField + 1];
    const int bytes = strnformat(number, sizeof number, "c%u", 26 + 3 * light + uint32_t(digit - '0'));
    std::memset(text + i, ' ', kField);
    // Right-aligned so that whatever follows the name, such as a component suffix or a comma,
    // still touches the register.
    if (bytes > 0 && uint32_t(bytes) <= kField) std::memcpy(text + i + kField - uint32_t(bytes), number, size_t(bytes));
    // The loop's own increment adds the last step, so the scan resumes just after the 12
    // characters replaced.
    i += kField - 1;
  }
}

int32_t AssembleShader(const char* const* texts, const uint32_t* sizes, const uint32_t* list, uint32_t count,
                       uint32_t firstLight, uint32_t lightCount, uint32_t* immediate, uint32_t* mesh, uint32_t a,
                       uint32_t b, uint32_t c, uint32_t d) {
  // The entries of list are used unchecked as indexes into texts and sizes, so the caller must
  // keep them in range.
  if (!texts || !sizes || !list || !VertexPrograms::KeyInRange(a, b, c, d)) return 0;
  if (count > kMaxFragments) {
    DebugPrintf("Too many files for vertex shader load!\n");
    count = kMaxFragments;  // the rest would not fit the fragment table
  }
  uint32_t offsets[kMaxFragments + 1] = {};
  // Running start of each fragment: sizes 100, 40 and 60 give 0, 100, 140, 200. A null text takes
  // no room, and the last offset used is the total.
  for (uint32_t i = 0; i < count; ++i) offsets[i + 1] = offsets[i] + (texts[list[i]] ? sizes[list[i]] : 0);
  const uint32_t total = offsets[count];
  char* text = new (std::nothrow) char[total ? total : 1];
  if (!text) return 0;
  for (uint32_t i = 0; i < count; ++i)
    if (texts[list[i]]) std::memcpy(text + offsets[i], texts[list[i]], offsets[i + 1] - offsets[i]);
  // Fragments from firstLight on are the light blocks, and the j-th is numbered as light j. The
  // count test stops lights that lie past the list.
  for (uint32_t j = 0; j < lightCount && firstLight + j < count; ++j)
    RewriteLightConstants(text + offsets[firstLight + j], offsets[firstLight + j + 1] - offsets[firstLight + j], j);

  uint8_t code[kVertexShaderFileBytes];
  VertexShaderFileKey key;
  // The result is read back and must be a keyed shader of exactly the key asked for, so text
  // naming another key is refused before any file is written.
  const bool assembled = AssembleVertexShaderText(text, total, kAssembleFlags, code) &&
                         ReadVertexShaderFile(code, sizeof code, &key) && key.kind == kVertexShaderKeyed &&
                         key.a == a && key.b == b && key.c == c && key.d == d;
  delete[] text;
  if (!assembled) {
    ReportDXError(Platform::kResultInvalidData, "Can't assemble vertex shader code!");
    return 0;
  }
  char path[kPathBytes];
  KeyPath(path, a, b, c, d);
  // A failed write is only reported; the shader is still created for this run.
  if (!WriteWhole(path, code, sizeof code)) DebugPrintf("Can't write vertex shader '%s'\n", path);
  const Platform::VertexProgram program = VertexPrograms::KeyedProgram(a, b, c, d);
  // These handles go to the caller and not into the tables, so the selection calls do not see
  // them. They start at 0 because the second creation is skipped when the first fails.
  uint32_t first = 0, second = 0;
  const bool ok = Create(VertexPrograms::kImmediateDeclaration, 6, program, &first) &&
                  Create(VertexPrograms::kMeshDeclaration, 6, program, &second);
  if (immediate) *immediate = first;
  if (mesh) *mesh = second;
  return ok ? 1 : 0;
}

// Takes d before c, unlike LoadAndRecordSkinned. No fragments are needed: the text is built from
// the key alone, so c = 1, d = 3 assembles "skinned 1 3".
int32_t AssembleSkinnedShader(uint32_t* handle, uint32_t d, uint32_t c) {
  if (c >= 2 || d >= 5) return 0;
  char text[64];
  const int bytes = strnformat(text, sizeof text, "; skinned shader\nskinned %u %u\n", c, d);
  uint8_t code[kVertexShaderFileBytes];
  if (!AssembleVertexShaderText(text, uint32_t(bytes), kAssembleFlags, code)) {
    ReportDXError(Platform::kResultInvalidData, "Can't assemble vertex shader code!");
    return 0;
  }
  char path[kPathBytes];
  SkinnedPath(path, c, d);
  if (!WriteWhole(path, code, sizeof code)) DebugPrintf("Can't write vertex shader '%s'\n", path);
  uint32_t created = 0;
  const bool ok = Create(VertexPrograms::kSkinnedDeclaration, 8, VertexPrograms::SkinnedProgram(c, d), &created);
  if (handle) *handle = created;
  return ok ? 1 : 0;
}

}  // namespace VertexShaderManager
