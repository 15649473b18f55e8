/*
 * Runs the prompt whose input control is of a class the caller picks: an entry, a choice list or a
 * number field. The fixture keeps a parent window and a callback for the whole test, and Ask turns
 * a plain value or a list of names into the routine's arguments. The callback writes each event
 * kind into a vector of the fixture, which it reaches through a global pointer. As with the
 * two-field prompt, steps and hooks must be set before Ask, because the call lasts until the box
 * ends.
 */
#include <memory>
#include <string>
#include <vector>

#include "tests/module/prompt_support.h"

namespace {

using zoltest::ButtonPlace;
using zoltest::CallRoutine;
using zoltest::TestFrame;

// The callback is a free function with no object to write to, so SetUp points this at the
// fixture's vector and TearDown clears it. It must not be null while a box can report events.
std::vector<uint32_t>* g_kinds = nullptr;

// The caller's own callback on the input control: it records what it is told.
Status InputEvent(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  g_kinds->push_back(event->kind);
  return 0;
}

struct Outcome {
  Status status;
  std::string result;
  int32_t length;
};

class TypedPromptTest : public zoltest::PromptTest {
 protected:
  void SetUp() override {
    // The base comes first, because the parent window and the callback are made on the host it
    // provides.
    PromptTest::SetUp();
    g_kinds = &kinds_;
    parent_ = std::make_unique<TestFrame>("Options Window");
    callback_ = host().MakeHostCallback(&InputEvent, this, "input");
  }
  void TearDown() override {
    // Callback and parent go before the base's own teardown, the reverse of the order in which
    // they were made.
    host().FreeCallback(callback_);
    parent_.reset();
    g_kinds = nullptr;
    PromptTest::TearDown();
  }
  // An input control of the class with the value (or, for a list, the names and the
  // selected index).
  Outcome Ask(int32_t cls, const std::string& value, int32_t maximum = 0, const std::vector<std::string>& names = {},
              int32_t selected = 0, HostFrame* over = nullptr) {
    // The items only point at the characters of the names, so names must outlive the call, which
    // it does as a parameter.
    std::vector<TextItem> items;
    for (const auto& n : names) items.push_back(TextItem{static_cast<uint32_t>(n.size()), 0, n.c_str()});
    const bool list = cls == ClassChoice;
    char result[255 + 16];
    std::memset(result, '#', sizeof result);
    // One variable serves both ways: for a list it takes the selected index in, and it brings the
    // length of the result back.
    int32_t length = selected;
    HostFrame* parent = over ? over : parent_->get();
    Status s = CallRoutine<routine::PromptBoxByMessage>(
        parent, "Options", 0, "Option:", 7, "ROWWIDTH", 8, 0, "Value:", 6, cls,
        list ? static_cast<const void*>(items.data()) : value.c_str(),
        list ? static_cast<int32_t>(items.size()) : static_cast<int32_t>(value.size()), maximum, result, &length,
        int64_t{0}, int64_t{0}, static_cast<void*>(this), callback_);
    // The length is clamped before use, so a wrong one fails an expectation and does not read
    // outside the buffer. The raw length is returned beside the text for tests that check it.
    return {s, std::string(result, static_cast<size_t>(std::clamp(length, 0, 255))), length};
  }
  std::unique_ptr<TestFrame> parent_;
  std::vector<uint32_t> kinds_;
  CallbackHandle callback_ = nullptr;
};

TEST_F(TypedPromptTest, TheResultKeepsAtMost255Bytes) {
  Steps("type \"" + std::string(300, 'v') + "\"\npress \"OK\"");
  // Neither the 300 bytes typed nor the maximum of 1000 stretches the result beyond its 255 bytes.
  Outcome o = Ask(ClassEntry, "", 1000);
  EXPECT_EQ(o.status, 0);
  EXPECT_EQ(o.length, 255);
  EXPECT_EQ(o.result, std::string(255, 'v'));
}

TEST_F(TypedPromptTest, ADoubleOkLeavesNoEndQueuedForTheOuterWindow) {
  Steps("type \"80\"\npress \"OK\" twice");
  Outcome o = Ask(ClassEntry, "64");
  EXPECT_EQ(o.result, "80");
  // The second press on OK must add no END: one is recorded, and none is left queued for the
  // window underneath.
  EXPECT_EQ(Transcript("command"), std::vector<std::string>{zoltest::CommandLine("END", CommandEnd)});
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(TypedPromptTest, OnlyEndAcceptsAndACancelEmptiesTheResult) {
  struct Case {
    const char* step;
    Status status;
  } cases[] = {{"command \";END;\"", 0},
               {"command \";CANCEL;\"", StatusCancelled},
               {"close", StatusCancelled},
               {"press \"Cancel\"", StatusCancelled},
               {"command \";SAVE;\"\nclose", StatusCancelled}};
  // SAVE neither accepts nor cancels this box, so its case needs the close to end. An accepted
  // "64" has length 2, and each cancelled result has length 0.
  for (const Case& c : cases) {
    Steps(c.step);
    Outcome o = Ask(ClassEntry, "64");
    EXPECT_EQ(o.status, c.status) << c.step;
    EXPECT_EQ(o.length, c.status == 0 ? 2 : 0) << c.step;
  }
}

TEST_F(TypedPromptTest, TheLineIsReadOnlyAndTheInputReportsToTheCallersCallback) {
  std::string line;
  When("frame", "shown \"Options\"", [&] { line = Control("Options", "entry#1")->text; });
  Steps("type \"x\" in entry#1\ntype \"72\" in entry#2\npress \"OK\"");
  Outcome o = Ask(ClassEntry, "64");
  EXPECT_EQ(line, "ROWWIDTH");
  EXPECT_TRUE(host().TranscriptHas("event", "entry#1 is read-only"));
  EXPECT_EQ(o.result, "72");
  // A single event is expected: the refused typing into the read-only line must not reach the
  // caller's callback.
  EXPECT_EQ(kinds_, std::vector<uint32_t>{EventTextChanged});
}

TEST_F(TypedPromptTest, AListShowsTheCallersSelectionAndAnswersTheChosenName) {
  int32_t shown = 0;
  When("frame", "shown \"Options\"", [&] { shown = Control("Options", "choice#1")->chosen; });
  Steps("select \"Blue\" in choice#1\npress \"OK\"");
  // The index counts from 1, so 2 shows Green. The answer is the name of the item chosen, not its
  // index.
  Outcome o = Ask(ClassChoice, "", 7, {"Red", "Green", "Blue"}, 2);
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(o.result, "Blue");
  EXPECT_EQ(kinds_, std::vector<uint32_t>{EventPressed});
  Steps("press \"Cancel\"");
  // Length went in as the selected index 1, so the cancel has to overwrite it with 0; left alone
  // it would look like a result of one byte.
  EXPECT_EQ(Ask(ClassChoice, "", 7, {"Red", "Green"}, 1).length, 0);
}

TEST_F(TypedPromptTest, ANumericFieldStepsByOneAndTakesNumbersOnly) {
  // The value goes from 5 to 6, 7 and back to 6. The refused "ten" changes nothing and reports no
  // event, so the callback sees just the three steps.
  Steps("up number#1\nup number#1\ndown number#1\ntype \"ten\" in number#1\npress \"OK\"");
  Outcome o = Ask(ClassNumber, "5");
  EXPECT_EQ(o.result, "6");
  EXPECT_EQ(kinds_, (std::vector<uint32_t>{EventStepUp, EventStepUp, EventStepDown}));
  EXPECT_TRUE(host().TranscriptHas("event", "takes numbers only"));
}

TEST_F(TypedPromptTest, SizeAndPlacementFollowTheDisplayAndTheParent) {
  ExpectUnscripted(sim::UnscriptedWait);
  // 11 rows of 16 pixels leave the buttons too close to the input control: the frame
  // grows to 16 rows and is centred again; 17 rows of 14 pixels leave room.
  struct Case {
    int32_t cellWidth, cellHeight;
    uint32_t flags;
    const char* geometry;
  } cases[] = {{8, 16, 0, "16x38 at 7,21"},
               {8, 14, 0, "17x38 at 7,21"},
               {6, 16, 0, "16x57 at 7,12"},
               {8, 16, DisplayFixedSize, "16x80 at 7,1"}};  // on the display, though wider than its parent
  // The display keeps its settings between calls, so each case sets all three and does not rely on
  // the one before. The geometry reads rows by columns, then row and column of the top left
  // corner.
  for (const Case& c : cases) {
    display().cellWidth = c.cellWidth;
    display().cellHeight = c.cellHeight;
    display().flags = c.flags;
    Ask(ClassEntry, "1");
    EXPECT_EQ(GeometryOf("Options"), c.geometry) << c.geometry;
  }
}

TEST_F(TypedPromptTest, OkStandsHalfACellLeftOfCancelUnlessTheFrameGrew) {
  // 17 rows of 14 pixels leave room: the buttons keep their first places.  11 rows of 16
  // do not, and a grown frame has them placed as the other prompts place theirs.
  struct Case {
    int32_t cellHeight;
    ButtonPlace placed;
  } cases[] = {{14, {30, 28, 4, true}}, {16, {30, 20, 8, true}}};
  // The third number of the place is 4 when the frame kept its size, half of the 8 pixel cell, and
  // a whole cell once it grew.
  for (const Case& c : cases) {
    display().cellHeight = c.cellHeight;
    ButtonPlace placed{};
    When("frame", "shown \"Options\"", [&] { placed = ButtonsOf("Options"); });
    Steps("press \"Cancel\"");
    Ask(ClassEntry, "1");
    EXPECT_EQ(placed, c.placed) << c.cellHeight;
  }
}

// Without a parent, or with a count of names and no list of them for a choice, nothing is
// made.
TEST_F(TypedPromptTest, WithoutAParentOrTheNamesCountedNothingIsMade) {
  const struct {
    const char* what;
    bool parent;
    int32_t cls;
    const void* value;
    int32_t count;
  } cases[] = {
      {"no parent", false, ClassEntry, "", 0},
      {"a choice of two names without them", true, ClassChoice, nullptr, 2},
  };
  for (const auto& c : cases) {
    char result[255];
    int32_t length = 0;
    HostFrame* parent = c.parent ? parent_->get() : nullptr;
    // Calls the routine directly, because Ask falls back on the fixture's parent and supplies an
    // item list that matches its count.
    EXPECT_EQ(CallRoutine<routine::PromptBoxByMessage>(parent, "Options", 0, "", 0, "", 0, 0, "", 0, c.cls, c.value,
                                                       c.count, 0, result, &length, int64_t{0}, int64_t{0}, nullptr,
                                                       nullptr),
              StatusFailed)
        << c.what;
    // The status alone would not tell whether a frame was made and taken down again, so the test
    // also asks that none was ever made.
    EXPECT_TRUE(frames().Made("Options") == nullptr) << c.what;
  }
}

TEST_F(TypedPromptTest, TheLabelBlocksGoBackAndFailuresTakeDownWhatWasMade) {
  ExpectUnscripted(sim::UnscriptedWait);
  // The count is a baseline taken with the parent already open, so what the prompt itself takes
  // from the pool must bring it back to this number.
  const int64_t before = host().pools().LiveBlocks(parent_->get()->owner->pool);
  Ask(ClassEntry, "1");
  EXPECT_EQ(host().pools().LiveBlocks(parent_->get()->owner->pool), before);
  // Each round lets one more control be made before the failure, so every stage of a half-built
  // box has to be taken down.
  for (int nth = 1; nth <= 6; ++nth) {
    host().FailService<sim::svc::HostCreateControl>(nth);
    EXPECT_EQ(Ask(ClassEntry, "1").status, StatusFailed) << nth;
    EXPECT_EQ(frames().Blocks(parent_->get()), 0) << nth;
  }
  // Now the pool runs out part of the way, so the blocks already taken have to be given back on
  // the error path too.
  host().pools().FailAfter(parent_->get()->owner->pool, 2);
  EXPECT_EQ(Ask(ClassEntry, "1").status, StatusFailed);
  EXPECT_EQ(host().pools().LiveBlocks(parent_->get()->owner->pool), before);
  // The provoked failures may leave the host's error mark set; it is cleared so that it does not
  // outlast the test.
  host().SetErrorPending(false);
}

}  // namespace
