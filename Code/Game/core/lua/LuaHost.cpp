// The script states, the script runner, the argument check, the undeclared-
// global guard, the output hooks and the start-up message queue.
#include "core/lua/LuaHost.h"

#include <cstdarg>
#include <cstring>

#include <lua.hpp>

#include "Kiln/DebugOutput.h"
#include "Kiln/HeapInterface.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "core/lua/LuaLibraries.h"
#include "core/lua/LuaLoader.h"

namespace {

constexpr int32_t kErrorTextBytes = 512;
// Lua 5.0 doubled its threshold after each collection; a 200% pause is the
// same rule in 5.1.
constexpr int kDefaultGCPause = 200;

lua_State* sStates[kLuaStateCount] = {};
int32_t sGuardFlags[kLuaStateCount] = {};
LuaRegistrar sRegistrar = nullptr;

void DebugOutputText(const char* text) { DebugPrintf("%s", text); }
void DebugOutputWarning(const char* text) { DebugPrintf("Lua: %s\n", text); }

LuaTextHook sPrintHook = &DebugOutputText;
LuaTextHook sWarningHook = &DebugOutputWarning;
LuaMessageHook sMessageHook = nullptr;

char sStartupMessages[kStartupMessageSlots][kStartupMessageBytes] = {};
int32_t sStartupMessageCount = 0;

char sErrorText[kErrorTextBytes] = {};

bool IsStateIndex(int32_t index) { return index >= 0 && index < kLuaStateCount; }

const char* RefuseIndex(const char* what, int32_t index) {
  strnformat(sErrorText, kErrorTextBytes, "%s: there is no Lua state %d", what, index);
  DebugPrintf("%s\n", sErrorText);
  return sErrorText;
}

int Panic(lua_State* state) {
  const char* message = lua_tostring(state, -1);
  DebugPrintf("Lua: unprotected error: %s\n", message != nullptr ? message : "(no message)");
  return 0;
}

void InstallGuard(lua_State* state) {
  lua_newtable(state);
  lua_pushcfunction(state, &LuaUndeclaredGlobalIndex);
  lua_setfield(state, -2, "__index");
  lua_setmetatable(state, LUA_GLOBALSINDEX);
}

// Copies the error on top of the stack into the error text.
const char* TakeError(lua_State* state) {
  const char* message = lua_tostring(state, -1);
  strnformat(sErrorText, kErrorTextBytes, "%s", message != nullptr ? message : "(error object is not a string)");
  return sErrorText;
}

const char* RunScriptFile(const char* fileName, int32_t index, bool printError);

// The budget: the count hook fires every kBudgetStep instructions of any
// state or coroutine; the calls from the game nest, and the outermost one
// starts the count afresh.
constexpr int kBudgetStep = 100000;
int32_t sCallDepth = 0;
int64_t sSpent = 0;
bool sStopped = false;

[[noreturn]] void StopForBudget(lua_State* state) {
  sStopped = true;
  // Every further instruction of this state raises the error again, so a
  // script's own pcall cannot go on looping.
  lua_sethook(state, lua_gethook(state), LUA_MASKCOUNT, 1);
  // The script's line: the innermost Lua function (a string function
  // stopped in its matching has none of its own).
  lua_Debug where = {};
  bool known = false;
  for (int level = 0; !known && lua_getstack(state, level, &where) != 0; ++level)
    known = lua_getinfo(state, "Sl", &where) != 0 && where.currentline > 0;
  if (known) {
    lua_pushfstring(state, "%s:%d: stopped after %d instructions in one call from the game (an endless loop?)",
                    where.short_src, where.currentline, static_cast<int>(kScriptInstructionBudget));
  } else {
    lua_pushfstring(state, "stopped after %d instructions in one call from the game (an endless loop?)",
                    static_cast<int>(kScriptInstructionBudget));
  }
  lua_error(state);
  for (;;) {
  }
}

void BudgetHook(lua_State* state, lua_Debug*) {
  if (sCallDepth == 0) {
    // A state a stopped call left on every instruction, run again outside
    // any call of the game's (a test's own): back to the usual count.
    lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, kBudgetStep);
    return;
  }
  if (sStopped) StopForBudget(state);
  if (lua_gethookcount(state) == 1) {
    lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, kBudgetStep);
    return;
  }
  sSpent += kBudgetStep;
  if (sSpent >= kScriptInstructionBudget) StopForBudget(state);
}

void BeginGameCall(lua_State* state) {
  if (sCallDepth++ == 0) {
    sSpent = 0;
    sStopped = false;
    lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, kBudgetStep);
  } else if (lua_gethook(state) == nullptr) {
    lua_sethook(state, &BudgetHook, LUA_MASKCOUNT, kBudgetStep);
  }
}

void EndGameCall() {
  if (--sCallDepth == 0) sStopped = false;
}

}  // namespace

// ---- States ----------------------------------------------------------------

void SetLuaRegistrar(LuaRegistrar registrar) { sRegistrar = registrar; }

lua_State* GetLuaState(int32_t index) { return index == 1 ? sStates[1] : sStates[0]; }

bool InitLuaState(int32_t index) {
  if (!IsStateIndex(index)) {
    RefuseIndex("InitLuaState", index);
    return false;
  }
  CloseLuaState(index);
  lua_State* state = LuaNewState(HeapInterface::Existing());
  if (state == nullptr) {
    DebugPrintf("InitLuaState: no memory for Lua state %d\n", index);
    return false;
  }
  lua_atpanic(state, &Panic);
  sStates[index] = state;
  LuaOpenLibraries(state);
  if (sRegistrar != nullptr) sRegistrar(state);
  LuaSetGCThreshold(state, kGCThresholdKilobytes);
  if (sGuardFlags[index] == 0) {
    InstallGuard(state);
    sGuardFlags[index] = 1;
  }
  SetLuaWarningHook(nullptr);
  return true;
}

void CloseLuaState(int32_t index) {
  if (!IsStateIndex(index) || sStates[index] == nullptr) return;
  lua_close(sStates[index]);
  sStates[index] = nullptr;
}

void ClearLuaGuardFlags() {
  for (int32_t& flag : sGuardFlags) flag = 0;
}

bool GetLuaGuardFlag(int32_t index) { return IsStateIndex(index) && sGuardFlags[index] != 0; }

void CollectLuaGarbage(int32_t index) {
  if (!IsStateIndex(index)) {
    RefuseIndex("CollectLuaGarbage", index);
    return;
  }
  if (sStates[index] == nullptr) return;
  LuaSetGCThreshold(sStates[index], 0);
  LuaSetGCThreshold(sStates[index], kGCThresholdKilobytes);
}

const char* DoScript(const char* fileName, int32_t index) { return RunScriptFile(fileName, index, true); }

const char* DoScriptQuietly(const char* fileName, int32_t index) { return RunScriptFile(fileName, index, false); }

namespace {

const char* RunScriptFile(const char* fileName, int32_t index, bool printError) {
  if (!IsStateIndex(index)) return RefuseIndex("DoScript", index);
  lua_State* state = sStates[index];
  if (state == nullptr) {
    strnformat(sErrorText, kErrorTextBytes, "DoScript: Lua state %d is not made yet", index);
    return sErrorText;
  }
  const int top = lua_gettop(state);
  int status = LuaLoadFile(state, fileName);
  if (status == 0) status = LuaProtectedCall(state, 0, 0);
  const char* result = nullptr;
  if (status != 0) {
    result = TakeError(state);
    if (printError) {
      LuaPrint(result);
      LuaPrint("\n");
    }
  }
  // Errors do not pile up on the stack: it is left as it was found.
  lua_settop(state, top);
  return result;
}

}  // namespace

void SetUndeclaredGlobalWarning(bool enable, int32_t index) {
  if (!IsStateIndex(index) || sStates[index] == nullptr) return;
  lua_State* state = sStates[index];
  if (enable && sGuardFlags[index] == 0) {
    InstallGuard(state);
    sGuardFlags[index] = 1;
  } else if (!enable && sGuardFlags[index] != 0) {
    lua_newtable(state);
    lua_setmetatable(state, LUA_GLOBALSINDEX);
    sGuardFlags[index] = 0;
  }
}

// ---- Script-callable helpers -----------------------------------------------

void LuaCheckArgs(lua_State* state, int32_t count, ...) {
  va_list expected;
  va_start(expected, count);
  for (int32_t i = 1; i <= count; ++i) {
    if (lua_type(state, i) != va_arg(expected, int)) LuaWarning(kIncorrectArgumentsText);
  }
  va_end(expected);
}

int LuaUndeclaredGlobalIndex(lua_State* state) {
  lua_pushvalue(state, 2);
  lua_rawget(state, 1);
  const bool missing = lua_isnil(state, -1);
  lua_pop(state, 1);
  if (missing) {
    const int type = lua_type(state, 2);
    const char* key = type == LUA_TSTRING || type == LUA_TNUMBER ? lua_tostring(state, 2) : lua_typename(state, type);
    char warning[kUndeclaredWarningBytes];
    strnformat(warning, kUndeclaredWarningBytes, "Warning! Trying to access undeclared lua variable %s", key);
    LuaWarning(warning);
  }
  return 0;
}

// ---- Output hooks ----------------------------------------------------------

void LuaPrint(const char* text) { sPrintHook(text != nullptr ? text : ""); }
void LuaWarning(const char* text) { sWarningHook(text != nullptr ? text : ""); }
void SetLuaWarningHook(LuaTextHook hook) { sWarningHook = hook != nullptr ? hook : &DebugOutputWarning; }
void SetLuaMessageHook(LuaMessageHook hook) { sMessageHook = hook; }
void LuaDiscardText(const char*) {}

// ---- Start-up message queue ------------------------------------------------

int32_t QueueStartupMessage(const char* text) {
  if (sStartupMessageCount >= kStartupMessageSlots) {
    DebugPrintf("QueueStartupMessage: the queue holds %d messages; refused\n", kStartupMessageSlots);
    return sStartupMessageCount;
  }
  char* slot = sStartupMessages[sStartupMessageCount];
  std::memset(slot, 0, kStartupMessageBytes);
  if (text != nullptr) strncopyz(slot, text, kStartupMessageBytes - 1);
  return ++sStartupMessageCount;
}

void FlushStartupMessages() {
  lua_State* state = sStates[0];
  for (int32_t i = 0; i < sStartupMessageCount && state != nullptr; ++i) {
    const int top = lua_gettop(state);
    const char* text = sStartupMessages[i];
    if (LuaLoadSource(state, text, std::strlen(text), text, "a start-up message") != 0 ||
        LuaProtectedCall(state, 0, 0) != 0) {
      LuaPrint(TakeError(state));
    }
    lua_settop(state, top);
    LuaPrint("\n\r/:");
  }
  ClearStartupMessages();
}

void ClearStartupMessages() {
  std::memset(sStartupMessages, 0, sizeof(sStartupMessages));
  sStartupMessageCount = 0;
}

int32_t GetStartupMessageCount() { return sStartupMessageCount; }

// ---- Lua 5.1 forms of Lua 5.0 calls ---------------------------------------

void LuaSetGCThreshold(lua_State* state, int32_t kilobytes) {
  lua_gc(state, LUA_GCCOLLECT, 0);
  if (kilobytes <= 0) return;
  // 5.1 starts its next cycle at (live memory after a cycle) x pause / 100:
  // one more full cycle with a pause chosen so that this lands on the
  // threshold, then the usual pause for the cycles after it.
  int live = lua_gc(state, LUA_GCCOUNT, 0);
  if (live < 1) live = 1;
  int pause = kilobytes * 100 / live;
  if (pause < 100) pause = 100;
  lua_gc(state, LUA_GCSETPAUSE, pause);
  lua_gc(state, LUA_GCCOLLECT, 0);
  lua_gc(state, LUA_GCSETPAUSE, kDefaultGCPause);
}

int LuaProtectedCall(lua_State* state, int arguments, int results) {
  BeginGameCall(state);
  const int status = lua_pcall(state, arguments, results, 0);
  EndGameCall();
  return status;
}

void LuaChargeSteps(lua_State* state, int64_t steps) {
  if (sCallDepth == 0) return;
  if (sStopped) StopForBudget(state);
  sSpent += steps;
  if (sSpent >= kScriptInstructionBudget) StopForBudget(state);
}

int32_t LuaResume(lua_State* thread, int32_t arguments, bool* finished) {
  BeginGameCall(thread);
  const int status = lua_resume(thread, arguments);
  EndGameCall();
  if (finished != nullptr) *finished = status == 0;
  return status == LUA_YIELD ? 0 : status;
}
