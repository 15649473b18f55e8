// A library's folder as its members were read is the only place its members are changed
// in or read from: moved away and another folder or a link put at its path, nothing is
// done there until the library is assigned again; a run that began in it stays in it for
// the user's turn.  What is at a member's name when a change comes is told as it is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// What a folder holds, each file with its text, in name order.
std::string Held(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  std::string out;
  for (const std::string& n : names) out += n + "=" + zoltest::ReadFile(folder / n) + " ";
  return out;
}

class ListedLibraryTest : public zoltest::HostTest {
 public:
  sim::Libraries& libraries() { return host().area<sim::Libraries>(); }

  // One case's folders: the library SCHOOLn (a and b), BAKn (c), and another folder with
  // files of the library's names.
  struct Scene {
    ListedLibraryTest& t;
    fs::path root;
    sim::Library* school;
    sim::Library* bak;
    sim::Member& Member(sim::Library& library, const char* name) {
      return *t.libraries().FindMember(library, "DATA", name);
    }
    void Swap(bool link) {
      fs::rename(root / "lib", root / "lib.moved");
      if (link) fs::create_directory_symlink(root / "other", root / "lib");
      else fs::copy(root / "other", root / "lib");
    }
  };
 protected:
  Scene Make() {
    const int n = ++scenes_;
    const fs::path root = dir_.Folder("case" + std::to_string(n));
    for (const char* folder : {"lib", "other", "bak"}) fs::create_directory(root / folder);
    for (const char* name : {"a.zoldat", "b.zoldat"}) {
      std::ofstream(root / "lib" / name) << "listed " << name;
      std::ofstream(root / "other" / name) << "other " << name;
    }
    std::ofstream(root / "bak/c.zoldat") << "backup";
    Scene s{*this, root, libraries().Attach("SCHOOL" + std::to_string(n), root / "lib"),
            libraries().Attach("BAK" + std::to_string(n), root / "bak")};
    EXPECT_TRUE(s.school && s.bak);
    s.school->Members();
    return s;
  }
  std::string Text(Status s) {
    char out[512];
    return std::string(out, static_cast<size_t>(HostReturnCodeText(nullptr, out, s, sizeof out, 0, 0)));
  }
  zoltest::TempFolder dir_;
  int scenes_ = 0;
};

using Op = Status (*)(sim::Libraries& libraries, ListedLibraryTest::Scene& s);
const Op kDelete = [](sim::Libraries& l, auto& s) { return l.DeleteMember(*s.school, s.Member(*s.school, "A")); };
const Op kRename = [](sim::Libraries& l, auto& s) { return l.RenameMember(*s.school, s.Member(*s.school, "A"), "Z"); };
const Op kCopyInto = [](sim::Libraries& l, auto& s) {
  return l.CopyMember(*s.bak, s.Member(*s.bak, "C"), *s.school, "C");
};
const Op kCopyFrom = [](sim::Libraries& l, auto& s) {
  return l.CopyMember(*s.school, s.Member(*s.school, "A"), *s.bak, "A");
};

TEST_F(ListedLibraryTest, AFolderChangedSinceItsMembersWereReadIsNotActedIn) {
  const std::pair<const char*, Op> ops[] = {
      {"delete", kDelete}, {"rename", kRename}, {"copy into", kCopyInto}, {"copy from", kCopyFrom}};
  for (const bool link : {true, false})
    for (const auto& [name, op] : ops) {
      SCOPED_TRACE(std::string(name) + (link ? " with a link" : " with another folder"));
      Scene s = Make();
      host().BetweenEvents();
      s.Swap(link);
      const Status status = op(libraries(), s);
      EXPECT_EQ(status, StatusLibraryChanged);
      EXPECT_NE(Text(status).find("The folder " + (s.root / "lib").string() + " of library " + s.school->libref +
                                  " changed since its members were listed"),
                std::string::npos)
          << Text(status);
      EXPECT_EQ(Held(s.root / "other"), "a.zoldat=other a.zoldat b.zoldat=other b.zoldat ");
      EXPECT_EQ(Held(s.root / "lib.moved"), "a.zoldat=listed a.zoldat b.zoldat=listed b.zoldat ");
      EXPECT_EQ(Held(s.root / "bak"), "c.zoldat=backup ");
      EXPECT_NE(libraries().FindMember(*s.school, "DATA", "A"), nullptr);
    }
}

// A delete of many members that began in the listed folder goes on there for the turn,
// whatever is put at its path meanwhile; the next turn finds the folder changed.
TEST_F(ListedLibraryTest, ARunThatBeganInTheListedFolderStaysThereForTheTurn) {
  Scene s = Make();
  ASSERT_EQ(libraries().DeleteMember(*s.school, s.Member(*s.school, "A")), 0);
  s.Swap(true);
  ASSERT_EQ(libraries().DeleteMember(*s.school, s.Member(*s.school, "B")), 0);
  EXPECT_EQ(Held(s.root / "lib.moved"), "");
  EXPECT_EQ(Held(s.root / "other"), "a.zoldat=other a.zoldat b.zoldat=other b.zoldat ");
  host().BetweenEvents();
  EXPECT_EQ(kCopyInto(libraries(), s), StatusLibraryChanged);
  Text(StatusLibraryChanged);
}

// What is at a member's name when a change comes is told as it is: a folder or a link
// where its file was, or nothing.  Nothing is changed, and the member stays listed.
TEST_F(ListedLibraryTest, WhatIsAtAMembersNameIsToldAsItIs) {
  using Change = void (*)(const fs::path& lib);
  const Change folder = [](const fs::path& lib) {
    fs::remove(lib / "a.zoldat");
    fs::create_directories(lib / "a.zoldat/inside");
  };
  const Change gone = [](const fs::path& lib) { fs::remove(lib / "a.zoldat"); };
  const Change link = [](const fs::path& lib) {
    fs::remove(lib / "a.zoldat");
    fs::create_symlink(lib / "b.zoldat", lib / "a.zoldat");
  };
  const struct {
    const char* name;
    Change change;
    Op op;
    Status expected;
  } cases[] = {
      {"delete over a folder", folder, kDelete, StatusMemberNotAFile},
      {"copy of a folder", folder, kCopyFrom, StatusMemberNotAFile},
      {"copy of a link", link, kCopyFrom, StatusMemberNotAFile},
      {"rename of a file gone", gone, kRename, StatusMemberGone},
      {"copy of a file gone", gone, kCopyFrom, StatusMemberGone},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s = Make();
    c.change(s.root / "lib");
    EXPECT_EQ(c.op(libraries(), s), c.expected);
    EXPECT_NE(libraries().FindMember(*s.school, "DATA", "A"), nullptr);
    EXPECT_EQ(Held(s.root / "bak"), "c.zoldat=backup ");
    EXPECT_EQ(zoltest::ReadFile(s.root / "lib/b.zoldat"), "listed b.zoldat");
  }
}

// A member's plain file that the system will not remove (it, or its folder, marked
// immutable here; another user's file in a shared, sticky folder alike) is told as such,
// naming the file and why, never as something other than a file; nothing is deleted.
TEST_F(ListedLibraryTest, AFileTheSystemKeepsIsToldWhyItStays) {
  for (const auto& [marked, why] : {std::pair<const char*, const char*>{"a.zoldat", "it is marked immutable"},
                                    {"", "its folder is marked immutable"}}) {
    SCOPED_TRACE(why);
    Scene s = Make();
    const fs::path file = s.root / "lib/a.zoldat";
    const int fd = ::open((s.root / "lib" / marked).c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd < 0 || ::ioctl(fd, FS_IOC_GETFLAGS, &flags) != 0 ||
        (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags)) != 0) {
      if (fd >= 0) ::close(fd);
      GTEST_SKIP() << "this file system or user cannot mark a file immutable";
    }
    const Status status = kDelete(libraries(), s);
    flags &= ~FS_IMMUTABLE_FL;
    ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
    ::close(fd);
    EXPECT_EQ(status, StatusMemberNotRemovable);
    EXPECT_EQ(Text(status), "ERROR: The member's file " + file.string() + " cannot be removed: " + why +
                                ". Nothing was deleted.");
    EXPECT_NE(libraries().FindMember(*s.school, "DATA", "A"), nullptr);
    EXPECT_EQ(Held(s.root / "lib"), "a.zoldat=listed a.zoldat b.zoldat=listed b.zoldat ");
  }
}

// A copy to a new name that fails leaves nothing under the name, and no temporary.
TEST_F(ListedLibraryTest, AFailedCopyToANewNameLeavesNothing) {
  Scene s = Make();
  host().area<sim::Files>().FailPath((s.root / "bak/a.zoldat").string(), sim::FileOp::Copy, EIO);
  EXPECT_EQ(kCopyFrom(libraries(), s), StatusMemberWriteFailed);
  EXPECT_EQ(Held(s.root / "bak"), "c.zoldat=backup ");
  EXPECT_EQ(libraries().FindMember(*s.bak, "DATA", "A"), nullptr);
}

// A library listed anew takes in what came into its folder (a member with its
// description, a catalog with its seed), drops what went and keeps what stayed, at its
// address: a member with an open handle stays though its files went, a catalog whose
// database went is made again from its seed, a description without its member is loose,
// and of two files of one name the one the member did not use (skipped) comes in once the
// other went.  The change watcher hears of each member that came or went.
TEST_F(ListedLibraryTest, ALibraryListedAnewFollowsItsFolderAndKeepsWhatStayed) {
  const fs::path lib = dir_.Folder("anew");
  auto write = [&lib](const char* name, const std::string& text) { std::ofstream(lib / name) << text; };
  for (const char* name : {"kept.zoldat", "gone.zoldat", "twice.zoldat", "TWICE.zoldat"}) write(name, name);
  write("gone.zoldat.json", R"({"table": {"label": "Gone"}})");
  write("seeded.zolcat", R"({"entries": [{"name": "E", "type": "SOURCE"}]})");
  write("held.zolcat", R"({"entries": []})");
  sim::Library* library = libraries().Attach("ANEW", lib);
  ASSERT_NE(library, nullptr);
  library->Members();
  std::vector<std::string> told;
  sim::Libraries::ChangeWatcher watcher;
  watcher.member = [&told](const sim::Library&, std::string_view type, std::string_view name) {
    told.push_back(std::string(type) + " " + std::string(name));
  };
  libraries().Watch(watcher);
  sim::Member* kept = libraries().FindMember(*library, "DATA", "KEPT");
  CatalogOpenRequest request{};
  std::memcpy(request.libref, "ANEW    ", 8);
  request.name = {4, "HELD"};
  request.mode = CatalogRead;
  HostCatalog* held = nullptr;
  ASSERT_EQ(libraries().OpenCatalog(request, &held), 0);
  const sim::Member* twice = libraries().FindMember(*library, "DATA", "TWICE");
  ASSERT_TRUE(twice && twice->Unreadable().empty());
  const std::string twiceLeft = twice->FileName() == "twice.zoldat" ? "TWICE.zoldat" : "twice.zoldat";
  fs::remove(lib / twice->FileName());

  for (const char* name : {"gone.zoldat", "gone.zoldat.json", "held.zolcat", "held.zolcatdb", "seeded.zolcatdb"})
    fs::remove(lib / name);
  write("came.zoldat", "y");
  write("came.zoldat.json", R"({"table": {"label": "Came"}})");
  write("loose.zoldat.json", R"({"table": {"label": "Loose"}})");
  libraries().Relist(*library);
  EXPECT_TRUE(told.empty()) << "a library is read at most once in the user's turn";
  host().BetweenEvents();
  libraries().Relist(*library);

  std::vector<std::string> listed;
  for (const sim::Member& m : library->Members()) listed.push_back(m.type.str() + " " + m.name.str());
  EXPECT_EQ(listed,
            (std::vector<std::string>{"CATALOG HELD", "CATALOG SEEDED", "DATA CAME", "DATA KEPT", "DATA TWICE"}));
  std::sort(told.begin(), told.end());
  EXPECT_EQ(told, (std::vector<std::string>{"CATALOG SEEDED", "CATALOG SEEDED", "DATA CAME", "DATA GONE",
                                            "DATA TWICE", "DATA TWICE"}));
  twice = libraries().FindMember(*library, "DATA", "TWICE");
  ASSERT_NE(twice, nullptr);
  EXPECT_EQ(twice->FileName(), twiceLeft);
  EXPECT_EQ(twice->Unreadable(), "");
  EXPECT_EQ(libraries().FindMember(*library, "DATA", "KEPT"), kept);
  const sim::Member* came = libraries().FindMember(*library, "DATA", "CAME");
  ASSERT_TRUE(came && came->Description());
  EXPECT_EQ(came->Description()->label, "Came");
  sim::Member* seeded = libraries().FindMember(*library, "CATALOG", "SEEDED");
  ASSERT_TRUE(seeded && libraries().Entries(*seeded));
  EXPECT_EQ(libraries().Entries(*seeded)->size(), 1u);
  EXPECT_TRUE(fs::exists(lib / "seeded.zolcatdb"));
  EXPECT_EQ(library->looseDescriptions, (std::set<std::string>{"loose.zoldat"}));
  libraries().CloseCatalog(held);
  libraries().Watch({});
}

}  // namespace
