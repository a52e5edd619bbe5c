// AnimsTokens: the token stream of an anims.txt file.
//
// Rules:
// - A token is a run of letters, digits, '.', '-' and '+'; every other byte
//   separates tokens. Between tokens "//" starts a comment that runs to the
//   end of the line.
// - A token holds at most kMaxTokenChars characters (its buffer has room for
//   the terminator); a longer run is skipped whole with a message.
// - The text need not be terminated: the stream never reads past its end.
#pragma once

#include <cstddef>
#include <cstdint>

class AnimsTokens {
 public:
  static constexpr int32_t kTokenBytes = 256;
  static constexpr int32_t kMaxTokenChars = kTokenBytes - 1;

  AnimsTokens(const char* text, size_t size) : mpCursor(text), mpEnd(text + (text != nullptr ? size : 0)) {}

  // The next token, or null at the end of the text. Valid until the next
  // call.
  const char* Next();

 private:
  const char* mpCursor;
  const char* mpEnd;
  char mToken[kTokenBytes] = {};
};
