// MapEntityWriter: builds a level's map-entity file, one record per entity
// (kind, id, payload), ids being the game's HashName of the entity names,
// ended by the end marker. The content tools, the tests, the benchmark and
// the fuzz seeds share it.
//
// Rules:
// - A record's payload is what was added to it, in order; the loader pads a
//   shorter payload with zeros, so trailing zero fields may be left out.
// - A writer only writes: Raw and a missing end marker make damaged files on
//   purpose for the readers' tests.
#pragma once

#include <cstdint>
#include <vector>

#include "LevelBytes.h"

class MapEntityWriter {
 public:
  // Starts a record of the kind for the entity of that name.
  void Begin(uint32_t kind, const char* name);
  void BeginId(uint32_t kind, uint32_t id);
  void U32(uint32_t value) { mPayload.U32(value); }
  void I32(int32_t value) { mPayload.U32(static_cast<uint32_t>(value)); }
  void F32(float value) { mPayload.F32(value); }
  void Vector(float x, float y, float z);
  // The id of a named entity (HashName; the empty name is 0).
  void Id(const char* name);
  // A message pair: the target's id and the message code.
  void Pair(const char* target, uint32_t message);
  // A zero-terminated text in a field of `width` bytes.
  void Text(const char* text, uint32_t width) { mPayload.Name(text, width); }
  void Zeros(uint32_t count) { mPayload.Zeros(count); }
  // A whole record with any length word, the payload bytes as given.
  void Raw(uint32_t kind, uint32_t id, uint32_t length, const void* payload, uint32_t payloadBytes);

  int32_t GetRecordCount() const { return mRecords; }
  // The file: every record, then the end marker unless it is left out.
  LevelBytes Build(bool endMarker = true);

 private:
  void Close();
  LevelBytes mFile;
  LevelBytes mPayload;
  uint32_t mKind = 0;
  uint32_t mId = 0;
  bool mbOpen = false;
  int32_t mRecords = 0;
};
