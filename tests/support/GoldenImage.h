// Golden images of the software device's frames: 32-bit uncompressed Targa
// files, top row first, so a golden opens in any image viewer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace goldenimage {

inline bool WriteTarga(const std::filesystem::path& path, uint32_t width, uint32_t height,
                       const std::vector<uint32_t>& pixels) {
  std::vector<uint8_t> bytes(18, 0);
  bytes[2] = 2;
  bytes[12] = width & 0xFF;
  bytes[13] = width >> 8;
  bytes[14] = height & 0xFF;
  bytes[15] = height >> 8;
  bytes[16] = 32;
  bytes[17] = 0x28;
  for (uint32_t p : pixels)
    for (int shift : {0, 8, 16, 24}) bytes.push_back(uint8_t(p >> shift));
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return bool(out);
}

// False unless the file is such a Targa of exactly this size.
inline bool ReadTarga(const std::filesystem::path& path, uint32_t width, uint32_t height,
                      std::vector<uint32_t>* pixels) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (bytes.size() != 18 + 4 * size_t(width) * height || bytes[2] != 2 || bytes[16] != 32 ||
      bytes[12] + 256u * bytes[13] != width || bytes[14] + 256u * bytes[15] != height)
    return false;
  pixels->clear();
  for (size_t at = 18; at < bytes.size(); at += 4)
    pixels->push_back(bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24);
  return true;
}

}  // namespace goldenimage
