#include <cmath>
#include <cstring>
#include <string>

#include "host/mddb.h"
#include "host/siblings.h"
#include "module/member_requests.h"
#include "simhost/library/libraries.h"
#include "simhost/library/mddb.h"
#include "simhost/session/session_area.h"
#include "simhost/siblings/siblings.h"
#include "tests/support/host_test.h"
#include "tests/support/temp_folder.h"

namespace {

// The second aggregation leaves out number and flags, and Year has no format or label, so optional
// fields are covered too. The lower-case libref must come back as "SCHOOL  ", in capitals and
// padded to eight.
constexpr char kSales[] = R"({"mddb": {
  "label": "Sales cube", "created": 1900000000, "version": 70101, "flags": 4, "further": 7,
  "source": {"libref": "school", "name": "Class", "type": "data", "extra": "where age > 12"},
  "dimensions": [{"name": "Region", "number": 1, "kind": 2, "format": "$12.", "label": "Sales region"},
                 {"name": "Year", "number": 2, "kind": 1}],
  "measures": [{"name": "Sales_sum", "format": "AMOUNT12.2", "statistics": 10, "weight": "W"}],
  "aggregations": [{"name": "FULL", "number": 3, "flags": 1, "dimensions": ["Region", "Year"]},
                   {"name": "Top", "dimensions": ["Year"]}]
}})";

class MddbTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    folder_.File("sales.zolmddb", "cube");
    folder_.File("sales.zolmddb.json", kSales);
    folder_.File("odd.zolmddb", "cube");
    folder_.File("odd.zolmddb.json", R"({"mddb": {"dimensions": [], "aggregations": [{"dimensions": ["X"]}]}})");
    folder_.File("bare.zolmddb", "cube");
    host().area<sim::Libraries>().Attach("SALES", folder_.Path(), {});
    // Empties the fault list after the setup, so that a test counting faults counts its own.
    host().TakeFaults();
  }
  Status Open(const char* name, MddbHandle* out) {
    MddbOpenRequest r{};
    r.member = zolzu2::MakeMemberRequest("SALES   ", name, static_cast<int32_t>(std::strlen(name)), "MDDB    ");
    r.openWord = MddbOpenWord;
    r.one = 1;
    r.four = 4;
    return HostMddbOpen(out, &r);
  }
  zoltest::TempFolder folder_;
};

TEST_F(MddbTest, StartDescribesTheDatabaseAsTheModuleLaysItOut) {
  sim::InstallSiblings(host());
  MddbHandle mddb = nullptr;
  ASSERT_EQ(Open("sales", &mddb), 0);
  ASSERT_EQ((host::LoadSibling<host::sib::module::ZOLKRSB>()), 0);
  MddbStartBlock block{};
  block.mddb = mddb;
  block.sixteen = MddbStartSixteen;
  block.mode = 2;
  block.counter = 10000;
  ASSERT_EQ(ZOLKRSBTechSupportStart(&block), 0);
  const MddbDescriptor& d = *block.info;
  EXPECT_EQ(d.version, 70101);
  EXPECT_EQ(d.furtherCount, 7);
  EXPECT_EQ(d.flags, MddbNumbersAsStored);
  EXPECT_EQ(std::string(d.sourceLibref, 8), "SCHOOL  ");
  EXPECT_EQ(std::string(d.sourceType, 8), "DATA    ");
  EXPECT_EQ(std::string(d.extraText, static_cast<size_t>(d.extraLength)), "where age > 12");
  EXPECT_EQ(std::string(d.label, 10), "Sales cube");
  ASSERT_EQ(d.dimensionCount, 2);
  // "$12." is split: the name "$" padded to eight characters, and the width 12 as a number.
  EXPECT_EQ(std::string(d.dimensions->formatName, 8), "$       ");
  EXPECT_EQ(d.dimensions->formatWidth, 12);
  EXPECT_EQ(d.dimensions->kind, 2);
  EXPECT_EQ(std::string(d.dimensions->next->name, 4), "Year");
  EXPECT_EQ(d.dimensions->next->next, nullptr);
  EXPECT_EQ(d.measures[0].statistics, 10);
  EXPECT_EQ(d.measures[0].formatDecimals, 2);
  ASSERT_EQ(d.aggregationCount, 2);
  // The items lie one after another with differing sizes, since each is followed by its dimension
  // names. The second is therefore reached by skipping the size of an item with two names (FULL
  // has Region and Year), not by indexing.
  const auto* second = reinterpret_cast<const MddbAggregationItem*>(reinterpret_cast<const char*>(d.aggregations) +
                                                                    MddbAggregationSize(2));
  EXPECT_EQ(std::string(second->name, 3), "Top");
  EXPECT_EQ(second->nameCount, 1);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(second + 1), 64), "Year" + std::string(60, ' '));
  auto& krsb = host().area<sim::TechSupportModule>();
  EXPECT_EQ(krsb.mode, 2u);
  EXPECT_EQ(krsb.counter, 10000u);
  // An open MDDB keeps its member busy, as an open table does.
  EXPECT_EQ(host().area<sim::Libraries>().FindMember(*host().area<sim::Libraries>().Find("SALES"), "MDDB", "SALES")
                ->TableHandles(),
            1);
  EXPECT_EQ(ZOLKRSBTechSupportEnd(block.info), 0);
  EXPECT_EQ(HostMddbClose(mddb, 0), 0);
}

TEST_F(MddbTest, OpenAnswersNegativeForWhatItCannotOpen) {
  MddbHandle mddb = nullptr;
  EXPECT_LT(Open("odd", &mddb), 0);  // its aggregation names a dimension it lacks
  EXPECT_EQ(mddb, nullptr);
  EXPECT_LT(Open("none", &mddb), 0);
  ASSERT_EQ(Open("bare", &mddb), 0);  // no description: an empty database
  // With a warning set, the open answers that number and still hands out a handle, which must be
  // closed like any other.
  host().area<sim::Mddbs>().warning = 4;
  MddbHandle second = nullptr;
  EXPECT_EQ(Open("bare", &second), 4);
  EXPECT_NE(second, nullptr);
  EXPECT_EQ(HostMddbClose(mddb, 0), 0);
  EXPECT_EQ(HostMddbClose(second, 0), 0);
  EXPECT_EQ(HostMddbClose(second, 0), StatusFailed);
  // One fault for the whole test, though three calls were refused: a failed open is an ordinary
  // answer, while closing a handle twice is misuse.
  EXPECT_EQ(TakeFaults().size(), 1u);
}

TEST_F(MddbTest, TheModuleCannotBeLoadedWithoutItsStandIn) {
  EXPECT_NE((host::LoadSibling<host::sib::module::ZOLKRSB>()), 0);
}

// The lookup ignores case and the blanks around a number. It answers 1 for a variable that exists,
// even one holding a missing value, and 0 for one that doesn't.
TEST_F(MddbTest, SymbolsReadAsNumbersAMissingOneANaN) {
  auto& session = host().area<sim::SessionArea>();
  session.SetVariable("count", " 1e10 ");
  session.SetVariable("gone", ".");
  void* table = HostGlobalSymbolTable();
  double value = 0;
  int32_t aux = -1;
  EXPECT_EQ(HostSymbolGet(table, "COUNT", 5, &value, 'N', &aux), 1);
  EXPECT_EQ(value, 1e10);
  EXPECT_EQ(HostSymbolGet(table, "gone", 4, &value, 'N', &aux), 1);
  EXPECT_TRUE(std::isnan(value));
  EXPECT_EQ(HostSymbolGet(table, "absent", 6, &value, 'N', &aux), 0);
}

}  // namespace
