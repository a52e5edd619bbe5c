// The path functions and the search-path table.
#include "core/files/PathUtils.h"

#include <gtest/gtest.h>

#include "FakeFileSystem.h"
#include "Kiln/HeapInterface.h"
#include "core/files/cSearchPathTable.h"

namespace {

// Each string is edited in place and handed to the next call, so the order of calls matters: plain
// runs from "a/b" to "a/b\", then "a/b/", then "/a/b/".
TEST(PathUtils, SeparatorsAndParts) {
  cGenString path("levels\\rio\\");
  // A trailing separator of the other kind is replaced rather than followed by a second one, while
  // the inner backslash stays.
  EXPECT_TRUE(PathUtils::EnsureTrailingSeparator(path, '/'));
  EXPECT_STREQ(path.Text(), "levels\\rio/");
  cGenString empty;
  EXPECT_TRUE(PathUtils::EnsureTrailingSeparator(empty, '/'));
  EXPECT_STREQ(empty.Text(), "/");
  cGenString plain("a/b");
  PathUtils::EnsureTrailingSeparator(plain, '\\');
  EXPECT_STREQ(plain.Text(), "a/b\\");
  PathUtils::FoldSeparators(plain, '/');
  EXPECT_STREQ(plain.Text(), "a/b/");
  EXPECT_TRUE(PathUtils::EnsureLeadingSeparator(plain, '/'));
  EXPECT_STREQ(plain.Text(), "/a/b/");
  EXPECT_TRUE(PathUtils::EnsureLeadingSeparator(plain, '/'));
  EXPECT_STREQ(plain.Text(), "/a/b/");

  // The expected fields are named for the part removed, not the part left: fileName holds
  // "levels/rio/", which is what StripFileName leaves of "levels/rio/map.ent".
  struct Strip {
    const char* in;
    const char* fileName;
    const char* directory;
    const char* extension;
  };
  // In the third row the only dot belongs to a directory name, so StripExtension must leave the
  // path whole.
  const Strip strips[] = {
      {"levels/rio/map.ent", "levels/rio/", "map.ent", "levels/rio/map"},
      {"map.ent", "", "map.ent", "map"},
      {"textures\\a.b\\c", "textures\\a.b\\", "c", "textures\\a.b\\c"},
      {"", "", "", ""},
  };
  for (const Strip& s : strips) {
    cGenString a(s.in), b(s.in), c(s.in);
    PathUtils::StripFileName(a);
    PathUtils::StripDirectory(b);
    PathUtils::StripExtension(c);
    EXPECT_STREQ(a.Text(), s.fileName) << s.in;
    EXPECT_STREQ(b.Text(), s.directory) << s.in;
    EXPECT_STREQ(c.Text(), s.extension) << s.in;
  }
  EXPECT_STREQ(PathUtils::GetExtension("textures/a.b/c"), "b/c");
  EXPECT_STREQ(PathUtils::GetExtension("file"), "");
  EXPECT_STREQ(PathUtils::GetExtension("car.TGA"), "TGA");
  // Only separators between two parts count: "/a/b/" has three, less the leading and the trailing
  // one, which gives 1.
  EXPECT_EQ(PathUtils::CountDirectoryLevels("/a/b/"), 1);
  EXPECT_EQ(PathUtils::CountDirectoryLevels("a/b"), 1);
  EXPECT_EQ(PathUtils::CountDirectoryLevels("/"), 0);
  EXPECT_EQ(PathUtils::CountDirectoryLevels("/a/b/c.txt"), 2);
  EXPECT_STREQ(PathUtils::FindSeparator("ab\\cd/e"), "\\cd/e");
  EXPECT_TRUE(PathUtils::IsAbsolutePath("\\x"));
  EXPECT_FALSE(PathUtils::IsAbsolutePath("x/"));
  EXPECT_TRUE(PathUtils::EndsWithSeparator("x\\"));
  EXPECT_FALSE(PathUtils::EndsWithSeparator(""));

  cGenString text("ac");
  // Index 1 lies between a and c, and U+00E9 goes in as the two UTF-8 bytes C3 A9.
  EXPECT_TRUE(PathUtils::InsertChar(text, 1, 0x00E9));
  EXPECT_TRUE(PathUtils::AppendChar(text, '/'));
  // The literal is split because a hex escape takes every hex digit that follows, so the c would
  // otherwise become part of \xA9.
  EXPECT_STREQ(text.Text(),
               "a\xC3\xA9"
               "c/");
  // A fixed string that is full refuses and keeps its text.
  cGenString8 full("1234567");
  EXPECT_FALSE(PathUtils::EnsureTrailingSeparator(full, '/'));
  EXPECT_STREQ(full.Text(), "1234567");
}

TEST(PathUtils, AbsoluteAndRelative) {
  struct Case {
    const char* path;
    const char* base;
    bool ok;
    const char* result;
  };
  // Each ".." drops one directory of the base, with or without a separator at its end.
  // "/levels/rio/" has two to drop, so the row with three is refused and its path must come back
  // unchanged.
  const Case absolute[] = {
      {"", "/levels/rio/", true, "/levels/rio/"},
      {".", "/levels/rio/", true, "/levels/rio/"},
      {"map.ent", "/levels/rio/", true, "/levels/rio/map.ent"},
      {"../tokyo/map.ent", "/levels/rio/", true, "/levels/tokyo/map.ent"},
      {"..\\..\\x", "/levels/rio", true, "/x"},
      {"../../../x", "/levels/rio/", false, "../../../x"},
      {"..", "/levels/", true, "/"},
  };
  for (const Case& c : absolute) {
    cGenString path(c.path);
    EXPECT_EQ(PathUtils::MakeAbsolute(path, c.base, '/'), c.ok) << c.path;
    EXPECT_STREQ(path.Text(), c.result) << c.path;
  }
  // The shared leading directories go, compared without regard to case, and each one left over in
  // the base becomes a "../": tokyo gives the one in "../rio/map.ent". A path that shares no
  // directory with the base, or is itself relative, is refused unchanged.
  const Case relative[] = {
      {"/levels/rio/map.ent", "/levels/tokyo/", true, "../rio/map.ent"},
      {"/LEVELS/rio/map.ent", "/levels/", true, "rio/map.ent"},
      {"/a/b/c.txt", "/a/b/", true, "c.txt"},
      {"/x/y", "/levels/", false, "/x/y"},
      {"rel/y", "/levels/", false, "rel/y"},
  };
  for (const Case& c : relative) {
    cGenString path(c.path);
    EXPECT_EQ(PathUtils::MakeRelative(path, c.base, '/'), c.ok) << c.path;
    EXPECT_STREQ(path.Text(), c.result) << c.path;
  }
}

TEST(SearchPathTable, ResolvesInListOrderWithFallback) {
  cFakeFileSystem fileSystem;
  // The 2 limits extensions, not directories: "TGA" and "tga" share one entry, which holds both
  // directories added below.
  cSearchPathTable table(2);
  ASSERT_TRUE(table.AddSearchDirectory("TGA", "/textures", AllocFromBottom));
  ASSERT_TRUE(table.AddSearchDirectory("tga", "\\shared\\", AllocFromBottom));
  cGenString out;
  // A failed lookup still fills out, with the name placed directly under the root.
  EXPECT_FALSE(table.Resolve(&fileSystem, "car.tga", out));
  EXPECT_STREQ(out.Text(), "/car.tga");
  fileSystem.mExisting.insert("/shared/car.tga");
  EXPECT_TRUE(table.Resolve(&fileSystem, "car.tga", out));
  EXPECT_STREQ(out.Text(), "/shared/car.tga");
  fileSystem.mExisting.insert({"/textures/car.TGA", "/textures/car.tga"});
  EXPECT_TRUE(table.Resolve(&fileSystem, "car.TGA", out));
  EXPECT_STREQ(out.Text(), "/textures/car.TGA");
  // Absolute paths are never looked up.
  EXPECT_FALSE(table.Resolve(&fileSystem, "\\abs\\car.tga", out));
  EXPECT_STREQ(out.Text(), "/abs/car.tga");

  // Counted directories leave only at count 0; a full table refuses.
  ASSERT_TRUE(table.AddSearchDirectory("tga", "/textures/", AllocFromBottom));
  // "/textures" and "/textures/" are the same directory, now counted twice, so this removal leaves
  // a count of 1 and the next one drops it.
  table.RemoveSearchDirectory("tga", "/textures/");
  EXPECT_TRUE(table.Resolve(&fileSystem, "car.tga", out));
  EXPECT_STREQ(out.Text(), "/textures/car.tga");
  table.RemoveSearchDirectory("tga", "/textures/");
  EXPECT_TRUE(table.Resolve(&fileSystem, "car.tga", out));
  EXPECT_STREQ(out.Text(), "/shared/car.tga");
  ASSERT_TRUE(table.AddSearchDirectory("bog", "/textures/", AllocFromBottom));
  EXPECT_FALSE(table.AddSearchDirectory("rom", "/models/", AllocFromBottom));
  EXPECT_EQ(table.Count(), 2);

  // The first argument receives the list of the second. By now tga holds only "/shared/", which is
  // where b.bog is then found.
  ASSERT_TRUE(table.CopySearchDirectories("bog", "tga"));
  fileSystem.mExisting = {"/shared/b.bog"};
  EXPECT_TRUE(table.Resolve(&fileSystem, "b.bog", out));
  ASSERT_TRUE(table.CopySearchDirectories("bog", "bog"));
  table.RemoveExtension("tga");
  EXPECT_EQ(table.Count(), 1);
  EXPECT_FALSE(table.Resolve(&fileSystem, "car.tga", out));

  // A file system with the table as its resolver resolves relative paths.
  cSearchPathTable resolver(4);
  resolver.AddSearchDirectory("xml", "/Settings/", AllocFromBottom);
  // The resolver is declared first, so it outlives the file system that is given its address.
  cFakeFileSystem resolving(&resolver);
  resolving.mExisting = {"/Settings/a.xml"};
  EXPECT_STREQ(resolving.GetCanonicalPath("a.xml"), "/Settings/a.xml");
  EXPECT_STREQ(resolving.GetCanonicalPath("b.xml"), "/b.xml");
  EXPECT_STREQ(resolving.MakeAbsolutePath("a.xml"), "/Settings/a.xml");
}

}  // namespace
