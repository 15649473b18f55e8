// Recorders in the editor's work slots: each call the menus, list events and command
// words hand on is written down as a line, and answers as the test says.
#pragma once
#include <string>
#include <vector>

#include "regedit/regedit.h"
#include "tests/support/override.h"

namespace zoltest {

class CalleeLog {
 public:
  CalleeLog();
  CalleeLog(const CalleeLog&) = delete;
  CalleeLog& operator=(const CalleeLog&) = delete;

  // The lines written since the last call.
  std::vector<std::string> Take();
  // What the recorders answer: their status, and in *accepted the dialogs' 1 or 0.
  void Answer(Status status, int32_t accepted);

 private:
  Overrides overrides_;
};

}  // namespace zoltest
