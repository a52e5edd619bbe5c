// DebugPageSerialiser: the serialiser through which the inspector lists an
// object's fields. The object "saves" itself into a stream named "bit
// bucket" that drops everything, and every field operation adds a row for
// the field to the page: floats, float pairs and rectangles become float
// rows, integers of each width integer rows, texts text rows. Beginning an
// object always fails, so compound values (matrices, boxes, colours ...)
// add nothing, and booleans, strings, doubles and enums add nothing either.
//
// Rules: the page is the caller's and must outlive the serialiser; rows
// keep the field's address (the object must stay alive while they show,
// see DebugRows.h).
#pragma once

#include <cstdint>

#include "core/files/Files.h"
#include "core/serial/Serial.h"

class cDisplayObject;
class DebugPage;

// The stream the serialiser writes to, made before the serialiser base
// takes it.
struct DebugBitBucket {
  DebugBitBucket() : mBitBucket("bit bucket", kOpenWrite) {}
  cNullStream mBitBucket;
};

class DebugPageSerialiser : private DebugBitBucket, public cSerialiser {
 public:
  // Rectangles and vectors get this range per value.
  static constexpr float kVectorLimit = 10000.0f;

  // Sets the page's depth offset to -1.
  DebugPageSerialiser(DebugPage* page, uint32_t options);
  ~DebugPageSerialiser() override = default;

  bool BeginObject(const char* name, int32_t mode) override { return false; }

  using cSerialiser::Serialise;
  bool Serialise(const char* name, cVector2* value) override;
  bool Serialise(const char* name, cRect* value) override;
  bool Serialise(const char* name, char** text) override;
  bool Serialise(const char* name, char* text, int32_t size) override;
  bool Serialise(const char* name, const char* text) override;
  bool SerialiseText(const char* name, char* text, uint32_t capacity) override;
  bool Serialise(const char* name, float* value, float minimum, float maximum) override;
  bool Serialise(const char* name, int32_t* value, int32_t minimum, int32_t maximum) override;
  bool Serialise(const char* name, uint32_t* value, uint32_t minimum, uint32_t maximum) override;
  bool Serialise(const char* name, int16_t* value, int16_t minimum, int16_t maximum) override;
  bool Serialise(const char* name, uint16_t* value, uint16_t minimum, uint16_t maximum) override;
  bool Serialise(const char* name, int8_t* value, int8_t minimum, int8_t maximum) override;
  bool Serialise(const char* name, uint8_t* value, uint8_t minimum, uint8_t maximum) override;

  DebugPage* GetPage() const { return mpPage; }

 private:
  bool AddRow(cDisplayObject* row, const char* name);

  DebugPage* mpPage;
};
