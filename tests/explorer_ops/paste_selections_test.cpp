// PASTESELS and DUPSELS: what COPYSELS kept goes where the command or the node says, a
// copy in its own library or catalog gets a name the user types, host files and folders
// go into one folder and never into themselves, and a cancel stops the run.  The member
// and entry copies are stand-ins that record what they were given; the host-file copies
// are the real ones over a temporary folder.
#include <cerrno>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "explorer/selection_workers.h"
#include "explorer_ops/object_ops.h"
#include "module/explorer_record.h"
#include "module/host_calls.h"
#include "simhost/commands/commands.h"
#include "simhost/files/files.h"
#include "simhost/io/safe_writer.h"
#include "simhost/library/libraries.h"
#include "simhost/siblings/siblings.h"
#include "tests/explorer_ops/explorer_scene.h"
#include "tests/explorer_ops/ops_support.h"
#include "tests/support/override.h"

namespace {

namespace fs = std::filesystem;
using zoltest::Count;

// What the replaced copy routines leave for a test to compare. Each call is one line: the number
// of the routine, source, target, and last the run's answer as the copy was handed it.
struct CopyLog {
  std::vector<std::string> calls;
  std::deque<int32_t> setAnswers;  // what the next copies put into the run's answer
};
// The replaced routines are plain functions with no way to carry a fixture, so they find the
// running test's log here. SetUp points it at the fixture's log and TearDown clears it.
CopyLog* g_log = nullptr;

std::string Name(const CountedName* n) { return std::string(n->text, static_cast<size_t>(n->length)); }
// Gives the answer as it stood on entry, and only then overwrites it with the next queued one.
// With {0} queued and three copies sharing an answer that starts at 1, the log reads 1, 0, 0. A
// null pointer gives "null" and uses up nothing from the queue.
std::string Answer(int32_t* answer) {
  std::string s = answer ? std::to_string(*answer) : "null";
  // With the queue empty the answer is left as it is, so a test that queues nothing sees its
  // starting value in each copy.
  if (answer && !g_log->setAnswers.empty()) {
    *answer = g_log->setAnswers.front();
    g_log->setAnswers.pop_front();
  }
  return s;
}
// Returns 0 whatever was logged, so a run that stops early in these tests stops because of the
// answer, not because of a failed status.
Status Record(const std::string& line) {
  g_log->calls.push_back(line);
  return 0;
}
// Librefs are read as exactly 8 characters, so they show in the log with their blanks: "WORK
// .C". The expected strings of the tests must keep this padding.
Status CopyCatalog(HostFrame*, const char* lib, const CountedName* m, const char* to, const CountedName* t,
                   int32_t* answer) {
  return Record("59 " + std::string(lib, 8) + "." + Name(m) + " -> " + std::string(to, 8) + "." + Name(t) + " " +
                Answer(answer));
}
Status CopyData(HostFrame*, const char* lib, CountedName* m, const char* to, CountedName* t, int32_t* answer) {
  return Record("60 " + std::string(lib, 8) + "." + Name(m) + " -> " + std::string(to, 8) + "." + Name(t) + " " +
                Answer(answer));
}
// Unlike the two copies above, this one is told the type, which is logged between the source and
// the arrow, again at its full 8 characters.
Status CopyOfType(HostFrame*, const char* lib, CountedName* m, const char* type, const char* to,
                  const CountedName* t, int32_t* answer) {
  return Record("61 " + std::string(lib, 8) + "." + Name(m) + " " + std::string(type, 8) + " -> " +
                std::string(to, 8) + "." + Name(t) + " " + Answer(answer));
}
// The unnamed text argument is not logged, so no test here can tell what was passed in it.
Status CopyEntry(HostFrame*, const char* lib, const CountedName* c, const CountedName* e, const char* type,
                 const char* to, const CountedName* tc, const CountedName* te, const char*, int32_t* answer) {
  return Record("62 " + std::string(lib, 8) + "." + Name(c) + "." + Name(e) + " " + std::string(type, 8) + " -> " +
                std::string(to, 8) + "." + Name(tc) + "." + Name(te) + " " + Answer(answer));
}

// Builds one item as the paste buffer holds it. Adding 8 blanks before copying 8 bytes pads a
// short libref or type and cuts a long one: "DATA" becomes "DATA" and four blanks. The name is
// counted, not padded, and is copied without a length check, so it must fit its field.
LibraryItemRef Member(const std::string& libref, const std::string& name, const std::string& type) {
  LibraryItemRef item{};
  std::memcpy(item.libref, (libref + "        ").data(), 8);
  std::memcpy(item.type, (type + "        ").data(), 8);
  item.nameLength = static_cast<int16_t>(name.size());
  std::memcpy(item.name, name.data(), name.size());
  return item;
}
// The item's own name is the catalog, while its type is that of the entry, not "CATALOG".
LibraryItemRef Entry(const std::string& libref, const std::string& catalog, const std::string& entry,
                     const std::string& type) {
  LibraryItemRef item = Member(libref, catalog, type);
  item.entryLength = static_cast<int16_t>(entry.size());
  std::memcpy(item.entryName, entry.data(), entry.size());
  return item;
}

// Runs the real paste and duplicate code over nodes built by hand, with the four member and entry
// copies replaced. The nodes point at entries inside the fixture, so they are good only while the
// test object lives.
class PasteTest : public zoltest::ExplorerSceneTest {
 protected:
  void SetUp() override {
    ExplorerSceneTest::SetUp();
    // Set before the routines are replaced, so that none of them can run while the log pointer is
    // null.
    g_log = &log_;
    overrides_.SetRoutine<routine::CopyCatalogMembers>(&CopyCatalog);
    overrides_.SetRoutine<routine::CopyDataMembers>(&CopyData);
    overrides_.SetRoutine<routine::CopyMembersOfType>(&CopyOfType);
    overrides_.SetRoutine<routine::CopyCatalogEntries>(&CopyEntry);
    // Five bytes take the terminator along. The name is not padded here, yet the log shows "WORK
    // " as a target: the paste pads it on the way.
    std::memcpy(libraryEntry_.name, "WORK", 5);
    library_.kind = NodeKindLibrary;
    library_.entry = &libraryEntry_;
    std::memcpy(catalogEntry_.name, "MYCAT", 6);
    catalogEntry_.libref = "WORK    ";
    catalog_.kind = NodeKindCatalog;
    catalog_.entry = &catalogEntry_;
    // The entry borrows the text of folderPath_, which must therefore not change while the node is
    // in use.
    folderEntry_.path = folderPath_.c_str();
    folderEntry_.pathLength = static_cast<int32_t>(folderPath_.size());
    folder_.kind = NodeKindHostFolder;
    // A node's entry pointer has one declared type for all kinds, but a host folder's entry has a
    // layout of its own. The kind set on the line above is what tells a reader which one it points
    // at, so the two must be set together.
    folder_.entry = reinterpret_cast<NodeEntry*>(&folderEntry_);
  }
  void TearDown() override {
    // Gives back what Buffer and Files allocated from the host. It comes before the base TearDown,
    // while the host and its record are still there.
    zolzu2::ReleaseExplorerSelections(record());
    g_log = nullptr;
    ExplorerSceneTest::TearDown();
  }
  zolzu2::ExplorerRecord* record() { return zolzu2::ReachExplorerRecord(); }

  // Fills the paste buffer directly, without COPYSELS, so a test can hold items no scene has. A
  // block from an earlier call is resized rather than replaced, which lets one test call this many
  // times.
  void Buffer(uint32_t kind, const std::vector<LibraryItemRef>& items) {
    zolzu2::PasteBuffer& b = record()->pasteBuffer;
    // At least one item's room is asked for even when there are none, so the size is never 0; the
    // count still says 0.
    const auto bytes = static_cast<int64_t>(std::max<size_t>(items.size(), 1) * sizeof(LibraryItemRef));
    b.items = static_cast<LibraryItemRef*>(b.items ? HostReallocate(b.items, bytes) : HostAllocate(bytes));
    b.kind = kind;
    b.count = static_cast<int32_t>(items.size());
    std::copy(items.begin(), items.end(), b.items);
  }
  // The host-file selection, as COPYSELS keeps it.
  void Files(const std::vector<std::string>& paths) {
    // The release would take the paste buffer along with the old files. It is therefore set aside
    // and put back afterwards, so that a test may call Buffer and Files in either order.
    zolzu2::ExplorerRecord* r = record();
    zolzu2::PasteBuffer keep = r->pasteBuffer;
    r->pasteBuffer = {};
    zolzu2::ReleaseExplorerSelections(r);
    r->pasteBuffer = keep;
    r->hostFileSelection = static_cast<PathRecord*>(HostAllocate(std::max<int64_t>(1, paths.size()) * sizeof(PathRecord)));
    r->hostFileSelectionCount = static_cast<int32_t>(paths.size());
    for (size_t i = 0; i < paths.size(); ++i) {
      auto* text = static_cast<char*>(HostAllocate(PathTextSize));
      // Clearing the whole text first leaves a terminator after the path, provided the path is
      // shorter than PathTextSize.
      std::memset(text, 0, PathTextSize);
      std::memcpy(text, paths[i].data(), paths[i].size());
      r->hostFileSelection[i] = PathRecord{0, paths[i].size(), text, {}};
    }
  }
  // The command is taken as soon as it is submitted, which makes it the current one for the
  // operation called next. Nothing of it is left waiting, so a command pending afterwards must
  // come from the text itself having been split.
  void Command(const std::string& text) {
    auto& commands = host().area<sim::Commands>();
    commands.Submit(text + ";");
    commands.TakeNext();
  }
  // The options reach the worker only through the command's text; the node is what the paste falls
  // back on when they name no target.
  void Paste(NodeData* node, const std::string& options = "") {
    Command("PASTESELS " + options);
    zolzu2::ExplorerPasteSelections(frame(), control(), nullptr, list(), node);
  }
  // No command is submitted first, as these tests give DUPSELS no options.
  void Duplicate(NodeData* node) { zolzu2::ExplorerDuplicateSelections(frame(), control(), nullptr, list(), node); }
  // Messages of the window with the catalog's text of 614/id.
  size_t Messages(int id) {
    // The wording is read from the message catalog, so these counts follow the message number and
    // not its text.
    char text[300];
    const int32_t n = zolzu2::MessageText(text, sizeof text, 614, id);
    return Count(Transcript("message"), ": " + std::string(text, static_cast<size_t>(n)));
  }

  CopyLog log_;
  zoltest::Overrides overrides_;
  NodeEntry libraryEntry_{}, catalogEntry_{};
  NodeData library_{}, catalog_{}, folder_{};
  // Made while the fixture is constructed, so the folder exists before SetUp takes the address of
  // its path.
  std::string folderPath_ = dir_.Folder("here");
  HostFolderEntry folderEntry_{};
};

// ---- what is pasted where ---------------------------------------------------------------

struct DecisionCase {
  // One row of the decision table: what is selected, where the paste is made, and the message
  // expected in return.
  const char* what;
  uint32_t bufferKind;  // 0: the buffer is empty
  bool files;
  char node;  // 'l' library, 'c' catalog, 'f' folder, 'r' the libraries, '-' none
  // Null stands for a DIRDEST of 300 characters, which the test builds itself.
  const char* options;
  int message;  // 0: something is pasted
};

// A refusal must give its message exactly once and reach no copy; an accepted paste must make
// exactly one. Transcript, log and both selections are set anew for each row, so the rows do not
// depend on their order.
TEST_F(PasteTest, WhatGoesWhereAndWhatIsRefused) {
  const DecisionCase cases[] = {
      {"no node", 2, false, '-', "", 269},
      {"entries on a library", 3, false, 'l', "", 266},
      {"members on a catalog", 2, false, 'c', "", 267},
      {"DEST=LIB with entries on a catalog", 3, false, 'c', "DEST=LIB", 266},
      {"DEST=LIB.CAT with members on a library", 2, false, 'l', "DEST=LIB.CAT", 267},
      {"both selections empty", 0, false, 'l', "", 836},
      {"members onto a folder", 2, false, 'f', "", 823},
      {"nothing onto a folder", 0, false, 'f', "", 836},
      {"onto the list of libraries", 2, false, 'r', "", 269},
      {"DIRDEST='' with files", 0, true, 'f', "DIRDEST=''", 269},
      {"DEST= with files", 0, true, 'f', "DEST=WORK", 269},
      {"members on their library with DIRDEST=", 2, false, 'l', "DIRDEST='/tmp'", 823},
      {"members onto a folder with DIRDEST=", 2, false, 'f', "DIRDEST='/tmp'", 823},
      {"nothing with DIRDEST=", 0, false, 'f', "DIRDEST='/tmp'", 836},
      {"DEST without a name", 2, false, 'l', "DEST=''", 366},
      {"DEST of three parts", 2, false, 'l', "DEST=A.B.C", 366},
      {"a libref longer than 8", 2, false, 'l', "DEST=LONGLIBREF", 269},
      {"a DIRDEST over its buffer", 0, true, 'f', nullptr, 269},
      {"libraries, which carry no names, with DEST=", 1, false, 'r', "DEST=WORK", 269},
      {"members into another library", 2, false, 'l', "DEST=OTHER", 0},
      {"members on their library", 2, false, 'l', "", 0},
  };
  const std::string longFolder = "DIRDEST='" + std::string(300, 'x') + "'";
  NodeData libraries{};
  libraries.kind = NodeKindLibraries;
  for (const DecisionCase& c : cases) {
    SCOPED_TRACE(c.what);
    host().ClearTranscript();
    log_.calls.clear();
    // A count of 0 with kind 0 is the empty buffer; the block of the row before is kept and
    // resized.
    if (c.bufferKind == 0) Buffer(0, {});
    else Buffer(c.bufferKind, {c.bufferKind == 3 ? Entry("WORK", "MYCAT", "G1", "GRSEG") : Member("WORK", "A", "DATA")});
    // The path names nothing on disk. That is enough, as the rows with files are all refused for
    // their target before a file would matter.
    Files(c.files ? std::vector<std::string>{dir_ / "nowhere"} : std::vector<std::string>{});
    NodeData* node = c.node == 'l' ? &library_ : c.node == 'c' ? &catalog_ : c.node == 'f' ? &folder_
                   : c.node == 'r' ? &libraries : nullptr;
    // Pasting members on their own library opens a name prompt, so that one row needs a script.
    // The test of the message comes first for a reason: the row whose options are null expects a
    // message, so the null is never made into a string here.
    if (c.message == 0 && c.node == 'l' && std::string(c.options).empty()) Steps("type \"B\"\npress \"OK\"");
    Paste(node, c.options ? c.options : longFolder);
    if (c.message != 0) {
      EXPECT_EQ(Messages(c.message), 1u);
      EXPECT_TRUE(log_.calls.empty());
    } else {
      EXPECT_EQ(log_.calls.size(), 1u);
    }
  }
}

// ---- members and entries ----------------------------------------------------------------

// DEST's one part is read where the host's split puts it.
TEST_F(PasteTest, DestOfOnePartNamesTheLibrary) {
  // Splitting "OTHER" into at most two parts gives a count of 1, yet the part lands in parts[1],
  // not parts[0]. Code that reads a one-part DEST from the first slot would find it empty.
  CountedName parts[2] = {};
  int32_t count = 0;
  ASSERT_EQ(HostSplitName(4, "OTHER", 5, &count, 2, parts), 0);
  ASSERT_EQ(count, 1);
  EXPECT_EQ(Name(&parts[1]), "OTHER");
  Buffer(NodeKindLibrary, {Member("WORK", "A", "DATA")});
  Paste(&library_, "DEST=other");
  // The target keeps the case it was typed in and is padded to 8. The source is recased from
  // "WORK" and "A" to "Work" and "a". A single member is handed no run answer, hence "null".
  EXPECT_EQ(log_.calls, std::vector<std::string>{"60 Work    .a -> other   .a null"});
}

TEST_F(PasteTest, MembersPastedOnTheirOwnLibraryAreAskedANameEach) {
  Buffer(NodeKindLibrary, {Member("WORK", "Sales", "DATA"), Member("WORK", "REPORT", "VIEW")});
  // The first prompt cancelled skips its member; the second is still offered.
  Steps("press \"Cancel\"\ntype \"report2\"\npress \"OK\"");
  Paste(&library_);
  // The answer is 1 although one copy was made: it depends on the two items in the buffer, not on
  // how many get past the prompt.
  EXPECT_EQ(log_.calls, std::vector<std::string>{"61 Work    .report VIEW     -> WORK    .report2 1"});
  EXPECT_EQ(Count(Transcript("frame"), "shown \"Copy As\""), 2u);
  EXPECT_EQ(line_, "");

  // Nothing in the buffer changed: the same paste is made again, here into another library.
  log_.calls.clear();
  // Another library raises no question of names, so both members are copied without a script,
  // including the one cancelled before.
  Paste(&library_, "DEST=OTHER");
  EXPECT_EQ(log_.calls, (std::vector<std::string>{"60 Work    .sales -> OTHER   .sales 1",
                                                  "61 Work    .report VIEW     -> OTHER   .report 1"}));
  // The log shows "sales" and "Work" while the buffer still has "Sales" and "WORK": the recasing
  // is done on copies, which is what makes a second paste possible.
  EXPECT_EQ(std::string(record()->pasteBuffer.items[0].name, 5), "Sales");
  EXPECT_EQ(std::string(record()->pasteBuffer.items[0].libref, 8), "WORK    ");
}

// One run of copies with the answers queued for them, and the answers they should be handed in
// turn.
struct AnswerCase {
  const char* what;
  int items;
  std::deque<int32_t> answers;  // what the copies answer, in order
  std::vector<std::string> passed;  // the run's answer each copy was handed
};

// A run of several members shares one answer that starts at 1. After 0, the later copies are
// handed 0; after -1 no further copy is made, so three items leave a single call.
TEST_F(PasteTest, OneAnswerCarriesThroughTheRun) {
  const AnswerCase cases[] = {
      {"one member: no run answer", 1, {}, {"null"}},
      {"yes to all", 3, {0}, {"1", "0", "0"}},
      {"cancel ends the paste", 3, {-1}, {"1"}},
  };
  for (const AnswerCase& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<LibraryItemRef> items;
    for (int i = 0; i < c.items; ++i) items.push_back(Member("WORK", "M" + std::to_string(i), "DATA"));
    Buffer(NodeKindLibrary, items);
    log_.calls.clear();
    // The queue is a copy of the row's, since each recorded call takes its front away.
    log_.setAnswers = c.answers;
    Paste(&library_, "DEST=OTHER");
    std::vector<std::string> passed;
    // The answer is the last word of a line: "60 Work    .m0 -> OTHER   .m0 1" gives "1".
    for (const auto& call : log_.calls) passed.push_back(call.substr(call.rfind(' ') + 1));
    EXPECT_EQ(passed, c.passed);
  }
}

TEST_F(PasteTest, AShortNamedEntryIsProposedWithinEightCharacters) {
  Buffer(NodeKindCatalog, {Entry("WORK", "MYCAT", "PLOT", "GRSEG"), Entry("WORK", "MYCAT", "NOTES", "SOURCE")});
  // The field takes 8 characters for the short-named type: a longer name is not taken.
  Steps("type \"plotnumber2\"\ntype \"plotnumb\"\npress \"OK\"\ntype \"notes_and_more\"\npress \"OK\"");
  Paste(&catalog_);
  EXPECT_EQ(log_.calls, (std::vector<std::string>{
                            "62 Work    .mycat.plot GRSEG    -> WORK    .MYCAT.plotnumb 1",
                            "62 Work    .mycat.notes SOURCE   -> WORK    .MYCAT.notes_and_more 1",
                        }));
  EXPECT_TRUE(host().TranscriptHas("event", "takes at most 8 bytes, not 11: nothing typed"));
}

TEST_F(PasteTest, AnEmptyNameOrANameOverItsFieldIsNeverCopied) {
  // A name of length 0, which no prompt could turn into a source to copy from.
  LibraryItemRef nameless = Member("WORK", "", "DATA");
  Buffer(NodeKindLibrary, {nameless, Member("WORK", "A", "DATA")});
  // The nameless item is refused; an empty answer is refused and asked again.
  Steps("answer ok\ntype \"  \"\npress \"OK\"\nanswer ok\ntype \"B\"\npress \"OK\"");
  Paste(&library_);
  EXPECT_EQ(log_.calls, std::vector<std::string>{"60 Work    .a -> WORK    .B 1"});
  // Once, not twice: the box for the nameless item says something else, and this one belongs to
  // the blanks typed for A.
  EXPECT_EQ(Count(Transcript("box"), "The name cannot be empty."), 1u);
}

// The profile catalog is refused by the real copy; the paste goes on.
TEST_F(PasteTest, TheProfileCatalogIsRefusedAndThePasteGoesOn) {
  sim::InstallSiblings(host());
  // Only the catalog copy is the real one again. The data member B still goes to the recording
  // copy, so its line in the log proves that the run went on after the refusal.
  overrides_.SetRoutine<routine::CopyCatalogMembers>(zolzu2::CopyCatalogMembers);
  sim::Libraries& libs = host().area<sim::Libraries>();
  sim::Member* made = nullptr;
  libs.CreateCatalog(*libs.Find("WORK"), "PROFILE", &made);
  Buffer(NodeKindLibrary, {Member("WORK", "PROFILE", "CATALOG"), Member("WORK", "B", "DATA")});
  // Replacing the profile is asked, and then refused.
  Steps("answer yes\nanswer ok");
  Paste(&library_, "DEST=ZOLUSER");
  EXPECT_EQ(Count(Transcript("box"), "cannot be deleted or replaced"), 1u);
  // B is still handed 1: saying yes to one replacement did not become an answer for the whole run.
  EXPECT_EQ(log_.calls, std::vector<std::string>{"60 Work    .b -> ZOLUSER .b 1"});
}

// ---- host files and folders -------------------------------------------------------------

class PasteFilesTest : public PasteTest {
 protected:
  // The source folder "a" has both a file and a child folder, so it can be pasted into itself and
  // into something below it; "f.txt" beside it shows whether the run goes on.
  void SetUp() override {
    PasteTest::SetUp();
    dir_.Folder("src/a/child");
    dir_.Folder("dst");
    dir_.File("src/a/inner.txt", "inner");
    dir_.File("src/f.txt", "file");
  }
  std::string P(const std::string& relative) { return dir_ / relative; }
};

TEST_F(PasteFilesTest, FoldersNeverGoIntoThemselvesAndTheNextEntryIsPasted) {
  Files({P("src/a"), P("src/f.txt")});
  Steps("answer ok");
  // The target is the first selected folder itself. That entry gets one box, and the file after it
  // still arrives.
  Paste(&folder_, "DIRDEST='" + P("src/a") + "'");
  EXPECT_EQ(Count(Boxes(), "cannot be copied onto itself"), 1u);
  EXPECT_TRUE(fs::exists(P("src/a/f.txt")));

  Steps("answer ok");
  // One level deeper the target's path differs from the source's, so a check for equal paths alone
  // would let the folder be copied into its own child.
  Paste(&folder_, "DIRDEST='" + P("src/a/child") + "'");
  EXPECT_EQ(Count(Boxes(), "cannot be copied into a folder inside itself"), 1u);
  EXPECT_TRUE(fs::exists(P("src/a/child/f.txt")));
  EXPECT_FALSE(fs::exists(P("src/a/child/a")));

  // A target that is no folder is refused too.
  Files({P("src/f.txt")});
  Steps("answer ok");
  Paste(&folder_, "DIRDEST='" + P("src/a/inner.txt") + "'");
  EXPECT_EQ(Count(Boxes(), "is not a folder"), 1u);
  EXPECT_EQ(line_, "");
}

TEST_F(PasteFilesTest, TheTargetIsTheOneSelectedFolderRowOrTheNodesFolder) {
  Files({P("src/f.txt")});
  // The fourth column carries the folder's path, which is where a selected row sends the paste.
  Rows({{"dst", "", "FOLDER", P("dst"), ""}, {"src", "", "FOLDER", P("src"), ""}});
  Select({1, 2});
  Steps("answer ok");
  Paste(&folder_);
  EXPECT_EQ(Count(Boxes(), "Select one folder to paste into."), 1u);
  EXPECT_FALSE(fs::exists(P("dst/f.txt")));

  // With one row selected the paste goes to that row's folder, not to the node's; with none
  // selected it falls back to the node's folder, "here".
  Select({1});
  Paste(&folder_);
  EXPECT_TRUE(fs::exists(P("dst/f.txt")));
  Select({});
  Paste(&folder_);
  EXPECT_TRUE(fs::exists(P("here/f.txt")));

  // "~" is the host's home folder.
  host().area<sim::Files>().SetHomeFolder(P("dst"));
  dir_.Folder("dst/sub");
  // With "dst" as the home folder, "~/sub" is "dst/sub". The option is used ahead of the node's
  // folder.
  Paste(&folder_, "DIRDEST='~/sub'");
  EXPECT_TRUE(fs::exists(P("dst/sub/f.txt")));
}

TEST_F(PasteFilesTest, ACancelInTheFirstFolderQuestionStopsThePaste) {
  // Each folder already exists in the target with a file of its own, so pasting it raises a
  // question.
  for (const char* name : {"one", "two", "three"}) {
    dir_.Folder(std::string("src/") + name);
    dir_.Folder(std::string("dst/") + name);
    dir_.File(std::string("src/") + name + "/x.txt", "new");
    dir_.File(std::string("dst/") + name + "/y.txt", "old");
  }
  Files({P("src/one"), P("src/two"), P("src/three")});
  // One answer for three folders: the cancel must hold for the whole run, or the second folder
  // would ask again with no step left to answer it.
  Steps("answer cancel");
  Paste(&folder_, "DIRDEST='" + P("dst") + "'");
  for (const char* name : {"one", "two", "three"})
    EXPECT_FALSE(fs::exists(P(std::string("dst/") + name + "/x.txt"))) << name;
}

// The quoting of the host-folder menus keeps a folder's name one value: nothing in it
// runs as a command.
TEST_F(PasteFilesTest, AQuotedFolderNameIsOnlyAName) {
  // The name holds quotes and semicolons around a command word. In the option below each of its
  // quotes is doubled and the whole is put in quotes, so it must come back as this same text.
  const std::string odd = "x';DELETESELS;'";
  dir_.Folder(odd);
  // The option gives a bare name, not a full path, so it is looked up from the current folder.
  host().area<sim::Files>().SetCurrentFolder(dir_.Path());
  Files({P("src/f.txt")});
  Paste(&folder_, "DIRDEST='x'';DELETESELS;'''");
  EXPECT_TRUE(fs::exists(P(odd + "/f.txt")));
  // Had a semicolon in the name ended the command, the rest would still be waiting here. The
  // source file still being there shows that nothing was deleted either.
  EXPECT_FALSE(host().area<sim::Commands>().Pending());
  EXPECT_TRUE(fs::exists(P("src/f.txt")));
}

// A full disk is told once, and the files after it are not tried, each to be told the same.
TEST_F(PasteFilesTest, AFullDiskIsToldOnceAndThePasteStops) {
  dir_.File("src/g.txt", "g");
  dir_.File("src/h.txt", "h");
  Files({P("src/f.txt"), P("src/g.txt"), P("src/h.txt")});
  // Only the first file is made to fail. The other two could be written, so their absence from the
  // target shows that they were not tried.
  host().area<sim::Files>().FailPath(P("dst/f.txt"), sim::FileOp::Copy, ENOSPC);
  Steps("answer ok");
  Paste(&folder_, "DIRDEST='" + P("dst") + "'");
  const std::vector<std::string> boxes = Boxes();
  // An assertion that ends the test, because the next line reads the first box.
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("The disk is full"), std::string::npos) << boxes[0];
  EXPECT_EQ(zoltest::NamesIn(P("dst")), std::vector<std::string>{});
}

// The two selections are kept apart: DIRDEST takes the host files, DEST takes the buffer, and
// pasting the one leaves the other as it was.
TEST_F(PasteFilesTest, AfterHostFilesTheBufferStillPastesItsMembers) {
  Buffer(NodeKindLibrary, {Member("WORK", "A", "DATA")});
  Files({P("src/f.txt")});
  Paste(&folder_, "DIRDEST='" + P("dst") + "'");
  EXPECT_TRUE(fs::exists(P("dst/f.txt")));
  Paste(&library_, "DEST=OTHER");
  EXPECT_EQ(log_.calls, std::vector<std::string>{"60 Work    .a -> OTHER   .a null"});
}

// ---- DUPSELS ----------------------------------------------------------------------------

TEST_F(PasteTest, DuplicatesGoThroughTheCopyOfTheirType) {
  // Four types that between them reach three of the copies: TABLE goes through 60, CATALOG through
  // 59, and DATA and VIEW through 61, which is told the type.
  Rows({{"Sales", "1", "DATA", "", ""}, {"T1", "1", "TABLE", "", ""}, {"C", "", "CATALOG", "", ""},
        {"V", "", "VIEW", "", ""}});
  Select({1, 2, 3, 4});
  Steps("type \"s2\"\npress \"OK\"\ntype \"t2\"\npress \"OK\"\ntype \"c2\"\npress \"OK\"\ntype \"v2\"\npress \"OK\"");
  Duplicate(&library_);
  // Here both names are in upper case, "Sales" and "s2" becoming "SALES" and "S2", whereas a paste
  // has its source names in lower case.
  EXPECT_EQ(log_.calls, (std::vector<std::string>{
                            "61 WORK    .SALES DATA     -> WORK    .S2 1",
                            "60 WORK    .T1 -> WORK    .T2 1",
                            "59 WORK    .C -> WORK    .C2 1",
                            "61 WORK    .V VIEW     -> WORK    .V2 1",
                        }));
  // A duplicate leaves a single blank in the line, where a paste leaves it empty.
  EXPECT_EQ(line_, " ");
}

TEST_F(PasteTest, ADuplicateNeedsANewName) {
  Rows({{"Sales", "1", "DATA", "", ""}});
  Select({1});
  // Blanks: refused and the row asked again; a change of case only, in a library that
  // does not keep it: the same name.
  Steps("type \"   \"\npress \"OK\"\nanswer ok\ntype \"SALES\"\npress \"OK\"\nanswer ok");
  Duplicate(&library_);
  EXPECT_TRUE(log_.calls.empty());
  EXPECT_EQ(Count(Transcript("box"), "The name cannot be empty."), 1u);
  EXPECT_EQ(Count(Transcript("box"), "SALES cannot be copied onto itself: give the copy another name."), 1u);
  // Two prompts, not three: blanks bring the prompt back for the same row, but the row's own name
  // ends it after the box.
  EXPECT_EQ(Count(Transcript("frame"), "shown \"Copy As\""), 2u);

  Steps("type \"other\"\npress \"OK\"");
  Duplicate(&library_);
  // The row is still selected from before. Being the only one, it is copied with no run answer.
  EXPECT_EQ(log_.calls, std::vector<std::string>{"61 WORK    .SALES DATA     -> WORK    .OTHER null"});
  EXPECT_EQ(line_, " ");
}

TEST_F(PasteTest, ADuplicatedDevEntryKeepsToEightCharacters) {
  catalogEntry_.libref = "WORK    ";
  Rows({{"screen", "", "DEV", "", ""}});
  Select({1});
  // The first name has 17 characters and is not taken by the field; the second has exactly 8.
  // Unlike the members above, the entry keeps its lower case in the log.
  Steps("type \"screen_number_two\"\ntype \"screen_n\"\npress \"OK\"");
  Duplicate(&catalog_);
  EXPECT_EQ(log_.calls, std::vector<std::string>{"62 WORK    .MYCAT.screen DEV      -> WORK    .MYCAT.screen_n null"});
  EXPECT_TRUE(host().TranscriptHas("event", "takes at most 8 bytes, not 17: nothing typed"));
}

TEST_F(PasteTest, DuplicateRefusesWhatItCannotName) {
  Duplicate(nullptr);
  EXPECT_EQ(Messages(326), 1u);
  // A name of 33 characters is one more than a counted name holds. With nothing selected yet, the
  // first call is refused before it looks at any row.
  Rows({{std::string(33, 'n'), "", "DATA", "", ""}, {"x", "", "DATA", "", ""}});
  Duplicate(&library_);
  EXPECT_EQ(Messages(327), 1u);
  Select({1, 2});
  // The overlong row gets a box and no prompt, and the run moves on to "x", whose prompt is
  // cancelled. This is why one "Copy As" is counted for two rows.
  Steps("answer ok\npress \"Cancel\"");
  Duplicate(&library_);
  EXPECT_TRUE(log_.calls.empty());
  EXPECT_EQ(Count(Transcript("frame"), "shown \"Copy As\""), 1u);
}

// ---- the host's own copies --------------------------------------------------------------

// COPYSELS of a library's rows and PASTESELS into MYLIB, through the real member copies.
class PasteMembersTest : public zoltest::MyLibSceneTest {
 protected:
  void SetUp() override {
    MyLibSceneTest::SetUp();
    // Nine bytes: the libref padded to 8 with blanks, and its terminator.
    std::memcpy(sourceEntry_.name, "SRC     ", 9);
    source_.kind = NodeKindLibrary;
    source_.entry = &sourceEntry_;
  }
  // The rows (name, type) copied from SRC, then pasted on MYLIB.
  void CopyAndPaste(const std::vector<std::pair<std::string, std::string>>& members) {
    std::vector<std::vector<std::string>> rows;
    std::vector<int32_t> all;
    for (const auto& [name, type] : members) {
      rows.push_back({name, "", type, "", ""});
      // Row numbers start at 1, so the size before the insertion plus one is the number of the row
      // just added.
      all.push_back(static_cast<int32_t>(all.size() + 1));
    }
    Rows(rows);
    Select(all);
    // A failed assertion here leaves this helper but not the test that called it, which then goes
    // on to its own checks.
    ASSERT_EQ(zolzu2::ExplorerCopySelections(frame(), control(), nullptr, list(), &source_), 0);
    auto& commands = host().area<sim::Commands>();
    commands.Submit("PASTESELS;");
    commands.TakeNext();
    ASSERT_EQ(zolzu2::ExplorerPasteSelections(frame(), control(), nullptr, list(), &node_), 0);
  }
  // Two digits up to 99: 7 gives "m07" and 42 gives "m42".
  static std::string NameOf(int i) { return (i < 10 ? "m0" : "m") + std::to_string(i); }
  // The description file's text. The number in the label tells whose it is: Described(2) has the
  // label "Label 2".
  static std::string Described(int i) { return R"({"table": {"label": "Label )" + std::to_string(i) + R"("}})"; }

  NodeEntry sourceEntry_{};
  NodeData source_{};
};

// Each member once, under its own name, with its description when it has one and none
// otherwise (not one a deleted member left in the folder); a catalog with its entries.
TEST_F(PasteMembersTest, EachMemberIsPastedOnceWithWhatItHas) {
  const std::string from = dir_.Folder("src"), to = dir_.Folder("dst");
  constexpr int kMembers = 60;
  std::vector<std::pair<std::string, std::string>> rows;
  for (int i = 0; i < kMembers; ++i) {
    const std::string name = NameOf(i);
    std::ofstream(from + "/" + name + ".zoldat") << "rows of " << name;
    // Every third member has a description: 0, 3 and so on up to 57, which is 20 of the 60.
    if (i % 3 == 0) std::ofstream(from + "/" + name + ".zoldat.json") << Described(i);
    rows.push_back({name, "DATA"});
  }
  std::ofstream(from + "/cat.zolcat") << R"({"entries": [{"name": "NOTE", "type": "SOURCE", "lines": ["kept"]}]})";
  rows.push_back({"cat", "CATALOG"});
  // What a delete killed halfway left: a description without its member.
  std::ofstream(to + "/m01.zoldat.json") << Described(1000);
  ASSERT_TRUE(libs().Attach("SRC", from));
  ASSERT_TRUE(AttachMyLib("dst"));

  CopyAndPaste(rows);
  sim::Library& pasted = *libs().Find("MYLIB");
  EXPECT_EQ(pasted.Members().size(), rows.size());
  for (int i = 0; i < kMembers; ++i) {
    const std::string name = NameOf(i);
    SCOPED_TRACE(name);
    const std::string file = to + "/" + name + ".zoldat";
    EXPECT_EQ(zoltest::ReadFile(file), "rows of " + name);
    // The word "none" stands for a missing file, so one comparison catches a lost description as
    // well as one too many.
    EXPECT_EQ(fs::exists(file + ".json") ? zoltest::ReadFile(file + ".json") : "none",
              i % 3 == 0 ? Described(i) : "none");
    std::string upper = name;
    // The files have lower-case names while the library log has them in upper case. Only the first
    // character is a letter, so changing it is enough.
    upper[0] = 'M';
    EXPECT_EQ(Count(Transcript("library"), "DATA " + upper + " copied to MYLIB." + upper), 1u);
  }
  sim::Member* catalog = libs().FindMember(pasted, "CATALOG", "CAT");
  ASSERT_NE(catalog, nullptr);
  const auto entries = libs().Entries(*catalog);
  // Both parts must hold before the first entry is read below.
  ASSERT_TRUE(entries && entries->size() == 1u);
  EXPECT_EQ((*entries)[0].name, "NOTE");
  EXPECT_EQ((*entries)[0].lines, std::vector<std::string>{"kept"});

  // Read again, as the next session reads it, the folder says the same.
  ASSERT_TRUE(libs().Deassign("MYLIB"));
  sim::Library* again = libs().Attach("AGAIN", to);
  ASSERT_NE(again, nullptr);
  // The two cases that matter: M00 came with a description, and M01 met the leftover one.
  for (const char* name : {"M00", "M01"}) {
    const sim::Member* m = libs().FindMember(*again, "DATA", name);
    ASSERT_NE(m, nullptr) << name;
    EXPECT_EQ(m->Description() != nullptr, std::string(name) == "M00") << name;
  }
}

// Into a library that keeps the case of names, a member of a library that does not is
// pasted under its name as that library has it, whatever its type.
TEST_F(PasteMembersTest, APastedMemberKeepsItsNamesCaseWhateverItsType) {
  const std::string from = dir_.Folder("src");
  const std::pair<const char*, const char*> kinds[] = {
      {"DATA", "zoldat"}, {"VIEW", "zolview"}, {"MDDB", "zolmddb"}, {"ITEMSTOR", "zolitem"}, {"CATALOG", "zolcat"}};
  std::vector<std::pair<std::string, std::string>> rows;
  for (const auto& [type, extension] : kinds) {
    // A catalog is read as JSON, so its file needs a valid empty one; for the others any text will
    // do.
    std::ofstream(from + "/q1." + extension) << (std::string(type) == "CATALOG" ? R"({"entries": []})" : type);
    rows.push_back({"Q1", type});
  }
  ASSERT_TRUE(libs().Attach("SRC", from));
  sim::Library* keeps = AttachMyLib("dst");
  ASSERT_NE(keeps, nullptr);
  // Set on the target after it is attached and before the paste, as the rule for names is the
  // target library's.
  keeps->traits.keepsCase = true;
  CopyAndPaste(rows);
  std::vector<std::string> pasted = zoltest::NamesIn(dir_ / "dst");
  // The open catalog's log and index are SQLite's while it is open.
  std::erase_if(pasted, [](const std::string& name) { return name.ends_with("-wal") || name.ends_with("-shm"); });
  // The files in the source are named "q1", so the capital in all five comes from the member's
  // name and not from a file name carried over.
  EXPECT_EQ(pasted, (std::vector<std::string>{"Q1.zolcatdb", "Q1.zoldat", "Q1.zolitem", "Q1.zolmddb", "Q1.zolview"}));
}

// A full disk, or a library's folder that takes no writes, is told once, saying which, and
// the members after it are not tried.
TEST_F(PasteMembersTest, AFullDiskOrAFolderThatTakesNoWritesIsToldOnceAndTheRunStops) {
  const std::string from = dir_.Folder("src");
  for (const char* name : {"a", "b", "c"}) std::ofstream(from + "/" + name + ".zoldat") << "new " << name;
  ASSERT_TRUE(libs().Attach("SRC", from));
  const std::pair<int, const char*> causes[] = {
      {ENOSPC, "ERROR: The disk is full: nothing more can be written there until room is made."},
      {EROFS, "ERROR: Nothing can be written in library MYLIB: its folder is on a file system mounted read-only."},
      {EACCES, "ERROR: Nothing can be written in library MYLIB: its folder does not let this session write in it."},
  };
  int round = 0;
  for (const auto& [error, said] : causes) {
    SCOPED_TRACE(said);
    // A new folder for each cause, so that the check for an empty one is not disturbed by an
    // earlier round.
    const std::string to = dir_.Folder("dst" + std::to_string(++round));
    // The first round has no MYLIB yet; later ones must give the libref up before it can be
    // attached to the next folder.
    if (libs().Find("MYLIB")) {
      ASSERT_TRUE(libs().Deassign("MYLIB"));
    }
    ASSERT_TRUE(AttachMyLib("dst" + std::to_string(round)));
    // The failure is tied to the first member's file alone. The copies of b and c would succeed if
    // they were tried, so the empty folder below proves that the run stopped.
    host().area<sim::Files>().FailPath(to + "/a.zoldat", sim::FileOp::Copy, error);
    Steps("answer ok");
    CopyAndPaste({{"a", "DATA"}, {"b", "DATA"}, {"c", "DATA"}});
    // Each box with its lines joined, as the user reads it.
    std::vector<std::string> boxes;
    // Each line is taken by value because it is edited. Lines with an arrow after a quote are
    // passed over, so that they do not count as boxes.
    for (std::string line : Transcript("box")) {
      if (line.find("\" -> ") != std::string::npos) continue;
      // A box's lines are quoted one by one. Replacing quote, blank, quote with a blank turns "is"
      // "full" into "is full", so a message can be found across a line break. Each pass removes
      // two quotes, so the loop ends.
      for (size_t at; (at = line.find("\" \"")) != std::string::npos;) line.replace(at, 3, " ");
      boxes.push_back(line);
    }
    ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(boxes);
    EXPECT_NE(boxes[0].find(said), std::string::npos) << boxes[0];
    EXPECT_EQ(zoltest::NamesIn(to), std::vector<std::string>{});
    // The transcript keeps growing, so without this the next round would count this round's box
    // too.
    host().ClearTranscript();
  }
}

// A replace that fails keeps the old member and its description whole; the run goes on.
TEST_F(PasteMembersTest, AFailedReplaceKeepsTheOldMemberWhole) {
  const std::string from = dir_.Folder("src"), to = dir_.Folder("dst");
  for (const char* name : {"a", "b", "c"}) {
    std::ofstream(from + "/" + name + ".zoldat") << "new " << name;
    std::ofstream(from + "/" + name + ".zoldat.json") << Described(1);
  }
  // The old member differs from the new one in both content and label, 2 against 1, so a mixture
  // of the two would show.
  std::ofstream(to + "/b.zoldat") << "old b";
  std::ofstream(to + "/b.zoldat.json") << Described(2);
  ASSERT_TRUE(libs().Attach("SRC", from));
  ASSERT_TRUE(AttachMyLib("dst"));
  // An input/output error concerns this one file, unlike a full disk, so the run is expected to go
  // on to c.
  host().area<sim::Files>().FailPath(to + "/b.zoldat", sim::FileOp::Copy, EIO);
  Steps("answer yes\nanswer ok");

  CopyAndPaste({{"a", "DATA"}, {"b", "DATA"}, {"c", "DATA"}});
  EXPECT_EQ(zoltest::ReadFile(to + "/b.zoldat"), "old b");
  EXPECT_EQ(zoltest::ReadFile(to + "/b.zoldat.json"), Described(2));
  // The library's own record of the member is checked as well as the files: it must not have taken
  // over the new label.
  const sim::Member* b = libs().FindMember(*libs().Find("MYLIB"), "DATA", "B");
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->Description(), nullptr);
  EXPECT_EQ(b->Description()->label, "Label 2");
  for (const char* name : {"a", "c"}) EXPECT_EQ(zoltest::ReadFile(to + "/" + name + ".zoldat"), std::string("new ") + name);
  // A failed replacement must not leave the safe writer's temporary file behind in the library's
  // folder.
  for (const auto& e : fs::directory_iterator(to))
    EXPECT_FALSE(sim::IsWriterTemporary(e.path().filename().string())) << e.path();
}

}  // namespace
