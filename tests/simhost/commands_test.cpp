#include <cstring>
#include <string>

#include "simhost/commands/tokenizer.h"
#include "simhost/library/libraries.h"
#include "tests/support/temp_folder.h"
#include "simhost/windows/frames.h"
#include "module/host_calls.h"
#include "tests/support/host_test.h"

namespace {

using zoltest::HostTest;
using CommandsTest = HostTest;

std::string Tokens(std::string_view command) {
  std::string out;
  for (const sim::Token& t : sim::Tokenize(command)) {
    if (!out.empty()) out += " ";
    switch (t.kind) {
      case sim::TokenName: out += "N(" + t.text + ")"; break;
      case sim::TokenString: out += "S(" + t.text + ")"; break;
      case sim::TokenEquals: out += "="; break;
      case sim::TokenPeriod: out += "."; break;
      case sim::TokenEndOfCommand: out += ";"; break;
      default: out += "?(" + t.text + ")"; break;
    }
  }
  return out;
}

TEST(Tokenizer, Tokens) {
  const std::pair<const char*, const char*> cases[] = {
      {"X 'a;b'", "N(X) S(a;b) ;"},
      {"PASTESELS DIRDEST='it''s'", "N(PASTESELS) N(DIRDEST) = S(it's) ;"},
      {"CAT=ZOLHELP.SALES", "N(CAT) = N(ZOLHELP) . N(SALES) ;"},
      {"SELECT \"say \"\"hi\"\"\" COL=2", "N(SELECT) S(say \"hi\") N(COL) = N(2) ;"},
      {"open 'never closed", "N(open) S(never closed) ;"},
      {"SELECT 'my-file'* abc*", "N(SELECT) N('my-file'*) N(abc*) ;"},
      {"X='a'.'b'", "N(X) = S(a) . S(b) ;"},
      {"  ", ";"},
  };
  for (auto [in, want] : cases) EXPECT_EQ(Tokens(in), want) << in;
}

// A blank before a token begins a new word, as the host's own words read them.
TEST(Tokenizer, TokensKnowTheBlankBeforeThem) {
  std::string marks;
  for (const sim::Token& t : sim::Tokenize("A  B.'c d'.E F=G")) marks += t.spaced ? '_' : 'x';
  EXPECT_EQ(marks, "x_xxxx_xxx");
}

// DMPROPSHEET takes its object as one word: blanks inside a dotted name leave a second.
TEST_F(CommandsTest, ThePropertySheetCommandTakesOneWord) {
  const std::pair<const char*, const char*> cases[] = {
      {";DMPROPSHEET WORK    .CATS.E.FORMAT;", "DMPROPSHEET \"WORK\": names one object, and \".\" follows it"},
      {";DMPROPSHEET 'MY FILE ' X TYPE=FILEREF;", "DMPROPSHEET \"MY FILE\": names one object, and \"X\" follows it"},
  };
  for (auto [text, said] : cases) {
    host().ClearTranscript();
    HostSubmitCommand(text, static_cast<int32_t>(std::strlen(text)), 0, 0);
    HostRunCommands();
    EXPECT_TRUE(host().TranscriptHas("command", said)) << text;
  }
}

// SHOWTABLE, which OPENITEM submits for a table or a view, takes the member its command
// names whole, by its type where a table and a view share the name, and says what it
// found: this host has no table window to show it in.
TEST_F(CommandsTest, TheTableCommandNamesTheMemberItFinds) {
  zoltest::TempFolder folder;
  for (const char* file : {"sales.zoldat", "room.zoltab", "shade.zolview", "both.zoldat", "both.zolview", "cat.zolcat"})
    folder.File(file, std::string(file) == "cat.zolcat" ? R"({"entries": []})" : "1");
  ASSERT_NE(host().area<sim::Libraries>().Attach("SHOP", folder.Path(), {}), nullptr);
  const std::string shown = " is there; this host has no table window of its own to show it in";
  const std::pair<const char*, std::string> cases[] = {
      {";SHOWTABLE SHOP.SALES.DATA;", "SHOWTABLE \"SHOP.SALES.DATA\": DATA member SHOP.SALES" + shown},
      {";SHOWTABLE shop.'sales';", "SHOWTABLE \"shop.sales\": DATA member SHOP.SALES" + shown},
      {";SHOWTABLE SHOP.ROOM.DATA;", "SHOWTABLE \"SHOP.ROOM.DATA\": TABLE member SHOP.ROOM" + shown},
      {";SHOWTABLE SHOP.SHADE.VIEW;", "SHOWTABLE \"SHOP.SHADE.VIEW\": VIEW member SHOP.SHADE" + shown},
      {";SHOWTABLE SHOP.BOTH.VIEW;", "SHOWTABLE \"SHOP.BOTH.VIEW\": VIEW member SHOP.BOTH" + shown},
      {";SHOWTABLE SHOP.BOTH;", "SHOWTABLE \"SHOP.BOTH\": names the DATA and the VIEW member BOTH: its type tells which"},
      {";SHOWTABLE SHOP.SHADE.DATA;", "SHOWTABLE \"SHOP.SHADE.DATA\": names no table or view of SHOP"},
      {";SHOWTABLE SHOP.CAT;", "SHOWTABLE \"SHOP.CAT\": names no table or view of SHOP"},
      {";SHOWTABLE NOPE.SALES;", "SHOWTABLE \"NOPE.SALES\": no library NOPE is assigned"},
      {";SHOWTABLE SHOP;", "SHOWTABLE \"SHOP\": names no member: libref.member or libref.member.type"},
      {";SHOWTABLE SHOP.SALES X;", "SHOWTABLE \"SHOP.SALES\": names one member, and \"X\" follows it"},
      {";SHOWTABLE SHOP.FRESH NEW;",
       "SHOWTABLE \"SHOP.FRESH\": this host has no table window of its own to make the new table in"},
  };
  for (const auto& [text, said] : cases) {
    host().ClearTranscript();
    HostSubmitCommand(text, static_cast<int32_t>(std::strlen(text)), 0, 0);
    HostRunCommands();
    EXPECT_TRUE(host().TranscriptHas("command", said)) << text;
  }
}

TEST(Tokenizer, CommandsEndAtSemicolonsOutsideQuotes) {
  EXPECT_EQ(sim::CommandEnd("X 'a;b';Y"), 7u);
  EXPECT_EQ(sim::CommandEnd("X \"a;''b\";"), 9u);
  EXPECT_EQ(sim::CommandEnd("X 'a;b"), std::string_view::npos);
  EXPECT_EQ(sim::CommandEnd("X 'it''s;' ;"), 11u);
  size_t resume = 0;
  EXPECT_EQ(sim::CommandEnd("X 'a'';b", &resume), std::string_view::npos);
  // A later scan starts at or before the quote that is still open (the one at 5).
  EXPECT_GE(resume, 2u);
  EXPECT_LE(resume, 5u);
}

TEST_F(CommandsTest, AQuotedSemicolonDoesNotSplitACommand) {
  const char text[] = ";X 'a;b';";
  HostSubmitCommand(text, static_cast<int32_t>(std::strlen(text)), 0, 0);
  HostRunCommands();
  EXPECT_EQ(Transcript("command"), std::vector<std::string>{"X 'a;b' (unknown to the host)"});
}

// A quote left open by one piece closes in a later one; the ';' inside it splits nothing.
TEST_F(CommandsTest, PiecesCutAsTheWholeText) {
  for (const char* piece : {" ;; ; ", "A 'x;", "y';B;", "C \"", "q;", "\"", ";D; ;;", "E 'it''", "s;'", " ;"})
    HostSubmitCommand(piece, static_cast<int32_t>(std::strlen(piece)), 0, 0);
  HostRunCommands();
  EXPECT_EQ(Transcript("command"), (std::vector<std::string>{"A 'x;y' (unknown to the host)", "B (unknown to the host)",
                                                             "C \"q;\" (unknown to the host)",
                                                             "D (unknown to the host)",
                                                             "E 'it''s;' (unknown to the host)"}));
}

TEST_F(CommandsTest, TheWaitingLoopWalksTheCommandTokenByToken) {
  HostFrame* frame = nullptr;
  HostFrameCreate(zolzu2::Session(), &frame, FrameCreateModal, "Walk", 0);
  // Submitted in pieces, as a formatted command is: the stream is cut at ';'.
  HostSubmitCommand(";", 1, 0, 0);
  HostSubmitCommand("X 'a;b' K=", 10, 0, 0);
  HostSubmitCommand("v;end;", 6, 0, 0);
  HostRunCommands();
  ASSERT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);
  CommandRecord* t = HostCurrentCommandToken();
  EXPECT_EQ(t->number, 0);
  EXPECT_EQ(std::string(t->text, t->length), "X");
  t = HostNextCommandToken();
  EXPECT_EQ(t->kind, sim::TokenString);
  EXPECT_EQ(std::string(t->text, t->length), "a;b");
  HostNextCommandToken();
  EXPECT_EQ(HostNextCommandToken()->kind, sim::TokenEquals);
  EXPECT_EQ(std::string(HostNextCommandToken()->text), "v");
  EXPECT_EQ(HostNextCommandToken()->kind, sim::TokenEndOfCommand);
  EXPECT_EQ(HostNextCommandToken()->kind, sim::TokenEndOfInput);
  EXPECT_EQ(HostNextCommandToken()->kind, sim::TokenEndOfInput);

  ASSERT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);
  EXPECT_EQ(HostCurrentCommandToken()->number, CommandEnd);
  HostEndCommand();
  EXPECT_EQ(HostCurrentCommandToken()->kind, sim::TokenEndOfInput);
  EXPECT_EQ(HostCurrentCommandToken()->number, CommandEnd);
  HostFrameDestroy(frame);
  // The wait after the last command closes: the script is empty.
  EXPECT_EQ(Transcript("command"),
            (std::vector<std::string>{"X 'a;b' K=v (to \"Walk\")", zoltest::CommandLine("end", CommandEnd)}));
}

TEST_F(CommandsTest, AWordTheWaitingLoopPassesOverIsSaidToHaveDoneNothing) {
  HostFrame* frame = nullptr;
  HostFrameCreate(zolzu2::Session(), &frame, FrameCreateModal, "Dialog", 0);
  // A dialog's loop reads only the number: the word it passed over did nothing.  One the
  // loop reads past (or upper-cases, or ends) was taken.
  HostSubmitCommand(";BOGUS;WALKED;end;", 18, 0, 0);
  ASSERT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);
  EXPECT_EQ(HostCurrentCommandToken()->number, 0);
  ASSERT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);
  HostNextCommandToken();
  ASSERT_EQ(HostFrameWaitEvent(frame), FrameEventCommand);
  HostFrameDestroy(frame);
  EXPECT_EQ(Transcript("command"),
            (std::vector<std::string>{"BOGUS (to \"Dialog\")", "\"Dialog\" takes no word BOGUS: nothing was done",
                                      "WALKED (to \"Dialog\")", zoltest::CommandLine("end", CommandEnd)}));
}

TEST_F(CommandsTest, HostCommandNumbers) {
  const std::pair<const char*, int32_t> cases[] = {
      {";END;", CommandEnd}, {";SAVE;", CommandSave}, {";CANCEL;", CommandCancel}, {"cancel", CommandCancel},
      {";END REGEDIT;", CommandEnd}, {";ENDX;", 0}, {";'END';", 0},
  };
  HostFrame* frame = nullptr;
  HostFrameCreate(zolzu2::Session(), &frame, FrameCreateModal, "Numbers", 0);
  for (auto [text, number] : cases) {
    HostSubmitCommand(text, static_cast<int32_t>(std::strlen(text)), 0, 0);
    ASSERT_EQ(HostFrameWaitEvent(frame), FrameEventCommand) << text;
    EXPECT_EQ(HostCurrentCommandToken()->number, number) << text;
  }
  HostFrameDestroy(frame);
}

TEST_F(CommandsTest, QueuedCommandsWaitForTheHostsLoop) {
  // Queued and not run, with no window: it stays queued, and teardown would report it.
  const char text[] = ";DMPROPSHEET 'a b' TYPE=LIBRARY;";
  HostSubmitCommand(text, static_cast<int32_t>(std::strlen(text)), 0, 0);
  auto problems = host().Accounting();
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0], "command never run: DMPROPSHEET 'a b' TYPE=LIBRARY");
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"DMPROPSHEET 'a b' TYPE=LIBRARY"});
  // Run with no window open: the host runs it itself (its New Library dialog, cancelled).
  Steps("press \"Cancel\"");
  HostSubmitCommand(";LIBASSIGN;", 11, 0, 0);
  HostRunCommands();
  EXPECT_EQ(Transcript("command"), (std::vector<std::string>{"LIBASSIGN (3105)", "CANCEL (3030)"}));
  // A text that ends at a NUL is cut there.
  HostSubmitCommand("A;\0B;", 5, 0, 0);
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"A"});
}

TEST_F(CommandsTest, OnlyAFrameWithALoopKeepsCommandsWaiting) {
  auto& frames = host().area<sim::Frames>();
  sim::SimFrame* own = frames.Create("Runner's own");
  own->loopless = true;
  // With only a frame that no loop waits in, the host runs what is submitted at once.
  HostSubmitCommand(";NOSUCHWORD;", 12, 0, 0);
  HostRunCommands();
  EXPECT_TRUE(TakeQueuedCommands().empty());
  // A frame whose loop takes commands keeps them for that loop.
  HostFrame* looped = nullptr;
  HostFrameCreate(zolzu2::Session(), &looped, FrameCreateModal, "Looped", 0);
  HostSubmitCommand(";NOSUCHWORD;", 12, 0, 0);
  HostRunCommands();
  EXPECT_EQ(TakeQueuedCommands(), std::vector<std::string>{"NOSUCHWORD"});
  HostFrameDestroy(looped);
  frames.Destroy(*own);
}

}  // namespace
