// zolhost: loads the module into the simulated host and runs a session script.
#include <dlfcn.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/image.h"
#include "simhost/commands/commands.h"
#include "simhost/commands/tokenizer.h"
#include "simhost/core/sim.h"
#include "simhost/script/script.h"
#include "simhost/windows/frames.h"

namespace {

const char kUsage[] =
    "usage: zolhost [--data DIR] [--script FILE] [--module FILE]\n"
    "  Loads the module into the simulated host, initialises it and runs the session\n"
    "  script (standard input when no script is given), printing what happens.\n"
    "  --data DIR     host data folder (default: the embedded default data)\n"
    "  --script FILE  session script to run\n"
    "  --module FILE  module to load (default: libzolzu2.so beside zolhost)\n"
    "runner steps:\n"
    "  info           print the image information block\n"
    "  version        print the version record that tkvercn1 hands out\n"
    "  call N ARGS    call routine N; arguments: integers, \"texts\", null, frame (the top\n"
    "                 frame), window (its client window), &N (an integer cell, printed\n"
    "                 after the call), buffer:N (N zero bytes, printed after the call)\n"
    "  show           draw every open frame, and a message box that waits for its\n"
    "                 answer, as text\n"
    "  help           print this text\n"
    "  term           terminate the module (routine 0)\n"
    "  # ...          a comment\n"
    "user steps (taken by the window, box or menu they are aimed at):\n"
    "  [\"Frame title\":] type \"text\" [in C] | enter [C] | press C [twice]\n"
    "  select N.. | \"text\".. | none in C | activate N | \"text\" in C | popup C | up C | down C\n"
    "  pick N | \"text\" | none       answer ok|cancel|yes|no|abort|retry|ignore|yes-to-all|N\n"
    "  command \"text\" | close | event N | post N N N [\"data\"]\n"
    "  node select|expand|edit|key N|menu|properties|drop \"path\".. in tree#1\n"
    "  node rename \"path\".. to \"new\" in tree#1   row V \"text\" in list#1 (V also delete, up)\n"
    "  where C is a label (\"Save\"), class#index (entry#1, button#2, list#1) or #n.\n";

constexpr int kMaxArguments = 12;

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
  for (; *list; ++list)
    std::printf("image: descriptor \"%.8s\" words %u %u %u %u\n", (*list)->name, (*list)->word4, (*list)->word32,
                (*list)->word36, (*list)->word44);
}

void PrintVersion(const VersionRecord& v) {
  std::printf("version: release \"%s\" build base %s tag %s component %s\n", v.release, v.buildBase, v.shortTag,
              v.component);
  std::printf("version: long tag %s platform %s built %s (%u)\n", v.longTag, v.platform, v.buildTimeText,
              v.buildTime);
  std::printf("version: %s %s %s\n", v.versionWord, v.separator, v.hotfix);
}

std::string DefaultModulePath(const char* argv0) {
  std::error_code ec;
  auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
  std::filesystem::path dir = ec ? std::filesystem::path(argv0).parent_path() : self.parent_path();
  for (auto candidate : {dir / "libzolzu2.so", dir / ".." / ".." / "libzolzu2.so"})
    if (std::filesystem::exists(candidate)) return candidate.string();
  return (dir / "libzolzu2.so").string();
}

// Words of a runner line: bare words and quoted texts (a doubled quote inside stands
// for one); false when a quote is not closed.
struct Word {
  std::string text;
  bool quoted = false;
};
bool SplitWords(const std::string& line, std::vector<Word>& out) {
  for (size_t pos = 0; pos < line.size();) {
    char c = line[pos];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++pos;
    } else if (c == '"' || c == '\'') {
      Word w{{}, true};
      if (!sim::ReadQuoted(line, pos, w.text)) return false;
      out.push_back(std::move(w));
    } else {
      size_t end = line.find_first_of(" \t\r\"'", pos);
      out.push_back(Word{line.substr(pos, end == std::string::npos ? std::string::npos : end - pos), false});
      pos = end == std::string::npos ? line.size() : end;
    }
  }
  return true;
}

bool Integer(const std::string& s, int64_t& out) {
  bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
  const char* begin = s.data() + (hex ? 2 : 0);
  auto [end, ec] = std::from_chars(begin, s.data() + s.size(), out, hex ? 16 : 10);
  return ec == std::errc() && end == s.data() + s.size() && begin != end;
}

class Runner {
 public:
  Runner(sim::Sim& host, const Module& module, std::istream& in, std::string source, bool prompt)
      : host_(host), module_(module), in_(in), source_(std::move(source)), prompt_(prompt) {
    host_.area<sim::Script>().SetFeeder([this] { return Feed(); });
  }
  ~Runner() { host_.area<sim::Script>().SetFeeder(nullptr); }

  // Runs the script to its end; answers the exit code.
  int Run() {
    while (!failed_) {
      std::optional<sim::Step> step;
      if (!Read(step)) break;
      // A user step at the top waits in the queue for the window it is aimed at.
      if (step) host_.area<sim::Script>().Push(std::move(*step));
      // Back in the host's command loop: it runs what was queued.
      host_.area<sim::Commands>().Run();
    }
    if (failed_) return 5;
    if (!terminated_) CallTerm(false);
    auto problems = host_.Accounting();
    for (auto& p : problems) std::fprintf(stderr, "zolhost: left behind: %s\n", p.c_str());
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
    std::string line;
    if (prompt_) {
      std::fputs(host_.area<sim::Frames>().AnyOpen() ? "zolhost (a window waits)> " : "zolhost> ", stderr);
      std::fflush(stderr);
    }
    if (!std::getline(in_, line)) return false;
    ++lineNumber_;
    size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos || line[first] == '#') return true;
    std::vector<Word> words;
    if (!SplitWords(line, words)) return Error("a quote is not closed");
    const std::string verb = words[0].quoted ? "" : words[0].text;
    if (verb == "info") {
      PrintImage(module_.image);
    } else if (verb == "version") {
      VersionRecord v{};
      module_.version(&v);
      PrintVersion(v);
    } else if (verb == "term") {
      CallTerm(true);
    } else if (verb == "help") {
      std::fputs(kUsage, stdout);
    } else if (verb == "show") {
      std::fputs(sim::DrawFrames(host_).c_str(), stdout);
    } else if (verb == "call") {
      if (!Call(words)) return false;
    } else {
      sim::ParsedStep parsed = sim::ParseStep(line, lineNumber_);
      if (!parsed.error.empty()) return Error(parsed.error);
      step = std::move(parsed.step);
    }
    std::fflush(stdout);
    return true;
  }

  bool Error(const std::string& why) {
    std::fflush(stdout);
    std::fprintf(stderr, "zolhost: %s:%d: %s\n", source_.c_str(), lineNumber_, why.c_str());
    failed_ = true;
    return false;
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

  // Routines take integers and pointers; the vector carries no signatures, so every
  // argument travels as a 64-bit word.
  bool Call(const std::vector<Word>& words) {
    int64_t number = 0;
    if (words.size() < 2 || words[1].quoted || !Integer(words[1].text, number))
      return Error("call needs a routine number");
    if (words.size() - 2 > kMaxArguments) return Error("call takes at most " + std::to_string(kMaxArguments) + " arguments");
    RoutineEntry entry = Routine(number);
    if (!entry) return Error("routine " + words[1].text + " is not in the module's vector");
    std::vector<std::unique_ptr<std::string>> texts;
    struct Out {
      size_t argument;
      std::string kind;
      std::unique_ptr<int64_t> cell;
      std::unique_ptr<std::string> buffer;
    };
    std::vector<Out> outs;
    int64_t a[kMaxArguments] = {};
    for (size_t i = 2; i < words.size(); ++i) {
      const Word& w = words[i];
      int64_t& slot = a[i - 2];
      int64_t n = 0;
      sim::SimFrame* top = host_.area<sim::Frames>().Top();
      if (w.quoted) {
        texts.push_back(std::make_unique<std::string>(w.text));
        slot = reinterpret_cast<intptr_t>(texts.back()->c_str());
      } else if (w.text == "null") {
        slot = 0;
      } else if (w.text == "frame" || w.text == "window") {
        if (!top) return Error("no frame is open for " + sim::Quoted(w.text));
        HostWindow* client = top->record.client ? top->record.client
                             : top->windows.empty() ? nullptr : &top->windows.front()->record;
        slot = w.text == "frame" ? reinterpret_cast<intptr_t>(&top->record) : reinterpret_cast<intptr_t>(client);
      } else if (w.text[0] == '&' && Integer(w.text.substr(1), n)) {
        outs.push_back(Out{i - 1, "cell", std::make_unique<int64_t>(n), nullptr});
        slot = reinterpret_cast<intptr_t>(outs.back().cell.get());
      } else if (w.text.rfind("buffer:", 0) == 0 && Integer(w.text.substr(7), n) && n > 0 && n <= (1 << 20)) {
        outs.push_back(Out{i - 1, "buffer", nullptr, std::make_unique<std::string>(static_cast<size_t>(n), '\0')});
        slot = reinterpret_cast<intptr_t>(outs.back().buffer->data());
      } else if (!Integer(w.text, slot)) {
        return Error(sim::Quoted(w.text) + " is no argument of a call");
      }
    }
    using Any = int64_t (*)(int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t, int64_t,
                            int64_t, int64_t, int64_t);
    auto result = static_cast<int32_t>(
        reinterpret_cast<Any>(entry)(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11]));
    std::printf("call %s: %d (0x%x)\n", words[1].text.c_str(), result, static_cast<uint32_t>(result));
    for (auto& o : outs) {
      if (o.cell)
        std::printf("  argument %zu: %lld\n", o.argument, static_cast<long long>(*o.cell));
      else
        std::printf("  argument %zu: \"%s\"\n", o.argument, o.buffer->c_str());
    }
    return true;
  }

  sim::Sim& host_;
  const Module& module_;
  std::istream& in_;
  std::string source_;
  int lineNumber_ = 0;
  bool prompt_ = false;
  bool failed_ = false;
  bool terminated_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::string dataDir, scriptPath, modulePath;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&](std::string& into) {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "zolhost: %s needs a value\n%s", a.c_str(), kUsage);
        std::exit(2);
      }
      into = argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--data") {
      value(dataDir);
    } else if (a == "--script") {
      value(scriptPath);
    } else if (a == "--module") {
      value(modulePath);
    } else {
      std::fprintf(stderr, "zolhost: unknown argument %s\n%s", a.c_str(), kUsage);
      return 2;
    }
  }
  if (!dataDir.empty() && !std::filesystem::is_directory(dataDir)) {
    std::fprintf(stderr, "zolhost: data folder %s does not exist\n", dataDir.c_str());
    return 2;
  }
  std::ifstream scriptFile;
  if (!scriptPath.empty()) {
    scriptFile.open(scriptPath);
    if (!scriptFile) {
      std::fprintf(stderr, "zolhost: cannot read script %s\n", scriptPath.c_str());
      return 2;
    }
  }
  if (modulePath.empty()) modulePath = DefaultModulePath(argv[0]);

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
  {
    sim::Sim host(sim::SimOptions{dataDir});
    host.EchoTranscript([](const sim::TranscriptLine& l) { std::printf("[%s] %s\n", l.kind.c_str(), l.text.c_str()); });
    module.image = mcnMain(host.Context(), host.HostModuleHandle());
    auto* descriptor = *static_cast<const ModuleDescriptor* const*>(module.image->descriptorList);
    Status init = descriptor->init();
    std::printf("init: status %d\n", init);
    if (init != 0) {
      rc = 4;
    } else {
      bool typed = scriptPath.empty() && isatty(STDIN_FILENO);
      Runner runner(host, module, scriptPath.empty() ? std::cin : scriptFile,
                    scriptPath.empty() ? "<stdin>" : scriptPath, typed);
      rc = runner.Run();
    }
    std::fflush(stdout);
  }
  dlclose(module.library);
  return rc;
}
