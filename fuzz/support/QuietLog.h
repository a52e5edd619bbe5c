// Silences the debug output of a fuzz run: the messages are still formatted
// (their texts are part of what runs) but go nowhere. Unlike the tests'
// capture it keeps no text, so a loader that reports on every line of a bad
// input costs no growing buffer.
#pragma once

#include "Platform/System.h"

class QuietLog {
 public:
  QuietLog() {
    Platform::SetDebugEcho(false);
    Platform::SetDebugSink(&QuietLog::Drop, nullptr);
  }
  ~QuietLog() {
    Platform::SetDebugSink(nullptr, nullptr);
    Platform::SetDebugEcho(true);
  }
  QuietLog(const QuietLog&) = delete;
  QuietLog& operator=(const QuietLog&) = delete;

 private:
  static void Drop(const char*, void*) {}
};
