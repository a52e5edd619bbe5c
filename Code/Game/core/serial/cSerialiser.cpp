// cSerialiser base behaviour (see cSerialiser.h): construction, reports and
// the log, the object-name rule, the composite values, the range and the
// enum, and the closing summary.
#include "core/serial/cSerialiser.h"

#include <cstring>
#include <new>

#include "Kiln/DebugOutput.h"
#include "Kiln/KeyValueTable.h"
#include "Kiln/Maths.h"
#include "Kiln/Utf8.h"
#include "Kiln/strformat.h"
#include "core/files/Files.h"
#include "core/serial/NumberText.h"
#include "core/serial/cSerialiseObject.h"
#include "core/serial/cSerialiserDynamic.h"

// The shared base of the serialisers picks the direction from the stream's mode, keeps the report
// log, and builds composite and enum values out of simpler operations. A composite enters an
// object, passes its fields through the virtual calls and leaves the object, so a concrete form
// that overrides the simple operations gets the composites with them. Report lines travel from
// Report to a pending buffer, through SyncLog into the log, and through FlushLog to the debug
// output. The error count grows even when no text is kept. The stream must outlive every report
// that names the file, because the path is read from it.
cSerialiser::cSerialiser(cStream* stream, uint32_t options, float expectedVersion)
    : mExpectedVersion(expectedVersion), mOptions(options), mpStream(stream) {
  mbSaving = stream != nullptr && stream->GetMode() == kOpenWrite;
  cPlacedAt placed(AllocFromTop);
  if ((options & TextLog) != 0) mpLog = new (std::nothrow) cGenString(kLogStartBytes, true);
  if ((options & DynCreate) != 0) {
    mpDynamic = new (std::nothrow) cDynamicObjects();
    if (mpDynamic != nullptr) mpDynamic->PushObjectMap();
  }
}

// The order matters: the dynamic objects go first, and the stream closes while the log still
// exists, because CloseStream may report a failure and flush it.
cSerialiser::~cSerialiser() {
  delete mpDynamic;
  mpDynamic = nullptr;
  CloseStream();
  delete mpLog;
}

// Can be called repeatedly: the stream pointer is cleared on the first call, so a later one, the
// destructor's included, returns kFileErrorNone. A close error is therefore returned only once.
int32_t cSerialiser::CloseStream() {
  if (mpStream == nullptr) return kFileErrorNone;
  // The path lives in the stream, which closing may destroy.
  const cGenString256 fileName(GetFileName());
  const int32_t error = mpStream->Close();
  mpStream = nullptr;
  // The stream pointer is already null here, so GetFileName would give an empty path; the copy
  // taken above is used instead. The report is of severity Info, which neither raises the error
  // count nor flushes by itself, hence the explicit FlushLog.
  if (error != kFileErrorNone && (mOptions & FlushLogOnError) != 0) {
    Report(kSeverityInfo, "Error when closing file %s", fileName.Text());
    FlushLog();
  }
  return error;
}

const char* cSerialiser::GetFileName() const { return mpStream != nullptr ? mpStream->GetPath() : ""; }

const char* cSerialiser::GetLogText() const {
  if (mpLog == nullptr) return nullptr;
  // Waiting lines are joined first, otherwise the newest reports would be absent from the returned
  // text.
  SyncLog();
  return mpLog->Text();
}

// Const because GetLogText needs it, so the buffer and its counters are mutable. Report keeps
// mPendingLogBytes below kPendingLogBytes, which leaves a place for the closing zero. The buffer
// is emptied whether or not the append succeeds, but mLogBytes grows only on success, so it stays
// equal to the log's length.
void cSerialiser::SyncLog() const {
  if (mpLog == nullptr || mPendingLogBytes == 0) return;
  mPendingLog[mPendingLogBytes] = 0;
  if (mpLog->Append(mPendingLog)) mLogBytes += mPendingLogBytes;
  mPendingLogBytes = 0;
}

void cSerialiser::SwitchToSaving() {
  if (mpStream != nullptr) mpStream->Seek(0, kSeekFromStart);
  // Only the direction and the stream position change: the log, the error count and the dynamic
  // objects carry over from the load.
  mbSaving = true;
}

uint32_t cSerialiser::StreamAlignment() const {
  cFileSystem* fileSystem = mpStream != nullptr ? mpStream->GetFileSystem() : nullptr;
  return fileSystem != nullptr ? fileSystem->GetAlignment() : cFileSystem::kAlignment;
}

// ---- Reports ---------------------------------------------------------------------------

void cSerialiser::Report(uint32_t severity, const char* format, ...) {
  // A bit set in the mask silences that severity completely: nothing is logged and nothing is
  // counted. FindOnDemandNodes relies on this while it probes for fields that are mostly absent.
  if ((severity & mReportMask) != 0) return;
  // Without a log the text would go nowhere: a loader walking a damaged
  // file reports at every field, so the formatting is skipped, not wasted.
  if (mpLog != nullptr) {
    const char* prefix = "";
    if (severity == kSeverityWarning) prefix = "Warning: ";
    if (severity == kSeverityUnusable || severity == kSeverityMissing || severity == kSeverityBadEnum) {
      prefix = "ERROR: ";
    }
    // The line is made whole and waits with others to join the log.
    constexpr int kPrefixBytes = 16;
    // 16 + 512 + 2 = 530 bytes against 4096, so any single line fits once the pending buffer has
    // been emptied. The longest prefix, "Warning: ", takes 9 bytes, so even a message of 512 bytes
    // with its line end and zero needs only 524.
    static_assert(kPrefixBytes + kReportBytes + 2 < kPendingLogBytes);
    char line[kPrefixBytes + kReportBytes + 2];
    const int prefixBytes = strbytes(prefix);
    std::memcpy(line, prefix, static_cast<size_t>(prefixBytes));
    va_list args;
    va_start(args, format);
    const int messageBytes = vstrnformat(line + prefixBytes, kReportBytes, format, args);
    va_end(args);
    int bytes = prefixBytes + messageBytes;
    line[bytes++] = '\r';
    line[bytes++] = '\n';
    line[bytes] = 0;
    // The limit counts appended and waiting bytes together, so the log cannot pass kMaxLogBytes
    // when the batch is joined later.
    if (mLogBytes + mPendingLogBytes + bytes <= kMaxLogBytes) {
      // Uses >= rather than > to keep one byte for the zero SyncLog writes. With 4000 bytes
      // waiting, a line of 95 still fits and the zero goes to index 4095; a line of 96 makes the
      // batch join the log first.
      if (mPendingLogBytes + bytes >= kPendingLogBytes) SyncLog();
      std::memcpy(mPendingLog + mPendingLogBytes, line, static_cast<size_t>(bytes));
      mPendingLogBytes += bytes;
    } else if (!mbLogFull) {
      // The flag limits this notice to one per serialiser, however many reports are refused
      // afterwards.
      mbLogFull = true;
      DebugPrintf("cSerialiser: the log of '%s' is full; further reports are only counted\n", GetFileName());
    }
  }
  // Info is never counted, a warning only with WarningsAsErrors, and every other severity always.
  // This stands outside the log branch so that the count is right without a log or with a full
  // one.
  const bool counted = severity == kSeverityWarning ? (mOptions & WarningsAsErrors) != 0 : severity != kSeverityInfo;
  if (counted) {
    ++mErrorCount;
    if ((mOptions & FlushLogOnError) != 0) FlushLog();
  }
}

// Continues from mLogFlushedBytes, so a line goes out once even though FlushLog may run after each
// error.
void cSerialiser::FlushLog() {
  if (mpLog == nullptr) return;
  SyncLog();
  const char* text = mpLog->Text();
  const int end = mLogBytes;
  int start = mLogFlushedBytes;
  while (start < end) {
    // The log holds no zero byte before its end, so the C library finds the
    // line ends.
    int stop = start + static_cast<int>(std::strcspn(text + start, "\r\n"));
    if (stop > end) stop = end;
    if (stop > start) {
      // One line at a time, copied out: the formatter would walk the whole
      // rest of the log for a precision.
      char line[kReportBytes + 16];
      // The buffer is larger than the longest line Report can make, so this limit cuts only text
      // that did not come from there as one line.
      const int bytes = stop - start < static_cast<int>(sizeof line) - 1 ? stop - start : sizeof line - 1;
      std::memcpy(line, text + start, static_cast<size_t>(bytes));
      line[bytes] = 0;
      // The summary of a file read or written without an error is a trace.
      if (mErrorCount == 0 && std::strncmp(line, "Finished ", 9) == 0)
        DebugTrace("%s\n", line);
      else
        DebugPrintf("%s\n", line);
    }
    // Skips the whole run of line-end characters, so "\r\n" counts as one break and blank lines
    // are not printed.
    stop += static_cast<int>(std::strspn(text + stop, "\r\n"));
    start = stop < end ? stop : end;
  }
  mLogFlushedBytes = end;
}

// Must run while the stream is still set, since GetFileName reads the path from it. Its own
// reports are Info and leave mErrorCount as it was. FlushLog recognises the first line by the text
// "Finished ", so the two must be changed together.
void cSerialiser::CloseSummary() {
  if (mbSaving) {
    Report(kSeverityInfo, "Finished saving to '%s'", GetFileName());
  } else {
    Report(kSeverityInfo, "Finished loading from '%s'", GetFileName());
  }
  if (mErrorCount == 1) {
    Report(kSeverityInfo, "1 ERROR OCCURRED.");
  } else if (mErrorCount > 1) {
    Report(kSeverityInfo, "%d ERRORS OCCURRED.", mErrorCount);
  }
  mbOpen = false;
}

// "Left Arm" becomes "Left_Arm" in both directions, so a loader that asks with spaces still finds
// the name that was saved. Only saving warns about the change, and with WarningsAsErrors that
// warning counts as an error.
bool cSerialiser::ConvertObjectName(const char* name, cGenStringFixed<kObjectNameBytes>& converted) {
  if (name == nullptr) return converted.Assign("NoName");
  if (!converted.Assign(name)) {
    Report(kSeverityUnusable, "Object name '%.64s...' is too long", name);
    return false;
  }
  if (converted.ReplaceChar(' ', '_') > 0 && mbSaving) {
    Report(kSeverityWarning, "Object name '%s' converted to '%s'", name, converted.Text());
  }
  return true;
}

// ---- Base operations ---------------------------------------------------------------------

bool cSerialiser::Open() {
  // Only marks the serialiser as open; CloseSummary clears the mark again.
  mbOpen = true;
  return true;
}

bool cSerialiser::Close() {
  CloseSummary();
  return true;
}

// Default answers for a form that does not override them. A false BeginObject makes each composite
// below return at once without touching its value.
bool cSerialiser::BeginObject(const char* name, int32_t mode) { return false; }
bool cSerialiser::EndObject(const char* name) { return false; }
int cSerialiser::CountChildren(const char* name) { return 0; }
bool cSerialiser::FirstSibling(const char* name) { return false; }
bool cSerialiser::NextSibling(const char* name) { return false; }
const char* cSerialiser::GetNodeName() { return nullptr; }

// The simple values fail by default and leave their arguments alone, so false here means nothing
// was read or written.
bool cSerialiser::SerialiseFixedString(const char* name, cGenString* string) { return false; }
bool cSerialiser::Serialise(const char* name, cGenString* string) { return false; }
bool cSerialiser::Serialise(const char* name, float** array, uint32_t* count) { return false; }
bool cSerialiser::Serialise(const char* name, int32_t** array, uint32_t* count) { return false; }
bool cSerialiser::Serialise(const char* name, char** text) { return false; }
bool cSerialiser::Serialise(const char* name, char* text, int32_t size) { return false; }
bool cSerialiser::Serialise(const char* name, const char* text) { return false; }
bool cSerialiser::SerialiseText(const char* name, char* text, uint32_t capacity) { return false; }
bool cSerialiser::Serialise(const char* name, bool* value) { return false; }
bool cSerialiser::Serialise(const char* name, double* value, double minimum, double maximum) { return false; }
bool cSerialiser::Serialise(const char* name, float* value, float minimum, float maximum) { return false; }
bool cSerialiser::Serialise(const char* name, int64_t* value, int64_t minimum, int64_t maximum) { return false; }
bool cSerialiser::Serialise(const char* name, uint64_t* value, uint64_t minimum, uint64_t maximum) { return false; }
bool cSerialiser::Serialise(const char* name, int32_t* value, int32_t minimum, int32_t maximum) { return false; }
bool cSerialiser::Serialise(const char* name, uint32_t* value, uint32_t minimum, uint32_t maximum) { return false; }
bool cSerialiser::Serialise(const char* name, int16_t* value, int16_t minimum, int16_t maximum) { return false; }
bool cSerialiser::Serialise(const char* name, uint16_t* value, uint16_t minimum, uint16_t maximum) { return false; }
bool cSerialiser::Serialise(const char* name, int8_t* value, int8_t minimum, int8_t maximum) { return false; }
bool cSerialiser::Serialise(const char* name, uint8_t* value, uint8_t minimum, uint8_t maximum) { return false; }
bool cSerialiser::Serialise(const char* name, int32_t** array, uint32_t* count, const KeyValueTable* table) {
  return false;
}
bool cSerialiser::Serialise(const char* name, uint32_t* bits, const KeyValueTable* table) { return false; }
bool cSerialiser::SerialiseChild(SerialiseNode node, cSerialiseObject* object) { return false; }

SerialiseNode* cSerialiser::GetCurrentNode(SerialiseNode* node) {
  // Node 0 stands for "no position"; the on-demand loading treats it as an object whose place has
  // not been found.
  if (node != nullptr) *node = 0;
  return node;
}

// ---- Composites ----------------------------------------------------------------------------

namespace {

// One f32 field of a composite, never clamped.
bool Field(cSerialiser* serialiser, const char* name, float* value) {
  return serialiser->Serialise(name, value, -cSerialiser::kFloatLimit, cSerialiser::kFloatLimit);
}

}  // namespace

// Null pointers or an object that cannot be entered return false with both values unchanged.
bool cSerialiser::Serialise(const char* name, float* minimum, float* maximum) {
  if (minimum == nullptr || maximum == nullptr || !BeginObject(name, kObjectPlain)) return false;
  // Both members are stored after both reads; a field not read keeps its old
  // value.
  float low = *minimum;
  float high = *maximum;
  bool ok = Field(this, "Min", &low);
  // The call stands to the left of && so that it runs even after an earlier failure. Written as
  // "ok && Field(...)" it would be skipped, and one missing field would cost all the later ones.
  // The composites below follow the same pattern.
  ok = Field(this, "Max", &high) && ok;
  *minimum = low;
  *maximum = high;
  // Reached whether or not the fields succeeded: each successful BeginObject needs its EndObject,
  // or later calls would work inside the wrong object.
  EndObject(name);
  return ok;
}

// Unlike the range, the fields go straight into the value, so after a partial failure it mixes new
// and old components. The names are part of the file format: a renamed field would not be found in
// existing files.
bool cSerialiser::Serialise(const char* name, cQuat* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Field(this, "X", &value->x);
  ok = Field(this, "Y", &value->y) && ok;
  ok = Field(this, "Z", &value->z) && ok;
  ok = Field(this, "S", &value->s) && ok;
  EndObject(name);
  return ok;
}

// Each axis passes its maximum before its minimum. Nothing checks that the maximum is the larger
// one.
bool cSerialiser::Serialise(const char* name, cBBox* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Field(this, "XMax", &value->max.x);
  ok = Field(this, "XMin", &value->min.x) && ok;
  ok = Field(this, "YMax", &value->max.y) && ok;
  ok = Field(this, "YMin", &value->min.y) && ok;
  ok = Field(this, "ZMax", &value->max.z) && ok;
  ok = Field(this, "ZMin", &value->min.z) && ok;
  EndObject(name);
  return ok;
}

// The members are composites themselves, so each opens an object of its own inside this one.
// "Size" carries halfExtents as it stands, without doubling.
bool cSerialiser::Serialise(const char* name, cOBBox* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Serialise("Pos", &value->centre);
  ok = Serialise("Ori", &value->orientation) && ok;
  ok = Serialise("Size", &value->halfExtents) && ok;
  EndObject(name);
  return ok;
}

bool cSerialiser::Serialise(const char* name, cSphere* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Serialise("Pos", &value->centre);
  ok = Field(this, "Rad", &value->radius) && ok;
  EndObject(name);
  return ok;
}

// The normal is taken as stored; it is not normalised here.
bool cSerialiser::Serialise(const char* name, cPlane* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Serialise("Norm", &value->normal);
  ok = Field(this, "Dist", &value->d) && ok;
  EndObject(name);
  return ok;
}

// The translation travels as "Row3", after the three rotation rows, so the row names match those
// of the four-row matrix.
bool cSerialiser::Serialise(const char* name, cMatrix43* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Serialise("Row0", &value->rotation.row[0]);
  ok = Serialise("Row1", &value->rotation.row[1]) && ok;
  ok = Serialise("Row2", &value->rotation.row[2]) && ok;
  ok = Serialise("Row3", &value->translation) && ok;
  EndObject(name);
  return ok;
}

bool cSerialiser::Serialise(const char* name, cMatrix44* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Serialise("Row0", &value->row[0]);
  ok = Serialise("Row1", &value->row[1]) && ok;
  ok = Serialise("Row2", &value->row[2]) && ok;
  ok = Serialise("Row3", &value->row[3]) && ok;
  EndObject(name);
  return ok;
}

bool cSerialiser::Serialise(const char* name, cMatrix33* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Serialise("Row0", &value->row[0]);
  ok = Serialise("Row1", &value->row[1]) && ok;
  ok = Serialise("Row2", &value->row[2]) && ok;
  EndObject(name);
  return ok;
}

bool cSerialiser::Serialise(const char* name, cVector4* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Field(this, "X", &value->x);
  ok = Field(this, "Y", &value->y) && ok;
  ok = Field(this, "Z", &value->z) && ok;
  ok = Field(this, "W", &value->w) && ok;
  EndObject(name);
  return ok;
}

bool cSerialiser::Serialise(const char* name, cVector3* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Field(this, "X", &value->x);
  ok = Field(this, "Y", &value->y) && ok;
  ok = Field(this, "Z", &value->z) && ok;
  EndObject(name);
  return ok;
}

bool cSerialiser::Serialise(const char* name, cVector2* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Field(this, "X", &value->x);
  ok = Field(this, "Y", &value->y) && ok;
  EndObject(name);
  return ok;
}

bool cSerialiser::Serialise(const char* name, cRect* value) {
  if (value == nullptr || !BeginObject(name, kObjectPlain)) return false;
  bool ok = Field(this, "X", &value->x);
  ok = Field(this, "Y", &value->y) && ok;
  ok = Field(this, "W", &value->w) && ok;
  ok = Field(this, "H", &value->h) && ok;
  EndObject(name);
  return ok;
}

// ---- Enum ------------------------------------------------------------------------------------

const char* cSerialiser::EnumName(int32_t value, const KeyValueTable* table) {
  // Null covers a missing table, a value the table does not list and a pair without a name; the
  // saving code then falls back to decimal text.
  if (table == nullptr) return nullptr;
  const KeyValuePair* pair = table->Find(value);
  return pair != nullptr ? pair->mpValue : nullptr;
}

// Names are tried before numbers, so a table entry that looks like a number is matched as a name.
// The first match wins where names differ only in case. On failure the value is left unchanged.
bool cSerialiser::ParseEnum(const char* text, const KeyValueTable* table, int32_t* value) {
  if (table != nullptr) {
    for (int i = 0; i < table->mCount; ++i) {
      const char* pairName = table->mpPairs[i].mpValue;
      if (pairName != nullptr && strcomparei(text, pairName) == 0) {
        *value = table->mpPairs[i].mKey;
        return true;
      }
    }
  }
  // Accepts the decimal form that saving writes for values without a name. The cast through
  // uint32_t keeps the low 32 bits, so a result of 4294967295 is stored as -1.
  if (!NumberText::IsDecimal(text)) return false;
  *value = static_cast<int32_t>(static_cast<uint32_t>(NumberText::ReadDecimal(text)));
  return true;
}

// Travels as text in both directions, so a file survives a renumbering of the enum as long as the
// names stay the same.
bool cSerialiser::Serialise(const char* name, int32_t* value, const KeyValueTable* table) {
  if (value == nullptr) return false;
  if (mbSaving) {
    if (const char* enumName = EnumName(*value, table)) return Serialise(name, enumName);
    // The longest value, -2147483648, needs 11 characters and the zero, which fits in 16 bytes.
    char text[16];
    strnformat(text, sizeof text, "%d", *value);
    return SerialiseText(name, text, sizeof text);
  }
  cGenString text;
  if (!Serialise(name, &text)) return false;
  // The number or name is stored only if it was recognised; otherwise the old value stays and the
  // report counts as an error.
  if (!ParseEnum(text.Text(), table, value)) {
    Report(kSeverityBadEnum, "Couldn't recognise enum '%s' in node '%s'", text.Text(), name != nullptr ? name : "");
    return false;
  }
  return true;
}
