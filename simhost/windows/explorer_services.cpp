// The window manager's extras and the host's Explorer actions.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <deque>
#include <string>

#include "host/explorer.h"
#include "host/image.h"
#include "host/library.h"
#include "host/library_options.h"
#include "simhost/commands/commands.h"
#include "simhost/library/libraries.h"
#include "simhost/windows/explorer_host.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
ExplorerHost& X() { return S().area<ExplorerHost>(); }
Frames& F() { return S().area<Frames>(); }

// Reads a blank-padded field of exactly 8 bytes, which need not end in a null byte, and drops the
// padding. Null gives an empty name.
std::string Name8(const char* p) {
  if (!p) return {};
  std::string s(p, 8);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// Writes the activation to the transcript and does not itself reorder the frames from which
// ActiveWindow takes the top one.
Status FrameActivate(HostFrame* frame) {
  SimFrame* f = F().Live(frame, "HostFrameActivate");
  if (!f) return StatusFailed;
  S().Record("frame", "\"" + f->title + "\" activated");
  return 0;
}

int32_t WindowingQuery(int32_t code) { return code == -9999 ? X().windowingAnswer : 0; }

// The object serves as its own event queue. A null object still sets the output, to null, but
// fails.
Status EventQueueOfWindow(void* object, void** queue) {
  if (!queue) return StatusFailed;
  *queue = object;
  return object ? 0 : StatusFailed;
}

HostFrame* ActiveWindow() {
  SimFrame* f = F().Top();
  // The handle is the address of the record inside the SimFrame, so it is good only as long as
  // that frame exists.
  return f ? &f->record : nullptr;
}

Status PostFrameEvent(void*, HostFrame* window, int32_t event, int64_t, int64_t) {
  SimFrame* f = F().Live(window, "HostPostFrameEvent");
  if (!f) return StatusFailed;
  // The event is kept with the frame and recorded; nothing is delivered during this call.
  f->posted.push_back(event);
  S().Record("frame", "\"" + f->title + "\" gets event " + std::to_string(event));
  return 0;
}

Status InstallWindowCheck(CallbackHandle check, int32_t, int32_t) {
  if (!check) return StatusFailed;
  // Added at the end, which is where ExecutiveCommand starts its search for the newest live check.
  X().windowChecks.push_back(check);
  S().Record("frame", "executive window check installed");
  return 0;
}

Status PublishWindowNumber(const uint32_t* number) {
  if (!number) return StatusFailed;
  // The pointer is kept, not only the number, so the caller's variable must live as long as the
  // list is read.
  X().published.push_back(number);
  S().Record("frame", "executive window " + std::to_string(*number) + " published");
  return 0;
}

// The session variable's window: the newest shown frame while the variable is in force.
HostFrame* WindowOfEntry(const MacroVarEntry* entry) {
  if (!entry || !entry->active) return nullptr;
  SimFrame* f = F().Top();
  return f ? &f->record : nullptr;
}

Status ActivateWindow(int32_t, HostFrame* window) {
  SimFrame* f = F().Live(window, "HostActivateWindow");
  if (!f) return StatusFailed;
  S().Record("frame", "\"" + f->title + "\" brought forward");
  return 0;
}

// Only the address counts: PaneDefault hands it out and PaneCreate recognises it as the wish for a
// pane that does not draw itself.
int g_paneDefaults = 0;

// Panes that draw themselves: their drawing callback and its data, until destroyed.
struct Panes : Area {
  explicit Panes(Sim&) {}
  struct Pane {
    SimWindow* window;
    CallbackHandle drawing;
    void* data;
    bool live;
  };
  // A pane's handle is the address of its element. A deque leaves its elements in place when one
  // is added at the end, where a vector could move them and break the handles given out. Destroyed
  // panes stay in the list, so an old handle never comes to mean a new pane.
  std::deque<Pane> panes;
  // While `show` draws a pane: where its rules go, in place of the transcript.
  std::vector<std::string>* drawing = nullptr;
  // Compares addresses without following the handle, so any pointer may be asked about. A window's
  // own pane is not in this list and gives null.
  Pane* Find(void* pane) {
    for (Pane& p : panes)
      if (&p == pane && p.live) return &p;
    return nullptr;
  }
};

Status PaneCreate(HostWindow* window, void** pane, int32_t, int32_t, int32_t, int32_t, int32_t, void* drawing,
                  void* data) {
  if (!pane) return StatusFailed;
  *pane = nullptr;
  SimWindow* w = F().LiveWindow(window, "HostPaneCreate");
  if (!w) return StatusFailed;
  // No entry is made in Panes for this case: the handle is the window's record, which PaneResize
  // looks up among the open frames.
  if (drawing == nullptr || drawing == &g_paneDefaults) {
    // The pane is part of its window and goes with it.
    *pane = &w->record;
    return 0;
  }
  Panes& panes = S().area<Panes>();
  panes.panes.push_back(Panes::Pane{w, static_cast<CallbackHandle>(drawing), data, true});
  *pane = &panes.panes.back();
  S().Record("pane", "made in " + Quoted(w->frame->title));
  return 0;
}

Status PaneDrawRule(void* pane, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  if (!S().area<Panes>().Find(pane)) {
    S().Fault("HostPaneDrawRule on something that is not a live pane");
    return StatusFailed;
  }
  const std::string rule =
      "rule from " + std::to_string(x1) + "," + std::to_string(y1) + " to " + std::to_string(x2) + "," + std::to_string(y2);
  // DrawPanes sets the list while it runs the drawing callbacks, so the same service call fills
  // its result then and the transcript at other times.
  if (std::vector<std::string>* drawing = S().area<Panes>().drawing) drawing->push_back(rule);
  else S().Record("pane", rule);
  return 0;
}

Status PaneDestroy(void* pane) {
  Panes::Pane* p = S().area<Panes>().Find(pane);
  if (!p) {
    S().Fault("HostPaneDestroy of something that is not a live pane");
    return StatusFailed;
  }
  // Marked instead of removed, which keeps the other handles good and the indexes right if a
  // callback destroys a pane while DrawPanes goes through the list.
  p->live = false;
  return 0;
}

void* PaneDefault() { return &g_paneDefaults; }

// A pane of its window's own goes with the window's size; one that draws itself is placed.
Status PaneResize(void* pane, int32_t, int32_t, int32_t, int32_t) {
  // Both kinds of pane are accepted without keeping the new size; the search only tells a live
  // handle from a wrong one.
  if (S().area<Panes>().Find(pane)) return 0;
  for (SimFrame* f : F().Open())
    for (const auto& w : f->windows)
      if (pane == &w->record) return 0;
  S().Fault("HostPaneResize of something that is not a live pane");
  return StatusFailed;
}

// One address stands for all loaded keys, so the handle says that a load succeeded but not which
// entry it was.
int g_keys = 0;

Status KeysLoad(void*, int32_t, CatalogHandle catalog, const CountedName* entry, void** keys, const CountedName*,
                const char*) {
  if (!keys) return StatusFailed;
  *keys = nullptr;
  if (!catalog || !entry) return -1;
  // The keys are a KEYS entry of the catalog: one that is not there answers -1.
  Status why = 0;
  CatalogStore* store =
      S().area<Libraries>().StoreOf(static_cast<HostCatalog*>(catalog), "HostKeysLoad", false, &why);
  // The counted length is held between 0 and NameLength before it is used as a size, since a
  // negative one would turn into a huge size_t.
  const int16_t length = std::clamp<int16_t>(entry->length, 0, NameLength);
  EntryContent content;
  // The entry is read only to learn whether it is there; its content is dropped on return.
  if (!store || store->Read(std::string_view(entry->text, static_cast<size_t>(length)), "KEYS", &content) != 0)
    return -1;
  *keys = &g_keys;
  return 0;
}

Status KeysFree(void** keys) {
  // The handle is the address of a static variable, so there is nothing to release and clearing
  // the caller's pointer is enough.
  if (keys) *keys = nullptr;
  return 0;
}

Status FrameSetCatalogEntry(HostFrame* frame, const char* libref, const char* catalog, const char* entry) {
  SimFrame* f = F().Live(frame, "HostFrameSetCatalogEntry");
  if (!f) return StatusFailed;
  S().Record("frame", "\"" + f->title + "\" help " + Name8(libref) + "." + Name8(catalog) + "." + Name8(entry));
  return 0;
}


Status LibraryCheck(SessionHandle, LibraryInfo* info) { return info ? FillLibraryCheck(info) : StatusFailed; }

// Starts at the second character, so "LIBRARY" becomes "Library". The cast to unsigned char is
// needed because tolower is undefined for negative values other than EOF.
Status LowerCaseTail(char* text, int32_t length) {
  for (int32_t i = 1; text && i < length; ++i)
    text[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
  return 0;
}

// Kind 3 makes a member name (up to 32 characters, its case kept); any other kind a libref.
// The name is made within the length given, as the host makes it in place: a '_' put
// before a leading digit takes the room of the last character unless the caller gave one
// more.
Status MakeValidNameService(int32_t kind, const char* text, int32_t length, char* out, int32_t capacity) {
  if (!out || capacity < 1 || length < 0 || (length > 0 && !text)) return StatusFailed;
  const bool member = kind == 3;
  // The limit is the smallest of the capacity, the kind's maximum and the length. For a libref,
  // "1abc" with length 4 becomes "_1AB"; given as "1abc " with length 5 it becomes "_1ABC".
  std::string made = MakeValidName(std::string(text ? text : "", static_cast<size_t>(length)),
                                   static_cast<size_t>(std::min({capacity, member ? 32 : 8, length})), !member);
  // The name is finished in a string of its own before the output is cleared, so out may be the
  // same buffer as text. It is never longer than the capacity, and the rest stays blank, without a
  // null byte.
  std::memset(out, ' ', static_cast<size_t>(capacity));
  std::memcpy(out, made.data(), made.size());
  // A text with nothing but blanks leaves the output blank and fails.
  return made.empty() ? StatusFailed : 0;
}

// The whole text must be one of the words, in either case; blanks around it are not trimmed.
// Anything else, null and empty included, answers 0.
int32_t OnOffValue(const char* text, int32_t length) {
  if (!text || length <= 0) return 0;
  std::string w(text, static_cast<size_t>(length));
  for (char& c : w) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (w == "ON" || w == "YES" || w == "1") return OnOffOn;
  if (w == "OFF" || w == "NO" || w == "0") return OnOffOff;
  return 0;
}

Status DbcsScanInit(DbcsScan* scan, const char* text, int32_t length) {
  if (!scan) return StatusFailed;
  *scan = DbcsScan{};
  // The limit is one more than the length, and the functions that walk the scan subtract it again:
  // a length of 5 is kept as 6. The text is not copied, so it must outlive the scan.
  scan->limit = length + 1;
  scan->end = length + 1;
  scan->text = text;
  return 0;
}

Status ExplorerNewObject(ControlHandle*, void* node) {
  const auto* n = static_cast<const NodeData*>(node);
  // A null node is recorded as kind -1, so the call leaves its line in the transcript either way.
  S().Record("explorer", "new object for node kind " + std::to_string(n ? static_cast<int64_t>(n->kind) : -1));
  return 0;
}

Status ExplorerDeselectAll(ControlHandle*, void* node) {
  const auto* n = static_cast<const NodeData*>(node);
  S().Record("explorer", "deselect all for node kind " + std::to_string(n ? static_cast<int64_t>(n->kind) : -1));
  return 0;
}

}  // namespace

// Blanks at either end are dropped, and any other character that is neither letter nor digit turns
// into '_', inner blanks too: " my file-1 " becomes "MY_FILE_1". A text of blanks alone gives an
// empty string.
std::string MakeValidName(const std::string& text, size_t limit, bool upper) {
  std::string out;
  size_t end = text.size();
  while (end > 0 && text[end - 1] == ' ') --end;
  for (size_t i = 0; i < end; ++i) {
    const char c = text[i];
    // Checked for each character, so the result stops at the limit however long the text is.
    if (out.size() == limit) break;
    const auto u = static_cast<unsigned char>(c);
    if (c == ' ' && out.empty()) continue;
    // A leading digit keeps its place behind a '_'.
    if (out.empty() && std::isdigit(u)) {
      out += '_';
      // The added '_' may already fill the name: with limit 1, "7A" gives "_".
      if (out.size() == limit) break;
    }
    out += !std::isalnum(u) ? '_' : upper ? static_cast<char>(std::toupper(u)) : c;
  }
  return out;
}

// Collects the rules by pointing Panes at a local list, running the callbacks and letting
// PaneDrawRule fill it.
std::vector<std::string> DrawPanes(Sim& sim, const SimFrame& frame) {
  Panes& panes = sim.area<Panes>();
  std::vector<std::string> rules;
  // A nested call returns nothing and leaves the outer call's list in place.
  if (panes.drawing) return rules;  // a pane that shows the frames while it draws
  panes.drawing = &rules;
  // The size is read anew each round, so a pane that a callback adds to this frame is drawn in the
  // same pass.
  for (size_t i = 0; i < panes.panes.size(); ++i) {
    // By index: a drawing callback may make another pane.
    const Panes::Pane p = panes.panes[i];
    if (!p.live) continue;
    for (const auto& w : frame.windows)
      if (w.get() == p.window) InvokeCallback<PaneDrawCallback>(p.drawing, p.data);
  }
  // The list is local, so the pointer must be cleared before returning; a later PaneDrawRule would
  // otherwise write to a list that is gone.
  panes.drawing = nullptr;
  return rules;
}

int32_t ExplorerHost::ExecutiveCommand(Sim& sim, const std::string& argument) {
  CallbackHandle windowCheck = nullptr;
  // Goes from the newest check to the oldest and stops at the first live one, so an older check
  // answers again once the newer ones are dead.
  for (auto it = windowChecks.rbegin(); it != windowChecks.rend() && !windowCheck; ++it)
    if ((*it)->live) windowCheck = *it;
  if (!windowCheck) {
    sim.Record("command", "no executive window check for " + Quoted(argument));
    return -1;
  }
  auto& commands = sim.area<Commands>();
  // The check reads its argument from the current command. The text is submitted and taken as a
  // whole command, and NextToken then passes the word EXECUTIVE, so the check's first token is the
  // argument's own.
  commands.Submit("EXECUTIVE " + argument + ";");
  commands.TakeNext();
  commands.NextToken();
  // Stays null unless the check stores a pointer through the address it is given; the uses below
  // test for that.
  uint32_t* number = nullptr;
  const int32_t answer = InvokeCallback<ExecutiveCheck>(windowCheck, &number);
  sim.Record("command", "executive window check of " + Quoted(argument) + " answers " + std::to_string(answer));
  if (answer == ExecutiveCheckOpen) {
    // Does nothing when the module has no such routine; the answer is returned all the same.
    if (auto* open = sim.ModuleRoutine<routine::ExplorerExecutive>()) open(nullptr, nullptr, nullptr);
  } else if (answer == ExecutiveCheckNumber && number) {
    sim.Record("command", "executive window " + std::to_string(*number) + " brought forward");
  }
  // The host gives back what the check handed out.
  if (number) {
    // Comes last because the transcript line above still reads the number. The block goes back to
    // the pool of the current session.
    SimPool* pool = sim.pools().Find(sim.Context()->session->owner.pool);
    if (pool) sim.pools().Free(pool, number);
  }
  return answer;
}

// HostDbcsScanInit is bound here, while the services that walk the scan it fills are bound by
// BindTextServices, so double-byte scanning needs both.
void BindExplorerServices(Sim& sim) {
  namespace svc = host::svc;
  sim.Bind<svc::HostFrameActivate>(&FrameActivate);
  sim.Bind<svc::HostWindowingQuery>(&WindowingQuery);
  sim.Bind<svc::HostEventQueueOfWindow>(&EventQueueOfWindow);
  sim.Bind<svc::HostActiveWindow>(&ActiveWindow);
  sim.Bind<svc::HostPaneCreate>(&PaneCreate);
  sim.Bind<svc::HostPaneDefault>(&PaneDefault);
  sim.Bind<svc::HostPaneDrawRule>(&PaneDrawRule);
  sim.Bind<svc::HostPaneDestroy>(&PaneDestroy);
  sim.Bind<svc::HostPaneResize>(&PaneResize);
  sim.Bind<svc::HostKeysLoad>(&KeysLoad);
  sim.Bind<svc::HostKeysFree>(&KeysFree);
  sim.Bind<svc::HostFrameSetCatalogEntry>(&FrameSetCatalogEntry);
  sim.Bind<svc::HostLibraryCheck>(&LibraryCheck);
  sim.Bind<svc::HostLowerCaseTail>(&LowerCaseTail);
  sim.Bind<svc::HostMakeValidName>(&MakeValidNameService);
  sim.Bind<svc::HostOnOffValue>(&OnOffValue);
  sim.Bind<svc::HostDbcsScanInit>(&DbcsScanInit);
  sim.Bind<svc::HostExplorerNewObject>(&ExplorerNewObject);
  sim.Bind<svc::HostExplorerDeselectAll>(&ExplorerDeselectAll);
  sim.Bind<svc::HostPostFrameEvent>(&PostFrameEvent);
  sim.Bind<svc::HostInstallWindowCheck>(&InstallWindowCheck);
  sim.Bind<svc::HostPublishWindowNumber>(&PublishWindowNumber);
  sim.Bind<svc::HostWindowOfEntry>(&WindowOfEntry);
  sim.Bind<svc::HostActivateWindow>(&ActivateWindow);
}

}  // namespace sim
