/*
 * Runs the two list copy routines against a simulated clipboard and checks the exact lines they
 * write, or that a refused copy writes none. A test builds a list, makes a command current and
 * calls a routine, which takes its options from that command. Clipboard() gives the lines for
 * direct comparison, while ReadBack passes them through a Python reader to show that quoting and
 * escaping can be undone. Refusals are checked by status and, for bad options or overlong lines,
 * by the message.
 */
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
  // Copies the titles and every row, whatever is selected. The routine is handed only the list, so
  // the command must be made current first for its options to be seen.
  Status Table(const std::string& command) {
    MakeCurrent(command);
    return CallRoutine<routine::CopySelectionTable>(list_);
  }
  // Copies the selected rows without titles. With row 2 of two selected, the HTML form holds the
  // cells 3 and 4 and no th cells.
  Status SelectedOnly(const std::string& command) {
    MakeCurrent(command);
    return CallRoutine<routine::CopySelectionRows>(list_);
  }
  // The clipboard's text as a reader outside the system reads it ("csv" or "html").
  Rows ReadBack(const char* mode) {
    // The lines go to a temporary file, and the Python program prints one line per row with its
    // cells in hex, separated by blanks. Hex keeps blanks, commas and quotes inside a cell from
    // being taken for separators.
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
      // A cell is closed when a blank is met, so the added blank closes the last one too.
      line += ' ';
      for (char c : line) {
        if (c != ' ') {
          hex += c;
          continue;
        }
        std::string cell;
        // A lone "-" stands for an empty cell. Otherwise two hex digits make one byte, so "612c"
        // becomes "a,".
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
  // The trailing blanks of the second title are not copied: "Type  " is written as "Type". A comma
  // follows each cell, the last one included.
  MakeList({"Name", "Type  "}, {{"Sales", "DATA"}});
  EXPECT_EQ(Table("DMCOPYLSV"), 0);
  EXPECT_EQ(Clipboard(), (std::vector<std::string>{"\"Name\", \"Type\",", "\"Sales\", \"DATA\","}));
}

TEST_F(ListClipboardTest, CsvReadsBackAsTheCellsWhateverTheyHold) {
  // The cells hold what could upset a CSV reader: quotes, a comma, leading blanks, an empty cell
  // and a cell made only of two quotes.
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
  // Row 2 is selected for all the cases, which shows that the table copy ignores the selection.
  // Giving PRE= or TD= leaves the named formats for a user format: its start and end lines are
  // written even when empty, and NL= text follows the last cell after a blank, as in "[3] [4] ;".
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
    // Counted before the call, so an unchanged count afterwards shows that a refused command did
    // not reach the clipboard.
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
  // The default format has no start or end text, so without a selected row nothing at all is
  // written, unlike HTML above.
  EXPECT_EQ(SelectedOnly("COPYSELS"), 0);
  EXPECT_TRUE(Clipboard().empty());
}

TEST_F(ListClipboardTest, ARefusedOpenAnswersItsStatusAndWritesNothing) {
  MakeList({"A"}, {{"1"}});
  host().area<sim::Clipboard>().RefuseOpen(StatusFailed);
  EXPECT_EQ(Table("DMCOPYLSV"), StatusFailed);
  EXPECT_TRUE(Clipboard().empty());
}

// Cells are copied whole however long: a path past 1,024 characters, a name whose escapes
// pass 1,024 bytes, and the cells after them.
TEST_F(ListClipboardTest, LongCellsAreCopiedWholeInEveryFormat) {
  // The path has 2,014 characters. The name has 303, but each & grows to five bytes and each angle
  // bracket to four in HTML, which makes 1,509.
  const std::string path = "/data/" + std::string(2000, 'p') + "/\"q\".txt";
  const std::string name = std::string(300, '&') + "<x>";
  const Rows rows = {{"short", "/a", "2024-01-02"}, {name, path, "2024-03-04"}, {"after", "/b", "2024-05-06"}};
  MakeList({"Name", "Path", "Date"}, rows);
  Rows expected = {{"Name", "Path", "Date"}};
  expected.insert(expected.end(), rows.begin(), rows.end());
  for (const char* mode : {"csv", "html"}) {
    EXPECT_EQ(Table(std::string("DMCOPYLSV FORMAT=") + mode), 0) << mode;
    EXPECT_EQ(ReadBack(mode), expected) << mode;
  }
  // TD= alone selects the user format, so an empty start line and an empty end line surround the
  // one selected row.
  MakeCurrent("COPYSELS TD='%*s|'");
  SelectRows({2});
  EXPECT_EQ(CallRoutine<routine::CopySelectionRows>(list_), 0);
  EXPECT_EQ(Clipboard(), (std::vector<std::string>{"", name + "| " + path + "| 2024-03-04|", ""}));
}

// A line is as long as the clipboard takes ($QUOTE's longest output less one): a row that
// fits to the byte is copied; one that does not refuses the copy, naming the row, and
// nothing of it is written.  So do the titles, PRE= and POST=, and the user's formats.
TEST_F(ListClipboardTest, ARowLongerThanAClipboardLineRefusesTheCopy) {
  // Twelve less one leaves 11 bytes a line. The quoted row abc, d takes 6 + 1 + 4 = 11 and fits;
  // abcdefghij in quotes with its comma takes 13 and does not. With NL='!!', abcdefgh takes 8 + 1
  // + 2 = 11, and one more letter is too many. The HTML start line alone has 16.
  host().area<sim::Files>().SetQuoteMaxOutput(12);
  struct Case {
    std::vector<std::string> titles;
    Rows rows;
    std::string command;
    std::vector<std::string> lines;  // none: refused
    const char* why;
  } cases[] = {
      {{"A", "B"}, {{"abc", "d"}, {"", ""}}, "DMCOPYLSV", {"\"A\", \"B\",", "\"abc\", \"d\",", "\"\", \"\","}, ""},
      {{"A", "B"}, {{"abc", "d"}, {"abcdefgh", "x"}}, "DMCOPYLSV", {}, "row 2 does not fit in a clipboard line of 11 bytes"},
      {{"A"}, {{"abcdefghij"}}, "DMCOPYLSV", {}, "row 1 does not fit"},
      {{"A"}, {{"a<b"}}, "DMCOPYLSV FORMAT=HTML", {}, "the text before or after its rows does not fit"},
      {{"Long title"}, {{"a"}}, "DMCOPYLSV", {}, "its column titles do not fit"},
      {{"A"}, {{"a"}}, "DMCOPYLSV PRE='twelve bytes'", {}, "the text before or after its rows does not fit"},
      {{"A"}, {{"abcdefghij"}}, "DMCOPYLSV TD='%*s,'", {"", "A,", "abcdefghij,", ""}, ""},
      {{"A"}, {{"abcdefghijk"}}, "DMCOPYLSV TD='%*s,'", {}, "row 1 does not fit"},
      {{"A"}, {{"abcdefgh"}}, "DMCOPYLSV TD='%*s' NL='!!'", {"", "A, !!", "abcdefgh !!", ""}, ""},
      {{"A"}, {{"abcdefghi"}}, "DMCOPYLSV TD='%*s' NL='!!'", {}, "row 1 does not fit"},
  };
  for (const Case& c : cases) {
    // Titles and rows differ from case to case, so each one gets a new list and the last one is
    // destroyed first.
    if (list_ != nullptr) ControlDestroy(list_);
    MakeList(c.titles, c.rows);
    // Without this, a refusal message left by an earlier case could satisfy the check below.
    host().ClearTranscript();
    const Status answer = Table(c.command);
    if (!c.lines.empty()) {
      EXPECT_EQ(answer, 0) << c.command;
      EXPECT_EQ(Clipboard(), c.lines) << c.command;
      continue;
    }
    EXPECT_EQ(answer, StatusFailed) << c.command << " " << c.why;
    EXPECT_TRUE(Clipboard().empty()) << c.command << " " << c.why;
    EXPECT_TRUE(host().TranscriptHas("message", std::string("The list was not copied: ") + c.why))
        << c.command << " " << c.why;
  }
}

}  // namespace
