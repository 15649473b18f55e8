/*
 * Checks the routine that reads the ENGINE entries of ZOLHELP's catalog CORE into an array of
 * eight-character names. A test keeps the host's own help library, takes it away, or fills a new
 * one through HelpCatalog before the call. Read makes the call and copies the slots into strings,
 * which outlive the array. The last test makes one step at a time fail and looks at the count and
 * at what is left open.
 */
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "simhost/core/pools.h"
#include "simhost/library/libraries.h"
#include "tests/support/host_test.h"

namespace {

using zoltest::CallRoutine;

struct Engine {
  std::string name;
  std::optional<uint8_t> flag;  // none: the entry has no record
};

class EngineListTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // The routine's array comes from this pool and goes with it in TearDown, so no test releases
    // the names itself.
    pool_ = HostPoolCreate(nullptr, 1024, 0);
  }
  void TearDown() override {
    HostPoolDestroy(pool_);
    HostTest::TearDown();
  }

  // The help library with a catalog CORE that holds only these ENGINE entries.
  void HelpCatalog(const std::vector<Engine>& engines) {
    auto& libraries = host().area<sim::Libraries>();
    libraries.Deassign("ZOLHELP");
    sim::Library& help = libraries.Assign("ZOLHELP");
    help.writable = true;  // for the fixture's writes only
    sim::Member* core = nullptr;
    ASSERT_EQ(libraries.CreateCatalog(help, "CORE", &core), 0);
    sim::CatalogStore* store = libraries.Catalog(*core);
    for (const Engine& e : engines) {
      sim::EntryLines lines;
      if (e.flag) {
        std::string record = e.name;
        // The flag has to be the byte at offset 24: "E100" gets twenty blanks, then the flag, then
        // the description.
        record.resize(24, ' ');
        record += static_cast<char>(*e.flag);
        record += " an engine";
        lines.push_back(record);
      }
      ASSERT_EQ(store->Write(e.name, "ENGINE", lines, std::nullopt), 0);
    }
    help.writable = false;
  }

  // The names the routine answered, and the slots after them that must be blank.
  struct Answer {
    int32_t count;
    std::vector<std::string> names;
    bool restBlank;
  };
  // slots must not exceed what the routine allocates, as the loop reads that many whatever the
  // count: 75, or 150 once the array has grown.
  Answer Read(int32_t mode, size_t slots) {
    Name8* names = nullptr;
    const int32_t n = CallRoutine<routine::EngineListRead>(pool_, &names, mode);
    Answer a{n, {}, true};
    for (size_t i = 0; names != nullptr && i < slots; ++i) {
      const std::string slot(names[i].text, sizeof names[i].text);
      if (i < static_cast<size_t>(n)) {
        // "E100" and four blanks keep four characters; for a slot all blank, npos + 1 is 0 and the
        // name is empty.
        a.names.push_back(slot.substr(0, slot.find_last_not_of(' ') + 1));
      } else {
        a.restBlank = a.restBlank && slot == std::string(8, ' ');
      }
    }
    return a;
  }

  MemoryPool* pool_ = nullptr;
};

TEST_F(EngineListTest, ModesKeepTheEnginesTheirFlagsAllow) {
  const std::vector<std::string> offered = {"BASE", "PLAIN", "RELAY"};
  const std::vector<std::string> shown = {"BASE", "PLAIN", "RELAY", "MARKUP"};
  EXPECT_EQ(Read(0, 75).names, offered);
  const Answer all = Read(1, 75);
  EXPECT_EQ(all.names, shown);  // flag 0 in mode 1 only, flag 3 never
  EXPECT_TRUE(all.restBlank);
  EXPECT_EQ(Read(2, 75).count, 0);
}

TEST_F(EngineListTest, NoHelpCatalogLeavesTheOutPointerAlone) {
  host().area<sim::Libraries>().Deassign("ZOLHELP");
  Name8 sentinel{};
  Name8* names = &sentinel;
  EXPECT_EQ(CallRoutine<routine::EngineListRead>(pool_, &names, 1), 0);
  EXPECT_EQ(names, &sentinel);
}

TEST_F(EngineListTest, NoEngineGivesSeventyFiveBlankSlots) {
  HelpCatalog({});
  const Answer a = Read(1, 75);
  EXPECT_EQ(a.count, 0);
  EXPECT_TRUE(a.restBlank);
}

TEST_F(EngineListTest, SeventySixEnginesGrowTheArrayOnce) {
  std::vector<Engine> engines;
  for (int i = 0; i < 76; ++i) engines.push_back({"E" + std::to_string(100 + i), 1});
  HelpCatalog(engines);
  const Answer a = Read(0, 150);
  ASSERT_EQ(a.count, 76);
  EXPECT_EQ(a.names.front(), "E100");
  EXPECT_EQ(a.names.back(), "E175");
  EXPECT_TRUE(a.restBlank);  // 74 blank slots follow
}

TEST_F(EngineListTest, AnEntryWithoutARecordEndsTheList) {
  // LAST would pass by its flag but is not reached. The entries come in the order written: sorted
  // by name, EMPTY would stand first and no name be answered.
  HelpCatalog({{"FIRST", 1}, {"EMPTY", std::nullopt}, {"LAST", 1}});
  EXPECT_EQ(Read(1, 75).names, std::vector<std::string>{"FIRST"});
}

// Each way out closes the listing and the catalog: the accounting at TearDown sees them.
TEST_F(EngineListTest, FailuresEndWithTheNamesGathered) {
  struct Case {
    const char* what;
    std::function<void()> arm;
    int32_t count;
  };
  // The number given to FailService picks the call that fails: with 2 the first entry has gone
  // through and its name is kept, hence a count of 1.
  const Case cases[] = {
      {"catalog", [this] { host().FailService<host::svc::HostCatalogOpen>(1); }, 0},
      {"listing", [this] { host().FailService<host::svc::HostCatalogDirOpen>(1); }, 0},
      {"array", [this] { host().pools().FailAfter(pool_, 0); }, 0},
      {"second entry", [this] { host().FailService<host::svc::HostCatalogEntryOpen>(2); }, 1},
      {"second read", [this] { host().FailService<host::svc::HostCatalogEntryRead>(2); }, 1},
  };
  for (const Case& c : cases) {
    c.arm();
    Name8* names = nullptr;
    EXPECT_EQ(CallRoutine<routine::EngineListRead>(pool_, &names, 0), c.count) << c.what;
    // A fault still armed would strike in the next case; -1 lifts the pool's limit.
    host().ClearServiceFaults();
    host().pools().FailAfter(pool_, -1);
    EXPECT_EQ(host().area<sim::Libraries>().OpenCatalogs(), 0) << c.what;
    EXPECT_EQ(host().area<sim::Libraries>().OpenEntries(), 0) << c.what;
  }
}

}  // namespace
