// Collects the debug output written while it lives, for tests that check
// messages; echo to standard error is switched off meanwhile.
#pragma once

#include <string>

#include "Platform/System.h"

class DebugCapture {
 public:
  DebugCapture() {
    Platform::SetDebugEcho(false);
    Platform::SetDebugSink(&DebugCapture::Append, this);
  }
  ~DebugCapture() {
    Platform::SetDebugSink(nullptr, nullptr);
    Platform::SetDebugEcho(true);
  }
  DebugCapture(const DebugCapture&) = delete;
  DebugCapture& operator=(const DebugCapture&) = delete;

  const std::string& Text() const { return mText; }
  bool Contains(const std::string& part) const { return mText.find(part) != std::string::npos; }
  // How many times the part occurs.
  int Count(const std::string& part) const {
    int n = 0;
    for (size_t at = mText.find(part); at != std::string::npos; at = mText.find(part, at + part.size())) ++n;
    return n;
  }
  void Clear() { mText.clear(); }

 private:
  static void Append(const char* text, void* user) { static_cast<DebugCapture*>(user)->mText += text; }
  std::string mText;
};
