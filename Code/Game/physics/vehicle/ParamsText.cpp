// The parameter-file tokenizer, value readers, keyword matcher, block and
// body passes, and the whole-file read.
#include "physics/vehicle/ParamsText.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "Kiln/DebugOutput.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "core/files/Files.h"
#include "physics/body/cPhysicsBody.h"

namespace {

// The C library's isspace set in the "C" locale; a zero byte left by an
// earlier pass separates tokens as well.
bool IsSpaceOrZero(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\0';
}

// Direct comparison also works for bytes above 127, where a negative char would be outside what
// std::isdigit accepts.
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A zero byte counts as space here, so only the mpEnd test stops the loop at the end of the text.
void SkipSpace(ParamsText& text) {
  while (text.mpPos < text.mpEnd && IsSpaceOrZero(*text.mpPos)) ++text.mpPos;
}

bool Is(const char* token, const char* word) { return strcompare(token, word) == 0; }

// "NP" at the token's start, with case.
bool IsNotParsed(const char* token) { return token[0] == 'N' && token[1] == 'P'; }

// Leaves 25 characters for the kind word beside "_BEGIN" and the zero byte; "TRAFFICVEH_BEGIN"
// takes 17 bytes in all.
constexpr int32_t kMarkerBytes = 32;

}  // namespace

// ---------------------------------------------------------------------------
// Tokens and values

bool ParamsNextToken(ParamsText& text, char*& token) {
  SkipSpace(text);
  // A loop, because several comment lines may follow each other. Slashes inside a token are not
  // looked for, so "5//x" stays one token and reads as the number 5.
  while (text.mpEnd - text.mpPos >= 2 && text.mpPos[0] == '/' && text.mpPos[1] == '/') {
    ParamsSkipLine(text);
    SkipSpace(text);
  }
  if (text.mpPos >= text.mpEnd) return false;
  // The token points into the text itself. From "MASS 250" the first call gives "MASS", turns the
  // space into a zero byte and leaves the cursor on the 2.
  token = text.mpPos;
  while (text.mpPos < text.mpEnd && !IsSpaceOrZero(*text.mpPos)) ++text.mpPos;
  // At the end the text's own zero byte ends the token.
  if (text.mpPos < text.mpEnd) *text.mpPos++ = '\0';
  return true;
}

void ParamsSkipLine(ParamsText& text) {
  while (text.mpPos < text.mpEnd && *text.mpPos != '\n') ++text.mpPos;
}

// The sign is taken by hand because std::from_chars accepts no leading plus. "-12.5abc" gives
// -12.5, "0x10" gives 0 since parsing stops at the x, and "+-5" gives 0 since only one sign is
// taken.
float ParamsToFloat(const char* token) {
  const char* p = token;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  // Only a decimal number: "inf", "nan" and hexadecimal forms are no number
  // here, so a file cannot plant a non-finite value.
  if (!IsDigit(*p) && !(*p == '.' && IsDigit(p[1]))) return 0.0f;
  double value = 0.0;
  const std::from_chars_result r = std::from_chars(p, p + std::strlen(p), value, std::chars_format::general);
  // A number beyond even a double, such as 1e999, is reported as an error here.
  if (r.ec != std::errc()) return 0.0f;
  const float result = static_cast<float>(negative ? -value : value);
  // 1e39 fits a double but not a float, so the narrowed value needs its own test.
  return std::isfinite(result) ? result : 0.0f;
}

int32_t ParamsToInt(const char* token) {
  const char* p = token;
  bool negative = false;
  if (*p == '+' || *p == '-') negative = *p++ == '-';
  int64_t value = 0;
  // Saturates instead of overflowing; every count is clamped later anyway.
  for (; IsDigit(*p); ++p) {
    value = value * 10 + (*p - '0');
    // Pinned at 2147483648, one above INT32_MAX, so that the negated value can still reach
    // INT32_MIN. The next digit makes at most 21474836489, which an int64_t holds easily.
    if (value > INT32_MAX) value = static_cast<int64_t>(INT32_MAX) + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

// Any token is taken as the value, even a word: MASS followed directly by FRICTION stores 0 and
// uses up FRICTION, which is then not seen as a keyword. Only the end of the text makes this fail.
bool ParamsReadFloat(ParamsText& text, float& value) {
  char* token;
  if (!ParamsNextToken(text, token)) return false;
  value = ParamsToFloat(token);
  return true;
}

bool ParamsReadInt(ParamsText& text, int32_t& value) {
  char* token;
  if (!ParamsNextToken(text, token)) return false;
  value = ParamsToInt(token);
  return true;
}

bool ParamsReadVector3(ParamsText& text, cVector3& value) {
  cVector3 v;
  // The components go into a local in file order, and the first failure ends the chain, so a
  // vector cut short never reaches the caller's value.
  if (!ParamsReadFloat(text, v.x) || !ParamsReadFloat(text, v.y) || !ParamsReadFloat(text, v.z)) return false;
  value = v;
  return true;
}

bool ParamsReadVector4(ParamsText& text, cVector4& value) {
  cVector4 v;
  if (!ParamsReadFloat(text, v.x) || !ParamsReadFloat(text, v.y) || !ParamsReadFloat(text, v.z) ||
      !ParamsReadFloat(text, v.w))
    return false;
  value = v;
  return true;
}

bool ParamsReadFloatPair(ParamsText& text, BlendedParam& value) {
  BlendedParam pair;
  if (!ParamsReadFloat(text, pair.mValue0) || !ParamsReadFloat(text, pair.mValue1)) return false;
  value = pair;
  return true;
}

bool ParamsReadGearEntry(ParamsText& text, GearEntry& value) {
  GearEntry gear;
  // The line "3.5 6000 2500" means ratio 3.5, shift up at 6000 and shift down at 2500; exchanging
  // the last two reads would swap the shift points.
  if (!ParamsReadFloat(text, gear.mRatio) || !ParamsReadFloat(text, gear.mUpShiftRevs) ||
      !ParamsReadFloat(text, gear.mDownShiftRevs))
    return false;
  value = gear;
  return true;
}

// ---------------------------------------------------------------------------
// Keyword matcher

bool ParamsKeywordReader::Match(const char* word) { return mResult == ParamsKeyword::kNotMine && Is(mpToken, word); }

// Answers true even when the value is missing, because true means the keyword was recognised and
// must end the caller's || chain. Whether the read succeeded is told only by mResult.
bool ParamsKeywordReader::Took(bool valueRead) {
  mResult = valueRead ? ParamsKeyword::kRead : ParamsKeyword::kValueMissing;
  return true;
}

// A token that does not match leaves the cursor where it was, so the next link of the chain can
// try it.
bool ParamsKeywordReader::Float(const char* word, float& field) {
  if (!Match(word)) return false;
  return Took(ParamsReadFloat(mText, field));
}

bool ParamsKeywordReader::Int(const char* word, int32_t& field) {
  if (!Match(word)) return false;
  return Took(ParamsReadInt(mText, field));
}

bool ParamsKeywordReader::Count(const char* word, int32_t& count, int32_t capacity) {
  if (!Match(word)) return false;
  int32_t value;
  if (!ParamsReadInt(mText, value)) return Took(false);
  // With a capacity of 10, 15 is stored as 10 and -3 as 0.
  count = value < 0 ? 0 : value > capacity ? capacity : value;
  return Took(true);
}

bool ParamsKeywordReader::Vector3(const char* word, cVector3& field) {
  if (!Match(word)) return false;
  return Took(ParamsReadVector3(mText, field));
}

bool ParamsKeywordReader::Pair(const char* word, BlendedParam& field) {
  if (!Match(word)) return false;
  return Took(ParamsReadFloatPair(mText, field));
}

// Reads as many values as the count holds at this moment, so the count keyword must come before
// its list in the file. Numbers beyond the count stay in the text and pass as unknown words.
bool ParamsKeywordReader::FloatList(const char* word, int32_t count, float* list, int32_t capacity) {
  if (!Match(word)) return false;
  const int32_t n = count < 0 ? 0 : count > capacity ? capacity : count;
  // Values are stored as they are read: if the text ends at the third, the first two are already
  // in the list.
  for (int32_t i = 0; i < n; ++i)
    if (!ParamsReadFloat(mText, list[i])) return Took(false);
  return Took(true);
}

bool ParamsKeywordReader::Vector4List(const char* word, int32_t count, cVector4* list, int32_t capacity) {
  if (!Match(word)) return false;
  const int32_t n = count < 0 ? 0 : count > capacity ? capacity : count;
  for (int32_t i = 0; i < n; ++i)
    if (!ParamsReadVector4(mText, list[i])) return Took(false);
  return Took(true);
}

bool ParamsKeywordReader::GearList(const char* word, GearTable& gears) {
  if (!Match(word)) return false;
  // mNGears is limited again before use, since the table may hold a count that did not come
  // through Count.
  const int32_t count = gears.mNGears;
  const int32_t n = count < 0 ? 0 : count > GearTable::kMaxGears ? GearTable::kMaxGears : count;
  for (int32_t i = 0; i < n; ++i)
    if (!ParamsReadGearEntry(mText, gears.mGears[i])) return Took(false);
  return Took(true);
}

// At most one link matches per token; the bin count used by the curve was set by an earlier token
// or by the record's starting value.
bool ParamsKeywordReader::Engine(EngineParams& e) {
  return Float("ENGINETORQUEMAX", e.mEngineTorqueMax) || Float("ENGINEMINREVS", e.mEngineMinRevs) ||
         Float("ENGINEMAXREVS", e.mEngineMaxRevs) || Float("ENGINEFRICTION", e.mEngineFriction) ||
         Count("NENGINEBINS", e.mNEngineBins, EngineParams::kMaxTorqueBins) ||
         FloatList("ENGINETORQUECURVE", e.mNEngineBins, e.mEngineTorqueCurve, EngineParams::kMaxTorqueBins);
}

bool ParamsKeywordReader::Gears(GearTable& gears) {
  return Count("NGEARS", gears.mNGears, GearTable::kMaxGears) || GearList("GEARRATIOS", gears) ||
         Float("GEARMULTIPLIER", gears.mGearMultiplier) || Float("GEARCHANGETIME", gears.mGearChangeTime);
}

bool ParamsKeywordReader::Wheel(WheelParams& w) {
  return Vector3("WHEELOFFSET", w.mOffset) || Vector3("WHEELAXIS", w.mAxis) || Float("WHEELMASS", w.mMass) ||
         Float("WHEELSPINRATE", w.mSpinRate) || Float("WHEELSPINDECREASERATE", w.mSpinDecreaseRate) ||
         Float("WHEELRADIUS", w.mRadius) || Float("WHEELWIDTH", w.mWidth) || Float("WHEELMINPOS", w.mMinPos) ||
         Float("WHEELMAXPOS", w.mMaxPos) || Float("WHEELMAXVEL", w.mMaxVel) || Float("WHEELSTIFFNESS", w.mStiffness) ||
         Float("WHEELDAMPING", w.mDamping);
}

// fieldBytes must be at least 1, as the closing zero byte is always written.
bool ParamsKeywordReader::Word(const char* word, char* field, int32_t fieldBytes) {
  if (!Match(word)) return false;
  char* token;
  if (!ParamsNextToken(mText, token)) return Took(false);
  int32_t bytes = static_cast<int32_t>(std::strlen(token));
  if (bytes > fieldBytes - 1) {
    // token[bytes] is the first byte to be dropped. If it continues a UTF-8 character, the cut
    // moves back to that character's lead byte: six letters and a two-byte character in an 8-byte
    // field keep just the six letters.
    bytes = fieldBytes - 1;
    // Back off to the start of a character.
    while (bytes > 0 && (static_cast<unsigned char>(token[bytes]) & 0xC0u) == 0x80u) --bytes;
  }
  std::memcpy(field, token, static_cast<size_t>(bytes));
  field[bytes] = '\0';
  return Took(true);
}

// ---------------------------------------------------------------------------
// Passes

void RunParamsBlockPass(const char* kindWord, char* text, uint32_t length, ParamsBlockReader reader, void* record) {
  char begin[kMarkerBytes], end[kMarkerBytes];
  strnformat(begin, kMarkerBytes, "%s_BEGIN", kindWord);
  strnformat(end, kMarkerBytes, "%s_END", kindWord);
  // The search stops at a zero byte inside the text, as the C library's does.
  char* found = strfindi(text, begin);
  // A file without this block leaves both text and record untouched.
  if (found == nullptr) return;
  ParamsText cursor(text, length);
  cursor.mpPos = found + std::strlen(begin);
  char* token;
  while (ParamsNextToken(cursor, token)) {
    // Lets the file write keywords in any case. Values are taken inside the reader and so keep
    // their case.
    strupper(token);
    // Tested after upper-casing, so "np" works here too, unlike in the body pass. It comes before
    // the reader so that a disabled keyword is not offered to it.
    if (IsNotParsed(token)) {
      ParamsSkipLine(cursor);
      continue;
    }
    if (reader != nullptr) {
      const ParamsKeyword result = reader(record, token, cursor);
      if (result == ParamsKeyword::kValueMissing) return;
      if (result == ParamsKeyword::kRead) continue;
    }
    // Reached only by tokens the reader did not take; one that is not the end marker is dropped.
    if (Is(token, end)) return;
  }
}

// Starts at the top of the text and so also walks through any vehicle block ahead of END. A
// repeated keyword overwrites the earlier value.
void ReadBodyParams(PhysicsBodyDesc& desc, char* text, uint32_t length) {
  ParamsText cursor(text, length);
  char* token;
  while (ParamsNextToken(cursor, token)) {
    if (IsNotParsed(token)) {
      ParamsSkipLine(cursor);
      continue;
    }
    // The whole token must be END, so a block's own "ATV_END" does not stop this pass.
    if (Is(token, "END")) return;
    // A fresh reader for each token, because one that has matched refuses every later word.
    ParamsKeywordReader r(token, cursor);
    r.Float("MASS", desc.mMass) || r.Float("FRICTION", desc.mFriction) || r.Float("HARDNESS", desc.mHardness) ||
        r.Vector3("RESISTANCE", desc.mResistance) || r.Vector3("ANGRESISTANCE", desc.mAngResistance);
    if (r.Result() == ParamsKeyword::kValueMissing) return;
  }
}

// ---------------------------------------------------------------------------
// Files

char* LoadParamsText(const char* path, uint32_t& length) {
  length = 0;
  cFileSystemManager* files = cFileSystemManager::Instance();
  // A missing manager, a failed open and a failed read all fall through as null to the single
  // failure branch below.
  cStream* stream = files != nullptr ? files->Open(path, kOpenRead, 0) : nullptr;
  uint32_t size = 0;
  char* text = stream != nullptr ? LoadWholeFile(stream, &size, true, 0, 0) : nullptr;
  if (text == nullptr || size == 0) {
    delete[] text;
    DebugPrintf("Failed to load vehicle parameters '%s'\n", path);
    return nullptr;
  }
  // The size includes the closing zero byte: a size of 101 means 100 characters of text.
  length = size - 1;
  return text;
}

bool FormatParamsPath(char* buffer, uint32_t bufferBytes, const char* pattern, const char* name) {
  if (name == nullptr) {
    DebugPrintf("Vehicle parameters of '%s' need a vehicle name\n", pattern);
    return false;
  }
  // The first call only measures. The name is passed twice to serve patterns with two "%s"; a
  // pattern with one ignores the second.
  const int bytes = strformat(nullptr, pattern, name, name);
  // The negative test must come first, as the cast would turn an error into a huge count. Equality
  // is refused too, because the zero byte needs room.
  if (bytes < 0 || static_cast<uint32_t>(bytes) >= bufferBytes || bytes > kMaxPathBytes) {
    DebugPrintf("Vehicle name '%.64s' makes too long a parameter path\n", name);
    return false;
  }
  strformat(buffer, pattern, name, name);
  return true;
}

// On either failure the text stays null, which is what IsLoaded tests.
ParamsFile::ParamsFile(const char* pattern, const char* name) {
  char path[kPathStringBytes];
  if (!FormatParamsPath(path, sizeof(path), pattern, name)) return;
  mpText = LoadParamsText(path, mLength);
}

// Tokens point into this buffer, so none may be kept after the file object is gone.
ParamsFile::~ParamsFile() { delete[] mpText; }
