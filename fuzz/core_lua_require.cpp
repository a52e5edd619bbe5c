// Fuzzes require's search: the input is the templates (LUA_PATH) and the
// module name, separated by a zero byte. The module is looked for through the
// game's loader in a content that holds a few fixed modules (a table, one
// that returns nothing, a loop, a syntax error, a failing one, a precompiled
// one); they are the only code that can run. require must answer with a
// value or a Lua error, never a crash, and leave the stack as it was.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/lua/Lua.h"
#include "fuzz/support/MemoryFiles.h"

namespace {

int AppendChunk(lua_State*, const void* data, size_t bytes, void* user) {
  static_cast<std::string*>(user)->append(static_cast<const char*>(data), bytes);
  return 0;
}

// The modules of the content.
struct Setup {
  fuzzfiles::cMemoryFiles files;
  cFileSystemManager manager;

  Setup() {
    Platform::SetDebugEcho(false);
    DisableDebugOutput();
    files.SetPlatformDrive("D:");
    manager.RegisterFileSystem(&files, "HOST");
    Add("mod.lua", "loads = (loads or 0) + 1 return { name = _REQUIREDNAME }");
    Add("scripts/quiet.lua", "quiet = true");
    Add("scripts/loop.lua", "require 'scripts/loop'");
    Add("broken.lua", "return {");
    Add("fails.lua", "error('module failed')");
    Add("lib/Nested.lua", "return require('mod')");
    lua_State* compiler = luaL_newstate();
    std::string bytecode;
    if (luaL_loadstring(compiler, "return 'precompiled'") == 0) lua_dump(compiler, &AppendChunk, &bytecode);
    lua_close(compiler);
    files.Put("lib/compiled.luc", bytecode.data(), bytecode.size());
  }
  void Add(const char* name, const char* text) { files.Put(name, text, std::strlen(text)); }
};

Setup& Get() {
  static Setup* setup = new Setup;
  return *setup;
}

int Require(lua_State* state) {
  lua_getglobal(state, "require");
  lua_insert(state, 1);
  lua_call(state, 1, 1);
  return 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 1024) return 0;
  Get();
  const char* text = reinterpret_cast<const char*>(data);
  const size_t split = std::find(text, text + size, '\0') - text;
  const std::string templates(text, split);
  const std::string name = split < size ? std::string(text + split + 1, size - split - 1) : std::string("mod");

  if (!InitLuaState(0)) return 0;
  lua_State* state = GetLuaState(0);
  if (!templates.empty()) {
    lua_pushlstring(state, templates.data(), templates.size());
    lua_setglobal(state, "LUA_PATH");
  }
  // Twice: the second time finds the kept result or tries a failure again.
  for (int i = 0; i < 2; ++i) {
    lua_pushcfunction(state, &Require);
    lua_pushlstring(state, name.data(), name.size());
    const int status = lua_pcall(state, 1, 1, 0);
    if (status != 0 && lua_type(state, -1) != LUA_TSTRING) std::abort();
    lua_settop(state, 0);
  }
  CloseLuaState(0);
  return 0;
}
