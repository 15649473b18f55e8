// The guards of what the module takes from the host: each gives back what it holds when it
// goes (the host's accounting at the end of every test finds anything that slipped), a
// released one hands it on, and a write to a catalog entry replaces the entry only when
// committed.
#include <cstring>
#include <string>
#include <vector>

#include "module/host_resources.h"
#include "simhost/library/libraries.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_folder.h"

namespace {

using zolzu2::Session;

class HostResourcesTest : public zoltest::HostTest {
 protected:
  // Writes the lines to WORK.NOTES, entry MEMO of type SOURCE, committing or not.
  void Write(const std::string& line, bool commit) {
    CatalogOpenRequest request{};
    std::memcpy(request.libref, "WORK    ", 8);
    request.name = CountedName{5, "NOTES"};
    request.mode = CatalogUpdate;
    zolzu2::OpenCatalog catalog;
    ASSERT_GE(catalog.Open(&request), 0);
    EntryRequest open{};
    open.catalog = catalog.get();
    open.name = CountedName{4, "MEMO"};
    std::memcpy(open.type, "SOURCE  ", 8);
    open.recordFormat = EntryRecordFormatLines;
    open.recordLength = EntryRecordLength;
    open.mode = EntryWrite;
    zolzu2::OpenEntry entry;
    ASSERT_EQ(entry.Open(&open), 0);
    std::string text = line;
    LineRecord record{text.data(), static_cast<uint32_t>(text.size()), LineRecordKind, 0};
    ASSERT_EQ(HostCatalogEntryWrite(entry.get(), &record), 0);
    if (commit) {
      EXPECT_EQ(entry.Commit(), 0);
    }
  }
  std::vector<std::string> Memo() {
    auto& libraries = host().area<sim::Libraries>();
    sim::Member* notes = libraries.FindMember(*libraries.Find("WORK"), "CATALOG", "NOTES");
    // The entries are read afresh from the catalog's store: kept while they are walked.
    const auto entries = libraries.Entries(*notes);
    for (const auto& e : entries.value())
      if (e.name == "MEMO") return e.lines;
    return {};
  }
};

TEST_F(HostResourcesTest, AWriteReplacesTheEntryOnlyWhenCommitted) {
  Write("first", true);
  Write("abandoned", false);
  EXPECT_EQ(Memo(), std::vector<std::string>{"first"});
  Write("second", true);
  EXPECT_EQ(Memo(), std::vector<std::string>{"second"});
}

TEST_F(HostResourcesTest, EachGuardGivesBackWhatItHoldsWhenItGoes) {
  zoltest::TempFolder dir;
  char name[FilerefNameLength];
  {
    zolzu2::OpenKey key;
    ASSERT_EQ(HostRegistryOpenKey(Session(), 0, "CORE", 4, key.out()), 0);
    // A second open through the same guard closes the first key.
    ASSERT_EQ(HostRegistryOpenKey(Session(), 0, "CORE", 4, key.out()), 0);
    zolzu2::AssignedFileref fileref;
    ASSERT_EQ(fileref.Assign("DISK    ", dir.Path().data(), static_cast<int32_t>(dir.Path().size())), 0);
    std::memcpy(name, fileref.name(), sizeof name);
    EXPECT_EQ(HostFindFileref(name, Session()), 0);
    zolzu2::OwnedPool pool(HostPoolCreate(nullptr, 1024, 0));
    zolzu2::PoolBlock<char> block(pool.get(), 64, PoolFlagsRecord);
    zolzu2::HostBlock<char> scratch(64);
    ASSERT_TRUE(block && scratch);
    zolzu2::FrameUnderConstruction frame;
    ASSERT_EQ(HostFrameCreate(Session(), frame.out(), 0x10, "Built", 5), 0);
  }
  EXPECT_NE(HostFindFileref(name, Session()), 0);
}

TEST_F(HostResourcesTest, AReleasedResourceIsTheNewHoldersToGiveBack) {
  uint32_t kept = 0;
  {
    zolzu2::OpenKey key;
    ASSERT_EQ(HostRegistryOpenKey(Session(), 0, "CORE", 4, key.out()), 0);
    kept = key.Release();
  }
  // Still open: it closes, once.
  EXPECT_EQ(HostRegistryCloseKey(Session(), kept), 0);
}

}  // namespace
