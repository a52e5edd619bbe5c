// The pixel-shader slots: drawing code picks how pixels combine by selecting
// one of 35 numbered slots. Each holds a kind that, when it becomes current,
// applies one of the 46 compiled pixel shaders ("PixelShader\Assembled\%s",
// combiner texts on this device, ShaderFiles.h) or, on a device without pixel
// shaders, an equivalent set of texture-stage operations.
//
// Rules:
// - Selecting the current slot costs one comparison; slot 3 (never filled)
//   and slots past 34 select nothing.
// - A missing shader file leaves its entry empty without a message (the
//   device then combines by its texture stages); a file that is not a
//   combiner text is reported and left out too.
// - Code that sets the device's pixel shader or combiner directly must select
//   a slot again afterwards; the table does not notice.
// - Main thread, or the loading-screen thread under its render lock.
#pragma once

#include <cstdint>

class PixelShaderKind {
 public:
  virtual ~PixelShaderKind() = default;
  // Makes the device combine pixels this way.
  virtual void Apply() = 0;
  // Called on the kind that stops being current; nothing in every kind.
  virtual void Leave() {}
  virtual const char* GetName() const = 0;
};

namespace PixelShaderTable {

constexpr uint32_t kSlotCount = 35;
constexpr uint32_t kEmptySlot = 3;
constexpr uint32_t kCompiledCount = 46;

// Slots drawing code selects by number.
constexpr uint32_t kSlotDefault = 0;
constexpr uint32_t kSlotSprite = 13;
constexpr uint32_t kSlotFaceMe = 14;
constexpr uint32_t kSlotFont = 15;
constexpr uint32_t kSlotOccluder = 16;
constexpr uint32_t kSlotBlur = 17;

// Loads the compiled shaders and creates the kinds (the fallback kinds when
// the device reports no pixel shaders).
void Fill();
void Select(uint32_t slot);
// Deletes the kinds and the compiled shaders.
void Free();

// The slot's kind (null for slot 3, past the table or before Fill) and the
// current kind.
PixelShaderKind* GetKind(uint32_t slot);
PixelShaderKind* GetCurrent();

}  // namespace PixelShaderTable

// The names of the compiled shaders, by index.
const char* GetCompiledPixelShaderName(uint32_t index);
// Reads "PixelShader\Assembled\<fileName>" into entry index. 1.
int32_t LoadPixelShader(const char* fileName, uint32_t index);
// Sets that entry's shader on the device when it differs from the current one.
void SetCompiledPixelShader(uint32_t index);
// No pixel shader: the texture stages combine.
void ClearPixelShader();
// This device has no pixel-shader constants: does nothing, 0.
int32_t SetPixelShaderConstants(uint32_t reg, const float* data, uint32_t count);
// The entry's device handle (null past the table).
uint32_t* GetCompiledPixelShader(uint32_t index);
