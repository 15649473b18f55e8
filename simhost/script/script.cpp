/*
 * Turns lines of a text script into steps and plays them into the simulated host as if a person
 * were at the screen. ParseStep checks a line, PushText queues the steps, and the waiting side
 * calls Act, Answer, Choose, ChooseFromList or Pick. Those search the shared queue through Scan,
 * which asks the feeder for more once each queued step has been skipped. A frame step goes on to
 * Apply, which drives a control, while an answer step goes back to its asker as a Reply. Waits
 * that find no step are noted for the final account, and DrawFrames writes out what is on the
 * screen.
 */
#include "simhost/script/script.h"

#include <charconv>
#include <cstring>

#include "simhost/commands/commands.h"
#include "simhost/commands/tokenizer.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/instances.h"
#include "simhost/controls/property_tree.h"
#include "simhost/controls/tree.h"
#include "simhost/windows/explorer_host.h"
#include "simhost/windows/frames.h"
#include "simhost/core/window_loops.h"

namespace sim {

namespace {

constexpr int32_t kViewDetails = 2;  // a list's view mode that shows its columns

struct Lexeme {
  enum Kind { Word, Quoted, Colon } kind;
  std::string text;
};

// The whole text must be the number: "12x" and an empty text fail, and so does "+3", because
// from_chars takes no plus sign. On false, out may already hold the leading part, 12 for "12x", so
// it must not be used.
bool Number(const std::string& s, int64_t& out) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// Cuts a line into words, quoted texts and colons; false on an unterminated quote.
bool Lex(std::string_view line, std::vector<Lexeme>& out) {
  size_t pos = 0;
  while (pos < line.size()) {
    char c = line[pos];
    // A comma separates like a blank, so "select 1,2" and "select 1 2" give the same words.
    if (c == ' ' || c == '\t' || c == '\r' || c == ',') {
      ++pos;
    } else if (c == '\'' || c == '"') {
      Lexeme l{Lexeme::Quoted, {}};
      // This branch does not move pos itself; the loop goes forward only because ReadQuoted takes
      // pos past the text it reads.
      if (!ReadQuoted(line, pos, l.text)) return false;
      out.push_back(std::move(l));
    } else if (c == ':') {
      out.push_back(Lexeme{Lexeme::Colon, ":"});
      ++pos;
    } else {
      size_t start = pos;
      // A quote or a colon ends a word without a blank before it, while '#' does not, so "#3"
      // stays one word for ParseControl.
      while (pos < line.size() && std::string_view(" \t\r,'\":").find(line[pos]) == std::string_view::npos)
        ++pos;
      out.push_back(Lexeme{Lexeme::Word, std::string(line.substr(start, pos - start))});
    }
  }
  return true;
}

// Names are tried before numbers: first the control classes, then the object classes, and last a
// plain number from 0 to INT32_MAX. The result is -1 when none of them fits, which ParseControl
// turns into a refusal.
int32_t ClassByName(const std::string& name) {
  for (int32_t cls = 0; cls < HostClassCount; ++cls)
    if (Controls::ClassName(cls) == name) return cls;
  if (const int32_t object = ObjectClassOf(name); object >= 0) return object;
  int64_t n = 0;
  return Number(name, n) && n >= 0 && n <= INT32_MAX ? static_cast<int32_t>(n) : -1;
}

// Reads the three ways to name a control: a quoted label, "#3" for the third control of the frame,
// and a class before the '#' with a count within that class. On false, out may be partly filled.
bool ParseControl(const Lexeme& l, ControlRef& out) {
  if (l.kind == Lexeme::Quoted) {
    out.kind = ControlRef::Label;
    out.label = l.text;
    return true;
  }
  if (l.kind != Lexeme::Word) return false;
  size_t hash = l.text.find('#');
  int64_t index = 0;
  // The test for a missing '#' must come first: npos + 1 wraps to 0, and the whole word would then
  // be read as the index. Indexes count from 1, which FindControl relies on when it subtracts one.
  if (hash == std::string::npos || !Number(l.text.substr(hash + 1), index) || index < 1 || index > 1000000) return false;
  out.index = static_cast<int>(index);
  if (hash == 0) {
    out.kind = ControlRef::Ordinal;
    return true;
  }
  out.kind = ControlRef::ClassIndex;
  out.cls = ClassByName(l.text.substr(0, hash));
  return out.cls >= 0;
}

struct Verb {
  const char* name;
  Action action;
};
// Read in both directions: ParseStep looks up the name without regard to case, and VerbName looks
// up the action for the event record. An action left out of this table cannot be scripted and
// shows as "?".
constexpr Verb kVerbs[] = {
    {"type", Action::Type},       {"enter", Action::Enter},   {"press", Action::Press},   {"select", Action::Select},
    {"activate", Action::Activate}, {"popup", Action::Popup}, {"up", Action::Up},         {"down", Action::Down},
    {"pick", Action::Pick},       {"answer", Action::Answer}, {"command", Action::Command}, {"close", Action::Close},
    {"event", Action::Event},     {"node", Action::Node},     {"row", Action::Row},       {"post", Action::Post},
    {"choose", Action::Choose},   {"list", Action::List},
};

// The steps that answer a question the host asks rather than act in a frame.
bool IsAnswerStep(Action a) {
  return a == Action::Pick || a == Action::Answer || a == Action::Choose || a == Action::List;
}

const char* VerbName(Action a) {
  for (auto& v : kVerbs)
    if (v.action == a) return v.name;
  return "?";
}

}  // namespace

// There are three outcomes: error is set, step is set, or both are empty for a line that is blank
// or a comment. Callers must look at error first and then accept a missing step.
ParsedStep ParseStep(std::string_view line, int lineNumber) {
  ParsedStep out;
  std::vector<Lexeme> lex;
  size_t first = line.find_first_not_of(" \t\r");
  // The comment test comes before the cutting into words, so an unpaired quote inside a comment is
  // no error.
  if (first == std::string_view::npos || line[first] == '#') return out;
  if (!Lex(line, lex)) {
    out.error = "a quote is not closed";
    return out;
  }
  Step step;
  step.line = lineNumber;
  step.source = std::string(line.substr(first));
  while (!step.source.empty() && (step.source.back() == ' ' || step.source.back() == '\r')) step.source.pop_back();
  size_t i = 0;
  // A quoted text directly followed by a colon is the title the step is aimed at: in "Orders":
  // press "Save" the frame is Orders and the verb is found at index 2. Without a colon the quoted
  // text is no title, and the line fails just below.
  if (lex.size() >= 2 && lex[0].kind == Lexeme::Quoted && lex[1].kind == Lexeme::Colon) {
    step.frame = lex[0].text;
    i = 2;
  }
  if (i >= lex.size() || lex[i].kind != Lexeme::Word) {
    out.error = "a step begins with what to do";
    return out;
  }
  const Verb* found = nullptr;
  for (auto& v : kVerbs)
    if (SameIgnoringCase(lex[i].text, v.name)) found = &v;
  if (!found) {
    out.error = "unknown step \"" + lex[i].text + "\"";
    return out;
  }
  step.action = found->action;
  std::vector<Lexeme> args(lex.begin() + static_cast<long>(i) + 1, lex.end());
  // Returns a copy of out with only the error set; out.step is filled at the successful ends
  // alone, so a failed line never carries half a step.
  auto fail = [&](std::string why) {
    out.error = std::string(found->name) + ": " + why;
    return out;
  };
  // These steps have a grammar of their own in ParseNodeStep, so they leave before the general
  // rules for "in", "twice" and values. Whether a word was quoted is passed along, since the text
  // alone no longer tells.
  if (IsNodeAction(step.action)) {
    std::vector<NodeWord> words;
    for (auto& a : args) words.push_back({a.kind == Lexeme::Quoted, a.text});
    if (std::string why = ParseNodeStep(step, words); !why.empty()) return fail(why);
    out.step = std::move(step);
    return out;
  }

  // "in CONTROL" at the end, for the steps that act on a control.
  bool controlStep = step.action != Action::Pick && step.action != Action::Answer && step.action != Action::Command &&
                     step.action != Action::Choose && step.action != Action::List &&
                     step.action != Action::Close && step.action != Action::Event;
  // "twice" counts only as the last word and unquoted, and it is taken off before "in" is looked
  // for. Otherwise "press in #2 twice" would seem to have two things after "in".
  if (controlStep && !args.empty() && SameIgnoringCase(args.back().text, "twice") && args.back().kind == Lexeme::Word) {
    step.repeat = 2;
    args.pop_back();
  }
  bool takesValues = step.action == Action::Type || step.action == Action::Select || step.action == Action::Activate;
  if (controlStep) {
    // Starting at args.size() stands for "not found". A quoted "in" stays a value, and the last
    // unquoted one wins.
    size_t in = args.size();
    for (size_t k = 0; k < args.size(); ++k)
      if (args[k].kind == Lexeme::Word && SameIgnoringCase(args[k].text, "in")) in = k;
    // Exactly one item may follow "in". For "select 3 in #2" there are three arguments and in is
    // 1, so 1 + 2 matches; the resize then leaves just the value 3. The not-found mark can never
    // satisfy this test.
    if (in + 2 == args.size()) {
      if (!ParseControl(args[in + 1], step.control)) return fail(Quoted(args[in + 1].text) + " names no control");
      args.resize(in);
    } else if (in != args.size()) {
      return fail("\"in\" is followed by one control");
    } else if (!takesValues && args.size() == 1) {
      // A step without values may leave out "in", as in "press #2". For type, select and activate
      // a single argument is read as a value, so those need "in" to name a control.
      if (!ParseControl(args[0], step.control)) return fail(Quoted(args[0].text) + " names no control");
      args.clear();
    }
    // ParseControl never yields Focused, so finding it here means that the step named no control.
    // Only type and enter may then fall back on the focus search in FindControl.
    if (step.control.kind == ControlRef::Focused && step.action != Action::Type && step.action != Action::Enter)
      return fail("which control?");
  }

  // Rows, lines, buttons and events are 32-bit numbers, a file's flags unsigned ones.
  const int64_t highest = step.action == Action::Choose ? int64_t{UINT32_MAX} : INT32_MAX;
  for (auto& a : args) {
    int64_t n = 0;
    if (a.kind == Lexeme::Colon) return fail("a frame title comes first, followed by ':'");
    // The quoted case comes before the keywords and numbers, so "none" or "12" in quotes is a
    // text, such as a menu item or a row's text.
    if (a.kind == Lexeme::Quoted) {
      step.texts.push_back(a.text);
    } else if (SameIgnoringCase(a.text, "none")) {
      step.none = true;
    } else if (std::string why = ReadStepNumber(a.text, 10, INT32_MIN, highest, n); why != "not a number") {
      // Only "not a number" falls through to the cases below. A real number out of range is
      // refused here with its own reason: "select 3000000000" says too big and not that it is no
      // value.
      if (!why.empty()) return fail(Quoted(a.text) + " is " + why);
      // For steps other than choose the bounds are those of int32_t, so the casts in Apply lose
      // nothing.
      step.numbers.push_back(n);
    } else if (step.action == Action::Answer) {
      // Button names may be written bare, as in "answer yes"; whether the name is known is checked
      // in the switch below.
      step.texts.push_back(a.text);
    } else {
      return fail(Quoted(a.text) + " is not a value");
    }
  }
  // However often "none" is written it counts once, and the checks below work on this total
  // together with the separate lists.
  size_t values = step.texts.size() + step.numbers.size() + (step.none ? 1 : 0);
  switch (step.action) {
    case Action::Type:
      if (step.texts.empty() || !step.numbers.empty() || step.none) return fail("needs one or more quoted texts");
      break;
    case Action::Select:
      // Rows are given by number or by text, not by both, and none must stand alone.
      if (values == 0 || (step.none && values > 1) || (!step.texts.empty() && !step.numbers.empty()))
        return fail("needs row numbers, texts or none");
      break;
    case Action::Activate:
    case Action::Pick:
    case Action::Event:
      // Only pick may use none, which leaves the menu without a choice. A quoted event passes this
      // test and is caught by the next one.
      if (values != 1 || (step.none && step.action != Action::Pick)) return fail("needs one value");
      if (step.action == Action::Event && step.numbers.empty()) return fail("needs an event number");
      break;
    case Action::Answer:
      if (values != 1 || step.none || (!step.texts.empty() && !AnswerCode(step.texts[0])))
        return fail("needs a button: ok, cancel, yes, no, abort, retry, ignore, yes-to-all or a number");
      break;
    case Action::Command:
      if (step.texts.size() != 1 || values != 1) return fail("needs one quoted command text");
      break;
    case Action::Choose:
      // The condition splits on none: with it nothing else may stand, without it there must be one
      // path and at most one number. So choose "a.txt" 5 passes and choose 5 does not.
      if (step.none ? values != 1 : step.texts.size() != 1 || step.numbers.size() > 1)
        return fail("needs one quoted path (and its flags) or none");
      break;
    case Action::List:
      if (values != 1 || !step.texts.empty()) return fail("needs one line number or none");
      break;
    default:
      if (values != 0) return fail("takes no value");
      break;
  }
  out.step = std::move(step);
  return out;
}

// Returns an empty text on success and otherwise the reason; out is written only on success. The
// words "not a number" are part of the contract, as ParseStep compares against them to tell a word
// from a number out of range.
std::string ReadStepNumber(std::string_view text, int base, int64_t low, int64_t high, int64_t& out) {
  const bool negative = !text.empty() && text[0] == '-';
  std::string_view digits = text.substr(negative ? 1 : 0);
  // Base 0 picks the base from the prefix after the sign: "0x1F" is 31, "017" is 15 and "-0x10" is
  // -16. A bare "0x" is too short for the hex case, is tried as octal, stops at the x and ends as
  // not a number. With base 10 given, "017" is 17.
  if (base == 0) {
    base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
      base = 16;
      digits.remove_prefix(2);
    } else if (digits.size() > 1 && digits[0] == '0') {
      base = 8;
    }
  }
  uint64_t magnitude = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude, base);
  // The shape is judged before the range. On overflow from_chars still moves past all the digits,
  // so thirty nines get through to "too big", while the same digits with a letter behind them are
  // not a number. The sign test refuses a second sign, as in "--5".
  if (digits.empty() || digits[0] == '-' || digits[0] == '+' || end != digits.data() + digits.size() ||
      (ec != std::errc() && ec != std::errc::result_out_of_range))
    return "not a number";
  // Holding the magnitude to INT64_MAX keeps the cast and the negation below from overflowing. The
  // price is that INT64_MIN itself is called too small.
  if (ec == std::errc::result_out_of_range || magnitude > uint64_t{INT64_MAX}) return negative ? "too small" : "too big";
  const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (value < low) return "too small";
  if (value > high) return "too big";
  out = value;
  return {};
}

// The text must hold exactly one item, apart from separators around it, so "#1 #2" and a lone
// colon give nothing.
std::optional<ControlRef> ParseControlRef(std::string_view text) {
  std::vector<Lexeme> lex;
  ControlRef ref;
  if (!Lex(text, lex) || lex.size() != 1 || !ParseControl(lex[0], ref)) return std::nullopt;
  return ref;
}

// With a refused_ handler the step is only reported and control comes back here, so each caller
// must leave without acting after this call.
void Script::Refuse(const Step& step, const std::string& why) {
  if (refused_) return refused_(step, why);
  sim_.Fault("script line " + std::to_string(step.line) + ": \"" + step.source + "\": " + why);
}

// All or nothing: steps gather in a local list and reach the queue only when every line has
// parsed, so a bad line leaves the queue as it was. Lines count from 1 in each call, with blank
// and comment lines included.
std::string Script::PushText(std::string_view text) {
  std::vector<Step> steps;
  int lineNumber = 0;
  while (!text.empty()) {
    size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text = nl == std::string_view::npos ? std::string_view() : text.substr(nl + 1);
    ParsedStep p = ParseStep(line, ++lineNumber);
    if (!p.error.empty()) return "line " + std::to_string(lineNumber) + ": " + p.error;
    if (p.step) steps.push_back(std::move(*p.step));
  }
  for (auto& s : steps) queue_.push_back(std::move(s));
  return {};
}

// Empties the queue as well, so Account will not report these steps as never taken.
std::vector<std::string> Script::TakePending() {
  std::vector<std::string> out;
  for (auto& s : queue_) out.push_back(s.source);
  queue_.clear();
  return out;
}

// The verdict decides for each queued step from the front. Take removes it and returns it, even
// from the middle; Skip leaves it in place for a later waiter; Stop ends the search with the queue
// unchanged. If the first step is skipped and the second taken, the first is still at the front
// for the next scan.
std::optional<Step> Script::Scan(const std::function<Verdict(const Step&)>& verdict, const Refusal& refusal) {
  sim_.BetweenEvents();
  for (size_t i = 0;;) {
    // A stopped session takes no step: what a feeder ran may have stopped it.
    if (sim_.Stopped()) return std::nullopt;
    if (i == queue_.size()) {
      std::optional<Step> more = Fed(refusal);
      if (!more) return std::nullopt;
      // A fresh step goes into the queue before it is judged, so that Skip or Stop keeps it
      // instead of losing it.
      queue_.push_back(std::move(*more));
      // The feeder may have run a loop of its own that took skipped steps: look again.
      i = 0;
    }
    switch (verdict(queue_[i])) {
      case Verdict::Take: {
        Step s = std::move(queue_[i]);
        queue_.erase(queue_.begin() + static_cast<long>(i));
        return s;
      }
      case Verdict::Stop:
        return std::nullopt;
      case Verdict::Skip:
        ++i;
        break;
    }
  }
}

// A step read for a waiter, past those nothing can take there: each of those is told and
// dropped, so the windows stay as they are and the waiter waits on.
std::optional<Step> Script::Fed(const Refusal& refusal) {
  for (;;) {
    std::optional<Step> step = feeder_ ? feeder_() : std::nullopt;
    // A step is dropped only when there is both a rule to refuse it and a handler to tell about
    // it. Without either, it goes back as read and the verdict alone decides. Steps already in the
    // queue never pass through here.
    if (!step || !refused_ || !refusal) return step;
    std::string why = refusal(*step);
    if (why.empty()) return step;
    refused_(*step, why);
  }
}

namespace {

// What an answer step would answer, said as missing.
std::string NotShown(const Step& step) {
  const std::string named = step.frame ? " " + Quoted(*step.frame) : std::string();
  switch (step.action) {
    case Action::Answer: return "no message box" + named + " waits for an answer";
    case Action::Pick: return "no pop-up menu" + (step.frame ? " of" + named : std::string()) + " is shown";
    case Action::Choose: return "no file dialog is shown";
    default: return "no list chooser is shown";
  }
}

// The answers a box takes, as the answer step writes them: "ok or cancel".
std::string AnswerWords(const std::vector<int32_t>& answers) {
  std::string out;
  // The first name gets nothing before it, the last " or " and those between a comma, so three
  // answers read like "yes, no or cancel".
  for (size_t i = 0; i < answers.size(); ++i)
    out += (i == 0 ? "" : i + 1 == answers.size() ? " or " : ", ") + AnswerName(answers[i]);
  return out;
}

}  // namespace

// A frame step seen while a box or menu waits for its answer: one aimed at an open frame
// comes after the answer (so the box is not scripted); one for a frame still to come waits.
Script::Verdict Script::ForOtherWaiter(const Step& step) const {
  // A step without a title could be taken by whichever window waits next, so it too counts as
  // coming after the answer.
  return !step.frame || sim_.area<Frames>().ByTitle(*step.frame) ? Verdict::Stop : Verdict::Skip;
}

std::string Script::WhileAsked(const Step& step, const std::string& waits) const {
  // Each caller deals with its own kind of answer first, so an answer step that gets this far is
  // for something that is not on the screen.
  if (IsAnswerStep(step.action)) return NotShown(step) + "; " + waits;
  // The windows under it wait for it; a window still to come may take the step.
  return ForOtherWaiter(step) == Verdict::Stop ? waits : std::string();
}

// An empty reason means that the step may stay: a titled frame step can still be meant for a
// window that opens later.
std::string Script::UntakenWhileNoneWaits(const Step& step) const {
  if (IsAnswerStep(step.action)) return NotShown(step);
  return step.frame ? std::string() : "no window waits for a step";
}

std::string Script::NoWindowNamed(const Step& step) const {
  // The title of an answer step can name a message box or an asking object, so it is not looked up
  // among the frames.
  if (!step.frame || IsAnswerStep(step.action)) return {};
  Frames& frames = sim_.area<Frames>();
  if (frames.ByTitle(*step.frame)) return {};
  std::string open;
  for (SimFrame* f : frames.Open()) open += (open.empty() ? "" : ", ") + Quoted(f->title);
  return "no window " + Quoted(*step.frame) + " is open" + (open.empty() ? "" : "; open: " + open);
}

// A step aimed at another window whose loop waits apart (a modeless Explorer) is handed to
// that loop; this one looks again when it is handed back.
std::optional<Step> Script::NextFor(const SimFrame& frame) {
  Frames& frames = sim_.area<Frames>();
  WindowLoops& loops = sim_.area<WindowLoops>();
  // Boxes, menus and dialogs ask on their own: none is shown while a window waits.
  const Refusal refusal = [&frame](const Step& s) {
    return IsAnswerStep(s.action) ? NotShown(s) + "; " + Quoted(frame.title) + " waits for a step" : std::string();
  };
  for (;;) {
    // Set afresh in each round. Only the verdict sets it, together with Stop, so when it is set no
    // step was taken and the aimed one still lies in the queue for the other loop to find.
    const SimFrame* other = nullptr;
    std::optional<Step> step = Scan(
        [&](const Step& s) {
          if (IsAnswerStep(s.action)) return Verdict::Stop;
          if (!s.frame) return Verdict::Take;
          const SimFrame* aimed = frames.ByTitle(*s.frame);
          if (aimed == &frame) return Verdict::Take;
          if (aimed && loops.CanTake(*aimed)) {
            other = aimed;
            return Verdict::Stop;
          }
          // The named window is not open, or its loop cannot take a step now, so the step waits
          // and a later one may go first. With "B": press #1 and then press #2 in the queue, frame
          // A takes the second while B is still to come.
          return Verdict::Skip;
        },
        refusal);
    if (!other) return step;
    loops.HandTo(*other);
  }
}

std::optional<Step> Script::AnswerFor(const std::string& boxTitle) {
  const std::vector<Frames::OpenBox>& boxes = sim_.area<Frames>().Boxes();
  // The box opened last is the one asking, so its buttons are the ones listed in the messages.
  const std::vector<int32_t> answers = boxes.empty() ? std::vector<int32_t>() : boxes.back().answers;
  const std::string waits = "the message box " + Quoted(boxTitle) + " waits for an answer: " + AnswerWords(answers);
  const Refusal refusal = [&](const Step& s) -> std::string {
    if (s.action != Action::Answer) return WhileAsked(s, waits);
    if (s.frame && *s.frame != boxTitle) return "no message box " + Quoted(*s.frame) + " is shown; " + waits;
    // ParseStep lets through either one number or one button name, and both are brought to the
    // same code here to be compared with the box's answers.
    const int64_t code = s.numbers.empty() ? AnswerCode(s.texts.empty() ? "" : s.texts[0]) : s.numbers[0];
    for (int32_t a : answers)
      if (a == code) return {};
    return "the message box " + Quoted(boxTitle) + " has no button " +
           (s.numbers.empty() ? s.texts[0] : std::to_string(code)) + ": answer " + AnswerWords(answers);
  };
  return Scan(
      [&](const Step& s) {
        // In the queue an answer for another box is left for that box, whereas one fresh from the
        // feeder is refused above. The button itself is checked only in the refusal.
        if (s.action == Action::Answer) return !s.frame || *s.frame == boxTitle ? Verdict::Take : Verdict::Skip;
        if (IsAnswerStep(s.action)) return Verdict::Stop;
        return ForOtherWaiter(s);
      },
      refusal);
}

std::optional<Step> Script::DialogAnswer(Action kind, const std::string& waits) {
  return Scan(
      [&](const Step& s) {
        // The title of the step is not compared: the first step of this kind answers, whichever
        // dialog asks.
        if (s.action == kind) return Verdict::Take;
        if (IsAnswerStep(s.action)) return Verdict::Stop;
        return ForOtherWaiter(s);
      },
      [&](const Step& s) { return s.action == kind ? std::string() : WhileAsked(s, waits); });
}

std::optional<Step> Script::PickFor(const SimFrame& frame) {
  Frames& frames = sim_.area<Frames>();
  const std::string waits =
      "a pop-up menu of " + Quoted(frame.title) + " waits: pick N, pick \"item\" or pick none";
  return Scan(
      [&](const Step& s) {
        if (s.action == Action::Pick)
          return !s.frame || frames.ByTitle(*s.frame) == &frame ? Verdict::Take : Verdict::Skip;
        if (IsAnswerStep(s.action)) return Verdict::Stop;
        return ForOtherWaiter(s);
      },
      [&](const Step& s) {
        if (s.action != Action::Pick) return WhileAsked(s, waits);
        return !s.frame || frames.ByTitle(*s.frame) == &frame ? std::string() : NotShown(s) + "; " + waits;
      });
}

Script::~Script() {
  // Another user may have been set since, so only this script's own registration is cleared; left
  // in place, it would point at a destroyed object.
  if (sim_.user() == this) sim_.SetUser(nullptr);
}

void Script::Unanswered(Unscripted kind, std::string what) {
  // Noted before the expected kinds return, because Unexpected later needs to know that an
  // expected wait did come.
  happened_ |= kind;
  if ((expected_ | allowed_) & kind) return;
  // The cap keeps a loop that asks again and again from filling the report; the kind is still
  // noted in happened_.
  if (unanswered_.size() < 20) unanswered_.push_back(std::move(what));
}

namespace {

Reply ReplyOf(const Step& step) {
  return Reply{step.numbers, step.texts, step.none, "script line " + std::to_string(step.line) + ": \"" + step.source + "\""};
}

}  // namespace

// An empty result means that no step was found, which differs from FrameEventNone, the value for a
// step that left the loop nothing to do.
std::optional<int32_t> Script::Act(SimFrame& frame) {
  std::optional<Step> step = NextFor(frame);
  if (!step) {
    Unanswered(UnscriptedWait, Quoted(frame.title) + " waited with no step left");
    return std::nullopt;
  }
  return Apply(*step, frame);
}

std::optional<Reply> Script::Answer(const std::string& boxTitle) {
  std::optional<Step> step = AnswerFor(boxTitle);
  if (!step) {
    Unanswered(UnscriptedBox, "message box " + Quoted(boxTitle) + " shown with no answer step");
    return std::nullopt;
  }
  return ReplyOf(*step);
}

std::optional<Reply> Script::Choose(const std::string& dialog) {
  std::optional<Step> step =
      DialogAnswer(Action::Choose, "the file dialog " + Quoted(dialog) + " waits: choose \"path\" or choose none");
  if (!step) {
    Unanswered(UnscriptedDialog, "file dialog " + Quoted(dialog) + " shown with no choose step");
    return std::nullopt;
  }
  return ReplyOf(*step);
}

std::optional<Reply> Script::ObjectAnswer(const std::string& asker) {
  // Only a step already queued answers: reading on would run the runner's later steps
  // inside this check.
  std::function<std::optional<Step>()> feeder = std::move(feeder_);
  // A moved-from std::function has no specified state, so it is emptied explicitly to make Fed see
  // no feeder. It is put back before either return below.
  feeder_ = nullptr;
  std::optional<Step> step = Scan([&](const Step& s) {
    // Only the front of the queue counts, and the step must carry the asker's title. Anything else
    // stops the search, so no step is taken out of turn.
    return s.action == Action::Answer && s.frame && *s.frame == asker ? Verdict::Take : Verdict::Stop;
  });
  feeder_ = std::move(feeder);
  // Going without an answer is not noted as unscripted here; the caller learns it from the empty
  // result alone.
  if (!step) return std::nullopt;
  sim_.Record("event", Quoted(asker) + ": answer " + step->source.substr(step->source.find("answer") + 7));
  return ReplyOf(*step);
}

std::optional<Reply> Script::ChooseFromList(const std::string& title) {
  std::optional<Step> step =
      DialogAnswer(Action::List, "the list chooser " + Quoted(title) + " waits: list N or list none");
  if (!step) {
    Unanswered(UnscriptedList, "list chooser " + Quoted(title) + " shown with no list step");
    return std::nullopt;
  }
  return ReplyOf(*step);
}

std::optional<Reply> Script::Pick(const SimFrame& frame) {
  std::optional<Step> step = PickFor(frame);
  if (!step) {
    Unanswered(UnscriptedMenu, "pop-up menu in " + Quoted(frame.title) + " shown with no pick step");
    return std::nullopt;
  }
  return ReplyOf(*step);
}

// Returns nullptr when nothing matches. Each search runs in the order in which Controls::In lists
// the frame's controls, so that order fixes what "#3" means.
SimControl* Script::FindControl(SimFrame& frame, const ControlRef& r) const {
  std::vector<SimControl*> live = sim_.area<Controls>().In(frame);
  switch (r.kind) {
    case ControlRef::Focused:
      // A focus on a living control wins; failing that, the first field that takes text stands in,
      // so "type" works before any focus is set.
      for (auto& w : frame.windows)
        if (w->focus && !w->focus->destroyed) return w->focus;
      for (SimControl* c : live)
        if (c->cls == ClassEntry || c->cls == ClassMultiLine || c->cls == ClassNumber) return c;
      return nullptr;
    case ControlRef::Label:
      // Buttons are tried first, so a field that holds the same text as a button's label does not
      // take its press.
      for (SimControl* c : live)
        if (c->cls == ClassButton && c->text == r.label) return c;
      for (SimControl* c : live)
        if (c->text == r.label || c->text2 == r.label) return c;
      return nullptr;
    case ControlRef::ClassIndex: {
      int n = 0;
      // The count goes up only when the class matches, because && skips it otherwise; index 2 is
      // therefore the second control of that class and not of the frame.
      for (SimControl* c : live)
        if (c->cls == r.cls && ++n == r.index) return c;
      return nullptr;
    }
    case ControlRef::Ordinal:
      return r.index <= static_cast<int>(live.size()) ? live[r.index - 1] : nullptr;
  }
  return nullptr;
}

// Returns the event code that the frame's loop should go on with. Steps on a control, and refused
// ones, give FrameEventNone.
int32_t Script::Apply(const Step& step, SimFrame& frame) {
  std::string where = Quoted(frame.title);
  switch (step.action) {
    case Action::Command:
      sim_.Record("event", where + ": command " + Quoted(step.texts[0]));
      sim_.area<Commands>().Submit(step.texts[0]);
      sim_.area<Commands>().Run();
      return FrameEventNone;
    case Action::Close:
      sim_.Record("event", where + ": close");
      sim_.area<Commands>().MakeClosing();
      return FrameEventCommand;
    case Action::Event:
      sim_.Record("event", where + ": event " + std::to_string(step.numbers[0]));
      // A window's own handlers take its events; the loop then has nothing to do.
      if (sim_.area<Frames>().DispatchToHandlers(frame, static_cast<int32_t>(step.numbers[0]))) return FrameEventNone;
      return static_cast<int32_t>(step.numbers[0]);
    case Action::Node:
    case Action::Row:
    case Action::Post:
      return ApplyNodeStep(sim_, step, frame);
    case Action::Choose:
    case Action::List:
      Refuse(step, std::string("no ") + (step.action == Action::List ? "list chooser" : "file dialog") + " is shown");
      return FrameEventNone;
    default:
      break;
  }
  Controls& controls = sim_.area<Controls>();
  SimControl* c = FindControl(frame, step.control);
  if (!c) {
    Refuse(step, "no such control in " + where);
    return FrameEventNone;
  }
  std::vector<int32_t> rows;
  for (int64_t n : step.numbers) rows.push_back(static_cast<int32_t>(n));
  // Row texts become row numbers before anything is recorded or done, so a text that matches no
  // row refuses the step with the list untouched. The texts of a type step are left as they are.
  for (const std::string& t : step.texts) {
    if (step.action != Action::Select && step.action != Action::Activate) break;
    std::string why;
    const int32_t row = StepRow(controls, *c, controls.Describe(*c), t, 0, false, &why);
    if (!row) {
      Refuse(step, why);
      return FrameEventNone;
    }
    rows.push_back(row);
  }
  // A row the list does not hold is the step's mistake, told with its line.
  if ((step.action == Action::Select || step.action == Action::Activate) && c->cls == ClassList)
    for (int32_t r : rows)
      if (r < 1 || r > static_cast<int32_t>(c->rows.size())) {
        // Rows count from 1: in a list of 3 rows, 0 and 4 are both refused.
        Refuse(step, controls.Describe(*c) + " has no row " + std::to_string(r));
        return FrameEventNone;
      }
  std::string what = VerbName(step.action);
  if (step.action == Action::Type) {
    what += " ";
    // The record shows the text as Controls::Shown gives it, the same form that DrawFrames uses,
    // while the control gets the raw text.
    for (size_t k = 0; k < step.texts.size(); ++k) what += (k ? " " : "") + Quoted(Controls::Shown(*c, step.texts[k]));
  } else if (step.action == Action::Select || step.action == Action::Activate) {
    what += rows.empty() ? " none" : "";
    for (size_t k = 0; k < rows.size(); ++k) what += (k ? ", " : " ") + std::to_string(rows[k]);
  }
  for (int k = 0; k < step.repeat; ++k) {
    std::string line = where + " " + controls.Describe(*c) + ": " + what;
    // The first round of a "twice" step can destroy the control. Its flag is still read here, so
    // the control's storage must outlive its destruction.
    if (c->destroyed) break;
    if (c->greyed || !c->shown) {
      // Input to a greyed or hidden control is recorded and has no effect; it is not refused, so
      // the script goes on.
      sim_.Record("event", line + " ignored (" + (c->greyed ? "greyed" : "hidden") + ")");
      continue;
    }
    sim_.Record("event", line);
    // A control that carries an object gets its input through Objects, which handles type and the
    // selection of exactly one row. Buttons go the ordinary way even then.
    if (sim_.area<Objects>().Of(*c) && c->cls != ClassButton) {
      if (step.action == Action::Type) sim_.area<Objects>().Type(*c, step.texts);
      else if (step.action == Action::Select && rows.size() == 1) sim_.area<Objects>().Select(*c, rows[0]);
      else sim_.Fault(Quoted(step.source) + ": an object takes only select and type");
      continue;
    }
    std::string joined;
    // Several quoted texts become lines of one text: type "a" "b" enters a and b with a newline
    // between them.
    for (size_t t = 0; t < step.texts.size(); ++t) joined += (t ? "\n" : "") + step.texts[t];
    switch (step.action) {
      case Action::Type: controls.Type(*c, joined); break;
      case Action::Enter: controls.Enter(*c); break;
      case Action::Press: controls.Press(*c); break;
      case Action::Select: controls.Select(*c, rows); break;
      case Action::Activate: controls.Activate(*c, rows.empty() ? 0 : rows[0]); break;
      case Action::Popup: controls.Popup(*c); break;
      case Action::Up: controls.Step(*c, true); break;
      case Action::Down: controls.Step(*c, false); break;
      default: break;
    }
  }
  return FrameEventNone;
}

std::vector<std::string> Script::TakeUnanswered() {
  std::vector<std::string> out;
  // The report is built before the lists are cleared. Expected kinds last until this call, while
  // allowed_ is kept.
  Unexpected(out);
  unanswered_.clear();
  expected_ = 0;
  return out;
}

// Reports both directions: what came without being expected or allowed, and what was expected but
// never came. It changes nothing, so Account can use it too.
void Script::Unexpected(std::vector<std::string>& problems) const {
  for (auto& u : unanswered_) problems.push_back("unscripted: " + u);
  const std::pair<Unscripted, const char*> kinds[] = {
      {UnscriptedWait, "a wait with no step"}, {UnscriptedBox, "a message box with no answer step"},
      {UnscriptedMenu, "a pop-up menu with no pick step"}, {UnscriptedDialog, "a file dialog with no choose step"},
      {UnscriptedList, "a list chooser with no list step"}};
  for (auto& [kind, what] : kinds)
    if ((expected_ & kind) && !(happened_ & kind)) problems.push_back(std::string("expected ") + what + ", none came");
}

void Script::Account(std::vector<std::string>& problems) const {
  Unexpected(problems);
  // Whatever is still queued was never taken. The line is named only when it is not 0.
  for (auto& s : queue_)
    problems.push_back("script step never taken" + (s.line ? " (line " + std::to_string(s.line) + ")" : std::string()) +
                       ": " + s.source);
}

// Draws the frames in the order Frames::Open gives, each with its panes and controls, and then the
// boxes and dialogs that wait for an answer. It reads the state the steps act on, so the row
// numbers shown are those a step can use.
std::string DrawFrames(Sim& sim, DrawOptions options) {
  Controls& controls = sim.area<Controls>();
  std::string out;
  auto add = [&out](const std::string& line) { out += line + "\n"; };
  for (SimFrame* f : sim.area<Frames>().Open()) {
    const HostFrame& r = f->record;
    std::string state = f->closed ? "closed" : f->shown ? "shown" : "not shown";
    add("frame " + Quoted(f->title) + " " + std::to_string(r.rows) + "x" + std::to_string(r.columns) + " at " +
        std::to_string(r.row) + "," + std::to_string(r.column) + " (" + state + ")");
    if (!f->messageLine.empty()) add("  message " + Quoted(f->messageLine));
    // The state in this loop is the menu item's and hides the frame's state text, which has
    // already been written above.
    if (options.menus)
      for (const auto& [item, state] : f->menuItems) {
        std::string line = "  menu item " + std::to_string(item);
        if (state.check) line += " (checked)";
        if (state.grey) line += " (greyed)";
        add(line);
      }
    for (const std::string& rule : DrawPanes(sim, *f)) add("  pane " + rule);
    for (SimControl* c : controls.In(*f)) {
      if (c->props && c->props->tree == c) continue;  // drawn with its property tree
      // Pages and their containers are drawn with their tab control.
      if (const ObjectState* o = sim.area<Objects>().Of(*c); o && c->cls != ClassButton && o->module != "ZOLZTABR")
        continue;
      std::string line = "  " + controls.Describe(*c);
      if (c->tree && !c->tree->title.empty()) line += " title " + Quoted(c->tree->title);
      if (auto title = c->otherTexts.find(zolzu2::attr::TitleText); !c->module && title != c->otherTexts.end())
        line += " title " + Quoted(title->second);
      if (c->browse && c->cls == ClassBrowseList) line += " place " + Quoted(controls.BrowsePlaceName(*c));
      if (c->module) {
        line += " (module control)";
      } else if (c->cls != ClassButton || c->text.empty()) {
        if (c->Chooses()) {
          line += " items";
          for (size_t k = 0; k < c->items.size(); ++k) line += (k ? ", " : " ") + Quoted(c->items[k]);
          if (c->chosen) line += "; item " + std::to_string(c->chosen);
        } else if (c->cls == ClassList) {
          line += " columns";
          for (size_t k = 0; k < c->columns.size(); ++k) line += (k ? ", " : " ") + Quoted(c->columns[k].heading);
          line += "; " + std::to_string(c->rows.size()) + " rows";
          if (c->viewMode == kViewDetails) line += "; details";
        } else if (!c->tree && !c->props && !c->browse) {
          auto escaped = [](std::string text) {
            // Keeps a control on one line by writing each newline as a backslash and an n. The
            // search goes on from the replaced spot, which no longer holds a newline, so it ends.
            for (size_t p = 0; (p = text.find('\n', p)) != std::string::npos;) text.replace(p, 1, "\\n");
            return text;
          };
          // The marked range counts from 1 with its end left out, within this unescaped text: in
          // "abcd", 2 to 4 marks "bc" and 1 to 5 marks all. That is why the cut is made first and
          // the newlines are escaped after it.
          const std::string text = Controls::Shown(*c, c->text);
          line += " " + Quoted(escaped(text));
          // What a person sees marked in the field.
          if (auto [from, to] = Controls::Selected(*c); from < to)
            line += from == 1 && to == static_cast<int64_t>(text.size()) + 1
                        ? " (all selected)"
                        : " (selected " + Quoted(escaped(text.substr(static_cast<size_t>(from - 1),
                                                                      static_cast<size_t>(to - from)))) + ")";
        }
      }
      bool focused = false;
      for (auto& w : f->windows) focused = focused || w->focus == c;
      if (focused) line += " (focus)";
      if (c->greyed) line += " (greyed)";
      if (!c->shown) line += " (hidden)";
      if (c->cls == ClassCheckBox && c->state) line += " (checked)";
      // A module's own control is laid out by the module, and a browsing list's rows and
      // tree by the list: their children, and the list, show where they are.
      if (options.layout && !c->module && !(c->browse && c->cls != ClassBrowseList)) {
        int32_t x = 0, y = 0, w = 0, h = 0;
        controls.GetSize(*c, &x, &y, &w, &h);
        line += " " + std::to_string(w) + "x" + std::to_string(h) + " at " + std::to_string(x) + "," + std::to_string(y);
      }
      add(line);
      for (const std::string& object : sim.area<Objects>().Draw(*c)) add("    " + object);
      if (c->tree)
        for (const std::string& node : controls.DrawTree(*c)) add("    " + node);
      for (const std::string& place : controls.DrawPlaces(*c)) add("    " + place);
      // The tree control of a property tree was passed over above; its nodes appear here, under
      // the control that holds it.
      if (c->props && c->props->control == c)
        for (const std::string& node : controls.DrawPropertyTree(*c)) add("    " + node);
      // The class test sits in the loop condition, so controls other than lists draw no rows here.
      for (size_t k = 0; c->cls == ClassList && k < c->rows.size(); ++k) {
        std::string row = "    " + std::to_string(k + 1) + ":";
        for (const std::string& cell : c->rows[k].cells.Texts()) row += " " + Quoted(cell);
        if (c->rows[k].selected) row += " (selected)";
        add(row);
      }
    }
  }
  for (const Frames::OpenBox& box : sim.area<Frames>().Boxes()) {
    add("box " + box.heading + " (waits for an answer)");
    for (auto& l : box.lines) add("  " + Quoted(l));
  }
  for (const std::string& dialog : sim.area<Frames>().Dialogs())
    add("dialog " + Quoted(dialog) + " (waits: choose \"path\" or choose none)");
  // Reached with nothing drawn only when there are no frames, boxes or dialogs, so the result is
  // never an empty text.
  if (out.empty()) out = "no frames\n";
  return out;
}

}  // namespace sim
