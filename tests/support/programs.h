// The one way the tests and the benchmarks start a program: only one that
// tools/programs.list names, which tools/setup.sh installs on a fresh machine, found on
// the PATH and started without a shell, its arguments handed over as they are.
#pragma once
#include <optional>
#include <string>
#include <vector>

namespace zoltest {

struct ProgramRun {
  std::string error;  // why nothing ran, naming the program; empty when it ran
  int status = -1;    // the first nonzero exit status of the stages, else 0; -1 for a signal
  std::string out;    // the last stage's standard output, when it is kept
};

enum class Output { Keep, Discard };

// Runs the stages as a pipeline, each one's output the next one's input, the first
// reading nothing; every stage's program must be on the list.
ProgramRun RunPrograms(const std::vector<std::vector<std::string>>& stages, Output output = Output::Keep);
inline ProgramRun RunProgram(const std::vector<std::string>& argv) { return RunPrograms({argv}); }

// A program driven step by step: its input is written a line at a time and its output
// read as it comes.  A program of the list, or one the build made (`built`: an absolute
// path to a target of this build, such as the runner).
class ProgramSession {
 public:
  // `environment` adds NAME=value settings to the test's own; `folder`, when given, is
  // the folder it starts in.
  ProgramSession(const std::vector<std::string>& argv, bool built, const std::vector<std::string>& environment = {},
                 const std::string& folder = {});
  ~ProgramSession();
  ProgramSession(const ProgramSession&) = delete;
  ProgramSession& operator=(const ProgramSession&) = delete;

  const std::string& error() const { return error_; }  // why it did not start
  int pid() const { return pid_; }                      // -1 once it ended
  void WriteLine(const std::string& line);
  // The next line of its output, without its end; false at the end.
  bool ReadLine(std::string* line);
  // Ends its input, reads its output to the end, and answers its exit status (-1 for a
  // signal).
  int Wait();
  // Ends its input: it takes what was written and then ends, unless it is killed first.
  void EndInput();
  // Waits until it is stopped (by a stop it made, see tests/support/stop_at.cpp): true;
  // false when it ended instead.
  bool WaitStopped();
  // Kills it (SIGKILL) and reaps it.
  void Kill();
  // Stops it where it is (SIGSTOP), holding what it holds, and lets it go on (SIGCONT).
  void Pause();
  void Resume();

 private:
  int pid_ = -1;
  void* to_ = nullptr;    // FILE*
  void* from_ = nullptr;  // FILE*
  std::optional<int> exited_;  // its wait status, once reaped while waiting for a stop
  std::string error_;
};

// What a program is started with to stop itself at `stop` (empty: nowhere), as the stop
// library `library` (tests/support/stop_at.cpp) reads it.
std::vector<std::string> StopEnvironment(const std::string& library, const std::string& stop);

// The programs tools/programs.list names.
const std::vector<std::string>& ListedPrograms();
// Where the PATH has the program, or empty.
std::string FindOnPath(const std::string& program);

}  // namespace zoltest
