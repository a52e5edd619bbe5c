// The string library's pattern functions with a matcher that spends the
// instruction budget (see LuaPatterns.h).
#include "core/lua/LuaPatterns.h"

#include <cctype>
#include <cstddef>
#include <cstring>

#include <lua.hpp>

#include "core/lua/LuaHost.h"

namespace {

constexpr char kEscape = '%';
constexpr const char* kSpecials = "^$*+?.([%-";
constexpr ptrdiff_t kCaptureUnfinished = -1;
constexpr ptrdiff_t kCapturePosition = -2;
// Steps are charged to the call's budget in chunks of this many.
constexpr int64_t kChargeChunk = 1000;

struct MatchState {
  const char* srcInit = nullptr;
  const char* srcEnd = nullptr;
  lua_State* L = nullptr;
  int level = 0;
  int depth = 0;
  int64_t uncharged = 0;
  int64_t steps = 0;
  struct {
    const char* init;
    ptrdiff_t len;
  } capture[kMaxPatternCaptures];
};

int Byte(char c) { return static_cast<unsigned char>(c); }

void Step(MatchState* ms) {
  if (++ms->uncharged < kChargeChunk) return;
  ms->steps += ms->uncharged;
  LuaChargeSteps(ms->L, ms->uncharged);
  ms->uncharged = 0;
  // Outside a call from the game nothing else stops it.
  if (ms->steps >= kScriptInstructionBudget)
    luaL_error(ms->L, "pattern stopped after %d matching steps", static_cast<int>(ms->steps));
}

const char* Match(MatchState* ms, const char* s, const char* p);

int CheckCapture(MatchState* ms, int l) {
  l -= '1';
  if (l < 0 || l >= ms->level || ms->capture[l].len == kCaptureUnfinished)
    return luaL_error(ms->L, "invalid capture index");
  return l;
}

int CaptureToClose(MatchState* ms) {
  for (int level = ms->level - 1; level >= 0; --level)
    if (ms->capture[level].len == kCaptureUnfinished) return level;
  return luaL_error(ms->L, "invalid pattern capture");
}

const char* ClassEnd(MatchState* ms, const char* p) {
  switch (*p++) {
    case kEscape:
      if (*p == '\0') luaL_error(ms->L, "malformed pattern (ends with '%%')");
      return p + 1;
    case '[':
      if (*p == '^') ++p;
      do {
        if (*p == '\0') luaL_error(ms->L, "malformed pattern (missing ']')");
        if (*(p++) == kEscape && *p != '\0') ++p;
      } while (*p != ']');
      return p + 1;
    default: return p;
  }
}

bool MatchClass(int c, int cl) {
  bool result;
  switch (std::tolower(cl)) {
    case 'a': result = std::isalpha(c) != 0; break;
    case 'c': result = std::iscntrl(c) != 0; break;
    case 'd': result = std::isdigit(c) != 0; break;
    case 'l': result = std::islower(c) != 0; break;
    case 'p': result = std::ispunct(c) != 0; break;
    case 's': result = std::isspace(c) != 0; break;
    case 'u': result = std::isupper(c) != 0; break;
    case 'w': result = std::isalnum(c) != 0; break;
    case 'x': result = std::isxdigit(c) != 0; break;
    case 'z': result = c == 0; break;
    default: return cl == c;
  }
  return std::isupper(cl) ? !result : result;
}

bool MatchBracketClass(int c, const char* p, const char* ec) {
  bool found = true;
  if (*(p + 1) == '^') {
    found = false;
    ++p;
  }
  while (++p < ec) {
    if (*p == kEscape) {
      ++p;
      if (MatchClass(c, Byte(*p))) return found;
    } else if (*(p + 1) == '-' && p + 2 < ec) {
      p += 2;
      if (Byte(*(p - 2)) <= c && c <= Byte(*p)) return found;
    } else if (Byte(*p) == c) {
      return found;
    }
  }
  return !found;
}

bool SingleMatch(int c, const char* p, const char* ep) {
  switch (*p) {
    case '.': return true;
    case kEscape: return MatchClass(c, Byte(*(p + 1)));
    case '[': return MatchBracketClass(c, p, ep - 1);
    default: return Byte(*p) == c;
  }
}

const char* MatchBalance(MatchState* ms, const char* s, const char* p) {
  if (*p == '\0' || *(p + 1) == '\0') luaL_error(ms->L, "unbalanced pattern");
  if (*s != *p) return nullptr;
  const char open = *p, close = *(p + 1);
  int depth = 1;
  while (++s < ms->srcEnd) {
    Step(ms);
    if (*s == close) {
      if (--depth == 0) return s + 1;
    } else if (*s == open) {
      ++depth;
    }
  }
  return nullptr;
}

const char* MaxExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
  ptrdiff_t i = 0;
  while (s + i < ms->srcEnd && SingleMatch(Byte(*(s + i)), p, ep)) {
    Step(ms);
    ++i;
  }
  for (; i >= 0; --i) {
    if (const char* result = Match(ms, s + i, ep + 1)) return result;
  }
  return nullptr;
}

const char* MinExpand(MatchState* ms, const char* s, const char* p, const char* ep) {
  for (;;) {
    if (const char* result = Match(ms, s, ep + 1)) return result;
    if (s < ms->srcEnd && SingleMatch(Byte(*s), p, ep)) {
      ++s;
    } else {
      return nullptr;
    }
  }
}

const char* StartCapture(MatchState* ms, const char* s, const char* p, ptrdiff_t what) {
  const int level = ms->level;
  if (level >= kMaxPatternCaptures) luaL_error(ms->L, "too many captures");
  ms->capture[level].init = s;
  ms->capture[level].len = what;
  ms->level = level + 1;
  const char* result = Match(ms, s, p);
  if (result == nullptr) --ms->level;
  return result;
}

const char* EndCapture(MatchState* ms, const char* s, const char* p) {
  const int l = CaptureToClose(ms);
  ms->capture[l].len = s - ms->capture[l].init;
  const char* result = Match(ms, s, p);
  if (result == nullptr) ms->capture[l].len = kCaptureUnfinished;
  return result;
}

const char* MatchCapture(MatchState* ms, const char* s, int l) {
  l = CheckCapture(ms, l);
  const size_t len = static_cast<size_t>(ms->capture[l].len);
  if (static_cast<size_t>(ms->srcEnd - s) >= len && std::memcmp(ms->capture[l].init, s, len) == 0) return s + len;
  return nullptr;
}

const char* MatchBody(MatchState* ms, const char* s, const char* p) {
  for (;;) {
    Step(ms);
    switch (*p) {
      case '(':
        if (*(p + 1) == ')') return StartCapture(ms, s, p + 2, kCapturePosition);
        return StartCapture(ms, s, p + 1, kCaptureUnfinished);
      case ')': return EndCapture(ms, s, p + 1);
      case '\0': return s;
      case '$':
        if (*(p + 1) == '\0') return s == ms->srcEnd ? s : nullptr;
        break;
      case kEscape:
        if (*(p + 1) == 'b') {
          s = MatchBalance(ms, s, p + 2);
          if (s == nullptr) return nullptr;
          p += 4;
          continue;
        }
        if (*(p + 1) == 'f') {
          p += 2;
          if (*p != '[') luaL_error(ms->L, "missing '[' after '%%f' in pattern");
          const char* ep = ClassEnd(ms, p);
          const int previous = s == ms->srcInit ? 0 : Byte(*(s - 1));
          const int current = s < ms->srcEnd ? Byte(*s) : 0;
          if (MatchBracketClass(previous, p, ep - 1) || !MatchBracketClass(current, p, ep - 1)) return nullptr;
          p = ep;
          continue;
        }
        if (std::isdigit(Byte(*(p + 1)))) {
          s = MatchCapture(ms, s, Byte(*(p + 1)));
          if (s == nullptr) return nullptr;
          p += 2;
          continue;
        }
        break;
      default: break;
    }
    // A single character class with its repetition, if any.
    const char* ep = ClassEnd(ms, p);
    const bool m = s < ms->srcEnd && SingleMatch(Byte(*s), p, ep);
    switch (*ep) {
      case '?':
        if (m) {
          if (const char* result = Match(ms, s + 1, ep + 1)) return result;
        }
        p = ep + 1;
        continue;
      case '*': return MaxExpand(ms, s, p, ep);
      case '+': return m ? MaxExpand(ms, s + 1, p, ep) : nullptr;
      case '-': return MinExpand(ms, s, p, ep);
      default:
        if (!m) return nullptr;
        ++s;
        p = ep;
        continue;
    }
  }
}

const char* Match(MatchState* ms, const char* s, const char* p) {
  if (++ms->depth > kMaxPatternDepth) luaL_error(ms->L, "pattern too complex");
  const char* result = MatchBody(ms, s, p);
  --ms->depth;
  return result;
}

void PushOneCapture(MatchState* ms, int i, const char* s, const char* e) {
  if (i >= ms->level) {
    if (i == 0) {
      lua_pushlstring(ms->L, s, static_cast<size_t>(e - s));
    } else {
      luaL_error(ms->L, "invalid capture index");
    }
    return;
  }
  const ptrdiff_t l = ms->capture[i].len;
  if (l == kCaptureUnfinished) luaL_error(ms->L, "unfinished capture");
  if (l == kCapturePosition) {
    lua_pushinteger(ms->L, ms->capture[i].init - ms->srcInit + 1);
  } else {
    lua_pushlstring(ms->L, ms->capture[i].init, static_cast<size_t>(l));
  }
}

int PushCaptures(MatchState* ms, const char* s, const char* e) {
  const int levels = ms->level == 0 && s != nullptr ? 1 : ms->level;
  luaL_checkstack(ms->L, levels, "too many captures");
  for (int i = 0; i < levels; ++i) PushOneCapture(ms, i, s, e);
  return levels;
}

void StartMatch(MatchState* ms, lua_State* L, const char* s, size_t length) {
  ms->L = L;
  ms->srcInit = s;
  ms->srcEnd = s + length;
  ms->level = 0;
  ms->depth = 0;
}

ptrdiff_t RelativePosition(ptrdiff_t position, size_t length) {
  if (position < 0) position += static_cast<ptrdiff_t>(length) + 1;
  return position >= 0 ? position : 0;
}

const char* FindPlain(const char* s1, size_t l1, const char* s2, size_t l2) {
  if (l2 == 0) return s1;
  if (l2 > l1) return nullptr;
  --l2;
  l1 -= l2;
  const char* init;
  while (l1 > 0 && (init = static_cast<const char*>(std::memchr(s1, *s2, l1))) != nullptr) {
    ++init;
    if (std::memcmp(init, s2 + 1, l2) == 0) return init - 1;
    l1 -= static_cast<size_t>(init - s1);
    s1 = init;
  }
  return nullptr;
}

int FindOrMatch(lua_State* L, bool find) {
  size_t l1 = 0, l2 = 0;
  const char* s = luaL_checklstring(L, 1, &l1);
  const char* p = luaL_checklstring(L, 2, &l2);
  ptrdiff_t init = RelativePosition(luaL_optinteger(L, 3, 1), l1) - 1;
  if (init < 0) init = 0;
  if (static_cast<size_t>(init) > l1) init = static_cast<ptrdiff_t>(l1);
  if (find && (lua_toboolean(L, 4) || std::strpbrk(p, kSpecials) == nullptr)) {
    if (const char* found = FindPlain(s + init, l1 - static_cast<size_t>(init), p, l2)) {
      lua_pushinteger(L, found - s + 1);
      lua_pushinteger(L, found - s + static_cast<ptrdiff_t>(l2));
      return 2;
    }
  } else {
    MatchState ms;
    const bool anchor = *p == '^';
    if (anchor) ++p;
    StartMatch(&ms, L, s, l1);
    const char* s1 = s + init;
    do {
      ms.level = 0;
      ms.depth = 0;
      if (const char* end = Match(&ms, s1, p)) {
        if (find) {
          lua_pushinteger(L, s1 - s + 1);
          lua_pushinteger(L, end - s);
          return PushCaptures(&ms, nullptr, nullptr) + 2;
        }
        return PushCaptures(&ms, s1, end);
      }
    } while (s1++ < ms.srcEnd && !anchor);
  }
  lua_pushnil(L);
  return 1;
}

int Find(lua_State* L) { return FindOrMatch(L, true); }
int MatchFunction(lua_State* L) { return FindOrMatch(L, false); }

int GmatchStep(lua_State* L) {
  size_t ls = 0;
  const char* s = lua_tolstring(L, lua_upvalueindex(1), &ls);
  const char* p = lua_tostring(L, lua_upvalueindex(2));
  MatchState ms;
  StartMatch(&ms, L, s, ls);
  for (const char* src = s + lua_tointeger(L, lua_upvalueindex(3)); src <= ms.srcEnd; ++src) {
    ms.level = 0;
    ms.depth = 0;
    if (const char* end = Match(&ms, src, p)) {
      lua_Integer next = end - s;
      // An empty match moves on by one all the same.
      if (end == src) ++next;
      lua_pushinteger(L, next);
      lua_replace(L, lua_upvalueindex(3));
      return PushCaptures(&ms, src, end);
    }
  }
  return 0;
}

int Gmatch(lua_State* L) {
  luaL_checkstring(L, 1);
  luaL_checkstring(L, 2);
  lua_settop(L, 2);
  lua_pushinteger(L, 0);
  lua_pushcclosure(L, &GmatchStep, 3);
  return 1;
}

void AddReplacementString(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
  size_t l = 0;
  const char* text = lua_tolstring(ms->L, 3, &l);
  for (size_t i = 0; i < l; ++i) {
    if (text[i] != kEscape) {
      luaL_addchar(b, text[i]);
      continue;
    }
    ++i;
    if (!std::isdigit(Byte(text[i]))) {
      luaL_addchar(b, text[i]);
    } else if (text[i] == '0') {
      luaL_addlstring(b, s, static_cast<size_t>(e - s));
    } else {
      PushOneCapture(ms, text[i] - '1', s, e);
      luaL_addvalue(b);
    }
  }
}

void AddReplacement(MatchState* ms, luaL_Buffer* b, const char* s, const char* e) {
  lua_State* L = ms->L;
  switch (lua_type(L, 3)) {
    case LUA_TNUMBER:
    case LUA_TSTRING: AddReplacementString(ms, b, s, e); return;
    case LUA_TFUNCTION: {
      lua_pushvalue(L, 3);
      const int n = PushCaptures(ms, s, e);
      lua_call(L, n, 1);
      break;
    }
    case LUA_TTABLE:
      PushOneCapture(ms, 0, s, e);
      lua_gettable(L, 3);
      break;
    default: break;
  }
  if (!lua_toboolean(L, -1)) {
    // nil or false keeps the original text.
    lua_pop(L, 1);
    lua_pushlstring(L, s, static_cast<size_t>(e - s));
  } else if (!lua_isstring(L, -1)) {
    luaL_error(L, "invalid replacement value (a %s)", luaL_typename(L, -1));
  }
  luaL_addvalue(b);
}

int Gsub(lua_State* L) {
  size_t length = 0;
  const char* src = luaL_checklstring(L, 1, &length);
  const char* p = luaL_checkstring(L, 2);
  const int kind = lua_type(L, 3);
  const int most = luaL_optint(L, 4, static_cast<int>(length) + 1);
  luaL_argcheck(L, kind == LUA_TNUMBER || kind == LUA_TSTRING || kind == LUA_TFUNCTION || kind == LUA_TTABLE, 3,
                "string/function/table expected");
  const bool anchor = *p == '^';
  if (anchor) ++p;
  MatchState ms;
  StartMatch(&ms, L, src, length);
  luaL_Buffer b;
  luaL_buffinit(L, &b);
  int n = 0;
  while (n < most) {
    ms.level = 0;
    ms.depth = 0;
    const char* e = Match(&ms, src, p);
    if (e != nullptr) {
      ++n;
      AddReplacement(&ms, &b, src, e);
    }
    if (e != nullptr && e > src) {
      src = e;
    } else if (src < ms.srcEnd) {
      luaL_addchar(&b, *src++);
    } else {
      break;
    }
    if (anchor) break;
  }
  luaL_addlstring(&b, src, static_cast<size_t>(ms.srcEnd - src));
  luaL_pushresult(&b);
  lua_pushinteger(L, n);
  return 2;
}

}  // namespace

void LuaOpenPatterns(lua_State* state) {
  lua_getglobal(state, "string");
  if (!lua_istable(state, -1)) {
    lua_pop(state, 1);
    return;
  }
  const luaL_Reg functions[] = {{"find", &Find},    {"match", &MatchFunction}, {"gmatch", &Gmatch},
                                {"gfind", &Gmatch}, {"gsub", &Gsub},           {nullptr, nullptr}};
  for (const luaL_Reg* f = functions; f->name != nullptr; ++f) {
    lua_pushcfunction(state, f->func);
    lua_setfield(state, -2, f->name);
  }
  lua_pop(state, 1);
}
