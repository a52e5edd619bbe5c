// Fuzzes Lua chunks as the game's content holds them: the input is a script
// file in the content folder, loaded through the game's chunk loader under a
// precompiled name (".luc", so bytecode reaches Lua's own loader of it, as a
// damaged or crafted content file would) and under a source name, and once
// more from the archive's place of the same name. Chunks are loaded, never
// run. The state has a bounded heap as the game's does, so a size field that
// asks for more than it holds is Lua's memory error, not a finding. Nothing
// may crash, read out of bounds or keep memory.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "fuzz/support/MemoryFiles.h"

namespace {

// The script heap's share: far more than any chunk of kMaxInputBytes needs,
// so only a size field that asks for the impossible meets the bound.
constexpr size_t kHeapBytes = 1u << 20;
constexpr size_t kMaxInputBytes = 16u << 10;

// Lua's allocator over a bounded heap: what passes the bound fails, as the
// game heap's allocation does.
struct BoundedHeap {
  size_t used = 0;
};

void* BoundedAllocate(void* user, void* block, size_t oldSize, size_t newSize) {
  auto* heap = static_cast<BoundedHeap*>(user);
  const size_t held = block != nullptr ? oldSize : 0;
  if (newSize == 0) {
    std::free(block);
    heap->used -= held;
    return nullptr;
  }
  // Compared without sums: Lua may ask for a size near the top of size_t.
  if (newSize > held && (newSize > kHeapBytes || heap->used - held > kHeapBytes - newSize)) return nullptr;
  void* fresh = std::realloc(block, newSize);
  if (fresh != nullptr) heap->used = heap->used - held + newSize;
  return fresh;
}

// The content drive: bytecode may load.
fuzzfiles::cMemoryHost& Get() {
  static fuzzfiles::cMemoryHost* host = new fuzzfiles::cMemoryHost("D:");
  return *host;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > kMaxInputBytes) return 0;
  fuzzfiles::cMemoryHost& setup = Get();
  // A state of its own for each input: every block it took is back when
  // the run ends, so the fuzzer's leak check has nothing to look into.
  BoundedHeap heap;
  lua_State* state = lua_newstate(&BoundedAllocate, &heap);
  if (state == nullptr) return 0;

  setup.files.Clear();
  setup.files.Put("scripts/fuzz.luc", data, size);
  setup.files.Put("scripts/fuzz.lua", data, size);
  for (const char* name : {"scripts\\fuzz.luc", "SCRIPTS/FUZZ.LUC", "scripts/fuzz.lua"}) {
    const int status = LuaLoadFile(state, name);
    if (status != 0 && lua_type(state, -1) != LUA_TSTRING) std::abort();
    lua_settop(state, 0);
  }
  setup.files.Clear();
  lua_close(state);
  return 0;
}
