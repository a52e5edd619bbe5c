// cXMLSerialiser (see cXMLSerialiser.h). The XML library is used here only.
#include "core/serial/cXMLSerialiser.h"

#include <tinyxml.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <new>
#include <type_traits>

#include "Kiln/KeyValueTable.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "core/files/Files.h"
#include "core/serial/NumberText.h"
#include "core/serial/SerialiserText.h"
#include "core/serial/cSerialiseObject.h"

namespace {

// ---- Nesting guard -------------------------------------------------------------------
//
// The XML library parses nested elements recursively, so a file of deeply
// nested elements could exhaust the stack (the loader thread's is small).
// This scan follows the library's reading of tags, comments, sections and
// quoted attribute values closely enough to find how deep the elements of a
// well-formed part of the text go; the library stops at the first error.

// Steps by strchr: a strstr may measure the whole rest of the text on
// every call (the address sanitizer's does), which made the scan quadratic.
const char* SkipPast(const char* p, const char* end) {
  // Hops between occurrences of the first character and compares the whole marker there, advancing
  // one character after a miss so that overlaps are found: in "a--->b" the match for "-->" fails
  // at the first dash and succeeds at the second, giving the address of 'b'. The marker must not
  // be empty.
  const size_t length = std::strlen(end);
  for (const char* at = p; (at = std::strchr(at, end[0])) != nullptr; ++at) {
    if (length == 1 || std::strncmp(at, end, length) == 0) return at + length;
  }
  // With no marker left the result is the terminator, where the caller's next search for '<' finds
  // nothing and the scan ends.
  return p + std::strlen(p);
}

// The library starts an element at '<' followed by a letter, '_' or any
// byte of a multi-byte UTF-8 character.
bool StartsElementName(char c) {
  // Plain char may be signed, which would make the bytes from 0x80 up negative and fail the last
  // test.
  const unsigned char byte = static_cast<unsigned char>(c);
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || byte == '_' || byte >= 0x80;
}

// Depth counts the start tags still open and the answer is given as soon as it passes the limit.
// In "<a><b/></a>" it goes 1, 1, 0, because "<b/>" closes itself, so a limit of 1 is not exceeded.
bool NestsDeeperThan(const char* text, int limit) {
  int depth = 0;
  for (const char* p = std::strchr(text, '<'); p != nullptr; p = std::strchr(p, '<')) {
    if (std::strncmp(p, "<!--", 4) == 0) {
      // Starting behind the opening marker keeps its own dashes from being taken for part of the
      // closing one.
      p = SkipPast(p + 4, "-->");
    } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
      p = SkipPast(p + 9, "]]>");
    } else if (p[1] == '/') {
      // Surplus end tags must not push the depth below zero, or elements after them could nest
      // further than the limit before being noticed.
      if (depth > 0) --depth;
      p = SkipPast(p + 2, ">");
    } else if (!StartsElementName(p[1])) {
      // Declarations, document types and anything the library reads as an
      // unknown node run to the next '>'.
      p = SkipPast(p + 1, ">");
    } else {
      // A start tag: its end is the first '>' outside quotes; it closes
      // itself when the last character before that, outside quotes and
      // spaces, is '/'. An unclosed quote ends the tag where it opens.
      const char* name = ++p;
      // Marks the end of the part of the tag that is searched backwards for '/'; p marks where the
      // scan goes on. The two differ only for an unclosed quote.
      const char* last = nullptr;
      for (;;) {
        const char* stop = std::strpbrk(p, "\"'>");
        // The text ends inside the tag: the element still counts, and p on the terminator ends the
        // outer loop.
        if (stop == nullptr) {
          p = last = p + std::strlen(p);
          break;
        }
        if (*stop == '>') {
          p = last = stop;
          break;
        }
        // Only the same kind of quote closes a value, so the other kind and any '>' inside it are
        // plain text: in <a t="x>y"> the tag ends at the second '>'.
        const char* closing = std::strchr(stop + 1, *stop);
        if (closing == nullptr) {
          last = stop;
          p = stop + std::strlen(stop);
          break;
        }
        p = closing + 1;
      }
      char previous = 0;
      // Reads backwards from just before the end of the tag and never past the start of the name.
      // "<a />" gives '/', while <a t="x/"> gives the quote and so counts as an open element.
      while (last > name) {
        const char c = *--last;
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n') {
          previous = c;
          break;
        }
      }
      // The increment runs only for a tag that doesn't close itself; swapping the two conditions
      // would count those too.
      if (previous != '/' && ++depth > limit) return true;
      // After a tag cut off by the end of the text p is on the terminator and must stay there.
      if (*p == '>') ++p;
    }
  }
  return false;
}

// The library's error text, except where it misleads: text with no element
// at all is reported as an "empty document" even when it holds bytes.
const char* DescribeParseError(const TiXmlDocument& document, const char* text) {
  if (document.ErrorId() != TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY) return document.ErrorDesc();
  // Text made of nothing but white space really is empty, so it keeps the library's message; the
  // first other byte selects the clearer one.
  for (const char* p = text; *p != 0; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return "No XML element found: not an XML document";
  }
  return document.ErrorDesc();
}

// ---- Texts --------------------------------------------------------------------------------

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// Walks the elements of a comma-separated list, blanks at their start
// skipped. The element text is copied into a bounded buffer; a longer
// element is cut (and, being cut, is no number).
class cListReader {
 public:
  // The reader keeps a pointer into the caller's text, so that text must stay unchanged while the
  // list is walked.
  explicit cListReader(const char* text) : mpNext(text) {}

  static uint32_t Count(const char* text) {
    // An empty text has no elements here, yet Next still hands out one empty element for it, so
    // callers have to treat empty text themselves. For other texts the count equals the number of
    // elements Next returns: "1," has two, the second empty.
    if (text[0] == 0) return 0;
    uint32_t count = 1;
    for (const char* p = text; *p != 0; ++p) count += *p == ',';
    return count;
  }

  // The next element, or null after the last.
  const char* Next() {
    if (mpNext == nullptr) return nullptr;
    const char* start = mpNext;
    while (IsBlank(*start)) ++start;
    // Only leading blanks are dropped; those before the comma stay in the element, so "a , b"
    // gives "a " and "b".
    const char* end = std::strchr(start, ',');
    const size_t bytes = end != nullptr ? static_cast<size_t>(end - start) : std::strlen(start);
    // One byte is kept for the terminator, so 255 bytes fit and 256 are cut.
    mbCut = bytes >= sizeof mElement;
    const size_t kept =
        mbCut ? SerialiserText::FittingBytes(start, static_cast<uint32_t>(bytes), sizeof mElement - 1) : bytes;
    std::memcpy(mElement, start, kept);
    mElement[kept] = 0;
    // Null means the last element has been handed out. A trailing comma instead leaves a pointer
    // to the terminator, which yields one more, empty element.
    mpNext = end != nullptr ? end + 1 : nullptr;
    // This is the reader's own buffer, overwritten by the next call.
    return mElement;
  }
  bool WasCut() const { return mbCut; }

 private:
  const char* mpNext;
  char mElement[cXMLSerialiser::kTextBytes];
  bool mbCut = false;
};

// Appends ", " between list elements.
bool AppendElement(cGenString& list, const char* element) {
  if (list.Bytes() > 0 && !list.Append(", ")) return false;
  return list.Append(element);
}

}  // namespace

// ---- Construction -------------------------------------------------------------------------

cXMLSerialiser::cXMLSerialiser(cStream* stream, uint32_t options, float expectedVersion)
    : cSerialiser(stream, options, expectedVersion) {
  cPlacedAt placed(AllocFromTop);
  mKind = kKindXML;
  // The allocation may fail and leave null here and in the first stack entry, which is why the
  // methods that use the document test it first. That first entry stands for the document, so the
  // root element sits at depth 1.
  mpDocument = new (std::nothrow) TiXmlDocument();
  mNodeStack[0] = mpDocument;
}

// Deleting the document frees all nodes linked into it. The stack only borrows its pointers, and
// node handles given out by GetCurrentNode end here as well.
cXMLSerialiser::~cXMLSerialiser() { delete mpDocument; }

// ---- Document -------------------------------------------------------------------------------

bool cXMLSerialiser::LoadDocument() {
  // Holds the reason for the first failure; null means loading can go on. All failures then meet
  // in one report at the end.
  const char* problem = nullptr;
  // A missing stream is turned into a negative size so that it takes the same branch as a stream
  // error.
  const int64_t size = mpStream != nullptr ? mpStream->GetRemaining() : -1;
  if (mpDocument == nullptr) {
    problem = "Out of memory";
  } else if (size < 0) {
    problem = mpStream != nullptr ? FileErrorCodeText(mpStream->GetErrorCode()) : "No stream";
  } else if (size > kMaxFileBytes) {
    problem = "File too large";
  }
  if (problem == nullptr) {
    // The text lives only while it is parsed: top of the heap. The XML
    // library steps over a multi-byte character by its lead byte, also one
    // cut short at the end of the text, so the terminator is followed by
    // more zeros than any such step can take.
    SetNextFileAllocation(0, StreamAlignment());
    // The size limit checked above also keeps the size within the 32-bit count that Read is given.
    char* text = new (std::nothrow) char[static_cast<size_t>(size) + kParsePaddingBytes];
    if (text == nullptr) {
      // An empty file skips the read; the padding then makes the buffer an empty string, which the
      // parser reports as an error.
      problem = "Out of memory";
    } else if (size > 0 && mpStream->Read(text, static_cast<int32_t>(size)) != size) {
      problem = FileErrorCodeText(kFileErrorIncompleteRead);
    } else {
      std::memset(text + size, 0, kParsePaddingBytes);
      // The depth has to be checked before Parse, since it is the parsing itself that recurses.
      if (NestsDeeperThan(text, kMaxDocumentDepth)) {
        problem = "Elements nest too deep";
      } else {
        // No row and column kept per node: nothing reads them, and tracking
        // them walks the text a second time.
        mpDocument->SetTabSize(0);
        mpDocument->Parse(text, nullptr, TIXML_ENCODING_UTF8);
        if (mpDocument->Error()) problem = DescribeParseError(*mpDocument, text);
      }
    }
    // The buffer can go now, because the nodes hold their own copies and no message points into
    // it. It must not go earlier: DescribeParseError still reads the text.
    delete[] text;
  }
  if (problem != nullptr) {
    Report(kSeverityUnusable, "Couldn't load XML file `%s': %s", GetFileName(), problem);
    return false;
  }
  return true;
}

// Leaves the root element on the stack when it succeeds, so values serialised before any
// BeginObject become attributes of the root. Close pops it again.
bool cXMLSerialiser::Open() {
  mbOpen = true;
  if (!mbSaving) {
    bool usable = LoadDocument();
    // Entered only after a successful load; on failure the document may be null or partly parsed.
    if (usable && !BeginObject("Root", kObjectPlain)) {
      Report(kSeverityUnusable, "Root element of XML file `%s' isn't called `%s'", GetFileName(), "Root");
      usable = false;
    }
    if (!usable) {
      FlushLog();
      CloseSummary();
      return false;
    }
    Serialise("FileVersion", &mFileVersion, -kFloatLimit, kFloatLimit);
    // Written as a negated equality so that a NaN also counts as a mismatch. A mismatch only
    // warns, and loading goes on.
    if (!(mFileVersion == mExpectedVersion)) {
      Report(kSeverityWarning, "File version of `%s' is wrong - expected `%f', got `%f'", GetFileName(),
             static_cast<double>(mExpectedVersion), static_cast<double>(mFileVersion));
    }
  } else {
    BeginObject("Root", kObjectPlain);
    Serialise("FileVersion", &mExpectedVersion, -kFloatLimit, kFloatLimit);
  }
  SetUpDynamicCreation();
  return true;
}

bool cXMLSerialiser::Close() {
  FinishDynamicCreation();
  // While saving, the calls only build the tree in memory; nothing added after this point would
  // reach the stream.
  if (mbSaving && mpStream != nullptr) SaveTo(mpStream);
  // Pops the root element that Open pushed.
  EndObject(nullptr);
  CloseSummary();
  FlushLog();
  return true;
}

// Prints the whole tree into memory first and writes it in one call, so a short write is noticed
// by comparing byte counts.
bool cXMLSerialiser::SaveTo(cStream* stream) {
  if (stream == nullptr || mpDocument == nullptr) return false;
  // A file opened for reading and writing keeps its old length: a shorter
  // document is followed by blanks (allowed after the root element) so that
  // no tail of the old text is left to break the file.
  const int64_t oldBytes = stream->GetMode() == kOpenReadWrite ? stream->Seek(0, kSeekFromEnd) : -1;
  // Finding the old length moved the position to the end, so it has to be set back before writing.
  stream->Seek(0, kSeekFromStart);
  TiXmlPrinter printer;
  printer.SetIndent("  ");
  mpDocument->Accept(&printer);
  const int32_t bytes = static_cast<int32_t>(printer.Size());
  if (stream->Write(printer.CStr(), bytes) != bytes) return false;
  char blanks[64];
  std::memset(blanks, ' ', sizeof blanks);
  // In other modes the old length is -1, the difference is negative and nothing is added. With 150
  // old and 50 new bytes, 100 blanks follow as chunks of 64 and 36.
  for (int64_t left = oldBytes - bytes; left > 0;) {
    const int32_t chunk = static_cast<int32_t>(left < 64 ? left : 64);
    if (stream->Write(blanks, chunk) != chunk) return false;
    left -= chunk;
  }
  return true;
}

// Builds the path in mText and returns that buffer, so it holds only until the next call or the
// next number saved through mText. At depth 0 the path is empty.
const char* cXMLSerialiser::NodePath() {
  int used = 0;
  mText[0] = 0;
  // Starts at 1 because entry 0 is the document, which has no name to show, and stops once the
  // buffer is full.
  for (int i = 1; i <= mDepth && used < kTextBytes - 1; ++i) {
    used += strnformat(mText + used, kTextBytes - used, "%s%s", i == 1 ? ":" : ".", mNodeStack[i]->Value());
  }
  return mText;
}

// ---- Objects --------------------------------------------------------------------------------

TiXmlElement* cXMLSerialiser::CurrentElement() const {
  // The document is not an element, so at depth 0 this is null and attributes can be neither read
  // nor written.
  return mNodeStack[mDepth] != nullptr ? mNodeStack[mDepth]->ToElement() : nullptr;
}

bool cXMLSerialiser::Push(TiXmlNode* node, const char* name) {
  // The depth is also the index of the top entry: kMaxDepth is 63, the last of 64 entries. A
  // refused push leaves the stack as it was, so the caller must not pair it with EndObject.
  if (mDepth >= kMaxDepth) {
    Report(kSeverityUnusable, "Objects nest too deep at %s.%s", NodePath(), name);
    return false;
  }
  mNodeStack[++mDepth] = node;
  return true;
}

// Makes a direct child of the current element the new current one. Only a call that returns true
// has pushed an entry and needs its EndObject.
bool cXMLSerialiser::BeginObject(const char* name, int32_t mode) {
  if (mpDocument == nullptr) return false;
  cGenStringFixed<kObjectNameBytes> converted;
  if (!ConvertObjectName(name, converted)) return false;
  TiXmlNode* current = mNodeStack[mDepth];
  if (mbSaving) {
    // At full depth Push only reports and returns false, so the null is never stored. Asking
    // before the element is created keeps an unused child out of the document.
    if (mDepth >= kMaxDepth) return Push(nullptr, converted.Text());
    TiXmlElement* child = nullptr;
    if (mpStream != nullptr && mpStream->GetMode() == kOpenReadWrite) {
      // Reusing an element already in the document lets a repeated name update it rather than
      // append a second one.
      child = current->FirstChildElement(converted.Text());
    }
    if (child == nullptr) {
      child = new (std::nothrow) TiXmlElement(converted.Text());
      if (child == nullptr) return false;
      // The tree owns the element from here on.
      current->LinkEndChild(child);
    }
    return Push(child, converted.Text());
  }
  // With a null name loading takes the first child element, whatever it is called.
  TiXmlElement* child = name != nullptr ? current->FirstChildElement(converted.Text()) : current->FirstChildElement();
  if (child == nullptr) {
    // The path is built only when a report of this severity is logged, as a missing node can be an
    // ordinary case.
    Report(kSeverityMissing, "Couldn't find node %s.%s", LogsReport(kSeverityMissing) ? NodePath() : "",
           converted.Text());
    return false;
  }
  return Push(child, converted.Text());
}

// The name is not compared with the current element; calls must balance by count alone.
bool cXMLSerialiser::EndObject(const char* name) {
  // The document itself is never popped.
  if (mDepth == 0) return false;
  --mDepth;
  return true;
}

int cXMLSerialiser::CountChildren(const char* name) {
  if (mpDocument == nullptr) return 0;
  TiXmlNode* current = mNodeStack[mDepth];
  int count = 0;
  if (name == nullptr) {
    for (TiXmlElement* child = current->FirstChildElement(); child != nullptr; child = child->NextSiblingElement()) {
      ++count;
    }
    return count;
  }
  // Converted just as in BeginObject, so the count covers the elements that lookups by this name
  // can reach.
  cGenStringFixed<kObjectNameBytes> converted;
  if (!ConvertObjectName(name, converted)) return 0;
  for (TiXmlElement* child = current->FirstChildElement(converted.Text()); child != nullptr;
       child = child->NextSiblingElement(converted.Text())) {
    ++count;
  }
  return count;
}

// Replaces the top stack entry instead of pushing, so the depth stays the same and one EndObject
// closes a whole run of siblings.
bool cXMLSerialiser::StepToSibling(const char* name, bool first) {
  // The document has no siblings, and entry 0 must never be replaced.
  if (mDepth == 0) return false;
  TiXmlNode* current = mNodeStack[mDepth];
  TiXmlNode* parent = current->Parent();
  if (parent == nullptr) return false;
  cGenStringFixed<kObjectNameBytes> converted;
  if (!ConvertObjectName(name, converted)) return false;
  // A null name takes an element of any name.
  auto find = [&](const char* wanted) -> TiXmlElement* {
    if (first) return wanted != nullptr ? parent->FirstChildElement(wanted) : parent->FirstChildElement();
    return wanted != nullptr ? current->NextSiblingElement(wanted) : current->NextSiblingElement();
  };
  TiXmlElement* found = nullptr;
  if (mbSaving) {
    if (mpStream != nullptr && mpStream->GetMode() == kOpenReadWrite) found = find(converted.Text());
    if (found == nullptr) {
      found = new (std::nothrow) TiXmlElement(converted.Text());
      if (found == nullptr) return false;
      parent->LinkEndChild(found);
    }
  } else {
    // The caller's null has to be passed on as null here, since the converted text would restrict
    // the search to one name.
    found = find(name != nullptr ? converted.Text() : nullptr);
  }
  // Reached without an element only when loading. The stack is untouched then: after the last of
  // three items NextSibling returns false and the third stays current.
  if (found == nullptr) return false;
  mNodeStack[mDepth] = found;
  return true;
}

bool cXMLSerialiser::FirstSibling(const char* name) { return StepToSibling(name, true); }

bool cXMLSerialiser::NextSibling(const char* name) { return StepToSibling(name, false); }

const char* cXMLSerialiser::GetNodeName() { return mDepth > 0 ? mNodeStack[mDepth]->Value() : ""; }

// The handle must come from GetCurrentNode of this serialiser, as it is cast straight back to a
// node pointer of its document.
bool cXMLSerialiser::SerialiseChild(SerialiseNode node, cSerialiseObject* object) {
  if (node == 0 || object == nullptr) return false;
  // The question mark appears only in the message about too deep nesting.
  if (!Push(reinterpret_cast<TiXmlNode*>(node), "?")) return false;
  object->Serialise(this);
  // Takes off exactly one entry, so the object has to end every object it begins; otherwise the
  // caller goes on in the wrong element.
  --mDepth;
  return true;
}

// The handle is the node pointer itself, stored as a number. It owns nothing and is good only
// while the node exists.
SerialiseNode* cXMLSerialiser::GetCurrentNode(SerialiseNode* node) {
  if (node != nullptr) *node = reinterpret_cast<SerialiseNode>(mNodeStack[mDepth]);
  return node;
}

// ---- Attributes -------------------------------------------------------------------------------

void cXMLSerialiser::ReportMissingAttribute(const char* name) {
  Report(kSeverityMissing, "Couldn't find attribute `%s' under path `%s' in `%s'", name != nullptr ? name : "",
         LogsReport(kSeverityMissing) ? NodePath() : "", GetFileName());
}

// The text belongs to the element and is not copied, so it holds only until the attribute changes
// or the document is deleted.
const char* cXMLSerialiser::Attribute(const char* name) {
  TiXmlElement* element = CurrentElement();
  const char* text = element != nullptr && name != nullptr ? element->Attribute(name) : nullptr;
  if (text == nullptr) ReportMissingAttribute(name);
  return text;
}

bool cXMLSerialiser::SetAttribute(const char* name, const char* text) {
  TiXmlElement* element = CurrentElement();
  // Fails at depth 0, where there is no element to carry the attribute.
  if (element == nullptr || name == nullptr || name[0] == 0) {
    Report(kSeverityUnusable, "Couldn't write `%s' outside an object in `%s'", name != nullptr ? name : "",
           GetFileName());
    return false;
  }
  // A second write under the same name replaces the first. Null is stored as an empty text, so
  // loading finds an empty value and not a missing one.
  element->SetAttribute(name, text != nullptr ? text : "");
  return true;
}

// ---- Texts ------------------------------------------------------------------------------------

bool cXMLSerialiser::SerialiseText(const char* name, char* text, uint32_t capacity) {
  if (mbSaving) return SetAttribute(name, text);
  if (text == nullptr || capacity == 0) return false;
  const char* stored = Attribute(name);
  if (stored == nullptr) {
    // A missing attribute clears the caller's buffer, so no earlier text remains in it.
    text[0] = 0;
    return false;
  }
  // A text that doesn't fit is shortened and still counts as loaded.
  if (!SerialiserText::CopyBounded(stored, static_cast<uint32_t>(strbytes(stored)), text, capacity)) {
    Report(kSeverityWarning, "String '%s: %s' has been truncated to %d characters", name, text,
           static_cast<int>(capacity) - 1);
  }
  return true;
}

bool cXMLSerialiser::Serialise(const char* name, char* text, int32_t size) {
  // Also keeps a negative size from turning into a huge capacity in the cast below.
  if (size < 1) return false;
  if (mbSaving) {
    // The terminator needs a byte too: with a size of 8, seven bytes fit and eight bring the
    // warning. The full text is written all the same.
    if (text != nullptr && strbytes(text) >= size) {
      Report(kSeverityWarning, "String '%s: %s' will be truncated to %d characters upon load", name, text, size - 1);
    }
    return SetAttribute(name, text);
  }
  return SerialiseText(name, text, static_cast<uint32_t>(size));
}

bool cXMLSerialiser::Serialise(const char* name, const char* text) {
  // A constant text can only be written; there is nowhere to load it.
  if (!mbSaving) return false;
  return SetAttribute(name, text);
}

bool cXMLSerialiser::Serialise(const char* name, char** text) {
  if (text == nullptr) return false;
  if (mbSaving) return SetAttribute(name, *text);
  const char* stored = Attribute(name);
  // When the attribute is missing the caller's pointer and its text stay as they were.
  if (stored == nullptr) return false;
  return SerialiserText::ReplaceWithCopy(text, stored, static_cast<uint32_t>(strbytes(stored)));
}

bool cXMLSerialiser::SerialiseFixedString(const char* name, cGenString* string) {
  if (string == nullptr) return false;
  if (mbSaving) return Serialise(name, string->Text());
  const char* stored = Attribute(name);
  if (stored == nullptr) return false;
  if (string->Assign(stored)) return true;
  // Too long for the string: cut at a character boundary, with a warning.
  const uint32_t capacity = string->Capacity();
  if (capacity == 0) return false;
  const uint32_t kept = SerialiserText::FittingBytes(stored, static_cast<uint32_t>(strbytes(stored)), capacity - 1);
  // Splice counts characters while the cut is known in bytes, so the length of the rest is
  // subtracted from the whole: "abcdef" cut after 3 bytes gives 6 - 3 = 3 characters.
  string->Splice(0, -1, cGenStringView(stored), 0, strlength(stored) - strlength(stored + kept), nullptr);
  Report(kSeverityWarning, "String '%s: %s' has been truncated to %d characters", name, string->Text(),
         static_cast<int>(capacity) - 1);
  return true;
}

bool cXMLSerialiser::Serialise(const char* name, cGenString* string) {
  if (string == nullptr) return false;
  if (mbSaving) return SetAttribute(name, string->Text());
  const char* stored = Attribute(name);
  return stored != nullptr && string->Assign(stored);
}

// ---- Numbers ----------------------------------------------------------------------------------

void cXMLSerialiser::ReportOutOfRange() { Report(kSeverityWarning, "%s out of range", NodePath()); }

// Hands on the attribute's own text without using mText, so a later NodePath for a warning can't
// overwrite the number being read.
const char* cXMLSerialiser::NumberText(const char* name) { return Attribute(name); }

// One body for all integer widths, with the text form chosen at compile time. A missing attribute
// returns false and leaves the value alone, while a value out of range is clamped, reported and
// still returns true.
template <typename T>
bool cXMLSerialiser::SerialiseInteger(const char* name, T* value, T minimum, T maximum) {
  if (value == nullptr) return false;
  if (mbSaving) {
    if constexpr (sizeof(T) == 8) {
      // to_chars writes no terminator, so a byte is held back and the end is marked by hand.
      const std::to_chars_result written = std::to_chars(mText, mText + kTextBytes - 1, *value);
      *written.ptr = 0;
    } else {
      // 32-bit values from 2^31 up are written as negative numbers.
      strnformat(mText, kTextBytes, "%d", static_cast<int32_t>(*value));
    }
    return SetAttribute(name, mText);
  }
  const char* text = NumberText(name);
  if (text == nullptr) return false;
  T read;
  // Unsigned 64-bit values have their own reader because half of them exceed the signed range. For
  // the narrower types the signed reader suits the saved form: 4294967295 is written as "-1", and
  // the cast to 32 bits brings it back.
  if constexpr (sizeof(T) == 8) {
    if constexpr (std::is_signed_v<T>) {
      read = NumberText::ReadDecimal(text);
    } else {
      read = NumberText::ReadUnsigned(text);
    }
  } else {
    // Read as a 32-bit decimal, then cut to the field's width ("300" in a
    // byte is 44).
    read = static_cast<T>(static_cast<uint32_t>(NumberText::ReadDecimal(text)));
  }
  T result = read;
  if (result < minimum) result = minimum;
  if (result > maximum) result = maximum;
  // Comparing with the value as read detects either clamp: 70 in a range of 0 to 50 becomes 50 and
  // is reported.
  if (result != read) ReportOutOfRange();
  *value = result;
  return true;
}

bool cXMLSerialiser::Serialise(const char* name, int64_t* value, int64_t minimum, int64_t maximum) {
  return SerialiseInteger(name, value, minimum, maximum);
}
bool cXMLSerialiser::Serialise(const char* name, uint64_t* value, uint64_t minimum, uint64_t maximum) {
  return SerialiseInteger(name, value, minimum, maximum);
}
bool cXMLSerialiser::Serialise(const char* name, int32_t* value, int32_t minimum, int32_t maximum) {
  return SerialiseInteger(name, value, minimum, maximum);
}
bool cXMLSerialiser::Serialise(const char* name, uint32_t* value, uint32_t minimum, uint32_t maximum) {
  return SerialiseInteger(name, value, minimum, maximum);
}
bool cXMLSerialiser::Serialise(const char* name, int16_t* value, int16_t minimum, int16_t maximum) {
  return SerialiseInteger(name, value, minimum, maximum);
}
bool cXMLSerialiser::Serialise(const char* name, uint16_t* value, uint16_t minimum, uint16_t maximum) {
  return SerialiseInteger(name, value, minimum, maximum);
}
bool cXMLSerialiser::Serialise(const char* name, int8_t* value, int8_t minimum, int8_t maximum) {
  return SerialiseInteger(name, value, minimum, maximum);
}
bool cXMLSerialiser::Serialise(const char* name, uint8_t* value, uint8_t minimum, uint8_t maximum) {
  return SerialiseInteger(name, value, minimum, maximum);
}

namespace {

// Clamps a float text's value into the range. A NaN is refused (the value
// keeps what it had) rather than spread through the game; returns whether
// anything had to change.
template <typename T>
bool ClampFloat(double read, T* value, double minimum, double maximum) {
  // Has to come first: a NaN fails both comparisons below and would be stored unchanged.
  if (std::isnan(read)) return true;
  // Clamping is done in double before the cast to T, so 1e300 meant for a float is first brought
  // down to the maximum. An infinity ends at the finite limit on its side.
  double result = read;
  if (result < minimum) result = minimum;
  if (result > maximum) result = maximum;
  *value = static_cast<T>(result);
  return result != read;
}

}  // namespace

// Float and double share this path. Clamping and a refused NaN only warn; false means the
// attribute was missing.
template <typename T>
bool cXMLSerialiser::LoadReal(const char* name, T* value, double minimum, double maximum) {
  const char* text = NumberText(name);
  if (text == nullptr) return false;
  if (ClampFloat(NumberText::ReadFloat(text), value, minimum, maximum)) ReportOutOfRange();
  return true;
}

bool cXMLSerialiser::Serialise(const char* name, float* value, float minimum, float maximum) {
  if (value == nullptr) return false;
  if (mbSaving) {
    strnformat(mText, kTextBytes, "%f", static_cast<double>(*value));
    return SetAttribute(name, mText);
  }
  return LoadReal(name, value, minimum, maximum);
}

bool cXMLSerialiser::Serialise(const char* name, double* value, double minimum, double maximum) {
  if (value == nullptr) return false;
  if (mbSaving) {
    // Large doubles print all their digits; give them room.
    char text[kFormatItemBytes * 4];
    strnformat(text, sizeof text, "%e", *value);
    return SetAttribute(name, text);
  }
  return LoadReal(name, value, minimum, maximum);
}

bool cXMLSerialiser::Serialise(const char* name, bool* value) {
  if (value == nullptr) return false;
  if (mbSaving) return SetAttribute(name, *value ? "true" : "false");
  const char* text = NumberText(name);
  return text != nullptr && SerialiserText::ParseBool(text, value);
}

// ---- Lists ------------------------------------------------------------------------------------

namespace {

// A new zeroed array of count entries in place of the old one (which is
// freed); false, leaving the old, when memory runs out.
template <typename T>
bool ReplaceArray(T** array, uint32_t count) {
  // The parentheses zero the entries, which matters because a parser leaves its entry alone when
  // the element is no valid number. Allocating before freeing keeps the old array intact on
  // failure.
  T* fresh = new (std::nothrow) T[count]();
  if (fresh == nullptr) return false;
  // The old array must have come from new[] or be null.
  delete[] * array;
  *array = fresh;
  return true;
}

}  // namespace

template <typename T, typename Format, typename Parse>
bool cXMLSerialiser::SerialiseList(const char* name, T** array, uint32_t* count, Format format, Parse parse) {
  if (array == nullptr || count == nullptr) return false;
  if (mbSaving) {
    cPlacedAt placed(AllocFromTop);
    cGenString list;
    char element[kFormatItemBytes];
    // A null array is written as an empty list whatever the count says.
    for (uint32_t i = 0; *array != nullptr && i < *count; ++i) {
      // The format callback may fill the buffer or return another text, such as a name from a
      // table, so its result is used and not the buffer.
      if (!AppendElement(list, format((*array)[i], element, kFormatItemBytes))) return false;
    }
    return SetAttribute(name, list.Text());
  }
  const char* text = Attribute(name);
  if (text == nullptr) return false;
  const uint32_t elements = cListReader::Count(text);
  *count = elements;
  // An empty list sets the count to 0 and returns false, leaving the array pointer unchanged.
  if (elements == 0) return false;
  if (!ReplaceArray(array, elements)) {
    *count = 0;
    return false;
  }
  cListReader reader(text);
  // Count and Next agree on a text that isn't empty, so no element is null here.
  for (uint32_t i = 0; i < elements; ++i) {
    const char* element = reader.Next();
    parse(element, reader.WasCut(), (*array)[i]);
  }
  return true;
}

bool cXMLSerialiser::Serialise(const char* name, int32_t** array, uint32_t* count) {
  return SerialiseList(
      name, array, count,
      [](int32_t value, char* element, int bytes) {
        strnformat(element, bytes, "%d", value);
        return element;
      },
      [](const char* element, bool cut, int32_t& slot) {
        // A bad element keeps its place as 0, so "1,x,3" loads as 1, 0, 3. A cut element is
        // refused because its leading digits would be a different number.
        if (!cut && NumberText::IsDecimal(element)) {
          slot = static_cast<int32_t>(static_cast<uint32_t>(NumberText::ReadDecimal(element)));
        }
      });
}

bool cXMLSerialiser::Serialise(const char* name, float** array, uint32_t* count) {
  return SerialiseList(
      name, array, count,
      [](float value, char* element, int bytes) {
        strnformat(element, bytes, "%f", static_cast<double>(value));
        return element;
      },
      [](const char* element, bool cut, float& slot) {
        if (cut || !NumberText::IsFloat(element)) return;
        const double value = NumberText::ReadFloat(element);
        // Only finite values that an f32 holds; others stay 0.
        if (std::isfinite(value) && std::fabs(value) <= static_cast<double>(kFloatLimit)) {
          slot = static_cast<float>(value);
        }
      });
}

bool cXMLSerialiser::Serialise(const char* name, int32_t** array, uint32_t* count, const KeyValueTable* table) {
  return SerialiseList(
      name, array, count,
      [table](int32_t value, char* element, int bytes) {
        const char* enumName = EnumName(value, table);
        if (enumName != nullptr) return enumName;
        strnformat(element, bytes, "%d", value);
        // The cast gives both returns of the lambda the same type, which its deduced return type
        // requires.
        return static_cast<const char*>(element);
      },
      [this, name, table](const char* element, bool, int32_t& slot) {
        if (!ParseEnum(element, table, &slot)) {
          Report(kSeverityBadEnum, "Couldn't recognise enum `%s' in node `%s.%s' in `%s'", element, NodePath(), name,
                 GetFileName());
        }
      });
}

// Saves one element for each set bit, by table name or else by bit number. With a name "A" for the
// value 1 and none for 4, the value 5 is written as "A, 2".
bool cXMLSerialiser::Serialise(const char* name, uint32_t* bits, const KeyValueTable* table) {
  if (bits == nullptr) return false;
  if (mbSaving) {
    cPlacedAt placed(AllocFromTop);
    cGenString list;
    char element[16];
    for (int bit = 0; bit < 32; ++bit) {
      if ((*bits & (1u << bit)) == 0) continue;
      // The table is asked for the value of the bit, not its number; bit 31 therefore has a
      // negative key.
      const char* enumName = EnumName(static_cast<int32_t>(1u << bit), table);
      if (enumName == nullptr) {
        strnformat(element, sizeof element, "%d", bit);
        enumName = element;
      }
      if (!AppendElement(list, enumName)) return false;
    }
    return SetAttribute(name, list.Text());
  }
  const char* text = Attribute(name);
  if (text == nullptr) return false;
  // Collected apart, so a missing attribute leaves the caller's bits unchanged and a found one
  // replaces them all.
  uint32_t result = 0;
  cListReader reader(text);
  for (const char* element = reader.Next(); element != nullptr; element = reader.Next()) {
    // The reader yields one empty element for an empty text; stopping here makes that a valid set
    // of no bits instead of an unknown name.
    if (text[0] == 0) break;
    bool named = false;
    for (int i = 0; table != nullptr && i < table->mCount; ++i) {
      const char* pairName = table->mpPairs[i].mpValue;
      if (pairName != nullptr && strcomparei(element, pairName) == 0) {
        // The key is combined whole, so a single name may stand for several bits.
        result |= static_cast<uint32_t>(table->mpPairs[i].mKey);
        named = true;
        break;
      }
    }
    if (named) continue;
    if (NumberText::IsDecimal(element)) {
      const int64_t bit = NumberText::ReadDecimal(element);
      // The range check guards the shift, which is undefined from 32 up. Numbers outside it are
      // passed over without a report.
      if (bit >= 0 && bit < 32) result |= 1u << bit;
      continue;
    }
    // An unknown name is reported and skipped; the bits of the other elements still count.
    Report(kSeverityBadEnum, "Couldn't recognise enum bit `%s' in node `%s.%s' in `%s'", element, NodePath(), name,
           GetFileName());
  }
  *bits = result;
  return true;
}
