/*
 * Keeps the records of the simulated host's controls and serves the calls made on them. Create
 * makes a generic control with its own method table, or runs the module's create routine and ties
 * the handle it gives to a record. Method calls by handle find their record through index_, while
 * user actions change the record and then tell its callback through Fire. A record moves from
 * live_ to gone_ when its control ends and loses its last links in ForgetRecord. Blocks given out
 * as answers stay in handedOut_ until Cleanup takes them back.
 */
#include "simhost/controls/controls.h"
#include "simhost/core/pools.h"
#include "simhost/controls/property_tree.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <span>
#include <utility>

#include "host/attributes.h"
#include "host/image.h"
#include "host/routines.h"
#include "host/selectors.h"
#include "simhost/controls/instances.h"
#include "simhost/controls/item_texts.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace attr = zolzu2::attr;

namespace {

Sim& S() { return Sim::Current(); }
Controls& C() { return S().area<Controls>(); }

// The host classes by name, as steps and the transcript give them; others go by number.
const char* const kClassNames[] = {"multiline", "entry", "text", "choice", "list", "number", "tree",
                                   "button",    nullptr, "checkbox", nullptr, "radio"};

// The control classes the module implements, and the routines that create them.
constexpr std::pair<int32_t, int> kModuleClasses[] = {
    {ClassEntrySelector, routine::EntrySelectorCreate::number},
    {ClassLibrarySelector, routine::LibrarySelectorCreate::number},
    {ClassMemberSelector, routine::MemberSelectorCreate::number},
    {ClassFileSelector, routine::FileSelectorCreate::number},
    {ClassNodeList, routine::NodeListControlCreate::number},
    {ClassNodeListAlt, routine::NodeListControlCreate::number},
    {ClassLibraryProperties, routine::LibraryPropertiesCreate::number},
    {ClassMemberProperties, routine::MemberPropertiesCreate::number},
    {ClassEntryProperties, routine::EntryPropertiesCreate::number},
    {ClassFilerefProperties, routine::FilerefPropertiesCreate::number},
    {ClassLibraryOptions, routine::LibOptionCreate::number},
    {ClassLibraryAssignment, routine::LibAssignCreate::number},
    {ClassSampleComposite, routine::CompositeCreate::number},
};

// What a handed-out block is called in the accounting: "text (43)".
std::string Labelled(const char* what, int32_t code) { return std::string(what) + " (" + std::to_string(code) + ")"; }

bool IsText(uint32_t type) { return type == AttrText || type == AttrTextAlt; }

// What a numeric field takes: an optionally signed decimal number.
bool IsNumber(const std::string& text) {
  // Blanks are refused first because strtod would skip leading ones.
  if (text.empty() || text.find_first_of(" \t") != std::string::npos) return false;
  char* end = nullptr;
  std::strtod(text.c_str(), &end);
  // strtod must use the whole text, and the character set then shuts out what strtod alone would
  // take, such as 0x1F, inf and nan. So -1.5e3 passes, 12a stops at the a, and a lone + fails
  // because strtod uses none of it.
  return end == text.c_str() + text.size() && text.find_first_not_of("+-.0123456789eE") == std::string::npos;
}

// An empty text has no lines, but a newline at the end opens one more: "a\n" gives "a" and an
// empty line, since start then equals the size and substr answers an empty text there.
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  if (text.empty()) return lines;
  size_t start = 0;
  for (;;) {
    size_t nl = text.find('\n', start);
    lines.push_back(text.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) return lines;
    start = nl + 1;
  }
}

// ---- the method table of a host control ----

SimControl* Live(ControlHandle* handle, const char* method) {
  // Find answers null for a destroyed control as well as for an unknown handle, so both end in the
  // same fault.
  SimControl* c = C().Find(handle);
  if (!c) S().Fault(std::string(method) + " of something that is not a live control");
  return c;
}

// The instance is the record itself, which MakeMethods put into the handle, so these functions
// cast it back without a lookup. Those that are given the handle go through Live.
Status MSetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  return C().SetAttributes(*static_cast<SimControl*>(instance), list, count);
}
Status MGetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  return C().GetAttributes(*static_cast<SimControl*>(instance), list, count);
}
Status MSetState(void* instance, int32_t flag) {
  static_cast<SimControl*>(instance)->state = flag;
  return 0;
}
Status MSetGreyed(void* instance, int32_t flag) {
  static_cast<SimControl*>(instance)->greyed = flag != 0;
  return 0;
}
// The host's controls answer their grey state.
Status MGetState(void* instance) { return static_cast<SimControl*>(instance)->greyed ? 1 : 0; }
Status MDestroy(ControlHandle* handle) {
  SimControl* c = Live(handle, "Destroy");
  if (!c) return StatusFailed;
  C().Destroy(*c);
  return 0;
}
Status MMethods(ControlHandle* handle, int32_t message, ControlAttribute* list, int32_t count) {
  SimControl* c = Live(handle, "Methods");
  return c ? C().Methods(*c, message, list, count) : StatusFailed;
}
Status MGetSize(ControlHandle* handle, int32_t* x, int32_t* y, int32_t* w, int32_t* h) {
  SimControl* c = Live(handle, "GetSize");
  if (!c) return StatusFailed;
  C().GetSize(*c, x, y, w, h);
  return 0;
}
Status MSetSize(ControlHandle* handle, int32_t x, int32_t y, int32_t w, int32_t h) {
  SimControl* c = Live(handle, "SetSize");
  if (!c) return StatusFailed;
  c->x = x;
  c->y = y;
  c->width = w;
  c->height = h;
  // From now on GetSize answers these numbers instead of reckoning a size from the class and the
  // text, except for a width or height that is not positive.
  c->sized = true;
  return 0;
}
Status MCleanup(ControlHandle* handle, ControlAttribute* list, int32_t count) {
  SimControl* c = Live(handle, "CleanupResources");
  return c ? C().Cleanup(*c, list, count) : StatusFailed;
}
Status MSetFocus(ControlHandle* handle) {
  SimControl* c = Live(handle, "SetFocus");
  if (!c) return StatusFailed;
  C().SetFocus(*c);
  return 0;
}
Status MSpare() { return StatusNotSupported; }
Status MLast() { return 0; }

}  // namespace

SimFrame* SimControl::Frame() const { return window->frame; }

// What a method of a control long gone answers: its handle's table now names no method
// of its own, so the call cannot reach the record that went nor one made since.
static void DeadMethodCalled(const HostCallback*, uint64_t) {
  // A call may come when the simulation itself is gone, and then there is nothing to report the
  // fault to.
  if (Sim::Exists()) Sim::Current().Fault("call of a method of a control whose record went with its window");
}

Controls::Controls(Sim& sim)
    : sim_(sim),
      faces_(ControlHandle{nullptr, 0, 0, &deadMethods_}),
      gone_(kGoneKept, [this](SimControl& c) { ForgetRecord(c); }) {
  for (auto [cls, routine] : kModuleClasses) classes_[cls].routine = routine;
  deadMethod_.fault = &DeadMethodCalled;
  // One callback record serves every slot, so whichever method is called through a dead table ends
  // in DeadMethodCalled.
  for (CallbackHandle& h : deadMethods_.slot) h = &deadMethod_;
  Frames& frames = sim_.area<Frames>();
  // Destroying and forgetting a frame are two steps: the first ends its controls, while their
  // records stay to be asked about; the second drops the records too.
  frames.BeforeDestroy([this](SimFrame& frame) { DestroyIn(frame); });
  // A frame's controls go for good with it.
  frames.OnForget([this](SimFrame& frame) {
    // In answers a list of its own, so Bury may take records out of live_ during the loop. Burying
    // comes first because the next line looks only through gone_.
    for (SimControl* c : In(frame)) Bury(*c);
    gone_.DropIf([&frame](const SimControl& c) { return c.window->frame == &frame; });
  });
}

Controls::~Controls() {
  // A block is in one of the two collections at a time, as Cleanup takes it out of handedOut_
  // before it passes it to Release, so nothing is freed twice.
  for (auto& [block, h] : handedOut_) std::free(block);
  for (const Released& r : released_) std::free(r.block);
}

void Controls::DefineClass(int32_t cls, int routine) { classes_[cls] = ModuleClass{routine, nullptr}; }
// A class with its own create routine needs no number; -1 fails the range check in CreateModule
// and so never picks an entry of the vector.
void Controls::DefineClass(int32_t cls, ControlCreateRoutine* create) { classes_[cls] = ModuleClass{-1, create}; }

SimControl& Controls::Make(SimWindow& window, int32_t cls, bool module) {
  auto c = std::make_unique<SimControl>(faces_.Make());
  c->window = &window;
  c->cls = cls;
  c->module = module;
  c->serial = ++made_;
  // A control made while a module's create routine runs belongs to the innermost control being
  // created. FocusMove follows these links upwards.
  c->parent = creating_.empty() ? nullptr : creating_.back();
  // The record is owned through a pointer, so its address stays the same when Bury moves it to
  // gone_, and the references held by handles and callbacks stay good until it is forgotten.
  return *live_.emplace(c->serial, std::move(c)).first->second;
}

void Controls::Bury(SimControl& c) {
  // Set before anything else, because Find, In and Describe go by this flag and not by the
  // collection that holds the record.
  c.destroyed = true;
  // What a closed window showed is not kept: a list of a large library would outlive it
  // by kGoneKept controls.
  c.rows.Release();
  // Swapped with an empty vector, since clear alone would keep the storage.
  std::vector<ListItem>().swap(c.listItems);
  auto it = live_.find(c.serial);
  // A record that has already left live_ is not kept a second time, which makes burying twice
  // harmless.
  if (it == live_.end() || it->second.get() != &c) return;
  std::unique_ptr<SimControl> record = std::move(it->second);
  live_.erase(it);
  gone_.Keep(std::move(record));
}

// Cuts each link to a record that is about to go: hooks, index, callbacks, handed-out blocks,
// parents and focus. The hooks run first, while the record is still whole.
void Controls::ForgetRecord(SimControl& c) {
  for (auto& hook : forgetHooks_) hook(c);
  // A module's handle may lie at an address where a later control's handle lies now. The entry is
  // erased only if it still leads to this record, or the newer control would no longer be found.
  for (const ControlHandle* h : {static_cast<const ControlHandle*>(&c.handle), static_cast<const ControlHandle*>(c.moduleHandle)})
    if (auto it = h ? index_.find(h) : index_.end(); it != index_.end() && it->second == &c) index_.erase(it);
  // Its methods' records were its to hand out: they are dead from now on.
  sim_.FreeCallbacksOf(&c);
  for (CallbackHandle h : c.methods.slot) sim_.GiveUp(h);
  // Blocks the module still holds outlast the control. Their owner's name is written down now,
  // since Account has to name it when the record can no longer be asked.
  for (auto& [block, h] : handedOut_)
    if (h.control == &c) {
      h.of = Describe(c);
      h.control = nullptr;
    }
  for (auto& [serial, other] : live_)
    if (other->parent == &c) other->parent = nullptr;
  for (const auto& other : gone_)
    if (other->parent == &c) other->parent = nullptr;
  if (c.window->focus == &c) c.window->focus = nullptr;
  // Whoever still has the handle reads a null instance and the table of dead methods, so a late
  // call is reported and does not reach freed memory.
  c.handle.instance = nullptr;
  c.handle.methods = &deadMethods_;
  faces_.Bury(c.handle);
}

// Fills the table slot by slot. The record is passed both as the callbacks' owner, by which
// FreeCallbacksOf finds them, and later as the handle's instance, which the functions above cast
// back.
void Controls::MakeMethods(SimControl& c) {
  std::string label = "method of control #" + std::to_string(c.serial);
  auto& slot = c.methods.slot;
  // The handles live as long as the control's record, so that a call after it went is
  // caught; they serve again only once the record goes.
  constexpr bool pinned = true;
  slot[SlotSetAttributes] = sim_.MakeHostCallback(&MSetAttributes, &c, label, pinned);
  slot[SlotGetAttributes] = sim_.MakeHostCallback(&MGetAttributes, &c, label, pinned);
  slot[SlotSetState] = sim_.MakeHostCallback(&MSetState, &c, label, pinned);
  slot[SlotSetGreyed] = sim_.MakeHostCallback(&MSetGreyed, &c, label, pinned);
  slot[SlotGetState] = sim_.MakeHostCallback(&MGetState, &c, label, pinned);
  slot[SlotDestroy] = sim_.MakeHostCallback(&MDestroy, &c, label, pinned);
  slot[SlotMethods] = sim_.MakeHostCallback(&MMethods, &c, label, pinned);
  slot[SlotGetSize] = sim_.MakeHostCallback(&MGetSize, &c, label, pinned);
  slot[SlotSetSize] = sim_.MakeHostCallback(&MSetSize, &c, label, pinned);
  slot[SlotCleanupResources] = sim_.MakeHostCallback(&MCleanup, &c, label, pinned);
  slot[SlotSetFocus] = sim_.MakeHostCallback(&MSetFocus, &c, label, pinned);
  CallbackHandle spare =
      sim_.MakeCallback(reinterpret_cast<RoutineEntry>(&MSpare), host::AnyArgumentsTag, &c, label, pinned);
  // The whole range gets the spare method first, and MakeItemMethods runs after it. In the other
  // order the spare would overwrite the item methods.
  for (int s = SlotAddItem; s <= SlotSpare17; ++s) slot[s] = spare;
  MakeItemMethods(c);
  slot[SlotLast] =
      sim_.MakeCallback(reinterpret_cast<RoutineEntry>(&MLast), host::AnyArgumentsTag, &c, label, pinned);
  // The host's own method handles are counted with the control, not on their own.
  for (CallbackHandle h : slot) sim_.AllowLiveCallback(h);
  c.handle.instance = &c;
  c.handle.word = static_cast<uint32_t>(c.cls);
  c.handle.methods = &c.methods;
  // Only from here on can Find lead from the handle to the record, so the table and the handle's
  // fields are filled before.
  index_[&c.handle] = &c;
}

Status Controls::Create(ControlHandle** out, SimWindow& window, void* parent, int32_t cls, ControlAttribute* list,
                        int32_t count, CallbackHandle callback) {
  *out = nullptr;
  // Checked once for both kinds of control, so the generic path below can rely on a list that
  // SetAttributes accepts.
  if (count < 0 || count > 4096 || (count > 0 && !list)) {
    sim_.Fault("HostCreateControl with a bad attribute list");
    return StatusFailed;
  }
  // Class 8206 names two controls: the property tree when a property page makes it, the
  // node-list control's second style otherwise.
  const bool propertyTree = cls == ClassPropertyTree && !creating_.empty() &&
                            creating_.back()->cls >= ClassLibraryProperties &&
                            creating_.back()->cls <= ClassFilerefProperties;
  auto module = classes_.find(cls);
  if (module != classes_.end() && !propertyTree)
    return CreateModule(module->second, out, window, parent, cls, list, count, callback);
  // Every host class gets the generic control, so that classes with protocols of their
  // own (trees, content lists) can be added one at a time.
  // The detail list is a list with the detail look.
  bool detail = cls == ClassDetailList;
  // The record carries ClassList, so whatever tests for a list works for the detail list too, and
  // the class attribute answers a list. Only the detail flag tells them apart, for instance in
  // AddListItem.
  SimControl& c = Make(window, detail ? ClassList : cls, false);
  c.detail = detail;
  // The tree, property and browse parts must exist before the attributes are set, because
  // SetAttributes offers each attribute to them first.
  if (cls == ClassTree) MakeTree(c);
  MakeMethods(c);
  if (cls == ClassPropertyTree) MakePropertyTree(c);
  if (cls == ClassBrowseList) MakeBrowse(c);
  c.callback = callback;
  // The answer is not needed: an attribute that cannot be read is marked in its own status and
  // recorded as a fault, and the control is made nevertheless.
  SetAttributes(c, list, count);
  *out = &c.handle;
  return 0;
}

// Goes past classes_, so a class that the module implements gets a generic control here as well.
// No attributes are set.
SimControl& Controls::MakeObject(SimWindow& window, int32_t cls, CallbackHandle callback) {
  SimControl& c = Make(window, cls, false);
  MakeMethods(c);
  c.callback = callback;
  return c;
}

Status Controls::CreateModule(const ModuleClass& entry, ControlHandle** out, SimWindow& parent, void* parentArg,
                              int32_t cls, ControlAttribute* list, int32_t count, CallbackHandle callback) {
  ControlCreateRoutine* create = entry.create;
  // A class defined with a routine of its own uses it; the others take the entry of that number
  // from the module's registered vector. It is looked up at each creation, so the vector need not
  // be registered when the class is defined.
  if (!create) {
    const RoutineVector* vector = sim_.RegisteredVector(ModuleNumber);
    if (vector && entry.routine >= 0 && entry.routine < RoutineCount)
      create = reinterpret_cast<ControlCreateRoutine*>(vector->entries[entry.routine]);
    if (!create) {
      sim_.Fault("control class " + std::to_string(cls) + ": routine " + std::to_string(entry.routine) +
                 " of the module is not registered");
      return StatusFailed;
    }
  }
  return Creating(
      parent, parentArg, cls, callback,
      [&](ControlHandle** made) {
        return create(made, &parent.record, parentArg, static_cast<uint32_t>(cls), list, count, callback);
      },
      out);
}

Status Controls::Creating(SimWindow& parent, void* parentArg, int32_t cls, CallbackHandle callback,
                          const std::function<Status(ControlHandle** made)>& call, ControlHandle** out) {
  // The record is made before the routine runs, because controls created inside the call need it
  // as their parent. creating_ is a stack, so a module control made within another one nests
  // properly.
  SimControl& c = Make(parent, cls, true);
  c.callback = callback;
  c.parentArgument = parentArg;
  creating_.push_back(&c);
  ControlHandle* made = nullptr;
  Status s = call(&made);
  creating_.pop_back();
  // A routine that hands out a handle has made the control, also when it answers a
  // failure of what the control holds.
  if (!made) {
    // Without a handle there is nothing to release later, so the record is buried at once. A
    // routine that answers 0 but made nothing is turned into a failure, which spares the caller a
    // success with a null handle.
    Bury(c);
    return s != 0 ? s : StatusFailed;
  }
  c.moduleHandle = made;
  index_[made] = &c;
  // A window names one module control; a later one in the same window does not displace it.
  // Release clears the field when that control goes.
  if (!parent.record.control) parent.record.control = made;
  *out = made;
  return s;
}

int32_t Controls::ClassOfRoutine(int routine, int32_t cls) const {
  // The class asked for wins if the routine creates it. This matters for the node-list routine,
  // which stands for two classes in the table: without the hint the search below would always
  // answer the first of them.
  if (auto it = classes_.find(cls); it != classes_.end() && it->second.routine == routine) return cls;
  for (auto [known, creates] : kModuleClasses)
    if (creates == routine) return known;
  return -1;
}


// What the module calls, usually from its own destroy routine, to give a control back. Host
// controls are refused here, as they end through Destroy.
Status Controls::Release(ControlHandle* handle) {
  auto it = index_.find(handle);
  if (it == index_.end() || !it->second->module || it->second->destroyed) {
    sim_.Fault("HostReleaseInstance of something that is not a live control of the module");
    return StatusFailed;
  }
  SimControl& c = *it->second;
  // The record lives on in gone_, so the window's links to it have to be cut here; the focus would
  // otherwise rest on a control that has ended.
  if (c.window->record.control == handle) c.window->record.control = nullptr;
  if (c.window->focus == &c) c.window->focus = nullptr;
  // A property page gives no callback handle back: they stay with their owner, which
  // releases them when it ends.
  if (c.cls >= ClassLibraryProperties && c.cls <= ClassFilerefProperties && handle->methods)
    for (CallbackHandle h : handle->methods->slot)
      if (h) sim_.AllowLiveCallback(h);
  // Sets the destroyed flag, by which DestroyIn sees that the module did give the instance back.
  Bury(c);
  return 0;
}

// Does the record-keeping of Release without its faults. The handle serves only as a key and is
// not read through, unlike in Release, which looks at its method table. An unknown handle or an
// already ended control changes nothing.
void Controls::ReleaseRefused(ControlHandle* handle) {
  auto it = index_.find(handle);
  if (it == index_.end() || !it->second->module || it->second->destroyed) return;
  SimControl& c = *it->second;
  if (c.window->record.control == handle) c.window->record.control = nullptr;
  if (c.window->focus == &c) c.window->focus = nullptr;
  Bury(c);
}

void Controls::Destroy(SimControl& c) {
  // Only the control that heads the property tree takes the tree down. That may end this control
  // as well, so the flag is tested again on the next line.
  if (c.props && c.props->control == &c && !c.destroyed) DestroyPropertyTree(c);
  if (c.destroyed) return;
  // Set before the parts are taken down, so that a call which comes back here for the same control
  // returns at once.
  c.destroyed = true;
  if (c.browse) DestroyBrowse(c);
  sim_.FreeCallbacksOf(&c);
  if (c.window->focus == &c) c.window->focus = nullptr;
  Bury(c);
}

void Controls::DestroyIn(SimFrame& frame) {
  // A copy, since each destruction changes live_. Taking down one control may end others of the
  // list, and those are passed over by their flag.
  std::vector<SimControl*> live = In(frame);
  for (auto it = live.rbegin(); it != live.rend(); ++it) {
    SimControl* c = *it;
    if (!c->module || c->destroyed) continue;
    ++takenDownWithFrame_;
    // The module is expected to answer with HostReleaseInstance, which reaches Release and sets
    // the flag. If it does not, the control is reported and buried here, so the frame is not left
    // with a live one.
    ControlDestroy(c->moduleHandle);
    if (!c->destroyed) {
      sim_.Fault("Destroy of " + Describe(*c) + " did not give its instance back (HostReleaseInstance)");
      Bury(*c);
    }
  }
  // Host controls come second, so a module control can still reach those it made while it is
  // destroyed. The list is fetched anew because many of them may be gone by then.
  for (SimControl* c : In(frame))
    if (!c->module) Destroy(*c);
}

SimControl* Controls::Find(const ControlHandle* handle) {
  // index_ keeps a destroyed control until its record is forgotten, which is why the flag has to
  // be tested too.
  auto it = index_.find(handle);
  return it == index_.end() || it->second->destroyed ? nullptr : it->second;
}

// Includes ended controls for as long as gone_ keeps them. Serials rise with each control made, so
// the sort puts both groups together in order of creation.
std::vector<const SimControl*> Controls::EverIn(const SimFrame& frame) const {
  std::vector<const SimControl*> out;
  for (const auto& c : gone_)
    if (c->window->frame == &frame) out.push_back(c.get());
  for (const auto& [serial, c] : live_)
    if (c->window->frame == &frame) out.push_back(c.get());
  std::sort(out.begin(), out.end(), [](const SimControl* a, const SimControl* b) { return a->serial < b->serial; });
  return out;
}

std::vector<SimControl*> Controls::In(const SimFrame& frame) const {
  std::vector<SimControl*> out;
  for (const auto& [serial, c] : live_)
    if (!c->destroyed && c->window->frame == &frame) out.push_back(c.get());
  return out;
}

std::string Controls::ClassName(int32_t cls) {
  // Numbers 8 and 10 have a null name in the table and go on to the lookups below, like any number
  // outside it.
  if (cls >= 0 && cls < static_cast<int32_t>(std::size(kClassNames)) && kClassNames[cls]) return kClassNames[cls];
  if (cls == ClassBrowseList) return "browse";
  if (const char* module = ObjectModuleName(cls)) return module;
  return std::to_string(cls);
}

std::string Controls::Describe(const SimControl& c) const {
  if (c.cls == ClassButton && !c.text.empty()) return "button " + Quoted(c.text);
  // Tested before counting, because In leaves out destroyed controls and the count would not stop
  // at this one.
  if (c.destroyed) return ClassName(c.cls) + " (destroyed)";
  // Counts the live controls of the same class in the frame up to this one: the second of two
  // entries is entry#2. The number is not fixed, for once the first has gone the same control is
  // entry#1.
  int index = 0;
  for (SimControl* other : In(*c.Frame())) {
    if (other->cls == c.cls) ++index;
    if (other == &c) break;
  }
  return ClassName(c.cls) + "#" + std::to_string(index);
}

// ---- what the user does ----

Status Controls::Fire(SimControl& c, uint32_t kind, int64_t value, int32_t row) {
  // A browsing list's rows tell the browsing list's callback, which may leave the event
  // to the list's own default.
  SimControl* list = BrowseListOfRows(c);
  SimControl& told = list != nullptr ? *list : c;
  // Rows of a browsing list without a callback go straight to the default, as if the callback had
  // answered that it does not support the event. Any other control without one has nobody to tell,
  // which is no failure.
  if (!told.callback) return &told != &c ? BrowseDefault(c, kind, row, StatusNotSupported) : 0;
  // Children of a node-list control have their records written past the first 24 bytes.
  NodeEvent record{kind, 0, told.data, value, 0, reinterpret_cast<uintptr_t>(told.data), 0, nullptr};
  auto* event = reinterpret_cast<ControlEvent*>(&record);
  // Only lists and choices send row data; the rest get the bare event, whose value field carries
  // what there is to tell.
  if (c.cls != ClassList && c.cls != ClassChoice)
    return InvokeCallback<ControlEventCallback>(c.callback, c.Handle(), event, nullptr, 0);
  // The row's copy lives through the callback, whatever the callback does to the list.
  ListRow copy;
  if (c.cls == ClassChoice && row > 0 && row <= static_cast<int32_t>(c.items.size())) copy.cells = {c.items[row - 1]};
  // Row 0 or a row outside the list leaves the copy empty, so the callback gets that row number
  // with no cells and no user data.
  if (c.cls == ClassList && row > 0 && row <= static_cast<int32_t>(c.rows.size())) copy = c.rows[row - 1];
  // NUL-terminated, as the cells of every row the host hands out.
  const std::vector<std::string> texts = copy.cells.Texts();
  std::vector<TextItem> cells;
  // The items point into texts, which is constant and stays until the callback has returned. Were
  // a text moved or destroyed earlier, the module would read through a stale pointer.
  for (auto& s : texts) cells.push_back(TextItem{static_cast<uint32_t>(s.size()), 0, s.c_str()});
  std::vector<int32_t> selection = Selection(c);
  ControlAttribute data[RowEventEntries] = {
      AttrInt(attr::ByPosition, row),
      AttrInt(attr::ByPosition, copy.icon),
      AttrArray(attr::ByPosition, AttrTextList, static_cast<int64_t>(cells.size()), cells.data()),
      AttrPtr(attr::ByPosition, copy.userData),
      AttrArray(attr::Selection, AttrIntArray, static_cast<int64_t>(selection.size()), selection.data()),
  };
  // The answer matters for a browsing list, where BrowseDefault decides by it whether the default
  // still has to run.
  const Status s = InvokeCallback<ControlEventCallback>(told.callback, told.Handle(), event, data, RowEventEntries);
  return &told != &c ? BrowseDefault(c, kind, row, s) : s;
}

// Replaces the whole text, as if the field had been cleared and filled. All refusals come before
// the first change, so a refused text leaves text, caret and selection as they were and sends no
// event.
bool Controls::Type(SimControl& c, const std::string& text) {
  if (c.cls != ClassEntry && c.cls != ClassMultiLine && c.cls != ClassNumber) {
    sim_.Fault("cannot type into " + Describe(c));
    return false;
  }
  if (c.readOnly) {
    sim_.Record("event", Describe(c) + " is read-only: nothing typed");
    return false;
  }
  if (c.cls == ClassNumber && !IsNumber(text)) {
    sim_.Record("event", Describe(c) + " takes numbers only: nothing typed");
    return false;
  }
  // A text longer than the field's maximum is not taken at all: a part of it would be
  // another name or path than the one the user typed.
  if (c.maxLength > 0 && text.size() > static_cast<size_t>(c.maxLength)) {
    sim_.Record("event", Describe(c) + " takes at most " + std::to_string(c.maxLength) + " bytes, not " +
                             std::to_string(text.size()) + ": nothing typed");
    return false;
  }
  c.text = text;
  // The caret is a 0-based insertion point, so the size puts it behind the last character.
  c.caret = static_cast<int32_t>(c.text.size());
  c.selectFrom = c.selectTo = 0;  // typing leaves nothing selected
  Fire(c, EventTextChanged, 0, 0);
  return true;
}

std::string Controls::Shown(const SimControl& c, const std::string& text) {
  // One mask character for each byte, so the length still shows: abc under a mask of * reads ***.
  // A mask of 0 shows the text as it is.
  return c.mask ? std::string(text.size(), c.mask) : text;
}

// Answers a 1-based range whose end is not included. In a text of 6 bytes end is 7, so from 2 with
// a negative selectTo gives 2 to 7, the characters 2 to 6. Nothing selected gives 1 to 1, and a
// range that runs backwards is empty at its start: from 5 to 3 gives 5 to 5.
std::pair<int64_t, int64_t> Controls::Selected(const SimControl& c) {
  const auto end = static_cast<int64_t>(c.text.size()) + 1;
  if (c.selectFrom < 1) return {1, 1};
  const int64_t from = std::min<int64_t>(c.selectFrom, end);
  const int64_t to = c.selectTo < 0 ? end : std::min<int64_t>(c.selectTo, end);
  return to < from ? std::pair<int64_t, int64_t>{from, from} : std::pair<int64_t, int64_t>{from, to};
}

bool Controls::Enter(SimControl& c) {
  if (c.cls != ClassEntry && c.cls != ClassMultiLine && c.cls != ClassNumber) {
    sim_.Fault("cannot press Enter in " + Describe(c));
    return false;
  }
  Fire(c, EventEnter, 0, 0);
  return true;
}

bool Controls::Press(SimControl& c) {
  if (c.module || (c.cls >= ClassMultiLine && c.cls <= ClassNumber)) {
    sim_.Fault("cannot press " + Describe(c));
    return false;
  }
  // Turned over before the event goes out, so the callback reads the new state both in the event
  // and from the control.
  if (c.cls == ClassCheckBox) c.state = !c.state;
  Fire(c, EventPressed, c.cls == ClassCheckBox ? c.state : 0, 0);
  return true;
}

// The numbers mean different things by class: the one item of a choice or radio group, two
// character positions in an entry, or any number of rows in a list.
bool Controls::Select(SimControl& c, const std::vector<int32_t>& rows) {
  if (c.Chooses()) {
    if (rows.size() > 1 || (rows.size() == 1 && (rows[0] < 1 || rows[0] > static_cast<int32_t>(c.items.size())))) {
      sim_.Fault(Describe(c) + " has no such item");
      return false;
    }
    const int32_t before = c.chosen;
    // An empty selection sets 0, which stands for no item because items count from 1.
    c.chosen = rows.empty() ? 0 : rows[0];
    // A radio group tells only of a change.
    if (c.cls == ClassChoice || c.chosen != before) Fire(c, EventPressed, c.chosen, c.chosen);
    return true;
  }
  if (c.cls == ClassEntry && rows.size() == 2) {
    // Characters of a field: from the first to before the second, 1-based.
    const auto end = static_cast<int32_t>(c.text.size()) + 1;
    // With the text abc the end is 4: 2 and 4 select bc, and 2 and 2 select nothing but are
    // accepted. No event is sent for characters.
    if (rows[0] < 1 || rows[0] > rows[1] || rows[1] > end) {
      sim_.Fault(Describe(c) + " has no characters " + std::to_string(rows[0]) + " to " + std::to_string(rows[1]));
      return false;
    }
    c.selectFrom = rows[0];
    c.selectTo = rows[1];
    return true;
  }
  if (c.cls != ClassList) {
    sim_.Fault("cannot select rows of " + Describe(c));
    return false;
  }
  // All rows are checked before a mark is changed, so a refused selection leaves the old one
  // standing.
  for (int32_t r : rows)
    if (r < 1 || r > static_cast<int32_t>(c.rows.size())) {
      sim_.Fault(Describe(c) + " has no row " + std::to_string(r));
      return false;
    }
  // A browsing list's rows take several selected rows only in the look that allows it.
  if (rows.size() > 1 && BrowseListOfRows(c) != nullptr) {
    const auto look = c.other.find(attr::ListLook);
    if (look == c.other.end() || look->second.value != BrowseSeveralSelected) {
      sim_.Fault(Describe(c) + " takes one selected row");
      return false;
    }
  }
  for (auto& r : c.rows) r.selected = false;
  for (int32_t r : rows) c.rows[r - 1].selected = true;
  // The event names the topmost selected row, not the first one given: rows 5 and 2 are told as 2,
  // an empty selection as 0. The full selection travels in the event's data.
  int32_t first = rows.empty() ? 0 : *std::min_element(rows.begin(), rows.end());
  Fire(c, EventPressed, first, first);
  return true;
}

bool Controls::Activate(SimControl& c, int32_t row) {
  if (c.cls != ClassList && c.cls != ClassChoice) {
    sim_.Fault("cannot activate a row of " + Describe(c));
    return false;
  }
  int32_t n = static_cast<int32_t>(c.cls == ClassList ? c.rows.size() : c.items.size());
  if (row < 1 || row > n) {
    sim_.Fault(Describe(c) + " has no row " + std::to_string(row));
    return false;
  }
  if (c.cls == ClassList) {
    // The activated row becomes the only selected one before the event goes out, since Fire puts
    // the current selection into the event's data.
    for (auto& r : c.rows) r.selected = false;
    c.rows[row - 1].selected = true;
  } else {
    c.chosen = row;
  }
  Fire(c, EventActivated, row, row);
  return true;
}

bool Controls::Popup(SimControl& c) {
  if (c.module) {
    sim_.Fault("cannot ask " + Describe(c) + " for a pop-up menu");
    return false;
  }
  std::vector<int32_t> selection = Selection(c);
  // Selection lists rows from the top, so this is the topmost selected one, or 0 if nothing is
  // selected.
  int32_t row = selection.empty() ? 0 : selection[0];
  Fire(c, EventPopupRequest, row, row);
  return true;
}

bool Controls::Step(SimControl& c, bool up) {
  if (c.cls != ClassNumber) {
    sim_.Fault("cannot step " + Describe(c));
    return false;
  }
  // The field tells its callback; one that sets the text itself has stepped the value,
  // else the field steps it by its increment.
  const uint64_t writes = c.textWrites;
  Fire(c, up ? EventStepUp : EventStepDown, 0, 0);
  // The callback may have ended the control, in which case Find answers null and there is nothing
  // left to step. textWrites counts every Text attribute that was set, so a callback that writes
  // the same text again has also stepped the value.
  if (!C().Find(c.Handle()) || c.textWrites != writes) return true;
  // A text that is not a number counts as 0, so stepping an empty field up by 1 gives 1.
  double value = IsNumber(c.text) ? std::strtod(c.text.c_str(), nullptr) : 0.0;
  value += up ? c.increment : -c.increment;
  char formatted[64];
  // Fifteen digits hide the rounding of binary fractions: 0.2 stepped by 0.1 is stored as 0.3 and
  // not as 0.30000000000000004.
  std::snprintf(formatted, sizeof formatted, "%.15g", value);
  c.text = formatted;
  return true;
}

// Answers a 1-based row, the first of several that match, and 0 when there is none. RowShows takes
// the 0-based index.
int32_t Controls::RowByText(const SimControl& c, const std::string& text) const {
  for (size_t i = 0, n = RowCount(c); i < n; ++i)
    if (RowShows(c, i, text)) return static_cast<int32_t>(i + 1);
  return 0;
}

bool Controls::RowShows(const SimControl& c, size_t row, std::string_view text) const {
  if (c.Chooses()) return c.items[row] == text;
  // Only the first cell counts, and a row without cells matches no text, not even an empty one.
  return !c.rows[row].cells.empty() && c.rows[row].cells.View(0) == text;
}

// ---- focus ----

void Controls::SetFocus(SimControl& c) {
  if (c.module) {
    // The module's own routine picks the control within it. When that calls SetFocus of a host
    // control, the call comes back here and takes the line below.
    ControlSetFocus(c.moduleHandle);
    return;
  }
  c.window->focus = &c;
}

int32_t Controls::FocusMove(SimWindow& window, ControlHandle** ring, int32_t count, bool forward) {
  std::vector<SimControl*> members(static_cast<size_t>(count));
  // Empty places and handles of ended controls become null and are stepped over later, so the ring
  // keeps its positions.
  for (int32_t i = 0; i < count; ++i) members[i] = ring[i] ? Find(ring[i]) : nullptr;
  // A module control holds the focus when one of the controls it made does.
  int32_t at = -1;
  // Starts at the focused control and goes up through its makers until one of them is in the ring.
  // Without such a one there is no place to move from.
  for (SimControl* f = window.focus; f && at < 0; f = f->parent)
    for (int32_t i = 0; i < count; ++i)
      if (members[i] == f) at = i;
  if (at < 0) return 0;
  for (int32_t step = 1; step < count; ++step) {
    // Adding count before the last remainder keeps the index positive: with 4 members, one step
    // back from 0 gives -1, then 3, the and-last member. step stays below count, so the search
    // never returns to where it began.
    int32_t i = ((forward ? at + step : at - step) % count + count) % count;
    SimControl* m = members[i];
    // Greyed or hidden host controls are stepped over. A module control is taken whatever its
    // flags say, as the focus goes to something inside it.
    if (!m || (!m->module && (m->greyed || !m->shown))) continue;
    SetFocus(*m);
    return 1;
  }
  return 0;
}

// ---- attributes ----

Status Controls::SetAttributes(SimControl& c, ControlAttribute* list, int32_t count) {
  // A bad list fails as a whole; after this the call answers 0, and each entry tells in its own
  // status how it went.
  if (count < 0 || (count > 0 && !list)) return StatusFailed;
  for (int32_t i = 0; i < count; ++i) {
    ControlAttribute& a = list[i];
    a.status = 0;
    // The property, tree and browse parts go first and may take an attribute for themselves. What
    // they take does not reach the general cases below.
    if (c.props && PropertySetAttribute(c, a)) continue;
    if (c.tree && TreeSetAttribute(c, a)) continue;
    if (c.browse && BrowseSetAttribute(c, a)) continue;
    if (a.code == attr::CheckState && c.cls == ClassCheckBox) {
      c.state = a.value != 0;
      continue;
    }
    bool ok = true;
    std::string text;
    std::vector<std::string> items;
    switch (a.code) {
      case attr::Enabled: c.greyed = a.value == 0; break;
      case attr::CallbackData: c.data = AttrValuePointer(a); break;
      case attr::X: c.x = static_cast<int32_t>(a.value); break;
      case attr::Y: c.y = static_cast<int32_t>(a.value); break;
      // Either dimension marks the control as sized. GetSize still reckons the other one if it is
      // not positive.
      case attr::Width: c.width = static_cast<int32_t>(a.value); c.sized = true; break;
      case attr::Height: c.height = static_cast<int32_t>(a.value); c.sized = true; break;
      case attr::Text:
        if ((ok = IsText(a.valueType) && ReadText(static_cast<uint64_t>(a.value), static_cast<const char*>(a.pointer), text))) {
          c.text = std::move(text);
          c.selectFrom = c.selectTo = 0;  // a new text has nothing selected
          ++c.textWrites;
        }
        break;
      case attr::Caret:
        // Before the 1-based character: the insertion point's 0-based index.
        c.caret = static_cast<int32_t>(std::clamp<int64_t>(a.value - 1, 0, static_cast<int64_t>(c.text.size())));
        break;
      case attr::TopRow:
        if ((ok = c.cls == ClassList && a.value >= 1 && a.value <= static_cast<int64_t>(c.rows.size())))
          c.topRow = static_cast<int32_t>(a.value);
        break;
      case attr::SecondText:
        if ((ok = IsText(a.valueType) && ReadText(static_cast<uint64_t>(a.value), static_cast<const char*>(a.pointer), text)))
          c.text2 = std::move(text);
        break;
      case attr::Names:
        if ((ok = ReadItems(a, items))) c.items = std::move(items);
        break;
      case attr::Lines:
        if ((ok = ReadItems(a, items))) {
          c.text.clear();
          // The lines are joined by newlines with none at the end, which is the form SplitLines
          // takes apart again.
          for (size_t k = 0; k < items.size(); ++k) c.text += (k ? "\n" : "") + items[k];
        }
        break;
      case attr::Mask: c.mask = static_cast<char>(a.value & 0xFF); break;
      case attr::Selected: c.chosen = static_cast<int32_t>(a.value); break;
      case attr::Shown: c.shown = a.value != 0; break;
      case attr::Increment:
        if ((ok = a.valueType == AttrDouble)) c.increment = AttrRealValue(a);
        break;
      case attr::MaxLength: c.maxLength = static_cast<int32_t>(a.value); break;
      case attr::ReadOnly: c.readOnly = a.value != 0; break;
      case attr::Selection: {
        // value is the number of rows and pointer an array of 1-based row numbers. A null pointer
        // is accepted only with a count of 0, which clears the selection.
        if (!(ok = a.value >= 0 && a.value <= kMaxRows && (a.value == 0 || a.pointer))) break;
        auto* rows = static_cast<const int32_t*>(a.pointer);
        for (auto& r : c.rows) r.selected = false;
        // Row numbers outside the list are passed over without a fault.
        for (int64_t k = 0; k < a.value; ++k)
          if (rows[k] >= 1 && rows[k] <= static_cast<int32_t>(c.rows.size())) c.rows[rows[k] - 1].selected = true;
        break;
      }
      case attr::ViewMode: c.viewMode = static_cast<int32_t>(a.value); break;
      default:
        // An attribute without a field of its own is kept whole for GetAttributes to answer. A
        // text also gets a copy of its own, because the caller's pointer need not last beyond this
        // call.
        c.other[a.code] = a;
        if (IsText(a.valueType)) {
          if ((ok = ReadText(static_cast<uint64_t>(a.value), static_cast<const char*>(a.pointer), text)))
            c.otherTexts[a.code] = std::move(text);
        } else {
          // The code may have carried a text before. If that stayed, GetAttributes would prefer it
          // to the new value.
          c.otherTexts.erase(a.code);
        }
        break;
    }
    if (!ok) {
      a.status = static_cast<uint32_t>(StatusFailed);
      sim_.Fault("SetAttributes " + std::to_string(a.code) + " of " + Describe(c) + " with a value it cannot read");
    }
  }
  return 0;
}

void* Controls::HandOut(SimControl& c, size_t bytes, std::string what) {
  // Zeroed, so callers that ask for one byte more than they copy get a terminated text. At least
  // one byte is asked for, which gives an empty answer a block and thereby a key of its own in
  // handedOut_.
  void* block = std::calloc(1, bytes ? bytes : 1);
  handedOut_[block] = Handout{&c, std::move(what), {}, bytes, {}};
  return block;
}

// A block given back is not freed at once. While released_ holds it, its address cannot be handed
// out anew, which is what lets Cleanup recognise a text that comes back twice.
void Controls::Release(void* block, size_t bytes) {
  constexpr size_t kKeptCount = 64, kKeptBytes = 64 * 1024;
  // A block over 65536 bytes is freed straight away, as keeping it would push out all the others.
  if (bytes > kKeptBytes) {
    std::free(block);
    return;
  }
  released_.push_back(Released{block, bytes});
  releasedBytes_ += bytes;
  // The oldest go first, until at most 64 blocks and 65536 bytes are left.
  while (released_.size() > kKeptCount || releasedBytes_ > kKeptBytes) {
    std::free(released_.front().block);
    releasedBytes_ -= released_.front().bytes;
    released_.pop_front();
  }
}

void Controls::StoreItemAttributes(SimControl& c, ItemAttributes& kept, ControlAttribute* list, int32_t count) {
  // One unreadable attribute does not stop the rest; it is marked and reported, and the loop goes
  // on.
  for (int32_t i = 0; i < count; ++i) {
    list[i].status = 0;
    if (!kept.Store(list[i])) {
      list[i].status = static_cast<uint32_t>(StatusFailed);
      sim_.Fault("item attribute " + std::to_string(list[i].code) + " for " + Describe(c) + " it cannot read");
    }
  }
}

void Controls::AnswerItemAttributes(SimControl& c, const ItemAttributes& kept, ControlAttribute* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    const ItemAttributes::Kept* k = kept.Find(list[i].code);
    if (!k) {
      // Value and pointer are cleared, so the caller does not take what it passed in for an
      // answer.
      list[i].status = static_cast<uint32_t>(StatusAttributeUnsupported);
      list[i].value = 0;
      list[i].pointer = nullptr;
      continue;
    }
    list[i].status = 0;
    void* block = ItemAttributes::HasBlock(*k)
                      ? HandOut(c, ItemAttributes::BlockBytes(*k), "item attribute " + std::to_string(k->code))
                      : nullptr;
    ItemAttributes::Answer(*k, block, list[i]);
  }
}

std::vector<int32_t> Controls::Selection(const SimControl& c) const {
  std::vector<int32_t> out;
  if (c.Chooses()) {
    // chosen may have been set to any number by an attribute, and the items may have been replaced
    // since, so it is checked before use.
    if (c.chosen > 0 && c.chosen <= static_cast<int32_t>(c.items.size())) out.push_back(c.chosen);
    return out;
  }
  // Counted first: a selection of every row of a long list is not grown by doubling.
  out.reserve(std::count_if(c.rows.begin(), c.rows.end(), [](const ListRow& r) { return r.selected; }));
  for (size_t i = 0; i < c.rows.size(); ++i)
    if (c.rows[i].selected) out.push_back(static_cast<int32_t>(i + 1));
  return out;
}

Status Controls::GetAttributes(SimControl& c, ControlAttribute* list, int32_t count) {
  if (count < 0 || (count > 0 && !list)) return StatusFailed;
  int32_t w = 0, h = 0;
  // Reckoned once, so width and height follow the same rules as the GetSize method, including for
  // a control that was never sized.
  GetSize(c, nullptr, nullptr, &w, &h);
  for (int32_t i = 0; i < count; ++i) {
    ControlAttribute& a = list[i];
    a.status = 0;
    auto text = [&](const std::string& s, std::string what) {
      char* block = static_cast<char*>(HandOut(c, s.size() + 1, std::move(what)));
      std::memcpy(block, s.data(), s.size());
      a.value = static_cast<int64_t>(s.size());
      a.pointer = block;
    };
    auto items = [&](const auto& all, std::string what) {
      // Views into the caller's strings, which have to last until FillItems has run.
      const std::vector<std::string_view> texts(all.begin(), all.end());
      void* block = HandOut(c, ItemsBytes(texts), std::move(what));
      FillItems(block, texts);
      a.value = static_cast<int64_t>(texts.size());
      a.pointer = block;
    };
    std::vector<int32_t> selection;
    // The special parts answer first, in the order in which SetAttributes offers them.
    // ListGetAttribute comes last and takes only the selection asked for as names.
    if ((c.props && PropertyGetAttribute(c, a)) || (c.tree && TreeGetAttribute(c, a)) ||
        (c.browse && BrowseGetAttribute(c, a)) || ListGetAttribute(c, a))
      continue;
    if (a.code == attr::CheckState && c.cls == ClassCheckBox) {
      a.value = c.state;
      continue;
    }
    switch (a.code) {
      case attr::Enabled: a.value = c.greyed ? 0 : 1; break;
      case attr::CallbackData: a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(c.data)); break;
      case attr::RowCount: a.value = static_cast<int64_t>(c.rows.size()); break;
      case attr::ColumnCount: a.value = static_cast<int64_t>(c.columns.size()); break;
      case attr::X: a.value = c.x; break;
      case attr::Y: a.value = c.y; break;
      case attr::Width: a.value = w; break;
      case attr::Height: a.value = h; break;
      case attr::Text:
        // A choice's text is its chosen item.
        if (c.Chooses() && c.chosen > 0 && c.chosen <= static_cast<int32_t>(c.items.size()))
          text(c.items[c.chosen - 1], Labelled("text", a.code));
        else
          text(c.text, Labelled("text", a.code));
        break;
      // Through an unsigned byte, or a mask above 127 would come out negative where char is
      // signed.
      case attr::Mask: a.value = static_cast<uint8_t>(c.mask); break;
      case attr::Increment: a = AttrReal(a.code, c.increment); break;
      case attr::ReadOnly: a.value = c.readOnly ? 1 : 0; break;
      case attr::SecondText: text(c.text2, Labelled("text", a.code)); break;
      case attr::Names: items(c.items, Labelled("items", a.code)); break;
      // The temporary list lasts until the call is over, so the views taken of it inside items
      // stay good.
      case attr::Lines: items(SplitLines(c.text), Labelled("lines", a.code)); break;
      case attr::Selected: a.value = c.chosen; break;
      case attr::Shown: a.value = c.shown ? 1 : 0; break;
      case attr::MaxLength: a.value = c.maxLength; break;
      case attr::ControlClass: a.value = c.cls; break;
      // Back to the 1-based character that the caret stands before, the reverse of the setting.
      case attr::Caret: a.value = c.caret + 1; break;
      case attr::TopRow: a.value = c.topRow; break;
      case attr::Selection: {
        selection = Selection(c);
        void* block = HandOut(c, selection.size() * sizeof(int32_t), Labelled("selection", a.code));
        // An empty vector may have a null data pointer, which memcpy must not be given even for
        // zero bytes.
        if (!selection.empty()) std::memcpy(block, selection.data(), selection.size() * sizeof(int32_t));
        a.value = static_cast<int64_t>(selection.size());
        a.pointer = block;
        break;
      }
      case attr::SelectedRows: {
        // The selected rows: n row pointers.  A row of as many cells as the answer gives is
        // handed out where the list keeps it, its block held until the answer is given
        // back; a narrower row, and a choice's item, is written after the pointers, its
        // cells, then their texts.
        selection = Selection(c);
        const bool choice = c.cls == ClassChoice;
        const auto& listed = std::as_const(c.rows);
        auto width = [&](int32_t r) { return choice ? size_t{1} : listed[r - 1].cells.size(); };
        auto cell = [&](int32_t r, size_t k) {
          return choice ? std::string_view(c.items[r - 1]) : listed[r - 1].cells.View(k);
        };
        // Every row of the answer has the same number of cells: the number of columns, or the
        // width of the widest selected row if that is more. Missing cells are answered as empty
        // texts.
        size_t cells = c.columns.size();
        for (int32_t r : selection) cells = std::max(cells, width(r));
        auto kept = [&](size_t i) { return !choice && cells > 0 && width(selection[i]) == cells; };
        auto text = [&](size_t i, size_t k) {
          return k < width(selection[i]) ? cell(selection[i], k) : std::string_view();
        };
        // A text already there for the row before, in the same column (a type, a folder),
        // and every empty text are pointed at again: a selection of a long list holds little
        // more than its names.
        auto again = [&](size_t i, size_t k, std::string_view t) { return t.empty() || (i > 0 && text(i - 1, k) == t); };
        // Measured, then written straight into the block: a selection of every row of a
        // long list is not gathered twice.
        size_t written = 0, bytes = 1;  // the one empty text
        // This pass and the writing pass must skip and share by the same tests, or the block would
        // be too small. Two rows of the cells A, T and BC, T under 3 columns need 2 + 2 + 3 bytes,
        // as the second T is shared; with the one empty text that is 8, plus 2 pointers and 6
        // items.
        for (size_t i = 0; i < selection.size(); ++i) {
          if (kept(i)) continue;
          ++written;
          for (size_t k = 0; k < cells; ++k)
            if (const std::string_view t = text(i, k); !again(i, k, t)) bytes += t.size() + 1;
        }
        const size_t head = selection.size() * sizeof(TextItem*);
        // The block holds the row pointers, then the items, then the texts. The parts with
        // alignment needs come first, and the texts, which have none, last.
        bytes += head + written * cells * sizeof(TextItem);
        char* block = static_cast<char*>(HandOut(c, bytes, Labelled("selected rows", a.code)));
        std::vector<RowCells>& holds = handedOut_.at(block).holds;
        auto** rows = reinterpret_cast<TextItem**>(block);
        auto* items = reinterpret_cast<TextItem*>(block + head);
        char* const empty = reinterpret_cast<char*>(items + written * cells);
        *empty = '\0';
        char* at = empty + 1;
        for (size_t i = 0; i < selection.size(); ++i) {
          if (kept(i)) {
            const RowCells& row = listed[selection[i] - 1].cells;
            // The module reads the rows through const pointers only.
            rows[i] = const_cast<TextItem*>(row.Items());
            // Neighbouring rows often share a block, so comparing with the last one held keeps the
            // list short while it grows.
            if (holds.empty() || holds.back().Block() != row.Block()) holds.push_back(row);
            continue;
          }
          rows[i] = items;
          items += cells;
          for (size_t k = 0; k < cells; ++k) {
            // A shared text is taken over by copying the item of the row before. That row may be
            // one the list keeps, in which case its block is among those held and the pointer
            // stays good.
            const std::string_view t = text(i, k);
            if (t.empty()) rows[i][k] = TextItem{0, 0, empty};
            else if (again(i, k, t)) rows[i][k] = rows[i - 1][k];
            else at = PutItem(rows[i][k], at, t);
          }
        }
        // Rows of one block that the selection's order parts are held once all the same.
        auto byBlock = [](const RowCells& x, const RowCells& y) { return std::less<>()(x.Block(), y.Block()); };
        std::sort(holds.begin(), holds.end(), byBlock);
        holds.erase(std::unique(holds.begin(), holds.end(),
                                [](const RowCells& x, const RowCells& y) { return x.Block() == y.Block(); }),
                    holds.end());
        holds.shrink_to_fit();
        a.value = static_cast<int64_t>(selection.size());
        // Tells the reader how many items each row pointer leads to, which nothing else in the
        // answer says.
        a.reserved1 = static_cast<uint32_t>(cells);
        a.pointer = block;
        break;
      }
      case attr::SelectionCount: a.value = static_cast<int64_t>(Selection(c).size()); break;
      case attr::ViewMode: a.value = c.viewMode; break;
      default: {
        auto it = c.other.find(a.code);
        if (it == c.other.end()) {
          a.status = static_cast<uint32_t>(StatusAttributeUnsupported);
          break;
        }
        // A text is answered from the control's own copy in a fresh block. Any other value goes
        // back as it was set, with the caller's own pointer, which is not entered in handedOut_.
        auto t = c.otherTexts.find(a.code);
        if (t != c.otherTexts.end()) {
          text(t->second, "text");
        } else {
          a.value = it->second.value;
          a.pointer = it->second.pointer;
        }
        break;
      }
    }
  }
  return 0;
}

Status Controls::Cleanup(SimControl& c, ControlAttribute* list, int32_t count) {
  if (count < 0 || (count > 0 && !list)) return StatusFailed;
  for (int32_t i = 0; i < count; ++i) {
    void* p = list[i].pointer;
    if (!p) continue;
    auto it = handedOut_.find(p);
    if (it == handedOut_.end()) {
      // Attribute lists also carry the module's own pointers; only a text the control
      // handed out and got back before is a fault.
      if ((IsText(list[i].valueType) || list[i].valueType == AttrTextList || list[i].valueType == AttrList) &&
          std::any_of(released_.begin(), released_.end(), [p](const Released& r) { return r.block == p; }))
        sim_.Fault("CleanupResources of " + Describe(c) + " gives back a text twice");
      continue;
    }
    // The size is read before the entry is erased. Erasing also lets go of the row blocks that a
    // selected-rows answer was holding.
    const size_t bytes = it->second.bytes;
    handedOut_.erase(it);
    Release(p, bytes);
  }
  return 0;
}

void Controls::GetSize(SimControl& c, int32_t* x, int32_t* y, int32_t* w, int32_t* h) const {
  const DisplayRecord& d = sim_.area<Frames>().display();
  int32_t cw = d.cellWidth, ch = d.cellHeight;
  int32_t width = c.width, height = c.height;
  // Width and height are reckoned separately. A button counts at least 6 characters plus 2: OK
  // gives 8 cells, and a text of 8 characters gives 10.
  if (!c.sized || width <= 0) {
    int32_t len = static_cast<int32_t>(c.text.size());
    switch (c.cls) {
      case ClassButton: width = (std::max(len, 6) + 2) * cw; break;
      case ClassText: width = std::max(len, 1) * cw; break;
      case ClassMultiLine: case ClassList: width = 40 * cw; break;
      default: width = 20 * cw; break;
    }
  }
  if (!c.sized || height <= 0) {
    switch (c.cls) {
      // Whole-number division: with cells 16 high a button is 24 high, and a class not named here
      // is 20.
      case ClassButton: height = ch + ch / 2; break;
      case ClassText: height = ch; break;
      case ClassMultiLine: height = 5 * ch; break;
      case ClassList: height = 10 * ch; break;
      default: height = ch + ch / 4; break;
    }
  }
  // Each answer is optional; GetAttributes, for one, passes null for the position.
  if (x) *x = c.x;
  if (y) *y = c.y;
  if (w) *w = width;
  if (h) *h = height;
}

void Controls::Account(std::vector<std::string>& problems) const {
  std::map<std::string, int> what;
  // Blocks with the same label and owner are counted together, so two texts of one entry make one
  // line that starts with 2. For a control whose record has gone, the name that ForgetRecord wrote
  // down is used.
  for (auto& [block, h] : handedOut_) ++what[h.what + " of " + (h.control ? Describe(*h.control) : h.of)];
  for (auto& [w, n] : what)
    problems.push_back(std::to_string(n) + " " + w + " handed out by the host and never given back");
}

}  // namespace sim
