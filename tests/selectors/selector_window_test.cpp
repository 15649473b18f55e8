// The Core Selector Window: its frame sized from its selector, its run ended by the
// selector's own buttons, and its take-down on every path.
#include <functional>
#include <string>
#include <vector>

#include "module/host_calls.h"
#include "selectors/selector_window.h"
#include "simhost/registry/registry.h"
#include "simhost/script/script.h"
#include "simhost/windows/frames.h"
#include "tests/selectors/selector_fixture.h"

namespace {

using zoltest::CallRoutine;

// Checks the selector window at three levels: its frame built alone through SelectorFrameCreate,
// the file selector's whole run, and the button callbacks called directly and judged by the
// commands they queue. Built carries the results of one build from Build through the checks to
// TakeDown, while a run has to clear up after itself. Display settings, the saved size, message
// texts and service failures all live in the simulated host, so each test sets them before the
// call they are meant to affect.
struct Built {
  Status status = StatusFailed;
  HostFrame* frame = nullptr;
  HostWindow* window = nullptr;
  ControlHandle* control = nullptr;
  int32_t width = 0, height = 0;
  std::string title;
};

class SelectorWindowTest : public zoltest::SelectorTest {
 protected:
  // Hands out the host's own display record for changing, unlike the fixture's read-only
  // Display(). A change affects each later Build until it is put back.
  DisplayRecord& Shown() { return host().area<sim::Frames>().display(); }
  // A saved size would win over the fitted one, so a test of fitting calls this before its first
  // Build. The ASSERT leaves only this helper when it fails; the calling test carries on.
  void ForgetSavedSize() {
    auto& registry = host().area<sim::Registry>();
    registry.SetWritable(sim::RegistryView::System, true);
    ASSERT_EQ(registry.DeleteKey(RegistryRootSystem, "CORE\\WINDOWS\\SIZES\\Core Selector Window", true), 0);
  }
  Built Build(uint32_t titleId = 66, uint32_t cls = ClassLibrarySelector, std::vector<ControlAttribute> list = {}) {
    Built b;
    char title[SelectorTitleSize];
    b.status = CallRoutine<routine::SelectorFrameCreate>(nullptr, &b.frame, &b.window, &b.control, &b.width, &b.height,
                                                         titleId, title, nullptr, cls, list.data(),
                                                         static_cast<int32_t>(list.size()), 1009u);
    // The buffer is read whatever the status, so the routine must have left a terminated string in
    // it.
    b.title = title;
    return b;
  }
  // The control goes before the frame it sits in, and a part that was not made is skipped. The
  // pointers are not cleared, so call this once for each Build.
  void TakeDown(Built& b) {
    if (b.control != nullptr) ControlDestroy(b.control);
    if (b.frame != nullptr) HostFrameDestroy(b.frame);
  }
};

TEST_F(SelectorWindowTest, TheFrameFitsItsSelectorUnlessASizeIsSavedOrTheDisplayIsFixed) {
  ForgetSavedSize();
  // A selector of 62 x 15 cells (its default) on a 120 x 40 display, centred.
  Built b = Build();
  ASSERT_EQ(b.status, 0);
  EXPECT_EQ(b.title, "Select a Library");
  // The frame adds 8 columns and 3 rows to the selector: 62 x 15 becomes 70 x 18. Centred and
  // counted from 1, the row is (40 - 18) / 2 + 1 = 12 and the column (120 - 70) / 2 + 1 = 26.
  EXPECT_EQ((std::vector<int32_t>{b.frame->row, b.frame->column, b.frame->rows, b.frame->columns}),
            (std::vector<int32_t>{12, 26, 18, 70}));
  EXPECT_EQ(b.frame->icon, 1009u);
  EXPECT_NE(b.frame->keys, nullptr);
  EXPECT_EQ(b.width, 70 * Shown().cellWidth);
  EXPECT_EQ(b.height, 18 * Shown().cellHeight);
  // The dialog shows its own OK and Cancel.
  EXPECT_EQ(Record(b.control).ownButtons, 1u);
  TakeDown(b);

  // A display without cell sizes gives the fixed frame instead of a division by zero.
  const int32_t cellHeight = Shown().cellHeight;
  Shown().cellHeight = 0;
  b = Build();
  EXPECT_EQ((std::vector<int32_t>{b.frame->rows, b.frame->columns}), (std::vector<int32_t>{24, 80}));
  TakeDown(b);
  // Put back so that the next case differs from the first build by its flag alone.
  Shown().cellHeight = cellHeight;

  // The fixed-size display: always at 1, 1, 24 x 80.
  Shown().flags |= DisplayFixedSize;
  b = Build();
  EXPECT_EQ((std::vector<int32_t>{b.frame->row, b.frame->column, b.frame->rows, b.frame->columns}),
            (std::vector<int32_t>{1, 1, 24, 80}));
  TakeDown(b);
}

TEST_F(SelectorWindowTest, ASavedSizeWinsAndALongTitleIsCut) {
  host().messages().Set(msg::SelectorLibraryHeading, std::string(300, 't'));
  Built b = Build();
  ASSERT_EQ(b.status, 0);
  // ForgetSavedSize is not called here, so the size comes from the registry: 30 x 90, not the
  // fitted 18 x 70.
  EXPECT_EQ((std::vector<int32_t>{b.frame->rows, b.frame->columns}), (std::vector<int32_t>{30, 90}));
  EXPECT_EQ(b.title, std::string(255, 't'));
  TakeDown(b);
  // Without its message the title says what it is.
  b = Build(4242);
  EXPECT_EQ(b.title, "Selector");
  TakeDown(b);
}

TEST_F(SelectorWindowTest, TheFileRunEndsOnItsButtonsOrAClosingCommandAndACloseCancels) {
  struct Case {
    const char* steps;
    Status result;
  };
  const Case cases[] = {
      {"command \";SAVE;\"\ncommand \";END;\"", 0},
      {"command \";CANCEL;\"", StatusCancelled},
      {"press \"Cancel\"", StatusCancelled},
      {"close", StatusCancelled},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.steps);
    Steps(c.steps);
    EXPECT_EQ(CallRoutine<routine::FileSelectorRun>(frame()), c.result);
    // The run takes its own window down, whichever way it ended.
    EXPECT_EQ(Frame("Select"), nullptr);
  }
  // No parent: nothing is blocked or unblocked.
  Steps("close");
  EXPECT_EQ(CallRoutine<routine::FileSelectorRun>(nullptr), StatusCancelled);
}

TEST_F(SelectorWindowTest, TheButtonCallbacksHeedOnlyWhatTheyAreFor) {
  ControlAttribute ok = AttrInt(attr::ByPosition, 1);
  ControlEvent accept{8195, 0, nullptr, 0}, request{1, 0, nullptr, 0};
  // The last argument is the attribute count. At 0 the callback fails and queues nothing, even
  // though a button position is passed.
  EXPECT_EQ(zolzu2::MemberSelectorWindowButton(nullptr, &accept, &ok, 0), StatusFailed);
  EXPECT_EQ(zolzu2::LibrarySelectorWindowButton(nullptr, &request, &ok, 0), StatusFailed);
  EXPECT_TRUE(TakeQueuedCommands().empty());
  // A request of the main list is no OK for the member window; for the library window it is.
  EXPECT_EQ(zolzu2::MemberSelectorWindowButton(nullptr, &request, &ok, 1), 0);
  EXPECT_TRUE(TakeQueuedCommands().empty());
  EXPECT_EQ(zolzu2::LibrarySelectorWindowButton(nullptr, &request, &ok, 1), 0);
  ControlAttribute cancel = AttrInt(attr::ByPosition, 2);
  EXPECT_EQ(zolzu2::EntrySelectorWindowButton(nullptr, &accept, &cancel, 1), 0);
  const std::vector<std::string> commands = TakeQueuedCommands();
  // One END from the library window's request and one CANCEL from the entry window's second
  // button, in the order of the calls.
  ASSERT_EQ(commands.size(), 2u);
  EXPECT_NE(commands[0].find("END"), std::string::npos);
  EXPECT_NE(commands[1].find("CANCEL"), std::string::npos);
}

TEST_F(SelectorWindowTest, AWindowThatCannotOpenLeavesNothingOpen) {
  struct Case {
    const char* what;
    std::function<void()> fail;
  };
  const Case cases[] = {
      {"frame", [this] { host().FailService<host::svc::HostFrameCreate>(1); }},
      {"client window", [this] { host().FailService<host::svc::HostFrameCreateWindow>(1); }},
      {"control", [this] { host().FailService<host::svc::HostCreateControl>(1); }},
      {"show", [this] { host().FailService<host::svc::HostFrameShow>(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Armed just before the run, so the failure falls on this case's own call.
    c.fail();
    EXPECT_EQ(CallRoutine<routine::FileSelectorRun>(frame()), StatusFailed);
    EXPECT_EQ(Frame("Select"), nullptr);
    // A failed opening must also leave the parent unblocked, or the caller's window would stay
    // unusable.
    EXPECT_EQ(host().area<sim::Frames>().Blocks(frame()), 0);
  }
}

}  // namespace
