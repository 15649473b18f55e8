/*
 * Tests how lines of script text become steps and how the simulated host uses those steps up. The
 * line tests call sim::ParseStep directly and compare either a flattened form of the step or its
 * error text. The fixture tests push text into the host's script area and then show boxes or wait
 * on frames, so that a wait first looks in the queue and then asks the feeder, if one is set. What
 * went unanswered or was never taken is read back as text. A test that causes such leftovers
 * declares them beforehand or takes them out before it ends.
 */
#include <string>

#include "module/host_calls.h"
#include "simhost/script/script.h"
#include "tests/support/host_test.h"
#include "tests/support/sample_dialog.h"

namespace {

// Flattens a step into one string, so that a single comparison covers its fields. The action,
// class and numbers are printed as plain integers, texts in single quotes, and a repeat only above
// 1: press "Save" twice ends in " x2". A control kind the switch does not name adds nothing, which
// is how a step without a control reads.
std::string Describe(const sim::Step& s) {
  std::string out = s.frame ? "[" + *s.frame + "] " : "";
  out += std::to_string(static_cast<int>(s.action));
  switch (s.control.kind) {
    case sim::ControlRef::Label: out += " label:" + s.control.label; break;
    case sim::ControlRef::ClassIndex:
      out += " class:" + std::to_string(s.control.cls) + "#" + std::to_string(s.control.index);
      break;
    case sim::ControlRef::Ordinal: out += " #" + std::to_string(s.control.index); break;
    default: break;
  }
  for (auto& t : s.texts) out += " '" + t + "'";
  for (auto n : s.numbers) out += " " + std::to_string(n);
  if (s.none) out += " none";
  if (s.repeat > 1) out += " x" + std::to_string(s.repeat);
  return out;
}

TEST(ScriptLines, Steps) {
  using A = sim::Action;
  // Expected strings are built from the enum values, so renumbering an action or a class does not
  // break the table.
  auto n = [](A a) { return std::to_string(static_cast<int>(a)); };
  auto c = [](int32_t cls) { return std::to_string(cls); };
  // These two are put into the script lines as numbers: the parser takes a class number before #1
  // where the other cases write a word such as list.
  const std::string props = c(ClassMemberProperties), resized = std::to_string(FrameEventResized);
  const std::pair<std::string, std::string> cases[] = {
      {"type \"abc\"", n(A::Type) + " 'abc'"},
      {"  \"Prompt Box\": type 'it''s' \"2\" in entry#2", "[Prompt Box] " + n(A::Type) + " class:" + c(ClassEntry) + "#2 'it's' '2'"},
      {"press \"Save\" twice", n(A::Press) + " label:Save x2"},
      {"PRESS in button#1", n(A::Press) + " class:" + c(ClassButton) + "#1"},
      {"select 1, 3 in list#1", n(A::Select) + " class:" + c(ClassList) + "#1 1 3"},
      {"select none in " + props + "#1", n(A::Select) + " class:" + props + "#1 none"},
      {"activate \"a b\" in #3", n(A::Activate) + " #3 'a b'"},
      {"popup list#1", n(A::Popup) + " class:" + c(ClassList) + "#1"},
      {"pick none", n(A::Pick) + " none"},
      {"\"Delete\": answer Yes-To-All", "[Delete] " + n(A::Answer) + " 'Yes-To-All'"},
      {"answer 8", n(A::Answer) + " 8"},
      {"command ';END;'", n(A::Command) + " ';END;'"},
      {"close", n(A::Close)},
      {"event " + resized, n(A::Event) + " " + resized},
  };
  for (auto& [line, want] : cases) {
    sim::ParsedStep p = sim::ParseStep(line, 1);
    // Has to stop the test here, because the step is dereferenced on the next line.
    ASSERT_TRUE(p.step) << line << ": " << p.error;
    EXPECT_EQ(Describe(*p.step), want) << line;
  }
  // Blank and comment lines are no steps and no errors.
  for (const char* line : {"", "   ", "# press \"Save\""}) {
    sim::ParsedStep p = sim::ParseStep(line, 1);
    // Fails if either member is set. A caller therefore tells a blank line from a bad one by the
    // error being empty, not by the step being absent.
    EXPECT_FALSE(p.step || !p.error.empty()) << line;
  }
}

TEST(ScriptLines, BadLinesSayWhy) {
  const std::pair<const char*, const char*> cases[] = {
      {"push \"Save\"", "unknown step \"push\""},
      {"type \"abc", "a quote is not closed"},
      {"press", "press: which control?"},
      {"type abc", "type: \"abc\" is not a value"},
      {"type \"a\" in", "type: \"in\" is followed by one control"},
      {"select in list#1", "select: needs row numbers, texts or none"},
      {"select 1 \"a\" in list#1", "select: needs row numbers, texts or none"},
      {"press nothing#0", "press: \"nothing#0\" names no control"},
      {"answer maybe", "answer: needs a button: ok, cancel, yes, no, abort, retry, ignore, yes-to-all or a number"},
      {"event", "event: needs one value"},
      {"close now", "close: \"now\" is not a value"},
      {"\"Frame\" press \"x\"", "a step begins with what to do"},
      // A drag's target may be in another window; its source is in the one taking the step.
      {"row drag \"a\" in \"Other\": list#1 onto \"b\" in list#1", "row: the source is in the window that takes the step"},
      {"row drag \"a\" in list#1 onto \"b\" in \"Other\":", "row: \"Other\": needs a control"},
      {"row drag \"a\" onto \"b\" in \"Other\": list#1", "row: which control?"},
      // A number is refused as too big for its field, never cut to another one.
      {"select 99999999999 in list#1", "select: \"99999999999\" is too big"},
      {"select 2147483648 in list#1", "select: \"2147483648\" is too big"},
      {"select -2147483649 in list#1", "select: \"-2147483649\" is too small"},
      {"select 99999999999999999999 in list#1", "select: \"99999999999999999999\" is too big"},
      {"choose \"a.txt\" 4294967296", "choose: \"4294967296\" is too big"},
      {"post 0x100000000 1 1", "post: \"0x100000000\" is too big"},
      {"row key \"a\" 99999999999 in list#1", "row: \"99999999999\" is too big"},
      // A node or row is named by its text or its place from 1; a column by its heading.
      {"row select #0 in list#1", "row: \"#0\" is not a value"},
      {"node select \"a\" #x in tree#1", "node: \"#x\" is not a value"},
      {"row sort #2 in list#1", "row: sort names its column by the heading"},
  };
  for (auto& [line, want] : cases) EXPECT_EQ(sim::ParseStep(line, 1).error, want) << line;
  // A NUL is a character like any other, not the end of the line.
  EXPECT_EQ(sim::ParseStep(std::string_view("close \0", 7), 1).error, std::string("close: \"\0\" is not a value", 25));
}

using ScriptTest = zoltest::HostTest;

// What the host answers on its own fails the test unless the test said it would come;
// a declared one that never comes fails it too.
TEST_F(ScriptTest, UnansweredQuestionsAreProblemsUnlessDeclared) {
  sim::Script& script = host().area<sim::Script>();
  MessageLineList none{0, 0, nullptr};
  // No answer step is queued, so the host answers No by itself and records the box as a problem.
  EXPECT_EQ(HostMessageBox(nullptr, &none, "Q", 1, 0x24), AnswerNo);
  HostFrame* frame = nullptr;
  HostFrameCreate(zolzu2::Session(), &frame, FrameCreateModal, "Idle", 0);
  // A wait with no step left still comes back, with a command event, so a caller's event loop can
  // end instead of hanging.
  EXPECT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);
  HostFrameDestroy(frame);
  script.Expect(sim::UnscriptedMenu);
  // The first two entries are the box and the wait above; the third comes from the declared menu
  // that never opened. Taking the list also empties it, which the check at the end relies on.
  EXPECT_EQ(script.TakeUnanswered(), (std::vector<std::string>{
                                         "unscripted: message box \"Q\" shown with no answer step",
                                         "unscripted: \"Idle\" waited with no step left",
                                         "expected a pop-up menu with no pick step, none came",
                                     }));
  script.Allow(sim::UnscriptedBox);
  HostMessageBox(nullptr, &none, "Q", 1, 0x24);
  EXPECT_TRUE(script.TakeUnanswered().empty());
}

TEST_F(ScriptTest, ABadLinePushesNothing) {
  auto& script = host().area<sim::Script>();
  EXPECT_EQ(script.PushText("close\n\npress\nclose"), "line 3: press: which control?");
  EXPECT_EQ(script.Pending(), 0u);
  // Steps nobody takes are reported at teardown.
  ASSERT_EQ(script.PushText("close\n# done\nanswer ok"), "");
  auto problems = host().Accounting();
  ASSERT_EQ(problems.size(), 2u);
  EXPECT_EQ(problems[1], "script step never taken (line 3): answer ok");
  // Empties the queue again, since the two steps would otherwise be reported at teardown.
  script.TakePending();
}

TEST_F(ScriptTest, TheFeederIsAskedOnlyWhenTheQueueHasNothingForTheWaiter) {
  // The second wait below finds neither a queued step nor a fed one, so it is declared in advance.
  ExpectUnscripted(sim::UnscriptedWait);
  auto& script = host().area<sim::Script>();
  int asked = 0;
  script.SetFeeder([&]() -> std::optional<sim::Step> {
    ++asked;
    return asked == 1 ? sim::ParseStep("close", 7).step : std::nullopt;
  });
  HostFrame* frame = nullptr;
  HostFrameCreate(zolzu2::Session(), &frame, FrameCreateModal, "Fed", 0);
  // Leaves the queue filled but with nothing for "Fed": the step names another frame, so the wait
  // passes over it and asks the feeder.
  Steps("\"Elsewhere\": close");
  EXPECT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);  // the fed close
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);  // nothing more: exhausted
  EXPECT_EQ(asked, 2);
  EXPECT_EQ(script.TakePending(), std::vector<std::string>{"\"Elsewhere\": close"});
  // The feeder captures a local by reference and is kept by the script, so it is removed before
  // the test body returns.
  script.SetFeeder(nullptr);
  HostFrameDestroy(frame);
}

TEST_F(ScriptTest, AFeederThatRunsALoopOfItsOwnLeavesTheQueueSound) {
  // The runner's feeder runs runner steps, and a call among them may open a dialog whose
  // loop takes queued steps, also ones the waiting frame skipped before it asked.
  auto& script = host().area<sim::Script>();
  int asked = 0;
  script.SetFeeder([&]() -> std::optional<sim::Step> {
    // The feeder is entered again from within its own first call. The wait on "Outer" skips the
    // step for "Inner" and asks (1); the inner dialog takes that queued type "x", runs dry and
    // asks too (2), and gets the press on "Save". Only then does the first call return the close
    // for "Outer". The count is raised before the dialog opens, or the nested call would land in
    // case 1 again.
    switch (++asked) {
      case 1: {
        char value[8];
        int32_t length = 0;
        EXPECT_EQ(zoltest::SampleDialog(nullptr, "Inner", value, &length, sizeof value, 0), 0);
        EXPECT_EQ(std::string(value, static_cast<size_t>(length)), "x");
        return sim::ParseStep("close", 9).step;
      }
      case 2: return sim::ParseStep("\"Inner\": press \"Save\"", 8).step;
      default: return std::nullopt;
    }
  });
  HostFrame* frame = nullptr;
  HostFrameCreate(zolzu2::Session(), &frame, FrameCreateModal, "Outer", 0);
  Steps("\"Inner\": type \"x\"");
  EXPECT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);
  // The event has to come from the close fed last, not from a step meant for the inner dialog.
  EXPECT_EQ(HostCurrentCommandToken()->number, CommandHostClose);
  EXPECT_TRUE(host().TranscriptHas("event", "\"Outer\": close"));
  EXPECT_EQ(asked, 2);
  script.SetFeeder(nullptr);
  HostFrameDestroy(frame);
}

}  // namespace
