/*
 * Exercises the simulated host's file calls against real files in a temporary folder: filerefs,
 * listings, path splitting, changes on disk, type icons and formats. A test usually turns a path
 * into a fileref with Assign, passes the eight-byte field to the call under test and gives it back
 * with Deassign; List does the same round for a whole listing. The files() area sets the home or
 * current folder, plants failures and holds the notices that the calls leave. Order matters in the
 * tests that swap folders: a listing is followed by BetweenEvents, which ends the turn, before the
 * folder is changed behind the host's back.
 */
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "host/nodes.h"
#include "host/tables.h"
#include "simhost/files/files.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The host's calls take a text as pointer and int32_t length, so a size_t has to be narrowed at
// each call; the texts here are at most a few thousand bytes.
int32_t Len(const std::string& s) { return static_cast<int32_t>(s.size()); }

// Fixture shared by the tests below. gtest builds a new one for each test, so names such as "f" or
// "link" can be used again from test to test.
class FilesTest : public zoltest::HostTest {
 protected:
  // Reaches the state of the same host that the calls run on, so a home folder, planted failure or
  // icon set through it takes effect in the next call.
  sim::Files& files() { return host().area<sim::Files>(); }
  SessionHandle session() { return host().Session(); }

  // A fileref assigned through an empty field; the host's name comes back in it.
  std::string Assign(const std::string& path) {
    // Eight blanks ask the host to make up a name, which it writes over them. The field has no
    // terminating NUL, so the result is built from exactly eight bytes and keeps its padding. The
    // check is an EXPECT because gtest's ASSERT macros return without a value and cannot stand in
    // a function that returns a string.
    char field[8];
    std::memset(field, ' ', sizeof field);
    EXPECT_EQ(HostAssignFileref(field, session(), FilerefEngineDisk, path.data(), Len(path), 0), 0) << path;
    return std::string(field, 8);
  }
  // Takes the name with its padding, eight bytes in all, as Assign returned it. The status is
  // checked, so giving back the same fileref twice fails the test.
  void Deassign(const std::string& field) { EXPECT_EQ(HostDeassignFileref(field.data(), session()), 0); }

  // A copy of one entry with its own strings, because List frees the host's chain before it
  // returns.
  struct Listed {
    std::string name, type, path;
    bool isFolder;
    double size;
    std::string date;
  };
  // Assigns the folder, reads it, copies the chain, then frees the chain and the fileref, so a
  // listing leaves nothing behind for Accounting to report. Several tests call it and drop the
  // result: reading a folder also makes the host remember which folder the path led to, and later
  // changes are checked against that.
  std::vector<Listed> List(const std::string& folder, const char* filter = nullptr, int32_t flag = 0) {
    std::string field = Assign(folder);
    HostFolderEntry* head = nullptr;
    EXPECT_EQ(HostFolderRead(session()->directory, field.data(), filter, flag, &head), 0);
    std::vector<Listed> out;
    // The type is eight bytes padded with blanks and the path comes with a length, so both are
    // copied by size and not up to a NUL.
    for (HostFolderEntry* e = head; e; e = e->next)
      out.push_back({e->name, std::string(e->type, 8), std::string(e->path, static_cast<size_t>(e->pathLength)),
                     e->isFolder != 0, e->size, e->date});
    // The host's own count must agree with the walk along next. It has to be asked before the
    // chain is freed.
    EXPECT_EQ(HostListCount(head), static_cast<int32_t>(out.size()));
    EXPECT_EQ(HostListFree(session()->directory, head), 0);
    Deassign(field);
    return out;
  }

  // Where the tests make their files. The slash operator gives the full path of a name in it
  // without creating anything, while File, Folder and Link create the thing and return its path.
  zoltest::TempFolder dir_;
};

TEST_F(FilesTest, EmptyNameFieldsGetUniqueNamesAndLeftoversAreReported) {
  // Three spellings of an empty field: blanks, NULs, and a mixture of both. Each must be replaced
  // by a made-up name, and the three names must differ.
  char blanks[8], zeros[8], mixed[8] = {' ', '\0', ' ', '\0', ' ', ' ', ' ', ' '};
  std::memset(blanks, ' ', 8);
  std::memset(zeros, 0, 8);
  const std::string missing = dir_ / "not-there";
  for (char* f : {blanks, zeros, mixed})
    ASSERT_EQ(HostAssignFileref(f, session(), FilerefEngineDisk, missing.data(), Len(missing), 0), 0);
  EXPECT_NE(std::string(blanks, 8), std::string(zeros, 8));
  EXPECT_NE(std::string(zeros, 8), std::string(mixed, 8));
  // Two different questions about one fileref: the first asks whether the name is assigned, the
  // second whether its path exists. Assigning a path that is not there succeeds, so the first
  // answers 0 and the second StatusPathNotFound.
  EXPECT_EQ(HostFindFileref(blanks, session()), 0);
  EXPECT_EQ(HostFilerefExists(blanks, session()), StatusPathNotFound);

  // Accounting names what is still held. The three made-up filerefs have not been given back yet,
  // so exactly three of its lines speak of a fileref.
  auto problems = host().Accounting();
  EXPECT_EQ(std::count_if(problems.begin(), problems.end(),
                          [](const std::string& p) { return p.find("fileref") != std::string::npos; }),
            3);
  for (char* f : {blanks, zeros, mixed}) EXPECT_EQ(HostDeassignFileref(f, session()), 0);
  // Once given back, the name is unknown again: a second deassign is an error and not a silent
  // success, and a lookup gives the same status.
  EXPECT_EQ(HostDeassignFileref(blanks, session()), StatusFilerefUnassigned);
  EXPECT_EQ(HostFindFileref(blanks, session()), StatusFilerefUnassigned);

  // The name is given in lower case and looked up below as "MYREF   ", so filerefs are matched
  // without regard to case, while the caller's field keeps its own spelling. A blank engine name
  // is accepted like the disk engine.
  char named[8] = {'m', 'y', 'r', 'e', 'f', ' ', ' ', ' '};
  const std::string underHome = "~/x";
  files().SetHomeFolder("/session/home");
  ASSERT_EQ(HostAssignFileref(named, session(), "        ", underHome.data(), Len(underHome), 0), 0);
  EXPECT_EQ(std::string(named, 8), "myref   ");
  FileInfoRecord info{};
  ASSERT_EQ(HostFileInfo(0, "MYREF   ", session(), FileInfoPath, 0, &info), 0);
  const std::string path(info.path, static_cast<size_t>(info.pathLength));
  EXPECT_EQ(path, "/session/home/x");  // the host's home, never the user's
  // An engine the host does not have is refused, and the refusal leaves the earlier assignment in
  // place: the Deassign at the end of the test still finds MYREF.
  EXPECT_EQ(HostAssignFileref(named, session(), "TAPE    ", underHome.data(), Len(underHome), 0), StatusNotSupported);
  // A name given is the user's choice: it stays when the session ends, as it was meant to.
  problems = host().Accounting();
  // The streamed text is evaluated only when the check fails, and then at least one problem
  // exists, so front() is not reached on an empty list.
  EXPECT_TRUE(std::none_of(problems.begin(), problems.end(),
                           [](const std::string& p) { return p.find("fileref") != std::string::npos; }))
      << problems.front();
  Deassign("MYREF   ");
}

// Links are never followed: a link to a folder is a file to every test of the kind.
TEST_F(FilesTest, KindOfPathIsTakenFromThePathItself) {
  dir_.File("file.txt", "hello");
  dir_.Folder("folder");
  dir_.Link("to-folder", dir_ / "folder");
  dir_.Link("dangling", dir_ / "nowhere");
  // One path and the answer of each call that tests its kind. In the "to-folder" row the link
  // exists and has attributes, but every question about a folder gets StatusNotAFolder; "dangling"
  // gives the same answers, so where a link leads plays no part.
  struct Case {
    const char* name;
    Status exists, isFolder, attributes, pathType;
    uint8_t flags;
  };
  const Case cases[] = {
      {"file.txt", 0, StatusNotAFolder, 0, StatusNotAFolder, FileAttributeFile},
      {"folder", 0, 0, 0, 0, FileAttributeFolder},
      {"to-folder", 0, StatusNotAFolder, 0, StatusNotAFolder, FileAttributeFile},
      {"dangling", 0, StatusNotAFolder, 0, StatusNotAFolder, FileAttributeFile},
      {"missing", StatusPathNotFound, StatusPathNotFound, StatusPathNotFound, StatusPathNotFound, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = dir_ / c.name;
    std::string f = Assign(path);
    EXPECT_EQ(HostFilerefExists(f.data(), session()), c.exists);
    EXPECT_EQ(HostFilerefIsFolder(f.data(), session()), c.isFolder);
    // Zeroed for each row, so that for "missing" the flags read 0 because the failing call
    // reported none and not because of a leftover from the row before.
    FileInfoRecord info{};
    EXPECT_EQ(HostFileInfo(0, f.data(), session(), FileInfoAttributesAndPath, 0, &info), c.attributes);
    EXPECT_EQ(info.attributes, c.flags);
    if (c.attributes == 0) {
      EXPECT_EQ(std::string(info.path, static_cast<size_t>(info.pathLength)), path);
    }
    EXPECT_EQ(HostTestPathType(path.data(), Len(path), PathTypeFolder), c.pathType);
    // A file object is handed out for folders alone, with the same status as HostFilerefIsFolder.
    // It belongs to the caller and has to be released, but only if one was given.
    void* object = nullptr;
    EXPECT_EQ(HostQueryFileObject(f.data(), session(), &object), c.isFolder);
    if (object) {
      EXPECT_EQ(HostReleaseFileObject(object), 0);
    }
    Deassign(f);
  }
}

TEST_F(FilesTest, PathsAreResolvedFromTheCurrentFolderAndTheirDots) {
  const std::string cwd = fs::current_path().string();
  struct Case {
    std::string text, full;
  };
  // The text is tidied without looking at the disk, as most of these paths do not exist. In
  // "a/./b//c/../d" the "." and the empty part between the slashes drop out and ".." takes away c,
  // which leaves a/b/d below the current folder. At the root ".." has nothing to take away, so
  // "/.." stays "/".
  const Case cases[] = {
      {".", cwd},
      {"a/./b//c/../d", cwd + "/a/b/d"},
      {dir_ / "x/../y/", dir_ / "y"},
      {"/..", "/"},
      {"/", "/"},
      {dir_ / "plain", dir_ / "plain"},
      {dir_.Path() + "/.", dir_.Path()},
      {dir_ / "sub/..", dir_.Path()},
  };
  for (const Case& c : cases) {
    std::string f = Assign(c.text);
    FileInfoRecord info{};
    ASSERT_EQ(HostFileInfo(0, f.data(), session(), FileInfoPath, 0, &info), 0);
    EXPECT_EQ(std::string(info.path, static_cast<size_t>(info.pathLength)), c.full) << c.text;
    Deassign(f);
  }
  char field[8] = {};
  // The length given is 4, so the NUL counts as part of the path and makes it invalid; reading up
  // to the NUL would have accepted "/t".
  const char withNul[] = {'/', 't', '\0', 'x'};
  EXPECT_EQ(HostAssignFileref(field, session(), FilerefEngineDisk, withNul, 4, 0), StatusPathInvalid);
  // One byte more than the longest path allowed, to hit the limit exactly.
  const std::string tooLong(HostPathMax + 1, 'a');
  EXPECT_EQ(HostAssignFileref(field, session(), FilerefEngineDisk, tooLong.data(), Len(tooLong), 0),
            StatusPathTooLong);
  // Read by its length: the text goes on past it.
  const std::string longer = dir_ / "abcdef";
  field[0] = 0;
  // Three bytes fewer than the text holds: "abcdef" is passed as "abc", and the path read back
  // must end there.
  ASSERT_EQ(HostAssignFileref(field, session(), FilerefEngineDisk, longer.data(), Len(longer) - 3, 0), 0);
  FileInfoRecord info{};
  ASSERT_EQ(HostFileInfo(0, field, session(), FileInfoPath, 0, &info), 0);
  EXPECT_EQ(std::string(info.path, static_cast<size_t>(info.pathLength)), dir_ / "abc");
  HostDeassignFileref(field, session());
}

// The full path names the file itself: the links of its folders are resolved, its last
// component is not, and a folder that does not exist yet is kept as written.
TEST_F(FilesTest, FullPathsResolveTheLinksOfTheirFolders) {
  dir_.Folder("folder/sub");
  dir_.Link("to-folder", dir_ / "folder");
  // A relative link two levels down, which tells two orders of work apart. With "to-sub/../y",
  // following the link first would end in folder/y; taking ".." from the text first gives y
  // directly in the temporary folder, which is what the table expects.
  dir_.Link("to-sub", "folder/sub");
  // The temporary folder may itself be reached through a link, so the expected paths start from
  // its resolved form.
  const std::string real = fs::canonical(dir_.Path()).string();
  const std::pair<std::string, std::string> cases[] = {
      {dir_ / "to-folder/x", real + "/folder/x"},
      {dir_ / "to-folder", real + "/to-folder"},
      {dir_ / "to-sub/../y", real + "/y"},  // ".." is taken as written, before the link
      {dir_ / "to-folder/new/deeper", real + "/folder/new/deeper"},
      {dir_ / "to-folder/sub/", real + "/folder/sub"},
  };
  for (const auto& [text, full] : cases) {
    std::string f = Assign(text);
    FileInfoRecord info{};
    ASSERT_EQ(HostFileInfo(0, f.data(), session(), FileInfoPath, 0, &info), 0) << text;
    EXPECT_EQ(std::string(info.path, static_cast<size_t>(info.pathLength)), full) << text;
    Deassign(f);
  }
}

TEST_F(FilesTest, ListingHoldsEveryEntryOnceTypedWithoutFollowingLinks) {
  // Quotes, a semicolon, a percent sign, blanks at both ends and bytes that are not valid UTF-8
  // must all come through unchanged. The name of 40 letters is there for the name field, which
  // holds at most FolderEntryNameLength bytes.
  const std::vector<std::string> names = {"it's", "say \"hi\"", "a;b", "100%", " lead and trail ", "\xff\xfe-raw",
                                          std::string(40, 'n')};
  for (const auto& n : names) dir_.File(n, "12345");
  dir_.Folder("sub");
  dir_.Link("link-to-sub", dir_ / "sub");

  std::map<std::string, Listed> byName;
  // emplace refuses a key that is already there, so an entry listed twice shows up here instead of
  // quietly replacing the first.
  for (const Listed& e : List(dir_.Path())) EXPECT_TRUE(byName.emplace(e.name, e).second) << "twice: " << e.name;
  EXPECT_EQ(byName.size(), names.size() + 4);  // with sub, the link, "." and ".."
  for (const auto& n : names) {
    const std::string shown = n.substr(0, FolderEntryNameLength);
    // Must stop the test before the next line: operator[] would add an empty entry for a missing
    // name. Further down that does no harm, since an empty type or path fails its own comparison.
    ASSERT_TRUE(byName.count(shown)) << n;
    const Listed& e = byName[shown];
    EXPECT_EQ(e.type, "        ");
    EXPECT_FALSE(e.isFolder);
    EXPECT_EQ(e.path, dir_ / n);  // the path is never cut
    EXPECT_EQ(e.size, 5.0);
  }
  EXPECT_EQ(byName["sub"].type, FolderEntryTypeFolder);
  EXPECT_EQ(byName["link-to-sub"].type, "        ");
  EXPECT_EQ(byName["."].type, FolderEntryTypeFolder);
  EXPECT_EQ(byName[".."].path, dir_ / "..");

  std::vector<std::string> folders;
  // With the filter on, entries are kept by the same rule as the type: the link to a folder is
  // left out although it leads to one, while "." and ".." stay in.
  for (const Listed& e : List(dir_.Path(), FolderReadFilterFolders, FolderReadFilterOn)) folders.push_back(e.name);
  EXPECT_EQ(folders, (std::vector<std::string>{".", "..", "sub"}));
}

// Names that share long beginnings, end where others go on, or hold bytes above 127.
TEST_F(FilesTest, AListingIsInTheByteOrderOfItsNames) {
  // Chosen to tell byte order from its near relatives. "file_10" comes before "file_9", unlike in
  // a numeric order; "file_" comes before every name that goes on from it; the name starting with
  // byte 0xc3 comes last, which fails if bytes are compared as signed.
  std::vector<std::string> names = {"file_9", "file_10", "file_1", "file_", "B", "a", "\xc3\xa9", "a b",
                                    "file_00000000", "file_000000000", "file_0000000", "file_00000000x",
                                    "file_00000000y", std::string(60, 'q') + "2", std::string(60, 'q') + "10",
                                    std::string(61, 'q')};
  // 7919 and 1000 share no factor, so the 50 numbers differ. They come out of order, 0, 919, 838
  // and so on, and without padding, so the files are not created in the order they must be listed
  // in.
  for (int i = 0; i < 50; ++i) names.push_back("file_000" + std::to_string(i * 7919 % 1000) + ".txt");
  for (const auto& n : names) dir_.File(n, "");
  names.insert(names.end(), {".", ".."});
  // std::string compares its bytes as unsigned, which is the order wanted from the host. Sorting
  // also has to come before unique, which drops equal neighbours only.
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  std::vector<std::string> listed;
  // The last part of the path is compared and not the name field, because names that share 60
  // letters could be cut to the same text there.
  for (const Listed& e : List(dir_.Path())) listed.push_back(e.path.substr(e.path.rfind('/') + 1));
  EXPECT_EQ(listed, names);
}

TEST_F(FilesTest, ListingRefusesWhatIsNotAFolderAndStrangeDirectoryObjects) {
  dir_.File("f");
  dir_.Link("link", dir_.Path());
  for (const char* name : {"f", "link", "missing"}) {
    std::string field = Assign(dir_ / name);
    // Starts as a value that is no real pointer, to show that a refused read sets it to null.
    // Otherwise a caller could go on to walk or free rubbish.
    HostFolderEntry* head = reinterpret_cast<HostFolderEntry*>(1);
    EXPECT_NE(HostFolderRead(session()->directory, field.data(), nullptr, 0, &head), 0) << name;
    EXPECT_EQ(head, nullptr);
    Deassign(field);
  }
  std::string field = Assign(dir_.Path());
  HostFolderEntry* head = nullptr;
  int other = 0;
  // The address of an int stands in for the session's directory object. The call refuses it with a
  // status and records one fault, which TakeFaults collects.
  EXPECT_EQ(HostFolderRead(&other, field.data(), nullptr, 0, &head), StatusFailed);
  EXPECT_EQ(TakeFaults().size(), 1u);
  ASSERT_EQ(HostFolderRead(session()->directory, field.data(), nullptr, 0, &head), 0);
  // Asked while the chain is still held, so Accounting must speak of a listing; the chain is freed
  // right after.
  const auto problems = host().Accounting();
  EXPECT_TRUE(std::any_of(problems.begin(), problems.end(),
                          [](const std::string& p) { return p.find("listing") != std::string::npos; }));
  HostListFree(session()->directory, head);
  Deassign(field);
}

TEST_F(FilesTest, SplitAndJoinTakeAnyLengthButRefuseWhatDoesNotFit) {
  struct Split {
    std::string path, name, folder;
  };
  // A slash at the end does not make an empty name: "/a/b/" splits into "b" and "/a". The root
  // stays as the folder of "/c", a bare name has an empty folder, and a doubled slash leaves none
  // at the end of the folder.
  const Split splits[] = {
      {"/a/b/c", "c", "/a/b"}, {"/a/b/", "b", "/a"}, {"/c", "c", "/"}, {"c", "c", ""}, {"a//b", "b", "a"},
  };
  for (const Split& s : splits) {
    char name[PathTextSize], folder[PathTextSize];
    // Both lengths go in as the size of the buffer and come out as the length of the text, so they
    // have to be set again before every call.
    int32_t nl = sizeof name, fl = sizeof folder;
    ASSERT_EQ(HostSplitPath(name, &nl, s.path.data(), Len(s.path), folder, &fl), 0) << s.path;
    EXPECT_EQ(std::string(name, static_cast<size_t>(nl)), s.name);
    EXPECT_EQ(std::string(folder, static_cast<size_t>(fl)), s.folder);
  }
  char name[8];
  int32_t nl = sizeof name;
  // The root has no last part to return as a name. The null folder arguments show that a caller
  // may ask for the name alone.
  EXPECT_EQ(HostSplitPath(name, &nl, "/", 1, nullptr, nullptr), StatusPathInvalid);
  // "abcd" needs four bytes and three are offered. The call refuses instead of cutting the name,
  // and leaves the length as it was given.
  nl = 3;
  EXPECT_EQ(HostSplitPath(name, &nl, "/x/abcd", 7, nullptr, nullptr), StatusPathTooLong);
  EXPECT_EQ(nl, 3);

  // A deep path longer than the usual 260 bytes is taken whole.
  std::string deep = "/";
  while (deep.size() < 3000) deep += "folder/";
  // The loop stops at 3004 bytes, so the whole path has 3012. The join is given the first 3003,
  // which is without "leaf.txt" and without the slash before it, and has to put that slash back.
  // The buffer holds exactly 3012 bytes, so the result needs no room for a terminator; one byte
  // less is refused.
  deep += "leaf.txt";
  std::vector<char> out(deep.size());
  int32_t ol = Len(deep);
  ASSERT_EQ(HostJoinPath(out.data(), &ol, "leaf.txt", 8, nullptr, deep.data(), Len(deep) - 9), 0);
  EXPECT_EQ(std::string(out.data(), static_cast<size_t>(ol)), deep);
  ol = Len(deep) - 1;
  EXPECT_EQ(HostJoinPath(out.data(), &ol, "leaf.txt", 8, nullptr, deep.data(), Len(deep) - 9), StatusPathTooLong);

  std::string f = Assign(dir_.Path());
  char joined[HostPathBufferSize];
  int32_t jl = sizeof joined;
  // When a fileref and a folder text are both given, the fileref decides. The last check of the
  // test shows the other side: an unassigned fileref is an error, and the text "/x" does not step
  // in for it.
  ASSERT_EQ(HostJoinPath(joined, &jl, "n", 1, f.data(), "/ignored", 8), 0);
  EXPECT_EQ(std::string(joined, static_cast<size_t>(jl)), dir_ / "n");
  Deassign(f);
  jl = sizeof joined;
  EXPECT_EQ(HostJoinPath(joined, &jl, "n", 1, "NOSUCH  ", "/x", 2), StatusFilerefUnassigned);
}

TEST_F(FilesTest, CreateFolderAnnouncesWhatItMadeAndSpellsWhatExisted) {
  const std::string parent = dir_.Path();
  HostOwner owner{};
  HostListener* listener = nullptr;
  ASSERT_EQ(HostEventSubscribe(&owner, session(), &listener, nullptr), 0);
  // Set up before the folder is made, so that the notice has a listener to reach. Only the kind is
  // filled in; the notice still arrives, and its subkind and action are read from the record that
  // comes back in got.
  InterestRecord wants{{PathNoticeKind, 0, 0}};
  InterestRecord* interests[] = {&wants};
  HostEventInterests(listener, interests, 1);
  char result[HostCreatedPathSize];
  int32_t rl = sizeof result;
  ASSERT_EQ(HostCreateFolder(result, &rl, parent.data(), Len(parent), "new one", 7, FileTypeBlank, session()), 0);
  BusEvent event{};
  const InterestRecord* got = nullptr;
  int64_t a = 0, b = 0;
  ASSERT_EQ(HostEventNext(listener, &event, &got, &a, &b), 0);
  EXPECT_EQ(got->word[1], PathNoticeSubkind);
  EXPECT_EQ(got->word[2], PathAdded);
  // The event carries the size of the path record, the path's length plus 20, and the stored
  // notice must give the same number in recordSize.
  EXPECT_EQ(b, Len(dir_ / "new one") + 20);
  EXPECT_NE(HostEventNext(listener, &event, &got, &a, &b), 0);  // announced once
  HostEventUnsubscribe(listener);
  EXPECT_EQ(std::string(result, static_cast<size_t>(rl)), dir_ / "new one");
  EXPECT_TRUE(fs::is_directory(dir_ / "new one"));
  ASSERT_EQ(files().PathNotices().size(), 1u);
  EXPECT_EQ(files().PathNotices()[0].action, PathAdded);
  EXPECT_EQ(files().PathNotices()[0].path, dir_ / "new one");
  EXPECT_EQ(files().PathNotices()[0].recordSize, Len(dir_ / "new one") + 20);

  rl = sizeof result;
  // Finding the folder already there is not a plain failure: the result still spells its path, so
  // a caller can go on with it. No second notice is made, as the count of 1 further down shows.
  EXPECT_EQ(HostCreateFolder(result, &rl, parent.data(), Len(parent), "new one", 7, FileTypeBlank, session()),
            StatusFolderExists);
  EXPECT_EQ(std::string(result, static_cast<size_t>(rl)), dir_ / "new one");
  dir_.File("plain");
  rl = sizeof result;
  EXPECT_EQ(HostCreateFolder(result, &rl, parent.data(), Len(parent), "plain", 5, nullptr, session()),
            StatusNotAFolder);
  // With a parent given the name must be a single part. A slash or dots could lead to another
  // folder than the parent.
  for (const char* bad : {"a/b", "..", "."}) {
    rl = sizeof result;
    EXPECT_EQ(HostCreateFolder(result, &rl, parent.data(), Len(parent), bad, static_cast<int32_t>(strlen(bad)),
                               nullptr, session()),
              StatusPathInvalid)
        << bad;
  }
  // Four bytes cannot hold the path. The size has to be checked before anything is made, since
  // otherwise the call would fail and yet leave a folder behind.
  rl = 4;
  EXPECT_EQ(HostCreateFolder(result, &rl, parent.data(), Len(parent), "other", 5, nullptr, session()),
            StatusPathTooLong);
  EXPECT_FALSE(fs::exists(dir_ / "other"));
  EXPECT_EQ(files().PathNotices().size(), 1u);

  // With no parent the name is a whole path, relative ones taken from the current folder;
  // the result spells it in full.
  files().SetCurrentFolder(parent);
  // Three spellings of one existing folder. "deep" does not exist, so the last works only because
  // ".." is applied to the text and not looked up on disk.
  for (const char* path : {"new one", "./new one", "deep/../new one"}) {
    rl = sizeof result;
    EXPECT_EQ(HostCreateFolder(result, &rl, nullptr, 0, path, static_cast<int32_t>(strlen(path)), FileTypeBlank,
                               session()),
              StatusFolderExists)
        << path;
    EXPECT_EQ(std::string(result, static_cast<size_t>(rl)), dir_ / "new one") << path;
  }
  files().SetCurrentFolder("");
}

TEST_F(FilesTest, RenameNeverReplacesAndAnnouncesOldThenNew) {
  const std::string a = dir_.File("a", "A"), b = dir_.File("b", "B"), c = dir_ / "c";
  // POSIX rename would replace an existing file without a word, so the host has to refuse by
  // itself. Both files are read again to show that neither was touched.
  EXPECT_EQ(HostRenamePath(a.data(), Len(a), b.data(), Len(b), session()), StatusRenameTargetExists);
  EXPECT_EQ(zoltest::TempFolder::Read(a), "A");
  EXPECT_EQ(zoltest::TempFolder::Read(b), "B");
  const std::string folder = dir_.Folder("f");
  EXPECT_EQ(HostRenamePath(a.data(), Len(a), folder.data(), Len(folder), session()), StatusRenameTargetExists);
  EXPECT_TRUE(files().PathNotices().empty());

  ASSERT_EQ(HostRenamePath(a.data(), Len(a), c.data(), Len(c), session()), 0);
  EXPECT_EQ(zoltest::TempFolder::Read(c), "A");
  ASSERT_EQ(files().PathNotices().size(), 1u);
  const auto& n = files().PathNotices()[0];
  EXPECT_EQ(n.action, PathRenamed);
  EXPECT_EQ(n.fileref, "        ");
  EXPECT_EQ(n.oldPath, a);
  EXPECT_EQ(n.path, c);
  // A rename's record holds both paths, so its size is the sum of their lengths plus 20.
  EXPECT_EQ(n.recordSize, Len(a) + Len(c) + 20);
  EXPECT_EQ(HostRenamePath(a.data(), Len(a), c.data(), Len(c), session()), StatusPathNotFound);

  // Another name of the same file is an existing target too: nothing happens, nothing is announced.
  const std::string hard = dir_ / "hard";
  // Given two hard links to one file, POSIX rename does nothing and reports success. Passing that
  // on would tell the user of a rename that did not happen, hence the explicit refusal.
  fs::create_hard_link(c, hard);
  EXPECT_EQ(HostRenamePath(c.data(), Len(c), hard.data(), Len(hard), session()), StatusRenameTargetExists);
  EXPECT_EQ(HostRenamePath(c.data(), Len(c), c.data(), Len(c), session()), StatusRenameTargetExists);
  EXPECT_TRUE(fs::exists(c));
  EXPECT_EQ(files().PathNotices().size(), 1u);
}

TEST_F(FilesTest, RemoveTakesFilesLinksAndEmptyFoldersOnly) {
  dir_.Folder("sub");
  dir_.File("sub/inner");
  dir_.Folder("empty");
  const std::string plain = dir_.File("plain");
  const std::string link = dir_.Link("link", dir_ / "sub");
  dir_.Link("filelink", plain);
  // The rows run in order on the same files, and gone says whether the path is absent afterwards.
  // "sub" is tried while it still holds "inner", which a later row removes; "missing" and
  // "plain/below" count as gone because nothing was ever there.
  struct Case {
    const char* name;
    Status status;
    bool gone;
  };
  const Case cases[] = {
      {"sub", StatusFolderNotEmpty, false},
      {"link", 0, true},
      {"empty", 0, true},
      {"sub/inner", 0, true},
      {"missing", StatusRemoveFailed, true},
      {"plain/below", StatusRemoveFailed, true},  // a file is no folder to remove from
      {"filelink", 0, true},
  };
  for (const Case& c : cases) {
    const std::string p = dir_ / c.name;
    EXPECT_EQ(HostRemovePath(p.data(), Len(p), session()), c.status) << c.name;
    // symlink_status looks at the link itself. With exists(p) alone a link whose target is missing
    // would pass for removed.
    EXPECT_EQ(!fs::exists(fs::symlink_status(p)), c.gone) << c.name;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "sub"));  // the links went, not what they led to
  EXPECT_TRUE(fs::is_regular_file(plain));
  EXPECT_TRUE(files().PathNotices().empty());
}

// A run of removals is made within the folder as it was first opened, until the user's
// turn comes or the host itself renames a folder: a folder swapped for a link meanwhile is
// not followed.
TEST_F(FilesTest, RemovalsStayInTheFolderTheyBeganInForTheTurn) {
  auto remove = [&](const std::string& p) { return HostRemovePath(p.data(), Len(p), session()); };
  const std::string f = dir_.Folder("f"), elsewhere = dir_.Folder("elsewhere");
  dir_.File("f/a");
  dir_.File("f/b");
  dir_.File("elsewhere/b");
  // The first removal of the turn opens f and holds it. The swap that follows is made with
  // std::filesystem, so the host is not told: "f/b" is then taken from the folder now called
  // "moved", and the file of that name behind the link stays.
  ASSERT_EQ(remove(f + "/a"), 0);
  fs::rename(f, dir_ / "moved");
  fs::create_directory_symlink(elsewhere, f);
  EXPECT_EQ(remove(f + "/b"), 0);
  EXPECT_FALSE(fs::exists(dir_ / "moved/b"));
  EXPECT_TRUE(fs::exists(elsewhere + "/b"));

  // The next turn takes the path as it now is.
  host().BetweenEvents();
  // At this point f is the link, so this takes the link away and leaves "elsewhere" alone.
  fs::remove(f);
  dir_.Folder("f");
  dir_.File("f/c");
  EXPECT_EQ(remove(f + "/c"), 0);
  EXPECT_TRUE(fs::is_empty(f));

  // Within one turn, a folder the host renamed away is not removed from again.
  dir_.File("f/d");
  dir_.File("f/e");
  EXPECT_EQ(remove(f + "/d"), 0);
  const std::string g = dir_ / "g";
  // The same swap, but made through the host, which then lets go of the folder it held. So "f/e"
  // is removed from the new f, and the file that went along to g stays; had the old folder still
  // been held, the one in g would have gone.
  ASSERT_EQ(HostRenamePath(f.data(), Len(f), g.data(), Len(g), session()), 0);
  dir_.Folder("f");
  dir_.File("f/e");
  EXPECT_EQ(remove(f + "/e"), 0);
  EXPECT_TRUE(fs::is_empty(f));
  EXPECT_TRUE(fs::exists(g + "/e"));
}

// Once a folder is listed, a change in it is made only while its path still leads to the
// folder that was listed: moved away and another folder or a link put at its path, or a
// folder of it swapped for a link, nothing is done there, and the status names the
// folder that changed.  A change the host itself made (a rename) moves what was listed.
TEST_F(FilesTest, ChangesAreMadeOnlyInTheFolderThatWasListed) {
  // Turns a status into its message, copied by the length returned. The status is the same number
  // for every changed folder, so the path in the message comes from what the host remembers of the
  // refusal; ask right after the call that failed.
  auto text = [](Status s) {
    char out[512];
    return std::string(out, static_cast<size_t>(HostReturnCodeText(nullptr, out, s, sizeof out, 0, 0)));
  };
  const std::string src = dir_.File("src", "new");
  // One kind of change, run on folder d. The lambdas capture nothing, which lets them convert to a
  // plain function pointer, so the folder, the source and the session are passed in.
  struct Op {
    const char* name;
    Status (*run)(const std::string& folder, const std::string& src, SessionHandle session);
  };
  // The joined paths are temporaries that live until the end of the full expression, so their
  // data() stays valid during the call. Pointer and length come from two separate strings with
  // equal text.
  const Op ops[] = {
      {"remove", [](const std::string& d, const std::string&,
                    SessionHandle s) { return HostRemovePath((d + "/a").data(), Len(d + "/a"), s); }},
      {"remove below", [](const std::string& d, const std::string&,
                          SessionHandle s) { return HostRemovePath((d + "/sub/s").data(), Len(d + "/sub/s"), s); }},
      {"rename", [](const std::string& d, const std::string&,
                    SessionHandle s) { return HostRenamePath((d + "/a").data(), Len(d + "/a"), (d + "/z").data(),
                                                             Len(d + "/z"), s); }},
      {"copy into",
       [](const std::string& d, const std::string& from, SessionHandle s) {
         return HostCopyPath(from.data(), Len(from), (d + "/n").data(), Len(d + "/n"), s);
       }},
      {"copy from", [](const std::string& d, const std::string& from,
                       SessionHandle s) { return HostCopyPath((d + "/a").data(), Len(d + "/a"), (from + "2").data(),
                                                              Len(from + "2"), s); }},
      {"create folder", [](const std::string& d, const std::string&, SessionHandle s) {
         char made[300];
         int32_t length = sizeof made;
         return HostCreateFolder(made, &length, d.data(), Len(d), "new", 3, nullptr, s);
       }},
  };
  // Numbers the folders, so each of the 12 combinations of change and swap starts with folders the
  // host has not seen before.
  int round = 0;
  for (const bool link : {true, false})
    for (const Op& op : ops) {
      SCOPED_TRACE(std::string(op.name) + (link ? " with a link" : " with another folder"));
      ++round;
      const std::string d = dir_.Folder("d" + std::to_string(round)), other = dir_.Folder("o" + std::to_string(round));
      // Both folders get the same names inside, so a change that follows the path finds something
      // to act on. Each file holds its own path as text, which shows later that the files of the
      // other folder were neither removed nor replaced.
      for (const std::string& f : {d, other}) {
        dir_.Folder(f.substr(dir_.Path().size() + 1) + "/sub");
        for (const char* n : {"/a", "/sub/s"}) std::ofstream(f + n) << f + n;
      }
      List(d);
      host().BetweenEvents();
      fs::rename(d, d + ".moved");
      // Once a link, once a real folder with the same contents. In the second case names and kinds
      // all match, so only the identity of the folder can give the change away.
      if (link) fs::create_directory_symlink(other, d);
      else fs::copy(other, d, fs::copy_options::recursive);
      const Status s = op.run(d, src, session());
      EXPECT_EQ(s, StatusFolderChanged);
      const std::string said = text(s);
      EXPECT_NE(said.find("The folder " + d + " changed since it was listed"), std::string::npos) << said;
      for (const char* n : {"/a", "/sub/s"}) EXPECT_EQ(zoltest::TempFolder::Read(other + n), other + n) << n;
      // These are the names the rename, the copy and the new folder would have left in the other
      // folder; "src2" below is what copying out of it would have made.
      EXPECT_FALSE(fs::exists(other + "/z") || fs::exists(other + "/n") || fs::exists(other + "/new"));
      EXPECT_FALSE(fs::exists(src + "2"));
    }

  // A folder of the listing swapped for another: it is not removed, nor asked about.
  const std::string swapped = dir_.Folder("swapped");
  dir_.Folder("swapped/sub");
  List(swapped);
  host().BetweenEvents();
  fs::rename(swapped + "/sub", swapped + "/sub.moved");
  dir_.Folder("swapped/sub");
  dir_.File("swapped/sub/new", "new");
  const std::string sub = swapped + "/sub";
  // The folder put there is not empty, yet the answer is StatusFolderChanged and not
  // StatusFolderNotEmpty: whether it is still the listed folder is settled first. Otherwise a
  // caller might offer to empty a folder the user has not seen.
  EXPECT_EQ(HostRemovePath(sub.data(), Len(sub), session()), StatusFolderChanged);
  EXPECT_NE(text(StatusFolderChanged).find(sub + " changed since it was listed"), std::string::npos);
  EXPECT_EQ(zoltest::TempFolder::Read(sub + "/new"), "new");

  // A folder of the listing swapped for a link: changes below it go nowhere.
  const std::string d = dir_.Folder("kept"), elsewhere = dir_.Folder("elsewhere");
  dir_.Folder("kept/sub");
  dir_.File("kept/sub/s");
  dir_.File("elsewhere/s", "elsewhere");
  List(d);
  host().BetweenEvents();
  fs::rename(d + "/sub", d + "/sub.moved");
  fs::create_directory_symlink(elsewhere, d + "/sub");
  const std::string below = d + "/sub/s";
  EXPECT_EQ(HostRemovePath(below.data(), Len(below), session()), StatusFolderChanged);
  EXPECT_NE(text(StatusFolderChanged).find(d + "/sub"), std::string::npos);
  EXPECT_EQ(zoltest::TempFolder::Read(elsewhere + "/s"), "elsewhere");

  // Renamed by the host itself, the folder is still the one that was listed.
  const std::string renamed = dir_ / "renamed", a = renamed + "/sub.moved/s";
  // The path is new but the folder is the one listed before, and since the host did the rename it
  // carries its knowledge over. The removal in the next turn is therefore allowed.
  ASSERT_EQ(HostRenamePath(d.data(), Len(d), renamed.data(), Len(renamed), session()), 0);
  host().BetweenEvents();
  EXPECT_EQ(HostRemovePath(a.data(), Len(a), session()), 0);
}

// A listing made while a change is under way (a tree's walk) is not what the user saw: a
// folder swapped for another since the user's listing stays refused, in that turn and the
// next, until the user lists the folder above it again.  And below a folder held for the
// turn a walk lists and changes within that folder, whatever a link put above it leads to.
TEST_F(FilesTest, AListingMadeDuringAChangeNeverStandsForWhatTheUserSaw) {
  auto remove = [&](const std::string& p) { return HostRemovePath(p.data(), Len(p), session()); };
  const std::string d = dir_.Folder("d");
  dir_.Folder("d/sub");
  dir_.File("d/sub/s", "listed");
  List(d);
  host().BetweenEvents();
  fs::rename(d + "/sub", d + "/sub.moved");
  dir_.Folder("d/sub");
  dir_.File("d/sub/s", "other");
  // The first pass is in the turn of the swap, the second in the one after. Both list the swapped
  // folder just before the removal, and neither listing may make the new folder acceptable.
  for (int turn = 0; turn < 2; ++turn) {
    SCOPED_TRACE(turn);
    List(d + "/sub");  // a walk's, in the turn of the change
    EXPECT_EQ(remove(d + "/sub/s"), StatusFolderChanged);
    host().BetweenEvents();
  }
  // Listing the folder above shows the user the new "sub", and ending the turn makes that listing
  // count. The removal then takes the file in the new folder, while the one in "sub.moved" stays.
  List(d);
  host().BetweenEvents();
  EXPECT_EQ(remove(d + "/sub/s"), 0);
  EXPECT_EQ(zoltest::TempFolder::Read(d + "/sub.moved/s"), "listed");

  const std::string t = dir_.Folder("t"), elsewhere = dir_.Folder("elsewhere");
  // Two trees with the same names, whose files hold the name of their side, so that it can be told
  // which one a call reached.
  for (const std::string& side : {std::string("t"), std::string("elsewhere")}) {
    dir_.Folder(side + "/w/deep");
    dir_.File(side + "/w/a", side);
    dir_.File(side + "/w/deep/b", side);
  }
  List(t);
  host().BetweenEvents();
  List(t + "/w");
  // This removal is what holds "w" for the rest of the turn. After t is swapped for a link, the
  // text of "t/w/deep" leads to the other tree, but the listing and the next removal still work
  // below the held folder, now under "t.moved".
  ASSERT_EQ(remove(t + "/w/a"), 0);
  fs::rename(t, dir_ / "t.moved");
  fs::create_directory_symlink(elsewhere, t);
  const std::vector<Listed> deep = List(t + "/w/deep");
  const auto b = std::find_if(deep.begin(), deep.end(), [](const Listed& e) { return e.name == "b"; });
  ASSERT_NE(b, deep.end());
  EXPECT_EQ(remove(b->path), 0);
  EXPECT_FALSE(fs::exists(dir_ / "t.moved/w/deep/b"));
  EXPECT_EQ(zoltest::TempFolder::Read(elsewhere + "/w/deep/b"), "elsewhere");
}

// A folder the host makes is held as made: a link put at its name before anything is
// copied into it leads nowhere, in that turn (what is copied goes into the folder made)
// and in the next (refused, naming it).
TEST_F(FilesTest, CopiesGoIntoTheFolderTheHostMade) {
  const std::string t = dir_.Folder("t"), elsewhere = dir_.Folder("elsewhere"), src = dir_.File("src", "copied");
  char made[300];
  int32_t length = sizeof made;
  ASSERT_EQ(HostCreateFolder(made, &length, t.data(), Len(t), "new", 3, nullptr, session()), 0);
  const std::string fresh = t + "/new", into = fresh + "/x";
  fs::rename(fresh, t + "/new.moved");
  fs::create_directory_symlink(elsewhere, fresh);
  // Still in the turn that made the folder: the copy lands in "new.moved" although the path now
  // leads through the link. After the turn has ended the same call is refused, and "elsewhere" is
  // empty in both cases.
  EXPECT_EQ(HostCopyPath(src.data(), Len(src), into.data(), Len(into), session()), 0);
  EXPECT_EQ(zoltest::TempFolder::Read(t + "/new.moved/x"), "copied");
  host().BetweenEvents();
  EXPECT_EQ(HostCopyPath(src.data(), Len(src), into.data(), Len(into), session()), StatusFolderChanged);
  EXPECT_TRUE(fs::is_empty(elsewhere));
}

// A move's removal takes only what its copy read: the file or link as it was read, or an
// empty folder.  A version saved or written since, or a file no copy read, stays, and
// the status names it; a plain delete is not held to what was copied.
TEST_F(FilesTest, AMovesRemovalTakesOnlyWhatTheCopyRead) {
  auto removeCopied = [&](const std::string& p) { return HostRemoveCopiedPath(p.data(), Len(p), session()); };
  auto copy = [&](const std::string& from) {
    // Inside a lambda ASSERT leaves only the lambda; the test itself goes on after a failed copy.
    const std::string to = from + ".copy";
    ASSERT_EQ(HostCopyPath(from.data(), Len(from), to.data(), Len(to), session()), 0) << from;
  };
  struct Case {
    const char* name;
    void (*change)(const std::string& file);
    Status removal;
  };
  // Each change leaves the path in place but not the file as it was read. "saved over" puts
  // another file at the name, as many editors do; "written into" keeps the file but grows it from
  // 4 bytes to 8; the last one deletes it and makes a new one.
  const Case cases[] = {
      {"unchanged", [](const std::string&) {}, 0},
      {"saved over",
       [](const std::string& f) {
         std::ofstream(f + ".new") << "saved";
         fs::rename(f + ".new", f);
       },
       StatusNotWhatWasCopied},
      {"written into", [](const std::string& f) { std::ofstream(f, std::ios::app) << "more"; }, StatusNotWhatWasCopied},
      {"removed and made again", [](const std::string& f) {
         fs::remove(f);
         std::ofstream(f) << "again";
       },
       StatusNotWhatWasCopied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string f = dir_.File(std::string("f-") + c.name, "read");
    copy(f);
    c.change(f);
    const Status s = removeCopied(f);
    EXPECT_EQ(s, c.removal);
    EXPECT_EQ(fs::exists(f), s != 0);
    if (s != 0) {
      char said[512];
      EXPECT_NE(std::string(said, static_cast<size_t>(HostReturnCodeText(nullptr, said, s, sizeof said, 0, 0)))
                    .find(f + " is not the file that was copied"),
                std::string::npos);
    }
  }
  const std::string link = dir_.Link("link", "somewhere"), unread = dir_.File("unread"), kept = dir_.File("kept");
  // The link's target does not exist, so copying and removing it work only if both act on the link
  // itself.
  copy(link);
  EXPECT_EQ(removeCopied(link), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_EQ(removeCopied(unread), StatusNotWhatWasCopied);
  const std::string full = dir_.Folder("full"), empty = dir_.Folder("empty");
  dir_.File("full/x");
  // Folders need no earlier copy: an empty one may go, and one that still holds something is kept
  // with the usual status.
  EXPECT_EQ(removeCopied(full), StatusFolderNotEmpty);
  EXPECT_EQ(removeCopied(empty), 0);
  copy(kept);
  std::ofstream(kept, std::ios::app) << "more";
  // The same kind of change that stops removeCopied does not stop a plain removal.
  EXPECT_EQ(HostRemovePath(kept.data(), Len(kept), session()), 0);
  EXPECT_TRUE(fs::exists(unread) && fs::exists(full));
}

TEST_F(FilesTest, CopyReplacesOnlyThroughACompleteCopyAndNeverOntoItsSource) {
  const std::string big(200000, 'b');
  const std::string src = dir_.File("src", big), target = dir_.File("target", "old");
  ::chmod(src.c_str(), 0640);
  ASSERT_EQ(HostCopyPath(src.data(), Len(src), target.data(), Len(target), session()), 0);
  EXPECT_EQ(zoltest::TempFolder::Read(target), big);
  EXPECT_EQ(fs::status(target).permissions(), fs::status(src).permissions());
  // A new file takes the source's mode too, whatever the process's mask.
  const mode_t mask = ::umask(077);
  const std::string fresh = dir_ / "fresh";
  ASSERT_EQ(HostCopyPath(src.data(), Len(src), fresh.data(), Len(fresh), session()), 0);
  ::umask(mask);
  EXPECT_EQ(zoltest::TempFolder::Read(fresh), big);
  EXPECT_EQ(fs::status(fresh).permissions(), fs::status(src).permissions());

  // The same file under another name is refused, also through a linked folder.
  dir_.Link("alias", dir_.Path());
  // The link leads back to the folder it is in, so this path names src itself. Text comparison
  // cannot see that, and opening the target for writing would have emptied the source.
  const std::string same = dir_ / "alias/src";
  EXPECT_EQ(HostCopyPath(src.data(), Len(src), same.data(), Len(same), session()), StatusSameFile);
  EXPECT_EQ(zoltest::TempFolder::Read(src), big);

  // A copy that fails half way leaves the old target and no temporary behind.
  const std::string kept = dir_.File("kept", "old");
  // The failure is tied to the target's path and the copy operation, so the error comes while that
  // target is being written.
  files().FailPath(kept, sim::FileOp::Copy, EIO);
  EXPECT_EQ(HostCopyPath(src.data(), Len(src), kept.data(), Len(kept), session()), StatusHostFileError);
  EXPECT_EQ(zoltest::TempFolder::Read(kept), "old");
  // One that fails half way where nothing was leaves nothing.
  const std::string none = dir_ / "none";
  files().FailPath(none, sim::FileOp::Copy, EIO);
  EXPECT_EQ(HostCopyPath(src.data(), Len(src), none.data(), Len(none), session()), StatusHostFileError);
  EXPECT_FALSE(fs::exists(fs::symlink_status(none)));
  for (const auto& e : fs::directory_iterator(dir_.Path()))
    EXPECT_EQ(e.path().filename().string().find(".zoltmp"), std::string::npos);

  const std::string link = dir_.Link("link", "somewhere"), linkCopy = dir_ / "link-copy";
  ASSERT_EQ(HostCopyPath(link.data(), Len(link), linkCopy.data(), Len(linkCopy), session()), 0);
  EXPECT_EQ(fs::read_symlink(linkCopy), "somewhere");
  const std::string folder = dir_.Folder("folder");
  // A folder is refused as target and as source: this call copies single files and links.
  EXPECT_EQ(HostCopyPath(src.data(), Len(src), folder.data(), Len(folder), session()), StatusHostFileError);
  EXPECT_EQ(HostCopyPath(folder.data(), Len(folder), target.data(), Len(target), session()), StatusHostFileError);
  EXPECT_TRUE(files().PathNotices().empty());
}

TEST_F(FilesTest, TypeIconsAnswerOnlyWhatIsRegistered) {
  // Types are eight characters padded with blanks, and "TXT" and "txt" find the same registration.
  for (const char* t : {"FOLDER  ", ".       ", "UNKNOWN ", "TXT     ", "txt     "})
    EXPECT_NE(HostLookupFileTypeIcon(t, 0), NoIcon) << t;
  // The registrations are keys named by the type: a blank type names none.
  EXPECT_EQ(HostLookupFileTypeIcon("        ", 0), NoIcon);
  EXPECT_EQ(HostLookupFileTypeIcon("VERYLONG", 0), NoIcon);
  files().SetTypeIcon("VERYLONG", 77);
  EXPECT_EQ(HostLookupFileTypeIcon("VERYLONG", 0), 77);
  files().RemoveTypeIcon("TXT");
  EXPECT_EQ(HostLookupFileTypeIcon("TXT     ", 0), NoIcon);

  const std::string p = dir_.File("x.txt");
  // The list works both ways: the first attribute passes the path in, and the host writes the icon
  // into the value of the second.
  ControlAttribute list[2] = {AttrStr(FileIconPath, p.data(), Len(p)), AttrQuery(FileIconAnswer)};
  // Replaces the type AttrStr gave, so the test covers a path sent with the alternate text type.
  list[0].valueType = AttrTextAlt;
  EXPECT_NE(HostQueryFileIcon(list, 2), 0);
  files().SetFileIcon(p, 55);
  ASSERT_EQ(HostQueryFileIcon(list, 2), 0);
  EXPECT_EQ(list[1].value, 55);
}

// A format as a user writes it: its name, width and decimals, then the name looked up in
// the host's list of formats.
TEST_F(FilesTest, FormatTextsSplitAndTheirNamesAreLookedUp) {
  // One text and what it splits into; -1 stands for a width or decimals not given. In "$CHAR8."
  // the digits before the dot are the width and the rest is the name, while "8.2" has no name at
  // all. Rows that fail leave the other fields at their defaults, which are not compared.
  const struct {
    const char* text;
    Status status;
    const char* name = "";
    int32_t width = 0, decimals = 0;
  } cases[] = {
      {"$CHAR8.", 0, "$CHAR", 8, -1}, {"8.2", 0, "", 8, 2},        {"ABC12.", 0, "ABC", 12, -1},
      {"AMOUNT.", 0, "AMOUNT", -1, -1}, {"ISODAYS10.", 0, "ISODAYS", 10, -1}, {"12", StatusFailed},
      {"A.B", StatusFailed},          {"1.2.3", StatusFailed},    {"A B.", StatusFailed},
      {"99999999.", StatusFailed},    {"$.", 0, "$", -1, -1},
  };
  for (const auto& c : cases) {
    FormatSpecRequest r{};
    r.kind = FormatSpecText;
    r.text = c.text;
    r.length = static_cast<uint16_t>(std::strlen(c.text));
    char name[32];
    int32_t width = 0, decimals = 0;
    ASSERT_EQ(HostFormatSpecParse(&r, name, &width, &decimals), c.status) << c.text;
    if (c.status != 0) continue;
    // The name fills all 32 bytes, padded with blanks and without a NUL. For an empty name
    // find_last_not_of finds nothing and returns npos; adding 1 wraps it to 0, and erase(0) clears
    // the whole string, as wanted.
    std::string got(name, sizeof name);
    got.erase(got.find_last_not_of(' ') + 1);
    EXPECT_EQ(got, c.name) << c.text;
    EXPECT_EQ(width, c.width) << c.text;
    EXPECT_EQ(decimals, c.decimals) << c.text;
  }
  FormatDescriptor d{};
  // Case and blanks at the end do not matter to the lookup, and a lone "$" is a known name.
  for (const char* known : {"$CHAR", "nldatm", "DATETIME", "GROUP                 ", "$"})
    EXPECT_EQ(HostLookupFormat(session(), known, static_cast<int32_t>(std::strlen(known)), FormatKindFormat, 0, &d), 0)
        << known;
  EXPECT_EQ(HostLookupFormat(session(), "   ", 3, FormatKindFormat, 0, &d), 0);
  EXPECT_EQ(HostLookupFormat(session(), "ABC", 3, FormatKindFormat, 0, &d), StatusUnknownFormat);
  // Formats and informats are looked up apart: GROUP is known as the one and not as the other.
  EXPECT_EQ(HostLookupFormat(session(), "GROUP", 5, FormatKindInformat, 0, &d), StatusUnknownFormat);
  files().SetFormatKnown("GROUP", false);
  EXPECT_EQ(HostLookupFormat(session(), "GROUP", 5, FormatKindFormat, 0, &d), StatusUnknownFormat);
}

TEST_F(FilesTest, FormatsReadWhatListingsAndNumbersWrite) {
  FormatDescriptor size{}, date{}, quote{};
  ASSERT_EQ(HostLookupFormat(session(), "SIZEKMG", 7, FormatKindInformat, 0, &size), 0);
  ASSERT_EQ(HostLookupFormat(session(), "nldatm", 6, FormatKindInformat, 0, &date), 0);
  ASSERT_EQ(HostLookupFormat(session(), "$QUOTE", 6, FormatKindFormat, 0, &quote), 0);
  // This refused lookup gets the same descriptor as the one before, and quote.formatId is used
  // further down, so a failing lookup must leave it as it was. The same holds for date below,
  // whose id also goes on working after the name was switched off.
  EXPECT_EQ(HostLookupFormat(session(), "$QUOTE", 6, FormatKindInformat, 0, &quote), StatusUnknownFormat);
  files().SetFormatKnown("NLDATM", false);
  EXPECT_EQ(HostLookupFormat(session(), "NLDATM", 6, FormatKindInformat, 0, &date), StatusUnknownFormat);

  // Builds a request whose width is the whole text. The result goes through the pointer v, so a
  // refused text can be seen to leave it untouched.
  auto read = [&](int32_t id, const std::string& text, double* v) {
    NumericFormatRequest r{};
    r.width = r.textLength = static_cast<uint32_t>(text.size());
    r.text = text.data();
    r.value = v;
    r.valueSize = sizeof *v;
    return HostApplyNumericFormat(&r, id);
  };
  // The letters stand for powers of 1024: 12K is 12 * 1024 = 12288 and 1.5M is 1.5 * 1048576 =
  // 1572864. "2g" shows that case does not matter and that a result may go past the range of
  // int32_t.
  const std::pair<std::string, double> sizes[] = {
      {"12K", 12288}, {"  1536", 1536}, {"1.5M", 1572864}, {"2g", 2147483648.0}, {"0", 0}};
  for (const auto& [text, want] : sizes) {
    double v = -1;
    ASSERT_EQ(read(size.formatId, text, &v), 0) << text;
    EXPECT_EQ(v, want) << text;
  }
  for (const char* bad : {"", "K", "12 K", "1e3", "-5", "12KB"}) {
    double v = -1;
    EXPECT_EQ(read(size.formatId, bad, &v), StatusFormatUnreadable) << bad;
    EXPECT_EQ(v, -1);
  }
  double t = 0;
  ASSERT_EQ(read(date.formatId, "2024-02-29 13:14:15", &t), 0);
  // Checked by turning the number back into text, so the test depends on the two directions
  // agreeing and not on a fixed number. The date is a leap day.
  EXPECT_EQ(sim::DateText(static_cast<int64_t>(t)), "2024-02-29 13:14:15");
  EXPECT_EQ(read(date.formatId, "2024-13-01 00:00:00", &t), StatusFormatUnreadable);

  char out[40];
  int32_t ol = 0;
  // Quotes go around the text and each quote inside is doubled, so 5 bytes become 5 + 2 + 2 = 9.
  // In the next check "abc" would need 5 bytes and only 4 are offered, which is an error and not a
  // cut text.
  ASSERT_EQ(HostApplyCharacterFormat(quote.formatId, "a \"b\"", 5, out, sizeof out, &ol), 0);
  EXPECT_EQ(std::string(out, static_cast<size_t>(ol)), "\"a \"\"b\"\"\"");
  EXPECT_EQ(HostApplyCharacterFormat(quote.formatId, "abc", 3, out, 4, &ol), StatusFieldOverflow);

  const double n = 1234567;
  // The number is set to the right in its width: seven digits in ten places leave three blanks in
  // front. A width of 5 cannot hold them, and the call refuses instead of dropping digits.
  ASSERT_EQ(HostFormatNumber(10, NumberStyleWhole, &n, out, sizeof out, &ol), 0);
  EXPECT_EQ(std::string(out, static_cast<size_t>(ol)), "   1234567");
  EXPECT_EQ(HostFormatNumber(5, NumberStyleWhole, &n, out, sizeof out, &ol), StatusFieldOverflow);
}

}  // namespace
