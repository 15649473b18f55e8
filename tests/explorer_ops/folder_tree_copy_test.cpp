#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/explorer_ops/host_files_fixture.h"

namespace {

namespace fs = std::filesystem;
using zoltest::CallRoutine;
using zoltest::Notice;

class FolderTreeCopyTest : public zoltest::HostFilesTest {
 protected:
  Status Transfer(const std::string& source, const std::string& target, bool window, int32_t* state) {
    return CallRoutine<routine::HostFolderTransfer>(Rec(source), Rec(target), window ? frame() : nullptr, state);
  }
  std::string Itself(const std::string& path) { return "\"Explorer\" stop OK: \"" + path + " cannot be copied onto itself.\""; }
};

// Files, folders (an empty one too) and links come over as they are; links are copied as
// links and never followed.  The folder copy announces nothing itself: the notices are
// the host's, one for each folder it made.
TEST_F(FolderTreeCopyTest, ATreeIsCopiedWholeWithItsLinksAsLinks) {
  const std::string outside = dir_.Folder("outside");
  dir_.File("outside/o", "outside");
  const std::string source = dir_.Folder("src/a");
  dir_.Folder("src/a/sub/deeper");
  dir_.File("src/a/f1", "1");
  dir_.File("src/a/sub/f2", std::string(100000, '2'));
  dir_.File("src/a/sub/deeper/f3", "3");
  dir_.Folder("src/a/empty");
  dir_.Link("src/a/link-out", outside);
  dir_.Link("src/a/link-file", "f1");
  const std::string target = dir_.Folder("dst");
  const auto outsideBefore = Tree(outside);

  int32_t state = zolzu2::TransferAsk;
  EXPECT_EQ(Transfer(source, target, true, &state), 0);
  EXPECT_EQ(state, zolzu2::TransferAsk);
  EXPECT_EQ(Tree(target + "/a"), Tree(source));
  EXPECT_EQ(Tree(outside), outsideBefore);
  EXPECT_TRUE(Boxes().empty());
  const std::string a = target + "/a";
  EXPECT_EQ(Notices(), (std::vector<Notice>{{PathAdded, a},
                                            {PathAdded, a + "/empty"},
                                            {PathAdded, a + "/sub"},
                                            {PathAdded, a + "/sub/deeper"}}));

  // The level routine makes the copy under the name it is given, and only a plain name.
  EXPECT_EQ(CallRoutine<routine::HostFolderTransferLevel>(Rec(source + "/sub"), Rec(target), Rec("copy"), nullptr,
                                                          nullptr),
            0);
  EXPECT_EQ(Tree(target + "/copy"), Tree(source + "/sub"));
  EXPECT_EQ(CallRoutine<routine::HostFolderTransferLevel>(Rec(source + "/sub"), Rec(target), Rec("../x"), nullptr,
                                                          nullptr),
            StatusPathInvalid);
  EXPECT_EQ(Notices().size(), 2u);
}

struct TreeRefusalCase {
  const char* what;
  std::string source, target;
  bool window;
  const char* answer;
  std::vector<std::string> boxes;
  Status expected;
};

// Nothing is made before every check has passed; a target inside the source is refused
// as the source itself is, however its path is written.
TEST_F(FolderTreeCopyTest, RefusedCopiesMakeNothing) {
  const std::string s = dir_.Folder("s/a");
  dir_.File("s/a/f", "f");
  dir_.Folder("s/a/x/y");
  const std::string link = dir_.Link("to-a", s);
  const std::string fileThere = dir_.Folder("t1"), linkThere = dir_.Folder("t2"), folderThere = dir_.Folder("t3");
  dir_.File("t1/a", "a file");
  dir_.Link("t2/a", s + "/x");
  dir_.Folder("t3/a");
  const std::string plain = dir_.File("plain");
  const std::string refusedFile =
      "\"Cannot Copy\" stop OK: \"A file named {} exists already.\" \"A folder cannot replace a file.\"";
  auto named = [](std::string text, const std::string& path) { return text.replace(text.find("{}"), 2, path); };
  const TreeRefusalCase cases[] = {
      {"into itself", s, s, true, "ok", {Itself(s)}, StatusCancelled},
      {"into itself, no window", s, s, false, nullptr, {}, StatusFailed},
      {"into the folder that holds it", s, dir_ / "s", true, "ok", {Itself(s)}, StatusCancelled},
      {"into its own sub-folder", s, s + "/x/y", true, "ok", {Itself(s)}, StatusCancelled},
      {"into its own sub-folder through a link", s, link + "/x", false, nullptr, {}, StatusFailed},
      {"into its own sub-folder through \".\"", s, s + "/./x", false, nullptr, {}, StatusFailed},
      {"into its own sub-folder through \"..\"", s, s + "/x/y/..", false, nullptr, {}, StatusFailed},
      {"into a missing folder", s, dir_ / "missing", true, "ok",
       {"\"Message\" stop OK: \"ERROR: The path does not exist.\""}, StatusCancelled},
      {"into a missing folder, no window", s, dir_ / "missing", false, "ok",
       {"\"Message\" stop OK: \"ERROR: The path does not exist.\""}, StatusCancelled},
      {"into a file", s, plain, true, "ok", {"\"Explorer\" stop OK: \"" + plain + " is not a folder.\""},
       StatusCancelled},
      {"into a file, no window", s, plain, false, nullptr, {}, StatusNotAFolder},
      {"onto a file of its name", s, fileThere, true, "ok", {named(refusedFile, fileThere + "/a")},
       StatusCancelled},
      {"onto a link of its name", s, linkThere, true, "ok", {named(refusedFile, linkThere + "/a")},
       StatusCancelled},
      {"onto a folder of its name, no window", s, folderThere, false, nullptr, {}, StatusPathExists},
  };
  const auto before = Tree(dir_.Path());
  for (const TreeRefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.answer) Steps(std::string("answer ") + c.answer);
    int32_t state = zolzu2::TransferAsk;
    EXPECT_EQ(Transfer(c.source, c.target, c.window, &state), c.expected);
    EXPECT_EQ(state, zolzu2::TransferAsk);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(Tree(dir_.Path()), before);
    EXPECT_TRUE(Notices().empty());
  }
  // A name that only begins like the source's is another folder.
  const std::string database = dir_.Folder("s/data"), into = dir_.Folder("s/database");
  int32_t state = zolzu2::TransferAsk;
  EXPECT_EQ(Transfer(database, into, false, &state), 0);
  EXPECT_TRUE(fs::is_directory(into + "/data"));
  Notices();
}

struct MergeCase {
  const char* what;
  int32_t stateBefore;
  bool withState;
  const char* answers;
  Status expected;
  int32_t stateAfter;
  const char* f1;  // what the target's f1 holds afterwards
  bool f2;         // whether f2 was copied
};

// An existing folder of the copy's name is merged into as the user says: Yes asks again for
// each existing file, Yes to all asks nothing more for the rest of the command, No and
// Cancel copy nothing, Cancel ending the command.
TEST_F(FolderTreeCopyTest, AnExistingFolderIsMergedAsTheUserSays) {
  using zolzu2::TransferAsk, zolzu2::TransferYesToAll, zolzu2::TransferCancelled;
  const MergeCase cases[] = {
      {"Yes, then OK", TransferAsk, true, "yes\nanswer ok", 0, TransferAsk, "file:new", true},
      {"Yes, then Cancel", TransferAsk, true, "yes\nanswer cancel", StatusCancelled, TransferAsk, "file:old", false},
      {"Yes to all", TransferAsk, true, "yes-to-all", 0, TransferYesToAll, "file:new", true},
      {"after Yes to all", TransferYesToAll, true, nullptr, 0, TransferYesToAll, "file:new", true},
      {"No", TransferAsk, true, "no", StatusCancelled, TransferAsk, "file:old", false},
      {"Cancel", TransferAsk, true, "cancel", StatusCancelled, TransferCancelled, "file:old", false},
      {"no state: each file asked", 0, false, "cancel", StatusCancelled, 0, "file:old", false},
  };
  int n = 0;
  for (const MergeCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string home = "m" + std::to_string(++n);
    const std::string source = dir_.Folder(home + "/src/a"), target = dir_.Folder(home + "/dst");
    dir_.File(home + "/src/a/f1", "new");
    dir_.File(home + "/src/a/f2", "new");
    dir_.Folder(home + "/dst/a");
    dir_.File(home + "/dst/a/f1", "old");
    if (c.answers) Steps(std::string("answer ") + c.answers);
    int32_t state = c.stateBefore;
    EXPECT_EQ(Transfer(source, target, true, c.withState ? &state : nullptr), c.expected);
    EXPECT_EQ(state, c.stateAfter);
    EXPECT_EQ(Tree(target + "/a")["f1"], c.f1);
    EXPECT_EQ(fs::exists(target + "/a/f2"), c.f2);
    EXPECT_EQ(Tree(source).size(), 2u);
    EXPECT_TRUE(Notices().empty());  // the folder was there already
    Boxes();
  }
}

struct SkipCase {
  const char* what;
  std::string failing;  // relative to the source
  bool window;
  const char* answer;
  Status expected;
  std::vector<std::string> copied;  // what the target holds of the files
};

// A file that cannot be copied is skipped as the user says; the copy then answers a
// status of its own, so that a move keeps its source.
TEST_F(FolderTreeCopyTest, SkippedEntriesMakeThePartialCopyKnown) {
  const SkipCase cases[] = {
      {"OK goes on", "f2", true, "ok", StatusPartialCopy, {"f1", "f3", "sub/f4"}},
      {"Cancel stops", "f2", true, "cancel", StatusCancelled, {"f1"}},
      {"no window goes on", "f2", false, nullptr, StatusPartialCopy, {"f1", "f3", "sub/f4"}},
      {"deep down, OK goes on", "sub/f4", true, "ok", StatusPartialCopy, {"f1", "f2", "f3"}},
      {"deep down, Cancel ends it all", "sub/f4", true, "cancel", StatusCancelled, {"f1", "f2", "f3"}},
  };
  int n = 0;
  for (const SkipCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string home = "p" + std::to_string(++n);
    dir_.Folder(home + "/src/a/sub");
    const std::string source = dir_ / (home + "/src/a"), target = dir_.Folder(home + "/dst");
    for (const char* f : {"f1", "f2", "f3", "sub/f4"}) dir_.File(home + "/src/a/" + f, f);
    const auto before = Tree(source);
    host().area<sim::Files>().FailPath(source + "/" + c.failing, sim::FileOp::Copy, EIO);
    if (c.answer) Steps(std::string("answer ") + c.answer);
    int32_t state = zolzu2::TransferAsk;
    EXPECT_EQ(Transfer(source, target, c.window, &state), c.expected);
    std::vector<std::string> copied;
    for (const auto& [path, what] : Tree(target + "/a"))
      if (what != "dir") copied.push_back(path);
    EXPECT_EQ(copied, c.copied);
    EXPECT_EQ(Tree(source), before);
    const std::string failed = "\"Explorer\" exclamation OK/Cancel: \"" + source + "/" + c.failing +
                               " could not be copied.\" \"Choose OK to go on, or Cancel to stop.\"";
    EXPECT_EQ(Boxes(), c.window ? std::vector<std::string>{failed} : std::vector<std::string>{});
    Notices();
  }
}

}  // namespace
