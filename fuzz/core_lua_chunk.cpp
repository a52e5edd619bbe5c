// Compiles arbitrary bytes as a script through the game's chunk loader: as a
// source file read through the file systems (the loader's whole road, names
// and all), and as text handed to the loader of loadstring. Bytes that start
// like a precompiled chunk must be refused before Lua's own loader of them
// sees a byte. Chunks are compiled, never run. Nothing may crash, read out
// of bounds or keep memory.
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

fuzzfiles::cMemoryHost& Get() {
  static fuzzfiles::cMemoryHost* host = new fuzzfiles::cMemoryHost();
  return *host;
}

// A refused chunk leaves the refusal's text, never a function.
void CheckRefusal(lua_State* state, int status, const uint8_t* data, size_t size) {
  if (!IsPrecompiledChunk(reinterpret_cast<const char*>(data), size)) return;
  if (status != LUA_ERRSYNTAX || lua_type(state, -1) != LUA_TSTRING) std::abort();
  if (std::strstr(lua_tostring(state, -1), "precompiled chunks load only") == nullptr) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  fuzzfiles::cMemoryHost& setup = Get();
  // A state of its own for each input: every block it took is back when
  // the run ends, so the fuzzer's leak check has nothing to look into.
  lua_State* state = LuaNewState(nullptr);
  if (state == nullptr) return 0;

  setup.files.Clear();
  setup.files.Put("scripts/fuzz.lua", data, size);
  int status = LuaLoadFile(state, "scripts\\fuzz.lua");
  CheckRefusal(state, status, data, size);
  lua_settop(state, 0);

  status = LuaLoadSource(state, reinterpret_cast<const char*>(data), size, "=fuzz", "loadstring");
  CheckRefusal(state, status, data, size);
  lua_settop(state, 0);

  setup.files.Clear();
  lua_close(state);
  return 0;
}
