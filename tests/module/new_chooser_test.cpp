#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "host/registry.h"
#include "simhost/controls/controls.h"
#include "simhost/text/text_area.h"
#include "tests/module/prompt_support.h"
#include "tests/support/registry_values.h"

namespace {

using zoltest::CallRoutine;
using zoltest::TestFrame;

class NewChooserTest : public zoltest::PromptTest {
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
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"SHOWTABLE Work.UNTITLED NEW"});
}

TEST_F(NewChooserTest, TheCallersLibraryAndNameFillTheCommand) {
  CountedName name{5, "SALES"};
  Steps("select 2 in list#1\npress \"OK\"");
  EXPECT_EQ(Choose(5, "MYLIB   ", &name), StatusCancelled);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"JOTTER MYLIB.SALES.HELP"});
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
    // Under the chooser's own title.
    EXPECT_TRUE(
        host().TranscriptHas("box", "\"New Solution\" stop OK: \"The command of this New item cannot be used.\""))
        << format;
  }
  EXPECT_TRUE(TakeFaults().empty());
}

TEST_F(NewChooserTest, ANameThatWouldEndTheCommandGoesInQuoted) {
  CountedName name{4, "A;B'"};
  Steps("select 1 in list#1\npress \"OK\"");
  EXPECT_EQ(Choose(4, "WORK    ", &name), StatusCancelled);
  // The queue splits at ';' outside quotes: one command, the name one token in it.
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"SHOWTABLE WORK.'A;B''' NEW"});
}

// The title by kind: 3's catalog text without its trailing blanks, 4's with the library in
// message case, 9's own, none for any other kind.
TEST_F(NewChooserTest, TheTitleFollowsTheKind) {
  host().messages().Set(msg::NewChooserTitle, "New Item   ");
  struct Case {
    int32_t kind;
    const char* libref;
    std::string title;
  } cases[] = {
      {3, nullptr, "New Item"},
      {4, "MYLIB   ", "New Member of Mylib"},
      {9, nullptr, "New Solution"},
      {7, nullptr, ""},
  };
  for (const Case& c : cases) {
    Steps("press \"Cancel\"");
    EXPECT_EQ(Choose(c.kind, c.libref), StatusCancelled);
    EXPECT_TRUE(host().TranscriptHas("frame", "shown \"" + c.title + "\"")) << c.kind;
  }
}

// Each row shows the icon its item names; Save is greyed while no row is selected.
TEST_F(NewChooserTest, RowsShowTheirIconsAndSaveFollowsTheSelection) {
  zoltest::SetRegistryText("CORE\\EXPLORER\\NEW\\SOLUTION\\1", "Name", "First");
  zoltest::SetRegistryText("CORE\\EXPLORER\\NEW\\SOLUTION\\1", "Icon", "17");
  zoltest::SetRegistryText("CORE\\EXPLORER\\NEW\\SOLUTION\\2", "Name", "Second");
  zoltest::SetRegistryText("CORE\\EXPLORER\\NEW\\SOLUTION\\2", "Icon", "42");
  std::vector<int32_t> icons;
  std::vector<bool> greyed;
  // The rows when the frame shows; Save's state as each step comes, which is after the
  // step before it.
  host().EchoTranscript([&](const sim::TranscriptLine& l) {
    if (l.kind == "frame" && l.text.find("shown") != std::string::npos)
      for (const auto& row : Control("New Solution", "list#1")->rows) icons.push_back(row.icon);
    if (l.kind == "event" && l.text.find("\"New Solution\"") != std::string::npos)
      greyed.push_back(Control("New Solution", "\"OK\"")->greyed);
  });
  Steps("select none in list#1\nselect 2 in list#1\npress \"Cancel\"");
  EXPECT_EQ(Choose(9), StatusCancelled);
  EXPECT_EQ(icons, (std::vector<int32_t>{17, 42}));
  EXPECT_EQ(greyed, (std::vector<bool>{false, true, false}));
}

// A name shorter than its field is terminated in the caller's record; a full one is left.
TEST_F(NewChooserTest, AShortNameIsTerminatedInTheCallersRecord) {
  for (const std::string& given : {std::string("SALES"), std::string(31, 'n'), std::string(32, 'f')}) {
    CountedName name = zoltest::Counted(given, 'x');
    Steps("press \"Cancel\"");
    EXPECT_EQ(Choose(5, "WORK    ", &name), StatusCancelled);
    const std::string expected = given.size() < 32 ? given + '\0' + std::string(31 - given.size(), 'x') : given;
    EXPECT_EQ(std::string(name.text, sizeof name.text), expected) << given.size();
  }
}

TEST_F(NewChooserTest, SubmitLibAssignRunsTheHostsDialog) {
  Steps("press \"Cancel\"");
  EXPECT_EQ(CallRoutine<routine::SubmitLibAssign>(nullptr, nullptr), 0);
  EXPECT_EQ(Commands(), (std::vector<std::string>{"LIBASSIGN (3105)", "CANCEL (3030)"}));
  EXPECT_TRUE(host().TranscriptHas("frame", "shown \"New Library\""));
}

}  // namespace
