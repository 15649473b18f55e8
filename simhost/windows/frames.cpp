/*
 * Keeps each frame from Create through Show and Close to Destroy, and on until Forget drops its
 * record. Open frames sit in open_ in the order they were made; Destroy moves them to gone_, while
 * the two indexes still resolve their records, so a late call can be told from a wild one. A
 * loop's wait goes through WaitEvent to NextEvent, which tries posted events, commands, the event
 * bus and the user's script before it falls back on the closing command. Limits on waits, closings
 * and failures bring a loop that will not end to a stop. Message boxes share the modal depth limit
 * with modal frames, and Account lists what was left behind.
 */
#include "simhost/windows/frames.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "simhost/bus/bus.h"
#include "simhost/commands/commands.h"

namespace sim {

namespace {

// The answers stand in the order of the button names, and there is at least one: Dismissed takes
// the first when the set has neither Cancel nor No.
struct ButtonSet {
  const char* names;
  std::vector<int32_t> answers;
};

// Only the button bits of the style count here. An unknown combination gets a lone OK, so the
// answers are not empty.
ButtonSet ButtonsOf(int32_t style) {
  switch (style & BoxButtonsMask) {
    case BoxOkCancel: return {"OK/Cancel", {AnswerOk, AnswerCancel}};
    case BoxAbortRetryIgnore: return {"Abort/Retry/Ignore", {AnswerAbort, AnswerRetry, AnswerIgnore}};
    case BoxYesNoCancel: return {"Yes/No/Cancel", {AnswerYes, AnswerNo, AnswerCancel}};
    case BoxYesNo: return {"Yes/No", {AnswerYes, AnswerNo}};
    case BoxRetryCancel: return {"Retry/Cancel", {AnswerRetry, AnswerCancel}};
    case BoxYesYesToAllNoCancel: return {"Yes/Yes to all/No/Cancel", {AnswerYes, AnswerYesToAll, AnswerNo, AnswerCancel}};
    default: return {"OK", {AnswerOk}};
  }
}

// Each word carries its own trailing space, so a box without an icon puts no double space in the
// heading.
const char* IconOf(int32_t style) {
  switch (style & BoxIconMask) {
    case BoxIconStop: return "stop ";
    case BoxIconQuestion: return "question ";
    case BoxIconExclamation: return "exclamation ";
    case BoxIconInformation: return "information ";
    default: return "";
  }
}

bool Has(const std::vector<int32_t>& v, int32_t x) {
  for (int32_t y : v)
    if (y == x) return true;
  return false;
}

// What a box answers when nobody presses one of its buttons: Cancel, or No, or its only
// button.
int32_t Dismissed(const ButtonSet& set) {
  // Yes/No/Cancel gives Cancel and Yes/No gives No. Abort/Retry/Ignore has neither, so it gives
  // Abort, the first listed.
  if (Has(set.answers, AnswerCancel)) return AnswerCancel;
  if (Has(set.answers, AnswerNo)) return AnswerNo;
  return set.answers.front();
}

// By answer code, AnswerOk to AnswerYesToAll.
const char* const kAnswerNames[] = {"", "ok", "cancel", "abort", "retry", "ignore", "yes", "no", "yes-to-all"};
// The names are indexed by answer code: nine entries for codes 0 to 8, with 0 left blank. A code
// added after AnswerYesToAll without its name would be read past the end; moving that last code
// stops the build here.
static_assert(std::size(kAnswerNames) == AnswerYesToAll + 1);

// What a frame, its owner and its client window read as once their faces' pages went: a
// window of no frame the host knows, whose pool has no block to give.
struct DeadWindow {
  HostOwner owner{};
  HostFrame frame{};
  HostWindow window{};
  // The links point into this same object, so a copy would still refer to the original. Dead()
  // therefore hands out one static object that does not move.
  DeadWindow() {
    owner.pool = Pools::DeadFace();
    frame.owner = &owner;
    frame.client = &window;
    window.frame = &frame;
    window.owner = &owner;
  }
};
const DeadWindow& Dead() {
  static const DeadWindow dead;
  return dead;
}

}  // namespace

// The range is checked before the table is indexed, since a code may come from outside.
std::string AnswerName(int32_t answer) {
  if (answer < AnswerOk || answer > AnswerYesToAll) return "";
  return kAnswerNames[answer];
}

// The search starts at AnswerOk, so an empty name does not match the blank entry 0. "No" in any
// case gives 7; an unknown name gives 0, which is no button of any set.
int32_t AnswerCode(const std::string& name) {
  for (int32_t i = AnswerOk; i <= AnswerYesToAll; ++i)
    if (SameIgnoringCase(name, kAnswerNames[i])) return i;
  return 0;
}

Frames::Frames(Sim& sim)
    : sim_(sim),
      frameFaces_(Dead().frame),
      ownerFaces_(Dead().owner),
      windowFaces_(Dead().window),
      gone_(kGoneKept, [this](SimFrame& frame) { Forget(frame); }) {
  // Commands asks through this hook whether some open frame has a loop that will take what is
  // submitted.
  sim_.area<Commands>().SetWindowWaits([this] { return AnyLoopOpen(); });
  // A common desktop display: 8 by 16 pixel cells and a proportional dialog font whose
  // 'X' is narrower than a cell and whose lines are lower than one, so that a window is
  // fitted to the font only when its text needs it.
  display_.rows = 40;
  // With cells of 8 by 16 pixels, 120 columns and 40 rows make a display of 960 by 640.
  display_.columns = 120;
  display_.cellWidth = 8;
  display_.cellHeight = 16;
  display_.fontFlag = 1;
  std::strcpy(font_.face, "Dialog");
  // Ascent 11 and descent 3 make a line of 14 pixels, against the 16 of a cell; the character
  // width of 7 stands against the cell's 8.
  font_.ascent = 11;
  font_.descent = 3;
  font_.charWidth = 7;
}

Frames::~Frames() = default;

SimFrame* Frames::Create(std::string title) {
  auto f = std::make_unique<SimFrame>(frameFaces_.Make(), ownerFaces_.Make());
  // Serials start at 1 and only rise, so Made can tell the newer of two frames with one title.
  f->serial = ++made_;
  f->title = std::move(title);
  f->owner.kind = OwnerWindow;
  f->pool = sim_.pools().Create("frame " + f->title, &f->owner, false);
  f->owner.pool = f->pool->face;
  f->record.owner = &f->owner;
  // The record points into the frame's own string: changing the title later means setting this
  // pointer and the length again.
  f->record.title = f->title.c_str();
  f->record.titleLength = static_cast<int32_t>(f->title.size());
  open_.push_back(std::move(f));
  // The pointer is fetched from the list because f is empty after the move. The frame itself stays
  // at its address when open_ grows, so the index may keep it.
  SimFrame* made = open_.back().get();
  frameIndex_[&made->record] = made;
  return made;
}

void Frames::Forget(SimFrame& frame) {
  // The hooks run first, while the frame's windows, title and index entries are all still there.
  for (auto& hook : forgetHooks_) hook(frame);
  for (auto& w : frame.windows) windowIndex_.erase(&w->record);
  frameIndex_.erase(&frame.record);
  // Unblock leaves a zero count standing while the frame is indexed, and it goes here. A count
  // above zero stays, for Account to report.
  if (auto it = blocks_.find(&frame.record); it != blocks_.end() && it->second == 0) blocks_.erase(it);
  for (auto& [id, h] : handlers_)
    if (h.window && h.window->frame == &frame) {
      // The registration itself stays, so that it can still be removed or reported. It keeps a
      // copy of the title because the frame is about to go.
      h.frameTitle = frame.title;
      h.window = nullptr;
    }
  sim_.pools().Forget(frame.pool);
  // The face outlives the title it pointed into.
  frame.record.title = nullptr;
  frame.record.titleLength = 0;
  frameFaces_.Bury(frame.record);
  ownerFaces_.Bury(frame.owner);
  for (auto& w : frame.windows) windowFaces_.Bury(w->record);
}

// The pointer is only looked up, not followed, until the index knows it, so any value may be
// passed. Destroyed frames stay indexed until Forget, which is how the fault can name them.
SimFrame* Frames::Live(const HostFrame* frame, const char* service) {
  auto it = frameIndex_.find(frame);
  if (it != frameIndex_.end() && !it->second->destroyed) return it->second;
  sim_.Fault(std::string(service) + (it == frameIndex_.end() ? " of something that is not a frame"
                                                            : " of destroyed frame \"" + it->second->title + "\""));
  return nullptr;
}

SimWindow* Frames::LiveWindow(const HostWindow* window, const char* service) {
  if (SimWindow* live = WindowOf(window)) return live;
  sim_.Fault(std::string(service) + " of something that is not a live window");
  return nullptr;
}

// A window stays indexed after its frame is destroyed, hence the check of the frame as well.
SimWindow* Frames::WindowOf(const HostWindow* window) const {
  auto it = windowIndex_.find(window);
  return it != windowIndex_.end() && !it->second->frame->destroyed ? it->second : nullptr;
}

SimWindow* Frames::AddWindow(SimFrame& frame, uint32_t style) {
  auto w = std::make_unique<SimWindow>(windowFaces_.Make());
  w->frame = &frame;
  w->record.style = style;
  w->record.frame = &frame.record;
  w->record.owner = &frame.owner;
  frame.windows.push_back(std::move(w));
  SimWindow* made = frame.windows.back().get();
  // A frame's second window is the one its events may ask a wait on.
  if (frame.windows.size() == 2) frame.record.other = &made->record;
  windowIndex_[&made->record] = made;
  return made;
}

void Frames::Show(SimFrame& frame) {
  if (frame.shown) return;
  frame.shown = true;
  sim_.Record("frame", "shown " + Quoted(frame.title));
}

// May be called again without effect: Destroy calls it for every frame, also for one already
// closed. A frame never shown is marked closed without a record.
void Frames::Close(SimFrame& frame) {
  if (frame.closed) return;
  frame.closed = true;
  if (frame.shown) sim_.Record("frame", "closed " + Quoted(frame.title));
}

void Frames::Destroy(SimFrame& frame) {
  // A frame on the screen comes down by its close first; one never shown needs none.
  if (frame.shown && !frame.closed) sim_.Fault("frame " + Quoted(frame.title) + " destroyed without being closed");
  // The hooks run while the frame's pool and records are still whole; the pool is destroyed
  // further down.
  for (auto& before : beforeDestroy_) before(frame);
  Close(frame);
  // The module's menu item states hang on the frame but come from the session's pool.
  SimPool* session = sim_.pools().Find(sim_.Session()->owner.pool);
  for (ItemStateRecord* r = frame.record.itemStates; r && session;) {
    // The next link is read before the record that holds it is freed.
    ItemStateRecord* next = r->next;
    sim_.pools().Free(session, r);
    r = next;
  }
  // The frame's record stays readable after this, so it must not lead to the freed states.
  frame.record.itemStates = nullptr;
  sim_.pools().Destroy(frame.pool);
  frame.destroyed = true;
  // A loop that was told to close may end without lifting the block it took. This runs before the
  // frame leaves open_, where Unblock looks first.
  if (frame.closeRequested && frame.blockedParent) {
    sim_.Record("frame", "the host lifts the block taken for " + Quoted(frame.title));
    Unblock(frame.blockedParent);
  }
  if (frame.modal) --modalFrames_;
  Retire(open_, &frame, gone_);
}

void Frames::RefuseModal(std::string_view what) {
  static const std::string kWhy = ": modal windows nest " + std::to_string(kModalDepth) + " deep at most";
  std::string text;
  // 8 is the length of "refused ", so the text is built in one allocation.
  text.reserve(8 + what.size() + kWhy.size());
  text.append("refused ").append(what).append(kWhy);
  sim_.Record("frame", std::move(text));
}

// Call it once for a frame: each call raises the count, while Destroy lowers it once.
void Frames::MarkModal(SimFrame& frame) {
  frame.modal = true;
  ++modalFrames_;
}

// The list is a copy, so a caller may destroy frames while walking it.
std::vector<SimFrame*> Frames::Open() const {
  std::vector<SimFrame*> out;
  for (auto& f : open_) out.push_back(f.get());
  return out;
}

bool Frames::AnyOpen() const { return !open_.empty(); }

bool Frames::AnyLoopOpen() const {
  for (auto& f : open_)
    if (!f->loopless) return true;
  return false;
}

// Walks from the newest back. With A and B shown and a newer C not yet shown, the answer is B; if
// none is on the screen it is C, and with no open frame null.
SimFrame* Frames::Top() const {
  SimFrame* newest = nullptr;
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    SimFrame* f = it->get();
    if (f->shown && !f->closed) return f;
    if (!newest) newest = f;
  }
  return newest;
}

SimFrame* Frames::ByTitle(const std::string& title) const {
  for (auto it = open_.rbegin(); it != open_.rend(); ++it)
    if ((*it)->title == title) return it->get();
  return nullptr;
}

const SimFrame* Frames::Made(const std::string& title) const {
  const SimFrame* found = ByTitle(title);
  // gone_ does not follow the order of making, so serials decide: if frame 2 was destroyed before
  // frame 1 of the same title, frame 2 is still the answer.
  for (const auto& f : gone_)
    if (f->title == title && (!found || f->serial > found->serial)) found = f.get();
  return found;
}

int Frames::Blocks(const HostFrame* parent) const {
  auto it = blocks_.find(parent);
  return it == blocks_.end() ? 0 : it->second;
}

int32_t Frames::WaitEvent(SimFrame& frame) {
  const WindowLoops::Waiting waiting(sim_.area<WindowLoops>(), frame);
  // A live frame's wait breaks the run that WaitGone counts.
  goneWaits_ = 0;
  const int32_t event = sim_.Stopped() ? StatusFailed : NextEvent(frame);
  // The session stopped here, or in a loop this wait ran: every loop gets a failure,
  // which ends it by its own return path.
  return sim_.Stopped() ? Failed("the loop of " + Quoted(frame.title)) : event;
}

int32_t Frames::WaitGone() {
  const std::string loop = "a loop on a frame that is gone";
  // The first 100 waits in a run get the closing command and the 101st stops the session. Once it
  // is stopped the count rests, and the waits go to Failed.
  if (!sim_.Stopped() && ++goneWaits_ > kIgnoredClosings) {
    sim_.Fault(loop + " ignores the closing command; stopped");
    sim_.StopSession(loop + " ignores the closing command");
  }
  if (sim_.Stopped()) return Failed(loop);
  // It must still end: it gets the closing command.
  sim_.area<Commands>().MakeClosing();
  return FrameEventCommand;
}

int32_t Frames::Failed(const std::string& loop) {
  // One count serves all loops. Each open frame adds one to the limit, since its loop may need a
  // failure of its own to return: with 3 open, 103 failures pass and the 104th gives up.
  if (++waitsAfterStop_ > kIgnoredClosings + static_cast<int>(open_.size())) {
    sim_.Fault(loop + " ignores the failed waits too; the host gives up on it");
    sim_.Abandon(loop + " ignores the closing command and the failed waits after it");
  }
  return StatusFailed;
}

// The sources are tried in a fixed order and the first that has something ends the wait. Those
// that yield something clear idle; only when all are empty does the frame get the closing command.
int32_t Frames::NextEvent(SimFrame& frame) {
  Commands& commands = sim_.area<Commands>();
  // A word a dialog's loop passed over (it reads only whether it closes): the person is
  // told that nothing came of it.
  if (std::string word = frame.modal ? commands.LeftUntaken(frame.title) : std::string(); !word.empty())
    sim_.Record("command", Quoted(frame.title) + " takes no word " + word + ": nothing was done");
  // Equality, not "at least", so that the fault is reported once. Waits 1 to 9999 may use the
  // sources below; from the 10000th on they are skipped.
  if (++frame.waits == kMaxWaits)
    sim_.Fault("the loop of " + Quoted(frame.title) + " waited " + std::to_string(kMaxWaits) +
               " times: it gets the closing command from now on");
  if (frame.waits < kMaxWaits) {
    if (!frame.posted.empty()) {
      const int32_t event = frame.posted.front();
      frame.posted.pop_front();
      frame.idle = false;
      sim_.Record("event", Quoted(frame.title) + ": posted " + std::to_string(event));
      // Remembered for Destroy, which then lifts the block this frame took.
      if (event == FrameEventCloseRequest) frame.closeRequested = true;
      return event;
    }
    if (commands.TakeNextForWindow(frame.title)) {
      frame.idle = false;
      return FrameEventCommand;
    }
    // Posts a listener of this frame has not taken are announced once; a frame with its
    // queue flag set is woken by its event queue's posts only.
    Bus& bus = sim_.area<Bus>();
    const bool queued = frame.record.queueFlag != 0 && frame.record.eventQueue != nullptr;
    if (queued ? bus.AnnounceTo(static_cast<HostListener*>(*frame.record.eventQueue)) : bus.Announce(frame.record.owner)) {
      frame.idle = false;
      sim_.Record("event", Quoted(frame.title) + ": event bus");
      return FrameEventFileChange;
    }
    User* user = sim_.user();
    if (std::optional<int32_t> event = user ? user->Act(frame) : std::nullopt) {
      frame.idle = false;
      // A step may submit a command instead of giving an event; it is taken in this same wait.
      // Without one, FrameEventNone goes back to the loop.
      if (*event == FrameEventNone && commands.TakeNextForWindow(frame.title)) return FrameEventCommand;
      if (*event == FrameEventCloseRequest) frame.closeRequested = true;
      return *event;
    }
  }
  // The step just run may have stopped the session, and then no closing command is due.
  if (sim_.Stopped()) return StatusFailed;
  // Recorded when a run of empty waits begins, not at each of them.
  if (!frame.idle) sim_.Record("script", "exhausted: " + Quoted(frame.title) + " gets the closing command");
  frame.idle = true;
  // 100 closing commands are given; the next empty wait stops the session. Events in between do
  // not set this count back.
  if (++frame.closings > kIgnoredClosings) {
    std::string why = "the loop of " + Quoted(frame.title) + " ignores the closing command";
    sim_.Fault(why + "; stopped");
    sim_.StopSession(std::move(why));
    return StatusFailed;
  }
  commands.MakeClosing();
  return FrameEventCommand;
}

int32_t Frames::MessageBox(std::vector<std::string> lines, std::string title, int32_t style) {
  ButtonSet buttons = ButtonsOf(style);
  std::string heading = Quoted(title) + " " + IconOf(style) + buttons.names;
  // Built now, because the heading and the lines are moved into the open box below.
  std::string shown = heading + ":";
  for (auto& l : lines) shown += " " + Quoted(l);
  // Shown before it is answered, so that a person typing the steps sees what is asked.
  sim_.Record("box", shown);
  // Stands when the box is refused, when the user gives no reply, and when the reply names a
  // button the box lacks.
  int32_t answer = Dismissed(buttons);
  if (ModalFull()) {
    RefuseModal("the box " + Quoted(title));
    return answer;
  }
  std::string how = " (unscripted)";
  // Open while the user is asked for the answer: a runner step meanwhile can draw it.
  boxes_.push_back(OpenBox{std::move(heading), std::move(lines), title, buttons.answers});
  User* user = sim_.user();
  std::optional<Reply> reply;
  {
    // The inner scope ends the asking before the answer is weighed and recorded.
    const Sim::Asking asking(sim_);
    reply = user ? user->Answer(title) : std::nullopt;
  }
  // Boxes opened during the asking have been popped by now, so the last one is this one.
  boxes_.pop_back();
  if (reply) {
    // A number in the reply is taken as the answer code and goes before a text: 6 and "yes" both
    // press Yes.
    int32_t wanted = reply->numbers.empty() ? AnswerCode(reply->texts.empty() ? "" : reply->texts[0])
                                            : static_cast<int32_t>(reply->numbers[0]);
    if (Has(buttons.answers, wanted)) {
      answer = wanted;
      how.clear();
    } else {
      sim_.Fault(reply->origin + " is no button of box " + Quoted(title));
    }
  }
  sim_.Record("box", Quoted(title) + " -> " + AnswerName(answer) + how);
  return answer;
}

// The count is per parent, which may be null. The block is also noted on the newest open frame
// other than the parent itself, taken as the one it was made for.
void Frames::Block(const HostFrame* parent) {
  ++blocks_[parent];
  for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
    SimFrame& f = **it;
    if (&f.record == parent) continue;
    // A frame notes one parent, the first; a further block is counted but not noted on it.
    if (!f.blockedParent) f.blockedParent = parent;
    break;
  }
}

void Frames::Unblock(const HostFrame* parent) {
  auto it = blocks_.find(parent);
  if (it == blocks_.end() || it->second == 0) {
    sim_.Fault("HostModalUnblock of a window that is not blocked");
    return;
  }
  // At zero the entry goes at once only if the parent is no longer indexed; otherwise Forget
  // removes it.
  if (--it->second == 0 && !frameIndex_.count(parent)) blocks_.erase(it);
  for (auto f = open_.rbegin(); f != open_.rend(); ++f)
    if ((*f)->blockedParent == parent) {
      (*f)->blockedParent = nullptr;
      // One call lifts one block, so one frame's note is cleared, the newest first.
      return;
    }
  // The frame that took the block may be destroyed already. The iterator steps back before it is
  // read, since end() refers to no frame.
  for (auto f = gone_.end(); f != gone_.begin();)
    if ((*--f)->blockedParent == parent) {
      (*f)->blockedParent = nullptr;
      return;
    }
}

void Frames::SetBusy(int32_t kind, bool on) {
  // A state, not a count: a walk switches it on for each item and off once at its end.
  busy_[kind] = on ? 1 : 0;
}

// The answer is 1 or 0, as SetBusy stores a state however often it is switched on.
int Frames::BusyCount(int32_t kind) const {
  auto it = busy_.find(kind);
  return it == busy_.end() ? 0 : it->second;
}

// Registrations start at 1, so 0 is never one.
uint64_t Frames::AddHandler(SimWindow& window, CallbackHandle handler, void* data) {
  handlers_[++nextHandler_] = Handler{&window, handler, data, {}};
  return nextHandler_;
}

// False for a number not known or already removed; it still works after the window's frame was
// forgotten.
bool Frames::RemoveHandler(uint64_t registration) { return handlers_.erase(registration) == 1; }

bool Frames::DispatchToHandlers(SimFrame& frame, int32_t event) {
  // Copied first, in order of registration, because a callback may add or remove handlers and so
  // change the map. One added meanwhile waits for the next event.
  std::vector<Handler> called;
  for (auto& [id, h] : handlers_)
    if (h.window && h.window->frame == &frame) called.push_back(h);
  for (const Handler& h : called)
    InvokeCallback<WindowHandlerCallback>(h.callback, &h.window->record, h.data, event);
  return !called.empty();
}

void Frames::Account(std::vector<std::string>& problems) const {
  for (auto& [id, h] : handlers_)
    problems.push_back("window handler " + std::to_string(id) + " of " +
                       Quoted(h.window ? h.window->frame->title : h.frameTitle) +
                       " never removed");
  for (auto& f : open_) problems.push_back("frame " + Quoted(f->title) + " never destroyed");
  for (auto& [parent, n] : blocks_) {
    // Zero entries are blocks properly lifted whose parent is still indexed.
    if (n == 0) continue;
    auto it = frameIndex_.find(parent);
    // The parent's pointer is only looked up: a frame already forgotten can no longer give its
    // title and is called "a window".
    std::string whose = !parent ? "no parent" : it != frameIndex_.end() ? Quoted(it->second->title) : "a window";
    problems.push_back(std::to_string(n) + " modal block(s) of " + whose + " never lifted");
  }
  for (auto& [kind, n] : busy_)
    if (n > 0) problems.push_back("busy state " + std::to_string(kind) + " left on");
}

}  // namespace sim
