// Loads arbitrary bytes as the XML description of a font ("mFontName",
// "mXSpacing", "mYSpacing" on the root): the font loads the named texture of
// its own with its boxes and kerning when the content has it ("F" does), and
// is unloaded again. Nothing may crash, read out of bounds or keep memory,
// whatever the name and numbers say; the glyph table stays numbers the font
// can measure with.
//
// The first byte picks the mode: bit 0 writes the font back out after it
// loaded.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "Platform/Files.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/serial/Serial.h"
#include "fuzz/support/RenderFuzzSetup.h"
#include "gui/text/Text.h"

namespace {

void Put(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

void Put32(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i)));
}

// A content folder holding the font "F": an 8 x 8 texture with two glyph
// boxes on a baseline point, and kerning of version 1.1.
struct FontContent {
  FontContent() {
    folder = std::filesystem::temp_directory_path() / ("zorvex_fuzz_font_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(folder);
    std::vector<uint8_t> bog(12, 0);
    std::memcpy(bog.data(), "BOG 1.01   ", 11);
    for (uint32_t v : {32u, 8u, 8u, 1u}) Put32(bog, v);
    bog.resize(40 + 8 * 8 * 4, 0xFF);
    Put(folder / "F.bog", bog);
    std::vector<uint8_t> bed = {1, 0, 'F', 0, 8, 0, 8, 0, 3, 0};
    const uint32_t corners[2][4][2] = {{{0, 0}, {0, 50000}, {50000, 50000}, {50000, 0}},
                                       {{50000, 0}, {50000, 75000}, {100000, 75000}, {100000, 0}}};
    const char* names[2] = {"65", "66"};
    for (int g = 0; g < 2; ++g) {
      bed.insert(bed.end(), {4, 0});
      for (const auto& corner : corners[g]) {
        Put32(bed, corner[0]);
        Put32(bed, corner[1]);
      }
      bed.insert(bed.end(), names[g], names[g] + 3);
      bed.insert(bed.end(), {2, 0});
    }
    bed.insert(bed.end(), {1, 0});
    Put32(bed, 0);
    Put32(bed, 37500);
    bed.insert(bed.end(), {0, 0xFF, 0xFF});
    Put(folder / "F.bed", bed);
    std::vector<uint8_t> ker;
    const float version = 1.1f, tail[3] = {0.0f, 0.001f, 0.05f};
    uint32_t bits;
    std::memcpy(&bits, &version, 4);
    Put32(ker, bits);
    ker.resize(ker.size() + cKerningTable::kPairBytes, 7);
    for (float f : tail) {
      std::memcpy(&bits, &f, 4);
      Put32(ker, bits);
    }
    Put32(ker, 0);
    Put32(ker, 0);
    Put(folder / "F.ker", ker);
    Platform::SetContentRoot(folder.c_str());
    files.RegisterFileSystem(&host, "HOST");
  }
  std::filesystem::path folder;
  cHostFileSystem host{{"D:", nullptr}};
  cFileSystemManager files;
};

RenderFuzzSetup* gRender = nullptr;
FontContent* gContent = nullptr;
volatile float gSink = 0.0f;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Platform::SetDebugEcho(false);
  gRender = new RenderFuzzSetup();
  gContent = new FontContent();
  std::atexit([] { std::filesystem::remove_all(gContent->folder); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > (1u << 16)) return 0;
  std::vector<char> text(data + 1, data + size);
  cFont font;
  {
    cFixedMemoryStream stream(text.data(), uint32_t(text.size()), int32_t(text.size()), kOpenRead);
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    if (serialiser.Open()) {
      font.Serialise(&serialiser);
      serialiser.Close();
    }
  }
  float sum = font.GetAdvance('A', 'B') + font.GetLineHeight('A') + font.mMaxGlyphWidth;
  for (int c = 0; c < cFont::kGlyphCount; ++c) sum += font.GetGlyph(c).mWidth + font.GetGlyph(c).mYOffset;
  gSink = sum;
  if ((data[0] & 1) != 0 && font.IsLoaded()) {
    std::vector<char> out(1 << 12);
    cFixedMemoryStream stream(out.data(), uint32_t(out.size()), 0, kOpenWrite);
    cXMLSerialiser serialiser(&stream, 0, 1.0f);
    if (serialiser.Open()) {
      font.Serialise(&serialiser);
      serialiser.Close();
    }
  }
  font.Unload();
  return 0;
}
