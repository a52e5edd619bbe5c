// The game's shader content (the vertex-shader list, the compiled vertex
// shaders and the pixel combiner texts that tools/make_shaders.py writes into
// Content/) copied into a test's content folder, for tests that draw through
// the renderer's immediate paths.
#pragma once

#include <cstdlib>
#include <filesystem>

#include <gtest/gtest.h>

namespace rendertest {

inline void CopyShaderContent(const std::filesystem::path& top) {
  const char* source = std::getenv("ZORVEX_SOURCE_DIR");
  ASSERT_NE(source, nullptr);
  const std::filesystem::path content = std::filesystem::path(source) / "Content";
  for (const char* folder : {"VertexShader", "PixelShader"})
    std::filesystem::copy(content / folder, top / folder,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

}  // namespace rendertest
