// A target's own default for libFuzzer's largest input, set from
// LLVMFuzzerInitialize (libFuzzer reads its flags after calling it): for a
// target that reads no more than a known number of bytes, so that the fuzzer
// does not spend its runs on tails the target ignores. A -max_len given on
// the command line wins.
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <vector>

namespace fuzzflags {

inline void DefaultMaxLen(int* argc, char*** argv, size_t bytes) {
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], "-max_len=", 9) == 0) return;
  static char flag[32];
  std::snprintf(flag, sizeof flag, "-max_len=%zu", bytes);
  static std::vector<char*> args;
  args.assign(*argv, *argv + *argc);
  args.push_back(flag);
  args.push_back(nullptr);
  *argv = args.data();
  *argc += 1;
}

}  // namespace fuzzflags
