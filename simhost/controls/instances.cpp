/*
 * Makes and runs the objects of other host modules that a window can hold: a tab control, its
 * pages, a container around a page, and a button. Each one is a pair, a SimControl from Controls
 * and an ObjectState kept here, joined through byControl_. The functions put into the control's
 * method slots turn an instance or handle back into its state and pass the call to Objects. AddTab
 * makes a page and reads its facts once, Type queues edits on it, and Apply sends them to the
 * table services. Destroy marks a state released, but it stays until Controls forgets the
 * control's record, so late calls are caught and closed windows can still be drawn.
 */
#include "simhost/controls/instances.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <span>

#include "host/attributes.h"
#include "host/files.h"
#include "host/library.h"
#include "host/properties.h"
#include "host/tables.h"
#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

namespace sheet = zolzu2::sheet;
namespace attr = zolzu2::attr;

// The slot functions below are plain functions with no Objects at hand, so they reach the running
// simulation and its objects through these two.
Sim& S() { return Sim::Current(); }
Objects& O() { return S().area<Objects>(); }

// The button is a button among the controls; the rest have classes of their own.
constexpr const char* kModules[] = {"ZOLZTABR", "ZOLZCSIZ", "ZOLZFGEN", "ZOLZFENG", "ZOLZRGEN", "ZOLZCGEN",
                                    "ZOLZCEHS", "ZOLZMGEN", "ZOLZMCLS", "ZOLZMVST", "ZOLZMCUB", "ZOLZTGEN",
                                    "ZOLZTOTH", "ZOLZTCOL", "ZOLZTIDX", "ZOLZTNTG", "ZOLZPASS"};
// Kept out of kModules, so ObjectClassOf answers -1 for it; Make tests for this name first and
// uses ClassButton.
constexpr char kButton[] = "ZOLZCOPB";

// Arguments go by value, so a caller passes the address of whatever the service is to fill in.
template <class Tag, class... A>
auto Call(A... args) {
  return Trampoline<Tag>::Call(args...);
}

// A terminated text runs to its NUL; the other two kinds take their length from the value field,
// accepted from 1 to 4096. Everything else comes out as an empty text, so a caller cannot tell a
// missing text from an empty one.
std::string TextOf(const ControlAttribute& a) {
  if (a.valueType == AttrTerminated) return a.pointer ? std::string(static_cast<const char*>(a.pointer)) : "";
  if ((a.valueType == AttrText || a.valueType == AttrTextAlt) && a.pointer && a.value > 0 && a.value <= 4096)
    return std::string(static_cast<const char*>(a.pointer), static_cast<size_t>(a.value));
  return {};
}

// The text has the form code=value, a numeric 7 under code 12 giving "12=7". GetAttributes depends
// on this form: it reads a number back from what follows the '='.
std::string Describe(const ControlAttribute& a) {
  std::string code = std::to_string(a.code) + "=";
  switch (a.valueType) {
    case AttrText:
    case AttrTextAlt:
    case AttrTerminated: return code + Quoted(TextOf(a));
    case AttrPointer: {
      if (!a.value) return code + "null";
      // A control is named, so that what a window links to what shows.
      Controls& controls = S().area<Controls>();
      // A pointer that Controls does not know as a control's handle shows just as "object", so no
      // address gets into the text.
      const SimControl* c = controls.Find(static_cast<const ControlHandle*>(AttrValuePointer(a)));
      return code + (c ? controls.Describe(*c) : "object");
    }
    default: return code + std::to_string(a.value);
  }
}

// For slots of every object but the button, the instance is the ObjectState itself, as Make sets
// it; the button's instance is its SimControl and must not come through here. A released state is
// still kept for a while, which is what lets a late call be reported as a fault.
ObjectState* Live(void* instance, const char* method) {
  auto* o = static_cast<ObjectState*>(instance);
  if (!o || o->released) {
    S().Fault(std::string(method) + " of an object that was given back");
    return nullptr;
  }
  return o;
}
// Slots that take a handle go by way of the control. Of answers null for a released object too, so
// an unknown handle and one already given back end in the same fault.
ObjectState* LiveHandle(ControlHandle* handle, const char* method) {
  SimControl* c = S().area<Controls>().Find(handle);
  ObjectState* o = c ? O().Of(*c) : nullptr;
  if (!o) S().Fault(std::string(method) + " of something that is not a live object");
  return o;
}

Status MSet(void* instance, ControlAttribute* list, int32_t count) {
  ObjectState* o = Live(instance, "SetAttributes");
  return o ? O().SetAttributes(*o, list, count) : StatusFailed;
}
Status MGet(void* instance, ControlAttribute* list, int32_t count) {
  ObjectState* o = Live(instance, "GetAttributes");
  return o ? O().GetAttributes(*o, list, count) : StatusFailed;
}
// The button's attributes are its control's; its object keeps what it was told besides, as
// every object does, so that what it links to still shows once its window went.
Status MButtonSet(void* instance, ControlAttribute* list, int32_t count) {
  // Make leaves the button's instance as the host set it, so this is the control's record and not
  // an ObjectState.
  auto& c = *static_cast<SimControl*>(instance);
  // A code set twice keeps its latest description. The list goes on to the control whether or not
  // a live object was found to note it.
  if (ObjectState* o = O().Of(c); o && count > 0 && list)
    for (int32_t i = 0; i < count; ++i) o->attributes[list[i].code] = Describe(list[i]);
  return S().area<Controls>().SetAttributes(c, list, count);
}
Status MMethods(ControlHandle* handle, int32_t message, ControlAttribute* list, int32_t count) {
  ObjectState* o = LiveHandle(handle, "Methods");
  return o ? O().Methods(*o, message, list, count) : StatusFailed;
}
// Once the first call has marked the object released, a second one finds nothing live, raises a
// fault and answers StatusFailed.
Status MDestroy(ControlHandle* handle) {
  ObjectState* o = LiveHandle(handle, "Destroy");
  if (!o) return StatusFailed;
  O().Destroy(*o);
  return 0;
}
// The button's check before its window accepts: what the script answers for the button's
// label, 0 when it answers nothing.
Status MCheck(void* instance) {
  ObjectState* o = instance ? O().Of(*static_cast<SimControl*>(instance)) : nullptr;
  if (!o) {
    S().Fault("slot 5 of something that is not a live button object");
    return StatusFailed;
  }
  User* user = S().user();
  std::optional<Reply> reply = user ? user->ObjectAnswer(o->control->text) : std::nullopt;
  // Only the first number of a reply counts: one with 3 and 7 answers 3. No user, no reply and a
  // reply without numbers all give 0.
  const int32_t answer = reply && !reply->numbers.empty() ? static_cast<int32_t>(reply->numbers[0]) : 0;
  S().Record("object", "button " + Quoted(o->control->text) + " check answers " + std::to_string(answer));
  return answer;
}

// "LIBREF.NAME.TYPE" into its parts, blanks dropped.
bool SplitMemberText(const std::string& text, std::string* libref, std::string* name) {
  // The first and last dots bound the name, so "WORK.SALES.DATA" gives WORK and SALES, and
  // "A.B.C.D" gives A and "B.C". With one dot both searches find the same place and the text is
  // refused. The type is not handed back.
  const size_t a = text.find('.');
  const size_t b = text.rfind('.');
  if (a == std::string::npos || b == a) return false;
  *libref = Trimmed(text.data(), a);
  *name = text.substr(a + 1, b - a - 1);
  // OpenOwn copies the name at its full length, so an overlong one has to be refused here; the
  // libref is cut there instead.
  return !libref->empty() && !name->empty() && name->size() <= NameLength;
}

// A handle of the page's own on the member its text names.
void* OpenOwn(const ObjectState& page, bool update) {
  std::string libref, name;
  if (!SplitMemberText(page.memberText, &libref, &name)) return nullptr;
  MemberOpenRequest request{};
  // Blanks first, then the libref over them: a short one ends up padded to LibrefLength.
  std::memset(request.member.libref, ' ', LibrefLength);
  std::memcpy(request.member.libref, libref.data(), std::min<size_t>(libref.size(), LibrefLength));
  request.member.nameLength = static_cast<int16_t>(name.size());
  std::memcpy(request.member.name, name.data(), name.size());
  request.openFlags = update ? TableOpenUpdateShort : TableOpenRead;
  request.position = -1;
  request.one = 1;
  void* table = nullptr;
  // The caller owns the handle it gets: Apply either closes it or leaves it with the page. Null
  // covers both a bad member text and a failed open.
  return Call<svc::HostTableOpen>(&table, &request) == 0 ? table : nullptr;
}

}  // namespace

// An object's class number is ObjectClassBase plus its place in kModules, so ZOLZTABR has the base
// itself and ZOLZCSIZ one more. Reordering the table renumbers the classes. ObjectClassOf is the
// inverse.
const char* ObjectModuleName(int32_t cls) {
  const int32_t k = cls - ObjectClassBase;
  return k >= 0 && k < static_cast<int32_t>(std::size(kModules)) ? kModules[k] : nullptr;
}

int32_t ObjectClassOf(const std::string& module) {
  for (size_t k = 0; k < std::size(kModules); ++k)
    if (module == kModules[k]) return ObjectClassBase + static_cast<int32_t>(k);
  return -1;
}

Objects::Objects(Sim& sim) : sim_(sim) {
  sim_.area<Controls>().OnForget([this](SimControl& c) { Forgotten(c); });
}

// Runs while the control's record still exists, and clears each pointer to it held here. Its own
// state goes too if it was released; one that was not stays without a control, so that Account can
// still report it. Since the map entry and the page and tab links go in the same call, a page or
// tab pointer that is set has an entry in byControl_.
void Objects::Forgotten(SimControl& control) {
  if (auto it = byControl_.find(&control); it != byControl_.end()) {
    ObjectState* o = it->second;
    byControl_.erase(it);
    o->control = nullptr;
    if (o->released) std::erase_if(objects_, [o](const std::unique_ptr<ObjectState>& p) { return p.get() == o; });
  }
  for (auto& o : objects_) {
    if (o->page == &control) o->page = nullptr;
    // Backwards, so that an erase does not shift entries still to be looked at. The title goes
    // with its tab because Draw pairs the two by index.
    for (size_t k = o->tabs.size(); k-- > 0;)
      if (o->tabs[k] == &control) {
        o->tabs.erase(o->tabs.begin() + static_cast<long>(k));
        if (k < o->titles.size()) o->titles.erase(o->titles.begin() + static_cast<long>(k));
      }
  }
}

// Finds live objects only. Code that must also see released ones, such as Draw, looks in
// byControl_ itself.
ObjectState* Objects::Of(const SimControl& control) {
  auto it = byControl_.find(&control);
  return it == byControl_.end() || it->second->released ? nullptr : it->second;
}

// Starts from a control with the host's full method table and swaps in the slots the object
// answers itself; the others stay the host's. The state is entered in both byControl_ and
// objects_, the second of which owns it.
ObjectState& Objects::Make(SimWindow& window, const std::string& module, CallbackHandle callback) {
  Controls& controls = sim_.area<Controls>();
  const bool button = module == kButton;
  SimControl& c = controls.MakeObject(window, button ? ClassButton : ObjectClassOf(module), callback);
  auto o = std::make_unique<ObjectState>();
  o->module = module;
  o->control = &c;
  auto& slot = c.methods.slot;
  const std::string label = module + " object";
  // Pinned to the control as the methods they replace, which go at once: no one was
  // handed them.
  auto replace = [&](int index, CallbackHandle h) {
    // Read before the slot is overwritten, since the old handle must still be freed and given up.
    const CallbackHandle made = slot[index];
    slot[index] = h;
    sim_.AllowLiveCallback(h);
    sim_.FreeCallback(made);
    sim_.GiveUp(made);
  };
  constexpr bool pinned = true;
  // The button keeps the host's own size and press; its check and its end are the object's.
  if (button) {
    replace(SlotSetAttributes, sim_.MakeHostCallback(&MButtonSet, &c, label, pinned));
    replace(SlotGetState, sim_.MakeHostCallback(&MCheck, &c, label, pinned));
  } else {
    // The set and get slots receive the instance, the methods and destroy slots the handle, which
    // is why their functions find the state in different ways.
    replace(SlotSetAttributes, sim_.MakeHostCallback(&MSet, &c, label, pinned));
    replace(SlotGetAttributes, sim_.MakeHostCallback(&MGet, &c, label, pinned));
    replace(SlotMethods, sim_.MakeHostCallback(&MMethods, &c, label, pinned));
  }
  replace(SlotDestroy, sim_.MakeHostCallback(&MDestroy, &c, label, pinned));
  // Taken before the pointer is moved into objects_. The state itself stays where it is on the
  // heap, so this reference and the pointer in byControl_ remain good.
  ObjectState& made = *o;
  byControl_[&c] = o.get();
  objects_.push_back(std::move(o));
  // Slots that take the instance reach the object's state; the button's reach its control.
  if (!button) c.handle.instance = &made;
  return made;
}

Status Objects::Create(ControlHandle** out, SimWindow& window, const std::string& module, ControlAttribute* list,
                       int32_t count, CallbackHandle callback) {
  *out = nullptr;
  // A null list is accepted only with a count of 0. The caller's handle was cleared before this
  // and is set at the very end, so it stays null on each refusal.
  if (count < 0 || count > 4096 || (count > 0 && !list)) {
    sim_.Fault("HostCreateInstance with a bad attribute list");
    return StatusFailed;
  }
  // Only the button and the tab control can be asked for directly; pages and containers come into
  // being through AddTab.
  if (module != kButton && module != "ZOLZTABR") {
    sim_.Record("object", "no object of module " + Quoted(module) + " can be made here");
    return StatusFailed;
  }
  ObjectState& o = Make(window, module, callback);
  // Noted before the attributes are applied, so the record shows the list as the caller passed it.
  for (int32_t i = 0; i < count; ++i) o.created.push_back(Describe(list[i]));
  // The button's state is the host control's: the button gets its instance back.
  if (module == kButton) {
    MButtonSet(o.control, list, count);
  } else {
    SetAttributes(o, list, count);
  }
  sim_.Record("object", module + " made in " + Quoted(window.frame->title));
  *out = &o.control->handle;
  return 0;
}

Status Objects::SetAttributes(ObjectState& o, ControlAttribute* list, int32_t count) {
  // Only a container has a page, and that page has none of its own, so this forwards exactly once.
  // The container's own state is left untouched.
  if (o.page) return SetAttributes(*byControl_[o.page], list, count);
  SimControl& c = *o.control;
  for (int32_t i = 0; i < count; ++i) {
    ControlAttribute& a = list[i];
    // Codes without a case below are still accepted and noted, with status 0.
    a.status = 0;
    o.attributes[a.code] = Describe(a);
    switch (a.code) {
      case attr::X: c.x = static_cast<int32_t>(a.value); break;
      case attr::Y: c.y = static_cast<int32_t>(a.value); break;
      case attr::Width: c.width = static_cast<int32_t>(a.value); c.sized = true; break;
      case attr::Height: c.height = static_cast<int32_t>(a.value); c.sized = true; break;
      // The handle stays its giver's: it is kept for the page to use, and Destroy here does not
      // close it.
      case sheet::TableHandle: o.table = AttrValuePointer(a); break;
      default: break;
    }
  }
  return 0;
}

Status Objects::GetAttributes(ObjectState& o, ControlAttribute* list, int32_t count) {
  if (o.page) return GetAttributes(*byControl_[o.page], list, count);
  for (int32_t i = 0; i < count; ++i) {
    ControlAttribute& a = list[i];
    a.status = 0;
    // After a Columns page has applied through a handle it opened itself, that handle is what this
    // answers, which is how the caller gets hold of it.
    if (a.code == sheet::TableHandle) {
      a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(o.table));
    } else if (a.code == sheet::DataSetTabs && o.attributes.count(a.code)) {
      // The value was kept as Describe wrote it, so the number is what follows the '=': a kept
      // "9=12" gives 12.
      a.value = std::stoll(o.attributes[a.code].substr(o.attributes[a.code].find('=') + 1));
    } else {
      // The call as a whole still answers 0, so a caller has to look at each attribute's own
      // status.
      a.status = static_cast<uint32_t>(StatusAttributeUnsupported);
    }
  }
  return 0;
}

Status Objects::Methods(ObjectState& o, int32_t message, ControlAttribute* list, int32_t count) {
  if (o.page) return Methods(*byControl_[o.page], message, list, count);
  // Logged on the object that deals with the message: a container has already passed it on, so it
  // shows in the page's log.
  o.messages.push_back(message);
  const bool tabs = o.module == "ZOLZTABR";
  if (tabs && message == sheet::AddTab) return AddTab(o, list, count);
  if (tabs && (message == sheet::Apply || message == sheet::CanApply)) {
    for (SimControl* tab : o.tabs) {
      // A tab may be a container, and the edits and the user's answers belong to the page inside
      // it.
      ObjectState* page = byControl_[tab];
      if (page->page) page = byControl_[page->page];
      if (message == sheet::Apply) {
        Apply(*page);
      } else if (const int32_t no = Refuses(*page); no != 0) {
        // The first refusal is the answer for the whole tab control; pages after it are not asked.
        return no;
      }
    }
    return 0;
  }
  if (message == sheet::Apply) return Apply(o);
  if (message == sheet::CanApply) return Refuses(o);
  // Any other message is logged and answered with 0.
  return 0;
}

// The first six entries go by position: 0 is the place, 1 the title, 2 the module, and 5 receives
// the new handle. Entries after them go by code.
Status Objects::AddTab(ObjectState& tabs, ControlAttribute* list, int32_t count) {
  constexpr int32_t kPositional = 6;
  if (count < kPositional || !list) return StatusFailed;
  const std::string module = Trimmed(TextOf(list[2]).c_str(), TextOf(list[2]).size());
  // Without a PageModule entry the page is of the module named by position. A container must have
  // one, since ZOLZCSIZ is itself refused as a page.
  std::string pageModule = module;
  for (int32_t i = kPositional; i < count; ++i)
    if (list[i].code == sheet::PageModule) pageModule = Trimmed(TextOf(list[i]).c_str(), TextOf(list[i]).size());
  // Refused before anything is made: an unknown module, a tab control or container as the page,
  // and a PageModule that differs from the module when no container is asked for.
  if (ObjectClassOf(pageModule) < 0 || pageModule == "ZOLZTABR" || pageModule == "ZOLZCSIZ" ||
      (module != "ZOLZCSIZ" && module != pageModule)) {
    sim_.Record("object", "no page of module " + Quoted(pageModule) + " can be made here");
    return StatusFailed;
  }
  SimWindow& window = *tabs.control->window;
  ObjectState& page = Make(window, pageModule, nullptr);
  ObjectState* object = &page;
  // The container is a second object around the page. The tab list and the caller get the
  // container; the facts, the table and the edits stay with the page.
  if (module == "ZOLZCSIZ") {
    object = &Make(window, module, nullptr);
    object->page = page.control;
    object->created.push_back("43=" + Quoted(pageModule));
  }
  for (int32_t i = 0; i < count; ++i) page.created.push_back(Describe(list[i]));
  for (int32_t i = kPositional; i < count; ++i) {
    const ControlAttribute& a = list[i];
    switch (a.code) {
      case sheet::TableHandle: page.table = AttrValuePointer(a); break;
      case sheet::MemberText: page.memberText = TextOf(a); break;
      case sheet::HostPath: page.path = TextOf(a); break;
      case sheet::FilerefName: page.fileref = TextOf(a); break;
      case sheet::ModeText: page.mode = TextOf(a); break;
      default: break;
    }
  }
  // Has to follow the loop above, as it works from the table, path and fileref set there.
  ReadFacts(page);
  const int64_t position = list[0].value;
  // Places count from 1, and -1 or one past the end appends. With three tabs, 2 gives index 1, 4
  // gives index 3 at the end, and 0 gives index 0.
  const size_t at = position == -1 || position > static_cast<int64_t>(tabs.tabs.size())
                        ? tabs.tabs.size()
                        : static_cast<size_t>(std::max<int64_t>(position - 1, 0));
  tabs.tabs.insert(tabs.tabs.begin() + static_cast<long>(at), object->control);
  // Same index as in the tab list, so that the two stay in step.
  tabs.titles.insert(tabs.titles.begin() + static_cast<long>(at), TextOf(list[1]));
  list[5].value = static_cast<int64_t>(reinterpret_cast<intptr_t>(&object->control->handle));
  return 0;
}

// What a page shows of its object, read when it is made.
void Objects::ReadFacts(ObjectState& p) {
  // Draw shows these lines as they were when the page was made; an edit applied later does not
  // change them.
  std::vector<std::string>& f = p.facts;
  if (!p.memberText.empty()) f.push_back("member " + Quoted(p.memberText));
  if (p.module == "ZOLZFGEN" || (p.module == "ZOLZFENG" && p.fileref.empty())) {
    // With an error code passed in, a missing file becomes a line of text instead of an exception.
    std::error_code ec;
    const auto size = p.path.empty() ? 0 : std::filesystem::file_size(p.path, ec);
    f.push_back("path " + Quoted(p.path));
    if (!p.path.empty()) f.push_back(ec ? "no such file" : std::to_string(size) + " bytes");
  }
  if (!p.fileref.empty()) {
    FileInfoRecord info{};
    // The service takes a blank-padded name: "OUT" gets five blanks. The inner minimum keeps the
    // count from wrapping for a name longer than 8.
    const std::string name = p.fileref + std::string(8 - std::min<size_t>(p.fileref.size(), 8), ' ');
    if (Call<svc::HostFileInfo>(0, name.c_str(), S().Session(), FileInfoAll, 0, &info) == 0)
      f.push_back("fileref " + Trimmed(name.data(), 8) + " engine " + Trimmed(info.engine, 8) +
                  (info.path ? " path " + Quoted(std::string(info.path, static_cast<size_t>(info.pathLength))) : ""));
    else
      f.push_back("fileref " + Trimmed(name.data(), 8) + " is not assigned");
  }
  // The facts below are read through the table handle the page was given; no table is opened just
  // to show them.
  if (!p.table) return;
  if (p.module == "ZOLZTGEN") {
    TableInfoRecord info{};
    if (Call<svc::HostTableAttribute>(p.table, TableInfo, &info) == 0)
      f.push_back("label " + Quoted(std::string(info.label, static_cast<size_t>(std::clamp<int16_t>(info.labelLength, 0, TableLabelLength)))) +
                  ", " + std::to_string(info.rows) + " rows, " + std::to_string(info.columns) + " columns");
  } else if (p.module == "ZOLZTCOL") {
    // Starts at 0, so the loop does nothing if the count call fails without setting it.
    int32_t columns = 0;
    Call<svc::HostTableColumnCount>(p.table, &columns);
    for (int32_t n = 1; n <= columns; ++n) {
      ColumnDescription* d = nullptr;
      // A column that cannot be described is left out and the rest are still listed.
      if (Call<svc::HostColumnDescribe>(p.table, n, &d) != 0 || !d) continue;
      f.push_back("column " + std::string(d->name, static_cast<size_t>(d->nameLength)) + " label " +
                  Quoted(std::string(d->label ? d->label : "", static_cast<size_t>(d->labelLength))));
    }
  } else if (p.module == "ZOLZTIDX" || p.module == "ZOLZTNTG") {
    int32_t n = 0;
    const bool indexes = p.module == "ZOLZTIDX";
    if (Call<svc::HostTableAttribute>(p.table, indexes ? TableIndexCount : TableConstraintCount, &n) == 0)
      f.push_back(std::to_string(n) + (indexes ? " indexes" : " constraints"));
  }
}

// The edits go to the store only now: through the handle the page was given, which its
// giver writes (HostTableEndUpdate) once every page applied, or through one of its own
// (for an update only with mode 'E'), which the page writes.
Status Objects::Apply(ObjectState& p) {
  // Counted for every page asked, although only ZOLZTGEN and ZOLZTCOL have edits to write.
  ++p.applied;
  sim_.Record("object", p.module + " applies");
  const bool general = p.module == "ZOLZTGEN", columns = p.module == "ZOLZTCOL";
  if (!general && !columns) return 0;
  void* table = p.table;
  bool own = false;
  // The General page needs a table only for an edited label, while the Columns page opens one even
  // with nothing typed, because it hands the handle on.
  if (!table && (columns || p.labelEdited)) {
    // The General page opens for update whatever its mode, since it gets here only to set a label.
    // The Columns page does so in mode "E" and otherwise opens for reading.
    table = OpenOwn(p, general || p.mode == "E");
    own = table != nullptr;
    if (!table) {
      sim_.Record("object", p.module + " cannot open " + Quoted(p.memberText));
      // Leaves before the edits are cleared, so they are still pending for a later Apply.
      return StatusFailed;
    }
  }
  Status s = 0;
  if (general && p.labelEdited) {
    TableLabelText label{};
    label.length = static_cast<int16_t>(std::min<size_t>(p.pendingLabel.size(), TableLabelLength));
    std::memcpy(label.text, p.pendingLabel.data(), static_cast<size_t>(label.length));
    s = Call<svc::HostTableAttribute>(table, TableSetLabel, &label);
    // Committed only on the page's own handle; for a given one that is left to its giver.
    if (s == 0 && own) s = Call<svc::HostTableEndUpdate>(table, TableEndCommit);
    // Dropped whether or not the service took it, so another Apply does not send it again.
    p.labelEdited = false;
  }
  if (columns && !p.pendingColumns.empty()) {
    // An edit whose column cannot be found or described is not applied, and the page says
    // so: it never answers that it applied what it dropped.
    int32_t count = 0;
    s = Call<svc::HostTableColumnCount>(table, &count);
    // In the order typed, so of two labels for one column the later wins. Once s is not 0 the
    // inner loop no longer runs, and the remaining edits are skipped.
    for (auto& [name, label] : p.pendingColumns) {
      bool found = false;
      for (int32_t n = 1; n <= count && s == 0 && !found; ++n) {
        ColumnDescription* d = nullptr;
        s = Call<svc::HostColumnDescribe>(table, n, &d);
        if (s != 0 || !d || !SameIgnoringCase(std::string(d->name, static_cast<size_t>(d->nameLength)), name)) continue;
        found = true;
        // A copy, so the description the service handed out is not altered. Its label points into
        // pendingColumns, which is why that list is cleared only after the updates and the commit.
        ColumnDescription edited = *d;
        edited.label = label.data();
        edited.labelLength = static_cast<int16_t>(std::min<size_t>(label.size(), TableLabelLength));
        s = Call<svc::HostColumnUpdate>(table, n, &edited);
      }
      // Turns a column that was not found into a failure, which also holds back the commit below.
      if (s == 0 && !found) s = StatusFailed;
    }
    if (s == 0 && own) s = Call<svc::HostTableEndUpdate>(table, TableEndCommit);
    p.pendingColumns.clear();
  }
  if (s != 0) sim_.Record("object", p.module + " could not apply its edit");
  // The Columns page hands its table on; the General page gives back its own.
  if (columns) p.table = table;
  else if (own) Call<svc::HostTableClose>(table, 0);
  return s;
}

// Asks the script under the module's name, where the button's check uses its label. 0 lets the
// page apply; any other number is the refusal handed back to the caller.
int32_t Objects::Refuses(ObjectState& p) {
  User* user = sim_.user();
  std::optional<Reply> reply = user ? user->ObjectAnswer(p.module) : std::nullopt;
  const int32_t answer = reply && !reply->numbers.empty() ? static_cast<int32_t>(reply->numbers[0]) : 0;
  if (answer != 0) sim_.Record("object", p.module + " refuses to apply");
  return answer;
}

void Objects::Destroy(ObjectState& o) {
  if (o.released) return;
  // Set before the tabs, the page and the control are taken down, so a way back to this object
  // during that time finds it already given back.
  o.released = true;
  // The tab control takes its tabs down, a container its page.
  for (SimControl* tab : o.tabs)
    if (ObjectState* t = Of(*tab)) Destroy(*t);
  if (o.page)
    if (ObjectState* p = Of(*o.page)) Destroy(*p);
  // Last, after everything inside it. The state is not erased here: Forgotten does that when the
  // control's record goes.
  sim_.area<Controls>().Destroy(*o.control);
}

bool Objects::Select(SimControl& control, int32_t tab) {
  ObjectState* o = Of(control);
  if (!o || o->module != "ZOLZTABR" || tab < 1 || tab > static_cast<int32_t>(o->tabs.size())) {
    sim_.Fault("no tab " + std::to_string(tab) + " to show");
    return false;
  }
  // Kept counting from 1, as the script gives it; Draw compares it with index plus 1.
  o->selected = tab;
  return true;
}

// Only queues the edit on the page, reached through its container if it has one; the table is
// untouched until Apply. Labels longer than TableLabelLength are refused here, so Apply does not
// have to shorten one.
bool Objects::Type(SimControl& control, const std::vector<std::string>& texts) {
  ObjectState* o = Of(control);
  if (o && o->page) o = Of(*o->page);
  // One pending label: typing again replaces it.
  if (o && o->module == "ZOLZTGEN" && texts.size() == 1 && texts[0].size() <= TableLabelLength) {
    o->pendingLabel = texts[0];
    o->labelEdited = true;
    return true;
  }
  if (o && o->module == "ZOLZTCOL" && texts.size() == 2 && texts[1].size() <= TableLabelLength) {
    // Each edit is added to the list, even for a column already named there.
    o->pendingColumns.emplace_back(texts[0], texts[1]);
    return true;
  }
  sim_.Fault("the object takes no such edit (ZOLZTGEN: \"label\"; ZOLZTCOL: \"column\" \"label\")");
  return false;
}

// Looks past the released mark, so an object that was given back can still be drawn until its
// record is forgotten. A control without an object gives no lines.
std::vector<std::string> Objects::Draw(const SimControl& control) const {
  std::vector<std::string> lines;
  auto it = byControl_.find(&control);
  if (it == byControl_.end()) return lines;
  const ObjectState& o = *it->second;
  for (size_t k = 0; k < o.tabs.size(); ++k) {
    const ObjectState* tab = byControl_.at(o.tabs[k]);
    // The line names the page's module, not that of the container around it.
    const ObjectState* page = tab->page ? byControl_.at(tab->page) : tab;
    lines.push_back("tab " + std::to_string(k + 1) + " " + Quoted(o.titles[k]) + " " + page->module +
                    (static_cast<int32_t>(k + 1) == o.selected ? " (shown)" : ""));
    // Only the tab being shown has its facts listed below it.
    if (static_cast<int32_t>(k + 1) == o.selected)
      for (const std::string& fact : page->facts) lines.push_back("  " + fact);
  }
  return lines;
}

// Reports each object that was not released through Destroy. One whose control is destroyed or
// already forgotten went down with its frame instead, and the line says so.
void Objects::Account(std::vector<std::string>& problems) const {
  for (const auto& o : objects_) {
    if (o->released) continue;
    problems.push_back("object " + o->module + " never given back" +
                       (!o->control || o->control->destroyed ? " (taken down with its frame)" : ""));
  }
}

namespace {

Status CreateInstance(ControlHandle** out, HostWindow* window, void*, const char* module8, ControlAttribute* list,
                      int32_t count, CallbackHandle callback) {
  if (!out) return StatusFailed;
  *out = nullptr;
  SimWindow* w = S().area<Frames>().LiveWindow(window, "HostCreateInstance");
  if (!w || !module8) return StatusFailed;
  // The module name is a field of 8 characters, so its length is given and no NUL is needed at its
  // end.
  return O().Create(out, *w, Trimmed(module8, 8), list, count, callback);
}

}  // namespace

void BindObjectServices(Sim& sim) { sim.Bind<svc::HostCreateInstance>(&CreateInstance); }

}  // namespace sim
