// AnimsTokens: splitting anims.txt into tokens.
#include "worldfx/texanim/AnimsTokens.h"

#include <cstring>

#include "Kiln/DebugOutput.h"

namespace {

bool IsTokenByte(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+';
}

}  // namespace

const char* AnimsTokens::Next() {
  while (mpCursor < mpEnd) {
    // The bound on the second character keeps a lone '/' at the very end from reading past the
    // text; it is then skipped as a separator.
    if (mpCursor[0] == '/' && mpCursor + 1 < mpEnd && mpCursor[1] == '/') {
      while (mpCursor < mpEnd && *mpCursor != '\n') ++mpCursor;
      continue;
    }
    if (!IsTokenByte(*mpCursor)) {
      ++mpCursor;
      continue;
    }
    const char* start = mpCursor;
    while (mpCursor < mpEnd && IsTokenByte(*mpCursor)) ++mpCursor;
    const size_t length = static_cast<size_t>(mpCursor - start);
    if (length > static_cast<size_t>(kMaxTokenChars)) {
      DebugPrintf("anims.txt: a token of %u characters (more than %d) is skipped: %.32s...\n",
                  static_cast<unsigned>(length), static_cast<int>(kMaxTokenChars), start);
      // The cursor already stands behind the long run, so the search goes on with the next token.
      continue;
    }
    // The text has no terminators between tokens, so each is copied out; the next token overwrites
    // this one.
    std::memcpy(mToken, start, length);
    mToken[length] = '\0';
    return mToken;
  }
  return nullptr;
}
