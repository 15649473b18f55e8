#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "explorer/selection_workers.h"
#include "simhost/clipboard/clipboard.h"
#include "simhost/files/files.h"
#include "tests/explorer/selection_support.h"
#include "tests/support/programs.h"
#include "tests/support/temp_folder.h"

namespace {

using zoltest::CallRoutine;
using zoltest::Rows;

class ListClipboardTest : public zoltest::ContentListTest {
 protected:
  Status Table(const std::string& command) {
    MakeCurrent(command);
    return CallRoutine<routine::CopySelectionTable>(list_);
  }
  Status SelectedOnly(const std::string& command) {
    MakeCurrent(command);
    return CallRoutine<routine::CopySelectionRows>(list_);
  }
  // The clipboard's text as a reader outside the system reads it ("csv" or "html").
  Rows ReadBack(const char* mode) {
    zoltest::TempFolder dir;
    std::string text;
    for (const std::string& line : Clipboard()) text += line + "\n";
    const std::string file = dir.File("clip.txt", text);
    const zoltest::ProgramRun run = zoltest::RunProgram({"python3", ZOL_READ_CLIPBOARD, mode, file});
    EXPECT_EQ(run.error, "");
    EXPECT_EQ(run.status, 0) << run.out;
    const std::string& out = run.out;
    Rows rows;
    size_t at = 0;
    while (at < out.size()) {
      const size_t end = out.find('\n', at);
      std::vector<std::string> row;
      std::string line = out.substr(at, end - at), hex;
      line += ' ';
      for (char c : line) {
        if (c != ' ') {
          hex += c;
          continue;
        }
        std::string cell;
        if (hex != "-")
          for (size_t i = 0; i + 1 < hex.size(); i += 2) cell += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
        row.push_back(cell);
        hex.clear();
      }
      rows.push_back(row);
      at = end == std::string::npos ? out.size() : end + 1;
    }
    return rows;
  }
};

TEST_F(ListClipboardTest, CsvOfATwoColumnListIsTheTitlesThenTheRow) {
  MakeList({"Name", "Type  "}, {{"Sales", "DATA"}});
  EXPECT_EQ(Table("DMCOPYLSV"), 0);
  EXPECT_EQ(Clipboard(), (std::vector<std::string>{"\"Name\", \"Type\",", "\"Sales\", \"DATA\","}));
}

TEST_F(ListClipboardTest, CsvReadsBackAsTheCellsWhateverTheyHold) {
  const Rows rows = {{"plain", "with \"quotes\"", "a,b"}, {"  lead", "trail", ""}, {"x'y;z", "<&>", "\"\""}};
  MakeList({"One", "Two", "Three"}, rows);
  EXPECT_EQ(Table("DMCOPYLSV FORMAT=CSV"), 0);
  Rows expected = {{"One", "Two", "Three"}};
  expected.insert(expected.end(), rows.begin(), rows.end());
  EXPECT_EQ(ReadBack("csv"), expected);
}

TEST_F(ListClipboardTest, HtmlIsFourLinesThatReadBackAsTheCells) {
  MakeList({"Name", "Note"}, {{"a<b", "x & \"y\""}});
  EXPECT_EQ(Table("DMCOPYLSV FORMAT=html"), 0);
  EXPECT_EQ(Clipboard(), (std::vector<std::string>{"<table border=1>", "<tr><th>Name</th> <th>Note</th>",
                                                   "</tr><tr><td>a&lt;b</td> <td>x &amp; &quot;y&quot;</td>",
                                                   "</tr></table>"}));
  EXPECT_EQ(ReadBack("html"), (Rows{{"Name", "Note"}, {"a<b", "x & \"y\""}}));
}

TEST_F(ListClipboardTest, OptionsChooseTheShapeOrAreRefused) {
  MakeList({"A", "B"}, {{"1", "2"}, {"3", "4"}});
  SelectRows({2});
  struct Case {
    const char* command;
    bool table;
    Status answer;
    std::vector<std::string> lines;
  } cases[] = {
      {"DMCOPYLSV PRE=x", true, 0, {"x", "A, B,", "1, 2,", "3, 4,", ""}},
      {"COPYSELS FORMAT=HTML", false, 0, {"<table border=1>", "</tr><tr><td>3</td> <td>4</td>", "</tr></table>"}},
      {"COPYSELS TD='[%*s]' NL=';' PRE='<' POST='>'", false, 0, {"<", "[3] [4] ;", ">"}},
      {"DMCOPYLSV FORMAT=XML", true, StatusFailed, {}},
      {"DMCOPYLSV FORMAT=XML PRE=x", true, 0, {"x", "A, B,", "1, 2,", "3, 4,", ""}},  // the last option wins
      {"DMCOPYLSV PRE=x FORMAT=XML", true, StatusFailed, {}},
      {"DMCOPYLSV COLOR=RED", true, StatusFailed, {}},
      {"DMCOPYLSV PRE", true, StatusFailed, {}},
      {"DMCOPYLSV TD='%*s %*s'", true, StatusFailed, {}},
      {"DMCOPYLSV TH='%s'", true, StatusFailed, {}},
      {"DMCOPYLSV TD='%d'", true, StatusFailed, {}},
      {"DMCOPYLSV NL='%*s'", true, StatusFailed, {}},
  };
  for (const Case& c : cases) {
    host().area<sim::Clipboard>().RefuseOpen(0);
    const size_t opens = Transcript("clipboard").size();
    EXPECT_EQ(c.table ? Table(c.command) : SelectedOnly(c.command), c.answer) << c.command;
    if (c.answer == 0) {
      EXPECT_EQ(Clipboard(), c.lines) << c.command;
    } else {
      EXPECT_EQ(Transcript("clipboard").size(), opens) << c.command;  // nothing written
      EXPECT_TRUE(host().TranscriptHas("message", "The copy options are not valid")) << c.command;
    }
  }
}

TEST_F(ListClipboardTest, NoSelectedRowWritesOnlyTheStartAndEnd) {
  MakeList({"A"}, {{"1"}});
  EXPECT_EQ(SelectedOnly("COPYSELS FORMAT=HTML"), 0);
  EXPECT_EQ(Clipboard(), (std::vector<std::string>{"<table border=1>", "</tr></table>"}));
  EXPECT_EQ(SelectedOnly("COPYSELS"), 0);
  EXPECT_TRUE(Clipboard().empty());
}

TEST_F(ListClipboardTest, ARefusedOpenAnswersItsStatusAndWritesNothing) {
  MakeList({"A"}, {{"1"}});
  host().area<sim::Clipboard>().RefuseOpen(StatusFailed);
  EXPECT_EQ(Table("DMCOPYLSV"), StatusFailed);
  EXPECT_TRUE(Clipboard().empty());
}

TEST_F(ListClipboardTest, LinesAreBoundedByTheQuoteFormatsLongestOutput) {
  // $QUOTE writes at most 12 bytes: lines hold 11, a cell that would not fit ends its line.
  host().area<sim::Files>().SetQuoteMaxOutput(12);
  MakeList({"A", "B"}, {{"abc", "d"}, {"abcdefgh", "x"}, {"", ""}});
  EXPECT_EQ(Table("DMCOPYLSV"), 0);
  EXPECT_EQ(Clipboard(), (std::vector<std::string>{"\"A\", \"B\",", "\"abc\",", "", "\"\", \"\","}));
}

}  // namespace
