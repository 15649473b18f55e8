#include <cstring>
#include <string>

#include "module/host_calls.h"
#include "simhost/script/script.h"
#include "tests/support/host_test.h"
#include "tests/support/sample_dialog.h"
#include "tests/support/test_frame.h"

namespace {

constexpr int32_t kYesNo = BoxIconQuestion | BoxYesNo;


using zoltest::HostTest;
using zoltest::SampleDialog;
using WindowsTest = HostTest;
using zolzu2::LogLine;
using zolzu2::Session;

struct Result {
  Status status;
  std::string value;
};

Result RunDialog(HostFrame* parent = nullptr, const char* title = "Sample", const std::string& initial = "",
                 int32_t flags = 0) {
  char value[64];
  std::memcpy(value, initial.data(), initial.size());
  int32_t length = static_cast<int32_t>(initial.size());
  Status s = SampleDialog(parent, title, value, &length, sizeof value, flags);
  return {s, std::string(value, static_cast<size_t>(length))};
}

TEST_F(WindowsTest, TypedTextIsSavedThroughTheSaveCommand) {
  Steps("type \"abc\" in entry#1\npress \"Save\"");
  Result r = RunDialog();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.value, "abc");
  EXPECT_EQ(Transcript("command"), std::vector<std::string>{zoltest::CommandLine("SAVE", CommandSave)});
  EXPECT_EQ(Transcript("frame"), (std::vector<std::string>{"shown \"Sample\"", "closed \"Sample\""}));
  // Teardown finds no frame, modal block, control, handle or text left.
}

TEST_F(WindowsTest, AnEmptyScriptClosesWithTheHostCommand) {
  ExpectUnscripted(sim::UnscriptedWait);
  Result r = RunDialog();
  EXPECT_EQ(r.status, StatusCancelled);
  EXPECT_TRUE(host().TranscriptHas("script", "exhausted: \"Sample\""));
  EXPECT_EQ(Transcript("command"), std::vector<std::string>{zoltest::CommandLine("host close", CommandHostClose)});
}

TEST_F(WindowsTest, APressOnAGreyedButtonDoesNothing) {
  // Save is grey while the field is empty: the press is recorded and dropped.
  Steps("press \"Save\"\ntype \"x\"\npress \"Save\"");
  Result r = RunDialog();
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.value, "x");
  auto events = Transcript("event");
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0], "\"Sample\" button \"Save\": press ignored (greyed)");
  EXPECT_EQ(events[2], "\"Sample\" button \"Save\": press");
}

TEST_F(WindowsTest, NestedLoopsTakeOnlyTheirOwnSteps) {
  // The outer step after the inner ones waits until the inner loop has ended.
  Steps(R"(press "More..."
           "Sample": type "outer" in entry#1
           "Inner": type "inner"
           "Inner": press "Save"
           "Sample": press "Save")");
  Result r = RunDialog(nullptr, "Sample", "", zoltest::SampleWithMore);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.value, "outer");
  EXPECT_EQ(host().Log(), std::vector<std::string>{"inner saved \"inner\""});
  auto frames = Transcript("frame");
  EXPECT_EQ(frames, (std::vector<std::string>{"shown \"Sample\"", "shown \"Inner\"", "closed \"Inner\"",
                                              "closed \"Sample\""}));
}

TEST_F(WindowsTest, TheOuterLoopGoesOnAfterAnExhaustedInnerLoop) {
  ExpectUnscripted(sim::UnscriptedWait);
  Steps("press \"More...\"\n\"Sample\": type \"kept\"\n\"Sample\": press \"Save\"");
  Result r = RunDialog(nullptr, "Sample", "", zoltest::SampleWithMore);
  EXPECT_EQ(r.value, "kept");
  EXPECT_TRUE(host().TranscriptHas("script", "exhausted: \"Inner\""));
}

TEST_F(WindowsTest, CloseAndCommandStepsEndTheLoop) {
  ExpectUnscripted(sim::UnscriptedWait);
  struct Case {
    const char* step;
    Status status;
    std::string command;
  };
  using zoltest::CommandLine;
  const Case cases[] = {
      {"close", StatusCancelled, CommandLine("host close", CommandHostClose)},
      {"command \";END;\"", StatusCancelled, CommandLine("END", CommandEnd)},
      {"command \"save\"", 0, CommandLine("save", CommandSave)},
      {"enter", StatusCancelled, CommandLine("host close", CommandHostClose)},  // Enter in an empty field does nothing
  };
  for (const Case& c : cases) {
    host().ClearTranscript();
    Steps(c.step);
    Result r = RunDialog();
    EXPECT_EQ(r.status, c.status) << c.step;
    EXPECT_TRUE(host().TranscriptHas("command", c.command)) << c.step;
  }
}

TEST_F(WindowsTest, FocusEventsMoveAlongTheRingSkippingGreyedControls) {
  // entry -> Cancel (grey Save skipped) -> around to entry; a type step without a control
  // goes to the control with the focus, and typing into a button would be a fault.
  const std::string next = "event " + std::to_string(FrameEventFocusNext) + "\n";
  Steps(next + next + "type \"z\"\npress \"Save\"");
  Result r = RunDialog();
  EXPECT_EQ(r.value, "z");
  EXPECT_TRUE(host().TranscriptHas("event", "\"Sample\" entry#1: type \"z\""));
}

TEST_F(WindowsTest, FrameServicesKeepTheirCounts) {
  HostFrame* frame = nullptr;
  ASSERT_EQ(HostFrameCreate(Session(), &frame, FrameCreateModal, "Counted", 0), 0);
  HostWindow* window = nullptr;
  ASSERT_EQ(HostFrameCreateWindow(frame, &window, 1, 1, 999, 999, 0), 0);
  ControlHandle* button = nullptr;
  ControlAttribute label[] = {AttrStr(attr::Text, "OK")};
  ASSERT_EQ(HostCreateControl(&button, window, 0, ClassButton, label, 1, nullptr), 0);
  HostModalBlock(nullptr);
  HostModalBlock(frame);
  HostSetBusy(4, 1);
  HostSetBusy(8, 0);  // off without on is harmless
  auto problems = host().Accounting();
  ASSERT_EQ(problems.size(), 4u);
  EXPECT_EQ(problems[0], "frame \"Counted\" never destroyed");
  EXPECT_EQ(problems[3], "busy state 4 left on");

  HostModalUnblock(nullptr);
  HostModalUnblock(frame);
  HostSetBusy(4, 0);
  EXPECT_EQ(HostFrameClose(frame), 0);
  EXPECT_EQ(HostFrameClose(frame), 0);
  ASSERT_EQ(HostFrameDestroy(frame), 0);  // takes the button with it
  EXPECT_TRUE(host().Accounting().empty());
  // The frame and its controls are gone; using them is a fault, not a crash.
  EXPECT_EQ(ControlSetGreyed(button, 1), StatusFailed);
  EXPECT_EQ(HostFrameShow(frame), StatusFailed);
  EXPECT_EQ(HostModalUnblock(frame), 0);
  auto faults = TakeFaults();
  ASSERT_EQ(faults.size(), 3u);
  EXPECT_NE(faults[0].find("released callback handle"), std::string::npos);
  EXPECT_EQ(faults[1], "HostFrameShow of destroyed frame \"Counted\"");
  EXPECT_EQ(faults[2], "HostModalUnblock of a window that is not blocked");
}

TEST_F(WindowsTest, DestroyingAFrameFreesItsMenuItemStates) {
  HostFrame* frame = nullptr;
  HostFrameCreate(Session(), &frame, FrameCreateModal, "Menus", 0);
  MemoryPool* session = Session()->owner.pool;
  // Two records chained as the item-state wrappers keep them.
  auto* first = static_cast<ItemStateRecord*>(session->allocate(session, sizeof(ItemStateRecord), PoolFlagsRecord));
  auto* second = static_cast<ItemStateRecord*>(session->allocate(session, sizeof(ItemStateRecord), PoolFlagsRecord));
  first->next = second;
  frame->itemStates = first;
  int64_t before = host().pools().LiveBlocks(session);
  HostFrameDestroy(frame);
  EXPECT_EQ(host().pools().LiveBlocks(session), before - 2);
}

TEST_F(WindowsTest, AFailedShowIsTheModulesToUndo) {
  host().FailService<sim::svc::HostFrameShow>(1);
  Result r = RunDialog();
  EXPECT_EQ(r.status, StatusFailed);
  EXPECT_TRUE(Transcript("frame").empty());
}

TEST_F(WindowsTest, AWaitOnAFrameThatIsGoneAnswersTheClosingCommand) {
  HostFrame* frame = nullptr;
  HostFrameCreate(Session(), &frame, FrameCreateModal, "Gone", 0);
  HostFrameDestroy(frame);
  EXPECT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);
  EXPECT_EQ(HostCurrentCommandToken()->number, CommandHostClose);
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{"HostFrameWaitEvent of destroyed frame \"Gone\""});
  // A loop that goes on waiting there stops the session, as a live frame's loop would.
  int closings = 1;
  while (HostFrameWaitEvent(frame) == FrameEventCommand) ++closings;
  EXPECT_EQ(closings, sim::Frames::kIgnoredClosings);
  EXPECT_EQ(host().StopReason(), "a loop on a frame that is gone ignores the closing command");
  TakeFaults();
}

// A loop that ignores the closing command stops the session: from then on every wait
// fails, so that each loop ends by its own return path, and a loop that ignores the
// failures too makes the host give up and end the process, never unwinding the module.
TEST_F(WindowsTest, ALoopThatIgnoresTheClosingCommandStopsTheSession) {
  ExpectUnscripted(sim::UnscriptedWait);
  HostFrame* frame = nullptr;
  HostFrameCreate(Session(), &frame, FrameCreateModal, "Stubborn", 0);
  int closings = 0;
  for (; HostFrameWaitEvent(frame) == FrameEventCommand; ++closings)
    ASSERT_EQ(HostCurrentCommandToken()->number, CommandHostClose);
  EXPECT_EQ(closings, sim::Frames::kIgnoredClosings);
  EXPECT_EQ(host().StopReason(), "the loop of \"Stubborn\" ignores the closing command");
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{"the loop of \"Stubborn\" ignores the closing command; stopped"});
  HostFrame* other = nullptr;
  HostFrameCreate(Session(), &other, FrameCreateModal, "Other", 0);
  EXPECT_EQ(HostFrameWaitEvent(other), StatusFailed);
  EXPECT_EXIT(
      for (;;) HostFrameWaitEvent(frame), testing::ExitedWithCode(8),
      "^the loop of \"Stubborn\" ignores the closing command and the failed waits after it; the session ends\n$");
  HostFrameDestroy(other);
  HostFrameDestroy(frame);
}

// Steps between the waits do not reset the guard: every wait counts.
TEST_F(WindowsTest, EveryWaitCountsTowardsTheEndlessLoopGuard) {
  HostFrame* frame = nullptr;
  HostFrameCreate(Session(), &frame, FrameCreateModal, "Busy", 0);
  std::string steps;
  for (int i = 0; i < sim::Frames::kMaxWaits; ++i) steps += "event 99\n";
  Steps(steps);
  for (int i = 1; i < sim::Frames::kMaxWaits; ++i) ASSERT_EQ(HostFrameWaitEvent(frame), 99) << i;
  EXPECT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);
  EXPECT_EQ(HostCurrentCommandToken()->number, CommandHostClose);
  auto faults = TakeFaults();
  ASSERT_EQ(faults.size(), 1u);
  EXPECT_NE(faults[0].find("waited 10000 times"), std::string::npos) << faults[0];
  EXPECT_EQ(TakePendingSteps(), std::vector<std::string>{"event 99"});
  HostFrameDestroy(frame);
}

TEST_F(WindowsTest, AShownFrameDestroyedWithoutItsCloseIsAFault) {
  HostFrame* frame = nullptr;
  HostFrameCreate(Session(), &frame, FrameCreateModal, "Abrupt", 0);
  HostFrameShow(frame);
  HostFrameDestroy(frame);
  EXPECT_EQ(TakeFaults(), std::vector<std::string>{"frame \"Abrupt\" destroyed without being closed"});
  // One never shown needs no close.
  HostFrameCreate(Session(), &frame, FrameCreateModal, "Unseen", 0);
  HostFrameDestroy(frame);
  EXPECT_TRUE(TakeFaults().empty());
}

TEST_F(WindowsTest, MessageBoxesAnswerFromTheScript) {
  ExpectUnscripted(sim::UnscriptedBox);
  auto box = [](const char* title, int32_t style) {
    MessageLine line{4, 0, "Sure"};
    MessageLineList list{1, 0, &line};
    return HostMessageBox(nullptr, &list, title, static_cast<int32_t>(std::strlen(title)), style);
  };
  Steps("answer yes\n\"Second\": answer no\nanswer 8");
  // A box takes the first answer for it; one aimed at another box waits for that box.
  EXPECT_EQ(box("First", kYesNo), AnswerYes);
  EXPECT_EQ(box("Other", 0x27), 8);
  EXPECT_EQ(box("Second", kYesNo), AnswerNo);
  // Unscripted: Cancel where there is one, else No, else the only button.
  EXPECT_EQ(box("Unscripted", 0x21), AnswerCancel);
  EXPECT_EQ(box("Unscripted", kYesNo), AnswerNo);
  EXPECT_EQ(box("Unscripted", 0x10), AnswerOk);
  auto boxes = Transcript("box");
  ASSERT_EQ(boxes.size(), 12u);
  EXPECT_EQ(boxes[0], "\"First\" question Yes/No: \"Sure\"");
  EXPECT_EQ(boxes[1], "\"First\" -> yes");
  EXPECT_EQ(boxes[2], "\"Other\" question Yes/Yes to all/No/Cancel: \"Sure\"");
  EXPECT_EQ(boxes[3], "\"Other\" -> yes-to-all");
  EXPECT_EQ(boxes[10], "\"Unscripted\" stop OK: \"Sure\"");
  EXPECT_EQ(boxes[11], "\"Unscripted\" -> ok (unscripted)");

  // An answer that is no button of the box is a script fault.
  Steps("answer retry");
  EXPECT_EQ(box("Wrong", 0x04), AnswerNo);
  EXPECT_EQ(TakeFaults().size(), 1u);
}

TEST_F(WindowsTest, ABoxInsideALoopTakesOnlyTheAnswerThatComesNext) {
  ExpectUnscripted(sim::UnscriptedBox);
  // The answer is scripted after a frame step, so the box shown before it is unscripted
  // and the answer stays for the later box.
  auto pressBox = +[](ControlHandle*, ControlEvent*, ControlAttribute*, int32_t) -> Status {
    MessageLineList none{0, 0, nullptr};
    int32_t a = HostMessageBox(nullptr, &none, "Q", 1, kYesNo);
    LogLine("answer %d", ins::Int(a));
    return 0;
  };
  zoltest::TestFrame frame("Boxes");
  CallbackHandle cb = nullptr;
  zolzu2::MakeCallback(pressBox, &cb, frame.get()->owner);
  ControlAttribute label[] = {AttrStr(attr::Text, "Ask")};
  ControlHandle* ask = nullptr;
  HostCreateControl(&ask, frame.window(), 0, ClassButton, label, 1, cb);
  HostFrameShow(frame.get());
  Steps("press \"Ask\"\npress \"Ask\"\nanswer yes");
  EXPECT_EQ(HostFrameWaitEvent(frame.get()), FrameEventNone);
  EXPECT_EQ(HostFrameWaitEvent(frame.get()), FrameEventNone);
  EXPECT_EQ(host().Log(), (std::vector<std::string>{"answer " + std::to_string(AnswerNo), "answer " + std::to_string(AnswerYes)}));
}

TEST_F(WindowsTest, DisplayFontAndExtent) {
  DisplayRecord* d = HostDisplayContext();
  ASSERT_NE(d, nullptr);
  FontRecord font{};
  ASSERT_EQ(HostGetFont(CurrentFont, &font), 0);
  // A dialog font: lines lower than a cell and an 'X' narrower than one.
  EXPECT_LT(font.ascent + font.descent, d->cellHeight);
  EXPECT_LT(font.charWidth, d->cellWidth);
  EXPECT_EQ(HostTextWidth("XXXX", 4), 4 * font.charWidth);
  d->cellWidth = 7;

  HostFrame* frame = nullptr;
  HostFrameCreate(Session(), &frame, FrameCreateModal, "Extent", 0);
  ControlExtent e{};
  HostGetControlExtent(frame, &e);
  EXPECT_EQ(e.width, 0);  // no size yet: callers fall back on the cell counts
  HostFrameSetGeometry(frame, 2, 3, 8, 38);
  HostGetControlExtent(frame, &e);
  EXPECT_EQ(e.width, 38 * 7);
  EXPECT_EQ(e.height, 8 * d->cellHeight);
  HostFrameDestroy(frame);
}

TEST_F(WindowsTest, AWindowHoldsWhatItsFrameGivesIt) {
  // 999 asks for the rest of the frame; a frame not placed yet stands as the display.
  const DisplayRecord* d = HostDisplayContext();
  const struct {
    int32_t frameRows, frameColumns;  // 0: not placed
    int32_t row, column, rows, columns;
    int32_t heldRows, heldColumns;
  } cases[] = {
      {24, 80, 1, 1, 999, 999, 24, 80},
      {0, 0, 1, 1, 999, 999, d->rows, d->columns},
      {24, 80, 3, 5, 10, 10, 10, 10},
      {24, 80, 20, 71, 999, 999, 5, 10},
      {24, 80, 30, 1, 999, 999, 0, 80},
  };
  for (const auto& c : cases) {
    HostFrame* frame = nullptr;
    ASSERT_EQ(HostFrameCreate(Session(), &frame, FrameCreateModal, "Held", 0), 0);
    if (c.frameRows) HostFrameSetGeometry(frame, 1, 1, c.frameRows, c.frameColumns);
    HostWindow* window = nullptr;
    ASSERT_EQ(HostFrameCreateWindow(frame, &window, c.row, c.column, c.rows, c.columns, 0), 0);
    EXPECT_EQ(window->rows, c.heldRows) << c.row << "," << c.column;
    EXPECT_EQ(window->columns, c.heldColumns) << c.row << "," << c.column;
    HostFrameDestroy(frame);
  }
  // A frame placed after its window was made gives the window its own size.
  HostFrame* frame = nullptr;
  ASSERT_EQ(HostFrameCreate(Session(), &frame, FrameCreateModal, "Placed later", 0), 0);
  HostWindow* window = nullptr;
  ASSERT_EQ(HostFrameCreateWindow(frame, &window, 1, 1, 999, 999, 0), 0);
  HostFrameSetGeometry(frame, 1, 1, 24, 80);
  EXPECT_EQ(window->rows, 24);
  EXPECT_EQ(window->columns, 80);
  HostFrameDestroy(frame);
}

TEST_F(WindowsTest, WindowMessagesFormatTheirInserts) {
  host().messages().Set(msg::NothingSelected, "Nothing is selected in %s.");
  HostFrame* frame = nullptr;
  HostFrameCreate(Session(), &frame, FrameCreateModal, "Explorer", 0);
  Insert in[] = {ins::CStr("the list")};
  const msg::MessageId m = msg::NothingSelected;
  EXPECT_EQ(HostWindowMessage(frame, 0, 1, m.set, m.number, in, 1), 0);
  EXPECT_EQ(Transcript("message"), std::vector<std::string>{"\"Explorer\": Nothing is selected in the list."});
  EXPECT_EQ(HostWindowMessage(frame, 0, 1, m.set, m.number, nullptr, 0), StatusFailed);
  EXPECT_EQ(TakeFaults().size(), 1u);
  HostFrameDestroy(frame);
}

}  // namespace
