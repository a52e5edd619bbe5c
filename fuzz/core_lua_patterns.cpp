// Matches arbitrary patterns against arbitrary subjects through the script
// string library's find, match, gmatch and gsub: the input's first byte
// splits it into a pattern and a subject. Malformed patterns must give Lua
// errors, never a crash or a read past either string; a backtracking
// pattern must end within the step budget.
#include <cstdint>
#include <cstdlib>

#include <lua.hpp>

#include "core/lua/Lua.h"

namespace {

// Each function under lua_pcall: errors are the matcher's refusals.
constexpr const char* kCalls[] = {
    "local s, p = ... ; return string.find(s, p)",
    "local s, p = ... ; return string.match(s, p, 2)",
    "local s, p = ... ; local n = 0 ; for a in string.gmatch(s, p) do n = n + 1 ; if n > 64 then break end end",
    "local s, p = ... ; return string.gsub(s, p, '%0%1')",
    "local s, p = ... ; return string.gsub(s, p, function(a) return a end, 8)",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 4096) return 0;
  // A state of its own for each input, with the libraries scripts get.
  if (!InitLuaState(0)) return 0;
  lua_State* state = GetLuaState(0);
  const size_t split = 1 + data[0] % (size);
  const char* bytes = reinterpret_cast<const char*>(data);
  for (const char* call : kCalls) {
    if (luaL_loadstring(state, call) != 0) std::abort();
    lua_pushlstring(state, bytes + split, size - split);
    lua_pushlstring(state, bytes + 1, split - 1);
    lua_pcall(state, 2, LUA_MULTRET, 0);
    lua_settop(state, 0);
  }
  CloseLuaState(0);
  return 0;
}
