// The host's code-submission service as callers see it: a submit context and the reader
// block through which the service pulls the program's lines and pushes its log and
// output lines back.
#pragma once
#include <cstddef>
#include <cstdint>

#include "host/callbacks.h"
#include "host/records.h"

// A submission's context; the host's, but for its owner record, whose pool the caller
// may use for what lives as long as the submission.
struct SubmitContext {
  HostOwner owner;  // kind OwnerSubmit
};

// What the service pulls lines through and pushes the run's lines to.  The caller fills
// it; the service calls the close callback once it has read the last line.
struct SourceReaderBlock {
  uint32_t flags;  // SourceReaderFlags
  uint32_t reserved0;
  CallbackHandle restart;   // Restart(reader): back to the first line
  CallbackHandle nextLine;  // NextLine(state, ...): 0 with a line, 1 at the end
  CallbackHandle close;     // Close(reader): gives the reader back
  void* state;              // the caller's reader state
  void* block;              // an 8-byte block the caller keeps with the state
  uint8_t reserved1[8];
  CallbackHandle logWriter;     // Writer(context, 0, text, length): a line of the log
  CallbackHandle outputWriter;  // Writer(context, 0, text, length): a line of output
  uint8_t reserved2[24];
};
static_assert(sizeof(SourceReaderBlock) == 96);
static_assert(offsetof(SourceReaderBlock, restart) == 8 && offsetof(SourceReaderBlock, nextLine) == 16);
static_assert(offsetof(SourceReaderBlock, close) == 24 && offsetof(SourceReaderBlock, state) == 32);
static_assert(offsetof(SourceReaderBlock, block) == 40 && offsetof(SourceReaderBlock, logWriter) == 56);
static_assert(offsetof(SourceReaderBlock, outputWriter) == 64);

inline constexpr uint32_t SourceReaderFlags = 6;
// The longest line a reader delivers and a writer is handed.
inline constexpr int32_t SubmitLineCapacity = 1024;

// Signatures of the reader block's callbacks.
namespace submit {
using Restart = Status(SourceReaderBlock* reader);
using NextLine = Status(void* state, const char** line, int32_t* length, int32_t* flag);
using Close = Status(SourceReaderBlock* reader);
using Writer = Status(SubmitContext* context, void* reserved, const char* text, int32_t length);
}  // namespace submit
// NextLine's answers.
inline constexpr Status ReaderLine = 0;
inline constexpr Status ReaderEnd = 1;

// HostSubmitRun's result record; HostForwardRunResult hands it on.
struct SubmitResult {
  int64_t lines;    // program lines read
  int64_t outputs;  // output lines written
  int64_t reserved[2];
};
static_assert(sizeof(SubmitResult) == 32);
