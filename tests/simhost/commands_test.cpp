#include <sys/stat.h>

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

// The words that open or print what the host's menus name take it whole: an entry by
// library, catalog, name and type, a member by library, name and type (DATA and TABLE one
// kind, names that differ only in case told apart where the library keeps case), a file
// by its path as quoted, never split at its dots.  Each says in one line what it found
// and what this host lacks to show it, or why it found nothing.
TEST_F(CommandsTest, TheOpenAndPrintWordsNameWhatTheyFindWhole) {
  zoltest::TempFolder shop, mixed, files;
  shop.File("sales.zoldat", "1");
  shop.File("room.zoltab", "1");
  shop.File("cat.zolcat", R"({"entries": [{"name": "INTRO", "type": "SOURCE", "lines": ["say"]}]})");
  for (const char* file : {"Notes.zolcat", "NOTES.zolcat"}) mixed.File(file, R"({"entries": []})");
  for (const char* file : {"Sales.zoldat", "SALES.zoldat"}) mixed.File(file, "1");
  ASSERT_NE(host().area<sim::Libraries>().Attach("SHOP", shop.Path(), {}), nullptr);
  sim::LibraryTraits keepsCase;
  keepsCase.keepsCase = true;
  ASSERT_NE(host().area<sim::Libraries>().Attach("MIXED", mixed.Path(), keepsCase), nullptr);
  const std::string text = files.File("it's a.b.txt", "x"), folder = files.Folder("sub");
  const std::string missing = files / "gone.txt", link = files.Link("link.txt", text);
  ASSERT_EQ(mkfifo((files / "pipe").c_str(), 0600), 0);
  // The path as the host's menus insert it inside their quotes.
  auto in = [](const std::string& path) {
    std::string doubled;
    for (char c : path) doubled += c == '\'' ? "''" : std::string(1, c);
    return "'" + doubled + "'";
  };
  const std::string editor = "this host has no editor of its own to open it in";
  const std::pair<std::string, std::string> cases[] = {
      {"JOTTER SHOP.CAT.INTRO.SOURCE", "JOTTER \"SHOP.CAT.INTRO.SOURCE\": SOURCE entry SHOP.CAT.INTRO is there; " + editor},
      {"JOTTER shop.'cat'.intro.source", "JOTTER \"shop.cat.intro.source\": SOURCE entry SHOP.CAT.INTRO is there"},
      {"JOTTER SHOP.CAT.INTRO.HELP", "JOTTER \"SHOP.CAT.INTRO.HELP\": names no HELP entry INTRO of SHOP.CAT"},
      {"JOTTER SHOP.CAT.HELP",
       "JOTTER \"SHOP.CAT.HELP\": CATALOG member SHOP.CAT is there; this host has no editor of its own to write its new HELP "
       "entry in"},
      {"JOTTER SHOP.SALES.HELP", "JOTTER \"SHOP.SALES.HELP\": names no catalog of SHOP"},
      {"JOTTER NOPE.CAT.HELP", "JOTTER \"NOPE.CAT.HELP\": no library NOPE is assigned"},
      {"JOTTER MIXED.Notes.X.SOURCE", "JOTTER \"MIXED.Notes.X.SOURCE\": names no SOURCE entry X of MIXED.Notes"},
      {"JOTTER MIXED.notes.HELP", "JOTTER \"MIXED.notes.HELP\": names the CATALOG members "},
      {"JOTTER 'SHOP.CAT.INTRO.SOURCE'", "JOTTER \"SHOP.CAT.INTRO.SOURCE\": names no entry or file: "},
      {"JOTTER FILE=" + in(text) + " VIEWONLY",
       "JOTTER \"" + text + "\": file " + text + " is there; this host has no editor of its own to show it in"},
      {"JOTTER FILE=" + in(text), "JOTTER \"" + text + "\": file " + text + " is there; " + editor},
      {"JOTTER FILE=" + in(text) + " VIEWONLY X", "names one entry or file, and \"X\" follows it"},
      {"JOTTER FILE=" + in(folder), "JOTTER \"" + folder + "\": " + folder + " is a folder, not a file"},
      {"JOTTER FILE=" + in(files / "pipe"), ": " + files / "pipe" + " is no regular file"},
      {"JOTTER FILE=" + in(link), ": " + link + " is no regular file"},
      {"JOTTER FILE=" + in(missing), ": names no file: nothing is at " + missing},
      {"PERUSE URL=" + in(text), "PERUSE \"" + text + "\": file " + text +
                                     " is there; this host has no browser of its own to show it in"},
      {"PERUSE " + in(text), "PERUSE \"" + text + "\": names no file: URL='path'"},
      {"SPLICE " + in(text), "SPLICE \"" + text + "\": file " + text +
                                 " is there; this host has no program editor of its own to include it in"},
      {"SPLICE SHOP.CAT.INTRO.SOURCE", "SPLICE \"SHOP.CAT.INTRO.SOURCE\": SOURCE entry SHOP.CAT.INTRO is there"},
      {"SPLICE FILE=" + in(text), ": names no file or entry: 'path' or libref.catalog.entry.type"},
      {"HARDCOPY DATA=SHOP.ROOM",
       "HARDCOPY \"SHOP.ROOM\": TABLE member SHOP.ROOM is there; this host has no printer of its own to print it on"},
      {"HARDCOPY DATA=SHOP.SALES", "HARDCOPY \"SHOP.SALES\": DATA member SHOP.SALES is there"},
      {"HARDCOPY DATA=SHOP.CAT", "HARDCOPY \"SHOP.CAT\": names no table of SHOP"},
      {"HARDCOPY DATA=MIXED.Sales", "HARDCOPY \"MIXED.Sales\": DATA member MIXED.Sales is there"},
      {"HARDCOPY DATA=MIXED.sales", "HARDCOPY \"MIXED.sales\": names the DATA members "},
      {"HARDCOPY FILE=" + in(text), "HARDCOPY \"" + text + "\": file " + text + " is there"},
      {"HARDCOPY SHOP.SALES", "HARDCOPY \"SHOP.SALES\": names no member or file: DATA=libref.member or FILE='path'"},
  };
  for (const auto& [command, said] : cases) {
    host().ClearTranscript();
    const std::string submitted = ";" + command + ";";
    HostSubmitCommand(submitted.c_str(), static_cast<int32_t>(submitted.size()), 0, 0);
    HostRunCommands();
    EXPECT_TRUE(host().TranscriptHas("command", said)) << command;
    EXPECT_EQ(Transcript("command").size(), 2u) << command;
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
