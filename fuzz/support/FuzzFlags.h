// A target's own defaults for libFuzzer's flags, set from
// LLVMFuzzerInitialize (libFuzzer reads its flags after calling it); a flag
// given on the command line wins. DefaultMaxLen is for a target that reads no
// more than a known number of bytes, so that the fuzzer does not spend its
// runs on tails the target ignores.
#pragma once

#include <cstddef>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace fuzzflags {

// Adds a flag ("-name=value") to the arguments unless one of that name was
// given. The texts live for the whole run, as libFuzzer expects.
inline void DefaultFlag(int* argc, char*** argv, const char* flag) {
  const size_t name = std::strcspn(flag, "=") + 1;
  for (int i = 1; i < *argc; ++i)
    if (std::strncmp((*argv)[i], flag, name) == 0) return;
  std::vector<char*> next(*argv, *argv + *argc);
  next.push_back(new char[std::strlen(flag) + 1]);
  std::strcpy(next.back(), flag);
  static std::vector<char*> args;
  args = std::move(next);
  *argc = int(args.size());
  args.push_back(nullptr);
  *argv = args.data();
}

inline void DefaultMaxLen(int* argc, char*** argv, size_t bytes) {
  DefaultFlag(argc, argv, ("-max_len=" + std::to_string(bytes)).c_str());
}

}  // namespace fuzzflags
