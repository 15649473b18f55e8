// The host's library assignment dialog (LIBASSIGN): a modal "New Library" frame around
// the module's library assignment control, with OK and Cancel.  OK assigns the libref
// typed over the folder named by the positional text, taken whole and made absolute as
// the host resolves paths, so that a definition kept for later sessions names that folder
// from wherever they start; anything that cannot be assigned is said in a message box
// and the dialog stays.
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "host/library_options.h"
#include "simhost/commands/commands.h"
#include "simhost/commands/tokenizer.h"
#include "simhost/controls/controls.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/registry/registry.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

constexpr char kTitle[] = "New Library";
constexpr int32_t kRows = 26, kColumns = 90;
constexpr int32_t kStopStyle = 16;

Sim& S() { return Sim::Current(); }

// OK and Cancel submit the commands that end the dialog.
Status Pressed(ControlHandle* button, ControlEvent*, ControlAttribute*, int32_t) {
  SimControl* c = S().area<Controls>().Find(button);
  S().area<Commands>().Submit(c != nullptr && c->text == "OK" ? "END;" : "CANCEL;");
  return 0;
}

std::string Text(const ControlAttribute& a) {
  return a.status == 0 && a.pointer != nullptr && a.value > 0
             ? std::string(static_cast<const char*>(a.pointer), static_cast<size_t>(a.value))
             : std::string();
}

std::string Trimmed(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Whether the keyword options ask for a library that is only read.
bool ReadOnly(const std::string& options) {
  const std::vector<Token> tokens = Tokenize(options);
  for (size_t i = 0; i + 2 < tokens.size(); ++i)
    if (SameIgnoringCase(tokens[i].text, "RIGHTS") && tokens[i + 1].kind == TokenEquals &&
        SameIgnoringCase(tokens[i + 2].text, "VIEWONLY"))
      return true;
  return false;
}

// Why the libref cannot be assigned to the folder with that engine and those options;
// empty when it was.  The transcript names the folder as it was `shown` to the host.
std::string AssignLibrary(const std::string& libref, const std::string& engine, const std::string& folder,
                          const std::string& options, const std::string& shown) {
  if (!IsValidLibref(libref)) return "\"" + libref + "\" is no valid libref.";
  Libraries& libraries = S().area<Libraries>();
  if (libraries.Find(libref)) return "The libref " + libref + " is assigned already.";
  std::error_code ec;
  if (folder.empty() || !std::filesystem::is_directory(std::filesystem::symlink_status(folder, ec)))
    return "The folder \"" + shown + "\" does not exist.";
  LibraryTraits traits;
  traits.engine = engine;
  traits.readOnly = ReadOnly(options);
  Library* library = libraries.Attach(libref, folder, traits);
  if (library == nullptr) return "The libref " + libref + " is assigned already.";
  S().Record("library", libref + " assigned to " + Quoted(shown) + " with engine " + engine +
                            (library->writable ? "" : ", read-only"));
  return {};
}

// Why the control's answers cannot be assigned; empty when the library was assigned.
std::string Assign(ControlHandle* control) {
  ControlAttribute read[] = {
      AttrQuery(zolzu2::attr::LibraryLibref),     AttrQuery(zolzu2::attr::LibraryEngine),
      AttrQuery(zolzu2::attr::LibraryPositional), AttrQuery(zolzu2::attr::LibraryKeywords),
      AttrQuery(zolzu2::attr::LibraryDefine),     AttrQuery(zolzu2::attr::LibraryListForm)};
  if (ControlGetAttributes(control, read, 6) != 0) return "The library's definition cannot be read.";
  const std::string libref = Upper(Trimmed(Text(read[0])));
  std::string engine = Trimmed(Text(read[1]));
  if (engine.empty()) engine = "BASE";
  const std::string typed = Text(read[2]);
  const std::string options = Text(read[3]);
  const bool define = read[4].status == 0 && read[4].value != 0;
  if (read[5].value != 0)
    return "A list of folders cannot be assigned here: name one folder.  A folder whose name begins with \"(\" is "
           "written with its path before it, as in ./(2024) reports.";
  std::string folder;
  Status resolved = 0;
  if (!ResolvePath(typed, &folder, &resolved)) return "The folder \"" + typed + "\" does not exist.";
  if (std::string why = AssignLibrary(libref, engine, folder, options, typed); !why.empty()) return why;
  if (define) {
    if (auto* write = S().ModuleRoutine<routine::WriteLibraryDefinition>())
      write(libref.data(), static_cast<int32_t>(libref.size()), engine.data(), static_cast<int32_t>(engine.size()),
            folder.data(), static_cast<int32_t>(folder.size()), options.data(), static_cast<int32_t>(options.size()), 1);
  }
  return {};
}

struct FrameDown {
  Frames& frames;
  SimFrame* frame;
  CallbackHandle pressed;
  ~FrameDown() {
    frames.Close(*frame);
    frames.Destroy(*frame);
    S().FreeCallback(pressed);
  }
};

void Run() {
  Frames& frames = S().area<Frames>();
  if (frames.ModalFull()) {
    frames.RefuseModal(std::string("the frame ") + Quoted(kTitle));
    return;
  }
  SimFrame* frame = frames.Create(kTitle);
  frames.MarkModal(*frame);
  frame->record.row = 2;
  frame->record.column = 2;
  frame->record.rows = kRows;
  frame->record.columns = kColumns;
  SimWindow* window = frames.AddWindow(*frame, 0);
  frame->record.client = &window->record;
  FrameDown down{frames, frame, S().MakeHostCallback(&Pressed, frame, "the library dialog's buttons")};
  const DisplayRecord& d = frames.display();
  Controls& controls = S().area<Controls>();
  ControlAttribute place[] = {AttrInt(zolzu2::attr::X, 0), AttrInt(zolzu2::attr::Y, 0),
                              AttrInt(zolzu2::attr::Width, (kColumns - 2) * d.cellWidth),
                              AttrInt(zolzu2::attr::Height, (kRows - 4) * d.cellHeight)};
  ControlHandle* control = nullptr;
  if (controls.Create(&control, *window, &window->record, ClassLibraryAssignment, place, 4, nullptr) != 0 || !control) {
    S().Record("frame", Quoted(kTitle) + " has no library assignment control");
    return;
  }
  for (const char* label : {"OK", "Cancel"}) {
    ControlAttribute button[] = {AttrStr(zolzu2::attr::Text, label)};
    ControlHandle* made = nullptr;
    controls.Create(&made, *window, &window->record, ClassButton, button, 1, down.pressed);
  }
  frames.Show(*frame);
  Commands& commands = S().area<Commands>();
  for (;;) {
    if (frames.WaitEvent(*frame) != FrameEventCommand) continue;
    const int32_t number = commands.Current()->number;
    if (number == CommandCancel || number == CommandHostClose) break;
    if (number != ::CommandEnd) continue;
    const std::string why = Assign(control);
    if (why.empty()) break;
    frames.MessageBox({why}, kTitle, kStopStyle);
  }
  ControlDestroy(control);
}

}  // namespace

void AssignKeptLibraries(Sim& sim) {
  Registry& registry = sim.area<Registry>();
  // Only the definitions kept for later sessions: one stored plainly is not assigned at
  // the start.
  for (int32_t id : {14}) {
    const std::optional<std::string_view> text = sim.messages().Text(634, id);
    if (!text) continue;
    const std::string prefix(*text);
    RegistryKeyPath parent;
    for (size_t from = 0; from < prefix.size();) {
      const size_t to = std::min(prefix.find('\\', from), prefix.size());
      if (to > from) parent.names.push_back(prefix.substr(from, to - from));
      from = to + 1;
    }
    RegistryTree keys;
    if (registry.Snapshot(parent, true, &keys) != 0) continue;
    for (const RegistryTree& key : keys.subkeys) {
      std::string path, engine, options;
      bool defined = false;
      for (const RegistryValueData& v : key.values) {
        if (SameIgnoringCase(v.name, "PATH")) path = v.data, defined = true;
        else if (SameIgnoringCase(v.name, "ENGINE")) engine = Trimmed(v.data);
        else if (SameIgnoringCase(v.name, "OPTIONS")) options = v.data;
      }
      // A key without a path is no definition; a relative one names no folder of its own.
      const std::string libref = Upper(key.name);
      if (!defined || sim.area<Libraries>().Find(libref)) continue;
      if (path.empty() || path[0] != '/') {
        sim.ReportDataProblem({prefix + key.name, 0,
                               "the library definition is not assigned: its folder \"" + path +
                                   "\" is not an absolute path, so it would name another folder in each session",
                               false});
        continue;
      }
      if (std::string why = AssignLibrary(libref, engine.empty() ? "BASE" : engine, path, options, path); !why.empty())
        sim.ReportDataProblem({prefix + key.name, 0, "the library definition is not assigned: " + why, false});
    }
  }
}

void BindLibraryAssignDialog(Sim& sim) { sim.area<Commands>().SetHostWindow(HostWordLibAssign, [] { Run(); }); }

}  // namespace sim
