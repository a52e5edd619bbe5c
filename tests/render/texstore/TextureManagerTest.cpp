// Search paths and the texture manager: counted sharing by file name and
// key, private copies, "GEN_" names, the placeholder, the usage report, the
// debug view and the fixed capacities.
#include "render/texstore/cTextureManager.h"

#include "render/device/Device.h"
#include "render/image/Image.h"
#include "render/texstore/SearchPathList.h"
#include "support/DebugCapture.h"
#include "tests/render/RenderTestSupport.h"

namespace rendertest {
namespace {

// A solid w x h ARGB8888 texture.
Bytes SolidBog(uint32_t colour, uint32_t w = 2, uint32_t h = 2) {
  // One 32-bit word per pixel and a single level. The 32 given to MakeBog is the format word that
  // GetImageFormat later returns for these textures.
  Bytes payload;
  for (uint32_t i = 0; i < w * h; ++i) Put32(payload, colour);
  return MakeBog(32, w, h, 1, payload);
}

class SearchPathListTest : public ContentFixture {};

TEST_F(SearchPathListTest, AddsWithCaseAndRemovesWithout) {
  SearchPathList list;
  list.AddPath("Data");
  list.AddPath("Data");
  // Two adds made the count 2. Removing ignores case, so "DATA" lowers it to 1 and the slot keeps
  // its path.
  list.RemovePath("DATA");
  EXPECT_STREQ(list.GetPath(0), "Data");
  EXPECT_EQ(list.GetReferences(0), 1);
  list.AddPath("data");  // another slot: adding compares with case
  EXPECT_EQ(list.GetReferences(1), 1);
  // Both slots stand at 1 and match without case, so one call takes both to 0. A slot whose count
  // reaches 0 is empty again and gives a null path.
  list.RemovePath("DaTa");  // lowers both
  EXPECT_EQ(list.GetPath(0), nullptr);
  EXPECT_EQ(list.GetPath(1), nullptr);
}

TEST_F(SearchPathListTest, TheFortyNinthPathIsRefused) {
  SearchPathList list;
  // Different names are needed here, since a repeated one would raise a count instead of taking a
  // slot.
  for (int i = 0; i < SearchPathList::kSlotCount; ++i) list.AddPath(("p" + std::to_string(i)).c_str());
  DebugCapture capture;
  list.AddPath("one too many");
  EXPECT_TRUE(capture.Contains("OY - you are trying to add too many search paths!"));
  for (int i = 0; i < SearchPathList::kSlotCount; ++i) {
    EXPECT_EQ(list.GetPath(i), "p" + std::to_string(i));
    EXPECT_EQ(list.GetReferences(i), 1);
  }
  // A full list refuses new paths but not known ones, so the search for an existing slot has to
  // come before the check for a free one.
  list.AddPath("p7");  // an existing path still counts up
  EXPECT_EQ(list.GetReferences(7), 2);
}

TEST_F(SearchPathListTest, FindsBareNamesAlongTheSlotsAndPathsAsTheyStand) {
  Put("Second/tex.bog", Bytes{1});
  Put("Third/tex.bog", Bytes{1});
  Put("root.bog", Bytes{1});
  SearchPathList list;
  list.SetDefaultExtension(".bog");
  list.AddPath("First");
  list.AddPath("Second");
  // "First" holds no such file and is passed over. "Third" has one too, but the earlier slot wins.
  // The default extension is used for looking on disk and is returned just when the last argument
  // asks for it.
  list.AddPath("Third");
  list.AddPath("");
  char out[SearchPathList::kPathBytes];
  EXPECT_STREQ(list.FindFile("tex", out, sizeof out, false), "Second\\tex");
  EXPECT_STREQ(list.FindFile("tex", out, sizeof out, true), "Second\\tex.bog");
  EXPECT_STREQ(list.FindFile("root", out, sizeof out, false), "root");  // the empty slot adds no separator
  EXPECT_EQ(list.FindFile("none", out, sizeof out, false), nullptr);
  // After a failed search the buffer holds the bare name as it was given, without a directory or
  // extension.
  EXPECT_STREQ(out, "none");
  // A name with a directory is taken as it stands.
  EXPECT_STREQ(list.FindFile("Third/tex", out, sizeof out, false), "Third/tex");
  // A name with a directory isn't tried along the slots. On failure the buffer keeps the name with
  // its extension, unlike the bare name above.
  EXPECT_EQ(list.FindFile("First/tex", out, sizeof out, false), nullptr);
  EXPECT_STREQ(out, "First/tex.bog");
}

TEST_F(SearchPathListTest, FindFileNeverWritesPastItsBuffer) {
  Put("Dir/a.bog", Bytes{1});
  SearchPathList list;
  list.SetDefaultExtension(".bog");
  list.AddPath("Dir");
  // The candidate "Dir\a.bog" needs 10 bytes with its terminator.
  char out[10];
  // The result "Dir\a" is shorter, but the buffer must hold the full candidate with its extension,
  // because that is what is looked up.
  EXPECT_STREQ(list.FindFile("a", out, 10, false), "Dir\\a");
  char tight[9] = "########";
  // One byte less and the candidate no longer fits, so the slot is skipped although the file
  // exists. The bare name still fits and is left behind.
  EXPECT_EQ(list.FindFile("a", tight, 9, false), nullptr);
  EXPECT_STREQ(tight, "a");
  // "Dir/a.bog" also needs 10 bytes. Here there is no shorter form to fall back on, so the buffer
  // is left empty and terminated rather than holding a cut path.
  EXPECT_EQ(list.FindFile("Dir/a", tight, 9, false), nullptr);
  EXPECT_STREQ(tight, "");
  const std::string longName(300, 'n');
  char big[SearchPathList::kPathBytes];
  EXPECT_EQ(list.FindFile(longName.c_str(), big, sizeof big, false), nullptr);
  EXPECT_STREQ(big, "");
}

class TextureManagerTest : public RendererFixture {
 protected:
  // Set in the constructor because it has to be in place before the SetUp of the base fixture
  // runs.
  TextureManagerTest() { mWithShaders = true; }
  void SetUp() override {
    RendererFixture::SetUp();
    // The placeholder is 4 x 4 while SolidBog makes 2 x 2 by default, so a width of 4 tells a test
    // that it got the placeholder.
    Put("Init/Missing.bog", SolidBog(0xFFFF00FFu, 4, 4));
    manager.GetSearchPaths().Clear();
    // With "." as the sole path, bare names are found in the content folder and come back as
    // ".\name.bog", the form the report and the debug view show.
    manager.GetSearchPaths().AddPath(".");
  }
  // The manager deletes no texture on its own: every test lets go of all.
  void TearDown() override {
    // FreeTexture gives back one reference at a time, so the inner loop repeats until the entry is
    // gone. First is then asked again, since the list has changed. This runs before the renderer
    // is torn down.
    while (cTexture* t = manager.First())
      while (manager.FindEntryInfo(t)) manager.FreeTexture(t);
    RendererFixture::TearDown();
  }
  // Returns -99 for a texture without an entry, a value no check expects, so a lost entry can't
  // pass for a count of 0.
  int32_t Count(cTexture* t) const {
    const TextureEntry* e = manager.FindEntryInfo(t);
    return e ? e->mReferences : -99;
  }
  cTextureManager manager;
};

TEST_F(TextureManagerTest, SharedTexturesAreCountedAndReleasedByTheirLastHolder) {
  Put("Tex/stone.bog", SolidBog(0xFF808080u));
  cTexture* a = manager.LoadTexture("Tex/stone", kImageFormatAuto, 1, 0, 5);
  // The other separator must lead to the same entry, because the directory plays no part in the
  // match. The last argument is the key, and it has to be equal for sharing.
  cTexture* b = manager.LoadTexture("Tex\\stone", kImageFormatAuto, 1, 0, 5);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Count(a), 2);
  EXPECT_EQ(a->GetWidth(), 2u);
  EXPECT_NE(manager.LoadTexture("Tex/stone", kImageFormatAuto, 1, 0, 6), a);  // another key
  EXPECT_TRUE(manager.FreeTexture(a));
  EXPECT_EQ(Count(a), 1);
  EXPECT_TRUE(manager.FreeTexture(a));
  EXPECT_EQ(manager.FindEntryInfo(a), nullptr);
  // The texture has been released by now, so the manager must answer false from its entries
  // without touching the object. A null pointer is answered the same way.
  EXPECT_FALSE(manager.FreeTexture(a));
  EXPECT_FALSE(manager.FreeTexture(nullptr));
}

TEST_F(TextureManagerTest, SharingIsBlindToDirectoriesAndCase) {
  Put("One/rock.bog", SolidBog(0xFF111111u));
  Put("Two/ROCK.bog", SolidBog(0xFF222222u));
  cTexture* a = manager.LoadTexture("One/rock", kImageFormatAuto, 1, 0, -1);
  // The second file is never used: the request matches the entry "rock" by bare name and gets the
  // texture loaded from "One". Two different pictures of the same name therefore can't be shared
  // under one key.
  cTexture* b = manager.LoadTexture("Two\\ROCK", kImageFormatAuto, 1, 0, -1);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Count(a), 2);
  EXPECT_STREQ(manager.FindEntryInfo(a)->mpName, "rock");
  EXPECT_EQ(manager.GetCount(), 1u);
}

TEST_F(TextureManagerTest, PrivateCopiesAreNumberedAndReleasedAtOnce) {
  Put("wood.bog", SolidBog(0xFF884422u));
  cTexture* shared = manager.LoadTexture("wood", kImageFormatAuto, 1, 0, 3);
  cTexture* first = manager.LoadTexture("wood", kImageFormatAuto, 1, kLoadPrivate, 3);
  cTexture* second = manager.LoadTexture("wood", kImageFormatAuto, 1, kLoadPrivate, 3);
  EXPECT_NE(first, shared);
  EXPECT_NE(second, first);
  // For a private copy mReferences holds the copy's number instead of a count of holders. That
  // number is also the third argument by which FindTexture tells the copies apart.
  EXPECT_EQ(Count(first), 2);  // the shared entry counts as copy 1
  EXPECT_EQ(Count(second), 3);
  EXPECT_EQ(manager.FindTexture("wood", 3, 2), first);
  EXPECT_EQ(manager.FindTexture("x/WOOD", 3, 3), second);
  // A shared request never takes a private copy.
  EXPECT_EQ(manager.LoadTexture("wood", kImageFormatAuto, 1, 0, 3), shared);
  // A single call removes the copy although its mReferences is 3, since the number doesn't count
  // holders. The shared entry keeps its 2, one from the first load and one from the request above.
  EXPECT_TRUE(manager.FreeTexture(second));
  EXPECT_EQ(manager.FindEntryInfo(second), nullptr);
  EXPECT_EQ(Count(shared), 2);
}

TEST_F(TextureManagerTest, GeneratedNamesShareAcrossKeysAndAreNeverPrivate) {
  Put("GEN_noise.bog", SolidBog(0xFF123456u));
  cTexture* a = manager.LoadTexture("GEN_noise", kImageFormatAuto, 1, 0, 1);
  // The prefix is recognised in any case. It overrides both the different key and kLoadPrivate, so
  // the request just raises the count of the first entry.
  cTexture* b = manager.LoadTexture("gen_NOISE", kImageFormatAuto, 1, kLoadPrivate, 2);
  EXPECT_EQ(a, b);
  EXPECT_EQ(Count(a), 2);
  EXPECT_EQ(manager.FindTexture("GEN_noise", 77, 0), a);
}

TEST_F(TextureManagerTest, AMissingNameLoadsThePlaceholderUnderItsOwnName) {
  cTexture* t = manager.LoadTexture("Nowhere/ghost", kImageFormatAuto, 1, 0, -1);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetWidth(), 4u);  // Init/Missing
  EXPECT_STREQ(manager.FindEntryInfo(t)->mpName, "ghost");
  // The entry carries the name asked for, not that of the placeholder. A second request finds it
  // there and doesn't load the placeholder again.
  EXPECT_EQ(manager.LoadTexture("ghost", kImageFormatAuto, 1, 0, -1), t);
  // A texture that fails to load stays, empty, in its entry.
  manager.SetPlaceholderName(nullptr);
  cTexture* empty = manager.LoadTexture("phantom", kImageFormatAuto, 1, 0, -1);
  ASSERT_NE(empty, nullptr);
  EXPECT_EQ(empty->GetImageFormat(), 0u);
  // The failed load has left an entry, which answers later requests for that name with the same
  // empty texture.
  EXPECT_EQ(manager.LoadTexture("phantom", kImageFormatAuto, 1, 0, -1), empty);
}

TEST_F(TextureManagerTest, AddedTexturesCursorTotalsAndReset) {
  Put("keep.bog", SolidBog(0xFF010101u, 4, 2));
  Put("purge.bog", SolidBog(0xFF020202u, 2, 2));
  cTexture* keep = manager.LoadTexture("keep", kImageFormatAuto, 1, 0, -1);
  cTexture* purge = manager.LoadTexture("purge", kImageFormatAuto, 1, kLoadPurgeable, -1);
  auto* made = new cTexture;
  // The third argument hands ownership to the manager. The directory is dropped from the name, so
  // the entry is found as "made" under key 9.
  EXPECT_EQ(manager.AddTexture(made, "Made/made", true, 0, 9), made);
  EXPECT_EQ(manager.FindTexture("made", 9, 0), made);
  // 32 bytes for "keep" and 16 for "purge", 48 together. The texture made by hand has no image and
  // adds nothing.
  EXPECT_EQ(manager.TotalBytes(), 4u * 2 * 4 + 2 * 2 * 4 + 0);
  // Newest first.
  EXPECT_EQ(manager.First(), made);
  EXPECT_EQ(manager.Next(), purge);
  EXPECT_EQ(manager.Next(), keep);
  EXPECT_EQ(manager.Next(), nullptr);
  // An existing entry of that name and key takes a texture added again.
  cTexture other;
  // Name and key match, so the entry is pointed at the new texture and the number of entries stays
  // at 3. The manager lets go of the old one without deleting it, which is why the test does so
  // next.
  EXPECT_EQ(manager.AddTexture(&other, "made", false, 0, 9), &other);
  EXPECT_EQ(manager.GetCount(), 3u);
  delete made;
  EXPECT_TRUE(manager.FreeTexture(&other));  // not owned: not deleted

  // Reset drops the entries but deletes no texture object, so both are deleted by hand below. Just
  // the one loaded with kLoadPurgeable loses its device texture.
  manager.Reset();
  EXPECT_EQ(manager.GetCount(), 0u);
  EXPECT_EQ(purge->GetImageFormat(), 32u);        // Free keeps the format word...
  EXPECT_EQ(purge->GetDeviceTexture(), nullptr);  // ...but not the device texture
  EXPECT_NE(keep->GetDeviceTexture(), nullptr);
  delete keep;
  delete purge;
}

TEST_F(TextureManagerTest, NamePartsLongerThanTheirBufferAreRefused) {
  // The buffer includes the terminator, so a name of kNameBytes characters is one too long and
  // kNameBytes - 1 is the longest that fits. The directory doesn't count towards it.
  const std::string longPart = "Dir/" + std::string(cTextureManager::kNameBytes, 'x');
  DebugCapture capture;
  EXPECT_EQ(manager.LoadTexture(longPart.c_str(), kImageFormatAuto, 1, 0, -1), nullptr);
  EXPECT_TRUE(capture.Contains("Texture name too long"));
  EXPECT_EQ(manager.GetCount(), 0u);
  const std::string fits = "Dir/" + std::string(cTextureManager::kNameBytes - 1, 'x');
  // No such file exists, so this loads the placeholder. A non-null result shows that the name
  // itself was accepted.
  EXPECT_NE(manager.LoadTexture(fits.c_str(), kImageFormatAuto, 1, 0, -1), nullptr);
}

TEST_F(TextureManagerTest, TheEntryPoolHoldsAThousandAndTwentyFour) {
  // The vector gets its full size at once, because the manager keeps the addresses of its elements
  // and growing would move them.
  std::vector<cTexture> textures(cTextureManager::kEntryCount + 1);
  for (int i = 0; i < cTextureManager::kEntryCount; ++i)
    ASSERT_NE(manager.AddTexture(&textures[i], ("t" + std::to_string(i)).c_str(), false, 0, -1), nullptr);
  EXPECT_EQ(manager.AddTexture(&textures.back(), "extra", false, 0, -1), nullptr);
  Put("late.bog", SolidBog(0));
  // Loading fails like adding when no entry is free, even though the file exists.
  EXPECT_EQ(manager.LoadTexture("late", kImageFormatAuto, 1, 0, -1), nullptr);
  // A released entry goes back to the pool, so the same load succeeds afterwards.
  EXPECT_TRUE(manager.FreeTexture(&textures[3]));
  EXPECT_NE(manager.LoadTexture("late", kImageFormatAuto, 1, 0, -1), nullptr);
}

TEST_F(TextureManagerTest, UsageReportText) {
  Put("a.bog", SolidBog(0xFF000000u, 32, 32));
  // The palette takes 256 * 4 = 1024 bytes and the 64 x 16 indices another 1024. The report shows
  // 1k for this texture, so the palette isn't counted.
  Bytes indexed(256 * 4, 0);
  indexed.insert(indexed.end(), 64 * 16, 1);
  Put("b.bog", MakeBog(64, 64, 16, 1, indexed));
  manager.LoadTexture("a", kImageFormatAuto, 1, 0, -1);
  // The second load raises the count to 2 but adds no bytes: ARGB8888 stays at 32 * 32 * 4 = 4096
  // bytes, or 4k.
  manager.LoadTexture("a", kImageFormatAuto, 1, 0, -1);
  manager.LoadTexture("b", kImageFormatAuto, 1, 0, -1);
  SetLogFile("usage.log");
  manager.ReportUsage();
  // The log is detached before it is read back, so the comparison sees the finished text.
  SetLogFile(nullptr);
  std::string expected = "\nTexture Manager Usage:\n\n";
  // This is the order of the report's lines. Formats without a texture are printed as well, with
  // 0k.
  const char* names[] = {"ARGB4444", "RGB565", "ARGB1555",  "RGB888", "ARGB8888",  "INDEX8",       "INDEX4", "DXT1",
                         "DXT5",     "YUY2",   "RGBDXT1A8", "A8",     "RGBDXT1AS", "RGBDXT1DXT1A", "AUTO"};
  for (const char* name : names)
    expected += std::string("IMAGE_FORMAT_") + name + ": " +
                (std::string(name) == "ARGB8888" ? "4"
                 : std::string(name) == "INDEX8" ? "1"
                                                 : "0") +
                "k\n";
  expected += "\n\n\nTEXTURE LIST\n\n";
  // The list runs from the newest entry to the oldest, so b comes before a.
  expected += "Tex: ( 64 x  16 x   8)   1kb, ref count 1; .\\b.bog \n";
  expected += "Tex: ( 32 x  32 x  32)   4kb, ref count 2; .\\a.bog \n";
  expected += "\n";
  // The log file has a carriage return before every line feed, so the expected text is converted
  // before it is compared.
  std::string crlf;
  for (char c : expected) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  const Bytes log = Slurp("usage.log");
  EXPECT_EQ(std::string(log.begin(), log.end()), crlf);
}

// Global because the text hook is a plain function pointer and has no object to keep the lines in.
// It outlives a test, so it is cleared before use.
std::vector<std::string> gTexts;
void CaptureText(float, float y, float scale, uint32_t colour, const char* text) {
  // The buffer takes just the numbers. The text is appended as a string, so a long file name isn't
  // cut.
  char line[64];
  std::snprintf(line, sizeof line, "%.2f %.2f %08x ", y, scale, colour);
  gTexts.push_back(line + std::string(text));
}

TEST_F(TextureManagerTest, DebugViewShowsTheCursorTextureWithItsLines) {
  Put("shown.bog", SolidBog(0xFF20A040u, 4, 4));
  cTexture* shown = manager.LoadTexture("shown", kImageFormatAuto, 1, 0, -1);
  ASSERT_NE(shown, nullptr);
  gTexts.clear();
  cTextureManager::SetDebugTextHook(&CaptureText);
  manager.DrawDebugView(-1, -1, 2, 2, 0);  // no cursor yet: nothing
  EXPECT_TRUE(gTexts.empty());
  // Moves the cursor from nowhere to the first texture, the only one loaded here. Without this
  // step the view draws nothing, as the call above shows.
  manager.NextDebugTexture();
  manager.NextDebugMip();  // beyond the one level: wraps to 0
  Renderer::ResetRenderStates();
  // A black target makes sure that the colour read back below was drawn by the view.
  Clear(0xFF000000u);
  manager.DrawDebugView(-1.0f, -1.0f, 2.0f, 2.0f, 0);
  // The hook is removed before the first ASSERT, which would leave the test on failure and keep
  // the hook installed.
  cTextureManager::SetDebugTextHook(nullptr);
  ASSERT_EQ(gTexts.size(), 3u);
  // The lines go down from the top in steps of 0.07: 0.93, 0.86, 0.79. The last one shows level 0,
  // so the step past the single level wrapped round.
  EXPECT_EQ(gTexts[0], "0.93 0.65 ffffffff .\\shown.bog");
  EXPECT_EQ(gTexts[1], "0.86 0.65 ffffffff 4 x 4, IMAGE_FORMAT_ARGB8888, 1");
  EXPECT_EQ(gTexts[2], "0.79 0.65 ffffffff 0(1)");
  EXPECT_TRUE(Near(Pixel(16, 12), 0xFF20A040u, 2));
  // Drawing the view must leave these two alpha references at 1 and 128, so that it doesn't affect
  // what is drawn after it.
  EXPECT_EQ(Renderer::GetBlendAlphaRef(), 1u);
  EXPECT_EQ(Renderer::GetOpaqueAlphaRef(), 128u);
}

}  // namespace
}  // namespace rendertest
