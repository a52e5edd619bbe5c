// The text of a vehicle parameter file (".params") and its readers: the
// tokenizer, the value readers, the keyword matcher the keyword readers are
// built from, the block pass every vehicle kind runs over its own block, the
// body pass, and the whole-file read the loaders use.
//
// Rules:
// - A text is the whole file in one writable buffer with a zero byte after
//   it. Reading consumes it: every token is ended in place by a zero byte
//   written over the character after it, and the block pass upper-cases its
//   keyword tokens in place. A later pass over the same text treats those
//   zero bytes as white space, so the base pass runs after the block pass.
// - Tokens are separated by white space (space, tab, line feed, vertical
//   tab, form feed, carriage return); "//" where a token would start skips
//   to the next line feed. A single "/" starts an ordinary token.
// - Numbers are read like the C library's atof and atoi: the longest
//   numeric prefix counts and a token without one gives 0. A float too large
//   for a float also gives 0, so no reader ever stores an infinity or a NaN.
// - Unknown words are skipped without a message; a keyword whose value runs
//   past the end of the text ends its pass and leaves its field unchanged.
// - Counted lists never write past their room: a count keyword stores its
//   integer kept within [0, the list's room], and a list reads that many
//   entries. A value with no record to go to (a wheel index outside the
//   table) is read and dropped.
// - Main thread only. The readers allocate nothing; LoadParamsText allocates
//   the text.
#pragma once

#include <cstdint>
#include <type_traits>

#include "Kiln/cVector.h"
#include "physics/vehicle/VehicleParamRecords.h"

struct PhysicsBodyDesc;

struct ParamsText {
  ParamsText(char* text, uint32_t length) : mpPos(text), mpEnd(text + length) {}

  char* mpPos;  // the cursor
  char* mpEnd;  // the zero byte after the text
};

// The next token, ended in place; false at the end of the text.
bool ParamsNextToken(ParamsText& text, char*& token);
// Moves the cursor to the next line feed (it stays on it) or the end.
void ParamsSkipLine(ParamsText& text);

// Token conversions (atof and atoi of the longest numeric prefix).
float ParamsToFloat(const char* token);
int32_t ParamsToInt(const char* token);

// Value readers: false, with the destination unchanged, when the text ends
// before the whole value.
bool ParamsReadFloat(ParamsText& text, float& value);
bool ParamsReadInt(ParamsText& text, int32_t& value);
bool ParamsReadVector3(ParamsText& text, cVector3& value);
bool ParamsReadVector4(ParamsText& text, cVector4& value);
// The first token to the first value.
bool ParamsReadFloatPair(ParamsText& text, BlendedParam& value);
// File order ratio, up-shift revs, down-shift revs.
bool ParamsReadGearEntry(ParamsText& text, GearEntry& value);

// What a keyword reader did with a token.
enum class ParamsKeyword {
  kNotMine,       // not one of its keywords
  kRead,          // its keyword, values read
  kValueMissing,  // its keyword, but the text ended in its values
};

// A float keyword of a block and the record field it sets.
template <typename Record>
struct ParamsFloatKeyword {
  const char* mpWord;
  float Record::*mpField;
};

// Offers one token to a list of keywords, written as a chain:
//   ParamsKeywordReader r(token, text);
//   r.Float("MASS", p.mMass) || r.Count("NGEARS", p.mNGears, 10) || ...;
//   return r.Result();
// Each method answers true when the token is its keyword (ending the chain)
// and reads the value into the field; once one has matched, none matches.
class ParamsKeywordReader {
 public:
  ParamsKeywordReader(const char* token, ParamsText& text) : mpToken(token), mText(text) {}

  bool Float(const char* word, float& field);
  // The first keyword of the table that the token is.
  template <typename Record, int32_t N>
  bool FloatTable(const ParamsFloatKeyword<Record> (&table)[N], std::type_identity_t<Record>& record) {
    for (const ParamsFloatKeyword<Record>& entry : table)
      if (Float(entry.mpWord, record.*entry.mpField)) return true;
    return false;
  }
  bool Int(const char* word, int32_t& field);
  // An integer kept within [0, capacity].
  bool Count(const char* word, int32_t& count, int32_t capacity);
  bool Vector3(const char* word, cVector3& field);
  bool Pair(const char* word, BlendedParam& field);
  // count floats (kept within [0, capacity]) from the list's start.
  bool FloatList(const char* word, int32_t count, float* list, int32_t capacity);
  bool Vector4List(const char* word, int32_t count, cVector4* list, int32_t capacity);
  // mNGears gear entries from gear 0.
  bool GearList(const char* word, GearTable& gears);
  // The keywords of the shared sub-records that both base passes know; a
  // pass adds the ones only its kind reads (ENGINEREVRATE, GEARWAITTIME,
  // WHEELLOCKRATE) beside them.
  bool Engine(EngineParams& engine);  // torque max, min and max revs, friction, the torque curve
  bool Gears(GearTable& gears);       // count, ratios, multiplier, change time
  bool Wheel(WheelParams& wheel);     // attachment, suspension, mass, size, spin rates
  // One token copied with its case into a zero-terminated field, cut to fit
  // (never inside a character).
  bool Word(const char* word, char* field, int32_t fieldBytes);
  // The token is this keyword (and none matched before): the caller reads
  // its value and reports with Took. For keywords with their own handling.
  bool Match(const char* word);
  bool Took(bool valueRead);

  ParamsKeyword Result() const { return mResult; }
  ParamsText& Text() { return mText; }

 private:
  const char* mpToken;
  ParamsText& mText;
  ParamsKeyword mResult = ParamsKeyword::kNotMine;
};

// The reader of one block's keywords, for the block pass.
using ParamsBlockReader = ParamsKeyword (*)(void* record, const char* token, ParamsText& text);

// The block pass of a vehicle kind (kind word "ATV", "BONUSCAR", "KART",
// "TRIKE", "SCB" or "TRAFFICVEH"): from just after the first
// "<kind>_BEGIN" (found without regard to case) to "<kind>_END" or the end of
// the text, each token in keyword position is upper-cased in place; a token
// starting with "NP" ignores the rest of its line; the reader (null for a
// block without keywords) takes its keywords. text[length] must be 0.
void RunParamsBlockPass(const char* kindWord, char* text, uint32_t length, ParamsBlockReader reader, void* record);

// The body pass from the start of the text: MASS, FRICTION, HARDNESS,
// RESISTANCE and ANGRESISTANCE into the description; "NP" (with case) at a
// token's start ignores the rest of its line; END ends it.
void ReadBodyParams(PhysicsBodyDesc& desc, char* text, uint32_t length);

// A parameter file read whole through the file-system manager, with a zero
// byte after it. Null, with a message, when it cannot be opened or read; the
// caller frees the text with delete[].
char* LoadParamsText(const char* path, uint32_t& length);
// The path of a pattern whose "%s" (one or two of them) is the vehicle name.
// False, with a message, for a null name or a path too long for a file name.
bool FormatParamsPath(char* buffer, uint32_t bufferBytes, const char* pattern, const char* name);

// A parameter text held for one load: read, handed to the passes, freed.
class ParamsFile {
 public:
  // Reads the file of the pattern and name; IsLoaded says whether it could.
  ParamsFile(const char* pattern, const char* name);
  ~ParamsFile();
  ParamsFile(const ParamsFile&) = delete;
  ParamsFile& operator=(const ParamsFile&) = delete;

  bool IsLoaded() const { return mpText != nullptr; }
  char* Text() const { return mpText; }
  uint32_t Length() const { return mLength; }

 private:
  char* mpText = nullptr;
  uint32_t mLength = 0;  // without the zero byte
};

// Both passes over one file of the pattern and name: the block pass first,
// then the base pass. False when the file cannot be read.
template <typename Record, typename Base>
bool ReadParamsFile(Record& record, const char* pattern, const char* name, void (*blockPass)(Record&, char*, uint32_t),
                    void (*basePass)(Base&, char*, uint32_t)) {
  ParamsFile file(pattern, name);
  if (!file.IsLoaded()) return false;
  blockPass(record, file.Text(), file.Length());
  basePass(record, file.Text(), file.Length());
  return true;
}
