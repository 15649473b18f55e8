/*
 * Answers the simulated host's submit calls: plain functions pass them to the current simulation's
 * Submissions, which keeps a record per context. A context is created, begun, given a reader and
 * run, then ended and freed. A run pulls lines through the reader's callbacks and hands log and
 * output text back through its writers. It then drops the reader, so a further run needs SetReader
 * again. Misuse is reported through Fault and answered with StatusFailed.
 */
#include "simhost/submit/submit.h"

#include <cctype>

namespace sim {

namespace {

Submissions& S() { return Sim::Current().area<Submissions>(); }

// The output an "echo" line writes, or false for another line.
bool EchoOf(const std::string& line, std::string* out) {
  // Blanks before the word are skipped, and just one after it is dropped: "  echo  hi" gives "
  // hi", and a bare "echo" gives an empty line of output.
  size_t at = line.find_first_not_of(' ');
  if (at == std::string::npos || !SameIgnoringCase(line.substr(at, 4), "echo")) return false;
  at += 4;
  // The word must end here, so "echoes" is no echo line.
  if (at < line.size() && line[at] != ' ') return false;
  *out = at < line.size() ? line.substr(at + 1) : std::string();
  return true;
}

Status CreateContext(void* ownerWord, SessionHandle session, int32_t, int32_t, int32_t lineCapacity,
                     SubmitContext** context) {
  // Checked before the call because Create clears the caller's pointer first of all.
  if (!context) {
    Sim::Current().Fault("HostCreateSubmitContext without the address of the context");
    return StatusFailed;
  }
  return S().Create(ownerWord, session, lineCapacity, context);
}
Status Begin(SubmitContext* context, int32_t, int32_t, int32_t) { return S().Begin(context); }
Status SetReader(SubmitContext* context, SourceReaderBlock* reader) { return S().SetReader(context, reader); }
Status Run(SubmitContext* context, SubmitResult* result) { return S().Run(context, result); }
Status End(SubmitContext* context) { return S().End(context); }
Status FreeContext(SubmitContext* context) { return S().Free(context); }
Status Forward(void** slot, int32_t count, int32_t, SubmitResult* const* results) {
  return S().Forward(slot, count, results);
}

}  // namespace

// Compares addresses without reading through `context`, so null or a stray pointer simply matches
// nothing. Freed records keep their memory, so a later context cannot take the address of a freed
// one and be mistaken for it.
SimSubmission* Submissions::Find(const SubmitContext* context, const char* service) {
  for (auto& s : submissions_)
    if (&s->record == context && !s->freed) return s.get();
  sim_.Fault(std::string(service) + " of something that is not a live submit context");
  return nullptr;
}

Status Submissions::Create(void* ownerWord, SessionHandle session, int32_t lineCapacity, SubmitContext** out) {
  *out = nullptr;
  if (!ownerWord || !session) {
    sim_.Fault("HostCreateSubmitContext without an owner word or a session");
    return StatusFailed;
  }
  auto s = std::make_unique<SimSubmission>();
  // Records are never removed from the list, so serials start at 1 and are not reused.
  s->serial = static_cast<int>(submissions_.size()) + 1;
  s->lineCapacity = lineCapacity > 0 ? lineCapacity : SubmitLineCapacity;
  s->pool = sim_.pools().Create("submit context #" + std::to_string(s->serial), &s->record, false);
  s->record.owner = HostOwner{OwnerSubmit, 0, s->pool->face};
  // The record lives on the heap behind its unique_ptr, so the address given to the pool and to
  // the caller holds as the list grows.
  submissions_.push_back(std::move(s));
  *out = &submissions_.back()->record;
  return 0;
}

Status Submissions::Begin(SubmitContext* context) {
  SimSubmission* s = Find(context, "HostSubmitBegin");
  if (!s) return StatusFailed;
  if (s->begun) {
    sim_.Fault("HostSubmitBegin twice for submission #" + std::to_string(s->serial));
    return StatusFailed;
  }
  s->begun = true;
  return 0;
}

Status Submissions::SetReader(SubmitContext* context, SourceReaderBlock* reader) {
  SimSubmission* s = Find(context, "HostSubmitSetReader");
  if (!s) return StatusFailed;
  if (!reader || reader->flags != SourceReaderFlags) {
    sim_.Fault("HostSubmitSetReader without a reader block of flags 6");
    return StatusFailed;
  }
  // Only the pointer is kept: the caller's block must stay valid until Run has closed it.
  s->reader = reader;
  return 0;
}

Status Submissions::Run(SubmitContext* context, SubmitResult* result) {
  SimSubmission* s = Find(context, "HostSubmitRun");
  if (!s) return StatusFailed;
  if (!s->begun || s->ended || !s->reader || !result) {
    sim_.Fault("HostSubmitRun of submission #" + std::to_string(s->serial) +
               " not begun, ended, without a reader or without a result record");
    return StatusFailed;
  }
  SourceReaderBlock* reader = s->reader;
  SubmitResult r{};
  // The text is lent for the length of the call; a writer that needs it later must copy it.
  auto write = [&](CallbackHandle writer, const std::string& text) {
    InvokeCallback<submit::Writer>(writer, &s->record, nullptr, text.data(), static_cast<int32_t>(text.size()));
  };
  // One reading of the program from its first line; the last one runs it.  False when
  // the reader misbehaved.
  auto read = [&](bool run) {
    // Handles the caller could not make are missing: a missing one reads as the end.
    InvokeCallback<submit::Restart>(reader->restart, reader);
    // Counts start afresh with each pass, so the result doesn't add up the passes.
    r = SubmitResult{};
    for (;;) {
      const char* line = nullptr;
      // Starts at -1 so that a reader which reports a line without setting its length is refused
      // below.
      int32_t length = -1, flag = -1;
      if (InvokeCallback<submit::NextLine>(reader->nextLine, reader->state, &line, &length, &flag) != ReaderLine)
        return true;
      // A null line is accepted with length 0, as an empty line.
      if (length < 0 || length > s->lineCapacity || (length > 0 && !line)) {
        sim_.Fault("the reader of submission #" + std::to_string(s->serial) + " delivered a line of length " +
                   std::to_string(length));
        return false;
      }
      // Tested once a further line has arrived, so a program of exactly kMaxLines lines still
      // passes.
      if (r.lines == kMaxLines) {
        sim_.Fault("the reader of submission #" + std::to_string(s->serial) + " never ends");
        return false;
      }
      std::string text(line ? line : "", static_cast<size_t>(length));
      s->lines.push_back(text);
      ++r.lines;
      if (!run) continue;
      sim_.Record("submit", "line " + std::to_string(r.lines) + ": " + Quoted(text));
      // The log line goes out before any output of the same line: a third line "echo hi" logs "3
      // echo hi", then outputs "hi".
      write(reader->logWriter, std::to_string(r.lines) + " " + text);
      std::string output;
      if (EchoOf(text, &output)) {
        ++r.outputs;
        write(reader->outputWriter, output);
      }
    }
  };
  // With three passes the calls are read(false), read(false), read(true); a pass that fails stops
  // the rest, and the reader is closed either way.
  for (int pass = 1; pass <= passes_ && read(pass == passes_); ++pass) {
  }
  InvokeCallback<submit::Close>(reader->close, reader);
  s->reader = nullptr;
  sim_.Record("submit", "run of " + std::to_string(r.lines) + " line" + (r.lines == 1 ? "" : "s"));
  *result = r;
  return 0;
}

Status Submissions::End(SubmitContext* context) {
  SimSubmission* s = Find(context, "HostSubmitEnd");
  if (!s) return StatusFailed;
  s->ended = true;
  return 0;
}

Status Submissions::Free(SubmitContext* context) {
  SimSubmission* s = Find(context, "HostFreeSubmitContext");
  if (!s) return StatusFailed;
  // The context's pool goes with it, and so do the callback handles it owns.
  sim_.pools().Destroy(s->pool);
  sim_.FreeCallbacksOf(&s->record);
  // The record stays in the list for all() to show, while Find now refuses it, so a second free is
  // a fault.
  s->freed = true;
  return 0;
}

// Only the first result is read, whatever the count.
Status Submissions::Forward(void** slot, int32_t count, SubmitResult* const* results) {
  if (!slot || count < 1 || !results || !results[0]) {
    sim_.Fault("HostForwardRunResult without a slot or a result");
    return StatusFailed;
  }
  sim_.Record("submit", "result of " + std::to_string(results[0]->lines) + " lines forwarded");
  return 0;
}

int Submissions::Live() const {
  int n = 0;
  for (auto& s : submissions_) n += s->freed ? 0 : 1;
  return n;
}

// Adds a problem for each context still live, named by its serial.
void Submissions::Account(std::vector<std::string>& problems) const {
  for (auto& s : submissions_)
    if (!s->freed) problems.push_back("submit context #" + std::to_string(s->serial) + " never freed");
}

void BindSubmitServices(Sim& sim) {
  sim.Bind<host::svc::HostCreateSubmitContext>(&CreateContext);
  sim.Bind<host::svc::HostSubmitBegin>(&Begin);
  sim.Bind<host::svc::HostSubmitSetReader>(&SetReader);
  sim.Bind<host::svc::HostSubmitRun>(&Run);
  sim.Bind<host::svc::HostSubmitEnd>(&End);
  sim.Bind<host::svc::HostFreeSubmitContext>(&FreeContext);
  sim.Bind<host::svc::HostForwardRunResult>(&Forward);
}

}  // namespace sim
