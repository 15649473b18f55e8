/*
 * Starts child programs with posix_spawn and talks to them through pipes. RunPrograms runs a whole
 * pipeline in one call: it checks the stages, starts them left to right, reads the last one's
 * output and then reaps them all. A ProgramSession instead keeps one child with two stdio streams;
 * its pid_ is set only once the spawn succeeded, and a pid_ of -1 or a null stream makes the other
 * methods do nothing. Wait is where a session ends, also for Kill and the destructor, and it takes
 * over a status that WaitStopped has already reaped into exited_.
 */
#include "tests/support/programs.h"

#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

extern char** environ;

namespace zoltest {

// Read once per process and kept. The first word of a line counts: "abc abc-tools" lists abc,
// while blank lines and those starting with # are passed over. A list that cannot be opened comes
// out empty, so each listed program is then refused.
const std::vector<std::string>& ListedPrograms() {
  static const std::vector<std::string> listed = [] {
    std::vector<std::string> programs;
    std::ifstream in(ZOL_PROGRAMS_LIST);
    std::string line;
    while (std::getline(in, line)) {
      std::istringstream words(line);
      std::string program;
      if (words >> program && program[0] != '#') programs.push_back(program);
    }
    return programs;
  }();
  return listed;
}

// A name with a slash is no PATH lookup and answers empty. An empty element stands for the current
// folder: "/usr/bin::/bin" tries ./program second.
std::string FindOnPath(const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos) return {};
  const char* path = std::getenv("PATH");
  std::istringstream dirs(path ? path : "");
  std::string dir;
  while (std::getline(dirs, dir, ':')) {
    const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

namespace {

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

ProgramRun RunPrograms(const std::vector<std::vector<std::string>>& stages, Output output) {
  ProgramRun run;
  // The whole pipeline is checked before the first stage starts, so a refusal leaves no child to
  // reap.
  for (const std::vector<std::string>& argv : stages) {
    if (argv.empty()) {
      run.error = "a stage names no program";
      return run;
    }
    const std::vector<std::string>& listed = ListedPrograms();
    if (std::find(listed.begin(), listed.end(), argv[0]) == listed.end()) {
      run.error = "\"" + argv[0] + "\" is not in tools/programs.list: tools/setup.sh would not install it on a "
                  "fresh machine; add it there with its package";
      return run;
    }
  }

  std::vector<pid_t> started;
  int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int kept = -1;  // the read end of the last stage's output
  for (size_t i = 0; i < stages.size() && run.error.empty(); ++i) {
    int out = -1, next = -1;
    int ends[2];
    // With three stages and Keep, stages 0 and 1 each get a pipe whose read end becomes the next
    // stage's input, and stage 2 gets one whose read end is kept. With Discard, stage 2 writes to
    // /dev/null.
    if (i + 1 < stages.size() || output == Output::Keep) {
      // Close-on-exec keeps these ends out of the other children; the copies dup2 makes on 0 and 1
      // do not carry the flag. A stray write end in some child would keep a reader from ever
      // seeing the end.
      if (::pipe2(ends, O_CLOEXEC) != 0) {
        run.error = std::string("no pipe: ") + std::strerror(errno);
        break;
      }
      out = ends[1];
      (i + 1 < stages.size() ? next : kept) = ends[0];
    } else {
      out = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    std::vector<char*> argv;
    for (const std::string& a : stages[i]) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in, STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out, STDOUT_FILENO);
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // A failed start ends the loop through run.error; the stages already running are still reaped
    // below.
    if (rc == 0) started.push_back(pid);
    else run.error = "cannot start \"" + stages[i][0] + "\": " + std::strerror(rc);
    // The parent's copies go at once: a reader sees the end only when the last write end is
    // closed.
    CloseIfOpen(in);
    CloseIfOpen(out);
    in = next;
  }
  CloseIfOpen(in);
  // Read to the end before waiting, since a stage that fills the pipe blocks until someone reads
  // it.
  if (kept >= 0) {
    char buffer[65536];
    for (ssize_t n; (n = ::read(kept, buffer, sizeof buffer)) != 0;) {
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) break;
      run.out.append(buffer, static_cast<size_t>(n));
    }
    CloseIfOpen(kept);
  }
  run.status = 0;
  for (pid_t pid : started) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    // The first failure in stage order wins: exits of 0, 3 and 1 give 3.
    if (run.status == 0) run.status = code;
  }
  if (!run.error.empty()) run.status = -1;
  return run;
}

ProgramSession::ProgramSession(const std::vector<std::string>& argv, bool built,
                               const std::vector<std::string>& environment, const std::string& folder) {
  if (argv.empty()) {
    error_ = "no program named";
    return;
  }
  const std::vector<std::string>& listed = ListedPrograms();
  const bool isListed = std::find(listed.begin(), listed.end(), argv[0]) != listed.end();
  // A built program needs an absolute path to something executable; the list is not asked about
  // it.
  if (!(built ? argv[0].front() == '/' && ::access(argv[0].c_str(), X_OK) == 0 : isListed)) {
    error_ = "\"" + argv[0] + "\" is neither in tools/programs.list nor a program of the build";
    return;
  }
  const std::string program = built ? argv[0] : FindOnPath(argv[0]);
  // Not inherited by another session, which would keep this one's input open.
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
    error_ = std::string("no pipe: ") + std::strerror(errno);
    return;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  for (const std::string& e : environment) env.push_back(const_cast<char*>(e.c_str()));
  env.push_back(nullptr);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  // An ignored SIGPIPE would be inherited through the exec; the default lets the program end when
  // nobody reads its output.
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  const int rc = ::posix_spawn(&pid, program.c_str(), &actions, &attributes, args.data(), env.data());
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);
  if (rc != 0) {
    error_ = "cannot start \"" + argv[0] + "\": " + std::strerror(rc);
    ::close(in[1]);
    ::close(out[0]);
    return;
  }
  pid_ = pid;
  to_ = ::fdopen(in[1], "w");
  from_ = ::fdopen(out[0], "r");
}

// A program that is still stopped must be resumed or killed before this, because Wait blocks until
// its output ends.
ProgramSession::~ProgramSession() {
  if (pid_ > 0) Wait();
}

namespace {

// A program a test killed, or one that ended, may still be written to from another thread:
// the write fails, and the SIGPIPE it raises, held in the writing thread, is taken there
// rather than ending the test's process.
template <class Write>
void WithoutSigpipe(Write write) {
  sigset_t pipe, before;
  sigemptyset(&pipe);
  sigaddset(&pipe, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipe, &before);
  write();
  // The zero timeout makes this a poll that returns at once when nothing is pending. It must come
  // before the old mask is restored, which would deliver a pending signal.
  const timespec none{};
  while (sigtimedwait(&pipe, nullptr, &none) == SIGPIPE) {
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
}

}  // namespace

void ProgramSession::WriteLine(const std::string& line) {
  if (!to_) return;
  WithoutSigpipe([&] {
    std::fprintf(static_cast<FILE*>(to_), "%s\n", line.c_str());
    // A stream on a pipe is fully buffered: without the flush the program would wait for the line
    // while the test waits for its answer.
    std::fflush(static_cast<FILE*>(to_));
  });
}

bool ProgramSession::ReadLine(std::string* line) {
  line->clear();
  if (!from_) return false;
  char buffer[4096];
  // A long line is put together from pieces of at most 4095 characters: one of 5000 and its
  // newline arrives as 4095 and 906. A last line without a newline still counts as a line.
  while (std::fgets(buffer, sizeof buffer, static_cast<FILE*>(from_))) {
    *line += buffer;
    if (!line->empty() && line->back() == '\n') {
      line->pop_back();
      return true;
    }
  }
  return !line->empty();
}

void ProgramSession::EndInput() {
  // Closing flushes what is left, so it can raise SIGPIPE just as a write can.
  if (to_) WithoutSigpipe([this] { std::fclose(static_cast<FILE*>(to_)); });
  to_ = nullptr;
}

// WUNTRACED makes waitpid report a stop as well as an end. After an end pid_ stays set, and Wait
// must still be called to close the streams.
bool ProgramSession::WaitStopped() {
  if (pid_ <= 0) return false;
  int status = 0;
  pid_t got;
  while ((got = ::waitpid(pid_, &status, WUNTRACED)) < 0 && errno == EINTR) {
  }
  if (got == pid_ && WIFSTOPPED(status)) return true;
  // Ended: reaped here, so what it wrote is read and the rest of it closed.
  exited_ = got == pid_ ? status : 0;
  return false;
}

int ProgramSession::Wait() {
  if (pid_ <= 0) return -1;
  // The order matters: a program that reads to the end of its input finishes only once that is
  // closed, and one with output left may block until it is drained. The lines read here are
  // dropped.
  EndInput();
  std::string line;
  while (ReadLine(&line)) {
  }
  if (from_) std::fclose(static_cast<FILE*>(from_));
  from_ = nullptr;
  int status = 0;
  // A reaped child cannot be waited for again, so the status kept by WaitStopped is used.
  if (exited_) status = *exited_;
  else while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
  exited_.reset();
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void ProgramSession::Kill() {
  if (pid_ <= 0) return;
  // Once reaped, the pid may belong to another process, so no signal is sent.
  if (!exited_) ::kill(pid_, SIGKILL);
  Wait();
}

std::vector<std::string> StopEnvironment(const std::string& library, const std::string& stop) {
  // No settings at all, so the stop library is not even loaded.
  if (stop.empty()) return {};
  return {"LD_PRELOAD=" + library, "ZOLTEST_STOP=" + stop};
}

// WaitStopped reports this stop too, not just one the program made itself.
void ProgramSession::Pause() {
  if (pid_ > 0 && !exited_) ::kill(pid_, SIGSTOP);
}

void ProgramSession::Resume() {
  if (pid_ > 0 && !exited_) ::kill(pid_, SIGCONT);
}

}  // namespace zoltest
