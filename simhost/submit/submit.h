// The host's code-submission service.  A run pulls the program's lines through the
// caller's reader block (restart, next line until the end, close) and "runs" them by a
// small rule: every line is echoed to the log as "<n> <line>", and a line whose first
// word is "echo" writes the rest of it (after one blank) as a line of output.  The log
// and output lines go to the block's writer callbacks, so the caller sees both filled.
// A host may read a program more than once (SetPasses): each pass restarts the reader,
// and the last one is the run.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/submit.h"
#include "simhost/core/sim.h"

namespace sim {

struct SimSubmission {
  SubmitContext record{};  // first: the context the caller holds
  SimPool* pool = nullptr;
  int serial = 0;
  int32_t lineCapacity = 0;
  bool begun = false;
  bool ended = false;
  bool freed = false;
  SourceReaderBlock* reader = nullptr;
  std::vector<std::string> lines;  // the program as the run read it
};

class Submissions : public Area {
 public:
  explicit Submissions(Sim& sim) : sim_(sim) {}

  Status Create(void* ownerWord, SessionHandle session, int32_t lineCapacity, SubmitContext** out);
  Status Begin(SubmitContext* context);
  Status SetReader(SubmitContext* context, SourceReaderBlock* reader);
  Status Run(SubmitContext* context, SubmitResult* result);
  Status End(SubmitContext* context);
  Status Free(SubmitContext* context);
  Status Forward(void** slot, int32_t count, SubmitResult* const* results);

  // The submissions so far, oldest first; freed ones stay readable.
  const std::deque<std::unique_ptr<SimSubmission>>& all() const { return submissions_; }
  int Live() const;
  // How often a run reads the program, from the first line each time.
  void SetPasses(int passes) { passes_ = passes < 1 ? 1 : passes; }

  void Account(std::vector<std::string>& problems) const override;

  // A run stops reading after this many lines: a reader that never ends is a fault.
  static constexpr int64_t kMaxLines = 1'000'000;

 private:
  SimSubmission* Find(const SubmitContext* context, const char* service);

  Sim& sim_;
  std::deque<std::unique_ptr<SimSubmission>> submissions_;
  int passes_ = 1;
};

void BindSubmitServices(Sim& sim);

}  // namespace sim
