/*
 * Checks the routines that build message boxes by comparing the box the simulated host drew with
 * the whole expected text. Tests script answers with Steps or leave a box unscripted, and read the
 * latest drawing back through Box. Prologue counts show which service a routine called before the
 * box, and the live blocks of the session's pool show whether a catalog box gave its memory back.
 */
#include <string>
#include <vector>

#include "module/host_calls.h"
#include "tests/support/host_test.h"

namespace {

using zoltest::CallRoutine;

constexpr Status kLongError = static_cast<Status>(0x80001234u);
// The message set these tests fill: lines from 1, a question at 7, titles at 100 and 200. Number
// 99 stays unset and serves as the missing title.
constexpr int32_t kBoxSet = 900;

class MessageBoxTest : public zoltest::HostTest {
 protected:
  // The box as the host drew it: title, icon, buttons and lines.
  std::string Box() {
    std::vector<std::string> boxes = Transcript("box");
    // The drawing of the latest box is the entry before the last, so the index needs at least two
    // entries; an empty transcript gives an empty text.
    return boxes.empty() ? "" : boxes[boxes.size() - 2];
  }
  int64_t SessionBlocks() { return host().pools().LiveBlocks(host().Session()->owner.pool); }
  // Catalog texts kBoxSet/1..n ("line 1", ...) and the title kBoxSet/100.
  void CatalogLines(int n) {
    for (int i = 1; i <= n; ++i) host().messages().Set(kBoxSet, i, "line " + std::to_string(i));
    host().messages().Set(kBoxSet, 100, "Catalog title");
  }
};

TEST_F(MessageBoxTest, LongStatusTextsSplitAtTheFirstBlankFromColumn55) {
  ExpectUnscripted(sim::UnscriptedBox);
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  const std::string a60(60, 'a');
  // 61 characters, but the one blank is at 54, before the search starts at 55, so the text stays
  // one line.
  std::string blankAt54 = std::string(54, 'b') + " " + std::string(6, 'c');
  // Blanks at 40 and 70 in 100 characters: the first lies before 55, so the split is at 70, and
  // that blank is dropped.
  std::string blanksAt40And70 = std::string(40, 'd') + " " + std::string(29, 'e') + " " + std::string(29, 'f');
  std::string blankLast = std::string(70, 'g') + " ";
  // The blank at 57 lies in the searched range, but a text of 60 characters is short enough to
  // stay whole.
  std::string blankAt57Of60 = std::string(57, 'i') + " " + std::string(2, 'j');
  const Case cases[] = {
      {a60, {a60}},
      {blankAt57Of60, {blankAt57Of60}},
      {blankAt54, {blankAt54}},
      {blanksAt40And70, {blanksAt40And70.substr(0, 70), std::string(29, 'f')}},
      {blankLast, {std::string(70, 'g'), ""}},
      {std::string(1500, 'h'), {std::string(1023, 'h')}},
  };
  for (const Case& c : cases) {
    host().messages().SetStatusText(static_cast<uint32_t>(kLongError), c.text);
    EXPECT_EQ(CallRoutine<routine::MessageBoxStatus>(nullptr, kLongError), 0);
    std::string expected = "\"Message\" stop OK:";
    for (const std::string& l : c.lines) expected += " \"" + l + "\"";
    EXPECT_EQ(Box(), expected) << c.text.size() << " characters";
  }
}

TEST_F(MessageBoxTest, StatusBoxesTakeTheirIconFromTheSignAndAnswerZero) {
  ExpectUnscripted(sim::UnscriptedBox);
  Steps("answer ok");
  EXPECT_EQ(CallRoutine<routine::MessageBoxStatus>(nullptr, StatusCancelled), 0);
  EXPECT_EQ(Box(), "\"Message\" exclamation OK: \"WARNING: The operation was cancelled.\"");
  EXPECT_EQ(CallRoutine<routine::MessageBoxStatus>(nullptr, StatusFailed), 0);
  EXPECT_EQ(Box(), "\"Message\" stop OK: \"ERROR: The operation failed.\"");
  EXPECT_EQ(host().CallCount("HostMessageBoxDisplayPrologue"), 2);
  EXPECT_EQ(host().CallCount("HostMessageBoxPrologue"), 2);

  // The display can ask for the second prologue alone.
  host().area<sim::Frames>().display().flags |= DisplayNoBoxPrologue;
  // The counts run on from the two boxes above: only the second prologue goes up.
  CallRoutine<routine::MessageBoxStatus>(nullptr, StatusFailed);
  EXPECT_EQ(host().CallCount("HostMessageBoxDisplayPrologue"), 2);
  EXPECT_EQ(host().CallCount("HostMessageBoxPrologue"), 3);
}

TEST_F(MessageBoxTest, StatusTextQuestionsAskYesOrNo) {
  ExpectUnscripted(sim::UnscriptedBox);
  host().messages().Set(kBoxSet, 7, "Delete it anyway?");
  Steps("\"Explorer\": answer yes\nanswer no");
  // Style 0 leaves the choice to the routine: Yes/No, with the icon the status calls for, and a
  // blank line before the question.
  EXPECT_EQ(CallRoutine<routine::MessageBoxStatusText>(nullptr, StatusFailed, kBoxSet, 7, 0), AnswerYes);
  EXPECT_EQ(Box(), "\"Explorer\" stop Yes/No: \"ERROR: The operation failed.\" \" \" \"Delete it anyway?\"");
  EXPECT_EQ(CallRoutine<routine::MessageBoxStatusText>(nullptr, StatusCancelled, kBoxSet, 7, 0), AnswerNo);
  EXPECT_EQ(Box(), "\"Explorer\" exclamation Yes/No: \"WARNING: The operation was cancelled.\" \" \" \"Delete it anyway?\"");
  // A caller's style holds; a long status text gives the question a fourth line.
  host().messages().SetStatusText(static_cast<uint32_t>(kLongError), std::string(60, 'x') + " y");
  CallRoutine<routine::MessageBoxStatusText>(nullptr, kLongError, kBoxSet, 7, BoxIconQuestion | BoxYesNoCancel);
  EXPECT_EQ(Box(), "\"Explorer\" question Yes/No/Cancel: \"" + std::string(60, 'x') +
                       "\" \"y\" \" \" \"Delete it anyway?\"");
}

TEST_F(MessageBoxTest, CatalogBoxesShowUpTo25Lines) {
  ExpectUnscripted(sim::UnscriptedBox);
  CatalogLines(26);
  Steps("answer cancel");
  EXPECT_EQ(CallRoutine<routine::MessageBoxCatalog>(nullptr, kBoxSet, 1, 25, 100, BoxIconStop | BoxOkCancel), AnswerCancel);
  std::string expected = "\"Catalog title\" stop OK/Cancel:";
  for (int i = 1; i <= 25; ++i) expected += " \"line " + std::to_string(i) + "\"";
  EXPECT_EQ(Box(), expected);

  host().ClearTranscript();
  EXPECT_EQ(CallRoutine<routine::MessageBoxCatalog>(nullptr, kBoxSet, 1, 26, 100, 0), -1);
  EXPECT_EQ(CallRoutine<routine::MessageBoxCatalog>(nullptr, kBoxSet, 1, -1, 100, 0), -1);
  // This one is from the 25-line box: a refused count ends the call before the prologue.
  EXPECT_EQ(host().CallCount("HostMessageBoxPrologue"), 1);
  EXPECT_TRUE(Transcript("box").empty());

  // No lines: the title alone.
  EXPECT_EQ(CallRoutine<routine::MessageBoxCatalog>(nullptr, kBoxSet, 1, 0, 100, 0), AnswerOk);
  EXPECT_EQ(Box(), "\"Catalog title\" OK:");
  EXPECT_EQ(SessionBlocks(), 0);
}

TEST_F(MessageBoxTest, CatalogBoxesThatCannotBeMadeShowNothingAndKeepNothing) {
  ExpectUnscripted(sim::UnscriptedBox);
  CatalogLines(3);
  host().messages().Set(kBoxSet, 200, std::string(250, 't'));
  // The missing title, a missing third line, the pool running out at the third line.
  EXPECT_EQ(CallRoutine<routine::MessageBoxCatalog>(nullptr, kBoxSet, 1, 3, 99, 0), -1);
  // Starting at 2, three lines need 2, 3 and 4, and 4 was not set.
  EXPECT_EQ(CallRoutine<routine::MessageBoxCatalog>(nullptr, kBoxSet, 2, 3, 100, 0), -1);
  // Two allocations succeed and the third fails; the blocks already taken must go back, which the
  // count of 0 below checks.
  host().pools().FailAfter(host().Session()->owner.pool, 2);
  EXPECT_EQ(CallRoutine<routine::MessageBoxCatalog>(nullptr, kBoxSet, 1, 3, 100, 0), -1);
  host().pools().FailAfter(host().Session()->owner.pool, -1);
  EXPECT_TRUE(Transcript("box").empty());
  EXPECT_EQ(SessionBlocks(), 0);

  // A title longer than its 200-byte buffer is cut.
  CallRoutine<routine::MessageBoxCatalog>(nullptr, kBoxSet, 1, 1, 200, 0);
  // 200 of the 250 characters appear, so no byte of the buffer goes to a terminator.
  EXPECT_EQ(Box(), "\"" + std::string(200, 't') + "\" OK: \"line 1\"");
}

TEST_F(MessageBoxTest, TextBoxesTakeTheCallersTextStyleAndTitle) {
  ExpectUnscripted(sim::UnscriptedBox);
  Steps("\"Saving\": answer no");
  EXPECT_EQ(CallRoutine<routine::MessageBoxText>(nullptr, "Replace it?", BoxIconQuestion | BoxYesNo, "Saving"), AnswerNo);
  EXPECT_EQ(Box(), "\"Saving\" question Yes/No: \"Replace it?\"");
  EXPECT_EQ(CallRoutine<routine::MessageBoxText>(nullptr, nullptr, 0, nullptr), AnswerOk);
  EXPECT_EQ(Box(), "\"\" OK: \"\"");
  // Unlike the status and catalog boxes, a text box does not call this prologue.
  EXPECT_EQ(host().CallCount("HostMessageBoxPrologue"), 0);
}

}  // namespace
