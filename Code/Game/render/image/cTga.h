// cTga: the Targa reader and writer. Reads uncompressed colour-mapped (8-bit
// indices with 24- or 32-bit entries), true-colour (16, 24, 32 bits) and grey
// images from memory; writes uncompressed files through the file-system
// manager (the screenshot writes its frame this way).
//
// Rules:
// - Rows are held top to bottom: the file's first row becomes the last one
//   (the descriptor's origin bits are not consulted, as the game's files are
//   all stored bottom row first).
// - Every size is checked against the bytes of the file: a header, identity
//   text, colour map or pixel block that the file does not hold is refused,
//   as is a zero width or height.
// - The palette block is at least kMinPaletteBytes long (zero-filled beyond
//   the map), so any 8-bit index reads inside it.
#pragma once

#include <cstddef>
#include <cstdint>

class cTga {
 public:
  static constexpr uint32_t kHeaderBytes = 18;
  static constexpr uint32_t kMinPaletteBytes = 1536;

  cTga() = default;
  ~cTga() { Free(); }
  cTga(const cTga&) = delete;
  cTga& operator=(const cTga&) = delete;

  // Parses a file held in memory; with expand, a palettised image becomes
  // RGB888 (3-byte entries) or ARGB8888 (4-byte entries).
  bool Read(const void* fileData, size_t size, bool expand);
  void Free();
  // Writes an uncompressed Targa file of format 8, 32, 64 or 128 (others are
  // reported and written as well as can be). Rows of pixels top to bottom;
  // the palette (4-byte entries) for the indexed formats. False when the file
  // cannot be opened or written, or a size is 0 or above 65535.
  static bool Write(const char* path, uint32_t format, uint32_t width, uint32_t height, const void* pixels,
                    const void* palette);
  // An in-memory Targa of this reader's width and height, opaque white, 32
  // bits (delete[] it). outSize receives its bytes.
  uint8_t* MakeBlank(uint32_t* outSize) const;

  uint32_t mWidth = 0;
  uint32_t mHeight = 0;
  uint32_t mPaletteCount = 0;
  uint32_t mImageFormat = 0;    // 64, 32, 16 or 8; 0 when nothing is held
  uint32_t mPaletteFormat = 0;  // 32 (4-byte entries), 16 (3-byte), 0 none
  uint8_t* mpPixels = nullptr;
  uint8_t* mpPalette = nullptr;

 private:
  // The steps of Read for an 8-bit indexed image: keep only the run of
  // palette entries the pixels use, and turn indices into colours. Both
  // free the image and answer false when memory runs out.
  bool TrimPalette(size_t pixelBytes);
  bool ExpandIndices(size_t pixelBytes);
};
