// The XML serialiser: the exact text of saved files, round trips of every
// value type, clamping and its warnings, missing fields, the report channel,
// lists of objects, and the mended faults (bounded texts, arrays replaced
// without a leak, refusal of documents nested too deep).
#include "core/serial/cXMLSerialiser.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Kiln/KeyValueTable.h"
#include "Kiln/Maths.h"
#include "Platform/System.h"
#include "core/files/Files.h"
#include "core/serial/cSerialiseObject.h"
#include "support/DebugCapture.h"
#include "support/SerialiserEverything.h"

namespace {

// The last row gives the empty name the value -1, and the count of 5 includes it. Loading an empty
// attribute therefore finds a match in this table.
constexpr KeyValuePair kCompressionPairs[] = {{0, "none"}, {1, "zlib"}, {2, "lzss"}, {3, "lzhuf"}, {-1, ""}};
constexpr KeyValueTable kCompression{kCompressionPairs, 5};
// The values here are masks, not bit numbers: A is bit 0, C is bit 2 and "on" is bit 5. Bits
// written as plain numbers in a file count from 0 instead.
constexpr KeyValuePair kBitPairs[] = {{1, "A"}, {4, "C"}, {0x20, "on"}};
constexpr KeyValueTable kBits{kBitPairs, 3};

using Body = std::function<void(cXMLSerialiser&)>;

// Saves through a fixed stream and returns the file's text.
std::string Save(const Body& body, uint32_t options = cSerialiser::TextLog) {
  // 64 KiB holds every document the tests save this way; only the part up to the stream's length
  // is returned.
  std::vector<char> memory(1 << 16);
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), 0, kOpenWrite);
  {
    // The serialiser lives in its own scope, so a body that wants the log must copy it before
    // returning.
    cXMLSerialiser serialiser(&stream, options, 1.0f);
    EXPECT_TRUE(serialiser.Open());
    body(serialiser);
    EXPECT_TRUE(serialiser.Close());
  }
  return std::string(memory.data(), static_cast<size_t>(stream.GetLength()));
}

// Loads text; the body runs only when Open succeeds. Returns the log.
std::string Load(std::string text, const Body& body, uint32_t options = cSerialiser::TextLog, bool* opened = nullptr,
                 int* errors = nullptr) {
  // The text is taken by value because the stream needs a writable buffer that lives as long as
  // the load.
  cFixedMemoryStream stream(text.data(), static_cast<uint32_t>(text.size()), static_cast<int32_t>(text.size()),
                            kOpenRead);
  cXMLSerialiser serialiser(&stream, options, 1.0f);
  const bool open = serialiser.Open();
  // Reported before the body runs, so a test can tell a refused document from one whose fields
  // failed.
  if (opened != nullptr) *opened = open;
  if (open) {
    body(serialiser);
    serialiser.Close();
  }
  // Read after Close, so the count and the log cover the whole load. Without TextLog the log
  // pointer is null, and a std::string must not be built from that.
  if (errors != nullptr) *errors = serialiser.GetErrorCount();
  return serialiser.GetLogText() != nullptr ? serialiser.GetLogText() : "";
}

// Wraps the inner text in a root whose version matches the 1.0f that Save and Load pass, so no
// version warning gets into the logs. When the result is compared with saved text, the inner part
// must bring its own indentation and line ends.
std::string Doc(const std::string& inner) { return "<Root FileVersion=\"1.0000000\">\n" + inner + "</Root>\n"; }

TEST(XMLSerialiser, SavesTheDocumentedForm) {
  // A failed ASSERT inside a lambda leaves only the lambda; Save still closes the document and
  // returns.
  const std::string text = Save([](cXMLSerialiser& s) {
    float value = 2.5f;
    ASSERT_TRUE(s.BeginObject("Vibro", cSerialiser::kObjectPlain));
    EXPECT_TRUE(s.Serialise("Value", &value, 0.0f, 10.0f));
    EXPECT_TRUE(s.EndObject("Vibro"));
  });
  EXPECT_EQ(text, Doc("  <Vibro Value=\"2.5000000\" />\n"));
}

// The shared object of every value type in its XML form; its rotation is
// the identity, as the documented text shows.
struct cEverything : cEverythingObject {
  // The two tables are passed by address, which works for any lifetime because they are constants
  // of the file.
  cEverything() : cEverythingObject(Form::kXML, &kCompression, &kBits) { mM33 = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}; }
};

// Single values and lists become attributes of the object's element, and composites become child
// elements after them. Floats have eight digits, so the decimals shrink as the whole part grows:
// 9.0000000, then 10.000000. The u32 of all ones appears as -1, the enum value 7 has no name in
// the table and stays a number, and the bits 0x21 without names appear as the bit numbers 0 and 5.
constexpr const char* kEverythingText =
    "<Root FileVersion=\"1.0000000\">\n"
    "  <Everything S8=\"-5\" U8=\"200\" S16=\"-300\" U16=\"60000\" S32=\"-123456\" U32=\"-1\" S64=\"-9000000000\" "
    "U64=\"18446744073709551615\" F32=\"2.5000000\" F64=\"-0.2500000\" Bool=\"true\" Text=\"Hello\" "
    "Bounded=\"World\" Constant=\"Fixed\" NewText=\"New text\" FixedString=\"Fixed string\" Growable=\"Growable\" "
    "Ints=\"1, -2, 3\" Floats=\"0.5000000, -1.5000000\" Enum=\"lzss\" LooseEnum=\"7\" Enums=\"none, lzss, 9\" "
    "Bits=\"0, 5\" NamedBits=\"A, C\">\n"
    "    <Range Min=\"1.0000000\" Max=\"2.0000000\" />\n"
    "    <V2 X=\"1.0000000\" Y=\"2.0000000\" />\n"
    "    <V3 X=\"3.0000000\" Y=\"4.0000000\" Z=\"5.0000000\" />\n"
    "    <V4 X=\"6.0000000\" Y=\"7.0000000\" Z=\"8.0000000\" W=\"9.0000000\" />\n"
    "    <Quat X=\"0.0000000\" Y=\"0.5000000\" Z=\"0.0000000\" S=\"1.0000000\" />\n"
    "    <Rect X=\"-1.0000000\" Y=\"-0.5000000\" W=\"2.0000000\" H=\"1.0000000\" />\n"
    "    <M33>\n"
    "      <Row0 X=\"1.0000000\" Y=\"0.0000000\" Z=\"0.0000000\" />\n"
    "      <Row1 X=\"0.0000000\" Y=\"1.0000000\" Z=\"0.0000000\" />\n"
    "      <Row2 X=\"0.0000000\" Y=\"0.0000000\" Z=\"1.0000000\" />\n"
    "    </M33>\n"
    "    <M43>\n"
    "      <Row0 X=\"1.0000000\" Y=\"0.0000000\" Z=\"0.0000000\" />\n"
    "      <Row1 X=\"0.0000000\" Y=\"1.0000000\" Z=\"0.0000000\" />\n"
    "      <Row2 X=\"0.0000000\" Y=\"0.0000000\" Z=\"1.0000000\" />\n"
    "      <Row3 X=\"10.000000\" Y=\"20.000000\" Z=\"30.000000\" />\n"
    "    </M43>\n"
    "    <M44>\n"
    "      <Row0 X=\"1.0000000\" Y=\"2.0000000\" Z=\"3.0000000\" W=\"4.0000000\" />\n"
    "      <Row1 X=\"5.0000000\" Y=\"6.0000000\" Z=\"7.0000000\" W=\"8.0000000\" />\n"
    "      <Row2 X=\"9.0000000\" Y=\"10.000000\" Z=\"11.000000\" W=\"12.000000\" />\n"
    "      <Row3 X=\"13.000000\" Y=\"14.000000\" Z=\"15.000000\" W=\"16.000000\" />\n"
    "    </M44>\n"
    "    <Box XMax=\"1.0000000\" XMin=\"-1.0000000\" YMax=\"2.0000000\" YMin=\"-2.0000000\" ZMax=\"3.0000000\" "
    "ZMin=\"-3.0000000\" />\n"
    "    <OBox>\n"
    "      <Pos X=\"1.0000000\" Y=\"1.0000000\" Z=\"1.0000000\" />\n"
    "      <Ori>\n"
    "        <Row0 X=\"1.0000000\" Y=\"0.0000000\" Z=\"0.0000000\" />\n"
    "        <Row1 X=\"0.0000000\" Y=\"1.0000000\" Z=\"0.0000000\" />\n"
    "        <Row2 X=\"0.0000000\" Y=\"0.0000000\" Z=\"1.0000000\" />\n"
    "      </Ori>\n"
    "      <Size X=\"0.5000000\" Y=\"0.5000000\" Z=\"0.5000000\" />\n"
    "    </OBox>\n"
    "    <Sphere Rad=\"2.0000000\">\n"
    "      <Pos X=\"0.0000000\" Y=\"1.0000000\" Z=\"0.0000000\" />\n"
    "    </Sphere>\n"
    "    <Plane Dist=\"-3.0000000\">\n"
    "      <Norm X=\"0.0000000\" Y=\"1.0000000\" Z=\"0.0000000\" />\n"
    "    </Plane>\n"
    "  </Everything>\n"
    "</Root>\n";

TEST(XMLSerialiser, RoundTripOfEveryValueType) {
  cEverything saved;
  saved.Fill();
  const std::string text = Save([&](cXMLSerialiser& s) {
    // The caller opens and closes the element; the object's Serialise only handles the fields
    // inside it. Loading has to use the same pair with the same name.
    ASSERT_TRUE(s.BeginObject("Everything", cSerialiser::kObjectPlain));
    EXPECT_TRUE(saved.Serialise(&s));
    s.EndObject("Everything");
  });
  EXPECT_EQ(text, kEverythingText);

  cEverything loaded;
  // Clearing first means that equal values below can only have come from the file.
  loaded.Clear();
  // Starts at -1, which no count gives, so the 0 expected below must have been stored by Load.
  int errors = -1;
  const std::string log = Load(
      text,
      [&](cXMLSerialiser& s) {
        ASSERT_TRUE(s.BeginObject("Everything", cSerialiser::kObjectPlain));
        EXPECT_TRUE(loaded.Serialise(&s));
        s.EndObject("Everything");
      },
      cSerialiser::TextLog, nullptr, &errors);
  EXPECT_EQ(errors, 0) << log;

  EXPECT_EQ(loaded.mS8, saved.mS8);
  EXPECT_EQ(loaded.mU8, saved.mU8);
  EXPECT_EQ(loaded.mS16, saved.mS16);
  EXPECT_EQ(loaded.mU16, saved.mU16);
  EXPECT_EQ(loaded.mS32, saved.mS32);
  EXPECT_EQ(loaded.mU32, saved.mU32);
  EXPECT_EQ(loaded.mS64, saved.mS64);
  EXPECT_EQ(loaded.mU64, saved.mU64);
  EXPECT_EQ(loaded.mF32, saved.mF32);
  EXPECT_EQ(loaded.mF64, saved.mF64);
  EXPECT_TRUE(loaded.mBool);
  EXPECT_STREQ(loaded.mText, "Hello");
  EXPECT_STREQ(loaded.mBounded, "World");
  EXPECT_STREQ(loaded.mpNewText, "New text");
  EXPECT_STREQ(loaded.mFixed.Text(), "Fixed string");
  EXPECT_STREQ(loaded.mGrowable.Text(), "Growable");
  ASSERT_EQ(loaded.mIntCount, 3u);
  EXPECT_EQ(loaded.mpInts[1], -2);
  ASSERT_EQ(loaded.mFloatCount, 2u);
  EXPECT_EQ(loaded.mpFloats[1], -1.5f);
  EXPECT_EQ(loaded.mEnum, 2);
  EXPECT_EQ(loaded.mLooseEnum, 7);
  ASSERT_EQ(loaded.mEnumCount, 3u);
  // 9 is not in the table, so it travels as a number inside a list of names.
  EXPECT_EQ(loaded.mpEnums[2], 9);
  // The text "0, 5" turns back into 1 << 0 | 1 << 5 = 0x21.
  EXPECT_EQ(loaded.mBits, 0x21u);
  // "A, C" gives 1 | 4 = 5 through the name table.
  EXPECT_EQ(loaded.mNamedBits, 0x5u);
  EXPECT_EQ(loaded.mMin, 1.0f);
  EXPECT_EQ(loaded.mMax, 2.0f);
  // The composites are compared as bytes, so each float has to survive the decimal text exactly.
  EXPECT_EQ(std::memcmp(&loaded.mV4, &saved.mV4, sizeof saved.mV4), 0);
  EXPECT_EQ(std::memcmp(&loaded.mRect, &saved.mRect, sizeof saved.mRect), 0);
  EXPECT_EQ(std::memcmp(&loaded.mM43, &saved.mM43, sizeof saved.mM43), 0);
  EXPECT_EQ(std::memcmp(&loaded.mM44, &saved.mM44, sizeof saved.mM44), 0);
  EXPECT_EQ(std::memcmp(&loaded.mBox, &saved.mBox, sizeof saved.mBox), 0);
  EXPECT_EQ(std::memcmp(&loaded.mOBox, &saved.mOBox, sizeof saved.mOBox), 0);
  EXPECT_EQ(std::memcmp(&loaded.mSphere, &saved.mSphere, sizeof saved.mSphere), 0);
  EXPECT_EQ(std::memcmp(&loaded.mPlane, &saved.mPlane, sizeof saved.mPlane), 0);
  EXPECT_EQ(std::memcmp(&loaded.mQuat, &saved.mQuat, sizeof saved.mQuat), 0);
  EXPECT_NE(log.find("Finished loading from 'Fixed Memory Buffer'"), std::string::npos);
}

TEST(XMLSerialiser, ValuesOutOfRangeAreClampedWithAWarning) {
  struct Case {
    const char* text;
    int32_t minimum, maximum;
    int32_t expected;
    bool warned;
  };
  // A plus sign and leading blanks are accepted. The empty text reads as 0, which lies inside the
  // range and so gives no warning.
  const Case cases[] = {
      {"12", 0, 10, 10, true},   {"-3", 0, 10, 0, true}, {"7", 0, 10, 7, false},
      {"  +4", 0, 10, 4, false}, {"", 0, 10, 0, false},  // no digits read as 0
  };
  for (const Case& c : cases) {
    // -99 is outside every range and is no expected result, so a value that was not written would
    // show.
    int32_t value = -99;
    const std::string log = Load(Doc(std::string("<Vibro Value=\"") + c.text + "\" />"), [&](cXMLSerialiser& s) {
      s.BeginObject("Vibro", 1);
      EXPECT_TRUE(s.Serialise("Value", &value, c.minimum, c.maximum));
    });
    EXPECT_EQ(value, c.expected) << c.text;
    // The warning gives the path of the enclosing object, not the name of the field.
    EXPECT_EQ(log.find("Warning: :Root.Vibro out of range\r\n") != std::string::npos, c.warned) << c.text << log;
  }

  uint8_t byte = 0;
  // The number is narrowed to the field's type before the range check. 300 becomes 300 - 256 = 44,
  // which lies within 0 to 255, so it is stored as 44 and not clamped to 255.
  Load(Doc("<B V=\"300\" />"), [&](cXMLSerialiser& s) {
    s.BeginObject("B", 1);
    s.Serialise("V", &byte, uint8_t{0}, uint8_t{255});
  });
  EXPECT_EQ(byte, 44);
  // The same 300 with an upper limit of 40: the narrowed 44 is now out of range, is clamped to 40
  // and gives the warning.
  const std::string log = Load(Doc("<B V=\"300\" />"), [&](cXMLSerialiser& s) {
    s.BeginObject("B", 1);
    s.Serialise("V", &byte, uint8_t{0}, uint8_t{40});
  });
  EXPECT_EQ(byte, 40);
  EXPECT_NE(log.find("out of range"), std::string::npos);

  // Floats: clamped into the range; a NaN never gets in.
  float f = 0.25f;
  std::string warnings = Load(Doc("<F A=\"1e39\" B=\"NaN\" C=\"-Inf\" />"), [&](cXMLSerialiser& s) {
    s.BeginObject("F", 1);
    float a = 0, c = 0;
    // 1e39 is more than an f32 can hold, whose largest value is about 3.4e38, so it ends at the
    // upper limit.
    EXPECT_TRUE(s.Serialise("A", &a, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit));
    EXPECT_EQ(a, cSerialiser::kFloatLimit);
    // The attribute exists, so the call returns true even though the NaN is dropped and f keeps
    // its 0.25. A true result does not prove that the value changed.
    EXPECT_TRUE(s.Serialise("B", &f, -1.0f, 1.0f));
    // An infinity, unlike a NaN, has an order and is clamped to the nearer end, here -2.
    EXPECT_TRUE(s.Serialise("C", &c, -2.0f, 2.0f));
    EXPECT_EQ(c, -2.0f);
  });
  EXPECT_EQ(f, 0.25f);
  EXPECT_NE(warnings.find("Warning: :Root.F out of range"), std::string::npos);

  // A u32 of all ones is written as -1 and loads back.
  uint32_t all = 0xFFFFFFFFu;
  const std::string text = Save([&](cXMLSerialiser& s) {
    s.BeginObject("U", 1);
    s.Serialise("V", &all, 0u, 0xFFFFFFFFu);
  });
  EXPECT_EQ(text, Doc("  <U V=\"-1\" />\n"));
  // Reset to 0 so that the load has to bring the ones back.
  all = 0;
  Load(text, [&](cXMLSerialiser& s) {
    s.BeginObject("U", 1);
    s.Serialise("V", &all, 0u, 0xFFFFFFFFu);
  });
  EXPECT_EQ(all, 0xFFFFFFFFu);
}

TEST(XMLSerialiser, MissingFieldsKeepTheirValuesAndAreCounted) {
  int errors = 0;
  const std::string log = Load(
      Doc("<Vibro Present=\"3\" />"),
      [&](cXMLSerialiser& s) {
        ASSERT_TRUE(s.BeginObject("Vibro", 1));
        // These starting values differ from anything in the file. The checks after the calls show
        // which fields a missing attribute leaves alone.
        int32_t present = 0, missing = 42;
        float missingFloat = 1.5f;
        cGenString growable("old");
        char text[8] = "keep";
        EXPECT_TRUE(s.Serialise("Present", &present, 0, 10));
        EXPECT_FALSE(s.Serialise("Missing", &missing, 0, 100));
        EXPECT_FALSE(s.Serialise("MissingFloat", &missingFloat, 0.0f, 2.0f));
        EXPECT_FALSE(s.Serialise("MissingString", &growable));
        // The exception among the missing fields: the buffer is emptied although the call returns
        // false, so a default placed in it beforehand is lost.
        EXPECT_FALSE(s.Serialise("MissingText", text));
        EXPECT_EQ(present, 3);
        EXPECT_EQ(missing, 42);
        EXPECT_EQ(missingFloat, 1.5f);
        EXPECT_STREQ(growable.Text(), "old");
        EXPECT_STREQ(text, "");  // text buffers get the empty text
        s.EndObject("Vibro");
      },
      cSerialiser::TextLog, nullptr, &errors);
  // One error for each of the four missing fields; the present one adds none.
  EXPECT_EQ(errors, 4);
  EXPECT_NE(log.find("ERROR: Couldn't find attribute `Missing' under path `:Root.Vibro' in `Fixed Memory Buffer'\r\n"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("4 ERRORS OCCURRED.\r\n"), std::string::npos);

  // A single error takes the singular in the closing line of the log.
  const std::string one = Load(Doc("<Vibro />"), [&](cXMLSerialiser& s) {
    s.BeginObject("Vibro", 1);
    bool value = true;
    s.Serialise("Gone", &value);
  });
  EXPECT_NE(one.find("1 ERROR OCCURRED.\r\n"), std::string::npos);
}

TEST(XMLSerialiser, OpenChecksTheFile) {
  // The version differs: one warning, every field still loads.
  int value = 0;
  const std::string log = Load("<Root FileVersion=\"2.0\"><A V=\"5\" /></Root>", [&](cXMLSerialiser& s) {
    // The version returned is the one in the file, not the one the serialiser was built with, so
    // loading code can adapt to older files.
    EXPECT_EQ(s.GetFileVersion(), 2.0f);
    s.BeginObject("A", 1);
    EXPECT_TRUE(s.Serialise("V", &value, 0, 10));
  });
  EXPECT_EQ(value, 5);
  EXPECT_NE(log.find("Warning: File version of `Fixed Memory Buffer' is wrong - expected `1.0000000', got "
                     "`2.0000000'\r\n"),
            std::string::npos)
      << log;

  struct Case {
    const char* text;
    const char* message;
  };
  // Where a message ends after the colon, the reason comes from the XML parser and its wording is
  // left open. The other messages are compared further, since the tests rely on their text.
  const Case unusable[] = {
      {"<Settings FileVersion=\"1.0\" />", "ERROR: Root element of XML file `Fixed Memory Buffer' isn't called `Root'"},
      {"", "ERROR: Couldn't load XML file `Fixed Memory Buffer': "},
      {"<Root><A></Root>", "ERROR: Couldn't load XML file `Fixed Memory Buffer': "},
      // Bytes with no element are no document, not an empty one.
      {"\x93\x11 binary bytes", "ERROR: Couldn't load XML file `Fixed Memory Buffer': No XML element found"},
      {" \r\n", "ERROR: Couldn't load XML file `Fixed Memory Buffer': Error document empty"},
  };
  for (const Case& c : unusable) {
    // Both flags start at the opposite of what is expected where that matters: opened must be set
    // to false, and bodyRan must stay false.
    bool opened = true;
    bool bodyRan = false;
    const std::string failed = Load(
        c.text, [&](cXMLSerialiser&) { bodyRan = true; }, cSerialiser::TextLog, &opened);
    EXPECT_FALSE(opened) << c.text;
    EXPECT_FALSE(bodyRan);
    EXPECT_NE(failed.find(c.message), std::string::npos) << failed;
  }
}

TEST(XMLSerialiser, ReportsFollowTheMaskAndOptions) {
  std::string text = Doc("<A V=\"12\" />");
  int errors = 0;
  // 12 is clamped to 10, which is normally only a warning. With WarningsAsErrors it is counted,
  // and the closing line reports one error.
  std::string log = Load(
      text,
      [](cXMLSerialiser& s) {
        s.BeginObject("A", 1);
        int32_t v = 0;
        s.Serialise("V", &v, 0, 10);
      },
      cSerialiser::TextLog | cSerialiser::WarningsAsErrors, nullptr, &errors);
  EXPECT_EQ(errors, 1);
  EXPECT_NE(log.find("1 ERROR OCCURRED."), std::string::npos);

  log = Load(text, [](cXMLSerialiser& s) {
    // Bits set in the mask silence their severity. The out of range value and the missing field
    // then leave no line in the log, and the missing field is not counted either.
    s.SetReportMask(cSerialiser::kSeverityWarning | cSerialiser::kSeverityMissing);
    s.BeginObject("A", 1);
    int32_t v = 0;
    s.Serialise("V", &v, 0, 10);
    s.Serialise("Nothing", &v, 0, 10);
    EXPECT_EQ(s.GetErrorCount(), 0);
    // An empty mask silences nothing, so reporting is back on before Close.
    s.SetReportMask(0);
  });
  EXPECT_EQ(log.find("out of range"), std::string::npos);
  EXPECT_EQ(log.find("Nothing"), std::string::npos);

  // Without TextLog there is no log, but errors still count.
  Load(
      text,
      [](cXMLSerialiser& s) {
        s.BeginObject("A", 1);
        int32_t v = 0;
        s.Serialise("Nothing", &v, 0, 10);
        // Checked inside the body because Load returns an empty string both for no log and for an
        // empty one.
        EXPECT_EQ(s.GetErrorCount(), 1);
        EXPECT_EQ(s.GetLogText(), nullptr);
      },
      0);

  // The log reaches the debug output line by line, each line once.
  DebugCapture capture;
  // The clamped value counts as an error here, so the log can be flushed in the middle of the load
  // and again at the end. Lines already sent must not be sent twice.
  Load(
      text,
      [](cXMLSerialiser& s) {
        s.BeginObject("A", 1);
        int32_t v = 0;
        s.Serialise("V", &v, 0, 10);
      },
      cSerialiser::TextLog | cSerialiser::FlushLogOnError | cSerialiser::WarningsAsErrors);
  const std::string& out = capture.Text();
  EXPECT_NE(out.find("Warning: :Root.A out of range\n"), std::string::npos) << out;
  // The first and the last match are at the same place, so the line was sent once. The debug
  // output ends its lines with a bare line feed, while the log text uses CR LF.
  EXPECT_EQ(out.find("out of range"), out.rfind("out of range")) << out;
  EXPECT_NE(out.find("1 ERROR OCCURRED.\n"), std::string::npos);
}

TEST(XMLSerialiser, BooleansAndEnums) {
  // Covers each form an enum may take in a file: a name in any case, a number that is not in the
  // table, the empty name, and a word that is neither. B and L mix these forms in one list.
  const std::string log =
      Load(Doc("<A T=\"TRUE\" F=\"false\" Y=\"yes\" E1=\"12\" E2=\"zip\" E3=\"LZSS\" E4=\"-1\" E5=\"\" "
               "B=\"0, 5, 40, on, C, bogus\" L=\"none, Lzhuf, 12, wrong\" />"),
           [](cXMLSerialiser& s) {
             s.BeginObject("A", 1);
             bool t = false, f = true, y = true;
             EXPECT_TRUE(s.Serialise("T", &t));
             EXPECT_TRUE(s.Serialise("F", &f));
             // Only true and false are accepted, in any case. "yes" returns false and y keeps its
             // old value.
             EXPECT_FALSE(s.Serialise("Y", &y));
             EXPECT_TRUE(t);
             EXPECT_FALSE(f);
             EXPECT_TRUE(y);
             int32_t e1 = 0, e2 = 5, e3 = 0, e4 = 0, e5 = 0;
             // 12 has no name in the table but is a number, so it is taken as it stands.
             EXPECT_TRUE(s.Serialise("E1", &e1, &kCompression));
             // "zip" is neither a name nor a number: the call fails and e2 stays at 5.
             EXPECT_FALSE(s.Serialise("E2", &e2, &kCompression));
             EXPECT_TRUE(s.Serialise("E3", &e3, &kCompression));
             // Without a table only numbers can be read.
             EXPECT_TRUE(s.Serialise("E4", &e4, nullptr));
             EXPECT_TRUE(s.Serialise("E5", &e5, &kCompression));
             EXPECT_EQ(e1, 12);
             EXPECT_EQ(e2, 5);
             EXPECT_EQ(e3, 2);
             EXPECT_EQ(e4, -1);
             EXPECT_EQ(e5, -1);  // the table's empty name comes before the number rule
             uint32_t bits = 0;
             // "0" and "5" are bit numbers and give 0x21, "on" gives 0x20 again and "C" gives 4,
             // together 0x25. Bit 40 does not fit in 32 bits and adds nothing. "bogus" is
             // reported, yet the call still returns true.
             EXPECT_TRUE(s.Serialise("B", &bits, &kBits));
             EXPECT_EQ(bits, 0x21u | 0x20u | 4u);
             int32_t* list = nullptr;
             uint32_t count = 0;
             EXPECT_TRUE(s.Serialise("L", &list, &count, &kCompression));
             // The unknown word keeps its place in the list, so the count is 4 and the later
             // positions do not shift.
             ASSERT_EQ(count, 4u);
             EXPECT_EQ(list[0], 0);
             EXPECT_EQ(list[1], 3);
             EXPECT_EQ(list[2], 12);
             // The list was allocated by the load and belongs to the caller, who frees it with
             // delete[].
             delete[] list;
           });
  // For a single enum the message names the field alone; for bit sets and lists, below, it gives
  // the full path and the file.
  EXPECT_NE(log.find("ERROR: Couldn't recognise enum 'zip' in node 'E2'\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("ERROR: Couldn't recognise enum bit `bogus' in node `:Root.A.B' in `Fixed Memory Buffer'"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ERROR: Couldn't recognise enum `wrong' in node `:Root.A.L' in `Fixed Memory Buffer'"),
            std::string::npos)
      << log;

  // A value missing from the table is saved as its number; bit sets without
  // a table as bit numbers.
  int32_t loose = 77;
  uint32_t bits = 0x21;
  int32_t pair[2] = {0, 1};
  const std::string text = Save([&](cXMLSerialiser& s) {
    s.BeginObject("A", 1);
    // Pointing at a local array is allowed only because this is a save. A load would free the old
    // array with delete[].
    int32_t* array = pair;
    uint32_t count = 2;
    s.Serialise("E", &loose, &kCompression);
    s.Serialise("B", &bits, nullptr);
    s.Serialise("L", &array, &count, &kCompression);
  });
  EXPECT_EQ(text, Doc("  <A E=\"77\" B=\"0, 5\" L=\"none, zlib\" />\n"));
}

TEST(XMLSerialiser, ArraysReplaceTheOldOneAndEmptyListsFail) {
  // Both lists contain entries that are not clean numbers, to show that a bad entry reads as 0
  // without changing the count.
  const std::string text = Doc("<A I=\"4, -5, x, 6.5\" F=\"1.5, -2e3, nope, 1e300\" E=\"\" />");
  Load(text, [](cXMLSerialiser& s) {
    s.BeginObject("A", 1);
    // Must come from new[], since the load deletes it when it stores the new array.
    int32_t* ints = new int32_t[2]{9, 9};
    uint32_t count = 2;
    // Loaded twice into one pointer: the old array is freed each time (the
    // leak checker would see it otherwise).
    for (int pass = 0; pass < 2; ++pass) {
      EXPECT_TRUE(s.Serialise("I", &ints, &count));
      ASSERT_EQ(count, 4u);
      EXPECT_EQ(ints[0], 4);
      EXPECT_EQ(ints[1], -5);
      EXPECT_EQ(ints[2], 0);
      // An integer stops at the decimal point, so 6.5 reads as 6.
      EXPECT_EQ(ints[3], 6);
    }
    float* floats = nullptr;
    EXPECT_TRUE(s.Serialise("F", &floats, &count));
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(floats[0], 1.5f);
    EXPECT_EQ(floats[1], -2000.0f);
    EXPECT_EQ(floats[2], 0.0f);
    EXPECT_EQ(floats[3], 0.0f);  // beyond an f32
    // An empty list: false, count 0, the array left as it was.
    int32_t* kept = ints;
    // The pointer still holds the four old numbers while the count says 0, so callers must go by
    // the count and still free the array.
    EXPECT_FALSE(s.Serialise("E", &ints, &count));
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(ints, kept);
    delete[] ints;
    delete[] floats;
  });

  int32_t* none = nullptr;
  uint32_t zero = 0;
  // Saving a null array with count 0 is allowed and writes an empty attribute, the same form that
  // the load above refuses.
  EXPECT_EQ(Save([&](cXMLSerialiser& s) {
              s.BeginObject("A", 1);
              s.Serialise("E", &none, &zero);
            }),
            Doc("  <A E=\"\" />\n"));
}

TEST(XMLSerialiser, TextsAreBoundedAndCutWithAWarning) {
  const std::string log =
      Load(Doc("<A B=\"0123456789\" T=\"abcdefghijklmnop\" S=\"\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\" N=\"\" "
               "G=\"grown text\" />"),
           [](cXMLSerialiser& s) {
             s.BeginObject("A", 1);
             char bounded[8];
             // The size includes the terminator: 8 bytes hold 7 characters, so "0123456789" ends
             // after the 6.
             EXPECT_TRUE(s.Serialise("B", bounded, static_cast<int32_t>(sizeof bounded)));
             EXPECT_STREQ(bounded, "0123456");
             char text[4];
             // No size is passed; it comes from the array type, here 4, which leaves 3 characters.
             EXPECT_TRUE(s.Serialise("T", text));
             EXPECT_STREQ(text, "abc");
             // Cut at a character boundary: three two-byte characters fit in 7.
             cGenString8 fixed("old");
             EXPECT_TRUE(s.Serialise("S", &fixed));
             EXPECT_STREQ(fixed.Text(), "\xC3\xA9\xC3\xA9\xC3\xA9");
             // On the heap because the load frees the old text with delete[] before storing a new
             // one.
             char* fresh = new char[4]{'o', 'l', 'd', 0};
             // An empty attribute is a successful load that leaves a null pointer, not an empty
             // string. Callers must check the pointer and not only the result.
             EXPECT_TRUE(s.Serialise("N", &fresh));
             EXPECT_EQ(fresh, nullptr);
             EXPECT_TRUE(s.Serialise("G", &fresh));
             EXPECT_STREQ(fresh, "grown text");
             delete[] fresh;
             // A constant text gives the load nowhere to write. The file holds "grown text" rather
             // than "x", and the call returns false.
             const char* constant = "x";
             EXPECT_FALSE(s.Serialise("G", constant));
           });
  EXPECT_NE(log.find("Warning: String 'B: 0123456' has been truncated to 7 characters\r\n"), std::string::npos) << log;
  EXPECT_NE(log.find("Warning: String 'T: abc' has been truncated to 3 characters\r\n"), std::string::npos);
  // The 7 in the message is the room in the buffer. The text kept is 6 bytes long, because the
  // fourth character would have been split.
  EXPECT_NE(log.find("Warning: String 'S: \xC3\xA9\xC3\xA9\xC3\xA9' has been truncated to 7 characters"),
            std::string::npos);

  // Saving does not cut: the full ten characters are written, and the size of 8 only serves to
  // warn that a later load will keep 7.
  char longText[12] = "0123456789";
  std::string saveLog;
  const std::string text = Save([&](cXMLSerialiser& s) {
    s.BeginObject("A", 1);
    s.Serialise("B", longText, 8);
    // Copied here because the serialiser, and its log with it, is gone once Save returns.
    saveLog = s.GetLogText();
  });
  EXPECT_NE(text.find("B=\"0123456789\""), std::string::npos);
  EXPECT_NE(saveLog.find("Warning: String 'B: 0123456789' will be truncated to 7 characters upon load"),
            std::string::npos);
}

TEST(XMLSerialiser, CompositesAndRangesWithMissingFields) {
  // Box lacks YMin and R lacks Min. Each call returns false, but the fields that are present are
  // still loaded, so a failed composite can be half new and half old.
  Load(Doc("<Box XMax=\"1\" XMin=\"-1\" YMax=\"2\" ZMax=\"3\" ZMin=\"-3\" />\n<R Max=\"4\" />"), [](cXMLSerialiser& s) {
    cBBox box{{9, 9, 9}, {9, 9, 9}};
    EXPECT_FALSE(s.Serialise("Box", &box));
    EXPECT_EQ(box.max.x, 1.0f);
    EXPECT_EQ(box.min.y, 9.0f);
    EXPECT_EQ(box.min.z, -3.0f);
    float low = 0.5f, high = 0.5f;
    EXPECT_FALSE(s.Serialise("R", &low, &high));
    EXPECT_EQ(low, 0.5f);
    EXPECT_EQ(high, 4.0f);
    // When the whole element is missing, no field is touched.
    cVector3 untouched{7, 7, 7};
    EXPECT_FALSE(s.Serialise("Nowhere", &untouched));
    EXPECT_EQ(untouched.x, 7.0f);
  });
}

TEST(XMLSerialiser, ListsOfObjectsAndTheNodeStack) {
  const std::string text =
      Doc("<Wheel N=\"1\" /><Other /><Wheel N=\"2\" /><Wheel N=\"3\" /><Outer><Inner V=\"8\" /></Outer>");
  Load(text, [](cXMLSerialiser& s) {
    EXPECT_EQ(s.CountChildren("Wheel"), 3);
    // A null name counts children of every name: three Wheel, one Other and one Outer.
    EXPECT_EQ(s.CountChildren(nullptr), 5);
    std::vector<int> seen;
    // Enters the first Wheel. NextSibling then moves this same level on to the next element of
    // that name, passing over Other, so the whole loop needs one EndObject.
    ASSERT_TRUE(s.BeginObject("Wheel", 1));
    do {
      int n = 0;
      s.Serialise("N", &n, 0, 10);
      seen.push_back(n);
    } while (s.NextSibling("Wheel"));
    // Goes back to the first Wheel without leaving the level, so the list can be read again.
    EXPECT_TRUE(s.FirstSibling("Wheel"));
    int n = 0;
    s.Serialise("N", &n, 0, 10);
    EXPECT_EQ(n, 1);
    EXPECT_STREQ(s.GetNodeName(), "Wheel");
    s.EndObject("Wheel");
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3}));

    // A failed BeginObject pushes nothing: the EndObject a caller still
    // issues pops the enclosing object, and lookups go one level higher.
    ASSERT_TRUE(s.BeginObject("Outer", 1));
    EXPECT_FALSE(s.BeginObject("Missing", 1));
    s.EndObject("Missing");
    // Outer was popped by the unmatched EndObject, which leaves only Root. That is why Outer can
    // be entered again below.
    EXPECT_EQ(s.GetDepth(), 1);
    EXPECT_TRUE(s.BeginObject("Outer", 1));
    // A null name accepts a child of any name; Inner is the only one here.
    EXPECT_TRUE(s.BeginObject(nullptr, 1));
    EXPECT_STREQ(s.GetNodeName(), "Inner");
    SerialiseNode node = 0;
    // The handle stays usable after both objects are closed, since it refers to the loaded
    // document and not to the stack.
    s.GetCurrentNode(&node);
    s.EndObject(nullptr);
    s.EndObject(nullptr);

    struct cInner : cSerialiseObject {
      int mV = 0;
      const char* GetClassName() const override { return "cInner"; }
      bool Serialise(cSerialiser* serialiser) override { return serialiser->Serialise("V", &mV, 0, 10); }
    } inner;
    // Enters the stored node directly, lets the object read its fields and leaves again, so the
    // depth is unchanged afterwards.
    EXPECT_TRUE(s.SerialiseChild(node, &inner));
    EXPECT_EQ(inner.mV, 8);
    EXPECT_EQ(s.GetDepth(), 1);
  });
}

TEST(XMLSerialiser, ObjectNamesAreConverted) {
  std::string log;
  const std::string text = Save([&](cXMLSerialiser& s) {
    s.BeginObject("Front Wheel", 1);
    s.EndObject(nullptr);
    // An object without a name is saved as NoName, since an element must have one.
    s.BeginObject(nullptr, 1);
    s.EndObject(nullptr);
    log = s.GetLogText();
  });
  EXPECT_EQ(text, Doc("  <Front_Wheel />\n  <NoName />\n"));
  EXPECT_NE(log.find("Warning: Object name 'Front Wheel' converted to 'Front_Wheel'\r\n"), std::string::npos);
  // Finding the same place from both ends shows a single warning: the null name is replaced
  // without one.
  EXPECT_EQ(log.find("converted"), log.rfind("converted"));
  // The name is converted the same way when loading, so callers can use the original name with the
  // blank in both directions.
  Load(text, [](cXMLSerialiser& s) { EXPECT_TRUE(s.BeginObject("Front Wheel", 1)); });
}

TEST(XMLSerialiser, LoadSwitchAndSaveKeepsWhatTheSaverDoesNotTouch) {
  std::string text = Doc("  <A Keep=\"yes\" V=\"1\" />\n  <B />\n");
  std::vector<char> memory(4096);
  std::memcpy(memory.data(), text.data(), text.size());
  // The stream covers all 4096 bytes but is told that only the text is filled, which leaves room
  // for the document to grow.
  cFixedMemoryStream stream(memory.data(), 4096, static_cast<int32_t>(text.size()), kOpenReadWrite);
  {
    cXMLSerialiser s(&stream, cSerialiser::TextLog, 1.0f);
    ASSERT_TRUE(s.Open());
    EXPECT_TRUE(s.IsLoading());
    // Keeps the loaded document as the base for the save. BeginObject then finds the existing A
    // and changes V in place, while C, which does not exist yet, is added at the end.
    s.SwitchToSaving();
    ASSERT_TRUE(s.BeginObject("A", 1));
    int32_t v = 2;
    s.Serialise("V", &v, 0, 10);
    s.EndObject("A");
    s.BeginObject("C", 1);
    s.EndObject("C");
    s.Close();
  }
  EXPECT_EQ(std::string(memory.data(), static_cast<size_t>(stream.GetLength())),
            Doc("  <A Keep=\"yes\" V=\"2\" />\n  <B />\n  <C />\n"));
}

TEST(XMLSerialiser, ASaveShorterThanTheLoadedFileLeavesNoOldTail) {
  std::string text = Doc("  <A V=\"1000000\" Drop=\"a long attribute that the saver leaves\" />\n");
  std::vector<char> memory(text.begin(), text.end());
  // The buffer is exactly as long as the loaded text and, unlike in the test above, the document
  // shrinks.
  cFixedMemoryStream stream(memory.data(), static_cast<uint32_t>(memory.size()), static_cast<int32_t>(memory.size()),
                            kOpenReadWrite);
  {
    cXMLSerialiser s(&stream, 0, 1.0f);
    ASSERT_TRUE(s.Open());
    s.SwitchToSaving();
    s.BeginObject("A", 1);
    int32_t v = 5;
    s.Serialise("V", &v, 0, 10);
    s.EndObject("A");
    s.Close();
  }
  // Same length: the new document, then blanks.
  std::string saved(memory.data(), memory.size());
  const std::string document = Doc("  <A V=\"5\" Drop=\"a long attribute that the saver leaves\" />\n");
  // "1000000" became "5", so the document is 6 characters shorter and 6 blanks cover the old end.
  // Leftover markup there would spoil the next load.
  EXPECT_EQ(saved, document + std::string(text.size() - document.size(), ' '));
  int32_t v = 0;
  // Blanks after the root element are legal XML, so the padded file loads as usual.
  Load(saved, [&](cXMLSerialiser& s) {
    s.BeginObject("A", 1);
    EXPECT_TRUE(s.Serialise("V", &v, 0, 10));
  });
  EXPECT_EQ(v, 5);
}

TEST(XMLSerialiser, SavingIntoTheNullStream) {
  cNullStream stream("bit bucket", kOpenWrite);
  cXMLSerialiser s(&stream, cSerialiser::TextLog | cSerialiser::FlushLogOnError, 1.0f);
  ASSERT_TRUE(s.Open());
  // The blank in the name causes a warning, which gives FlushLogOnError something in the log but
  // does not count as an error.
  s.BeginObject("A B", 1);
  s.EndObject(nullptr);
  EXPECT_TRUE(s.Close());
  EXPECT_EQ(s.GetErrorCount(), 0);
  EXPECT_NE(std::string(s.GetLogText()).find("Finished saving to 'bit bucket'"), std::string::npos);
  // Close must accept a stream that keeps nothing; the missing bytes are not a write error.
  EXPECT_EQ(std::string(s.GetLogText()).find("Error when closing"), std::string::npos);
}

TEST(XMLSerialiser, NestingIsBounded) {
  // A document nested deeper than any file of the system is refused before
  // the library parses it.
  std::string deep = "<Root FileVersion=\"1.0\">";
  // The elements are also never closed, which the parser would refuse too. The message checked
  // below shows that the depth check came first.
  for (int i = 0; i < 5000; ++i) deep += "<a>";
  bool opened = true;
  const std::string log = Load(
      deep, [](cXMLSerialiser&) {}, cSerialiser::TextLog, &opened);
  EXPECT_FALSE(opened);
  EXPECT_NE(log.find("Elements nest too deep"), std::string::npos);

  // Quotes, comments and closed elements do not count as depth.
  std::string wide = "<Root FileVersion=\"1.0\"><!-- <a><a><a> -->";
  // Each pass adds two siblings directly below Root. The depth therefore stays at 2 although there
  // are 10000 elements, and the "<x>" in quotes must not be taken for a tag.
  for (int i = 0; i < 5000; ++i) wide += "<a v=\"<x>\"/><b></b>";
  wide += "</Root>";
  Load(
      wide, [](cXMLSerialiser& s) { EXPECT_EQ(s.CountChildren("a"), 5000); }, 0, &opened);
  EXPECT_TRUE(opened);

  // A document at the limit parses on the smallest thread stack the
  // platform gives (the loader thread asks for 64 KiB).
  struct Job {
    // Carries the text into the thread and the result back. It lives on this function's stack, so
    // the function must not go on before the thread has ended.
    std::string text;
    bool opened = false;
  } job;
  job.text = "<Root FileVersion=\"1.0\">";
  // Starts at 1 because Root is the first level, which makes the document exactly as deep as the
  // limit allows.
  for (int i = 1; i < cXMLSerialiser::kMaxDocumentDepth; ++i) job.text += "<a v=\"1\">";
  for (int i = 1; i < cXMLSerialiser::kMaxDocumentDepth; ++i) job.text += "</a>";
  job.text += "</Root>";
  Platform::Thread* thread = Platform::CreateThread(
      64 * 1024,
      [](void* arg) -> uint32_t {
        // The document is built beforehand by the test's thread, so the small stack carries only
        // the load itself.
        auto* j = static_cast<Job*>(arg);
        Load(
            j->text, [](cXMLSerialiser&) {}, 0, &j->opened);
        return 0;
      },
      &job, false);
  ASSERT_NE(thread, nullptr);
  while (Platform::GetExitCode(thread) == Platform::kStillActive) Platform::YieldThread();
  // Closed only after the loop has seen the thread end; job.opened is then final and can be read.
  Platform::CloseThread(thread);
  EXPECT_TRUE(job.opened);

  // Objects nest at most 63 levels below the document.
  const std::string text = Save([](cXMLSerialiser& s) {
    // BeginObject itself ends the loop: at the limit it returns false and pushes nothing.
    int pushed = 0;
    while (s.BeginObject("N", 1)) ++pushed;
    EXPECT_EQ(pushed, cXMLSerialiser::kMaxDepth - 1);  // Root takes one level
    EXPECT_NE(std::string(s.GetLogText()).find("ERROR: Objects nest too deep"), std::string::npos);
    // Pops exactly the levels that were pushed. The refused call gets no EndObject, since that
    // would pop an enclosing object.
    for (int i = 0; i < pushed; ++i) s.EndObject("N");
  });
  EXPECT_NE(text.find("<N />"), std::string::npos);
}

}  // namespace
