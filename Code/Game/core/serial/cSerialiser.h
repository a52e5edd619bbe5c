// cSerialiser: the one interface through which every settings file and data
// object is read and written. A loader or saver is a single function that
// walks its data with one sequence of calls (enter an object, name each
// field with its value and allowed range, leave the object); the same calls
// read the fields when loading and write them when saving. The concrete
// forms are cXMLSerialiser and the binary serialiser.
//
// Rules:
// - A load never stops at a failure: each operation reports and returns
//   false, later operations carry on from the current object, and the
//   loader ANDs the results. A missing field keeps its current value
//   (except the text buffers, which get the empty text).
// - Values are passed by pointer: read when saving, stored when loading.
// - Texts from files are copied with bounds: a text longer than its buffer
//   or fixed string is cut at a character boundary with a warning. The text
//   operation therefore takes the buffer's capacity (an array passes it by
//   itself).
// - Arrays loaded from a file replace the old array, which is freed with
//   delete[]: array pointers handed in must be null or come from new[].
// - Reports: severities are bits (Severity*); with TextLog each report is
//   logged with "Warning: " or "ERROR: " and flushed to the debug output;
//   errors are counted and the count is reported when the file is closed.
// - With DynCreate, objects are saved with their class names and 32-bit
//   identifiers and loaded back by creating each class by name through
//   DynamicCreateManager (cSerialiserDynamic.cpp). An object the loader
//   hands out (SerialiseDynamicObject, an object reference) belongs to the
//   caller; objects made for the file but never handed out are deleted with
//   the serialiser.
// - A serialiser belongs to the thread that made it.
// - The destructor closes the stream (which destroys streams of a file
//   system); the stream object itself is the caller's.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

#include "Kiln/cGenString.h"

class cStream;
class cSerialiseObject;
struct cDynamicObjects;
struct cHierarchyRecord;
struct KeyValueTable;
struct cVector2;
struct cVector3;
struct cVector4;
struct cMatrix33;
struct cMatrix43;
struct cMatrix44;
struct cQuat;
struct cBBox;
struct cOBBox;
struct cSphere;
struct cPlane;
struct cRect;

// A position in the document, only handed back to the serialiser that made
// it (an element of an XML document, a position in a binary file).
using SerialiseNode = uintptr_t;

class cSerialiser {
 public:
  // Kind word.
  static constexpr int32_t kKindEditor = 1;
  static constexpr int32_t kKindXML = 2;
  static constexpr int32_t kKindBinary = 4;

  // Option bits.
  static constexpr uint32_t DynCreate = 8;
  static constexpr uint32_t TextLog = 16;
  static constexpr uint32_t FlushLogOnError = 32;
  static constexpr uint32_t UnkeyedBinary = 128;
  static constexpr uint32_t WarningsAsErrors = 256;
  static constexpr uint32_t DynCreateOnDemand = 512;
  static constexpr uint32_t DynCreateHierarchy = 1024;

  // Report severities.
  static constexpr uint32_t kSeverityInfo = 1;
  static constexpr uint32_t kSeverityWarning = 2;
  static constexpr uint32_t kSeverityUnusable = 4;     // file or field cannot be used at all
  static constexpr uint32_t kSeverityMissing = 8;      // node, field, attribute, pointer or class
  static constexpr uint32_t kSeverityBadEnum = 16;     // enum text not recognised
  static constexpr uint32_t kSeverityBadVersion = 32;  // binary version other than 0 and 2

  // BeginObject modes.
  static constexpr int32_t kObjectPlain = 1;
  static constexpr int32_t kObjectNamed = 2;

  static constexpr int kReportBytes = 512;
  // Object maps on the stack of dynamic creation.
  static constexpr int kMaxPointerMaps = 8;
  static constexpr int kObjectNameBytes = 128;
  static constexpr int kLogStartBytes = 2048;
  // The log stops growing here (reports are still counted).
  static constexpr int kMaxLogBytes = 1 << 20;
  // Report lines wait in a buffer of this size and join the log in batches.
  static constexpr int kPendingLogBytes = 4096;
  // The limits the float composites pass: the largest finite f32 magnitude.
  static constexpr float kFloatLimit = 3.4028235e38f;

  // The stream's mode decides the direction: read and read-write load,
  // write saves.
  cSerialiser(cStream* stream, uint32_t options, float expectedVersion);
  virtual ~cSerialiser();
  cSerialiser(const cSerialiser&) = delete;
  cSerialiser& operator=(const cSerialiser&) = delete;

  // ---- Virtual operations, in slot order ----
  // False: the file cannot be used (the caller still destroys the serialiser).
  virtual bool Open();
  virtual bool Close();
  // name null: the first child of any name when loading, "NoName" when
  // saving. mode kObjectPlain or kObjectNamed.
  virtual bool BeginObject(const char* name, int32_t mode);
  virtual bool EndObject(const char* name);
  // Children of the current object with that name (null: all).
  virtual int CountChildren(const char* name);
  virtual bool FirstSibling(const char* name);
  virtual bool NextSibling(const char* name);
  virtual const char* GetNodeName();

  // Range: an object with "Min" and "Max".
  virtual bool Serialise(const char* name, float* minimum, float* maximum);
  virtual bool Serialise(const char* name, cQuat* value);
  virtual bool Serialise(const char* name, cBBox* value);
  virtual bool Serialise(const char* name, cOBBox* value);
  virtual bool Serialise(const char* name, cSphere* value);
  virtual bool Serialise(const char* name, cPlane* value);
  virtual bool Serialise(const char* name, cMatrix43* value);
  virtual bool Serialise(const char* name, cMatrix44* value);
  virtual bool Serialise(const char* name, cMatrix33* value);
  virtual bool Serialise(const char* name, cVector4* value);
  virtual bool Serialise(const char* name, cVector3* value);
  virtual bool Serialise(const char* name, cVector2* value);
  virtual bool Serialise(const char* name, cRect* value);
  // A string of fixed capacity (reached through the template below).
  virtual bool SerialiseFixedString(const char* name, cGenString* string);
  // A growable string.
  virtual bool Serialise(const char* name, cGenString* string);
  virtual bool Serialise(const char* name, float** array, uint32_t* count);
  virtual bool Serialise(const char* name, int32_t** array, uint32_t* count);
  // New text: loading frees *text (delete[]) and stores a new copy (null for
  // the empty text).
  virtual bool Serialise(const char* name, char** text);
  // Bounded text: also warns when saving a text that will not fit on load.
  virtual bool Serialise(const char* name, char* text, int32_t size);
  // Constant text: saving only.
  virtual bool Serialise(const char* name, const char* text);
  // Text into a buffer of capacity bytes (reached through the template below).
  virtual bool SerialiseText(const char* name, char* text, uint32_t capacity);
  virtual bool Serialise(const char* name, bool* value);
  virtual bool Serialise(const char* name, double* value, double minimum, double maximum);
  virtual bool Serialise(const char* name, float* value, float minimum, float maximum);
  virtual bool Serialise(const char* name, int64_t* value, int64_t minimum, int64_t maximum);
  virtual bool Serialise(const char* name, uint64_t* value, uint64_t minimum, uint64_t maximum);
  virtual bool Serialise(const char* name, int32_t* value, int32_t minimum, int32_t maximum);
  virtual bool Serialise(const char* name, uint32_t* value, uint32_t minimum, uint32_t maximum);
  virtual bool Serialise(const char* name, int16_t* value, int16_t minimum, int16_t maximum);
  virtual bool Serialise(const char* name, uint16_t* value, uint16_t minimum, uint16_t maximum);
  virtual bool Serialise(const char* name, int8_t* value, int8_t minimum, int8_t maximum);
  virtual bool Serialise(const char* name, uint8_t* value, uint8_t minimum, uint8_t maximum);
  // Object reference: a 32-bit identifier resolved by dynamic creation.
  virtual bool Serialise(const char* name, cSerialiseObject** object);
  virtual bool Serialise(const char* name, int32_t** array, uint32_t* count, const KeyValueTable* table);
  // Enum: the table's name for the value, or its decimal text.
  virtual bool Serialise(const char* name, int32_t* value, const KeyValueTable* table);
  virtual bool Serialise(const char* name, uint32_t* bits, const KeyValueTable* table);
  // Runs object's Serialise with node as the current object.
  virtual bool SerialiseChild(SerialiseNode node, cSerialiseObject* object);
  virtual SerialiseNode* GetCurrentNode(SerialiseNode* node);

  // ---- Non-virtual ----
  template <uint32_t N>
  bool Serialise(const char* name, cGenStringFixed<N>* string) {
    return SerialiseFixedString(name, string);
  }
  template <size_t N>
  bool Serialise(const char* name, char (&text)[N]) {
    return SerialiseText(name, text, static_cast<uint32_t>(N));
  }

  bool IsSaving() const { return mbSaving; }
  bool IsLoading() const { return !mbSaving; }
  bool IsOpen() const { return mbOpen; }
  // The path the stream was opened with ("" without a stream).
  const char* GetFileName() const;
  // Seeks the stream to its start and saves from now on (a stream opened
  // for reading and writing: load, switch, save again).
  void SwitchToSaving();
  // The log's text, or null without TextLog.
  const char* GetLogText() const;
  void Report(uint32_t severity, const char* format, ...) __attribute__((format(printf, 3, 4)));
  // Saves or loads a dynamic object in the current object: with DynCreate
  // its identifier "_DYN_CREATE_" and its fields, the class recorded in the
  // file; without, only its fields.
  bool SerialiseDynamicObject(cSerialiseObject** object);
  // Takes back an object this serialiser handed out that the caller does not
  // keep (one of the wrong kind, say): it belongs to the serialiser again,
  // which deletes it with its map unless it is handed out once more. False
  // when the serialiser never made the object.
  bool GiveBack(cSerialiseObject* object);
  // With DynCreateOnDemand: a new empty object map on the stack (at most
  // kMaxPointerMaps, the constructor's included), and its removal.
  bool BeginOnDemand();
  bool EndOnDemand();

  int32_t GetKind() const { return mKind; }
  uint32_t GetOptions() const { return mOptions; }
  int32_t GetErrorCount() const { return mErrorCount; }
  float GetFileVersion() const { return mFileVersion; }
  uint32_t GetReportMask() const { return mReportMask; }
  void SetReportMask(uint32_t mask) { mReportMask = mask; }
  cStream* GetStream() const { return mpStream; }
  // Closes the stream now, as the destructor would, and returns its code: a
  // saved file takes its place only when its stream closes, so a saver that
  // must know whether the file got there asks here after Close. Later calls
  // (and the destructor) find no stream.
  int32_t CloseStream();

 protected:
  // The object-name rule: null becomes "NoName", spaces become '_' (a saving
  // serialiser warns when it changed the name). False (with a report) when
  // the name does not fit.
  bool ConvertObjectName(const char* name, cGenStringFixed<kObjectNameBytes>& converted);
  // The closing summary: "Finished ..." and the error count.
  void CloseSummary();
  // Whether a report of that severity would reach the log: texts that only a
  // report needs (node paths) are built only then.
  bool LogsReport(uint32_t severity) const { return mpLog != nullptr && (severity & mReportMask) == 0; }
  // Writes the log's lines that are not yet out to the debug output.
  void FlushLog();
  // Appends the waiting report lines to the log.
  void SyncLog() const;
  // Dynamic creation, called by Open after the file version and by Close
  // before the root object is left: loading reads the class hierarchy and
  // the list "DO_NOT_CHANGE" and creates (or notes) the objects; saving
  // writes them.
  void SetUpDynamicCreation();
  void FinishDynamicCreation();
  // The file layer's alignment of the stream (16 without a file system).
  uint32_t StreamAlignment() const;
  // Reads the enum text: the table name (ignoring case) or a decimal
  // number; false when it is neither.
  static bool ParseEnum(const char* text, const KeyValueTable* table, int32_t* value);
  static const char* EnumName(int32_t value, const KeyValueTable* table);

  float mExpectedVersion;
  float mFileVersion = 0.0f;
  int32_t mKind = 0;
  uint32_t mOptions;
  cGenString* mpLog = nullptr;
  int32_t mErrorCount = 0;
  bool mbOpen = false;
  uint32_t mReportMask = 0;
  cStream* mpStream;
  bool mbSaving = false;
  // Appending to the log measures all of it, so report lines are collected
  // here and appended in batches (SyncLog): a damaged file reports at nearly
  // every field, and one append per line made long logs slow.
  mutable char mPendingLog[kPendingLogBytes];
  mutable int32_t mPendingLogBytes = 0;
  mutable int32_t mLogBytes = 0;  // the log's length, kept as it grows
  int32_t mLogFlushedBytes = 0;
  bool mbLogFull = false;
  // Pointer maps, on-demand map, saved-object map and class hierarchy; null
  // without DynCreate.
  cDynamicObjects* mpDynamic = nullptr;

 private:
  uint32_t IdentifierOf(const cSerialiseObject* object);
  cSerialiseObject* CreateByName(const char* className, uint32_t identifier);
  void ReadHierarchy(cHierarchyRecord* record, int depth);
  void WriteHierarchy(const cHierarchyRecord* record, int depth);
  void FindOnDemandNodes(int depth);
  bool LoadDynamicObject(cSerialiseObject** object);
  bool LoadReference(const char* name, cSerialiseObject** object);
};
