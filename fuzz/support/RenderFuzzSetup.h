// What the render fuzz targets load through: a host file system over a
// temporary content folder of their own (removed at exit) and a headless
// 16 x 16 graphics device, made once per process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Platform/Files.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "render/GraphicsStartup.h"

struct RenderFuzzSetup {
  cFileSystemManager manager;
  cHostFileSystem host{{"D:", nullptr}};
  std::filesystem::path root;

  // tag names the content folder ("zorvex_fuzz_<tag>_<process>").
  explicit RenderFuzzSetup(const char* tag)
      : root(std::filesystem::temp_directory_path() /
             ("zorvex_fuzz_" + std::string(tag) + "_" + std::to_string(getpid()))) {
    Platform::SetDebugEcho(false);
    std::filesystem::create_directories(root);
    Platform::SetContentRoot(root.c_str());
    manager.RegisterFileSystem(&host, "HOST");
    GraphicsStartup("fuzz", 2, 16.0f, 16.0f, 32);
  }
  ~RenderFuzzSetup() {
    GraphicsShutdown();
    Platform::SetContentRoot(nullptr);
    std::filesystem::remove_all(root);
  }
  RenderFuzzSetup(const RenderFuzzSetup&) = delete;
  RenderFuzzSetup& operator=(const RenderFuzzSetup&) = delete;
};

// Writes the bytes as the content file of that name.
inline void WriteContentFile(const char* name, const uint8_t* data, size_t size) {
  Platform::FileHandle file = Platform::OpenFile(name, Platform::kAccessWrite, Platform::kCreateAlways);
  Platform::WriteFile(file, data, uint32_t(size), nullptr);
  Platform::CloseFile(file);
}
