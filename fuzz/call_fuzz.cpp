// Fuzz target: session scripts that call routines.  Each `call` line is built, checked and
// made as the runner builds, checks and makes it (a control's create routine through the
// host, which then takes the control down with its window); the user steps that follow
// answer the windows a call opens, as a script's steps do.  Every
// argument a line gives is refused by the checks, or the routine stays within what it
// was handed.
//
// An input never reaches the machine's files: the routines that act on host paths, and
// those whose windows let steps do so (the Explorer, the registry editor, the library
// assignment, the drop and selection workers), answer as not built here, whether a line
// or the host's command loop calls them, and a relative path or ~ is taken from a
// folder of the target's own.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/image.h"
#include "module/not_built.h"
#include "module/routine_vector.h"
#include "simhost/commands/commands.h"
#include "simhost/core/sim.h"
#include "simhost/core/window_loops.h"
#include "simhost/files/files.h"
#include "simhost/script/script.h"
#include "simhost/siblings/siblings.h"
#include "tools/zolhost/call_arguments.h"

extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);

namespace {

// The folder relative paths and ~ lead to (the host's home is its current folder), made
// at the start and removed at the end.
const std::string& Home() {
  static const std::string home = [] {
    std::string path = (std::filesystem::temp_directory_path() / "call_fuzz.XXXXXX").string();
    if (!mkdtemp(path.data())) std::abort();
    return path;
  }();
  return home;
}

// The routines an input may not reach, each answering as not built.
template <class... R>
void Withhold() {
  ((zolzu2::g_routineVector.entries[R::number] =
        reinterpret_cast<RoutineEntry>(static_cast<typename R::Sig*>(zolzu2::kNotBuilt))),
   ...);
}

// Calls nest inside the windows they open; an input may not nest them deeper than this.
constexpr int kDeepest = 16;

class Session {
 public:
  explicit Session(std::string_view input) : rest_(input) {
    sim::SimOptions options;
    options.keepTranscript = false;
    host_ = std::make_unique<sim::Sim>(options);
    sim::InstallSiblings(*host_);
    host_->area<sim::Files>().SetCurrentFolder(Home());
    host_->area<sim::Files>().SetHomeFolder(Home());
    const ImageInformationBlock* image = mcn_main(host_->Context(), host_->HostModuleHandle());
    (*static_cast<const ModuleDescriptor* const*>(image->descriptorList))->init();
    arguments_ = std::make_unique<zolhost::CallArguments>(*host_);
    host_->area<sim::Script>().SetFeeder([this] { return Feed(); });
    host_->area<sim::Script>().Allow(sim::UnscriptedAny);
  }
  ~Session() {
    host_->area<sim::Script>().SetFeeder(nullptr);
    // The module's vector goes before the host, and with it what the calls handed over.
    if (RoutineEntry term = Entry(0)) reinterpret_cast<Status (*)()>(term)();
    arguments_->ReleaseGivenRecords();
  }

  // Runs the lines as the runner runs a script, to the end or to a loop the host stopped.
  void Run() {
    for (;;) {
      std::optional<sim::Step> step;
      if (!Read(step)) return;
      if (step) host_->area<sim::Script>().Push(std::move(*step));
      host_->area<sim::Commands>().Run();
      if (host_->Stopped()) return;
    }
  }

 private:
  std::optional<sim::Step> Feed() {
    std::optional<sim::Step> step;
    while (Read(step) && !step) {
    }
    return step;
  }

  // One line: a call is made, a user step comes back; false at the end of the input.
  bool Read(std::optional<sim::Step>& step) {
    if (rest_.empty() || stopped_) return false;
    host_->BetweenEvents();
    const size_t end = rest_.find('\n');
    const std::string_view line = rest_.substr(0, end);
    rest_ = end == std::string_view::npos ? std::string_view() : rest_.substr(end + 1);
    std::vector<zolhost::Word> words;
    if (!zolhost::SplitWords(line, words) || words.empty()) return true;
    if (!words[0].quoted && words[0].text == "call") {
      Call(words);
      return true;
    }
    sim::ParsedStep parsed = sim::ParseStep(line);
    if (parsed.error.empty()) step = std::move(parsed.step);
    return true;
  }

  void Call(const std::vector<zolhost::Word>& words) {
    int64_t number = 0;
    if (words.size() < 2 || words[1].quoted || !zolhost::ParseInteger(words[1].text, number) || number < 0 ||
        number >= RoutineCount || depth_ >= kDeepest)
      return;
    const calls::Routine& routine = calls::kRoutines[number];
    RoutineEntry entry = Entry(number);
    if (!routine.name || !entry || words.size() - 2 != routine.params.size()) return;
    uint64_t a[calls::kMaxParams + 1] = {};
    std::vector<zolhost::CallArguments::Out> outs;
    if (!arguments_->Build(routine, std::span(words).subspan(2), a, outs).empty()) return;
    ++depth_;
    arguments_->Call(number, routine, entry, a);
    // A loop the host stopped leaves the module in no state to go on with, as the runner
    // ends such a session.
    if (host_->Stopped()) stopped_ = true;
    --depth_;
    arguments_->Written(routine, outs);
  }

  RoutineEntry Entry(int64_t number) const {
    const HostModuleSlot& slot = host_->Context()->modules[ModuleSlotIndex(ModuleNumber)];
    return slot.routines && number < slot.count ? slot.routines[number] : nullptr;
  }

  std::string_view rest_;
  std::unique_ptr<sim::Sim> host_;
  std::unique_ptr<zolhost::CallArguments> arguments_;
  int depth_ = 0;
  bool stopped_ = false;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  using namespace routine;
  Withhold<ExplorerCommand, ExplorerRunWindow, ExplorerExecutive, RunSourceEntry, HostFileRename, HostFileDelete,
           HostFileCopyToFolder, HostFolderTransfer, HostFolderDeleteTree, HostFolderTransferLevel,
           HostFileTransferItem, SubmitLibAssign, LibAssignCreate, MemberDropHandler, MemberDropHandlerAlt,
           ExplorerRenameSelection, ExplorerDeleteSelections, RegeditOpenKeyNode, RegeditOpen, FavoriteDndCallback,
           HostFileDndCallback, HostFileCopyMoveFromMenu>();
  Home();
  std::atexit([] {
    std::error_code ec;
    std::filesystem::remove_all(Home(), ec);
  });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Session session(std::string_view(reinterpret_cast<const char*>(data), size));
  session.Run();
  return 0;
}
