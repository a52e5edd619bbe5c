// The Lua host: the game's two script states and what the program adds
// around the Lua library (Lua 5.1): state set-up, the script runner, the
// argument check every script-callable function runs first, the warning for
// reads of undeclared globals, the output hooks and the start-up message
// queue. The allocator and the chunk loader are in LuaLoader.h, the
// libraries offered to scripts in LuaLibraries.h.
//
// State 0 runs the start-up, sound and level scripts; state 1 serves the
// scripted world objects.
//
// Lua 5.0 calls of the design and their Lua 5.1 forms here:
// - lua_open + own allocator macros      -> lua_newstate(LuaAllocate, heap)
// - luaopen_base/io/string/math(L)       -> each opened through lua_call
//                                           (5.1 libraries need their own
//                                           environment); io and os are
//                                           this program's own tables
// - lua_setgcthreshold(L, 0)             -> lua_gc(L, LUA_GCCOLLECT, 0)
// - lua_setgcthreshold(L, 1000)          -> LuaSetGCThreshold: a full
//                                           collection with the pause set so
//                                           the next cycle starts at 1000 KB,
//                                           then the 200% pause (5.0 doubled
//                                           its threshold after each cycle)
// - lua_setmetatable(L, LUA_GLOBALSINDEX) -> the same (the globals table)
// - lua_dofile / lua_dostring            -> LuaLoadFile or luaL_loadstring,
//                                           then lua_pcall
// - luaL_loadfile replaced in the library -> LuaLoadFile, and the base
//                                           functions loadfile and dofile
//                                           replaced to use it (5.1 has no
//                                           hook for its loader)
// - lua_resume: 0 after a yield or the end -> LuaResume maps 5.1's LUA_YIELD
//                                           back to 0 and says which it was
//
// Rules:
// - Main thread only.
// - Indices other than 0 and 1 are refused by InitLuaState,
//   CollectLuaGarbage and DoScript (with a message); GetLuaState maps them
//   to state 0.
// - Hooks: print and warning text go to the debug output unless a hook is
//   set; the message hook is stored for the code that queues start-up
//   messages.
#pragma once

#include <cstdint>

struct lua_State;

constexpr int32_t kLuaStateCount = 2;

// Lua 5.0's type codes, which 5.1 keeps: the expected codes of LuaCheckArgs.
constexpr int32_t kLuaTypeNone = -1;
constexpr int32_t kLuaTypeNil = 0;
constexpr int32_t kLuaTypeBoolean = 1;
constexpr int32_t kLuaTypeLightUserData = 2;
constexpr int32_t kLuaTypeNumber = 3;
constexpr int32_t kLuaTypeString = 4;
constexpr int32_t kLuaTypeTable = 5;
constexpr int32_t kLuaTypeFunction = 6;
constexpr int32_t kLuaTypeUserData = 7;
constexpr int32_t kLuaTypeThread = 8;

constexpr const char* kIncorrectArgumentsText = "Incorrect arguments to lua function";
constexpr int32_t kUndeclaredWarningBytes = 100;
constexpr int32_t kGCThresholdKilobytes = 1000;

// ---- States ----------------------------------------------------------------

// Registers the script functions and tables into a new state (the binding
// tables of the script API, which live above this library).
using LuaRegistrar = void (*)(lua_State* state);
void SetLuaRegistrar(LuaRegistrar registrar);

// 1 gives state 1, any other index state 0 (null before InitLuaState).
lua_State* GetLuaState(int32_t index);
// Closes the state of that index if any and opens a new one: the libraries
// base (with coroutines), io, string, math and the reduced os, the
// registrar's functions, the collection threshold, the undeclared-global
// guard (unless the index's guard flag is already set) and the default
// warning hook. False when the index is refused or no state could be made.
bool InitLuaState(int32_t index);
// Closes the state (tests and tools; the program keeps its states).
void CloseLuaState(int32_t index);
// Clears both guard flags, as the start-up does before making the states.
void ClearLuaGuardFlags();
// A full collection now, then the 1000 KB threshold again.
void CollectLuaGarbage(int32_t index);
// Runs the file in the state: null when it ran, else the error text (kept
// until the next DoScript; the state's stack is left as it was).
const char* DoScript(const char* fileName, int32_t index);
// The same, but the error is only returned, for a caller that says it.
const char* DoScriptQuietly(const char* fileName, int32_t index);
// Installs or removes the undeclared-global guard of the state.
void SetUndeclaredGlobalWarning(bool enable, int32_t index);
bool GetLuaGuardFlag(int32_t index);

// ---- Script-callable helpers -----------------------------------------------

// For each argument position 1..count whose type differs from the expected
// code (one int each), passes kIncorrectArgumentsText to LuaWarning. The
// call goes on whatever it finds.
void LuaCheckArgs(lua_State* state, int32_t count, ...);
// The guard: the __index of the globals' metatable. Warns when the key is
// not a global; returns nothing, so the read gives nil.
int LuaUndeclaredGlobalIndex(lua_State* state);

// ---- Output hooks ----------------------------------------------------------

using LuaTextHook = void (*)(const char* text);
using LuaMessageHook = int32_t (*)(const char* text);
void LuaPrint(const char* text);
void LuaWarning(const char* text);
// Null restores the default (the debug output).
void SetLuaWarningHook(LuaTextHook hook);
void SetLuaMessageHook(LuaMessageHook hook);
// The hook that keeps quiet.
void LuaDiscardText(const char* text);

// ---- Start-up message queue --------------------------------------------------

constexpr int32_t kStartupMessageSlots = 3;
constexpr int32_t kStartupMessageBytes = 256;
// Copies at most 255 bytes of the text into the next slot; returns the new
// count. A full queue refuses the text (message) and returns the count.
int32_t QueueStartupMessage(const char* text);
// Runs each queued text as Lua code in state 0, then empties the queue.
void FlushStartupMessages();
void ClearStartupMessages();
int32_t GetStartupMessageCount();

// ---- The instruction budget ----------------------------------------------

// Every call from the game into a script (a chunk run, a function called, a
// coroutine resumed) runs within this many Lua instructions, the string
// library's matching steps counted among them; past it the call is stopped
// with an error "SCRIPT:LINE: stopped after ... instructions ..." that its
// caller reports as any script error, and the game goes on. Calls a script
// makes back into the game and from there into a script share the budget of
// the outermost one.
constexpr int64_t kScriptInstructionBudget = 100000000;

// lua_pcall and LuaResume of the game's calls go through these.
int LuaProtectedCall(lua_State* state, int arguments, int results);
// Charges matching steps of the string library to the running call's
// budget; raises the budget's error when it is spent.
void LuaChargeSteps(lua_State* state, int64_t steps);

// ---- Lua 5.1 forms of Lua 5.0 calls ---------------------------------------

// 0: a full collection now. Otherwise the next collection cycle starts once
// the state holds that many kilobytes.
void LuaSetGCThreshold(lua_State* state, int32_t kilobytes);
// Resumes a coroutine; 0 (Lua 5.0's result) after a yield or when it ended,
// else Lua's error code. *finished (may be null) tells which.
int32_t LuaResume(lua_State* thread, int32_t arguments, bool* finished);
