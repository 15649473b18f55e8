// Executive windows on the host's own nodes: their numbers and titles, the library and
// catalog a command names, the window manager's check of window numbers, the root made
// again on the host's notice, and what a failing show leaves.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "explorer/explorer_window.h"
#include "host/attributes.h"
#include "module/explorer_record.h"
#include "simhost/commands/commands.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "simhost/library/libraries.h"
#include "simhost/windows/explorer_host.h"
#include "simhost/windows/frames.h"
#include "tests/support/host_test.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;

// Opens Executive windows through routine 54 and checks what they did, both while they run and
// after they close. A test queues scripted steps and stores a callback here, then calls the
// fixture's Open, which returns once the window has finished. Step "event 77" reaches the hook,
// which passes the live frame to this callback, so state that exists only while the window is open
// can be read there. Slot, message and call count checks follow after Open. The last test differs:
// it calls the event handler directly on a control it creates itself.
std::function<void(HostFrame*)> g_during;

// Step "event 77" hands the running window to the test.
int32_t ExecutiveHook(HostFrame* frame, int32_t event) {
  // The check for an empty callback matters because calling an empty std::function throws, and a
  // window may get event 77 when no test callback is set.
  if (event == 77 && g_during) g_during(frame);
  return 0;
}

class ExecutiveTest : public zoltest::HostTest {
 protected:
  // The callbacks capture locals of the test body by reference, so the global must not keep one
  // past its test.
  void TearDown() override {
    g_during = nullptr;
    HostTest::TearDown();
  }
  // Routine 54 with the command's words after its own word current.
  void Open(const std::string& argument) {
    // The command has to be submitted and taken before NextToken can step past the word EXECUTIVE;
    // the routine then starts reading at the argument. An empty argument leaves only the closing
    // semicolon.
    auto& commands = host().area<sim::Commands>();
    commands.Submit("EXECUTIVE " + argument + ";");
    commands.TakeNext();
    commands.NextToken();
    CallRoutine<routine::ExplorerExecutive>(nullptr, nullptr, &ExecutiveHook);
  }
  zolzu2::ExplorerRecord* Record() { return zolzu2::ReachExplorerRecord(); }
  // The current node's name and its parent's, as the tree of the window shows them.
  static std::vector<std::string> CurrentPath(HostFrame* frame) {
    // The main control gives its tree as a pointer attribute, and the simulator finds its own
    // record of the tree from that handle. Walking the parent links runs from the current node
    // upwards, so each name is inserted at the front: the root comes first, as in Libraries, Work,
    // CLASSES.
    sim::Sim& sim = sim::Sim::Current();
    ControlAttribute a = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
    ControlGetAttributes(frame->client->control, &a, 1);
    sim::SimControl* tree = sim.area<sim::Controls>().Find(static_cast<ControlHandle*>(AttrValuePointer(a)));
    std::vector<std::string> out;
    for (NodeRecord* r = tree->tree->current; r; r = r->parent) out.insert(out.begin(), tree->tree->items.at(r)->text);
    return out;
  }
  std::vector<std::string> Messages() { return Transcript("message"); }
};

TEST_F(ExecutiveTest, TheNextNumberIsTheFirstFreeOneAndTitlesTheWindow) {
  // Only the addresses of these ints matter: a slot that is not null counts as taken. Window n
  // uses slot n - 1, so with slots 0 and 2 filled the first free one is slot 1, which gives number
  // 2 and the name EXPLORER_2.
  int dummy[2];
  Record()->executiveFrames[0] = &dummy[0];
  Record()->executiveFrames[2] = &dummy[1];
  Steps("event 77\nclose");
  bool seen = false;
  g_during = [&](HostFrame* frame) {
    seen = true;
    EXPECT_EQ(Record()->executiveFrames[1], frame);
    EXPECT_EQ(std::string(frame->name, frame->nameLength), "EXPLORER_2");
  };
  Open("");
  EXPECT_TRUE(seen);
  ASSERT_NE(host().area<sim::Frames>().Made("Explorer 2"), nullptr);
  // Closing clears the frame slot but leaves the number in place, and the pointer published to the
  // host still reads 2 afterwards.
  EXPECT_EQ(Record()->executiveNumbers[1], 2u);
  EXPECT_EQ(Record()->executiveFrames[1], nullptr);
  ASSERT_EQ(host().area<sim::ExplorerHost>().published.size(), 1u);
  EXPECT_EQ(*host().area<sim::ExplorerHost>().published[0], 2u);
  // The slots point at locals of this test, so they are emptied before those go out of scope.
  Record()->executiveFrames[0] = Record()->executiveFrames[2] = nullptr;
}

TEST_F(ExecutiveTest, TheCommandNamesALibraryAndCatalogToGoTo) {
  auto& libraries = host().area<sim::Libraries>();
  sim::Member* made = nullptr;
  ASSERT_EQ(libraries.CreateCatalog(*libraries.Find("WORK"), "CLASSES", &made), 0);
  struct Case {
    const char* argument;
    std::vector<std::string> current;  // empty: not looked at
    std::string message;               // what the window says, empty: nothing
  } cases[] = {
      {"WORK.CLASSES", {"Libraries", "Work", "CLASSES"}, ""},
      {"WORK", {"Libraries", "Work"}, ""},
      {"WORK.NOPE", {}, "The catalog Work.Nope does not exist."},
      {"NOLIB", {}, "The library Nolib is not assigned."},
      {"NEW", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argument);
    // The transcript keeps growing over the cases, so each case compares against the count taken
    // before its own window opened.
    const size_t before = Messages().size();
    std::vector<std::string> current;
    g_during = [&](HostFrame* frame) { current = CurrentPath(frame); };
    Steps("event 77\nclose");
    Open(c.argument);
    if (!c.current.empty()) {
      // Item texts can carry trailing blanks. For a text of blanks only, find_last_not_of gives
      // npos, and adding 1 wraps to 0, which leaves an empty string.
      for (auto& s : current) s = s.substr(0, s.find_last_not_of(' ') + 1);
      EXPECT_EQ(current, c.current);
    }
    const auto messages = Messages();
    if (c.message.empty()) {
      EXPECT_EQ(messages.size(), before) << ::testing::PrintToString(messages);
    } else {
      ASSERT_EQ(messages.size(), before + 1);
      EXPECT_NE(messages.back().find(c.message), std::string::npos) << messages.back();
    }
  }
}

TEST_F(ExecutiveTest, TheWindowCheckAnswersForNumbersNamesAndNew) {
  // Slots 4 and 199 stand for windows 5 and 200, so the arguments 6 and 201 each ask for the
  // number just after a taken one.
  int dummy = 0;
  Record()->executiveFrames[4] = &dummy;
  Record()->executiveFrames[199] = &dummy;
  std::vector<int32_t> answers;
  g_during = [&](HostFrame*) {
    g_during = nullptr;  // the window NEW opens runs without the test
    auto& x = host().area<sim::ExplorerHost>();
    for (const char* argument : {"5", "200", "6", "201", "'x'", "NOLIB", "WORK", "NEW"})
      answers.push_back(x.ExecutiveCommand(host(), argument));
  };
  Steps("event 77\nclose\nclose\nclose");  // WORK and NEW each open a window
  Open("");
  // The answers follow the order of the arguments: 0 when an existing window is brought forward
  // (5, 200), 1 when the argument is refused with a message (6, 201, 'x', NOLIB), and 2 when a new
  // window is opened (WORK, NEW). The quoted 'x' is reported as number 0.
  EXPECT_EQ(answers, (std::vector<int32_t>{0, 0, 1, 1, 1, 1, 2, 2}));
  const auto commands = Transcript("command");
  EXPECT_NE(std::find(commands.begin(), commands.end(), "executive window 5 brought forward"), commands.end());
  EXPECT_NE(std::find(commands.begin(), commands.end(), "executive window 200 brought forward"), commands.end());
  const auto messages = Messages();
  auto said = [&](const std::string& text) {
    return std::any_of(messages.begin(), messages.end(), [&](const std::string& m) { return m.find(text) != m.npos; });
  };
  EXPECT_TRUE(said("There is no Explorer window 6.")) << ::testing::PrintToString(messages);
  EXPECT_TRUE(said("There is no Explorer window 201."));
  EXPECT_TRUE(said("0 is not the number of an Explorer window."));
  EXPECT_TRUE(said("The library Nolib is not assigned."));
  // WORK and NEW opened executive windows through routine 54.
  EXPECT_NE(host().area<sim::Frames>().Made("Explorer 2"), nullptr);
  Record()->executiveFrames[4] = Record()->executiveFrames[199] = nullptr;
}

TEST_F(ExecutiveTest, TheRootIsMadeAgainOnTheHostsNoticeAndTheFirstResizeKeepsTheMessageLine) {
  const int64_t roots = host().CallCount<host::svc::HostNodeMessage2015>();
  auto topItems = [](HostFrame* frame) {
    ControlAttribute a = AttrQuery(zolzu2::attr::NodeListTree, AttrPointer);
    ControlGetAttributes(frame->client->control, &a, 1);
    auto* handle = static_cast<ControlHandle*>(AttrValuePointer(a));
    sim::SimControl* tree = sim::Sim::Current().area<sim::Controls>().Find(handle);
    std::vector<std::string> names;
    // Records without a parent are the top items. The names are sorted so that comparing two
    // snapshots does not depend on the order in which the items are visited.
    for (const auto& [record, item] : tree->tree->items)
      if (!record->parent) names.push_back(item->text);
    std::sort(names.begin(), names.end());
    return names;
  };
  std::vector<std::string> before, after;
  // The first event 77 finds before empty and fills it; the second, after the post, fills after.
  // This works only if the first snapshot has items, which the size check below confirms.
  g_during = [&](HostFrame* frame) { (before.empty() ? before : after) = topItems(frame); };
  Steps("event 77\npost 32 4 0x100000\nevent 77\nclose");
  Open("");
  // One message comes from opening the window and one from the posted notice.
  EXPECT_EQ(host().CallCount<host::svc::HostNodeMessage2015>(), roots + 2);
  EXPECT_GT(before.size(), 1u);
  EXPECT_EQ(after, before);  // made again, nothing left twice
  // Lines written by a run with no resize, one, and two: only the second resize writes.
  std::vector<int64_t> written;
  // Opening and closing a window may write message lines too, so the run without a resize is the
  // baseline: one resize must add nothing to it and two must add exactly one.
  for (const char* steps : {"close", "event 1027\nclose", "event 1027\nevent 1027\nclose"}) {
    const int64_t lines = host().CallCount<host::svc::HostSetMessageLine>();
    Steps(steps);
    Open("");
    written.push_back(host().CallCount<host::svc::HostSetMessageLine>() - lines);
  }
  EXPECT_EQ(written[1], written[0]);
  EXPECT_EQ(written[2], written[0] + 1);
}

TEST_F(ExecutiveTest, AFailingShowLeavesNothingBehind) {
  host().FailService<host::svc::HostFrameShow>(1);
  Open("");
  EXPECT_EQ(Record()->executiveFrames[0], nullptr);
  // The frame was made before the show failed, so the empty slot and the absence of open frames
  // come from cleaning up, not from a refusal before any frame existed.
  EXPECT_NE(host().area<sim::Frames>().Made("Explorer"), nullptr);
  EXPECT_FALSE(host().area<sim::Frames>().AnyOpen());
}

}  // namespace

namespace {

// The host's notice of a change in the view asks the main control for a refresh; other
// notices do not.
TEST_F(ExecutiveTest, TheViewNoticeSetsTheRefreshFlag) {
  zoltest::TestFrame frame("Executive");
  ControlHandle* control = nullptr;
  ControlAttribute width = AttrInt(zolzu2::attr::Width, 600);
  ASSERT_EQ(HostCreateControl(&control, frame.window(), frame.window(), ClassNodeList, &width, 1, nullptr), 0);
  // The first two cases are near misses: 0x100000 is the action that remakes the root when it
  // comes with subkind 4, but here it has subkind 1, and 0x80000 is a different action. The same
  // control serves all the cases, so the one that sets the flag comes last and cannot affect the
  // others.
  const struct {
    uint32_t subkind, action;
    int64_t refresh;
  } cases[] = {{1, 0x100000, 0}, {4, 0x80000, 0}, {1, 0x200000, 1}};
  for (const auto& c : cases) {
    InterestRecord header{{32, c.subkind, c.action}};
    EXPECT_EQ(zolzu2::ExecutiveEventHandler(control, nullptr, &header, 0, 0, 0), 0);
    ControlAttribute refresh = AttrQuery(zolzu2::attr::NodeListRefresh);
    ControlGetAttributes(control, &refresh, 1);
    EXPECT_EQ(refresh.value, c.refresh) << std::hex << c.action;
  }
  // The control lives in the test frame's window, so it is destroyed while that frame still
  // exists.
  EXPECT_EQ(ControlDestroy(control), 0);
}

}  // namespace
