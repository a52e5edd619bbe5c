// Readers and writer of the compiled shader files, and the assembler stand-in.
#include "render/shader/ShaderFiles.h"

#include <cstring>

namespace {

// Two small formats are handled here: a binary vertex-shader file of a magic, a version and five
// key words, and a line-based text that describes a pixel combiner. Both text readers cut lines
// into words with SplitLine and compare them with Is and Number. AssembleVertexShaderText joins
// the two sides: it looks for the key line in a vertex-shader text and hands the key to
// WriteVertexShaderFile. The readers and the writer check their input before touching the caller's
// output, so a refused input leaves it unchanged.
constexpr char kVertexMagic[4] = {'Z', 'V', 'S', 'H'};

// Builds the value byte by byte, lowest first, so neither the alignment of p nor the machine's
// byte order matters: 01 02 00 00 gives 0x201.
uint32_t Load32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
void Store32(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
  p[2] = uint8_t(v >> 16);
  p[3] = uint8_t(v >> 24);
}

// Shared by reader and writer, so the writer cannot produce a key that the reader would refuse. A
// skinned key uses only c and d, and its a and b must be zero.
bool KeyInRange(const VertexShaderFileKey& k) {
  if (k.kind == kVertexShaderKeyed) return k.a < 2 && k.b < 10 && k.c < 2 && k.d < 5;
  if (k.kind == kVertexShaderSkinned) return k.a == 0 && k.b == 0 && k.c < 2 && k.d < 5;
  return false;
}

// ---- Words of a text line ----

struct Words {
  // One more than the longest combiner statement, which has seven words.
  static constexpr int kMax = 8;
  // Points into the caller's text. The words have no terminator, so the length must go with them,
  // and the text must outlive them.
  const char* word[kMax];
  uint32_t length[kMax];
  int count = 0;
  bool overflow = false;
};

// Carriage return counts as space, so lines ending in CR LF split like those ending in LF.
bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r'; }

void SplitLine(const char* line, uint32_t size, Words* out) {
  out->count = 0;
  out->overflow = false;
  uint32_t i = 0;
  while (i < size) {
    while (i < size && IsSpace(line[i])) ++i;
    // Trailing space ends here and adds no empty word, so every stored word has at least one
    // character.
    if (i == size) break;
    const uint32_t start = i;
    while (i < size && !IsSpace(line[i])) ++i;
    // Raised only when a ninth word really begins; eight words followed by spaces still fit.
    if (out->count == Words::kMax) {
      out->overflow = true;
      return;
    }
    out->word[out->count] = line + start;
    out->length[out->count] = i - start;
    ++out->count;
  }
}

bool Is(const Words& w, int index, const char* text) {
  // The lengths are compared first, so "stage" does not match "stages" and memcmp stays inside the
  // word. An index past the last word is simply no match.
  return index < w.count && w.length[index] == std::strlen(text) &&
         std::memcmp(w.word[index], text, w.length[index]) == 0;
}

// A decimal number of one to three digits.
bool Number(const Words& w, int index, uint32_t* out) {
  // Three digits keep the value at 999 or below, so the sum cannot overflow.
  if (index >= w.count || w.length[index] == 0 || w.length[index] > 3) return false;
  uint32_t v = 0;
  for (uint32_t i = 0; i < w.length[index]; ++i) {
    const char c = w.word[index][i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + uint32_t(c - '0');
  }
  *out = v;
  return true;
}

// Calls each(line, size) for every line; false when any byte is not text.
template <typename Each>
bool ForEachLine(const char* text, uint32_t size, Each each) {
  uint32_t start = 0;
  // Runs one step past the last byte so that a final line without a newline is also handed over. A
  // text that ends in a newline gives one more, empty line, which counts as a comment.
  for (uint32_t i = 0; i <= size; ++i) {
    if (i < size && text[i] != '\n') {
      const unsigned char c = static_cast<unsigned char>(text[i]);
      // Accepts tab, carriage return and printable ASCII; any other byte, such as part of a UTF-8
      // sequence, ends the reading.
      if (c != '\t' && c != '\r' && (c < 0x20 || c > 0x7E)) return false;
      continue;
    }
    if (!each(text + start, i - start)) return false;
    start = i + 1;
  }
  return true;
}

// Looks at the first word only, so a mark later in the line does not start a comment. The count is
// tested first because an empty line has no word to look at.
bool IsComment(const Words& w) { return w.count == 0 || w.word[0][0] == '#' || w.word[0][0] == ';'; }

// ---- Combiner words ----

struct Name {
  const char* text;
  uint32_t value;
};

// Matched exactly and in lower case, through Lookup.
constexpr Name kOperations[] = {
    {"disable", Platform::kTopDisable},
    {"selectarg1", Platform::kTopSelectArg1},
    {"selectarg2", Platform::kTopSelectArg2},
    {"modulate", Platform::kTopModulate},
    {"modulate2x", Platform::kTopModulate2x},
    {"modulate4x", Platform::kTopModulate4x},
    {"add", Platform::kTopAdd},
    {"addsigned", Platform::kTopAddSigned},
    {"addsigned2x", Platform::kTopAddSigned2x},
    {"subtract", Platform::kTopSubtract},
    {"addsmooth", Platform::kTopAddSmooth},
    {"blenddiffusealpha", Platform::kTopBlendDiffuseAlpha},
    {"blendtexturealpha", Platform::kTopBlendTextureAlpha},
    {"blendfactoralpha", Platform::kTopBlendFactorAlpha},
    {"blendtexturealphapm", Platform::kTopBlendTextureAlphaPm},
    {"blendcurrentalpha", Platform::kTopBlendCurrentAlpha},
    {"premodulate", Platform::kTopPreModulate},
    {"modulatealphaaddcolor", Platform::kTopModulateAlphaAddColor},
    {"modulatecoloraddalpha", Platform::kTopModulateColorAddAlpha},
    {"modulateinvalphaaddcolor", Platform::kTopModulateInvAlphaAddColor},
    {"modulateinvcoloraddalpha", Platform::kTopModulateInvColorAddAlpha},
    {"bumpenvmap", Platform::kTopBumpEnvMap},
    {"bumpenvmapluminance", Platform::kTopBumpEnvMapLuminance},
    {"dotproduct3", Platform::kTopDotProduct3},
    {"multiplyadd", Platform::kTopMultiplyAdd},
    {"lerp", Platform::kTopLerp},
};

constexpr Name kArguments[] = {
    {"diffuse", Platform::kTaDiffuse}, {"current", Platform::kTaCurrent},   {"texture", Platform::kTaTexture},
    {"tfactor", Platform::kTaTFactor}, {"specular", Platform::kTaSpecular}, {"temp", Platform::kTaTemp},
};

template <size_t N>
bool Lookup(const Name (&names)[N], const char* word, uint32_t length, uint32_t* out) {
  for (const Name& n : names) {
    if (std::strlen(n.text) == length && std::memcmp(n.text, word, length) == 0) {
      *out = n.value;
      return true;
    }
  }
  return false;
}

// Strips the modifiers from both ends before the lookup: "1-texture.a" loses "1-" and sets
// complement, loses ".a" and sets alpha replicate, and leaves "texture". The caller must pass an
// index below the word count.
bool Argument(const Words& w, int index, uint32_t* out) {
  const char* word = w.word[index];
  uint32_t length = w.length[index];
  uint32_t modifiers = 0;
  // Needing more than two characters leaves at least one for the name, so a bare "1-" goes to the
  // lookup as it is and fails.
  if (length > 2 && word[0] == '1' && word[1] == '-') {
    modifiers |= Platform::kTaComplement;
    word += 2;
    length -= 2;
  }
  if (length > 2 && word[length - 2] == '.' && word[length - 1] == 'a') {
    modifiers |= Platform::kTaAlphaReplicate;
    length -= 2;
  }
  uint32_t value;
  if (!Lookup(kArguments, word, length, &value)) return false;
  *out = value | modifiers;
  return true;
}

bool CombinerStatement(const Words& w, Platform::PixelCombiner* combiner) {
  uint32_t stage;
  // The stage is checked before it indexes the stages, and the four-word minimum makes word 3
  // readable in everything below.
  if (!Is(w, 0, "stage") || !Number(w, 1, &stage) || stage >= Platform::kMaxTextureStages || w.count < 4) return false;
  Platform::PixelCombinerStage& s = combiner->stages[stage];
  if (Is(w, 2, "result")) {
    if (w.count != 4) return false;
    if (Is(w, 3, "current")) {
      s.resultArg = Platform::kTaCurrent;
    } else if (Is(w, 3, "temp")) {
      s.resultArg = Platform::kTaTemp;
    } else {
      return false;
    }
    return true;
  }
  const bool colour = Is(w, 2, "colour");
  if (!colour && !Is(w, 2, "alpha")) return false;
  // Four leading words and at most three arguments, which is what args can hold.
  if (w.count > 7) return false;
  uint32_t op, args[3];
  if (!Lookup(kOperations, w.word[3], w.length[3], &op)) return false;
  // The order in the text is argument 1, argument 2, then argument 0. In "stage 0 colour lerp
  // texture diffuse tfactor" the last word therefore goes to colorArg0.
  uint32_t* const target[3] = {colour ? &s.colorArg1 : &s.alphaArg1, colour ? &s.colorArg2 : &s.alphaArg2,
                               colour ? &s.colorArg0 : &s.alphaArg0};
  // All arguments are parsed before any field is stored, so a bad word cannot leave a stage half
  // changed.
  for (int i = 0; i < w.count - 4; ++i)
    if (!Argument(w, 4 + i, &args[i])) return false;
  (colour ? s.colorOp : s.alphaOp) = op;
  // Arguments that are not given keep what the combiner already held, from its defaults or from an
  // earlier line for the same stage.
  for (int i = 0; i < w.count - 4; ++i) *target[i] = args[i];
  return true;
}

}  // namespace

bool ReadVertexShaderFile(const void* bytes, uint32_t size, VertexShaderFileKey* out) {
  // The exact size is required up front, so the fixed offsets below need no further checks.
  if (!bytes || size != kVertexShaderFileBytes || !out) return false;
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  if (std::memcmp(p, kVertexMagic, 4) != 0 || Load32(p + 4) != kVertexShaderFileVersion) return false;
  const VertexShaderFileKey key{Load32(p + 8), Load32(p + 12), Load32(p + 16), Load32(p + 20), Load32(p + 24)};
  if (!KeyInRange(key)) return false;
  *out = key;
  return true;
}

bool WriteVertexShaderFile(const VertexShaderFileKey& key, uint8_t out[kVertexShaderFileBytes]) {
  // The key is checked before the first byte is written, so out never holds a partial file.
  if (!out || !KeyInRange(key)) return false;
  std::memcpy(out, kVertexMagic, 4);
  Store32(out + 4, kVertexShaderFileVersion);
  Store32(out + 8, key.kind);
  Store32(out + 12, key.a);
  Store32(out + 16, key.b);
  Store32(out + 20, key.c);
  Store32(out + 24, key.d);
  return true;
}

bool ReadPixelShaderFile(const void* bytes, uint32_t size, Platform::PixelCombiner* out) {
  if (!bytes || !out || size == 0 || size > kMaxPixelShaderFileBytes) return false;
  // Starts from the structure's defaults; stages the text does not mention keep them.
  Platform::PixelCombiner combiner;
  bool header = false;
  Words words;
  const bool ok = ForEachLine(static_cast<const char*>(bytes), size, [&](const char* line, uint32_t length) {
    SplitLine(line, length, &words);
    if (words.overflow) return false;
    if (IsComment(words)) return true;
    if (!header) {
      uint32_t version;
      // The first line that is not a comment must be "combiner 1". Anything else there ends the
      // reading, so no statement is accepted before the header.
      header = Is(words, 0, "combiner") && words.count == 2 && Number(words, 1, &version) && version == 1;
      return header;
    }
    return CombinerStatement(words, &combiner);
  });
  // The header test also refuses a text made only of comments and empty lines, for which the loop
  // itself succeeds.
  if (!ok || !header) return false;
  *out = combiner;
  return true;
}

bool AssembleVertexShaderText(const char* text, uint32_t size, uint32_t flags, uint8_t out[kVertexShaderFileBytes]) {
  (void)flags;
  if (!text || !out) return false;
  VertexShaderFileKey key{};
  int keys = 0;
  Words words;
  // Instruction lines are not checked: only the key line counts, so the text
  // may hold any bytes elsewhere.
  uint32_t start = 0;
  for (uint32_t i = 0; i <= size; ++i) {
    if (i < size && text[i] != '\n') continue;
    SplitLine(text + start, i - start, &words);
    start = i + 1;
    // Instruction lines may have more than eight words; they are passed over here, not refused.
    if (words.overflow || IsComment(words)) continue;
    // "key 1 4 0 2" gives a = 1, b = 4, c = 0 and d = 2. With another number of words the line is
    // ignored like an instruction.
    if (Is(words, 0, "key") && words.count == 5) {
      key.kind = kVertexShaderKeyed;
      if (!Number(words, 1, &key.a) || !Number(words, 2, &key.b) || !Number(words, 3, &key.c) ||
          !Number(words, 4, &key.d))
        return false;
      ++keys;
    } else if (Is(words, 0, "skinned") && words.count == 3) {
      // Resets the whole key, since the line gives only c and d and the range check wants a and b
      // at zero.
      key = VertexShaderFileKey{kVertexShaderSkinned, 0, 0, 0, 0};
      if (!Number(words, 1, &key.c) || !Number(words, 2, &key.d)) return false;
      ++keys;
    }
  }
  // Exactly one key line is needed: with none or two, nothing is written. The ranges are left to
  // WriteVertexShaderFile, so "key 1 10 0 2" parses but fails there.
  return keys == 1 && WriteVertexShaderFile(key, out);
}
