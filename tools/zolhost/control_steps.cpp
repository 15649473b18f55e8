/*
 * Carries out the session's control steps against the simulated host and prints what each control
 * answers. Run sends a line to the method for its verb; a line that is malformed or names no
 * usable control comes back as a reason text, while a status the control itself reports is only
 * printed. A frame must be opened before a control can be created, and the control then gets a
 * number that later steps look up through Named. One owner callback serves the controls of the
 * session and finds it through two file-wide pointers, which are set with the first control and
 * cleared by CloseFrames.
 */
#include "tools/zolhost/control_steps.h"

#include <cstdio>
#include <cstring>

#include "host/nodes.h"
#include "host/selectors.h"
#include "host/windows.h"
#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"
#include "tools/zolhost/call_table.h"

namespace zolhost {

namespace {

constexpr int32_t kDefaultRows = 20, kDefaultColumns = 60;
constexpr const char kControlPrefix[] = "control#";

std::string StatusText(Status s) {
  // The cast to unsigned makes a negative status print as its 32-bit pattern: -1 gives 0xffffffff,
  // which with its ending zero takes 11 of the 16 bytes.
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%x", static_cast<uint32_t>(s));
  const char* name = calls::StatusName(s);
  return (name ? std::string(name) + " (" + hex + ")" : std::string("status ") + hex);
}

// The one steps' session whose controls tell their owner: a notification goes into the
// transcript under the control's name.
sim::Sim* g_host = nullptr;
// Points at the session's own list rather than a copy, so controls added later are found too. It
// must be cleared before that list goes away.
const std::vector<ControlHandle*>* g_controls = nullptr;

// Builds a line such as "control#2: kind 5, value 7, 9" from the event and the attribute values. A
// control missing from the list is called "a control"; that includes one that notifies while it is
// still being created, because Create adds the handle only afterwards. A null event counts as kind
// 0 and a null list adds no values.
Status OwnerNotified(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count) {
  std::string name = "a control";
  for (size_t i = 0; g_controls != nullptr && i < g_controls->size(); ++i)
    if ((*g_controls)[i] == control) name = kControlPrefix + std::to_string(i + 1);
  std::string line = name + ": kind " + std::to_string(event != nullptr ? event->kind : 0);
  for (int32_t i = 0; list != nullptr && i < count; ++i) line += (i ? ", " : ", value ") + std::to_string(list[i].value);
  if (g_host != nullptr) g_host->Record("notify", line);
  return 0;
}

std::string Texts(const ControlAttribute& a) {
  const auto* items = static_cast<const TextItem*>(a.pointer);
  // The sign is not part of the count: -2 still means two items, and the -2 is printed in front of
  // them.
  const int64_t n = a.value < 0 ? -a.value : a.value;
  std::string out = std::to_string(a.value) + " {";
  for (int64_t i = 0; items != nullptr && i < n; ++i)
    out += (i ? " " : "") + sim::Quoted(items[i].text ? std::string(items[i].text, items[i].length) : "");
  return out + "}";
}

std::string CatalogItems(const ControlAttribute& a) {
  const auto* items = static_cast<const SelectorCatalogItem*>(a.pointer);
  const int64_t n = a.value < 0 ? -a.value : a.value;
  std::string out = std::to_string(a.value) + " {";
  for (int64_t i = 0; items != nullptr && i < n; ++i) {
    std::string libref(items[i].libref, sizeof items[i].libref);
    // The libref is a fixed-width field padded with blanks, so "WORK    " becomes "WORK". For an
    // all-blank field the search gives npos, npos + 1 wraps to 0, and the whole text is erased.
    libref.erase(libref.find_last_not_of(' ') + 1);
    out += (i ? " " : "") + sim::Quoted(libref + "." + std::string(items[i].name, items[i].nameLength));
  }
  return out + "}";
}

// An answer as the type it came in says.
std::string Answer(const ControlAttribute& a) {
  // An entry with a status of its own shows that status, and its value and pointer are not looked
  // at.
  if (a.status != 0) return StatusText(static_cast<Status>(a.status));
  switch (a.valueType) {
    case AttrText:
    case AttrTextAlt:
      return sim::Quoted(a.pointer != nullptr && a.value > 0
                             ? std::string(static_cast<const char*>(a.pointer), static_cast<size_t>(a.value))
                             : std::string());
    case AttrTextList: return Texts(a);
    case AttrCatalogItems: return CatalogItems(a);
    // Only the low 16 bits count, read as signed: 65535 prints as -1.
    case AttrShort: return std::to_string(static_cast<int16_t>(a.value));
    case AttrPointer:
    case AttrCallback: return a.value != 0 ? "a pointer" : "null";
    default: return std::to_string(a.value);
  }
}

}  // namespace

// Must list the same verbs as Run handles, since Run treats whatever is not frame, control or
// destroy as set or get.
bool ControlSteps::Takes(const std::string& verb) {
  return verb == "frame" || verb == "control" || verb == "set" || verb == "get" || verb == "destroy";
}

std::string ControlSteps::Run(const std::vector<Word>& words) {
  const std::string& verb = words[0].text;
  std::string why = verb == "frame"     ? OpenFrame(words)
                    : verb == "control" ? Create(words)
                    : verb == "destroy" ? Destroy(words)
                                        : SetOrGet(words, verb == "set");
  std::fflush(stdout);
  return why;
}

std::string ControlSteps::OpenFrame(const std::vector<Word>& words) {
  int64_t rows = kDefaultRows, columns = kDefaultColumns;
  if ((words.size() != 2 && words.size() != 4) || !words[1].quoted ||
      (words.size() == 4 && (words[2].quoted || words[3].quoted || !ParseInteger(words[2].text, rows) ||
                             !ParseInteger(words[3].text, columns) || rows < 1 || columns < 1 || rows > 999 ||
                             columns > 999)))
    return "frame needs a quoted title, and then rows and columns from 1 to 999 or nothing";
  auto& frames = host_.area<sim::Frames>();
  sim::SimFrame* frame = frames.Create(words[1].text);
  frame->loopless = true;
  frame->record.row = 1;
  frame->record.column = 1;
  frame->record.rows = static_cast<int32_t>(rows);
  frame->record.columns = static_cast<int32_t>(columns);
  // Create later finds the window for its controls through this client record, so a frame without
  // one could hold none.
  frame->record.client = &frames.AddWindow(*frame, 0)->record;
  frames.Show(*frame);
  frames_.push_back(frame);
  return {};
}

std::string ControlSteps::Create(const std::vector<Word>& words) {
  int64_t cls = 0;
  // The upper bound keeps the later cast to a 32-bit class number from changing the value.
  if (words.size() < 2 || words[1].quoted || !ParseInteger(words[1].text, cls) || cls < 0 || cls > INT32_MAX)
    return "control needs a class number, then CODE=VALUE attributes";
  // Only the newest frame is considered: once it is destroyed, an older one still open does not
  // take its place.
  if (frames_.empty() || frames_.back()->destroyed) return "control needs a frame: open one with frame \"Title\"";
  std::vector<ControlAttribute> list;
  if (std::string why = ParseAttributes(words, 2, false, keep_, list); !why.empty()) return why;
  // Made once, with the first control, and shared by the later ones. The file-wide pointers are
  // set first so that a notification during the creation below already reaches the transcript.
  if (owner_ == nullptr) {
    g_host = &host_;
    g_controls = &controls_;
    owner_ = host_.MakeHostCallback(&OwnerNotified, this, "owner of the runner's controls");
  }
  sim::SimWindow* window = host_.area<sim::Frames>().LiveWindow(frames_.back()->record.client, "control");
  ControlHandle* made = nullptr;
  const Status s = host_.area<sim::Controls>().Create(&made, *window, &window->record, static_cast<int32_t>(cls),
                                                      list.data(), static_cast<int32_t>(list.size()), owner_);
  std::string what = "control " + words[1].text;
  // Only a control that was really made takes a number: after two controls and a failed attempt,
  // the next success is control#3.
  if (s == 0 && made != nullptr) {
    controls_.push_back(made);
    what = kControlPrefix + std::to_string(controls_.size()) + " (class " + words[1].text + ")";
  }
  PrintStatuses(what, s, list);
  return {};
}

std::string ControlSteps::SetOrGet(const std::vector<Word>& words, bool set) {
  const std::string verb = set ? "set" : "get";
  if (words.size() < 3) return verb + " needs control#N and then " + (set ? "CODE=VALUE attributes" : "codes");
  std::string why;
  ControlHandle* control = Named(words[1], &why);
  if (control == nullptr) return why;
  std::vector<ControlAttribute> list;
  // For get the words are codes alone, for set they are codes with values. Whatever the values
  // point to is allocated through keep_ and stays there for the session.
  if (why = ParseAttributes(words, 2, !set, keep_, list); !why.empty()) return why;
  const auto n = static_cast<int32_t>(list.size());
  const Status s = set ? ControlSetAttributes(control, list.data(), n) : ControlGetAttributes(control, list.data(), n);
  if (set) {
    PrintStatuses(verb + " " + words[1].text, s, list);
    return {};
  }
  std::printf("%s %s: %s\n", verb.c_str(), words[1].text.c_str(), StatusText(s).c_str());
  for (const ControlAttribute& a : list) std::printf("  %d: %s\n", a.code, Answer(a).c_str());
  // What a host control hands out, and what a control says it handed out, goes back.
  std::vector<ControlAttribute> back;
  const sim::SimControl* own = host_.area<sim::Controls>().Find(control);
  for (const ControlAttribute& a : list)
    if ((own != nullptr && !own->module) || a.status == static_cast<uint32_t>(StatusListReturned)) back.push_back(a);
  // Has to follow the printing above, because Answer reads through the pointers that are handed
  // back here.
  if (!back.empty()) ControlCleanupResources(control, back.data(), static_cast<int32_t>(back.size()));
  return {};
}

std::string ControlSteps::Destroy(const std::vector<Word>& words) {
  if (words.size() != 2) return "destroy needs control#N";
  std::string why;
  ControlHandle* control = Named(words[1], &why);
  if (control == nullptr) return why;
  const Status s = ControlDestroy(control);
  // The entry is set to null, not erased, so the other numbers hold: after control#1 goes,
  // control#2 is still control#2. Kept names are treated alike, and Named can then say the control
  // is destroyed instead of unknown.
  for (ControlHandle*& c : controls_)
    if (c == control) c = nullptr;
  for (auto& [name, named] : named_)
    if (named == control) named = nullptr;
  std::printf("destroy %s: %s\n", words[1].text.c_str(), StatusText(s).c_str());
  return {};
}

// Looks among the names kept by calls first, then reads control#N, where control#2 is the entry at
// index 1. The prefix test must stay ahead of the substr, which throws when the word is shorter
// than the prefix. On null, why has been filled in.
ControlHandle* ControlSteps::Named(const Word& word, std::string* why) {
  int64_t n = 0;
  const std::string prefix = kControlPrefix;
  ControlHandle* control = nullptr;
  if (auto kept = named_.find(word.text); !word.quoted && kept != named_.end()) {
    control = kept->second;
  } else if (word.quoted || word.text.rfind(prefix, 0) != 0 || !ParseInteger(word.text.substr(prefix.size()), n) ||
             n < 1 || n > static_cast<int64_t>(controls_.size())) {
    *why = "no control is named " + word.text + ": control steps make control#1, control#2, .., and a call " +
           "that makes a control keeps it under the name its &name gives";
    return nullptr;
  } else {
    control = controls_[n - 1];
  }
  // A control goes with its frame, or with a parent that destroyed it.
  if (control == nullptr || host_.area<sim::Controls>().Find(control) == nullptr) {
    *why = word.text + " is destroyed";
    return nullptr;
  }
  return control;
}

void ControlSteps::PrintStatuses(const std::string& what, Status s, const std::vector<ControlAttribute>& list) const {
  std::printf("%s: %s\n", what.c_str(), StatusText(s).c_str());
  for (const ControlAttribute& a : list)
    if (a.status != 0) std::printf("  %d: %s\n", a.code, StatusText(static_cast<Status>(a.status)).c_str());
}

sim::SimFrame* ControlSteps::FrameFor(const sim::Step& step) const {
  // These actions answer a box, a pop-up menu or a host dialog rather than a frame, so no frame of
  // the runner takes them.
  if (step.action == sim::Action::Answer || step.action == sim::Action::Pick || step.action == sim::Action::Choose ||
      step.action == sim::Action::List)
    return nullptr;
  auto& frames = host_.area<sim::Frames>();
  sim::SimFrame* frame = nullptr;
  if (step.frame) {
    frame = frames.ByTitle(*step.frame);
  } else if (auto open = frames.Open(); !open.empty()) {
    frame = open.back();
  }
  // If a frame that is not the runner's has the title, or was opened last, nothing matches here
  // and the step is left to wait in the script's queue.
  for (sim::SimFrame* own : frames_)
    if (own == frame && !own->destroyed && !own->closed) return own;
  return nullptr;
}

sim::SimFrame* ControlSteps::Frame(const std::string& title) const {
  // Goes from the newest back, so of two live frames with one title the later is found.
  for (auto it = frames_.rbegin(); it != frames_.rend(); ++it)
    if (!(*it)->destroyed && (*it)->title == title) return *it;
  return nullptr;
}

// The order matters: the frames go first, while the callback and the control list still work for
// anything a control reports on its way out, and only then is the callback freed. A second call,
// as from the destructor after the runner's own, finds empty lists and a null owner and does
// nothing more.
void ControlSteps::CloseFrames() {
  auto& frames = host_.area<sim::Frames>();
  // Destroyed frames stay in this list and their flag is read here, so a frame's object has to
  // remain readable after it is destroyed.
  for (sim::SimFrame* frame : frames_)
    if (!frame->destroyed) {
      frames.Close(*frame);
      frames.Destroy(*frame);
    }
  frames_.clear();
  controls_.clear();
  named_.clear();
  if (owner_ != nullptr) host_.FreeCallback(owner_);
  owner_ = nullptr;
  g_host = nullptr;
  g_controls = nullptr;
}

}  // namespace zolhost
