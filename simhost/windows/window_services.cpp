// Window-manager, font and display services.
#include <algorithm>
#include <cstring>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "simhost/commands/commands.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

// Far beyond any box a person can read; a larger number is a module fault.
constexpr uint32_t kMaxBoxLines = 1000, kMaxBoxText = 1 << 20;

// The services are bound as plain functions with no Sim argument, so each call looks up the
// current Sim and its Frames area here instead of keeping a pointer to either.
Sim& S() { return Sim::Current(); }
Frames& F() { return S().area<Frames>(); }

// Copies exactly n bytes, so the text needs no terminator; a null pointer or a length of zero or
// less gives an empty string.
std::string Text(const char* p, int32_t n) { return p && n > 0 ? std::string(p, static_cast<size_t>(n)) : std::string(); }

Status BeginWindowBuild() { return 0; }

// Refuses only the kinds listed in refusedChecks and passes the rest. A null owner is recorded as
// a fault, not just refused.
Status FrameCheck(void* owner, int32_t kind) {
  if (!owner) {
    S().Fault("HostFrameCheck without an owner");
    return StatusFailed;
  }
  const std::vector<int32_t>& refused = F().refusedChecks;
  return std::find(refused.begin(), refused.end(), kind) != refused.end() ? StatusFailed : 0;
}

// The out pointer is cleared before the first refusal, so a caller that ignores the status finds
// null and no stale frame. A null title counts as an empty one.
Status FrameCreate(void* owner, HostFrame** out, uint32_t flags, const char* title, int32_t) {
  if (!out) return StatusFailed;
  *out = nullptr;
  if (!owner) {
    S().Fault("HostFrameCreate without an owner");
    return StatusFailed;
  }
  // Compared with the whole mask, so that if the constant has several bits, a flag word holding
  // only some of them does not count as modal.
  const bool modal = (flags & FrameCreateModal) == FrameCreateModal;
  // Tested before Create, so a refused modal frame leaves nothing behind to be destroyed.
  if (modal && F().ModalFull()) {
    F().RefuseModal("the frame " + Quoted(title ? title : ""));
    return StatusFailed;
  }
  // The module's handle is the address of this frame's record; the other services take that
  // address back and pass it through Live before using it.
  SimFrame* made = F().Create(title ? title : "");
  if (modal) F().MarkModal(*made);
  *out = &made->record;
  return 0;
}

// A window holds what its frame holds from its first row and column on, as a module
// reads it to size its controls; a frame not placed yet stands as large as the display.
void FitWindow(const HostFrame& frame, SimWindow& w) {
  const DisplayRecord& d = F().display();
  // One positive dimension is enough to count as placed: a frame of 0 rows and 80 columns keeps
  // its 0 rows and does not fall back to the display's.
  const bool placed = frame.rows > 0 || frame.columns > 0;
  const int32_t rows = placed ? frame.rows : d.rows, columns = placed ? frame.columns : d.columns;
  // Rows count from 1, hence the + 1: in a frame of 24 rows a window at row 5 has 24 - 5 + 1 = 20
  // left, so 30 asked gives 20 and 10 asked gives 10. At row 30 the sum is -5 and the window gets
  // 0. The inner max keeps the upper bound from falling below 0, as std::clamp is undefined when
  // its bounds cross.
  w.record.rows = std::clamp(rows - w.record.row + 1, 0, std::max(w.askedRows, 0));
  w.record.columns = std::clamp(columns - w.record.column + 1, 0, std::max(w.askedColumns, 0));
}

Status FrameSetGeometry(HostFrame* frame, int32_t row, int32_t column, int32_t rows, int32_t columns) {
  SimFrame* f = F().Live(frame, "HostFrameSetGeometry");
  if (!f) return StatusFailed;
  frame->row = row;
  frame->column = column;
  frame->rows = rows;
  frame->columns = columns;
  // Runs after the frame's fields are set, since FitWindow reads them. Each window is fitted from
  // the size first asked for, not its present one, so one cut down by a small frame grows back
  // when the frame does.
  for (auto& w : f->windows) FitWindow(*frame, *w);
  return 0;
}

Status FrameCreateWindow(HostFrame* frame, HostWindow** out, int32_t row, int32_t column, int32_t rows,
                         int32_t columns, uint32_t style) {
  if (!out) return StatusFailed;
  *out = nullptr;
  SimFrame* f = F().Live(frame, "HostFrameCreateWindow");
  if (!f) return StatusFailed;
  // Position and asked size must both be stored before FitWindow, which works out the record's
  // rows and columns from them. The asked size stays on the window for later calls of
  // FrameSetGeometry.
  SimWindow* w = F().AddWindow(*f, style);
  w->record.row = row;
  w->record.column = column;
  w->askedRows = rows;
  w->askedColumns = columns;
  FitWindow(*frame, *w);
  *out = &w->record;
  return 0;
}

Status WindowUpdate(HostFrame* frame) {
  SimFrame* f = F().Live(frame, "HostWindowUpdate");
  if (!f) return StatusFailed;
  // The module sets the event bit to say "nothing further here" (a top reached, a refusal).
  if (frame->state & FrameStateEvent) S().Record("frame", Quoted(f->title) + " signals");
  return 0;
}

Status ModalBlock(HostFrame* parent) {
  // A null parent is allowed and goes on to Block; one that is given must be live.
  if (parent && !F().Live(parent, "HostModalBlock")) return StatusFailed;
  F().Block(parent);
  return 0;
}

Status ModalUnblock(HostFrame* parent) {
  // Passed on as it came, without the Live check that ModalBlock makes.
  F().Unblock(parent);
  return 0;
}

Status FrameSetActiveWindow(HostFrame* frame, HostWindow* window, int32_t, int32_t) {
  // Both handles are looked up before either result is tested, so a bad frame does not keep the
  // window from being checked too. The call only validates: no active window is stored.
  SimFrame* f = F().Live(frame, "HostFrameSetActiveWindow");
  SimWindow* w = F().LiveWindow(window, "HostFrameSetActiveWindow");
  if (!f || !w) return StatusFailed;
  if (w->frame != f) {
    S().Fault("HostFrameSetActiveWindow with a window of another frame");
    return StatusFailed;
  }
  return 0;
}

Status FrameShow(HostFrame* frame) {
  SimFrame* f = F().Live(frame, "HostFrameShow");
  if (!f) return StatusFailed;
  F().Show(*f);
  return 0;
}

Status FrameSetTitle(HostFrame* frame, const char* title, int32_t length) {
  SimFrame* f = F().Live(frame, "HostFrameSetTitle");
  // The length is checked before the cast below, where a negative one would turn into a huge
  // size_t.
  if (!f || !title || length < 0 || length > 255) return StatusFailed;
  // A copy, because the next line overwrites the title and the record line needs both.
  const std::string old = f->title;
  f->title.assign(title, static_cast<size_t>(length));
  // The record points into the string's own buffer, which assign may have reallocated, so pointer
  // and length must be set again after each change of title.
  f->record.title = f->title.c_str();
  f->record.titleLength = length;
  S().Record("frame", "\"" + old + "\" retitled \"" + f->title + "\"");
  return 0;
}

int32_t FrameWaitEvent(HostFrame* frame) {
  SimFrame* f = F().Live(frame, "HostFrameWaitEvent");
  // The result is what the wait yields, so a frame that is not live takes WaitGone's answer.
  return f ? F().WaitEvent(*f) : F().WaitGone();
}

// The second window's events come from its frame's steps: the wait takes the next one.
int32_t WindowWaitEvent(HostWindow* window) {
  SimWindow* w = F().LiveWindow(window, "HostWindowWaitEvent");
  if (!w) return StatusFailed;
  S().Record("event", Quoted(w->frame->title) + ": waits on its second window");
  return F().WaitEvent(*w->frame);
}

Status FrameClose(HostFrame* frame) {
  SimFrame* f = F().Live(frame, "HostFrameClose");
  if (!f) return StatusFailed;
  F().Close(*f);
  return 0;
}

Status FrameDestroy(HostFrame* frame) {
  SimFrame* f = F().Live(frame, "HostFrameDestroy");
  if (!f) return StatusFailed;
  F().Destroy(*f);
  return 0;
}

Status SessionRefresh(void*) { return 0; }

ControlHandle* WindowControl(HostWindow* window) {
  SimWindow* w = F().LiveWindow(window, "HostWindowControl");
  return w ? w->record.control : nullptr;
}

Status GetControlExtent(HostFrame* frame, ControlExtent* extent) {
  if (!extent) return StatusFailed;
  *extent = {};
  if (!F().Live(frame, "HostGetControlExtent")) return StatusFailed;
  const DisplayRecord& d = F().display();
  // A frame the module has not placed yet stands where the host would put it: the display.
  const bool placed = frame->rows > 0 || frame->columns > 0;
  extent->row = frame->row;
  extent->column = frame->column;
  extent->rows = placed ? frame->rows : d.rows;
  extent->columns = placed ? frame->columns : d.columns;
  // Pixel sizes need both dimensions: 80 columns of cells 8 wide give 640. Otherwise width and
  // height keep the zeros set above, even where rows and columns were taken from the display.
  if (frame->rows > 0 && frame->columns > 0) {
    extent->width = frame->columns * d.cellWidth;
    extent->height = frame->rows * d.cellHeight;
  }
  return 0;
}

Status SetMessageLine(HostFrame* frame, const char* text, int32_t length, int32_t) {
  SimFrame* f = F().Live(frame, "HostSetMessageLine");
  if (!f || length < 0) return StatusFailed;
  // Null or zero-length text clears the line. A blank line is stored too, but only one with
  // something other than blanks is recorded.
  f->messageLine = Text(text, length);
  if (f->messageLine.find_first_not_of(' ') != std::string::npos)
    S().Record("message", Quoted(f->title) + ": " + f->messageLine);
  return 0;
}

Status WindowMessage(HostFrame* frame, int32_t, int32_t, int32_t set, int32_t id, const Insert* inserts,
                     int32_t count) {
  SimFrame* f = F().Live(frame, "HostWindowMessage");
  if (!f) return StatusFailed;
  std::string text;
  // Looked up before the frame is touched, so a message that cannot be found leaves the old
  // message line standing.
  if (!S().CatalogText(set, id, InsertList(inserts, count), &text)) return StatusFailed;
  f->messageLine = text;
  S().Record("message", Quoted(f->title) + ": " + text);
  return 0;
}

Status MessageBoxPrologue() { return 0; }

// Returns an answer and not a status, so each refusal here reads as Cancel to the caller.
int32_t MessageBox(HostFrame* window, const MessageLineList* lines, const char* title, int32_t titleLength,
                   int32_t style) {
  if (window && !F().Live(window, "HostMessageBox")) return AnswerCancel;
  std::vector<std::string> text;
  if (lines && lines->count > 0) {
    // The count is bounded before the loop, so a garbage value cannot send it reading far past the
    // array.
    if (!lines->lines || lines->count > kMaxBoxLines) {
      S().Fault("HostMessageBox with a line count it cannot read");
      return AnswerCancel;
    }
    for (uint32_t i = 0; i < lines->count; ++i) {
      const MessageLine& l = lines->lines[i];
      // A line of zero length may have a null text; it becomes an empty line of the box.
      if ((l.length > 0 && !l.text) || l.length > kMaxBoxText) {
        S().Fault("HostMessageBox line " + std::to_string(i + 1) + " has a length it cannot read");
        return AnswerCancel;
      }
      text.push_back(l.length ? std::string(l.text, l.length) : std::string());
    }
  }
  // Checked here because Text would quietly turn a negative length into an empty title.
  if (titleLength < 0) {
    S().Fault("HostMessageBox with a negative title length");
    return AnswerCancel;
  }
  return F().MessageBox(std::move(text), Text(title, titleLength), style);
}

// The lines to choose are those that begin with their number, a period and a blank.
Status ChooseFromList(HostFrame* window, const char* text, const char* title, int32_t*, int32_t* chosen, int32_t) {
  // The result counts from 0, and a value equal to the number of choosable lines means that none
  // was chosen.
  if (window && !F().Live(window, "HostChooseFromList")) return StatusFailed;
  if (!text || !chosen) return StatusFailed;
  const std::string heading = title ? title : "";
  int32_t shown = 0;
  std::string lines;
  for (std::string_view rest = text; !rest.empty();) {
    // Without a further newline, nl is npos and substr takes all that is left. A newline at the
    // very end adds no empty line.
    const size_t nl = rest.find('\n');
    std::string_view line = rest.substr(0, nl);
    rest = nl == std::string_view::npos ? std::string_view() : rest.substr(nl + 1);
    const size_t digits = line.find_first_not_of("0123456789");
    // "12. Name" has two digits followed by a period and a blank, so it counts; "12.Name", ".
    // Name" and a bare "12" do not. Lines that do not count are still recorded.
    if (digits > 0 && digits != std::string_view::npos && line.substr(digits, 2) == ". ") ++shown;
    if (!line.empty()) lines += " " + Quoted(std::string(line));
  }
  S().Record("chooser", Quoted(heading) + ":" + lines);
  User* user = S().user();
  std::optional<Reply> reply = user ? user->ChooseFromList(heading) : std::nullopt;
  *chosen = shown;
  if (reply && !reply->none) {
    // A reply without a number becomes 0, which is out of range and so ends in the fault below.
    const int64_t n = reply->numbers.empty() ? 0 : reply->numbers[0];
    // The reply counts from 1 and is checked against the count, not against the printed numbers.
    // Of 3 lines, reply 2 gives 1, while reply 4 is a fault and leaves 3, meaning none.
    if (n >= 1 && n <= shown) {
      *chosen = static_cast<int32_t>(n - 1);
    } else {
      S().Fault(reply->origin + " is no line of the list " + Quoted(heading));
    }
  }
  S().Record("chooser", Quoted(heading) + " -> " +
                            (*chosen == shown ? std::string("none") : std::to_string(*chosen + 1)) +
                            (reply ? "" : " (unscripted)"));
  return 0;
}

Status SetItemState(HostFrame* window, int32_t item, int32_t value) {
  SimFrame* f = F().Live(window, "HostSetItemState");
  if (!f) return StatusFailed;
  // Check and grey are separate fields of one item, so setting either leaves the other as it was.
  f->menuItems[item].check = value;
  return 0;
}

Status GreyItem(HostFrame* window, int32_t item, int32_t value) {
  SimFrame* f = F().Live(window, "HostGreyItem");
  if (!f) return StatusFailed;
  f->menuItems[item].grey = value;
  return 0;
}

Status GetFont(int32_t, FontRecord* record) {
  if (!record) return StatusFailed;
  *record = F().font();
  return 0;
}

int32_t TextWidth(const char* text, int32_t length) {
  if (!text || length <= 0) return 0;
  const FontRecord& font = F().font();
  // Every character counts as equally wide: 10 characters of width 7 give 70. The text itself is
  // not read, and a font without a width falls back to the display's cell.
  return length * (font.charWidth ? font.charWidth : F().display().cellWidth);
}

// Text measures made and not yet freed, counted so that each is given back.
struct TextMeasures : Area {
  explicit TextMeasures(Sim&) {}
  std::set<const TextMeasure*> live;
  // A deque, since push_back leaves its existing elements where they are; a vector could move them
  // and break the handles already given out. Fonts are not removed when a measure is freed, so no
  // later measure gets the address of a freed one.
  std::deque<FontRecord> fonts;  // a measure is its font, kept while the host lives
  void Account(std::vector<std::string>& problems) const override {
    if (!live.empty()) problems.push_back(std::to_string(live.size()) + " text measures made and never freed");
  }
};

Status CreateTextMeasure(SessionHandle session, const FontRecord* font, TextMeasure** out) {
  if (!out || !font) return StatusFailed;
  *out = nullptr;
  if (session != Sim::Current().Session()) {
    Sim::Current().Fault("HostCreateTextMeasure for something that is not the session");
    return StatusFailed;
  }
  auto& m = Sim::Current().area<TextMeasures>();
  // Copied, so the caller's font record need not outlive the call. The copy's address, cast, is
  // the handle that MeasureText casts back.
  m.fonts.push_back(*font);
  auto* made = reinterpret_cast<TextMeasure*>(&m.fonts.back());
  m.live.insert(made);
  *out = made;
  return 0;
}

// A proportional display measures in pixels, a character-cell one in cells.
int32_t MeasureText(TextMeasure* measure, const char* text, int32_t length) {
  auto& m = Sim::Current().area<TextMeasures>();
  // Looked up by address alone, before the cast below, so a freed or foreign handle is never read
  // through.
  if (!m.live.count(measure)) {
    Sim::Current().Fault("HostMeasureText with a measure that is not live");
    return 0;
  }
  if (!text || length <= 0) return 0;
  // With 10 characters of width 7 this gives 10 when the flag is 0 and 70 otherwise; TextWidth
  // makes no such distinction and gives 70 in both cases.
  if (F().display().fontFlag == 0) return length;
  const auto* font = reinterpret_cast<const FontRecord*>(measure);
  return length * (font->charWidth ? font->charWidth : F().display().cellWidth);
}

Status FreeTextMeasure(TextMeasure* measure) {
  // The erase count is 0 for a handle never made and also for one already freed, so a second free
  // is a fault.
  if (Sim::Current().area<TextMeasures>().live.erase(measure) == 0) {
    Sim::Current().Fault("HostFreeTextMeasure of a measure that is not live");
    return StatusFailed;
  }
  return 0;
}

Status WindowAddHandler(uint64_t* registration, void* object, CallbackHandle handler, void* data, int32_t) {
  // On failure the caller's registration is left unwritten.
  if (!registration || !handler) return StatusFailed;
  SimWindow* w = F().LiveWindow(static_cast<HostWindow*>(object), "HostWindowAddHandler");
  if (!w) return StatusFailed;
  *registration = F().AddHandler(*w, handler, data);
  return 0;
}

Status WindowRemoveHandler(uint64_t registration) {
  if (F().RemoveHandler(registration)) return 0;
  S().Fault("HostWindowRemoveHandler of a registration that is not live");
  return StatusFailed;
}

// Hands out the address of the display record the services here read themselves, not a copy of it.
DisplayRecord* DisplayContext() { return &F().display(); }

void SetBusy(int32_t kind, int32_t on) { F().SetBusy(kind, on != 0); }

}  // namespace

void BindWindowServices(Sim& sim) {
  sim.Bind<host::svc::HostBeginWindowBuild>(&BeginWindowBuild);
  sim.Bind<host::svc::HostChooseFromList>(&ChooseFromList);
  sim.Bind<host::svc::HostFrameCheck>(&FrameCheck);
  sim.Bind<host::svc::HostFrameCreate>(&FrameCreate);
  sim.Bind<host::svc::HostFrameSetGeometry>(&FrameSetGeometry);
  sim.Bind<host::svc::HostFrameCreateWindow>(&FrameCreateWindow);
  sim.Bind<host::svc::HostWindowUpdate>(&WindowUpdate);
  sim.Bind<host::svc::HostModalBlock>(&ModalBlock);
  sim.Bind<host::svc::HostModalUnblock>(&ModalUnblock);
  sim.Bind<host::svc::HostFrameShow>(&FrameShow);
  sim.Bind<host::svc::HostFrameSetActiveWindow>(&FrameSetActiveWindow);
  sim.Bind<host::svc::HostFrameSetTitle>(&FrameSetTitle);
  sim.Bind<host::svc::HostFrameWaitEvent>(&FrameWaitEvent);
  sim.Bind<host::svc::HostWindowWaitEvent>(&WindowWaitEvent);
  sim.Bind<host::svc::HostFrameClose>(&FrameClose);
  sim.Bind<host::svc::HostFrameDestroy>(&FrameDestroy);
  sim.Bind<host::svc::HostSessionRefresh>(&SessionRefresh);
  sim.Bind<host::svc::HostWindowControl>(&WindowControl);
  sim.Bind<host::svc::HostGetControlExtent>(&GetControlExtent);
  sim.Bind<host::svc::HostSetMessageLine>(&SetMessageLine);
  sim.Bind<host::svc::HostWindowMessage>(&WindowMessage);
  // Both prologue services share one function, as there is nothing to prepare before a box.
  sim.Bind<host::svc::HostMessageBoxDisplayPrologue>(&MessageBoxPrologue);
  sim.Bind<host::svc::HostMessageBoxPrologue>(&MessageBoxPrologue);
  sim.Bind<host::svc::HostMessageBox>(&MessageBox);
  sim.Bind<host::svc::HostSetItemState>(&SetItemState);
  sim.Bind<host::svc::HostGreyItem>(&GreyItem);
  sim.Bind<host::svc::HostGetFont>(&GetFont);
  sim.Bind<host::svc::HostTextWidth>(&TextWidth);
  sim.Bind<host::svc::HostCreateTextMeasure>(&CreateTextMeasure);
  sim.Bind<host::svc::HostMeasureText>(&MeasureText);
  sim.Bind<host::svc::HostFreeTextMeasure>(&FreeTextMeasure);
  sim.Bind<host::svc::HostDisplayContext>(&DisplayContext);
  sim.Bind<host::svc::HostSetBusy>(&SetBusy);
  sim.Bind<host::svc::HostWindowAddHandler>(&WindowAddHandler);
  sim.Bind<host::svc::HostWindowRemoveHandler>(&WindowRemoveHandler);
  // The caller lets go of its registration even when the host refuses the removal.
  sim.OnRefused<host::svc::HostWindowRemoveHandler>(&WindowRemoveHandler);
}

}  // namespace sim
