// Named in-memory files for the loaders: a file system registered as the
// default of a file-system manager of its own, serving texts and byte
// blocks that the test puts there. Each open hands out a stream over a copy
// of the file, which deletes itself when closed, as file-system streams do.
#pragma once

#include <cctype>
#include <map>
#include <string>

#include "core/files/Files.h"

namespace fixture {

// Base-from-member: the text lives before the stream over it is made.
struct TextHolder {
  std::string mText;
};

class FileStream : private TextHolder, public cFixedMemoryStream {
 public:
  explicit FileStream(const std::string& text)
      : TextHolder{text},
        cFixedMemoryStream(mText.data(), static_cast<uint32_t>(mText.size()), static_cast<int32_t>(mText.size()),
                           kOpenRead) {}
  int32_t Close() override {
    const int32_t code = cFixedMemoryStream::Close();
    delete this;
    return code;
  }
};

class FileSystem : public cFileSystem {
 public:
  FileSystem() : cFileSystem(nullptr, false) {}

  void Put(const std::string& path, const std::string& bytes) { mFiles[Key(path)] = bytes; }
  void Erase(const std::string& path) { mFiles.erase(Key(path)); }

  bool Exists(const char* path) override { return mFiles.count(Key(path)) > 0; }
  bool Delete(const char*) override { return false; }
  bool MakeDirectory(const char*) override { return false; }
  bool RemoveDirectory(const char*) override { return false; }
  cStream* Open(const char* path, int32_t mode, int32_t) override {
    auto found = mFiles.find(Key(path));
    if (mode != kOpenRead || found == mFiles.end()) {
      SetErrorCode(kFileErrorNoEntry);
      return nullptr;
    }
    return new FileStream(found->second);
  }
  const char* GetPlatformPath(const char* path) override { return path; }
  FreeSpace GetFreeSpace() override { return {0, 1}; }
  int32_t Read(cStream*, void*, int32_t) override { return -1; }
  int32_t Write(cStream*, const void*, int32_t) override { return -1; }
  int64_t Seek(cStream*, int64_t, int32_t) override { return -1; }
  int64_t Tell(cStream*) override { return -1; }
  int64_t GetRemaining(cStream*) override { return -1; }
  int32_t Close(cStream*) override { return 0; }
  bool StartRead(cStream*, void*, int32_t) override { return false; }
  bool FinishRead(cStream*, int32_t*, bool) override { return false; }
  bool StartWrite(cStream*, const void*, int32_t) override { return false; }
  bool FinishWrite(cStream*, int32_t*, bool) override { return false; }

 private:
  // Paths match without regard to case or separator, with or without a
  // leading separator.
  static std::string Key(const std::string& path) {
    std::string key;
    for (char c : path) key += c == '\\' ? '/' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    while (!key.empty() && key[0] == '/') key.erase(0, 1);
    return key;
  }
  std::map<std::string, std::string> mFiles;
};

// A manager whose default file system holds the fixture files.
struct Files {
  Files() { mManager.RegisterFileSystem(&mFiles, "FIX"); }
  ~Files() { mManager.UnregisterFileSystem(&mFiles); }
  void Put(const std::string& path, const std::string& bytes) { mFiles.Put(path, bytes); }

  FileSystem mFiles;
  cFileSystemManager mManager;
};

// An XML settings document around the inner elements.
inline std::string Document(const std::string& rootAttributes, const std::string& inner) {
  return "<Root FileVersion=\"1.0\"" + (rootAttributes.empty() ? "" : " " + rootAttributes) + ">\n" + inner +
         "</Root>\n";
}

}  // namespace fixture
