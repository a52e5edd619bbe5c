// MapEntityWriter: see MapEntityWriter.h.
#include "MapEntityWriter.h"

#include "Kiln/HashName.h"

namespace {
constexpr uint32_t kEndMarker = 0xFFFFFFFFu;
}

// Moves the pending record into mFile. The payload is gathered apart because its length word goes
// before it. With no record open this does nothing, so Begin, Raw and Build can call it freely.
void MapEntityWriter::Close() {
  if (!mbOpen) return;
  mFile.U32(mKind);
  mFile.U32(mId);
  mFile.U32(static_cast<uint32_t>(mPayload.Size()));
  mFile.Bytes(mPayload.Data(), mPayload.Size());
  mPayload = LevelBytes();
  mbOpen = false;
  ++mRecords;
}

void MapEntityWriter::Begin(uint32_t kind, const char* name) { BeginId(kind, HashName(name)); }

void MapEntityWriter::BeginId(uint32_t kind, uint32_t id) {
  Close();
  mKind = kind;
  mId = id;
  mbOpen = true;
}

void MapEntityWriter::Vector(float x, float y, float z) {
  F32(x);
  F32(y);
  F32(z);
}

void MapEntityWriter::Id(const char* name) { U32(HashName(name)); }

void MapEntityWriter::Pair(const char* target, uint32_t message) {
  Id(target);
  U32(message);
}

// The length word is written as given, independent of payloadBytes. The pending record is closed
// first so that records keep their call order.
void MapEntityWriter::Raw(uint32_t kind, uint32_t id, uint32_t length, const void* payload, uint32_t payloadBytes) {
  Close();
  mFile.U32(kind);
  mFile.U32(id);
  mFile.U32(length);
  mFile.Bytes(payload, payloadBytes);
  ++mRecords;
}

LevelBytes MapEntityWriter::Build(bool endMarker) {
  Close();
  // The marker goes on a copy, so records can still be added and Build called again.
  LevelBytes file = mFile;
  if (endMarker) file.U32(kEndMarker);
  return file;
}
