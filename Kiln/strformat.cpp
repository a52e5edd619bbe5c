// The formatter (see strformat.h for the rules). Output goes through a sink
// that counts every byte a conversion produces and writes only whole
// characters that fit, so the unbounded, measuring and bounded forms share one
// walk and a cut text is always a prefix of the full one, ending on a
// character boundary.
#include "Kiln/strformat.h"

#include <charconv>
#include <climits>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Kiln/Utf8.h"

namespace {

struct Args {
  va_list ap;
};

class Sink {
 public:
  // A null buffer only counts; room is the bytes available for text.
  Sink(char* buffer, size_t room) : mpBuffer(buffer), mRoom(room) {}

  // A run of one-byte characters: as many as fit are written.
  void Put(const char* bytes, size_t n) {
    mCount += static_cast<int64_t>(n);
    if (mpBuffer == nullptr || mbFull) return;
    const size_t fit = n < mRoom - mWritten ? n : mRoom - mWritten;
    std::memcpy(mpBuffer + mWritten, bytes, fit);
    mWritten += fit;
    mbFull = fit < n;
  }
  // One character: written whole or not at all, and nothing after it then.
  void PutChar(int32_t code) {
    char bytes[kMaxCharBytes];
    const size_t n = static_cast<size_t>(strput(bytes, code));
    mCount += static_cast<int64_t>(n);
    if (mpBuffer == nullptr || mbFull) return;
    if (n > mRoom - mWritten) {
      mbFull = true;
      return;
    }
    std::memcpy(mpBuffer + mWritten, bytes, n);
    mWritten += n;
  }
  void PutRepeat(char byte, int64_t n) {
    if (n <= 0) return;
    char run[64];
    std::memset(run, byte, sizeof run);
    for (; n > 0; n -= static_cast<int64_t>(sizeof run)) Put(run, n < 64 ? static_cast<size_t>(n) : sizeof run);
  }
  void Terminate() {
    if (mpBuffer != nullptr) mpBuffer[mWritten] = 0;
  }

  int64_t Count() const { return mCount; }
  size_t Written() const { return mWritten; }

 private:
  char* mpBuffer;
  size_t mRoom;
  size_t mWritten = 0;
  int64_t mCount = 0;
  bool mbFull = false;
};

int ClampCount(int64_t count) { return count > INT_MAX ? INT_MAX : static_cast<int>(count); }

struct Spec {
  bool mbLeft = false;
  bool mbPlus = false;
  bool mbSpace = false;
  bool mbZero = false;
  int mAlternate = 0;  // number of '#' flags, 0 to 2
  int mWidth = 0;
  int mPrecision = -1;
  int mShorts = 0;
  int mLongs = 0;
  bool mbSize = false;  // 'z': a size_t, or its signed twin for d and i
  bool mbLongDouble = false;
  int mItems = 0;
  char mItem[kFormatGroupItems][kFormatItemBytes];
};

int ReadDigits(const char** format) {
  int value = 0;
  while (CharIsDigit(static_cast<unsigned char>(**format))) {
    value = value * 10 + (**format - '0');
    if (value > kFormatFieldLimit) value = kFormatFieldLimit;
    ++*format;
  }
  return value;
}

int ClampField(int64_t value) { return value > kFormatFieldLimit ? kFormatFieldLimit : static_cast<int>(value); }

// Without a length modifier a value is 32 bits; 'l', 'll' and 'z' take their
// type whole, so a 64-bit count is never cut.
int64_t ReadInt(Args& args, const Spec& spec) {
  if (spec.mbSize) return static_cast<int64_t>(va_arg(args.ap, ptrdiff_t));
  if (spec.mLongs >= 2) return static_cast<int64_t>(va_arg(args.ap, long long));
  if (spec.mLongs == 1) return static_cast<int64_t>(va_arg(args.ap, long));
  return static_cast<int32_t>(va_arg(args.ap, int));
}

uint64_t ReadUnsigned(Args& args, const Spec& spec) {
  if (spec.mbSize) return static_cast<uint64_t>(va_arg(args.ap, size_t));
  if (spec.mLongs >= 2) return static_cast<uint64_t>(va_arg(args.ap, unsigned long long));
  if (spec.mLongs == 1) return static_cast<uint64_t>(va_arg(args.ap, unsigned long));
  return va_arg(args.ap, unsigned int);
}

// Digits of value in the given base (10 or 16) into out; returns their count.
int Digits(char* out, uint64_t value, int base, bool upper) {
  const char* digits = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  char reversed[24];
  int n = 0;
  do {
    reversed[n++] = digits[value % static_cast<unsigned>(base)];
    value /= static_cast<unsigned>(base);
  } while (value != 0);
  for (int i = 0; i < n; ++i) out[i] = reversed[n - 1 - i];
  return n;
}

// Fraction digits of the fixed-point form: each digit is the fraction times
// ten, truncated (the last one rounded by adding 0.5) and clamped to 0..9;
// rounding never carries into earlier digits.
template <typename Emit>
void FractionDigits(double fraction, int count, Emit&& emit) {
  for (int i = 0; i < count; ++i) {
    const double product = fraction * 10.0;
    int digit = static_cast<int>(i == count - 1 ? product + 0.5 : product);
    if (digit < 0) digit = 0;
    if (digit > 9) digit = 9;
    fraction = product - digit;
    emit(i, digit);
  }
}

void Convert(const char** format, Args& args, Sink& out, int64_t countBefore, int depth, bool inGroup);

// Group items: each an optional '%' and a whole conversion, formatted into its
// own item buffer. Items past the fourth are formatted (their values are
// consumed) but kept nowhere.
void ReadGroup(const char** format, Args& args, Spec& spec, int depth) {
  ++*format;  // '('
  while (**format != 0 && **format != ')') {
    if (**format == '%') ++*format;
    if (spec.mItems < kFormatGroupItems) {
      Sink item(spec.mItem[spec.mItems], kFormatItemBytes - 1);
      Convert(format, args, item, 0, depth + 1, true);
      spec.mItem[spec.mItems][item.Written()] = 0;
      ++spec.mItems;
    } else {
      Sink dropped(nullptr, 0);
      Convert(format, args, dropped, 0, depth + 1, true);
    }
  }
  if (**format == ')') ++*format;
}

// Copies the characters at p (re-encoded) until the terminator, a '%' when
// stopAtPercent, or until out has counted limit bytes (-1: no limit), and
// returns where it stopped. Runs of ASCII go across as blocks.
const char* CopyChars(Sink& out, const char* p, int64_t limit, bool stopAtPercent) {
  for (;;) {
    if (limit >= 0 && out.Count() >= limit) return p;
    // A precision bounds the scan too: the text past it need not be terminated.
    const size_t most = limit >= 0 ? static_cast<size_t>(limit - out.Count()) : SIZE_MAX;
    size_t run = 0;
    while (run < most && static_cast<unsigned char>(p[run]) - 1u < 0x7Fu && !(stopAtPercent && p[run] == '%')) ++run;
    if (run != 0) {
      out.Put(p, run);
      p += run;
      continue;
    }
    if (*p == 0 || *p == '%') return p;
    const StrGetResult s = strget(p);
    if (s.mCode == 0) return p;  // a sequence that decodes to 0 ends the text
    out.PutChar(s.mCode);
    p = s.mpNext;
  }
}

// The 's' text; with a group it is a template for the items. The precision
// stops the copy before the next character once that many bytes are out.
void EmitText(Sink& out, const char* text, const Spec& spec) {
  const int64_t limit = spec.mPrecision < 0 ? -1 : out.Count() + spec.mPrecision;
  const bool group = spec.mItems > 0;
  const char* p = text != nullptr ? text : "";
  for (;;) {
    p = CopyChars(out, p, limit, group);
    if ((limit >= 0 && out.Count() >= limit) || *p != '%') return;
    const StrGetResult mark = strget(p + 1);
    if (mark.mCode == 0) return;
    p = mark.mpNext;
    if (mark.mCode == '%') {
      out.Put("%", 1);
    } else if (mark.mCode >= '1' && mark.mCode < '1' + spec.mItems) {
      CopyChars(out, spec.mItem[mark.mCode - '1'], limit, false);
    }
    // any other mark produces nothing
  }
}

void EmitFloat(Sink& out, double value, const Spec& spec) {
  if (std::isinf(value)) {
    out.Put("Inf", 3);
    return;
  }
  double magnitude = std::fabs(value);
  char integer[330];
  int integerDigits;
  double fraction;
  if (magnitude < 18446744073709551616.0) {
    const auto whole = static_cast<uint64_t>(magnitude);
    integerDigits = Digits(integer, whole, 10, false);
    fraction = magnitude - static_cast<double>(whole);
  } else {
    // Beyond 64 bits a double is a whole number; print all its digits.
    integerDigits = static_cast<int>(
        std::to_chars(integer, integer + sizeof integer, magnitude, std::chars_format::fixed, 0).ptr - integer);
    fraction = 0.0;
  }
  out.Put(integer, static_cast<size_t>(integerDigits));
  const int count = spec.mPrecision >= 0 ? spec.mPrecision : 8 - integerDigits;
  if (count <= 0) return;
  int kept = count;
  if (spec.mAlternate > 0) {
    int lastNonZero = -1;
    FractionDigits(fraction, count, [&](int i, int digit) {
      if (digit != 0) lastNonZero = i;
    });
    kept = lastNonZero + 1;
    if (kept == 0) {
      if (spec.mAlternate >= 2) out.Put(".0", 2);
      return;
    }
  }
  out.Put(".", 1);
  FractionDigits(fraction, count, [&](int i, int digit) {
    if (i < kept) {
      const char c = static_cast<char>('0' + digit);
      out.Put(&c, 1);
    }
  });
}

// Reads the flags, width, precision and length modifiers after a '%' (and
// its group, if one opens there) into spec.
void ReadSpec(const char** format, Args& args, Spec& spec, int depth) {
  if (**format == '(' && depth < kFormatGroupDepth) ReadGroup(format, args, spec, depth);

  for (bool flags = true; flags;) {
    switch (**format) {
      case '-': spec.mbLeft = true; break;
      case '+': spec.mbPlus = true; break;
      case ' ': spec.mbSpace = true; break;
      case '0': spec.mbZero = true; break;
      case '#': spec.mAlternate = spec.mAlternate < 2 ? spec.mAlternate + 1 : 2; break;
      default: flags = false; continue;
    }
    ++*format;
  }

  if (**format == '*') {
    ++*format;
    const int64_t width = va_arg(args.ap, int);
    if (width < 0) spec.mbLeft = true;
    spec.mWidth = ClampField(width < 0 ? -width : width);
  } else {
    spec.mWidth = ReadDigits(format);
  }

  // The precision is read even without a '.', which only matters after a
  // '*' width: "%**d" takes a width and a precision.
  if (**format == '.') ++*format;
  if (**format == '*') {
    ++*format;
    const int precision = va_arg(args.ap, int);
    spec.mPrecision = precision < 0 ? 0 : ClampField(precision);
  } else if (CharIsDigit(static_cast<unsigned char>(**format))) {
    spec.mPrecision = ReadDigits(format);
  }

  for (bool modifiers = true; modifiers;) {
    switch (**format) {
      case 'h': ++spec.mShorts; break;
      case 'l': ++spec.mLongs; break;
      case 'z': spec.mbSize = true; break;
      case 'L': spec.mbLongDouble = true; break;
      default: modifiers = false; continue;
    }
    ++*format;
  }
}

// What one conversion prints: a sign or base prefix, then its body.
struct Conversion {
  enum class Body { kNone, kNumber, kFloat, kNaN, kChar, kText };

  Body body = Body::kNone;
  char prefix[4];
  int prefixBytes = 0;
  char number[24];
  int numberBytes = 0;
  int zeros = 0;  // precision zeros in front of the digits
  double floating = 0.0;
  int32_t character = 0;
  const char* text = nullptr;

  void SignPrefix(bool negative, const Spec& spec) {
    if (negative)
      prefix[prefixBytes++] = '-';
    else if (spec.mbPlus)
      prefix[prefixBytes++] = '+';
    else if (spec.mbSpace)
      prefix[prefixBytes++] = ' ';
  }

  // The text after the prefix, measured or written.
  void EmitBody(Sink& sink, const Spec& spec) const {
    switch (body) {
      case Body::kNone: break;
      case Body::kNumber:
        sink.PutRepeat('0', zeros);
        sink.Put(number, static_cast<size_t>(numberBytes));
        break;
      case Body::kFloat: EmitFloat(sink, floating, spec); break;
      case Body::kNaN: sink.Put("NaN", 3); break;
      case Body::kChar: sink.PutChar(character); break;
      case Body::kText: EmitText(sink, text, spec); break;
    }
  }
};

// Takes the argument of the conversion letter into c ('n' stores
// countBefore instead). Returns whether the letter belongs to the
// conversion: an unknown one does not, except inside a group (see Convert).
bool ReadArgument(char letter, Args& args, const Spec& spec, int64_t countBefore, bool inGroup, Conversion& c) {
  using Body = Conversion::Body;
  switch (letter) {
    case 'd':
    case 'i':
    case 'D': {
      const int64_t value = ReadInt(args, spec);
      c.SignPrefix(value < 0, spec);
      const uint64_t magnitude = value < 0 ? 0ull - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
      c.numberBytes = Digits(c.number, magnitude, 10, false);
      c.body = Body::kNumber;
      return true;
    }
    case 'u':
    case 'U':
      c.SignPrefix(false, spec);
      c.numberBytes = Digits(c.number, ReadUnsigned(args, spec), 10, false);
      c.body = Body::kNumber;
      return true;
    case 'x':
    case 'X':
    case 'p': {
      // Pointers are printed at their full (64-bit) width.
      const uint64_t value =
          letter == 'p' ? reinterpret_cast<uintptr_t>(va_arg(args.ap, void*)) : ReadUnsigned(args, spec);
      c.SignPrefix(false, spec);
      if (spec.mAlternate > 0) {
        c.prefix[c.prefixBytes++] = '0';
        c.prefix[c.prefixBytes++] = 'x';
      }
      c.numberBytes = Digits(c.number, value, 16, letter == 'X');
      c.body = Body::kNumber;
      return true;
    }
    case 'c':
      c.character = static_cast<int32_t>(va_arg(args.ap, int));
      c.body = Body::kChar;
      return true;
    case 's':
      c.text = va_arg(args.ap, const char*);
      c.body = Body::kText;
      return true;
    case 'f':
    case 'e':
    case 'E':
    case 'g':
    case 'G':
      c.floating = spec.mbLongDouble ? static_cast<double>(va_arg(args.ap, long double)) : va_arg(args.ap, double);
      if (std::isnan(c.floating)) {
        c.body = Body::kNaN;
      } else {
        c.SignPrefix(c.floating < 0.0, spec);
        c.body = Body::kFloat;
      }
      return true;
    case 'n': {
      const int count = ClampCount(countBefore);
      if (spec.mShorts >= 2)
        *va_arg(args.ap, signed char*) = static_cast<signed char>(count);
      else if (spec.mShorts == 1)
        *va_arg(args.ap, short*) = static_cast<short>(count);
      else if (spec.mbSize)
        *va_arg(args.ap, ptrdiff_t*) = count;
      else if (spec.mLongs >= 2)
        *va_arg(args.ap, long long*) = count;
      else if (spec.mLongs == 1)
        *va_arg(args.ap, long*) = count;
      else
        *va_arg(args.ap, int*) = count;
      return true;
    }
    case 'o': return true;
    default: return inGroup && letter != 0 && letter != ')';
  }
}

// Writes the conversion padded to the field width: spaces before the prefix,
// zeros after it, or spaces after the body when left-aligned.
void EmitPadded(Sink& out, const Conversion& c, const Spec& spec) {
  if (spec.mbLeft) {
    const int64_t start = out.Count();
    out.Put(c.prefix, static_cast<size_t>(c.prefixBytes));
    c.EmitBody(out, spec);
    out.PutRepeat(' ', spec.mWidth - (out.Count() - start));
    return;
  }
  int64_t size = c.prefixBytes;
  if (spec.mWidth > 0) {
    Sink measure(nullptr, 0);
    c.EmitBody(measure, spec);
    size += measure.Count();
  }
  const int64_t gap = spec.mWidth - size;
  if (gap > 0 && !spec.mbZero) out.PutRepeat(' ', gap);
  out.Put(c.prefix, static_cast<size_t>(c.prefixBytes));
  if (gap > 0 && spec.mbZero) out.PutRepeat('0', gap);
  c.EmitBody(out, spec);
}

// Reads the conversion after a '%' and formats it into out. An unknown
// letter produces nothing and is left for the caller to copy, except inside a
// group, where it is skipped (unless it closes the group) so that every item
// moves the walk on.
void Convert(const char** format, Args& args, Sink& out, int64_t countBefore, int depth, bool inGroup) {
  Spec spec;
  ReadSpec(format, args, spec, depth);
  Conversion c;
  if (ReadArgument(**format, args, spec, countBefore, inGroup, c)) ++*format;
  if (c.body == Conversion::Body::kNumber && spec.mPrecision > c.numberBytes) c.zeros = spec.mPrecision - c.numberBytes;
  EmitPadded(out, c, spec);
}

void Walk(Sink& out, const char* format, va_list list) {
  Args args;
  va_copy(args.ap, list);
  for (const char* p = format;;) {
    p = CopyChars(out, p, -1, true);
    if (*p != '%') break;
    ++p;
    if (*p == '%') {
      out.Put("%", 1);
      ++p;
    } else {
      Convert(&p, args, out, out.Count(), 0, false);
    }
  }
  va_end(args.ap);
  out.Terminate();
}

}  // namespace

int vstrformat(char* buffer, const char* format, va_list args) {
  Sink out(buffer, SIZE_MAX);
  Walk(out, format, args);
  return ClampCount(out.Count());
}

int strformat(char* buffer, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = vstrformat(buffer, format, args);
  va_end(args);
  return count;
}

int vstrnformat(char* buffer, int bufferBytes, const char* format, va_list args) {
  if (buffer == nullptr || bufferBytes < 1) return 0;
  Sink out(buffer, static_cast<size_t>(bufferBytes) - 1);
  Walk(out, format, args);
  return static_cast<int>(out.Written());
}

int strnformat(char* buffer, int bufferBytes, const char* format, ...) {
  va_list args;
  va_start(args, format);
  const int count = vstrnformat(buffer, bufferBytes, format, args);
  va_end(args);
  return count;
}
