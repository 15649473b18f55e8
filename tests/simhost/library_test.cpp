#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "simhost/core/data.h"
#include "simhost/library/libraries.h"
#include "tests/support/catalog_files.h"
#include "tests/support/host_test.h"

namespace {

namespace fs = std::filesystem;

struct Opened {
  int32_t answer;
  CatalogHandle handle;
};

Opened Open(const char* libref8, const std::string& name, uint32_t mode) {
  CatalogOpenRequest request{};
  std::memcpy(request.libref, libref8, 8);
  request.name.length = static_cast<int16_t>(name.size());
  std::memcpy(request.name.text, name.data(), std::min<size_t>(name.size(), 32));
  request.mode = mode;
  CatalogHandle handle = nullptr;
  int32_t answer = HostCatalogOpen(&request, &handle);
  return {answer, handle};
}

class LibraryTest : public zoltest::HostTest {
 protected:
  sim::Libraries& libraries() { return host().area<sim::Libraries>(); }
  bool HasCatalog(const char* libref, const char* name) {
    sim::Library* library = libraries().Find(libref);
    return library && libraries().FindMember(*library, "CATALOG", name);
  }
};

TEST_F(LibraryTest, TheSessionHasWorkAndTheProfileCatalog) {
  EXPECT_TRUE(libraries().Find("work") != nullptr);
  EXPECT_TRUE(HasCatalog("ZOLUSER", "PROFILE"));
}

// The embedded catalogs are filled when a session first uses them: read through the
// store, or copied whole before anything read it, each holds its seed, entry for entry.
TEST_F(LibraryTest, EmbeddedCatalogsHoldTheirSeedsWhenFirstUsed) {
  auto same = [](const std::vector<sim::CatalogEntry>& got, const std::vector<sim::CatalogEntry>& seeded,
                 const std::string& what) {
    ASSERT_EQ(got.size(), seeded.size()) << what;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, seeded[i].name) << what;
      EXPECT_EQ(got[i].type, seeded[i].type) << what;
      EXPECT_EQ(got[i].description, seeded[i].description) << what;
      EXPECT_EQ(got[i].lines, seeded[i].lines) << what << " " << got[i].name;
      EXPECT_EQ(got[i].lists.has_value(), seeded[i].lists.has_value()) << what << " " << got[i].name;
      EXPECT_EQ(got[i].extra, seeded[i].extra) << what << " " << got[i].name;
    }
  };
  int catalogs = 0;
  for (const std::string& file : sim::EmbeddedDataFiles()) {
    constexpr std::string_view kPrefix = "libraries/", kSeed = ".zolcat";
    if (!file.starts_with(kPrefix) || !file.ends_with(kSeed)) continue;
    ++catalogs;
    std::vector<sim::CatalogEntry> seeded;
    std::istringstream in{std::string(sim::EmbeddedDataFile(file))};
    std::string reason;
    ASSERT_TRUE(sim::ReadCatalog(
        in, [&](sim::CatalogEntry&& e) { return seeded.push_back(std::move(e)), true; }, [&] { seeded.clear(); },
        &reason))
        << file << ": " << reason;
    const size_t slash = file.rfind('/');
    sim::Library* library = libraries().Find(file.substr(kPrefix.size(), slash - kPrefix.size()));
    ASSERT_NE(library, nullptr) << file;
    sim::Member* member = libraries().FindMember(*library, "CATALOG",
                                                 file.substr(slash + 1, file.size() - slash - 1 - kSeed.size()));
    ASSERT_NE(member, nullptr) << file;
    ASSERT_NE(member->Store(), nullptr) << file;
    std::unique_ptr<sim::CatalogStore> copy = sim::CatalogStore::FromImage(member->Store()->Image(), &reason);
    ASSERT_NE(copy, nullptr) << file << ": " << reason;
    std::vector<sim::CatalogEntry> copied;
    ASSERT_EQ(copy->List(&copied, true), 0) << file;
    same(copied, seeded, file + " copied");
    std::optional<std::vector<sim::CatalogEntry>> read = libraries().Entries(*member);
    ASSERT_TRUE(read.has_value()) << file;
    same(*read, seeded, file + " read");
  }
  EXPECT_GT(catalogs, 0);
}

TEST_F(LibraryTest, UpdateModeMakesAMissingCatalogAndOpensAnExistingOne) {
  Opened made = Open("WORK    ", "Sales", CatalogUpdate);
  EXPECT_EQ(made.answer, CatalogCreated);
  ASSERT_NE(made.handle, nullptr);
  Opened again = Open("work    ", "SALES", CatalogUpdate);
  EXPECT_EQ(again.answer, CatalogExisted);
  Opened read = Open("WORK    ", "sales", CatalogRead);
  EXPECT_EQ(read.answer, 0);
  for (CatalogHandle h : {made.handle, again.handle, read.handle}) EXPECT_EQ(HostCatalogClose(h, 0), 0);
  EXPECT_EQ(Transcript("library"), std::vector<std::string>{"catalog WORK.SALES created"});
}

// A member held in memory takes what it holds with it: a catalog renamed in WORK keeps its
// entries.
TEST_F(LibraryTest, ACatalogRenamedInMemoryKeepsItsEntries) {
  sim::Libraries& libraries = host().area<sim::Libraries>();
  sim::Library& work = *libraries.Find("WORK");
  sim::Member* made = nullptr;
  ASSERT_EQ(libraries.CreateCatalog(work, "SALES", &made), 0);
  sim::EntryLines lines;
  lines.push_back("kept");
  ASSERT_EQ(libraries.Catalog(*made)->Write("NOTE", "SOURCE", lines, std::nullopt), 0);
  ASSERT_EQ(libraries.RenameMember(work, *made, "COSTS"), 0);
  sim::Member* renamed = libraries.FindMember(work, "CATALOG", "COSTS");
  ASSERT_NE(renamed, nullptr);
  const auto entries = libraries.Entries(*renamed);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ((*entries)[0].lines, std::vector<std::string>{"kept"});
}

TEST_F(LibraryTest, RefusalsGiveNoHandle) {
  struct Case {
    const char* libref;
    std::string name;
    uint32_t mode;
    Status status;
  } cases[] = {
      {"WORK    ", "MISSING", CatalogRead, StatusMemberNotFound},
      {"NOLIB   ", "X", CatalogUpdate, StatusLibraryNotAssigned},
      {"../     ", "X", CatalogUpdate, StatusLibraryNotAssigned},
      {"WORK    ", "../etc", CatalogUpdate, StatusMemberNameInvalid},
      {"WORK    ", "a/b", CatalogUpdate, StatusMemberNameInvalid},
      {"WORK    ", ".", CatalogUpdate, StatusMemberNameInvalid},
      {"WORK    ", "..", CatalogUpdate, StatusMemberNameInvalid},
      {"WORK    ", "", CatalogUpdate, StatusMemberNameInvalid},
      {"WORK    ", std::string("a\0b", 3), CatalogUpdate, StatusMemberNameInvalid},
      {"WORK    ", std::string(33, 'a'), CatalogUpdate, StatusMemberNameInvalid},
  };
  for (const Case& c : cases) {
    Opened o = Open(c.libref, c.name, c.mode);
    EXPECT_EQ(o.answer, c.status) << c.libref << " " << c.name;
    EXPECT_EQ(o.handle, nullptr);
  }
  libraries().Find("WORK")->writable = false;
  EXPECT_EQ(Open("WORK    ", "NEW", CatalogUpdate).answer, StatusLibraryReadOnly);
  EXPECT_TRUE(libraries().Find("WORK")->Members().empty());
}

TEST_F(LibraryTest, AHandleClosedTwiceOrLeftOpenIsReported) {
  Opened o = Open("ZOLUSER ", "PROFILE", CatalogRead);
  std::vector<std::string> problems = host().Accounting();
  EXPECT_NE(std::find(problems.begin(), problems.end(), "catalog ZOLUSER.PROFILE never closed"), problems.end());
  EXPECT_EQ(HostCatalogClose(o.handle, 0), 0);
  EXPECT_EQ(HostCatalogClose(o.handle, 0), StatusFailed);
  EXPECT_EQ(TakeFaults().size(), 1u);
}

class LibraryFolderTest : public LibraryTest {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() / ("zol-libraries-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "libraries" / "sales");
    Write("libraries/sales/q1.zolcat",
          R"({"entries": [{"name": "report", "type": "source", "lines": ["circle r=1;", "end;"]}]})");
    Write("libraries/sales/broken.zolcat", "{not json");
    Write("libraries/sales/notes.txt", "not a member");
    fs::create_directories(root_ / "elsewhere");
    Write("elsewhere/secret.zolcat", R"({"entries": []})");
    fs::create_symlink(root_ / "elsewhere" / "secret.zolcat", root_ / "libraries" / "sales" / "secret.zolcat");
    fs::create_directory_symlink(root_ / "elsewhere", root_ / "libraries" / "linked");
    options_.dataDir = root_.string();
    HostTest::SetUp();
  }
  void TearDown() override {
    HostTest::TearDown();
    fs::remove_all(root_);
  }
  void Write(const std::string& name, const std::string& text) { std::ofstream(root_ / name) << text; }
  fs::path root_;
};

TEST_F(LibraryFolderTest, LibrariesAreFoldersAndMembersTheFilesInThem) {
  sim::Library* sales = libraries().Find("SALES");
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->Members().size(), 3u);  // Q1, and BROKEN and SECRET kept unreadable
  sim::Member* q1 = libraries().FindMember(*sales, "CATALOG", "Q1");
  ASSERT_NE(q1, nullptr);
  auto entries = libraries().Entries(*q1);
  ASSERT_TRUE(entries);
  ASSERT_EQ(entries->size(), 1u);
  EXPECT_EQ(entries->at(0).name, "REPORT");
  EXPECT_EQ(entries->at(0).type, "SOURCE");
  EXPECT_EQ(entries->at(0).lines, (std::vector<std::string>{"circle r=1;", "end;"}));
  EXPECT_NE(libraries().FindMember(*sales, "CATALOG", "SECRET")->Unreadable().find("symbolic link"), std::string::npos);
  EXPECT_EQ(libraries().Find("LINKED"), nullptr);
  EXPECT_TRUE(HasCatalog("ZOLUSER", "PROFILE"));
}

TEST_F(LibraryFolderTest, ANewCatalogIsWrittenIntoTheLibrarysFolder) {
  Opened o = Open("SALES   ", "Q2", CatalogUpdate);
  EXPECT_EQ(o.answer, CatalogCreated);
  EXPECT_EQ(HostCatalogClose(o.handle, 0), 0);
  EXPECT_EQ(zoltest::CatalogJson(root_ / "libraries" / "sales" / "q2.zolcatdb"),
            nlohmann::json({{"entries", nlohmann::json::array()}}));
  for (const auto& e : fs::directory_iterator(root_ / "libraries" / "sales"))
    EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos);
}

TEST_F(LibraryFolderTest, AFailedWriteMakesNoCatalog) {
  sim::Sim::Current().area<sim::Libraries>().Find("SALES");  // read while its folder is there
  fs::remove_all(root_ / "libraries" / "sales");
  Opened o = Open("SALES   ", "Q3", CatalogUpdate);
  EXPECT_EQ(o.answer, StatusMemberWriteFailed);
  EXPECT_EQ(o.handle, nullptr);
  EXPECT_FALSE(HasCatalog("SALES", "Q3"));
}

// A catalog's move removes only the entries its copy read: one another connection
// renamed after the copy read it keeps the source, told as changed; unchanged, it goes.
// What a copy reads (an image of the store) and what the removal's hold finds in the
// file are one number while nothing changed, and another once something did.
TEST_F(LibraryFolderTest, ACatalogsMoveRemovesItOnlyAsItsCopyReadIt) {
  sim::Library* sales = libraries().Find("SALES");
  ASSERT_NE(sales, nullptr);
  // Q1 to FIRST, changed after; then FIRST to SECOND, unchanged.
  for (const bool changed : {true, false}) {
    SCOPED_TRACE(changed ? "changed after the copy" : "unchanged");
    const char* source = changed ? "Q1" : "FIRST";
    sim::Member* moved = libraries().FindMember(*sales, "CATALOG", source);
    ASSERT_NE(moved, nullptr);
    ASSERT_EQ(libraries().CopyMember(*sales, *moved, *sales, changed ? "FIRST" : "SECOND"), 0);
    if (changed) {
      std::string problem;
      auto other = sim::CatalogStore::Open(root_ / "libraries/sales/q1.zolcatdb", false, 1000, &problem);
      ASSERT_TRUE(other) << problem;
      ASSERT_EQ(other->Rename("REPORT", "SOURCE", "THEIRS"), 0);
    }
    EXPECT_EQ(libraries().DeleteMember(*sales, *moved), changed ? StatusMemberChanged : 0);
    EXPECT_EQ(libraries().FindMember(*sales, "CATALOG", source) != nullptr, changed);
  }
  EXPECT_EQ(zoltest::CatalogJson(root_ / "libraries/sales/q1.zolcatdb")["entries"][0]["name"], "THEIRS");
  EXPECT_FALSE(fs::exists(root_ / "libraries/sales/first.zolcatdb"));
  EXPECT_EQ(zoltest::CatalogJson(root_ / "libraries/sales/second.zolcatdb")["entries"][0]["name"], "REPORT");

  const fs::path file = root_ / "libraries/sales/loose.zolcatdb";
  std::string problem;
  auto store = sim::CatalogStore::Open(file, true, 1000, &problem);
  ASSERT_TRUE(store && store->SeedEmpty(&problem)) << problem;
  sim::StoredEntry entry;
  entry.name = "ONE";
  entry.type = "SOURCE";
  ASSERT_EQ(store->Insert(entry), 0);
  const uint64_t read = sim::CatalogStore::ImageContent(store->Image());
  EXPECT_NE(read, 0u);
  auto held = [&] {
    bool busy = false;
    auto hold = sim::CatalogHold::Take(file, 1000, &busy, &problem);
    return hold ? hold->Content() : 0;
  };
  store.reset();
  EXPECT_EQ(held(), read);
  store = sim::CatalogStore::Open(file, false, 1000, &problem);
  ASSERT_EQ(store->Rename("ONE", "SOURCE", "TWO"), 0);
  store.reset();
  EXPECT_NE(held(), read);
}

}  // namespace

namespace {

// The one rule of splitting names: periods split, a quoted literal is one part, parts are
// 1 to 32 characters; the count tells all parts even beyond the room given; a name fills
// the caller's slots from the right, so the entry name of two to four parts of four lands
// in the third slot and one part of two in the second.
TEST_F(LibraryTest, SplitNameFillsFromTheRightKeepsLiteralsWholeAndCountsEveryPart) {
  const struct {
    const char* text;
    int32_t capacity;
    Status status;
    int32_t count;
    const char* slots;  // every slot the caller gave, joined by '|'
  } cases[] = {
      {"WORK.TOOLS.PROGRAM1.SOURCE", 4, 0, 4, "WORK|TOOLS|PROGRAM1|SOURCE"},
      {"TOOLS.PROGRAM1.SOURCE", 4, 0, 3, "|TOOLS|PROGRAM1|SOURCE"},
      {"PROGRAM1.SOURCE", 4, 0, 2, "||PROGRAM1|SOURCE"},
      {"PROGRAM1", 4, 0, 1, "|||PROGRAM1"},
      {"WORK", 2, 0, 1, "|WORK"},
      {"WORK.TOOLS", 2, 0, 2, "WORK|TOOLS"},
      {"WORK.CLASS.DATA", 3, 0, 3, "WORK|CLASS|DATA"},
      {"A.B.C.D", 3, 0, 4, "A|B|C"},
      {"WORK.'a.b'n.DATA", 3, 0, 3, "WORK|'a.b'n|DATA"},
      {"WORK.\"it\"\"s\".DATA", 3, 0, 3, "WORK|\"it\"\"s\"|DATA"},
      {"A.B", 0, 0, 2, ""},
      {"WORK..DATA", 3, StatusFailed, 0, "||"},
      {"WORK.", 3, StatusFailed, 0, "||"},
      {"WORK.'open", 3, StatusFailed, 0, "||"},
      {"WORK.'a'x.DATA", 3, StatusFailed, 0, "||"},
      {"WORK.ABCDEFGHIJKLMNOPQRSTUVWXYZ1234567.DATA", 3, StatusFailed, 0, "||"},
      {"", 3, StatusFailed, 0, "||"},
  };
  for (const auto& c : cases) {
    CountedName parts[4];
    for (CountedName& p : parts) p = CountedName{5, "STALE"};
    int32_t count = -1;
    EXPECT_EQ(HostSplitName(4, c.text, static_cast<int32_t>(std::strlen(c.text)), &count, c.capacity, parts),
              c.status)
        << c.text;
    EXPECT_EQ(count, c.count) << c.text;
    std::string joined;
    for (int32_t i = 0; i < c.capacity; ++i)
      joined += (i ? "|" : "") + std::string(parts[i].text, static_cast<size_t>(parts[i].length));
    EXPECT_EQ(joined, c.slots) << c.text << " in " << c.capacity;
  }
}

TEST_F(LibraryTest, DeassignTakesTheLibrefAndMembersTellWhetherTheyMayChange) {
  auto& libraries = host().area<sim::Libraries>();
  sim::Library& sales = libraries.Assign("SALES");
  sim::Member* catalog = nullptr;
  ASSERT_EQ(libraries.CreateCatalog(sales, "Q1", &catalog), 0);
  const CountedName q1{2, "Q1"}, q2{2, "Q2"};
  EXPECT_EQ(HostMemberIsWritable("SALES   ", &q1), 1);
  EXPECT_EQ(HostMemberIsWritable("SALES   ", &q2), 0);
  catalog->writable = false;
  EXPECT_EQ(HostMemberIsWritable("SALES   ", &q1), 0);
  // A library with a catalog open stays assigned until the catalog is closed.
  const Opened open = Open("SALES   ", "Q1", CatalogRead);
  ASSERT_GE(open.answer, 0);
  EXPECT_EQ(HostLibraryDeassign(host().Session(), "SALES   "), StatusLibraryInUse);
  EXPECT_NE(libraries.Find("SALES"), nullptr);
  EXPECT_EQ(HostCatalogClose(open.handle, 0), 0);
  EXPECT_EQ(HostLibraryDeassign(host().Session(), "SALES   "), 0);
  EXPECT_EQ(libraries.Find("SALES"), nullptr);
  EXPECT_EQ(HostLibraryDeassign(host().Session(), "SALES   "), StatusLibraryNotAssigned);
  char lower[4];
  EXPECT_EQ(HostLowerCaseText("WORK", 4, lower, 4), 0);
  EXPECT_EQ(std::string(lower, 4), "work");
  EXPECT_EQ(HostLowerCaseText("WORK", 4, lower, 3), StatusFailed);
}

}  // namespace

namespace {

// Random puts, replacements and drops against a map of the same keys: lookups, the listing
// order and the addresses of the members that stay must all hold, whether names fold case
// or not.
TEST(MemberTableTest, KeepsLookupsOrderAndAddressesThroughChanges) {
  for (const bool fold : {true, false}) {
    sim::MemberTable table;
    table.FoldCase(fold);
    std::map<std::pair<std::string, std::string>, std::pair<sim::Member*, uint64_t>> model;
    auto keyOf = [fold](const std::string& type, const std::string& name) {
      return std::pair{type, fold ? sim::Upper(name) : name};
    };
    uint32_t seed = 12345;
    auto next = [&seed](uint32_t n) { return (seed = seed * 1103515245 + 12345) / 65536 % n; };
    const char* types[] = {"DATA", "CATALOG", "VIEW"};
    // First as a folder is read: in order, looked up only once all are in.
    for (const char* type : {"CATALOG", "DATA"})
      for (int i = 1000; i < 2000; i += 1 + static_cast<int>(next(3))) {
        sim::Member m;
        m.name = "M" + std::to_string(i);
        m.type = type;
        m.size = 0;
        sim::Member* put = table.Put(std::move(m)).first;
        model[keyOf(type, put->name)] = {put, 0};
      }
    for (uint64_t step = 1; step <= 20000; ++step) {
      std::string name = "M" + std::to_string(next(3000));
      if (next(2)) name[0] = 'm';  // the same member where case is folded, another where it is kept
      const std::string type = types[next(3)];
      const auto key = keyOf(type, name);
      if (next(3) == 0) {
        sim::Member* held = table.Find(type, name);
        ASSERT_EQ(held != nullptr, model.count(key) > 0) << name;
        if (held) table.Erase(*held);
        model.erase(key);
      } else {
        sim::Member m;
        m.name = name;
        m.type = type;
        m.size = step;
        auto [put, made] = table.Put(std::move(m));
        auto known = model.find(key);
        ASSERT_EQ(made, known == model.end()) << name;
        if (!made) {
          ASSERT_EQ(put, known->second.first) << "a replaced member keeps its address";
        }
        model[key] = {put, step};
      }
    }
    ASSERT_EQ(table.size(), model.size());
    auto listed = table.begin();
    for (const auto& [key, held] : model) {
      ASSERT_NE(listed, table.end());
      EXPECT_EQ(&*listed, held.first) << key.second;
      EXPECT_EQ(listed->size, held.second) << key.second;
      EXPECT_EQ(table.Find(key.first, key.second), held.first) << key.second;
      ++listed;
    }
    EXPECT_EQ(listed, table.end());
    EXPECT_EQ(table.Find("DATA", "NOSUCH"), nullptr);
  }
}

// Members put in order grow the listing as they come, the last one dropped leaves it, and
// one out of order has it made again: each listing, taken between the changes, is in order.
TEST(MemberTableTest, TheListingFollowsPutsInOrderDropsOfTheLastAndPutsOutOfOrder) {
  sim::MemberTable table;
  auto put = [&table](const char* name) {
    sim::Member m;
    m.name = name;
    m.type = "DATA";
    return table.Put(std::move(m)).first;
  };
  auto listing = [&table] {
    std::vector<std::string> names;
    for (const sim::Member& m : table) names.push_back(m.name);
    return names;
  };
  table.Reserve(4);
  put("A");
  put("B");
  sim::Member* c = put("C");
  EXPECT_EQ(listing(), (std::vector<std::string>{"A", "B", "C"}));
  table.Erase(*c);
  put("D");
  EXPECT_EQ(listing(), (std::vector<std::string>{"A", "B", "D"}));
  put("AA");
  table.Erase(*table.Find("DATA", "B"));
  EXPECT_EQ(listing(), (std::vector<std::string>{"A", "AA", "D"}));
  EXPECT_EQ(&*table.begin(), table.Find("DATA", "A"));
}

// Members that come in order are listed from their records; each way out of that order
// (a put out of order, a drop before the last, a dropped record used again, the case
// folding changed) lists them in order all the same, and a lookup finds each where it was
// put.  Names that come out the same in a row are one member, the later one's.
TEST(MemberTableTest, TheRecordsOrderHoldsUntilAChangeBreaksIt) {
  struct Case {
    const char* what;
    std::vector<std::string> read;  // put in this order, then listed
    std::vector<std::string> change;  // "+NAME" puts, "-NAME" drops, "fold" keeps case
    std::vector<std::string> listed;
  } cases[] = {
      {"read", {"A", "B", "C"}, {}, {"A", "B", "C"}},
      {"a later name read again", {"A", "B", "b", "C"}, {}, {"A", "b", "C"}},
      {"a put out of order", {"A", "C", "D"}, {"+B"}, {"A", "B", "C", "D"}},
      {"a put of a name held", {"A", "C", "D"}, {"+a"}, {"a", "C", "D"}},
      {"a drop before the last", {"A", "B", "C"}, {"-B"}, {"A", "C"}},
      {"the last dropped, then a put after it", {"A", "B", "C"}, {"-C", "+D"}, {"A", "B", "D"}},
      {"the last dropped, then a put before it", {"A", "B", "C"}, {"-C", "+AA"}, {"A", "AA", "B"}},
      {"a dropped record used again", {"A", "B", "C"}, {"-A", "+D"}, {"B", "C", "D"}},
      {"case kept from then on", {"A", "B", "C"}, {"fold", "+a", "+B"}, {"A", "B", "C", "a"}},
  };
  for (const Case& c : cases) {
    sim::MemberTable table;
    std::map<std::string, sim::Member*> held;
    auto put = [&](const std::string& name) {
      sim::Member m;
      m.name = name;
      m.type = "DATA";
      const auto result = table.Put(std::move(m));
      sim::Member* const at = result.first;
      const bool made = result.second;
      // A member replaced keeps its address; no lookup is made here, as none is in a read.
      const size_t replaced = std::erase_if(held, [at](const auto& h) { return h.second == at; });
      EXPECT_EQ(replaced, made ? 0u : 1u) << c.what << ": " << name;
      held[at->name] = at;
    };
    for (const std::string& name : c.read) put(name);
    for (const std::string& change : c.change) {
      if (change == "fold") {
        table.FoldCase(false);
      } else if (change[0] == '+') {
        put(change.substr(1));
      } else {
        sim::Member* gone = table.Find("DATA", change.substr(1));
        ASSERT_NE(gone, nullptr) << c.what;
        held.erase(gone->name);
        table.Erase(*gone);
      }
    }
    std::vector<std::string> names;
    for (const sim::Member& m : table) {
      names.push_back(m.name);
      EXPECT_EQ(held[m.name], &m) << c.what << ": " << m.name;
      EXPECT_EQ(table.Find("DATA", m.name), &m) << c.what << ": " << m.name;
    }
    EXPECT_EQ(names, c.listed) << c.what;
    EXPECT_EQ(table.size(), c.listed.size()) << c.what;
  }
}

// Members read or pasted in order are found without an index: each one there, of either
// case where names fold it, and nothing for a name before the first, between two, after
// the last or of another type.
TEST(MemberTableTest, ALookupInTheRecordsOrderFindsEachMemberAndNoOther) {
  struct Lookup {
    const char* type;
    const char* name;
    const char* folded;  // what is found where case folds; null: nothing
    const char* kept;    // where case is kept
  } lookups[] = {
      {"CATALOG", "C1", "C1", "C1"},  {"CATALOG", "c1", "C1", nullptr}, {"CATALOG", "C0", nullptr, nullptr},
      {"DATA", "B", "B", "B"},        {"DATA", "b", "B", nullptr},      {"DATA", "A", nullptr, nullptr},
      {"DATA", "BA", nullptr, nullptr}, {"DATA", "D", "D", "D"},        {"DATA", "Z", nullptr, nullptr},
      {"DATA", "C1", nullptr, nullptr}, {"VIEW", "B", nullptr, nullptr}, {"AAA", "B", nullptr, nullptr},
  };
  for (const bool fold : {true, false}) {
    sim::MemberTable table;
    table.FoldCase(fold);
    for (auto [type, name] : {std::pair{"CATALOG", "C1"}, {"CATALOG", "C2"}, {"DATA", "B"}, {"DATA", "C"},
                              {"DATA", "D"}}) {
      sim::Member m;
      m.name = name;
      m.type = type;
      ASSERT_TRUE(table.Put(std::move(m)).second);
    }
    for (const Lookup& l : lookups) {
      const char* wanted = fold ? l.folded : l.kept;
      const sim::Member* found = table.Find(l.type, l.name);
      ASSERT_EQ(found != nullptr, wanted != nullptr) << fold << " " << l.type << " " << l.name;
      if (found) {
        EXPECT_EQ(found->name, wanted);
        EXPECT_EQ(found->type, l.type);
      }
    }
  }
}

// A file name made from the name and type is not stored, one that differs is; a copy has
// its own details.
TEST(MemberTableTest, FileNamesAndDetailsSurviveCopies) {
  struct Case {
    const char* name;
    const char* type;
    const char* file;
  } cases[] = {{"Q1", "DATA", "q1.zoldat"},        {"Q1", "DATA", "Q1.zoldat"},   {"Q1", "DATA", "Q1.ZolDat"},
               {"Q1", "CATALOG", "q1.zolcatdb"},  {"Q1", "CATALOG", "other.zolcatdb"}, {"Q1", "DATA", ""}};
  for (const Case& c : cases) {
    sim::Member m;
    m.name = c.name;
    m.type = c.type;
    m.SetFileName(c.file);
    m.SetUnreadable("broken");
    sim::Member copy = m;
    copy.SetUnreadable("");
    EXPECT_EQ(copy.FileName(), c.file);
    EXPECT_EQ(m.Unreadable(), "broken") << c.file;
    EXPECT_EQ(copy.Unreadable(), "") << c.file;
    m.SetFileName("");
    EXPECT_EQ(m.FileName(), "");
    EXPECT_EQ(copy.FileName(), c.file);
  }
}

}  // namespace

namespace {

// A member's paths are made from the folder of the library it is given with, whatever
// its file's name: a copy keeps its file's name and flags, and a library held in memory
// gives it no path.
TEST(MemberTableTest, AMembersPathsComeFromItsLibrarysFolder) {
  sim::Library big, oth, memory;
  big.folderText = "/data/libraries/big";
  oth.folderText = "/data/libraries/oth/";
  for (const char* file : {"q1.zoldat", "Q1.zoldat", "other.zoldat", ""}) {
    sim::Member m;
    m.name = "Q1";
    m.type = "DATA";
    m.writable = false;
    m.SetFileName(file);
    m.SetSeedName(*file ? "q1.zolcat" : "");
    const std::string in = *file ? std::string("/") + file : "";
    EXPECT_EQ(sim::MemberFile(big, m), *file ? "/data/libraries/big" + in : "") << file;
    EXPECT_EQ(sim::MemberFile(oth, m), *file ? "/data/libraries/oth" + in : "") << file;
    EXPECT_EQ(sim::DescriptionFile(big, m), *file ? "/data/libraries/big" + in + ".json" : "") << file;
    EXPECT_EQ(sim::SeedFile(big, m), *file ? "/data/libraries/big/q1.zolcat" : "") << file;
    EXPECT_EQ(sim::MemberFile(memory, m), "") << file;
    const sim::Member copy = m;
    EXPECT_EQ(copy.FileName(), file);
    EXPECT_FALSE(copy.writable) << file;
  }
}

// Names held in place and in a block of their own, copied, moved and assigned across the
// two, keep their text; a long name is found in its table like a short one.
TEST(MemberTableTest, NamesOfEveryLengthKeepTheirText) {
  const std::string texts[] = {"", "A", std::string(15, 'B'), std::string(16, 'C'), std::string(32, 'D')};
  for (const std::string& a : texts) {
    for (const std::string& b : texts) {
      sim::MemberName x(a), y(b);
      EXPECT_EQ(x.view(), a);
      x = y;
      EXPECT_EQ(x.view(), b);
      EXPECT_EQ(y.view(), b);
      sim::MemberName moved(std::move(x));
      EXPECT_EQ(moved.view(), b);
      sim::MemberName target(a);
      target = std::move(moved);
      EXPECT_EQ(target.view(), b);
      const sim::MemberName& same = target;
      target = same;
      EXPECT_EQ(target.view(), b);
      EXPECT_EQ("<" + target + ">", "<" + b + ">");
    }
  }
  sim::MemberTable table;
  for (const std::string& text : texts) {
    sim::Member m;
    m.name = text;
    m.type = "DATA";
    table.Put(std::move(m));
  }
  for (const std::string& text : texts) {
    sim::Member* found = table.Find("DATA", text);
    ASSERT_NE(found, nullptr) << text;
    EXPECT_EQ(found->name, text);
  }
}

}  // namespace
