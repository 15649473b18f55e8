// A host file dropped on a library becomes its member: the type table of the library's
// engine names the member type, the file is copied into the library's folder as any file
// copy is, and the views hear of the new path and the new member.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "explorer_ops/object_ops.h"
#include "host/library.h"
#include "simhost/library/libraries.h"
#include "simhost/text/text_area.h"
#include "tests/explorer_ops/host_files_fixture.h"
#include "tests/explorer_ops/ops_support.h"
#include "tests/support/registry_values.h"

namespace zoltest {
namespace {

struct Added {
  std::string libref, name, type;
  bool operator==(const Added&) const = default;
};
std::ostream& operator<<(std::ostream& out, const Added& a) { return out << a.libref << "." << a.name << "." << a.type; }

class LibraryFileDropTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    ASSERT_EQ(HostEventSubscribe(&owner_, zolzu2::Session(), &members_, nullptr), 0);
    InterestRecord wants{{4, 0, 0}};
    InterestRecord* interests[] = {&wants};
    HostEventInterests(members_, interests, 1);
    sim::LibraryTraits v6;
    v6.engine = "V6";
    dir_.Folder("in");
    libs().Attach("NEW", dir_.Folder("new"));
    libs().Attach("OLD", dir_.Folder("old"), v6);
    libs().Attach("FIXED", dir_.Folder("fixed"))->writable = false;
    // A type whose first subkey only begins with CATALOG.
    SetRegistryText("CORE\\EXPLORER\\CONFIGURATION\\TYPES\\BASE\\CSV\\CATALOGS", "Description", "not a catalog");
  }
  void TearDown() override {
    HostEventUnsubscribe(members_);
    HostFilesTest::TearDown();
  }
  sim::Libraries& libs() { return host().area<sim::Libraries>(); }

  Status DropFile(const std::string& path, const char* libref, int32_t notify = 1, int32_t mode = zolzu2::ReplaceAsk) {
    char padded[9] = "        ";
    std::memcpy(padded, libref, std::strlen(libref));
    return zolzu2::DropHostFileIntoLibrary(Rec(path), padded, notify, frame(), mode);
  }
  std::vector<Added> MembersAdded() {
    std::vector<Added> out;
    BusEvent event{};
    const InterestRecord* header = nullptr;
    int64_t data = 0, length = 0;
    while (HostEventNext(members_, &event, &header, &data, &length) == 0) {
      EXPECT_EQ(length, int64_t{sizeof(MemberRequest)});
      MemberRequest r{};
      std::memcpy(&r, reinterpret_cast<const void*>(data), sizeof r);
      out.push_back({std::string(r.libref, 8), std::string(r.name, static_cast<size_t>(r.nameLength)),
                     std::string(r.type, 8)});
    }
    return out;
  }

 private:
  HostOwner owner_{};
  HostListener* members_ = nullptr;
};

TEST_F(LibraryFileDropTest, TheEnginesTableNamesTheMemberType) {
  struct Case {
    const char* what;
    const char* file;
    const char* libref;
    Status result;
    std::vector<Added> added;
    std::vector<std::string> boxes;
  };
  const Case cases[] = {
      {"a data file", "sales.zoldat", "NEW", 0, {{"NEW     ", "Sales", "DATA    "}}, {}},
      {"a catalog seed", "cat.zolcat", "new", 0, {{"new     ", "Cat", "CATALOG "}}, {}},
      {"a first subkey CATALOGS", "list.csv", "NEW", 0, {{"NEW     ", "List", "DATA    "}}, {}},
      {"a type only the base table has, on V6", "t.zoltab", "OLD", 1, {}, {"type cannot be a member"}},
      {"a catalog on V6", "c.zolcat", "OLD", 0, {{"OLD     ", "C", "CATALOG "}}, {}},
      {"an unknown extension", "notes.txt", "NEW", 1, {}, {"type cannot be a member"}},
      {"a catalog's database", "db.zolcatdb", "NEW", 0, {{"NEW     ", "Db", "CATALOG "}}, {}},
      // An extension that only holds a type's is no type: the library would list no member.
      {"an extension that holds a data file's", "report.zoldatx", "NEW", 1, {}, {"type cannot be a member"}},
      {"an extension that holds a catalog's", "notes.zolcatx", "NEW", 1, {}, {"type cannot be a member"}},
      {"an extension cut to a type's field", "cut.zolcatdbx", "NEW", 1, {}, {"type cannot be a member"}},
      {"a read-only library", "r.zoldat", "FIXED", 1, {}, {"takes no new members"}},
      {"a libref that names no library", "n.zoldat", "NOPE", StatusLibraryNotAssigned, {}, {}},
      // A name the library would list as no member is refused before anything is copied.
      {"a second dot in the name", "a.b.zoldat", "NEW", 1, {}, {"a.b.zoldat cannot become a member"}},
      {"a name that begins with a digit", "1q.zoldat", "NEW", 1, {}, {"1q.zoldat cannot become a member"}},
      {"a dash in the name", "my-file.zoldat", "NEW", 1, {}, {"cannot become a member"}},
      {"a name of 33 characters", "abcdefghijabcdefghijabcdefghijabc.zoldat", "NEW", 1, {}, {"cannot become a member"}},
      {"a name of 32 characters", "abcdefghijabcdefghijabcdefghijab.zoldat", "NEW", 0,
       {{"NEW     ", "Abcdefghijabcdefghijabcdefghijab", "DATA    "}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir_.File(std::string("in/") + c.file, c.what);
    if (!c.boxes.empty()) Steps("answer ok");
    EXPECT_EQ(DropFile(path, c.libref), c.result);
    EXPECT_EQ(MembersAdded(), c.added);
    const std::vector<std::string> boxes = Boxes();
    ASSERT_EQ(boxes.size(), c.boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) EXPECT_NE(boxes[i].find(c.boxes[i]), std::string::npos) << boxes[i];
    Notices();
  }
  // The new members are listed by their libraries at once.
  sim::Library& fresh = *libs().Find("NEW");
  EXPECT_TRUE(libs().FindMember(fresh, "DATA", "SALES"));
  EXPECT_TRUE(libs().FindMember(fresh, "CATALOG", "CAT"));
  EXPECT_TRUE(libs().FindMember(*libs().Find("OLD"), "CATALOG", "C"));
  EXPECT_TRUE(libs().FindMember(fresh, "DATA", "ABCDEFGHIJABCDEFGHIJABCDEFGHIJAB"));
  EXPECT_TRUE(Tree(dir_ / "fixed").empty());
  for (const char* refused : {"a.b.zoldat", "1q.zoldat", "my-file.zoldat", "report.zoldatx", "notes.zolcatx",
                               "cut.zolcatdbx"})
    EXPECT_FALSE(std::filesystem::exists(dir_ / (std::string("new/") + refused))) << refused;
}

TEST_F(LibraryFileDropTest, TheCopyIsTheFileCopysWithItsQuestions) {
  host().area<sim::TextArea>().SetOption("MSGCASE", "1");
  const std::string source = dir_.File("in/Mixed.zoldat", "first");
  // MSGCASE upper-cases the member's name.
  EXPECT_EQ(DropFile(source, "NEW"), 0);
  EXPECT_EQ(MembersAdded(), (std::vector<Added>{{"NEW     ", "MIXED", "DATA    "}}));
  EXPECT_EQ(Notices(), (std::vector<Notice>{{PathAdded, dir_ / "new/Mixed.zoldat"}}));
  // A file without an extension has no type the table can name.
  Steps("answer ok");
  EXPECT_EQ(DropFile(dir_.File("in/plain"), "NEW"), 1);
  EXPECT_EQ(Count(Boxes(), "type cannot be a member"), 1u);
  // The file again: the replace question, declined, keeps the old one.
  dir_.File("in/Mixed.zoldat", "second");
  Steps("answer cancel");
  EXPECT_EQ(DropFile(source, "NEW"), StatusCancelled);
  EXPECT_EQ(TempFolder::Read(dir_ / "new/Mixed.zoldat"), "first");
  // Without notices and with replace-all: no question.
  EXPECT_EQ(DropFile(source, "NEW", 0, zolzu2::ReplaceAll), 0);
  EXPECT_EQ(TempFolder::Read(dir_ / "new/Mixed.zoldat"), "second");
  EXPECT_TRUE(Notices().empty());
  // A file of the library's own folder is the target itself.
  Steps("answer ok");
  EXPECT_EQ(DropFile(dir_ / "new/Mixed.zoldat", "NEW"), StatusCancelled);
  EXPECT_EQ(Count(Boxes(), "cannot be copied onto itself"), 1u);
  MembersAdded();
  // No window: nothing.
  char libref[] = "NEW     ";
  EXPECT_EQ(zolzu2::DropHostFileIntoLibrary(Rec(source), libref, 1, nullptr, zolzu2::ReplaceAsk), StatusFailed);
}

}  // namespace
}  // namespace zoltest
