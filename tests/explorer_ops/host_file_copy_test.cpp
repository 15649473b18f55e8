/*
 * Runs the host's file copy routines on real files in a temporary folder and compares what each
 * call leaves behind: its status, the boxes shown, the folder's contents and the change notices. A
 * test first lays out files, folders and links, then queues the answers to the boxes it expects,
 * and only then calls the routine, since a box is answered while the call runs. Boxes and notices
 * are read after the call. The table tests compare them with one case's expectation alone, so each
 * case has to read both before the next one starts.
 */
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
using zoltest::TempFolder;

// Each pass searches from the start again, so the path put in must not itself hold "{}", or the
// loop would never end. A text without the mark comes back unchanged.
std::string Replaced(std::string text, const std::string& path) {
  for (size_t at; (at = text.find("{}")) != std::string::npos;) text.replace(at, 2, path);
  return text;
}

class HostFileCopyTest : public zoltest::HostFilesTest {
 protected:
  // The target's name is the source's own: copying ".../f1" to ".../to1" yields ".../to1/f1". A
  // null frame is how the call says there is no window to ask in.
  Status CopyToFolder(const std::string& source, const std::string& folder, int32_t notify, bool window,
                      int32_t mode = zolzu2::ReplaceAsk) {
    return CallRoutine<routine::HostFileCopyToFolder>(Rec(source), Rec(folder), notify, window ? frame() : nullptr,
                                                      mode);
  }
  // Here the caller picks the target's name, which the cases with a bad or differing name need.
  // Notify is fixed at 0, so a successful copy made this way announces nothing.
  Status CopyAs(const std::string& source, const std::string& folder, const std::string& name, bool window) {
    return CallRoutine<routine::HostFileTransferItem>(Rec(source), Rec(folder), Rec(name), 0,
                                                      window ? frame() : nullptr, zolzu2::ReplaceAsk);
  }
};

constexpr char kAsk[] = "\"Confirm Copy\" question OK/Cancel: \"{} exists already. Do you want to go on?\"";

enum class There { Nothing, File, Folder };

// A null answer queues no step and a null box means that none may appear. The outcome in "after"
// is written as Tree gives it: "dir", or "file:" followed by the contents.
struct FileReplaceCase {
  const char* what;
  There there;
  bool window;
  int32_t mode, notify;
  const char* answer;  // the step that answers the box, when one is shown
  const char* box;     // the box, {} standing for the target
  Status expected;
  const char* after;  // the target afterwards
};

// Nothing at the target is removed before the copy: the host's copy replaces a file whole.
TEST_F(HostFileCopyTest, AnExistingTargetIsReplacedOnlyWhenAllowed) {
  using zolzu2::ReplaceAfterYes, zolzu2::ReplaceAll;
  // Both quoted texts belong to one box with only an OK button, so answering "ok" merely
  // acknowledges it and the copy still ends as cancelled.
  constexpr char kFolderThere[] =
      "\"Cannot Copy\" stop OK: \"A folder named {} exists already.\" \"A file cannot replace a folder.\"";
  // Yes to all skips the question only while notify is 0; with notify 1 the same mode asks again,
  // and Cancel keeps the old file. Without a window an existing file gives StatusFailed, but an
  // existing folder gives StatusCancelled.
  const FileReplaceCase cases[] = {
      {"new file, announced", There::Nothing, true, 0, 1, nullptr, nullptr, 0, "file:new"},
      {"new file, unannounced", There::Nothing, false, 0, 0, nullptr, nullptr, 0, "file:new"},
      {"file, OK", There::File, true, 0, 1, "ok", kAsk, 0, "file:new"},
      {"file, Cancel", There::File, true, 0, 1, "cancel", kAsk, StatusCancelled, "file:old"},
      {"file, no window", There::File, false, 0, 1, nullptr, nullptr, StatusFailed, "file:old"},
      {"file, after Yes to its folder", There::File, true, ReplaceAfterYes, 0, "ok", kAsk, 0, "file:new"},
      {"nothing, after Yes to its folder", There::Nothing, true, ReplaceAfterYes, 0, nullptr, nullptr, 0, "file:new"},
      {"file, Yes to all", There::File, true, ReplaceAll, 0, nullptr, nullptr, 0, "file:new"},
      {"file, Yes to all and a notice", There::File, true, ReplaceAll, 1, "cancel", kAsk, StatusCancelled,
       "file:old"},
      {"folder", There::Folder, true, 0, 1, "ok", kFolderThere, StatusCancelled, "dir"},
      {"folder, no window", There::Folder, false, 0, 1, nullptr, nullptr, StatusCancelled, "dir"},
      // An empty folder of the file's name is never removed to make room.
      {"folder, Yes to all", There::Folder, true, ReplaceAll, 0, nullptr, nullptr, StatusHostFileError, "dir"},
  };
  // The counter gives each case its own folder and source, so the third works on "to3/f3" and
  // cannot meet a target left by an earlier one.
  int n = 0;
  for (const FileReplaceCase& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = dir_.Folder("to" + std::to_string(++n));
    const std::string source = dir_.File("f" + std::to_string(n), "new");
    const std::string target = folder + "/f" + std::to_string(n);
    if (c.there == There::File) dir_.File("to" + std::to_string(n) + "/f" + std::to_string(n), "old");
    if (c.there == There::Folder) dir_.Folder("to" + std::to_string(n) + "/f" + std::to_string(n));
    if (c.answer) Steps(std::string("answer ") + c.answer);
    EXPECT_EQ(CopyToFolder(source, folder, c.notify, c.window, c.mode), c.expected);
    EXPECT_EQ(Boxes(), c.box ? std::vector<std::string>{Replaced(c.box, target)} : std::vector<std::string>{});
    // The whole folder is compared, not just the target, so a stray temporary beside it would fail
    // the case too.
    EXPECT_EQ(Tree(folder), (std::map<std::string, std::string>{{"f" + std::to_string(n), c.after}}));
    const std::vector<Notice> announced = {{PathAdded, target}};
    // A notice needs both success and a nonzero notify: "file, Cancel" asks for one but ends with
    // StatusCancelled, so none is expected.
    EXPECT_EQ(Notices(), c.expected == 0 && c.notify ? announced : std::vector<Notice>{});
    EXPECT_EQ(TempFolder::Read(source), "new");
  }
}

// The call is held as a function so that a row can use either helper, and it runs only once the
// tree has been recorded.
struct FileRefusalCase {
  const char* what;
  std::function<Status()> copy;
  const char* answer;
  std::vector<std::string> boxes;
  Status expected;
};

// What is refused touches nothing: the source and whatever is at the target stay.
TEST_F(HostFileCopyTest, RefusalsTouchNothing) {
  const std::string in = dir_.Folder("in"), file = dir_.File("in/f", "mine");
  const std::string other = dir_.Folder("other"), linked = dir_.Link("linked", in);
  // A hard link makes two paths name one file, so comparing path texts cannot reveal that source
  // and target are the same.
  const std::string hard = other + "/f";
  fs::create_hard_link(file, hard);
  dir_.File("plain", "p");
  const std::string itself = Replaced("\"Explorer\" stop OK: \"{} cannot be copied onto itself.\"", file);
  // An answer may hold several steps: "ok\nanswer ok" becomes two lines once the loop puts "answer
  // " in front. The hard link case needs both, first for the replace question and then for the box
  // saying that the file cannot be copied onto itself.
  const FileRefusalCase cases[] = {
      {"into its own folder", [&] { return CopyToFolder(file, in, 1, true); }, "ok", {itself}, StatusCancelled},
      {"into its own folder, no window", [&] { return CopyToFolder(file, in, 1, false); }, nullptr, {},
       StatusFailed},
      {"through a folder linking to its own",
       [&] { return CopyToFolder(file, linked, 1, true); },
       "ok",
       {Replaced("\"Explorer\" stop OK: \"{} cannot be copied onto itself.\"", linked + "/f")},
       StatusCancelled},
      {"through its own folder's \"..\"", [&] { return CopyToFolder(file, other + "/../in", 1, false); }, nullptr,
       {}, StatusFailed},
      {"onto another name of itself",
       [&] { return CopyToFolder(file, other, 1, true); },
       "ok\nanswer ok",
       {Replaced(kAsk, hard), Replaced("\"Explorer\" stop OK: \"{} cannot be copied onto itself.\"", hard)},
       StatusCancelled},
      {"into a missing folder", [&] { return CopyToFolder(file, dir_ / "missing", 1, true); }, nullptr, {},
       StatusPathNotFound},
      {"into a file", [&] { return CopyToFolder(file, dir_ / "plain", 1, true); }, nullptr, {},
       StatusHostFileError},
      {"under a name with a separator", [&] { return CopyAs(file, other, "../g", true); }, nullptr, {},
       StatusPathInvalid},
      {"under \"..\"", [&] { return CopyAs(file, other, "..", true); }, nullptr, {}, StatusPathInvalid},
      {"into a folder too long for the buffer",
       [&] { return CopyToFolder(file, in + "/" + std::string(PathTextSize, 'x'), 1, true); }, nullptr, {},
       StatusPathTooLong},
  };
  // Taken after all the setup, links included; one record serves every case because none may
  // change anything.
  const auto before = Tree(dir_.Path());
  for (const FileRefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.answer) Steps(std::string("answer ") + c.answer);
    EXPECT_EQ(c.copy(), c.expected);
    EXPECT_EQ(Boxes(), c.boxes);
    EXPECT_EQ(Tree(dir_.Path()), before);
    EXPECT_TRUE(Notices().empty());
  }
}

// A path is every byte: "f " beside "f" is another file, never f itself, so its copy
// onto f is the replace question for f, and it stays whole.
TEST_F(HostFileCopyTest, AFileAlikeButForBlanksIsAnother) {
  const std::string in = dir_.Folder("in"), file = dir_.File("in/f", "mine"), twin = dir_.File("in/f ", "twin");
  Steps("answer ok");
  EXPECT_EQ(CopyAs(twin, in, "f", true), 0);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Replaced(kAsk, file)});
  // Both entries end with the twin's contents: "f" was replaced, and "f " is still there as the
  // source.
  EXPECT_EQ(Tree(in), (std::map<std::string, std::string>{{"f", "file:twin"}, {"f ", "file:twin"}}));
}

// A copy that fails after the user's OK leaves the old target as it was, and no
// temporary beside it.
TEST_F(HostFileCopyTest, AFailedReplaceKeepsTheOldTarget) {
  const std::string source = dir_.File("f", std::string(200000, 'n'));
  const std::string folder = dir_.Folder("to"), target = dir_.File("to/f", "old");
  // The failure is tied to the copy onto this target, so the question still comes first and the
  // error strikes only after OK.
  host().area<sim::Files>().FailPath(target, sim::FileOp::Copy, EIO);
  Steps("answer ok");
  EXPECT_EQ(CopyToFolder(source, folder, 1, true), StatusHostFileError);
  EXPECT_EQ(Boxes(), std::vector<std::string>{Replaced(kAsk, target)});
  EXPECT_EQ(Tree(folder), (std::map<std::string, std::string>{{"f", "file:old"}}));
  EXPECT_TRUE(Notices().empty());
}

// After a failed copy the status names what is at fault: here the source.
TEST_F(HostFileCopyTest, AFailedCopySaysWhichPathIsAtFault) {
  // The target folder exists, so StatusPathNotFound can only mean the source. A missing folder
  // gives the same status in the refusal cases, where the source is the one that exists.
  const std::string folder = dir_.Folder("to");
  EXPECT_EQ(CopyToFolder(dir_ / "gone", folder, 0, false), StatusPathNotFound);
  EXPECT_FALSE(fs::exists(folder + "/gone"));
}

}  // namespace
