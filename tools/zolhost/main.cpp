// zolhost: loads the module into the simulated host and runs a session script.
#include <dlfcn.h>
#include <fcntl.h>
#include <malloc.h>
#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <bit>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "host/image.h"
#include "tools/zolhost/arguments.h"
#include "tools/zolhost/call_arguments.h"
#include "tools/zolhost/call_table.h"
#include "tools/zolhost/coded_values.h"
#include "tools/zolhost/control_steps.h"
#include "tools/zolhost/temp_folder.h"
#include "simhost/commands/commands.h"
#include "simhost/controls/controls.h"
#include "simhost/core/sim.h"
#include "simhost/core/window_loops.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/script/script.h"
#include "simhost/session/session_area.h"
#include "simhost/text/text_area.h"
#include "simhost/siblings/siblings.h"
#include "simhost/windows/frames.h"

namespace {

const char kUsage[] =
    "usage: zolhost [--data DIR] [--script FILE] [--module FILE] [--without MODULE]..\n"
    "  Loads the module into the simulated host, with the host's sibling modules, initialises\n"
    "  it and runs the session's steps: the script's, or those typed at the terminal (or\n"
    "  read from standard input), printing what happens as it happens.\n"
    "  --data DIR        the host's data folder: it keeps the registry, and the libraries\n"
    "                    that are folders of its folder libraries, between sessions (an\n"
    "                    empty folder will do); without it the session runs on the\n"
    "                    embedded default data and keeps nothing\n"
    "  --script FILE     the session script to run\n"
    "  --module FILE     the module to load (default: libzolzu2.so beside zolhost)\n"
    "  --without MODULE  leave that sibling module out (repeatable; the modules are below)\n"
    "  --help            print this text\n"
    "examples:\n"
    "  zolhost                                  type steps at the prompt; Ctrl-D ends\n"
    "  zolhost --script examples/tour.zol       run a script\n"
    "  zolhost --data ~/zoldata                 keep the registry and libraries in ~/zoldata\n"
    "  zolhost --without ZOLPLS --script s.zol  run without the named-list module\n"
    "exit status:\n"
    "  0 the session ended and nothing was left behind\n"
    "  2 a bad option, or a data folder or script that is missing or not of its kind\n"
    "  3 the module cannot be loaded        4 the module's initialisation failed\n"
    "  5 a script's line that cannot be read, or whose step nothing can take; the script\n"
    "    stops there (typed at the terminal, the line is refused and the session goes on)\n"
    "  6 something left behind at the end: a window, a text, a step no window ever took\n"
    "  7 a data folder that cannot be used as it is; nothing was run\n"
    "  8 a window's loop ignored the host's closing command, so the host stopped it\n"
    "  130 (killed by SIGINT) the run was interrupted by Ctrl-C: the steps after it never ran\n"
    "runner steps:\n"
    "  info           print the image information block\n"
    "  version        print the version record that tkvercn1 hands out\n"
    "  call N ARGS    call routine N with one argument per parameter, each as its kind\n"
    "                 takes it: integers (decimal or 0x hex), \"texts\", buffer:N (N zero\n"
    "                 bytes), &N (a number the routine may write), &name (keeps a handle\n"
    "                 it stores under that name), name:NAME (a counted name of at most 32\n"
    "                 characters), name8:NAME (a blank-padded 8-byte field, such as a\n"
    "                 libref or a type; a quoted text for such a field is blank padded\n"
    "                 too), record:Type{field=value ..} (a record filled by field), frame\n"
    "                 (the top frame), window (its client window), a kept name, null;\n"
    "                 what the routine wrote prints after it\n"
    "  help call [N]  list the routines, or routine N's parameters and their kinds\n"
    "  help record [T]\n"
    "                 list the records, or the fields of record T and what each takes\n"
    "  submit \"text\"  give the host a command, as a person types it at the host's own\n"
    "                 command line (EXPROOT LIB=WORK opens an Explorer)\n"
    "  show [layout] [menus]\n"
    "                 draw every open frame, and a message box that waits for its\n"
    "                 answer, as text; a field's selected characters are marked;\n"
    "                 layout ends each control's line with its size and place in\n"
    "                 pixels (WxH at X,Y), menus lists each menu item the module set\n"
    "                 (menu item N, checked or greyed)\n"
    "  catalog LIBREF.NAME\n"
    "                 print the catalog's entries: name, type, description, lines\n"
    "  variable NAME \"value\"\n"
    "                 set a variable of the session (a macro variable) to the text\n"
    "  temp folder \"a/b\".. | temp file \"a/f\" \"text\"\n"
    "                 make folders (with their parents) or a file in the session's\n"
    "                 temporary folder, made at the first use and removed at exit;\n"
    "                 relative host paths resolve inside it, the transcript prints it\n"
    "                 as <temp>, and what is made there is dated 2024-01-01 12:00:00;\n"
    "                 a name may not be absolute, hold NUL or an empty, . or .. part\n"
    "  temp library NAME \"folder\" [keeps-case] | temp fileref NAME \"folder or file\"\n"
    "                 make the folder there and assign the libref, or the file\n"
    "                 reference, to it (keeps-case: member names keep their case)\n"
    "  frame \"Title\" [ROWS COLUMNS]\n"
    "                 open a plain frame (no loop waits in it) for the control steps\n"
    "  control CLASS [CODE=VALUE]..\n"
    "                 create a control of the class in the newest such frame with those\n"
    "                 attributes; the n-th made is control#n.  A VALUE is an integer, a\n"
    "                 \"text\" or a list {\"a\" \"b\"} (-{..}: a negative count)\n"
    "  set C CODE=VALUE..   get C CODE..   destroy C\n"
    "                 the SetAttributes, GetAttributes (each answer printed) or Destroy of\n"
    "                 control#N, or of a control a call kept as &name; what a control\n"
    "                 tells its owner shows as [notify]\n"
    "  help           print this text\n"
    "  term           terminate the module (routine 0)\n"
    "  # ...          a comment\n"
    "user steps (taken by the window, box, menu or dialog that waits for them; a step\n"
    "nothing can take is refused, and the windows stay as they are):\n"
    "  [\"Frame title\":] type \"text\" [in C] | enter [C] | press C [twice]\n"
    "  select N.. | \"text\".. | none in C | activate N | \"text\" in C | popup C | up C | down C\n"
    "  command \"text\" | close | event N | post N N N [\"data\"]\n"
    "  answer ok|cancel|yes|no|abort|retry|ignore|yes-to-all|N   (a message box's button)\n"
    "  pick N | \"text\" | none     (a pop-up menu)     list N | none   (the host's list chooser)\n"
    "  choose \"path\" [FLAGS] | none                   (the host's Open or Save dialog)\n"
    "  node select|expand|edit|key N|menu|properties|drop \"path\".. in tree#1\n"
    "  node rename \"path\".. to \"new\" in tree#1\n"
    "  row select|expand|edit|key N|menu|properties|drop|delete|up \"text\" in list#1\n"
    "  row rename \"text\" to \"new\" in list#1   row sort \"heading\" in list#1\n"
    "  node|row drag \"path\".. in C onto \"path\".. [in [\"Frame title\":] C] [move|cancel]\n"
    "                 (a drag onto a node or row of this control, another, or another window's;\n"
    "                 the row pressed is selected first unless it is one of the selection)\n"
    "                 #n in place of a text: the n-th node of its level, or row n; a text\n"
    "                 that two nodes of a level, or two rows, show names neither\n"
    "  where C is a label (\"OK\"), class#index (entry#1, button#2, list#1) or #n.\n";

// The sibling modules the host has, as --without names them.
std::string SiblingNames() {
  std::string names;
  for (const sim::SiblingStandIn& s : sim::SiblingStandIns()) names += " " + std::string(s.name);
  return names;
}

void PrintUsage(FILE* to) {
  std::fputs(kUsage, to);
  std::fprintf(to, "sibling modules:%s\n", SiblingNames().c_str());
}

struct Module {
  void* library = nullptr;
  const ImageInformationBlock* image = nullptr;
  VersionEntry version = nullptr;
};

std::string Printable(const char* p, size_t n) {
  std::string s;
  for (size_t i = 0; i < n && p[i]; ++i) s += p[i];
  return s;
}

void PrintImage(const ImageInformationBlock* b) {
  std::printf("image: tag \"%s\" marker 0x%08X level %s\n", b->tag, b->marker, b->level);
  std::printf("image: product %s release \"%s\" built %s\n", Printable(b->productVersion, 6).c_str(),
              Printable(b->release, 18).c_str(), Printable(b->buildDate, 12).c_str());
  std::printf("image: notice \"%s\"\n", b->notice);
  auto* list = static_cast<const ModuleDescriptor* const*>(b->descriptorList);
  // The descriptor's words have no names of their own: each is labelled by its offset.
  for (; *list; ++list) {
    const ModuleDescriptor& d = **list;
    std::printf("image: descriptor \"%.8s\" (name at 12, init entry at 24)\n", d.name);
    std::printf("image: descriptor words: at 0: %u, at 2: 0x%X, at 4: 0x%X, at 8: 0x%X, at 20: %u, at 32: %u, "
                "at 36: %u, at 40 (identification): %u, at 44: %u\n",
                d.zero, d.allOnes, d.word4, d.word8, d.zero20, d.word32, d.word36, d.identification, d.word44);
  }
}

void PrintVersion(const VersionRecord& v) {
  std::printf("version: release \"%s\" build base %s tag %s component %s\n", v.release, v.buildBase, v.shortTag,
              v.component);
  std::printf("version: long tag %s platform %s built %s (%u)\n", v.longTag, v.platform, v.buildTimeText,
              v.buildTime);
  std::printf("version: %s %s %s\n", v.versionWord, v.separator, v.hotfix);
}

// The user's home folder, which "~" names: HOME, else the account's; empty when neither
// names one, and "~" is then the folder relative paths are taken from.
std::string UserHome() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  if (const passwd* account = getpwuid(getuid()); account && account->pw_dir && account->pw_dir[0] == '/')
    return account->pw_dir;
  return {};
}

std::string DefaultModulePath(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path dir = ec ? std::filesystem::path(argv0).parent_path() : self.parent_path();
  for (auto candidate : {dir / "libzolzu2.so", dir / ".." / ".." / "libzolzu2.so"})
    if (std::filesystem::exists(candidate)) return candidate.string();
  return (dir / "libzolzu2.so").string();
}

using zolhost::Word;

// Ctrl-C ends the session as the end of its input does: the steps stop, a box that waits is
// answered Cancel, the windows get the host's closing command and the temporary folder
// goes; then the process ends by the interrupt (EndInterrupted).  The handler only swaps
// the input for an empty one, which the read then meets; a second Ctrl-C stops the
// process at once.
volatile sig_atomic_t interrupted = 0;
int emptyInput = -1;

void OnInterrupt(int) {
  interrupted = 1;
  if (emptyInput >= 0) dup2(emptyInput, STDIN_FILENO);
}

void EndOnInterrupt() {
  emptyInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
  struct sigaction action{};
  action.sa_handler = &OnInterrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;
  sigaction(SIGINT, &action, nullptr);
}

// An interrupted run ends as a program that Ctrl-C stopped: by the signal, so that the
// shell sees the interrupt (status 130) and a loop or a make that runs zolhost stops
// with it, rather than taking a run whose later steps never ran for one that ended well.
[[noreturn]] void EndInterrupted(zolhost::TempFolder& temp) {
  temp.Remove();
  std::fflush(nullptr);
  std::signal(SIGINT, SIG_DFL);
  std::raise(SIGINT);
  std::_Exit(128 + SIGINT);
}

bool Integer(const std::string& s, int64_t& out) { return zolhost::ParseInteger(s, out); }

class Runner {
 public:
  Runner(sim::Sim& host, const Module& module, zolhost::TempFolder& temp, std::istream& in, std::string source,
         bool prompt)
      : host_(host), module_(module), temp_(temp), in_(in), source_(std::move(source)), prompt_(prompt) {
    // A step read that nothing can take is refused as a bad line is: at once, with its line.
    host_.area<sim::Script>().SetFeeder([this] { return Feed(); },
                                        [this](const sim::Step& step, const std::string& why) { Error(why, step.line); });
    // A session ends by running out of steps; the transcript shows what went unanswered.
    host_.area<sim::Script>().Allow(sim::UnscriptedAny);
    host_.OnAbandon([this](const std::string& why) { Abandoned(why); });
  }
  ~Runner() {
    host_.area<sim::Script>().SetFeeder(nullptr);
    host_.OnAbandon(nullptr);
  }

  // Runs the script to its end; answers the exit code.
  int Run() {
    while (!failed_) {
      std::optional<sim::Step> step;
      if (!Read(step)) break;
      // A user step at the top waits in the queue for the window it is aimed at; the
      // runner's own frames have no loop of their own, so their steps act at once.
      if (step) {
        sim::Script& script = host_.area<sim::Script>();
        if (sim::SimFrame* own = controls_.FrameFor(*step)) script.Apply(*step, *own);
        else if (std::string why = script.UntakenWhileNoneWaits(*step); !why.empty()) Error(why);
        else script.Push(std::move(*step));
      }
      // Back in the host's command loop: it runs what was queued.
      host_.area<sim::Commands>().Run();
      if (host_.Stopped()) Stopped(lineNumber_);
    }
    if (stopped_) return 8;
    if (failed_) return 5;
    controls_.CloseFrames();
    if (!terminated_) CallTerm(false);
    arguments_.ReleaseGivenRecords();
    // The runner's own file references go with its temporary folder.
    for (std::string& name : tempFilerefs_) host_.area<sim::Files>().Deassign(name.data());
    auto problems = host_.Accounting();
    for (auto& p : problems) std::fprintf(stderr, "zolhost: left behind: %s\n", temp_.Mask(p).c_str());
    return problems.empty() ? 0 : 6;
  }

 private:
  // What the windows' loops ask for: the next user step, after running the runner steps
  // that come before it.
  std::optional<sim::Step> Feed() {
    std::optional<sim::Step> step;
    while (!failed_ && Read(step) && !step) {
    }
    return step;
  }

  // Reads one line and runs it when it is a runner step; a user step comes back in
  // `step`.  False at the end of the script or after an error.
  bool Read(std::optional<sim::Step>& step) {
    // Lines are read inside the windows that calls open, and inside modeless windows that
    // take turns: each read holds a scratch of its own until it returns, taken from those
    // no read holds, so a line costs no allocation once they have grown.
    if (freeScratch_.empty()) freeScratch_.push_back(&scratch_.emplace_back());
    Scratch& scratch = *freeScratch_.back();
    freeScratch_.pop_back();
    struct Held {
      std::vector<Scratch*>& free;
      Scratch& scratch;
      ~Held() { free.push_back(&scratch); }
    } held{freeScratch_, scratch};
    std::string& line = scratch.line;
    if (host_.Stopped()) return Stopped(lineNumber_);
    // Each line is the user's next event.
    host_.BetweenEvents();
    if (prompt_) {
      const sim::Frames& frames = host_.area<sim::Frames>();
      std::fputs(!frames.Dialogs().empty() ? "zolhost (a dialog waits)> "
                 : !frames.Boxes().empty()   ? "zolhost (a box waits)> "
                 : frames.AnyOpen()          ? "zolhost (a window waits)> "
                                             : "zolhost> ",
                 stderr);
      std::fflush(stderr);
    }
    if (interrupted || !std::getline(in_, line) || interrupted) {
      if (interrupted && !toldInterrupt_) {
        std::fflush(stdout);
        std::fputs("\nzolhost: interrupted: the session ends\n", stderr);
        toldInterrupt_ = true;
      }
      return false;
    }
    ++lineNumber_;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') return true;
    std::vector<Word>& words = scratch.words;
    words.clear();
    if (!zolhost::SplitWords(line, words)) return Error("a quote or a brace is not closed");
    const std::string verb = words[0].quoted ? "" : words[0].text;
    if (verb == "info") {
      PrintImage(module_.image);
    } else if (verb == "version") {
      VersionRecord v{};
      module_.version(&v);
      PrintVersion(v);
    } else if (verb == "term") {
      CallTerm(true);
    } else if (verb == "help" && words.size() > 1 && !words[1].quoted && words[1].text == "call") {
      if (!HelpCall(words)) return false;
    } else if (verb == "help" && words.size() > 1 && !words[1].quoted && words[1].text == "record") {
      if (!HelpRecord(words)) return false;
    } else if (verb == "help") {
      PrintUsage(stdout);
    } else if (verb == "show") {
      sim::DrawOptions options;
      for (size_t i = 1; i < words.size(); ++i) {
        if (!words[i].quoted && words[i].text == "layout") options.layout = true;
        else if (!words[i].quoted && words[i].text == "menus") options.menus = true;
        else return Error("show takes layout, menus or nothing");
      }
      std::fputs(temp_.Mask(sim::DrawFrames(host_, options)).c_str(), stdout);
    } else if (verb == "temp") {
      if (!Temp(words)) return false;
    } else if (verb == "catalog") {
      if (!PrintCatalog(words)) return false;
    } else if (verb == "variable") {
      if (!SetVariable(words)) return false;
    } else if (verb == "call") {
      if (!Call(words, scratch.outs)) return false;
    } else if (zolhost::ControlSteps::Takes(verb)) {
      if (std::string why = controls_.Run(words); !why.empty()) return Error(why);
    } else if (verb == "submit") {
      if (words.size() != 2 || !words[1].quoted) return Error("submit needs one quoted command text");
      // With no window open the host's command loop runs it after this line.  While one
      // waits, the host takes it now, as its command line would: a window it opens runs
      // beside the open ones.
      if (!WindowWaits()) host_.area<sim::Commands>().Submit(words[1].text + ";");
      else if (std::string why = host_.area<sim::Commands>().RunNow(words[1].text + ";"); !why.empty())
        return Error("submit: " + why);
      if (host_.Stopped()) return Stopped(lineNumber_);
    } else if (words.size() > 1 && words[0].quoted && words[1].text[0] == ':' && RunnerVerb(words)) {
      return Error(RunnerVerb(words) + std::string(" is a runner step: it acts on no window, so no \"title\": goes "
                                                   "before it"));
    } else {
      sim::ParsedStep parsed = sim::ParseStep(line, lineNumber_);
      if (!parsed.error.empty()) return Error(parsed.error);
      // Typed at the terminal, a step for a window that is not open cannot wait for one:
      // the person sees what is open and types the next step for it.
      if (prompt_ && parsed.step)
        if (std::string why = host_.area<sim::Script>().NoWindowNamed(*parsed.step); !why.empty()) return Error(why);
      step = std::move(parsed.step);
    }
    std::fflush(stdout);
    return true;
  }

  // The host stopped a window's loop that ignored its closing command: the module is in
  // no state to go on with, so the session ends (the windows still open end as their
  // waits fail, and no line is read after this one).
  bool Stopped(int line) {
    std::fflush(stdout);
    if (!stopped_)
      std::fprintf(stderr, "zolhost: %s:%d: %s; the session ends\n", source_.c_str(), line,
                   host_.StopReason().c_str());
    failed_ = stopped_ = true;
    return false;
  }
  // A loop went on waiting after the stop: the host gives up on the module, inside its
  // wait.  The process ends there, without a return into the module's frames; what it
  // holds outside (the temporary folder) goes first.
  [[noreturn]] void Abandoned(const std::string& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "zolhost: %s:%d: %s; the session ends\n", source_.c_str(), lineNumber_, why.c_str());
    temp_.Remove();
    std::_Exit(8);
  }

  // Whether a window's loop waits for this line: the runner's own frames have none.
  bool WindowWaits() const { return host_.area<sim::WindowLoops>().Waits(); }

  // Reports a bad line, or a step nothing can take; answers whether the session goes on.
  // A script stops there; a person at the terminal types the next line.
  bool Error(const std::string& why, int line = 0) {
    std::fflush(stdout);
    std::fprintf(stderr, "zolhost: %s:%d: %s\n", source_.c_str(), line > 0 ? line : lineNumber_, why.c_str());
    if (!prompt_) failed_ = true;
    return !failed_;
  }

  // The runner step that a line written as a window's step names after its title, or null.
  static const char* RunnerVerb(const std::vector<Word>& words) {
    const std::string verb = words[1].text.size() > 1 ? words[1].text.substr(1)
                             : words.size() > 2 && !words[2].quoted ? words[2].text
                                                                    : std::string();
    for (const char* runner : {"info", "version", "term", "help", "show", "temp", "catalog", "variable", "call",
                               "submit", "frame", "control", "set", "get", "destroy"})
      if (verb == runner) return runner;
    return nullptr;
  }

  RoutineEntry Routine(int64_t number) {
    const HostModuleSlot& slot = host_.Context()->modules[ModuleSlotIndex(ModuleNumber)];
    if (!slot.routines || number < 0 || number >= slot.count) return nullptr;
    return slot.routines[number];
  }

  void CallTerm(bool print) {
    RoutineEntry term = Routine(0);
    Status s = term ? reinterpret_cast<Status (*)()>(term)() : StatusFailed;
    if (print) std::printf("term: status %d\n", s);
    terminated_ = true;
  }

  // `temp folder "name"..` and `temp file "name" "text"`: made in the session's temporary
  // folder, which relative host paths are taken from once it exists.
  bool Temp(const std::vector<Word>& words) {
    if (words.size() >= 2 && !words[1].quoted && words[1].text == "library") return TempLibrary(words);
    if (words.size() >= 2 && !words[1].quoted && words[1].text == "fileref") return TempFileref(words);
    const bool folder = words.size() >= 3 && !words[1].quoted && words[1].text == "folder";
    const bool file = words.size() == 4 && !words[1].quoted && words[1].text == "file";
    if (!folder && !file)
      return Error("temp needs folder \"name\".., file \"name\" \"text\", library NAME \"folder\" [keeps-case] or "
                   "fileref NAME \"folder or file\"");
    for (size_t i = 2; i < words.size(); ++i)
      if (!words[i].quoted) return Error("temp takes quoted names, not " + words[i].text);
    for (size_t i = 2; i < (file ? 3 : words.size()); ++i) {
      const std::string& name = words[i].text;
      std::string why = file ? temp_.MakeFile(name, words[3].text) : temp_.MakeFolder(name);
      if (!why.empty()) return Error(why);
      host_.area<sim::Files>().SetCurrentFolder(temp_.Path());
      if (file) std::printf("temp: file %s (%zu bytes)\n", sim::Quoted(name).c_str(), words[3].text.size());
      else std::printf("temp: folder %s\n", sim::Quoted(name).c_str());
    }
    return true;
  }

  // `catalog LIBREF.NAME`: the catalog's entries in the order they were made, each with
  // its description and its number of lines.
  bool PrintCatalog(const std::vector<Word>& words) {
    const size_t dot = words.size() == 2 ? words[1].text.find('.') : std::string::npos;
    if (dot == std::string::npos) return Error("catalog needs LIBREF.NAME");
    sim::Libraries& libs = host_.area<sim::Libraries>();
    const std::string libref = sim::Upper(words[1].text.substr(0, dot));
    sim::Library* library = libs.Find(libref);
    // The catalog as its library names it: where names keep their case, `q1` is not `Q1`.
    const std::string name = library ? sim::Libraries::NameKey(*library, words[1].text.substr(dot + 1))
                                     : sim::Upper(words[1].text.substr(dot + 1));
    sim::Member* member = library ? libs.FindMember(*library, "CATALOG", name) : nullptr;
    const auto entries = member ? libs.Entries(*member) : std::nullopt;
    if (!entries) return Error("catalog: " + libref + "." + name + " is no catalog that can be read");
    std::printf("catalog: %s.%s, %zu entr%s\n", libref.c_str(), name.c_str(), entries->size(),
                entries->size() == 1 ? "y" : "ies");
    for (const sim::CatalogEntry& e : *entries)
      std::printf("catalog:   %s.%s %s, %zu line%s\n", e.name.c_str(), e.type.c_str(), sim::Quoted(e.description).c_str(),
                  e.lines.size(), e.lines.size() == 1 ? "" : "s");
    return true;
  }

  // `variable NAME "value"`: a session variable, as a program run in the session sets one.
  bool SetVariable(const std::vector<Word>& words) {
    if (words.size() != 3 || words[1].quoted || !words[2].quoted)
      return Error("variable needs a name and a quoted value");
    const std::string& name = words[1].text;
    if (!sim::IsValidMemberName(name.data(), static_cast<int32_t>(name.size())))
      return Error("variable: " + name + " is no variable name");
    host_.area<sim::SessionArea>().SetVariable(name, words[2].text);
    std::printf("variable: %s %s\n", sim::Upper(name).c_str(), sim::Quoted(words[2].text).c_str());
    return true;
  }

  // `temp library NAME "folder" [keeps-case]`: a folder of the temporary folder assigned
  // as a library; with keeps-case its member names keep their case.
  bool TempLibrary(const std::vector<Word>& words) {
    const bool keeps = words.size() == 5 && !words[4].quoted && words[4].text == "keeps-case";
    if (words.size() < 4 || words[2].quoted || !words[3].quoted || (words.size() == 5 && !keeps) || words.size() > 5)
      return Error("temp library needs a libref, a quoted folder and maybe keeps-case: temp library SALES \"sales\"");
    const std::string& libref = words[2].text;
    if (!sim::IsValidLibref(libref))
      return Error("temp library: " + libref + " is no libref: 1 to 8 letters, digits and _, not beginning with a digit");
    sim::Libraries& libraries = host_.area<sim::Libraries>();
    if (libraries.Find(libref)) return Error("temp library: " + sim::Upper(libref) + " is assigned already");
    if (std::string why = temp_.MakeFolder(words[3].text); !why.empty()) return Error(why);
    host_.area<sim::Files>().SetCurrentFolder(temp_.Path());
    sim::LibraryTraits traits;
    traits.keepsCase = keeps;
    if (!libraries.Attach(libref, std::filesystem::path(temp_.Path()) / words[3].text, traits))
      return Error("temp library: " + sim::Upper(libref) + " cannot be assigned");
    std::printf("temp: library %s on %s%s\n", sim::Upper(words[2].text).c_str(), sim::Quoted(words[3].text).c_str(),
                keeps ? ", names keep their case" : "");
    return true;
  }

  // `temp fileref NAME "folder"`: a folder of the temporary folder, or a file a temp step
  // made there, known to the host by a file reference.
  bool TempFileref(const std::vector<Word>& words) {
    if (words.size() != 4 || words[2].quoted || !words[3].quoted || words[2].text.empty() ||
        words[2].text.size() > FilerefNameLength)
      return Error("temp fileref needs a name of at most " + std::to_string(FilerefNameLength) +
                   " characters and a quoted folder or file");
    if (!temp_.HoldsFile(words[3].text))
      if (std::string why = temp_.MakeFolder(words[3].text); !why.empty()) return Error(why);
    host_.area<sim::Files>().SetCurrentFolder(temp_.Path());
    char name[FilerefNameLength + 1];
    std::memset(name, ' ', FilerefNameLength);
    name[FilerefNameLength] = '\0';
    const std::string upper = sim::Upper(words[2].text);
    std::memcpy(name, upper.data(), upper.size());
    if (host_.area<sim::Files>().Assign(name, (std::filesystem::path(temp_.Path()) / words[3].text).string()) != 0)
      return Error("temp fileref: " + sim::Quoted(words[2].text) + " cannot be assigned");
    tempFilerefs_.emplace_back(name, FilerefNameLength);
    std::printf("temp: fileref %s on %s\n", upper.c_str(), sim::Quoted(words[3].text).c_str());
    return true;
  }

  // Builds each argument from its word of the line as the routine's parameter list says,
  // calls the routine through its own signature and prints what it returned and wrote.
  bool Call(const std::vector<Word>& words, std::vector<zolhost::CallArguments::Out>& outs) {
    int64_t number = 0;
    if (words.size() < 2 || words[1].quoted || !Integer(words[1].text, number))
      return Error("call needs a routine number");
    const calls::Routine* routine = Describe(number);
    if (!routine) return Error("routine " + words[1].text + " is not in the module's vector");
    RoutineEntry entry = Routine(number);
    if (!entry) return Error("routine " + words[1].text + " is not in the module's vector");
    const size_t given = words.size() - 2, wanted = routine->params.size();
    if (given < wanted) {
      const calls::Param& p = routine->params[given];
      return Error("call " + words[1].text + ": argument " + std::to_string(given + 1) + ", " + p.name + " (kind: " +
                   calls::KindName(p.kind) + "), is missing; `help call " + words[1].text + "` lists them");
    }
    if (given > wanted)
      return Error("call " + words[1].text + ": " + routine->name + " takes " + std::to_string(wanted) +
                   " argument" + (wanted == 1 ? "" : "s") + ", not " + std::to_string(given));
    uint64_t a[calls::kMaxParams + 1] = {};
    if (std::string why = arguments_.Build(*routine, std::span(words).subspan(2), a, outs); !why.empty())
      return Error("call " + words[1].text + ": " + why);
    const int line = lineNumber_;
    const int64_t result = arguments_.Call(number, *routine, entry, a);
    if (host_.Stopped()) return Stopped(line);
    std::printf("call %s: %s\n", words[1].text.c_str(), ResultText(*routine, result).c_str());
    std::fputs(temp_.Mask(arguments_.Written(*routine, outs)).c_str(), stdout);
    // A control the host knows is one the control steps can drive by the name it was kept as.
    for (const zolhost::CallArguments::Out& o : outs) {
      if (o.handle.empty()) continue;
      ControlHandle* h = nullptr;
      std::memcpy(&h, o.at, sizeof h);
      if (h && host_.area<sim::Controls>().Find(h)) controls_.Name(o.handle, h);
    }
    return true;
  }

  static const calls::Routine* Describe(int64_t number) {
    if (number < 0 || number >= RoutineCount || !calls::kRoutines[number].name) return nullptr;
    return &calls::kRoutines[number];
  }

  static std::string ResultText(const calls::Routine& r, int64_t result) {
    const std::string kind = r.result;
    char hex[32];
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<uint32_t>(result));
    if (r.placeholder)
      return kind == "Status" || kind == "int32_t" ? "not built yet (StatusNotSupported)" : "not built yet";
    if (kind == "void") return "done";
    if (kind == "double") return std::to_string(std::bit_cast<double>(result));
    if (kind.back() == '*' || kind == "CallbackHandle") return result ? "a handle" : "null";
    if (kind == "Status") {
      const char* name = calls::StatusName(static_cast<int32_t>(result));
      return name ? std::string(name) + " (" + hex + ")" : std::string("status ") + hex;
    }
    return std::to_string(kind == "uint32_t" ? static_cast<int64_t>(static_cast<uint32_t>(result))
                                             : static_cast<int64_t>(static_cast<int32_t>(result))) +
           " (" + hex + ")";
  }

  // `help call N`: the routine's parameters, in order, with their kinds and what a line
  // writes; `help call` alone: the routines.
  bool HelpCall(const std::vector<Word>& words) {
    int64_t number = 0;
    if (words.size() == 2) {
      std::printf("the module's routines (`help call N` lists routine N's parameters):\n");
      for (int n = 0; n < RoutineCount; ++n) {
        const calls::Routine* r = Describe(n);
        if (!r) continue;
        std::string params;
        for (const calls::Param& p : r->params) params += (params.empty() ? "" : ", ") + std::string(p.name);
        std::printf("  %3d %s(%s)%s\n", n, r->name, params.c_str(), r->placeholder ? " (not built yet)" : "");
      }
      return true;
    }
    if (words.size() != 3 || words[2].quoted || !Integer(words[2].text, number))
      return Error("help call takes a routine number, or nothing to list the routines");
    const calls::Routine* r = Describe(number);
    if (!r) return Error("routine " + words[2].text + " is not in the module's vector");
    std::printf("routine %lld %s%s returns %s\n", static_cast<long long>(number), r->name,
                r->placeholder ? " (not built yet)" : "", r->result);
    if (r->params.empty())
      std::printf(r->placeholder ? "  no parameters written down yet\n" : "  no parameters\n");
    bool records = false;
    for (size_t i = 0; i < r->params.size(); ++i) {
      const calls::Param& p = r->params[i];
      const std::string tie = p.tie.kind != calls::TieKind::None ? "; " + calls::TieText(p) : "";
      std::printf("  %2zu %-20s %-16s %s%s\n", i + 1, p.name, calls::KindName(p.kind), Writes(p).c_str(), tie.c_str());
      std::fputs(zolhost::CodedValues(r->name, p.name, 8).c_str(), stdout);
      records = records || p.record || p.opaque;
    }
    if (std::string result = zolhost::CodedValues(r->name, "result", 4); !result.empty())
      std::printf("  it returns\n%s", result.c_str());
    if (records) std::printf("  `help record T` lists the fields of record T\n");
    return true;
  }

  // `help record NAME`: the record's fields, in order, with what each takes and what a
  // coded one's values mean; `help record` alone: the records.
  bool HelpRecord(const std::vector<Word>& words) {
    std::string known;
    for (const host::RecordLayout* l : host::kRecordLayouts) known += " " + std::string(l->name);
    if (words.size() == 2) {
      std::printf("the records a call takes by field (`help record T` lists record T's fields):\n ");
      std::printf("%s\n", known.c_str());
      return true;
    }
    const host::RecordLayout* r = words.size() == 3 && !words[2].quoted ? host::FindRecordLayout(words[2].text) : nullptr;
    if (!r) return Error("help record takes the name of a record, or nothing to list them; the records are" + known);
    std::printf("record %s (%u bytes)\n", std::string(r->name).c_str(), r->size);
    for (const host::FieldLayout& f : r->fields) {
      std::printf("  %-16s %s\n", std::string(f.name).c_str(), zolhost::DescribeField(f).c_str());
      std::fputs(zolhost::CodedValues(r->name, f.name, 19).c_str(), stdout);
    }
    return true;
  }

  static std::string Writes(const calls::Param& p) {
    const std::string bits = std::to_string(p.type.size * 8);
    switch (p.kind) {
      case calls::Kind::Integer:
      case calls::Kind::Length: return (p.type.isSigned ? "integer, " : "non-negative integer, ") + bits + " bits";
      case calls::Kind::TextIn:
        if (p.width > 0)
          return std::string(p.width == 8 ? "name8:NAME | " : "") + "\"text\" | null (a field of " +
                 std::to_string(p.width) + ", blank padded)";
        return "\"text\" | null";
      case calls::Kind::TextOut:
        if (p.width > 0) return "buffer:N | \"text\" | null (a field of " + std::to_string(p.width) + ")";
        return "buffer:N | \"text\" | null";
      case calls::Kind::LengthOut: return "&N | null";
      case calls::Kind::Handle:
        if (p.callsEntries) return "name | null";
        if (std::string_view(p.typeName) == "HostFrame*") return "frame | buffer:N | name | null";
        if (std::string_view(p.typeName) == "HostWindow*") return "window | buffer:N | name | null";
        return "buffer:N | name | null";
      case calls::Kind::HandleOut: return "&name | null";
      case calls::Kind::Path: return "\"path\"";
      case calls::Kind::Records:
        if (p.record == host::RecordLayoutOf<CountedName>::value) return "name:NAME | record:CountedName{..} | null";
        if (p.record) return "record:" + std::string(p.record->name) + "{..} | buffer:N | null";
        if (p.opaque) return "record:Type{..} (any record) | buffer:N | null";
        if (p.type.depth > 1) return std::string("null (") + p.typeName + ")";
        return std::string("buffer:N | null (") + p.typeName + ")";
      case calls::Kind::Callback: return "null";
      case calls::Kind::Unused: return "integer | null";
    }
    return {};
  }

  struct Scratch {
    std::string line;
    std::vector<Word> words;
    std::vector<zolhost::CallArguments::Out> outs;
  };
  std::deque<Scratch> scratch_;  // a deque, so that a new one leaves the others in place
  std::vector<Scratch*> freeScratch_;  // those no read holds

  std::vector<std::string> tempFilerefs_;  // made by `temp fileref`, taken away at the end

  sim::Sim& host_;
  zolhost::ControlSteps controls_{host_};
  zolhost::CallArguments arguments_{host_};
  const Module& module_;
  zolhost::TempFolder& temp_;
  std::istream& in_;
  std::string source_;
  int lineNumber_ = 0;
  bool prompt_ = false;
  bool failed_ = false;
  bool stopped_ = false;  // a loop was stopped by the host
  bool terminated_ = false;
  bool toldInterrupt_ = false;
};

// What of the data folder could not be used, from the problem `from` on: before anything
// runs (false when the host would not run as the data says), or once the session runs, as
// a library is first used.
bool ReportDataProblems(const sim::Sim& host, bool running, size_t from = 0) {
  bool fatal = false;
  for (const sim::DataProblem& p : std::span(host.DataProblems()).subspan(from)) {
    std::string where = p.file + (p.line > 0 ? ":" + std::to_string(p.line) : "");
    // Met while the session runs, it stops nothing: the file it names is refused.
    std::fprintf(stderr, "zolhost: %s%s: %s%s\n", p.fatal ? "" : "warning: ", where.c_str(), p.reason.c_str(),
                 p.fatal && running ? "; the host refuses it, and the session goes on" : "");
    fatal = fatal || p.fatal;
  }
  if (fatal && !running) std::fputs("zolhost: the data folder cannot be used as it is; nothing was run\n", stderr);
  return !fatal;
}

}  // namespace

int main(int argc, char** argv) {
  // Blocks of 128 KB and more are mapped apart and given back whole when freed: left to
  // itself, glibc raises that size after each such free, and a large list's temporaries
  // then stay resident in the heap for the rest of the session.
  mallopt(M_MMAP_THRESHOLD, 128 * 1024);
  std::string dataDir, scriptPath, modulePath;
  std::vector<std::string> without;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    // An empty value names nothing, as a missing one does.
    auto value = [&](std::string& into) {
      if (i + 1 >= argc || argv[i + 1][0] == '\0') {
        std::fprintf(stderr, "zolhost: %s needs a value; try zolhost --help\n", a.c_str());
        std::exit(2);
      }
      into = argv[++i];
    };
    if (a == "--help" || a == "-h") {
      PrintUsage(stdout);
      return 0;
    } else if (a == "--data") {
      value(dataDir);
    } else if (a == "--script") {
      value(scriptPath);
    } else if (a == "--module") {
      value(modulePath);
    } else if (a == "--without") {
      value(without.emplace_back());
      if (!sim::IsSiblingStandIn(without.back())) {
        std::fprintf(stderr, "zolhost: --without %s: the host has no such sibling module; it has%s\n",
                     without.back().c_str(), SiblingNames().c_str());
        return 2;
      }
    } else {
      std::fprintf(stderr, "zolhost: unknown option %s; try zolhost --help\n", a.c_str());
      return 2;
    }
  }
  if (!dataDir.empty()) {
    std::error_code ec;
    const std::filesystem::file_status data = std::filesystem::status(dataDir, ec);
    if (!std::filesystem::is_directory(data)) {
      std::fprintf(stderr, "zolhost: data folder %s %s\n", dataDir.c_str(),
                   std::filesystem::exists(data) ? "is no folder" : "does not exist");
      return 2;
    }
  }
  std::ifstream scriptFile;
  if (!scriptPath.empty()) {
    std::error_code ec;
    if (std::filesystem::is_directory(scriptPath, ec)) {
      std::fprintf(stderr, "zolhost: script %s is a folder, not a file\n", scriptPath.c_str());
      return 2;
    }
    scriptFile.open(scriptPath);
    if (!scriptFile) {
      std::fprintf(stderr, "zolhost: cannot read script %s\n", scriptPath.c_str());
      return 2;
    }
  }
  if (modulePath.empty()) modulePath = DefaultModulePath(argv[0]);
  // A file name alone is the file in this folder, as for every other option: the loader
  // would look for it in the library path.
  else if (modulePath.find('/') == std::string::npos) modulePath = "./" + modulePath;

  Module module;
  module.library = dlopen(modulePath.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module.library) {
    std::fprintf(stderr, "zolhost: cannot load module %s: %s\n", modulePath.c_str(), dlerror());
    return 3;
  }
  auto mcnMain = reinterpret_cast<McnMainEntry>(dlsym(module.library, "mcn_main"));
  module.version = reinterpret_cast<VersionEntry>(dlsym(module.library, "tkvercn1"));
  if (!mcnMain || !module.version) {
    std::fprintf(stderr, "zolhost: %s does not export mcn_main and tkvercn1\n", modulePath.c_str());
    dlclose(module.library);
    return 3;
  }

  int rc = 0;
  // Made by the script's first temp step; outlives the host, and goes on every way out.
  zolhost::TempFolder temp;
  {
    // The transcript goes to the output as it happens; nothing keeps it.
    sim::SimOptions options;
    options.dataDir = dataDir;
    options.keepTranscript = false;
    sim::Sim host(options);
    host.area<sim::Files>().SetHomeFolder(UserHome());
    sim::InstallSiblings(host, without);
    if (!ReportDataProblems(host, false)) {
      dlclose(module.library);
      return 7;
    }
    // A library's members are read when it is first used: what cannot be used among them
    // is told as soon as it is met.
    size_t told = host.DataProblems().size();
    auto tellProblems = [&host, &told] {
      if (told == host.DataProblems().size()) return;
      ReportDataProblems(host, true, told);
      told = host.DataProblems().size();
    };
    // A line for every host event: a text without the folder's path is written as it is,
    // with no copy and no format pass.
    std::string line;
    host.EchoTranscript([&temp, &tellProblems, &line](const sim::TranscriptLine& l) {
      tellProblems();
      const bool masked = !temp.Path().empty() && l.text.find(temp.Path()) != std::string::npos;
      line.assign(1, '[').append(l.kind).append("] ").append(masked ? temp.Mask(l.text) : l.text).append(1, '\n');
      std::fwrite(line.data(), 1, line.size(), stdout);
    });
    module.image = mcnMain(host.Context(), host.HostModuleHandle());
    auto* descriptor = *static_cast<const ModuleDescriptor* const*>(module.image->descriptorList);
    Status init = descriptor->init();
    std::printf("init: status %d\n", init);
    if (init != 0) {
      rc = 4;
    } else {
      bool typed = scriptPath.empty() && isatty(STDIN_FILENO);
      EndOnInterrupt();
      Runner runner(host, module, temp, scriptPath.empty() ? std::cin : scriptFile,
                    scriptPath.empty() ? "<stdin>" : scriptPath, typed);
      rc = runner.Run();
    }
    tellProblems();
    std::fflush(stdout);
  }
  dlclose(module.library);
  if (interrupted) EndInterrupted(temp);
  return rc;
}
