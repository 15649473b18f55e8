// Runs the program text of a SOURCE catalog entry through the host's code submission.
// When the library may be changed, the run's log and output replace the LOG and OUTPUT
// entries of the same name.  The host pulls the lines through a reader block of
// callbacks and pushes the log and output lines through two more.
//
// The earlier captures are replaced only by a run that took place: a program that cannot
// be opened, or a submission that does not begin, leaves them as they were.  A run's
// captures replace them as new entries would.  A line that cannot be read ends the run
// there: the run then answers the read's failure, and says the lines after it were not run.
#include <algorithm>
#include <cstring>

#include "host/entries.h"
#include "host/messages.h"
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/message_boxes.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kSourceType[] = "SOURCE  ";
constexpr char kLogType[] = "LOG     ";
constexpr char kOutputType[] = "OUTPUT  ";
constexpr int32_t kLogSlot = 0, kOutputSlot = 1;
constexpr int32_t kReaderBlockSize = 8;

// What the reader callbacks share; from the submit context's pool.
struct SourceReaderState {
  SubmitContext* context;
  HostFrame* window;  // may be null
  EntryHandle entry;  // the SOURCE entry
  char line[SubmitLineCapacity];
};
static_assert(sizeof(SourceReaderState) == 1048);

void Report(HostFrame* window, Status status) {
  if (window != nullptr)
    MessageBoxStatus(window, status);
  else
    HostReportReturnCode(0, status);
}

// A run that a line it could not read cut short: the read's status, and which line.
void ReportCutShort(HostFrame* window, Status status, int32_t line) {
  if (window == nullptr) {
    HostReportReturnCode(0, status);
    return;
  }
  char note[160];
  const int32_t length = MessageText(note, sizeof note, msg::SourceLineNotRead, ins::Int(line));
  MessageBoxStatusNote(window, status, note, length);
}

Status OpenLines(CatalogHandle catalog, const CountedName& name, const char* type8, uint32_t mode, OpenEntry* out) {
  EntryRequest request{};
  request.catalog = catalog;
  request.name = name;
  std::memcpy(request.type, type8, sizeof request.type);
  request.recordFormat = EntryRecordFormatLines;
  request.recordLength = EntryRecordLength;
  request.mode = mode;
  return out->Open(&request);
}

// Appends a line to a capture while the run keeps it open.
Status WriteCapture(int32_t slot, const char* text, int32_t length) {
  ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr || record->sourceRunHandles[slot] == nullptr || length < 0 || (length > 0 && text == nullptr))
    return 0;
  LineRecord line{const_cast<char*>(text), static_cast<uint32_t>(length), LineRecordKind, 0};
  HostCatalogEntryWrite(static_cast<EntryHandle>(record->sourceRunHandles[slot]), &line);
  return 0;
}

// What a run opened, closed once on every path.  The captures replace the earlier ones
// only when kept; otherwise the guards abandon them.
struct Opened {
  OpenCatalog catalog;
  OpenEntry source;
  OpenEntry captures[2];
  bool blocked = false;
  HostFrame* window = nullptr;

  ~Opened() {
    source.Close();
    for (OpenEntry& capture : captures) capture.Close();
    catalog.Close();
    // A closed handle is no capture for a writer to write to.
    if (ExplorerRecord* record = ReachExplorerRecord()) {
      record->sourceRunHandles[kLogSlot] = nullptr;
      record->sourceRunHandles[kOutputSlot] = nullptr;
    }
    if (blocked) HostModalUnblock(window);
  }
  // The run's captures are new entries: the earlier ones go first, so that nothing of
  // theirs (their description) is carried over into what replaces them.
  void KeepCaptures(const CountedName& name) {
    const char* const types[] = {kLogType, kOutputType};
    for (int32_t i = 0; i < 2; ++i) {
      if (!captures[i]) continue;
      EntryRequest earlier{};
      earlier.catalog = catalog.get();
      earlier.name = name;
      std::memcpy(earlier.type, types[i], sizeof earlier.type);
      earlier.mode = EntryRead;
      HostCatalogEntryDelete(&earlier, 0);
      captures[i].Commit();
    }
  }
};

}  // namespace

Status SourceReaderRestart(SourceReaderBlock* reader) {
  if (reader == nullptr || reader->state == nullptr) return 0;
  if (ExplorerRecord* record = ReachExplorerRecord()) record->sourceRunLines = 0;
  HostCatalogEntryRewind(static_cast<SourceReaderState*>(reader->state)->entry, 0, 1);
  return 0;
}

// The next line, whole: its length leaves out the blanks after it, and never reaches
// past the buffer, whatever length the host answers.
Status SourceReaderNextLine(void* state, const char** line, int32_t* length, int32_t* flag) {
  if (flag != nullptr) *flag = 0;
  if (line != nullptr) *line = nullptr;
  if (length != nullptr) *length = 0;
  auto* s = static_cast<SourceReaderState*>(state);
  if (s == nullptr || line == nullptr || length == nullptr) return ReaderEnd;
  std::memset(s->line, 0, sizeof s->line);
  LineRecord record{s->line, SubmitLineCapacity, LineRecordKind, 0};
  const Status status = HostCatalogEntryRead(s->entry, &record);
  if (StatusIs(status, StatusEndOfEntry)) return ReaderEnd;
  ExplorerRecord* run = ReachExplorerRecord();
  if (status != 0) {
    // The run ends short: told once it is over, where its answer is made.
    if (run == nullptr)
      Report(s->window, status);
    else if (run->sourceRunFailure == 0)
      run->sourceRunFailure = status, run->sourceRunFailedLine = run->sourceRunLines + 1;
    return ReaderEnd;
  }
  if (run != nullptr) ++run->sourceRunLines;
  *line = s->line;
  *length = static_cast<int32_t>(
      TrimmedLength(s->line, std::min<int64_t>(record.length, static_cast<int64_t>(sizeof s->line))));
  return ReaderLine;
}

Status SourceReaderClose(SourceReaderBlock* reader) {
  if (reader == nullptr) return 0;
  for (CallbackHandle* slot : {&reader->restart, &reader->nextLine, &reader->close}) {
    if (*slot != nullptr)
      if (Status s = HostFreeCallbackHandle(*slot); s != 0) return s;
    *slot = nullptr;
  }
  auto* state = static_cast<SourceReaderState*>(reader->state);
  if (state != nullptr && state->context != nullptr) {
    MemoryPool* pool = state->context->owner.pool;
    if (reader->block != nullptr) AllocatorFree(pool, reader->block, 0, PoolFlagsFree);
    AllocatorFree(pool, state, 0, PoolFlagsFree);
  }
  reader->state = nullptr;
  reader->block = nullptr;
  return 0;
}

Status SourceLogWriter(SubmitContext*, void*, const char* text, int32_t length) {
  return WriteCapture(kLogSlot, text, length);
}

Status SourceOutputWriter(SubmitContext*, void*, const char* text, int32_t length) {
  return WriteCapture(kOutputSlot, text, length);
}

Status RunSourceEntry(HostFrame* window, const char* libref, const CountedName* catalogName,
                      const CountedName* entryName) {
  if (libref == nullptr || catalogName == nullptr || entryName == nullptr) return StatusFailed;
  ExplorerRecord* record = ReachExplorerRecord();
  if (record == nullptr) return StatusFailed;
  record->sourceRunHandles[kLogSlot] = record->sourceRunHandles[kOutputSlot] = nullptr;
  record->sourceRunLines = record->sourceRunFailedLine = 0;
  record->sourceRunFailure = 0;
  const CountedName& catalog = *catalogName;
  const CountedName& entry = *entryName;
  const bool writable = HostLibraryIsWritable(libref) != 0;

  Opened opened;
  opened.window = window;
  const auto fail = [&](Status status) {
    Report(window, status);
    return status;
  };
  CatalogOpenRequest request{};
  std::memcpy(request.libref, libref, sizeof request.libref);
  request.name = catalog;
  request.mode = writable ? CatalogUpdate : CatalogRead;
  const int32_t made = opened.catalog.Open(&request);
  // An update answers whether it made the catalog; a read answers 0.
  if ((writable ? made < 0 : made != 0) || !opened.catalog) {
    const bool refused = writable ? made < 0 : made != 0;
    return fail(refused ? made : StatusFailed);
  }
  CatalogHandle handle = opened.catalog.get();
  // The program first: without it the earlier captures are not touched.
  if (Status s = OpenLines(handle, entry, kSourceType, EntryRead, &opened.source); s != 0) return fail(s);
  if (writable) {
    if (Status s = OpenLines(handle, entry, kLogType, EntryWrite, &opened.captures[kLogSlot]); s != 0) return fail(s);
    if (Status s = OpenLines(handle, entry, kOutputType, EntryWrite, &opened.captures[kOutputSlot]); s != 0)
      return fail(s);
    record->sourceRunHandles[kLogSlot] = opened.captures[kLogSlot].get();
    record->sourceRunHandles[kOutputSlot] = opened.captures[kOutputSlot].get();
  }

  HostSession* session = OwnerSession();
  SubmitContext* context = nullptr;
  if (Status s = HostCreateSubmitContext(SessionOwnerWord(), session != nullptr ? session : Session(), 0, 0,
                                         SubmitLineCapacity, &context);
      s != 0 || context == nullptr) {
    return s != 0 ? s : StatusFailed;
  }
  if (Status s = HostSubmitBegin(context, 1, 0, 0); s != 0) {
    HostFreeSubmitContext(context);
    return static_cast<int16_t>(static_cast<uint32_t>(s) & 0xFFFFu);
  }
  HostDisplayContext();

  SourceReaderBlock block{};
  block.flags = SourceReaderFlags;
  MakeCallback(&SourceOutputWriter, &block.outputWriter, context);
  MakeCallback(&SourceLogWriter, &block.logWriter, context);
  CallbackHandle writers[2] = {block.logWriter, block.outputWriter};
  MemoryPool* pool = context->owner.pool;
  auto* state = static_cast<SourceReaderState*>(AllocatorAlloc(pool, sizeof(SourceReaderState), PoolFlagsRecord));
  void* spare = state != nullptr ? AllocatorAlloc(pool, kReaderBlockSize, PoolFlagsRecord) : nullptr;
  // Whatever could not be made stays out of the block, and the handles after it too; the
  // host reads a block without its reader as an empty program.
  if (state != nullptr && spare != nullptr) {
    state->context = context;
    state->window = window;
    state->entry = opened.source.get();
    block.state = state;
    block.block = spare;
    if (MakeCallback(&SourceReaderRestart, &block.restart, context) == 0 &&
        MakeCallback(&SourceReaderClose, &block.close, context) == 0)
      MakeCallback(&SourceReaderNextLine, &block.nextLine, context);
  }
  // A host that did not take the reader has nothing to run.
  Status run = HostSubmitSetReader(context, &block);
  SubmitResult result{};
  // A run that failed took place all the same: its log is what explains the failure.
  const bool ran = run == 0;
  if (ran) run = HostSubmitRun(context, &result);
  const bool finished = run == 0;
  if (finished && record->sourceRunFailure != 0) {
    run = record->sourceRunFailure;
    ReportCutShort(window, run, record->sourceRunFailedLine);
  }
  if (window != nullptr) {
    opened.blocked = HostModalBlock(window) == 0;
    HostWindowUpdate(window);
  }
  if (finished) {
    void* slot = nullptr;
    SubmitResult* results[1] = {&result};
    HostForwardRunResult(&slot, 1, 1, results);
  }
  HostSubmitEnd(context);
  for (CallbackHandle writer : writers)
    if (writer != nullptr) HostFreeCallbackHandle(writer);
  // The reader's state and handles, when the host did not close the reader, go with it.
  HostFreeSubmitContext(context);
  if (ran) opened.KeepCaptures(entry);
  return run;
}

}  // namespace zolzu2
