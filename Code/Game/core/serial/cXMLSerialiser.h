// cXMLSerialiser: the serialiser of the XML form. The whole document is held
// in memory: loading parses the stream at Open, saving builds the document
// call by call and prints it into the stream at Close.
//
// The XML form: one element "Root" with the attribute "FileVersion"; each
// object is a child element of its (converted) name, repeated objects are
// sibling elements of one name; each value is an attribute of the current
// element, written as text ("%d", "%f", "true"/"false", lists joined with
// ", "); composite values are child elements whose fields are attributes.
//
// Rules:
// - Objects nest at most kMaxDepth levels below the document; documents
//   whose elements nest deeper than kMaxDocumentDepth are refused before
//   they are parsed, so no file can exhaust the stack.
// - Number and bool texts hold at most kTextBytes - 1 bytes.
// - Comments and other non-element nodes are skipped when objects are
//   looked up and counted.
// - The XML library is private to this class's source file.
#pragma once

#include "core/serial/cSerialiser.h"

class TiXmlDocument;
class TiXmlElement;
class TiXmlNode;

class cXMLSerialiser : public cSerialiser {
 public:
  static constexpr int kTextBytes = 256;
  static constexpr int kStackEntries = 64;
  static constexpr int kMaxDepth = kStackEntries - 1;
  static constexpr int kMaxDocumentDepth = 100;
  // Files larger than this are refused (the heap holds 20 MiB).
  static constexpr int64_t kMaxFileBytes = 16 * 1024 * 1024;
  // Zero bytes after a text handed to the XML library.
  static constexpr size_t kParsePaddingBytes = 8;

  cXMLSerialiser(cStream* stream, uint32_t options, float expectedVersion);
  ~cXMLSerialiser() override;

  using cSerialiser::Serialise;

  bool Open() override;
  bool Close() override;
  bool BeginObject(const char* name, int32_t mode) override;
  bool EndObject(const char* name) override;
  int CountChildren(const char* name) override;
  bool FirstSibling(const char* name) override;
  bool NextSibling(const char* name) override;
  const char* GetNodeName() override;
  bool SerialiseFixedString(const char* name, cGenString* string) override;
  bool Serialise(const char* name, cGenString* string) override;
  bool Serialise(const char* name, float** array, uint32_t* count) override;
  bool Serialise(const char* name, int32_t** array, uint32_t* count) override;
  bool Serialise(const char* name, char** text) override;
  bool Serialise(const char* name, char* text, int32_t size) override;
  bool Serialise(const char* name, const char* text) override;
  bool SerialiseText(const char* name, char* text, uint32_t capacity) override;
  bool Serialise(const char* name, bool* value) override;
  bool Serialise(const char* name, double* value, double minimum, double maximum) override;
  bool Serialise(const char* name, float* value, float minimum, float maximum) override;
  bool Serialise(const char* name, int64_t* value, int64_t minimum, int64_t maximum) override;
  bool Serialise(const char* name, uint64_t* value, uint64_t minimum, uint64_t maximum) override;
  bool Serialise(const char* name, int32_t* value, int32_t minimum, int32_t maximum) override;
  bool Serialise(const char* name, uint32_t* value, uint32_t minimum, uint32_t maximum) override;
  bool Serialise(const char* name, int16_t* value, int16_t minimum, int16_t maximum) override;
  bool Serialise(const char* name, uint16_t* value, uint16_t minimum, uint16_t maximum) override;
  bool Serialise(const char* name, int8_t* value, int8_t minimum, int8_t maximum) override;
  bool Serialise(const char* name, uint8_t* value, uint8_t minimum, uint8_t maximum) override;
  bool Serialise(const char* name, int32_t** array, uint32_t* count, const KeyValueTable* table) override;
  bool Serialise(const char* name, uint32_t* bits, const KeyValueTable* table) override;
  bool SerialiseChild(SerialiseNode node, cSerialiseObject* object) override;
  SerialiseNode* GetCurrentNode(SerialiseNode* node) override;

  // Prints the document into stream from its start; false when the stream
  // did not take all of it.
  virtual bool SaveTo(cStream* stream);

  int GetDepth() const { return mDepth; }
  // The node path of the current object for messages (":Root.Crashing").
  const char* NodePath();

 private:
  TiXmlElement* CurrentElement() const;
  bool Push(TiXmlNode* node, const char* name);
  // FirstSibling (first) and NextSibling: the element of that name from the
  // parent's first child or after the current one. Saving appends a new
  // one unless a read-write stream's document already has it.
  bool StepToSibling(const char* name, bool first);
  // The attribute's text, or null (reported as missing).
  const char* Attribute(const char* name);
  void ReportMissingAttribute(const char* name);
  bool SetAttribute(const char* name, const char* text);
  // Loads the attribute text into mText for a number or bool.
  const char* NumberText(const char* name);
  template <typename T>
  bool SerialiseInteger(const char* name, T* value, T minimum, T maximum);
  void ReportOutOfRange();
  // Loads a float or double text clamped into the range (a NaN keeps the
  // value), warning when it had to change.
  template <typename T>
  bool LoadReal(const char* name, T* value, double minimum, double maximum);
  // The list forms: saving joins the texts format gives the entries with
  // ", "; loading replaces the array with one zeroed entry per element and
  // hands each element to parse (whether it was cut, and its entry).
  template <typename T, typename Format, typename Parse>
  bool SerialiseList(const char* name, T** array, uint32_t* count, Format format, Parse parse);
  bool LoadDocument();

  TiXmlDocument* mpDocument;
  char mText[kTextBytes] = {};
  TiXmlNode* mNodeStack[kStackEntries] = {};
  int mDepth = 0;
};
