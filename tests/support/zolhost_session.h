// One zolhost on a data folder, run as a process and fed its steps through a pipe, for
// the tests of what sessions leave on disk and what another session then reads.  Given a
// stop (tests/support/stop_at.cpp), it stops itself just before that file call.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/programs.h"

namespace zoltest {

class ZolhostSession {
 public:
  // `folder`, when given, is the folder it starts in.
  explicit ZolhostSession(const std::string& data, const std::string& stop = {}, const std::string& folder = {})
      : run_({ZOLHOST, "--module", ZOLMODULE, "--data", data}, true, StopEnvironment(ZOL_STOP_AT, stop), folder) {
    EXPECT_EQ(run_.error(), "");
  }
  // The steps, and then the end of its input: it takes them all unless stopped first.
  void Feed(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) run_.WriteLine(line);
    run_.EndInput();
  }
  // The steps without the end of the input: it takes them unless stopped first.
  void Send(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) run_.WriteLine(line);
  }
  bool WaitStopped() { return run_.WaitStopped(); }
  void Resume() { run_.Resume(); }
  // What it printed, once it ended.
  std::string Rest() {
    std::string out, line;
    while (run_.ReadLine(&line)) out += line + "\n";
    return out;
  }
  // Runs the steps and answers what the session printed for them, once it has (standard
  // error too: a session's warnings are said there).
  std::string Steps(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) run_.WriteLine(line);
    // A runner step after them prints only once the steps before it have run.
    run_.WriteLine("version");
    std::string out, line;
    while (run_.ReadLine(&line) && line.rfind("version: version", 0) != 0)
      if (line.rfind("version: ", 0) != 0) out += line + "\n";
    return out;
  }
  int Wait() { return run_.Wait(); }
  void Kill() { run_.Kill(); }

 private:
  ProgramSession run_;
};

// The transcript with each box's lines joined into one text, as the user reads it.
inline std::string JoinedBoxes(std::string out) {
  for (size_t at; (at = out.find("\" \"")) != std::string::npos;) out.replace(at, 3, " ");
  return out;
}

}  // namespace zoltest
