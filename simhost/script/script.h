// The session script: what the user does, one step per line, taken by the frame loops,
// message boxes and pop-up menus that the steps are aimed at.
//
//   [ "Frame title" : ] action [values] [in control]
//
//   type "text" ["line 2" ...] [in C]   set a field's text (lines joined by newlines)
//   enter [C]                           Enter in a field
//   press C [twice]                     press a button
//   select N... | "text"... | none in C choose rows of a list or an item of a choice;
//                                       select F T in an entry field: characters F to T-1
//   activate N | "text" in C            double-click a row
//   popup C                             ask a list for its pop-up menu
//   up C, down C                        step a numeric field
//   pick N | "text" | none              choose from the pop-up menu that is shown
//   answer yes|no|ok|cancel|abort|retry|ignore|yes-to-all|N
//                                       press a button of the message box that is shown
//   command "text"                      submit a command and run it
//   close                               close the frame (the host's closing command)
//   event N                             a frame event (10 and 11 move the focus)
//   node V "text"... [N] [to "new"] in C
//                                       on the tree node at that path of texts: select,
//                                       expand, edit, rename ... to "new", key N, menu,
//                                       properties, drop (simhost/script/node_steps.cpp);
//                                       #n in place of a text names the n-th node of its
//                                       level, and a text that two nodes of a level show
//                                       names neither: the step is refused
//   node|row drag "text"... in C onto "text"... [in ["Frame title":] C] [move|cancel]
//                                       drag a node or row onto another, in the same
//                                       control, another one, or one of another window
//   row V "text" [N] [to "new"] in C    the same on a list row (#n: row n), and delete,
//                                       up; sort "heading" sorts by that column
//                                       On a property tree (class 8206): node select or
//                                       expand on its nodes; row select, expand (a double
//                                       click), menu and key on the current node's rows
//   post N N N ["data"]                 post on the event bus (its three header words)
//   choose "path" [N] | none            what the host's Open or Save dialog answers: the
//                                       path and the flags ticked (none: Cancel)
//   list N | none                       the line (from 1) chosen in the host's list chooser
//   "Asker": answer N                   an object's own check, when it is the next step
//                                       queued (a test's): the button of that label (its
//                                       slot 5) or the page of that module (8230); nonzero
//                                       keeps the window
//   select N in ZOLZTABR#1              show a tab of a tabbed property sheet
//   type "label" in ZOLZTGEN#1          edit a page: a table's label; on ZOLZTCOL#1 a
//   type "column" "label" in ZOLZTCOL#1 column's label; applied only on OK
//
// A control C is a quoted label ("Save"), a class and its index among the frame's
// controls of that class (entry#1, button#2, list#1, or 8201#1), or #n, the frame's n-th
// control.  Without a control, type and enter go to the control that has the focus.
// Steps without a frame title go to the frame that waits; a message box takes an answer
// step whose title, when it has one, is the box's.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/core/sim.h"

namespace sim {

struct SimFrame;
struct SimControl;
class Controls;

enum class Action { Type, Enter, Press, Select, Activate, Popup, Up, Down, Pick, Answer, Command, Close, Event,
                    Node, Row, Post, Choose, List };

struct ControlRef {
  enum Kind { Focused, Label, ClassIndex, Ordinal } kind = Focused;
  std::string label;
  int32_t cls = 0;
  int index = 0;
};

struct Step {
  int line = 0;          // line of the script, 0 for steps a test pushed
  std::string source;    // the step as written
  std::optional<std::string> frame;
  Action action = Action::Close;
  ControlRef control;
  std::optional<ControlRef> target;  // a drag onto another control's item
  std::optional<std::string> targetFrame;  // ... in another window, by its title
  std::vector<std::string> texts;
  // Of a node or row step, one for each text: n where the step names the node or row by
  // its place, #n (the n-th of its level, the text then empty), else 0.
  std::vector<int32_t> places;
  std::vector<int64_t> numbers;
  bool none = false;
  int repeat = 1;
};

struct ParsedStep {
  std::optional<Step> step;  // none for a blank or comment line
  std::string error;         // why the line is not a step
};
ParsedStep ParseStep(std::string_view line, int lineNumber = 0);
// A number a step gives for a field of 32 bits that holds `low` to `high`: decimal, or with
// base 0 also 0x hexadecimal and 0 octal.  Empty when it is one, and "not a number", "too
// big" or "too small" when not.
std::string ReadStepNumber(std::string_view text, int base, int64_t low, int64_t high, int64_t& out);
// A control as a step names it ("Save", entry#1, #3); none when the text names none.
std::optional<ControlRef> ParseControlRef(std::string_view text);

// What the host had to answer on its own because no step was there for it.
enum Unscripted : unsigned {
  UnscriptedWait = 1,  // a frame's loop waited: it gets the closing command
  UnscriptedBox = 2,   // a message box: Cancel, No or its only button
  UnscriptedMenu = 4,  // a pop-up menu: nothing picked
  UnscriptedDialog = 8,  // the host's Open dialog: cancelled
  UnscriptedList = 16,   // the host's list chooser: none chosen
  UnscriptedAny = UnscriptedWait | UnscriptedBox | UnscriptedMenu | UnscriptedDialog | UnscriptedList,
};

class Script : public Area, public User {
 public:
  explicit Script(Sim& sim) : sim_(sim) { sim_.SetUser(this); }
  ~Script() override;

  void Push(Step step) { queue_.push_back(std::move(step)); }
  // Pushes every step of the text; on a bad line pushes nothing and answers its error.
  std::string PushText(std::string_view text);
  // Asked for more steps when the queue has none for a waiter (the runner reads its
  // script lazily, so a person can type the steps).  A step so read that nothing can take
  // where it is read (an answer with no box shown, a button the box lacks, a step for a
  // window that a box holds) is not kept: `refused` is told why, and the one that asked
  // waits on for another step.
  using Refused = std::function<void(const Step& step, const std::string& why)>;
  void SetFeeder(std::function<std::optional<Step>()> feeder, Refused refused = nullptr) {
    feeder_ = std::move(feeder);
    refused_ = std::move(refused);
  }
  size_t Pending() const { return queue_.size(); }
  std::vector<std::string> TakePending();
  // Why nothing can take the step where no window waits; empty for a step that a window
  // still to come may take (one aimed at it by its title).
  std::string UntakenWhileNoneWaits(const Step& step) const;
  // Why a step aimed at a window by its title finds none open, naming those that are;
  // empty when one is, or when the title is a box's or an object's (an answer).
  std::string NoWindowNamed(const Step& step) const;

  // The user as the windows ask for them; an unanswered question is a problem at the end
  // unless it was expected or allowed.
  std::optional<int32_t> Act(SimFrame& frame) override;
  std::optional<Reply> Answer(const std::string& boxTitle) override;
  std::optional<Reply> Pick(const SimFrame& frame) override;
  std::optional<Reply> Choose(const std::string& dialog) override;
  std::optional<Reply> ChooseFromList(const std::string& title) override;
  std::optional<Reply> ObjectAnswer(const std::string& asker) override;
  // These kinds must happen at least once (a test that drives the host's own answers).
  void Expect(unsigned kinds) { expected_ |= kinds; }
  // These kinds may happen (a person's run, a sweep of failures).
  void Allow(unsigned kinds) { allowed_ |= kinds; }
  // What would be reported at the end about unanswered questions, taken so that it is not.
  std::vector<std::string> TakeUnanswered();

  // Carries out a step on the frame; answers the frame event it makes.
  int32_t Apply(const Step& step, SimFrame& frame);
  // A step that turns out, as it is carried out, to name what is not there: refused as a
  // step read that nothing can take is (SetFeeder), or, with no one to tell, a fault.
  void Refuse(const Step& step, const std::string& why);
  // The live control of the frame that the reference names, or null.
  SimControl* FindControl(SimFrame& frame, const ControlRef& ref) const;

  void Account(std::vector<std::string>& problems) const override;

 private:
  enum class Verdict { Take, Skip, Stop };
  // Why a step just read cannot be taken where it is read; empty when it can wait.
  using Refusal = std::function<std::string(const Step&)>;
  std::optional<Step> Scan(const std::function<Verdict(const Step&)>& verdict, const Refusal& refusal = nullptr);
  std::optional<Step> Fed(const Refusal& refusal);
  Verdict ForOtherWaiter(const Step& step) const;
  // Why a step is refused while a box, menu or dialog asks (`waits` says which and how it
  // is answered): the others' answers and steps for the windows it holds.
  std::string WhileAsked(const Step& step, const std::string& waits) const;

  // The next step for the frame's loop.
  std::optional<Step> NextFor(const SimFrame& frame);
  // The answer step for a message box with that title, or a pick for a pop-up menu of a
  // control of that frame.
  std::optional<Step> AnswerFor(const std::string& boxTitle);
  std::optional<Step> PickFor(const SimFrame& frame);
  // The step of that kind that answers the host's file dialog or list chooser (`waits`
  // says which waits, and how it is answered).
  std::optional<Step> DialogAnswer(Action kind, const std::string& waits);

  void Unanswered(Unscripted kind, std::string what);
  void Unexpected(std::vector<std::string>& problems) const;

  Sim& sim_;
  std::deque<Step> queue_;
  unsigned expected_ = 0, allowed_ = 0, happened_ = 0;
  std::vector<std::string> unanswered_;  // those neither expected nor allowed
  std::function<std::optional<Step>()> feeder_;
  Refused refused_;
};

// The node, row and post steps (simhost/script/node_steps.cpp).
struct NodeWord {
  bool quoted;
  std::string text;
};
bool IsNodeAction(Action a);
std::string ParseNodeStep(Step& step, const std::vector<NodeWord>& words);
int32_t ApplyNodeStep(Sim& sim, const Step& step, SimFrame& frame);
// The row of a list (or item of a choice), from 1, that a step names: the one that shows
// the text, or with `place` row `place`.  0 with why (naming the control as `control`)
// when it names none, or names several: how many, and their numbers (#n with `hash`).
int32_t StepRow(const Controls& controls, const SimControl& c, const std::string& control, const std::string& text,
                int32_t place, bool hash, std::string* why);

// Every open frame drawn as text: title, controls with their text and state, list rows.
// With `layout` each control's line ends with its size and place, in pixels, as the host
// lays it out ("WxH at X,Y"); with `menus` each frame lists the state of every menu item
// the module set.
struct DrawOptions {
  bool layout = false;
  bool menus = false;
};
std::string DrawFrames(Sim& sim, DrawOptions options = {});

}  // namespace sim
