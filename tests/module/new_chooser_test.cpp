#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/registry.h"
#include "simhost/controls/controls.h"
#include "simhost/text/text_area.h"
#include "tests/support/registry_values.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;
using zoltest::TestFrame;

class NewChooserTest : public zoltest::HostTest {
 protected:
  Status Choose(int32_t kind, const char* libref = nullptr, CountedName* name = nullptr) {
    TestFrame parent;
    return CallRoutine<routine::ExplorerNewChooser>(parent.get(), kind, libref, name);
  }
  std::vector<std::string> Commands() { return Transcript("command"); }
};

TEST_F(NewChooserTest, SaveSubmitsTheSelectedItemWithWorkAndTheDefaultName) {
  Steps("select 1 in list#1\npress \"OK\"");
  EXPECT_EQ(Choose(4), StatusCancelled);
  // The parent waits: the command is its to run.
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"VIEWTABLE Work.UNTITLED NEW"});
}

TEST_F(NewChooserTest, TheCallersLibraryAndNameFillTheCommand) {
  CountedName name{5, "SALES"};
  Steps("select 2 in list#1\npress \"OK\"");
  EXPECT_EQ(Choose(5, "MYLIB   ", &name), StatusCancelled);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"NOTEPAD MYLIB.SALES.PROGRAM"});
  EXPECT_TRUE(host().TranscriptHas("frame", "New Entry of Mylib.Sales"));
}

TEST_F(NewChooserTest, WithoutItemsTheListIsEmptyAndSaveSubmitsNothing) {
  Steps("press \"OK\"");
  EXPECT_EQ(Choose(9), StatusCancelled);
  EXPECT_EQ(Commands(), std::vector<std::string>{"SAVE (3008)"});
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(NewChooserTest, ADoubleClickSubmitsOnce) {
  Steps("activate 2 in list#1");
  EXPECT_EQ(Choose(3), StatusCancelled);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"NEWFILEREF"});
}

TEST_F(NewChooserTest, MessageCaseShowsNamesUpperCasedAndKeepsTheCommandsCase) {
  host().area<sim::TextArea>().SetOption(std::string("MSGCASE"), "1");
  zoltest::SetRegistryText("CORE\\EXPLORER\\NEW\\GLOBAL\\3", "Name", "Mixed Case");
  zoltest::SetRegistryText("CORE\\EXPLORER\\NEW\\GLOBAL\\3", "Command", "Echo %8b");
  // The row is found by its shown text.
  Steps("select \"MIXED CASE\" in list#1\npress \"OK\"");
  EXPECT_EQ(Choose(3), StatusCancelled);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"Echo Work"});
}

TEST_F(NewChooserTest, ACommandFormatThatDoesNotFitItsInsertsIsRefused) {
  for (const char* format : {"X %s", "X %9b", "X %8b %32b %8b", "X %d"}) {
    zoltest::SetRegistryText("CORE\\EXPLORER\\NEW\\SOLUTION\\1", "Command", format);
    Steps("press \"OK\"\nanswer ok");
    EXPECT_EQ(Choose(9), StatusCancelled);
    EXPECT_TRUE(TakeQueuedCommands().empty()) << format;
    EXPECT_TRUE(host().TranscriptHas("box", "cannot be used")) << format;
  }
  EXPECT_TRUE(TakeFaults().empty());
}

TEST_F(NewChooserTest, ANameThatWouldEndTheCommandGoesInQuoted) {
  CountedName name{4, "A;B'"};
  Steps("select 1 in list#1\npress \"OK\"");
  EXPECT_EQ(Choose(4, "WORK    ", &name), StatusCancelled);
  // The queue splits at ';' outside quotes: one command, the name one token in it.
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"VIEWTABLE WORK.'A;B''' NEW"});
}

TEST_F(NewChooserTest, SubmitLibAssignRunsTheHostsDialog) {
  Steps("press \"Cancel\"");
  EXPECT_EQ(CallRoutine<routine::SubmitLibAssign>(nullptr, nullptr), 0);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"LIBASSIGN (3105)", "CANCEL (3030)"}));
  EXPECT_TRUE(host().TranscriptHas("frame", "shown \"New Library\""));
}

}  // namespace
