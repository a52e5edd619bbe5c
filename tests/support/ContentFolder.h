// A temporary content folder as the "D:" drive, with the file-system manager
// and the host file system registered as the start-up does, for tests of
// code that reads and writes content by name (core, physics and render
// tests). Each test gets a folder of its own, removed with any file faults
// when it ends.
#pragma once

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Files.h"
#include "core/files/Files.h"

class ContentFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    static std::atomic<int> serial{0};
    mTop = std::filesystem::temp_directory_path() /
           ("zorvex_content_" + std::to_string(std::random_device{}()) + "_" + std::to_string(serial++));
    std::filesystem::create_directories(mTop);
    ASSERT_TRUE(Platform::SetContentRoot(mTop.c_str()));
    mManager.RegisterFileSystem(&mHost, "HOST");
  }
  void TearDown() override {
    Platform::ClearFileFaults();
    Platform::SetContentRoot(nullptr);
    std::filesystem::remove_all(mTop);
  }

  void Put(const std::string& relative, const std::string& bytes) const {
    const std::filesystem::path path = mTop / relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
  }
  std::string Slurp(const std::string& relative) const {
    std::ifstream in(mTop / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  std::filesystem::path mTop;
  cHostFileSystem mHost{{"D:", nullptr}};
  cFileSystemManager mManager;
};
