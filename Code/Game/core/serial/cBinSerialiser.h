// cBinSerialiser: the serialiser of the compact binary form. A saving
// serialiser writes each call straight into its stream; a loading one reads
// the whole file into memory at Open and moves a read cursor through it.
//
// The binary form (little-endian): a header word (flags in the low 16 bits,
// the version 2 in the high 16; flag 0x40 marks a keyed file), then the root
// object "Root" holding the f32 "FileVersion" and everything saved. An object
// is the begin marker 0xCDAB0DF0, in keyed files the key of its name, its
// values and children, then the end marker 0xBADCADDE. A value is, in keyed
// files, the key of its field name, then its payload. A key is Crc32 of the
// name with its case kept, started at 0xFFFFFFFF, without the final
// inversion (a null name has the key 0).
//
// Rules:
// - In keyed files a field is looked for inside the current object from the
//   cursor on, wrapping round to the object's start, so fields are found in
//   any order; fields of nested objects are not matched from their parent.
//   In unkeyed files values are read in call order.
// - Every read is bounded by the end of the file buffer, and refused where an
//   end marker starts inside the bytes it would take. Array counts are capped
//   by the bytes left; texts hold at most kMaxTextBytes bytes (a longer text
//   is refused when saving, never cut into a corrupt file).
// - Texts loaded into buffers or fixed strings are cut at a character
//   boundary, with a warning, when they do not fit.
// - Objects nest at most kNodeStackEntries - 1 levels below the file start.
// - Numbers are not clamped in this form; a NaN float is refused (the value
//   keeps what it had) with a warning.
// - s64, u64 and enum arrays have no binary form: false, nothing written.
// - In keyed files, NextSibling and CountChildren with a name take only the
//   siblings of that name (as the XML form does); with a null name, or in
//   unkeyed files, every next object of the parent.
#pragma once

#include "core/serial/cSerialiser.h"

#include "Kiln/cOwnedArray.h"

class cBinSerialiser : public cSerialiser {
 public:
  static constexpr uint32_t kVersion = 2;
  static constexpr uint32_t kKeyedFlag = 0x40;
  static constexpr uint32_t kBeginMarker = 0xCDAB0DF0;
  static constexpr uint32_t kEndMarker = 0xBADCADDE;
  // Markers of version 0 files.
  static constexpr uint32_t kOldBeginMarker = 0xAAAAAAAA;
  static constexpr uint32_t kOldEndMarker = 0xBBBBBBBB;
  static constexpr int kNodeStackEntries = 64;
  static constexpr uint32_t kMaxTextBytes = 0xFFFF;
  // Files larger than this are refused (the heap holds 20 MiB).
  static constexpr int64_t kMaxFileBytes = 16 * 1024 * 1024;
  static constexpr const char* kObjectNameField = "_OBJECT_NAME_";

  cBinSerialiser(cStream* stream, uint32_t options, float expectedVersion);
  ~cBinSerialiser() override;

  // The key of a field or object name.
  static uint32_t Key(const char* name);

  using cSerialiser::Serialise;

  bool Open() override;
  bool Close() override;
  bool BeginObject(const char* name, int32_t mode) override;
  bool EndObject(const char* name) override;
  int CountChildren(const char* name) override;
  bool FirstSibling(const char* name) override;
  bool NextSibling(const char* name) override;
  const char* GetNodeName() override;
  bool SerialiseFixedString(const char* name, cGenString* string) override;
  bool Serialise(const char* name, cGenString* string) override;
  bool Serialise(const char* name, float** array, uint32_t* count) override;
  bool Serialise(const char* name, int32_t** array, uint32_t* count) override;
  bool Serialise(const char* name, char** text) override;
  bool Serialise(const char* name, char* text, int32_t size) override;
  bool Serialise(const char* name, const char* text) override;
  bool SerialiseText(const char* name, char* text, uint32_t capacity) override;
  bool Serialise(const char* name, bool* value) override;
  bool Serialise(const char* name, double* value, double minimum, double maximum) override;
  bool Serialise(const char* name, float* value, float minimum, float maximum) override;
  bool Serialise(const char* name, int64_t* value, int64_t minimum, int64_t maximum) override;
  bool Serialise(const char* name, uint64_t* value, uint64_t minimum, uint64_t maximum) override;
  bool Serialise(const char* name, int32_t* value, int32_t minimum, int32_t maximum) override;
  bool Serialise(const char* name, uint32_t* value, uint32_t minimum, uint32_t maximum) override;
  bool Serialise(const char* name, int16_t* value, int16_t minimum, int16_t maximum) override;
  bool Serialise(const char* name, uint16_t* value, uint16_t minimum, uint16_t maximum) override;
  bool Serialise(const char* name, int8_t* value, int8_t minimum, int8_t maximum) override;
  bool Serialise(const char* name, uint8_t* value, uint8_t minimum, uint8_t maximum) override;
  bool Serialise(const char* name, int32_t** array, uint32_t* count, const KeyValueTable* table) override;
  bool Serialise(const char* name, uint32_t* bits, const KeyValueTable* table) override;
  bool SerialiseChild(SerialiseNode node, cSerialiseObject* object) override;
  SerialiseNode* GetCurrentNode(SerialiseNode* node) override;

  // A block of size bytes whose size is not stored. Saving only.
  virtual bool SerialiseRawConst(const char* name, const void* data, uint32_t size);
  // Saving as SerialiseRawConst; loading copies size bytes of the field.
  virtual bool SerialiseRaw(const char* name, void* data, uint32_t size);

  bool IsKeyed() const { return (mFlags & kKeyedFlag) != 0; }
  // The header word: flags and version.
  uint32_t GetFlags() const { return mFlags; }
  int GetDepth() const { return mDepth; }

 private:
  // ---- Saving ----
  bool WriteBytes(const void* data, uint32_t bytes);
  bool WriteWord(uint32_t word);
  bool WriteKey(const char* name);
  bool WriteText(const char* name, const char* text, uint32_t bytes);
  template <typename T>
  bool SaveNumber(const char* name, T value);

  // ---- Loading ----
  uint32_t WordAt(uint32_t position) const;
  bool IsMarkerAt(uint32_t position) const;
  uint32_t CurrentStart() const { return mNodeStack[mNodeCount - 1]; }
  // Moves the cursor onto the field (or past the marker and key of the
  // object) of that name; see the file comment.
  bool FindField(const char* name, bool objectSought);
  // Whether bytes can be read at the cursor: inside the buffer, and no end
  // marker starts among them.
  bool CanRead(uint32_t bytes) const;
  // Copies bytes at the cursor and advances; refused (nothing consumed) past
  // the buffer's end or where an end marker starts inside them.
  bool ReadBytes(void* destination, uint32_t bytes);
  // The text at the cursor (length word and bytes): a pointer into the
  // buffer, not terminated.
  bool ReadText(const char** text, uint32_t* bytes);
  // Finds the field and reads its text; reports missingFormat when either
  // fails.
  bool LoadText(const char* name, const char* missingFormat, const char** text, uint32_t* bytes);
  template <typename T>
  bool LoadNumber(const char* name, T* value);
  // Saves or loads a number of the field's own width (not clamped).
  template <typename T>
  bool SerialiseNumber(const char* name, T* value);
  template <typename T>
  bool SerialiseArray(const char* name, T** array, uint32_t* count);
  bool PushNode(uint32_t position, const char* name);
  // The object search of BeginObject without its failure report.
  bool EnterObject(const char* name, int32_t mode, bool report);
  bool FindNextSibling(const char* name);
  void FreeBuffer();

  int32_t mDepth = 0;
  cOwnedArray<char> mpBuffer;
  uint32_t mCursor = 0;
  uint32_t mSize = 0;
  uint32_t mNodeStack[kNodeStackEntries] = {};
  int mNodeCount = 0;
  uint32_t mFlags;
  cGenString mNodeName;
  uint32_t mBeginMarker = kBeginMarker;
  uint32_t mEndMarker = kEndMarker;
};
