// The vertex shaders: key indices, the used list read field by field (a list
// written here byte by byte), which shaders load, selection and its device
// writes, selectors out of range, refused shader files, the compiled-file
// and combiner-text readers, the LIGHT_CONST rewrite, assembling and the
// recording tools.
#include "render/shader/VertexShaderManager.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "Kiln/Checksum.h"
#include "core/shell/Shell.h"
#include "render/shader/ShaderFiles.h"
#include "render/shader/VertexPrograms.h"
#include "support/DebugCapture.h"
#include "tests/render/ViewTestSupport.h"

namespace rendertest {
namespace {

using namespace Platform;
using VertexPrograms::KeyIndex;

// Field names are stored in the list as hashes, so this has to match what the reader computes:
// CRC-32 over the characters without the terminator, seeded with 0xFFFFFFFF.
uint32_t NameKey(const char* name) { return Crc32(name, std::strlen(name), 0xFFFFFFFFu); }

// The list file: keyed binary form, "Used" fields in file order (D, C, B
// outermost to A innermost), then "UsedAnim" (C, then D).
Bytes UsedList(std::initializer_list<uint32_t> usedFields, std::initializer_list<uint32_t> animFields) {
  // Builds a list independently of the manager's own writer, so the same bytes can check both
  // reading and writing. Each field is a pair of words, the hashed name and then 0 or 1. The 200
  // "Used" and 10 "UsedAnim" pairs are told apart by position alone, so their order is part of the
  // format.
  Bytes b;
  Put32(b, 2u << 16 | 0x40);
  Put32(b, 0xCDAB0DF0u);
  Put32(b, NameKey("Root"));
  Put32(b, NameKey("FileVersion"));
  Put32(b, FloatBits(1.0f));
  // The arguments are field positions in the file, not key indices. Position 1, for example, is
  // the key with A = 1, whose index is 100. A position past the loop's end is dropped without
  // notice.
  for (uint32_t f = 0; f < 200; ++f) {
    Put32(b, NameKey("Used"));
    Put32(b, std::count(usedFields.begin(), usedFields.end(), f) ? 1 : 0);
  }
  for (uint32_t f = 0; f < 10; ++f) {
    Put32(b, NameKey("UsedAnim"));
    Put32(b, std::count(animFields.begin(), animFields.end(), f) ? 1 : 0);
  }
  Put32(b, 0xBADCADDEu);
  return b;
}

// For a skinned shader, c takes the number after D in the file name and d the number after P, so
// VSA_P2D1 is made with c = 1 and d = 2.
Bytes ShaderFile(uint32_t kind, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  uint8_t bytes[kVertexShaderFileBytes];
  EXPECT_TRUE(WriteVertexShaderFile(VertexShaderFileKey{kind, a, b, c, d}, bytes));
  return Bytes(bytes, bytes + sizeof bytes);
}

class VertexShaderTest : public ShaderRendererTest {
 protected:
  void SetUp() override {
    ContentFixture::SetUp();  // no game shaders: each test puts its own
  }
  void TearDown() override {
    ResetCommandLineState();
    ShaderRendererTest::TearDown();
  }
  // The name is the four selector digits run together, VS1000 for 1, 0, 0, 0. That is unambiguous
  // because B stops at 9. The same key goes inside the file, which the loader compares with the
  // name it asked for. Call this before Start, which does the loading.
  void PutKey(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    Put("VertexShader/Assembled/VS" + std::to_string(a) + std::to_string(b) + std::to_string(c) + std::to_string(d),
        ShaderFile(kVertexShaderKeyed, a, b, c, d));
  }
  // Sets the four selectors and nothing more. The device changes when one of the Set...Shader
  // calls follows, so the tests pair the two.
  void Select(uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
    VertexShaderManager::SetScreenSpace(a);
    VertexShaderManager::SetTextureMode(b);
    VertexShaderManager::SetSunSelector(c);
    VertexShaderManager::SetLightCountSelector(d);
  }
};

TEST_F(VertexShaderTest, ListedKeysLoadAndNoOthers) {
  // A * 100 + B * 10 + C * 5 + D fits both values: 100, and 90 + 5 + 4 = 99. With ranges of 2, 10,
  // 2 and 5 the indices fill 0 to 199.
  static_assert(KeyIndex(1, 0, 0, 0) == 100 && KeyIndex(0, 9, 1, 4) == 99);
  // Field f holds A = f % 2, B = f / 2 % 10, C = f / 20 % 2, D = f / 40.
  Put("VertexShader/VertexShader.xml", UsedList({1, 198}, {7}));
  // Field 1 gives A = 1 and the rest 0, index 100. Field 198 gives A = 0, B = 99 % 10 = 9, C = 9 %
  // 2 = 1 and D = 4, index 99. In the skinned list D runs innermost over five values, so field 7
  // is C = 1, D = 2.
  PutKey(1, 0, 0, 0);
  PutKey(0, 9, 1, 4);
  Put("VertexShader/Assembled/VSA_P2D1", ShaderFile(kVertexShaderSkinned, 0, 0, 1, 2));
  Start();
  for (uint32_t k = 0; k < 200; ++k) {
    const bool listed = k == 100 || k == 99;
    EXPECT_EQ(VertexShaderManager::GetUsedFlag(k), listed ? 1 : 0) << k;
    EXPECT_EQ(VertexShaderManager::GetImmediateHandle(k) != 0, listed) << k;
    EXPECT_EQ(VertexShaderManager::GetMeshHandle(k) != 0, listed) << k;
  }
  EXPECT_NE(VertexShaderManager::GetImmediateHandle(100), VertexShaderManager::GetMeshHandle(100));
  // Skinned handles are indexed the other way round from the file's fields, as C + 2 * D. C = 1
  // and D = 2 land at 5, although the list field was 7.
  for (uint32_t s = 0; s < 10; ++s) EXPECT_EQ(VertexShaderManager::GetSkinnedHandle(s) != 0, s == 1 + 2 * 2) << s;
  // The fixed constants.
  EXPECT_EQ(Constant(189, 3), 4.0f);
  EXPECT_EQ(Constant(190, 1), 0.25f);
  EXPECT_EQ(Constant(191, 2), 16.0f);

  // Release takes every shader back.
  VertexShaderManager::Release();
  EXPECT_EQ(VertexShaderManager::GetImmediateHandle(100), 0u);
  EXPECT_EQ(VertexShaderManager::GetSkinnedHandle(5), 0u);
}

TEST_F(VertexShaderTest, SelectionWritesTheDeviceOnlyOnAChange) {
  Put("VertexShader/VertexShader.xml", UsedList({1}, {}));
  PutKey(1, 0, 0, 0);
  Start();
  // Logging starts after Start so that calls made while loading don't enter the counts below.
  device->EnableCallLog(64);
  Select(1, 0, 0, 0);
  VertexShaderManager::SetImmediateShader();
  VertexShaderManager::SetImmediateShader();
  EXPECT_EQ(device->CountCalls(DeviceCall::SetVertexShader), 1u);
  EXPECT_EQ(device->GetVertexShader(), VertexShaderManager::GetImmediateHandle(100));
  // The mesh entry of the same key is another entry.
  VertexShaderManager::SetMeshShader();
  // The second write shows that the cached selection tells the mesh entry from the immediate one,
  // even though both belong to key 100.
  EXPECT_EQ(device->CountCalls(DeviceCall::SetVertexShader), 2u);
  EXPECT_EQ(device->GetVertexShader(), VertexShaderManager::GetMeshHandle(100));

  // A key that was not loaded selects no shader, without a message.
  DebugCapture capture;
  // Key 30 is in range but not in the list, so its handle is 0. That 0 must reach the device, or
  // the shader selected before would stay in force.
  Select(0, 3, 0, 0);
  VertexShaderManager::SetImmediateShader();
  EXPECT_EQ(device->GetVertexShader(), 0u);
  // Selectors out of range select nothing and read no table.
  struct Keys {
    uint32_t a, b, c, d;
  };
  // The first four cases put one selector just past its last value, and ~0u covers a huge one. B =
  // 10 matters most: without a range check it would give index 100, the very shader that is
  // loaded. A = 2 would give 200, past the table.
  for (const Keys& k : {Keys{2, 0, 0, 0}, Keys{0, 10, 0, 0}, Keys{0, 0, 2, 0}, Keys{0, 0, 0, 5}, Keys{~0u, 0, 0, 0}}) {
    // Puts a real shader on the device first. Otherwise the 0 left by the previous case would let
    // the check below pass even if the bad selectors had been ignored.
    Select(1, 0, 0, 0);
    VertexShaderManager::SetImmediateShader();
    Select(k.a, k.b, k.c, k.d);
    VertexShaderManager::SetImmediateShader();
    EXPECT_EQ(device->GetVertexShader(), 0u);
    // The mesh and skinned paths are run with the same bad selectors, but their outcome is checked
    // just by the empty debug text after the loop.
    VertexShaderManager::SetMeshShader();
    VertexShaderManager::SetSkinnedShader();
  }
  EXPECT_EQ(capture.Text(), "");
  // The selectors are held by the manager rather than the fixture, so they are put back to 0 to
  // keep the last bad key out of later tests.
  Select(0, 0, 0, 0);
}

TEST_F(VertexShaderTest, FilesThatAreNotTheirKeysShaderAreRefused) {
  // Fields 0 to 3 are the keys 0000, 1000, 0100 and 1100 in that order. With the four of them
  // listed, a zero handle below comes from the file and not from the list.
  Put("VertexShader/VertexShader.xml", UsedList({0, 1, 2, 3}, {}));
  Put("VertexShader/Assembled/VS0000", ShaderFile(kVertexShaderKeyed, 0, 0, 0, 0));
  Put("VertexShader/Assembled/VS1000", ShaderFile(kVertexShaderKeyed, 0, 0, 0, 0));  // another key's
  // The content is right for its key and just one byte is cut off, so the length alone makes it
  // unacceptable.
  Bytes shortFile = ShaderFile(kVertexShaderKeyed, 0, 1, 0, 0);
  shortFile.pop_back();
  Put("VertexShader/Assembled/VS0100", shortFile);
  // VS1100 is missing: silently not loaded.
  DebugCapture capture;
  Start();
  EXPECT_NE(VertexShaderManager::GetImmediateHandle(KeyIndex(0, 0, 0, 0)), 0u);
  EXPECT_EQ(VertexShaderManager::GetImmediateHandle(KeyIndex(1, 0, 0, 0)), 0u);
  EXPECT_EQ(VertexShaderManager::GetImmediateHandle(KeyIndex(0, 1, 0, 0)), 0u);
  EXPECT_EQ(VertexShaderManager::GetImmediateHandle(KeyIndex(1, 1, 0, 0)), 0u);
  // Two reports are expected, for the file with another key and for the short one. A third would
  // mean that the missing VS1100 was reported too.
  size_t reports = 0;
  for (size_t at = capture.Text().find("Can't create vertex shader!"); at != std::string::npos;
       at = capture.Text().find("Can't create vertex shader!", at + 1))
    ++reports;
  EXPECT_EQ(reports, 2u);
}

TEST_F(VertexShaderTest, UnreadableListLoadsNothing) {
  // Three bytes don't even fill the first word of the list. VS0000 is present and valid, so the
  // zero handles show that nothing is loaded without a readable list.
  Put("VertexShader/VertexShader.xml", Bytes{1, 2, 3});
  PutKey(0, 0, 0, 0);
  Start();
  for (uint32_t k = 0; k < 200; ++k) ASSERT_EQ(VertexShaderManager::GetImmediateHandle(k), 0u);
}

TEST(VertexShaderFile, ReaderRefusesEverythingElse) {
  uint8_t good[kVertexShaderFileBytes];
  // The selectors are at their upper limits, so adding one to any of them leaves the range. The
  // spoiled values below rely on that.
  ASSERT_TRUE(WriteVertexShaderFile(VertexShaderFileKey{kVertexShaderKeyed, 1, 9, 1, 4}, good));
  VertexShaderFileKey key{};
  ASSERT_TRUE(ReadVertexShaderFile(good, sizeof good, &key));
  EXPECT_EQ(key.a, 1u);
  EXPECT_EQ(key.b, 9u);
  EXPECT_EQ(key.d, 4u);
  struct Spoil {
    const char* name;
    uint32_t offset;
    uint8_t value;
  };
  // The fields are 32-bit words, which puts magic at 0, version at 4, kind at 8 and A to D at 12
  // to 24. Byte 27 is the top byte of D and turns 4 into 0x01000004, which a reader looking at the
  // low byte alone would accept.
  const Spoil spoils[] = {{"magic", 0, 'X'},         {"version", 4, 2},          {"kind", 8, 2},
                          {"A out of range", 12, 2}, {"B out of range", 16, 10}, {"C out of range", 20, 2},
                          {"D out of range", 24, 5}, {"high byte of D", 27, 1}};
  for (const Spoil& s : spoils) {
    uint8_t bytes[kVertexShaderFileBytes];
    // Starting from a fresh copy keeps exactly one byte wrong in each case, so a refusal can be
    // put down to the named field.
    std::memcpy(bytes, good, sizeof bytes);
    bytes[s.offset] = s.value;
    EXPECT_FALSE(ReadVertexShaderFile(bytes, sizeof bytes, &key)) << s.name;
  }
  EXPECT_FALSE(ReadVertexShaderFile(good, sizeof good - 1, &key));
  EXPECT_FALSE(ReadVertexShaderFile(nullptr, sizeof good, &key));
  uint8_t skinned[kVertexShaderFileBytes];
  // A and B have no meaning for a skinned shader and must be 0. The writer refuses the key rather
  // than dropping the value, while C and D may go up to 1 and 4 as in a keyed file.
  EXPECT_FALSE(WriteVertexShaderFile(VertexShaderFileKey{kVertexShaderSkinned, 1, 0, 0, 0}, skinned));
  EXPECT_TRUE(WriteVertexShaderFile(VertexShaderFileKey{kVertexShaderSkinned, 0, 0, 1, 4}, skinned));
}

TEST(PixelShaderFile, CombinerTexts) {
  // Mixes both line endings, a blank line and both comment signs, with one comment standing before
  // the header. The header must therefore be the first meaningful line, not the first line.
  const std::string text =
      "# a comment\r\ncombiner 1\r\n\r\n; another\nstage 0 colour modulate texture diffuse\n"
      "stage 0 alpha selectarg1 1-texture.a\nstage 1 colour lerp current temp diffuse\nstage 1 result temp\n";
  PixelCombiner combiner;
  ASSERT_TRUE(ReadPixelShaderFile(text.data(), uint32_t(text.size()), &combiner));
  EXPECT_EQ(combiner.stages[0].colorOp, kTopModulate);
  EXPECT_EQ(combiner.stages[0].colorArg1, kTaTexture);
  EXPECT_EQ(combiner.stages[0].colorArg2, kTaDiffuse);
  EXPECT_EQ(combiner.stages[0].alphaOp, kTopSelectArg1);
  // The prefix "1-" and the suffix ".a" are modifiers, added as flag bits to the argument they
  // surround.
  EXPECT_EQ(combiner.stages[0].alphaArg1, kTaTexture | kTaComplement | kTaAlphaReplicate);
  EXPECT_EQ(combiner.stages[1].colorOp, kTopLerp);
  // The third argument goes to colorArg0, not to a slot after colorArg2. The first two fill
  // colorArg1 and colorArg2, as stage 0 shows.
  EXPECT_EQ(combiner.stages[1].colorArg0, kTaDiffuse);
  EXPECT_EQ(combiner.stages[1].resultArg, kTaTemp);
  // A stage the text doesn't mention comes out disabled, so the combining ends after stage 1.
  EXPECT_EQ(combiner.stages[2].colorOp, kTopDisable);

  // Valid stages are 0 to 3, and an operation takes at most three arguments. The line with four
  // known arguments is refused for their number alone.
  const char* refused[] = {
      "",
      "stage 0 colour modulate texture diffuse\n",           // no header
      "combiner 2\n",                                        // unknown version
      "combiner 1\nstage 0 colour modulat texture\n",        // unknown operation
      "combiner 1\nstage 0 colour modulate textures\n",      // unknown argument
      "combiner 1\nstage 4 colour modulate\n",               // no such stage
      "combiner 1\nstage 0 colour\n",                        // no operation
      "combiner 1\nstage 0 result later\n",                  // unknown result
      "combiner 1\nstage 0 colour add a b c d e f g h i\n",  // too many words
      "combiner 1\nstage 0 colour add texture current diffuse current\n",
      "combiner 1\nstage 0 colour add texture \x01\n",  // not text
      "combiner 1\nstage -1 colour add\n",
  };
  for (const char* r : refused) {
    PixelCombiner out;
    // 99 is a marker that no text here produces. Finding it afterwards proves that a refused text
    // leaves the caller's combiner untouched, even when the fault comes after a good header.
    out.stages[0].colorOp = 99;
    EXPECT_FALSE(ReadPixelShaderFile(r, uint32_t(std::strlen(r)), &out)) << r;
    EXPECT_EQ(out.stages[0].colorOp, 99u) << r;
  }
  // Both bytes have the high bit set, so they are negative where char is signed. The reader has to
  // refuse them as it does control characters.
  const std::string high = "combiner 1\n\xC3\xA9\n";
  EXPECT_FALSE(ReadPixelShaderFile(high.data(), uint32_t(high.size()), &combiner));
}

TEST(VertexShaderTools, LightConstantsRewrittenInPlace) {
  // The replacement is padded with blanks on the left to the same 12 characters, so the text never
  // moves or grows. The register is 26 + 3 * last argument + digit: with 1, digit 2 gives c31 and
  // digit 0 gives c29. A name without a digit stays as it is.
  char text[] = "mul r0, LIGHT_CONST2, v0\nadd r1, LIGHT_CONST0, LIGHT_CONSTx\n";
  VertexShaderManager::RewriteLightConstants(text, uint32_t(std::strlen(text)), 1);
  EXPECT_STREQ(text, "mul r0,          c31, v0\nadd r1,          c29, LIGHT_CONSTx\n");
  // The name ends exactly at the given size and must still be rewritten. The register is 26 + 3 *
  // 3 + 9 = 44.
  char last[] = "LIGHT_CONST9";
  VertexShaderManager::RewriteLightConstants(last, 12, 3);
  EXPECT_STREQ(last, "         c44");
  char cut[] = "LIGHT_CONST9";
  VertexShaderManager::RewriteLightConstants(cut, 11, 0);  // the digit lies past the size
  EXPECT_STREQ(cut, "LIGHT_CONST9");
}

TEST(VertexShaderTools, AssemblerNeedsExactlyOneKey) {
  uint8_t out[kVertexShaderFileBytes];
  const char* none = "vs.1.1\nmov oPos, v0\n";
  EXPECT_FALSE(AssembleVertexShaderText(none, uint32_t(std::strlen(none)), 0, out));
  const char* two = "key 0 0 0 0\nkey 1 0 0 0\n";
  EXPECT_FALSE(AssembleVertexShaderText(two, uint32_t(std::strlen(two)), 0, out));
  const char* wide = "key 0 10 0 0\n";
  EXPECT_FALSE(AssembleVertexShaderText(wide, uint32_t(std::strlen(wide)), 0, out));
  // The key line may be indented and may follow comments and shader code.
  const char* one = "; comment\nvs.1.1\n  key 1 2 1 3\nmov oPos, v0\n";
  ASSERT_TRUE(AssembleVertexShaderText(one, uint32_t(std::strlen(one)), 0x20000, out));
  VertexShaderFileKey key{};
  ASSERT_TRUE(ReadVertexShaderFile(out, sizeof out, &key));
  EXPECT_EQ(key.b, 2u);
  EXPECT_EQ(key.d, 3u);
}

TEST_F(VertexShaderTest, AssembledShadersAreWrittenAndCreated) {
  Start();
  const char* fragments[] = {"vs.1.1\nkey 0 7 1 2\n", "mul r0, LIGHT_CONST0, v0\n", "mad r1, LIGHT_CONST2, r0\n"};
  const uint32_t sizes[] = {uint32_t(std::strlen(fragments[0])), uint32_t(std::strlen(fragments[1])),
                            uint32_t(std::strlen(fragments[2]))};
  const uint32_t list[] = {0, 1, 2};
  uint32_t immediate = 0, mesh = 0;
  // The list holds indices into the fragments, which are joined in that order. The four last
  // arguments name the key wanted and must agree with the "key" line in the joined text. They also
  // give the file name, VS0712.
  EXPECT_EQ(VertexShaderManager::AssembleShader(fragments, sizes, list, 3, 1, 2, &immediate, &mesh, 0, 7, 1, 2), 1);
  EXPECT_NE(immediate, 0u);
  EXPECT_NE(mesh, 0u);
  EXPECT_EQ(Slurp("VertexShader/Assembled/VS0712"), ShaderFile(kVertexShaderKeyed, 0, 7, 1, 2));
  // A text whose key is not the one asked for is not assembled.
  DebugCapture capture;
  EXPECT_EQ(VertexShaderManager::AssembleShader(fragments, sizes, list, 3, 1, 2, &immediate, &mesh, 0, 7, 1, 3), 0);
  EXPECT_TRUE(capture.Contains("Can't assemble vertex shader code!"));
  // More fragments than the table holds: reported, the first 32 used.
  std::vector<uint32_t> many(40, 1);
  many[0] = 0;
  EXPECT_EQ(VertexShaderManager::AssembleShader(fragments, sizes, many.data(), 40, 1, 0, &immediate, &mesh, 0, 7, 1, 2),
            1);
  EXPECT_TRUE(capture.Contains("Too many files for vertex shader load!"));

  uint32_t skinned = 0;
  // The number after P comes first here and the one after D second. LoadAndRecordSkinned takes
  // them the other way round: its (0, 4) means VSA_P4D0.
  EXPECT_EQ(VertexShaderManager::AssembleSkinnedShader(&skinned, 3, 1), 1);
  EXPECT_NE(skinned, 0u);
  EXPECT_EQ(Slurp("VertexShader/Assembled/VSA_P3D1"), ShaderFile(kVertexShaderSkinned, 0, 0, 1, 3));
  for (uint32_t h : {immediate, mesh, skinned}) device->DeleteVertexShader(h);
}

TEST_F(VertexShaderTest, RecordingWritesTheListOnlyWithADevelopmentHost) {
  PutKey(1, 0, 0, 0);
  Put("VertexShader/Assembled/VSA_P4D0", ShaderFile(kVertexShaderSkinned, 0, 0, 0, 4));
  Start();
  ASSERT_EQ(ConsoleKind, kConsoleRetail);
  // On a retail console the shader is still loaded and its flag set in memory. The return value of
  // 0 goes with the list not being written.
  EXPECT_EQ(VertexShaderManager::LoadAndRecord(1, 0, 0, 0), 0);
  EXPECT_NE(VertexShaderManager::GetImmediateHandle(100), 0u);
  EXPECT_EQ(VertexShaderManager::GetUsedFlag(100), 1);
  EXPECT_FALSE(fs::exists(mTop / "VertexShader" / "VertexShader.xml"));

  ConsoleKind = kConsoleDevKit;
  // Writes the whole set of flags, including the one set earlier under the retail kind. That is
  // why the file must hold field 1 as well as skinned field 4.
  VertexShaderManager::LoadAndRecordSkinned(0, 4);
  ASSERT_TRUE(fs::exists(mTop / "VertexShader" / "VertexShader.xml"));
  // The list written reads back with both flags.
  EXPECT_EQ(Slurp("VertexShader/VertexShader.xml"), UsedList({1}, {4}));
  // A second Init loads from the list just written. Skinned field 4 is C = 0, D = 4, so its handle
  // is found at 0 + 2 * 4 = 8.
  VertexShaderManager::Init(device);
  EXPECT_NE(VertexShaderManager::GetImmediateHandle(100), 0u);
  EXPECT_NE(VertexShaderManager::GetSkinnedHandle(8), 0u);
}

}  // namespace
}  // namespace rendertest
