#include <cstring>
#include <string>
#include <vector>

#include "module/explorer_record.h"
#include "explorer/explorer_window.h"
#include "simhost/bus/bus.h"
#include "simhost/commands/commands.h"
#include "simhost/text/text_area.h"
#include "simhost/windows/explorer_host.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;

// What the hook of a test saw and answers.
struct HookLog {
  std::vector<int32_t> events;
  int32_t answer = 1;
  bool subscribe = false;  // on event 77, a subscription of the main control to posts {1, 0, 0}
  int heard = 0;           // posts the subscription was handed
};
HookLog* g_hook = nullptr;

Status HeardPost(ControlHandle*, const BusEvent*, const InterestRecord*, int64_t, int64_t, uint64_t) {
  ++g_hook->heard;
  return 0;
}

int32_t Hook(HostFrame* frame, int32_t event) {
  g_hook->events.push_back(event);
  if (event != 77) return g_hook->answer;
  sim::Sim& sim = sim::Sim::Current();
  if (g_hook->subscribe) {
    static CallbackHandle heard = nullptr;
    heard = sim.MakeHostCallback(&HeardPost, g_hook);
    ControlAttribute list[] = {ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr}, AttrInt(0, 1), AttrPtr(0, heard),
                               AttrInt(0, 0)};
    ControlMethods(frame->client->control, NodeSubscribe, list, 4);
  }
  return g_hook->answer;
}

class ExplorerWindowTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    g_hook = &hook_;
  }
  void TearDown() override {
    host().FreeCallbacksOf(&hook_);
    g_hook = nullptr;
    HostTest::TearDown();
  }
  // Opens a window as the host's EXPROOT does: its option words current.
  void Open(const std::string& options, ExplorerEventHook hook = nullptr) {
    auto& commands = host().area<sim::Commands>();
    commands.Submit("EXPROOT " + options + ";");
    commands.TakeNext();
    commands.NextToken();
    CallRoutine<routine::ExplorerRunWindow>(nullptr, nullptr, hook, nullptr);
  }
  int64_t Ended() { return host().CallCount<sim::svc::HostEndCommand>(); }
  HookLog hook_;
  zolzu2::ExplorerRecord* Record() {
    zolzu2::ExplorerRecord* r = zolzu2::ReachExplorerRecord();
    return r;
  }
  const sim::SimFrame* Made(const std::string& title) { return host().area<sim::Frames>().Made(title); }
};

TEST_F(ExplorerWindowTest, OptionWordsChooseTheTitleAndIcon) {
  struct Case {
    const char* options;
    const char* title;
    uint32_t icon;
  } cases[] = {
      {"EXPLORATION", "Explorer", 385},
      {"ICON=5 DIR='/tmp'", "My Favorite Folders", 656},
      {"DIR='/tmp' ICON=5", "My Favorite Folders", 5},
      {"FILES ICON=5", "My Favorite Folders", 657},
      {"LIB=WORK", "Contents of 'Work'", 385},
      {"TITLE='Mine' REFS", "Mine", 659},
      {"", "Libraries", 411},
  };
  for (const Case& c : cases) {
    Steps("close");
    Open(c.options);
    const sim::SimFrame* f = Made(c.title);
    ASSERT_NE(f, nullptr) << c.options;
    EXPECT_EQ(f->record.icon, c.icon) << c.options;
    EXPECT_TRUE(f->destroyed) << c.options;
    EXPECT_EQ(Record()->explorerFrames[0], nullptr) << c.options;
  }
}

TEST_F(ExplorerWindowTest, ValuesThatDoNotFitOrDoNotNameSomethingAreRefused) {
  for (const std::string& options : {std::string("CAT=WORK"), std::string("BOGUS"), std::string("TIT"),
                                    "DIR='" + std::string(600, 'a') + "'", std::string("LIB=WORKWORKWORK")}) {
    Steps("answer ok");
    Open(options);
    EXPECT_TRUE(host().area<sim::Frames>().Open().empty()) << options;
  }
  EXPECT_EQ(Transcript("message").size(), 0u);  // cancelled: 614/15 is not issued
  EXPECT_EQ(host().TranscriptOf("box").size() > 0, true);
  Steps("answer ok");
  Open("LIB=NOLIB");
  EXPECT_TRUE(host().TranscriptHas("box", "The library NOLIB is not assigned."));
}

TEST_F(ExplorerWindowTest, TheNumberIsTheFirstFreeSlot) {
  zoltest::TestFrame a("Explorer"), b("Explorer 2"), c("Explorer 3");
  Record()->explorerFrames[0] = a.get();
  Record()->explorerFrames[1] = b.get();
  Record()->explorerFrames[2] = c.get();
  Steps("close");
  Open("EXPLORER");
  EXPECT_NE(Made("Explorer 4"), nullptr);
  Record()->explorerFrames[1] = nullptr;
  Steps("close");
  Open("EXPLORER");
  EXPECT_NE(Made("Explorer 2"), nullptr);
  EXPECT_EQ(Record()->explorerFrames[0], a.get());
  EXPECT_EQ(Record()->explorerFrames[2], c.get());
  for (auto& slot : Record()->explorerFrames) slot = nullptr;
}

TEST_F(ExplorerWindowTest, AllSlotsTakenRefusesTheWindow) {
  zoltest::TestFrame a("Explorer");
  for (auto& slot : Record()->explorerFrames) slot = a.get();
  Open("EXPLORER");
  EXPECT_EQ(Record()->explorerFrames[0], a.get());
  EXPECT_EQ(Made("Explorer 201"), nullptr);
  EXPECT_EQ(Transcript("message").size(), 1u);
  for (auto& slot : Record()->explorerFrames) slot = nullptr;
}

TEST_F(ExplorerWindowTest, TheHostsExprootOpensAWindowWithTheWordsAfterIt) {
  for (const char* command : {"EXPROOT LIB=WORK", "EXPLORER"}) {
    Steps("close");
    HostSubmitCommand(command, static_cast<int32_t>(std::strlen(command)), 0, 0);
    HostRunCommands();
  }
  EXPECT_NE(Made("Contents of 'Work'"), nullptr);
  EXPECT_NE(Made("Explorer"), nullptr);
}

TEST_F(ExplorerWindowTest, ClosingCommandsEndTheCommandUnlessTheHostKeepsTheWindow) {
  // DMS off: CANCEL and END close the window and end the command.
  for (const char* word : {"CANCEL", "END"}) {
    const int64_t before = Ended();
    Steps(std::string("command \"") + word + "\"");
    Open("LIB=WORK");
    EXPECT_TRUE(Made("Contents of 'Work'")->destroyed) << word;
    EXPECT_EQ(Ended(), before + 1) << word;
  }
  // The host's own close (3001) closes without ending the command.
  const int64_t before = Ended();
  Steps("close");
  Open("LIB=WORK");
  EXPECT_EQ(Ended(), before);

  // DMS on and the windowing query answering 1: DLGENDR runs and the window stays, for
  // CANCEL and for the frame's close request alike.
  host().area<sim::TextArea>().SetOption("DMS", "1");
  host().area<sim::ExplorerHost>().windowingAnswer = 1;
  host().ClearTranscript();
  Steps("command \"CANCEL\"\nevent 1023\nclose");
  Open("LIB=WORK");
  EXPECT_EQ(Transcript("command"), (std::vector<std::string>{"EXPROOT LIB=WORK (3101)", "CANCEL (3030)", "DLGENDR (3103)",
                                                            "DLGENDR (3103)", "host close (3001)"}));
  EXPECT_EQ(Ended(), before);
  // DMS off again: the query alone keeps the window on a close request, not on CANCEL.
  host().area<sim::TextArea>().SetOption("DMS", "0");
  host().ClearTranscript();
  Steps("event 1023\ncommand \"CANCEL\"");
  Open("LIB=WORK");
  EXPECT_EQ(Transcript("command"),
            (std::vector<std::string>{"EXPROOT LIB=WORK (3101)", "DLGENDR (3103)", "CANCEL (3030)"}));
  EXPECT_EQ(Ended(), before + 1);
}

TEST_F(ExplorerWindowTest, TheHookSeesEventsFirst) {
  hook_.answer = 0;
  Steps("command \"BOGUS\"\nevent 77\nclose");
  Open("LIB=WORK", &Hook);
  EXPECT_EQ(hook_.events, (std::vector<int32_t>{FrameEventCommand, 77}));
  EXPECT_TRUE(Made("Contents of 'Work'")->destroyed);
}

TEST_F(ExplorerWindowTest, APendingPostWakesTheWaitAndIsPumped) {
  hook_.subscribe = true;
  Steps("event 77\npost 1 0 0\nclose");
  Open("LIB=WORK", &Hook);
  EXPECT_EQ(hook_.events, (std::vector<int32_t>{77, FrameEventNone, FrameEventFileChange}));
  EXPECT_EQ(hook_.heard, 1);
}

TEST_F(ExplorerWindowTest, TheHostTakesItsOwnWordsWhileAWindowWaits) {
  // EXPLORER typed in a waiting Explorer opens a second one; LIBASSIGN is the host's too.
  Steps("command \"EXPLORER\"\nclose\ncommand \"LIBASSIGN\"\nclose");
  Open("LIB=WORK");
  EXPECT_TRUE(Made("Explorer 2")->destroyed);
  EXPECT_TRUE(Made("Contents of 'Work'")->destroyed);
  EXPECT_TRUE(host().TranscriptHas("command", "LIBASSIGN (3105)"));
}

TEST_F(ExplorerWindowTest, OpenIconKeysAnswersTheOrOfItsOpens) {
  EXPECT_EQ(zolzu2::ExplorerOpenIconKeys(), 0);
  char name[8] = {'w', 'o', 'r', 'k', ' ', ' ', ' ', ' '};
  zolzu2::UpcaseName8(name);
  EXPECT_EQ(std::string(name, 8), "WORK    ");
}

}  // namespace
