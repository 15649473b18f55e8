#include <cstring>
#include <string>
#include <vector>

#include "module/explorer_record.h"
#include "explorer/explorer_window.h"
#include "simhost/commands/commands.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;

class ExplorerWindowTest : public zoltest::HostTest {
 protected:
  // Opens a window as the host's EXPROOT does: its option words current.
  void Open(const std::string& options) {
    auto& commands = host().area<sim::Commands>();
    commands.Submit("EXPROOT " + options + ";");
    commands.TakeNext();
    commands.NextToken();
    CallRoutine<routine::ExplorerRunWindow>(nullptr, nullptr, nullptr, nullptr);
  }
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

TEST_F(ExplorerWindowTest, OpenIconKeysAnswersTheOrOfItsOpens) {
  EXPECT_EQ(zolzu2::ExplorerOpenIconKeys(), 0);
  char name[8] = {'w', 'o', 'r', 'k', ' ', ' ', ' ', ' '};
  zolzu2::UpcaseName8(name);
  EXPECT_EQ(std::string(name, 8), "WORK    ");
}

}  // namespace
