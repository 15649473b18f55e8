// The member page's MDDB tabs with the tech-support log chosen when the member opens, the
// named-values tab and the constraints tab, over a library of a real folder and the host's
// own stand-in for ZOLKRSB.
#include <cstring>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/mddb.h"
#include "host/properties.h"
#include "module/routines.h"
#include "properties/member_page.h"
#include "simhost/controls/property_tree.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/library/mddb.h"
#include "simhost/library/named_values.h"
#include "simhost/session/session_area.h"
#include "simhost/siblings/siblings.h"
#include "simhost/windows/frames.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

namespace prop = zolzu2::prop;
using zolzu2::MemberPage;
using Rows = std::vector<std::string>;

// Sales carries statistics 10 (2 + 8), Sold 14 (2 + 4 + 8) with the weight W, and Gaps 64. The
// last aggregation has no number, flags or dimensions, so the tab's treatment of absent entries is
// covered too. The rows expected by the tests below follow from these values, so a change here
// must be carried into them.
constexpr char kCube[] = R"({"mddb": {
  "label": "Sales cube", "created": 1704110400, "version": 70101, "further": 7,
  "source": {"libref": "school", "name": "Class", "type": "data"},
  "dimensions": [{"name": "Region", "number": 1, "kind": 2, "format": "$12.", "label": "Sales region"},
                 {"name": "Year", "number": 2, "kind": 1, "format": "ANNO4."}],
  "measures": [{"name": "Sales", "format": "AMOUNT12.2", "statistics": 10},
               {"name": "Sold", "weight": "W", "statistics": 14},
               {"name": "Gaps", "statistics": 64}],
  "aggregations": [{"name": "FULL", "number": 3, "flags": 3, "dimensions": ["Region", "Year"]},
                   {"name": "Top", "flags": 9, "dimensions": ["Year"]},
                   {"name": "None"}]
}})";

// One constraint of each kind: 8 a primary key, 2 a check, 4 a unique rule and 16 a foreign key.
// "Gone" is deliberately no column of the table, and "Odd name" needs quoting as a member name.
constexpr char kTabsClass[] = R"({"table": {"columns": [{"name": "Id"}, {"name": "Name"}, {"name": "Age"}],
  "namedValues": [{"name": "owner", "value": "school"}, {"name": "term", "value": "autumn"}],
  "constraints": [
    {"name": "pk", "kind": 8, "columns": ["Id"], "flags": 4096},
    {"name": "adult", "kind": 2, "condition": "Age > 17", "message": "Too young"},
    {"name": "long", "kind": 2, "condition": "Age > 17 and Name is not missing"},
    {"name": "trio", "kind": 4, "columns": ["Id", "Gone", "Age"]},
    {"name": "fk", "kind": 16, "columns": ["Id"], "references": "SCHOOL.Odd name", "actions": [1, 4]}]}})";
// Both foreign keys refer to the CLASS table above, once in lower case and once in capitals, so
// finding them from CLASS must not depend on case. The second has no actions, which leaves those
// cells blank.
constexpr char kMarks[] = R"({"table": {"columns": [{"name": "Id"}],
  "constraints": [{"name": "of_class", "kind": 16, "columns": ["Id"], "references": "school.class", "actions": [2, 1]},
                  {"name": "again", "kind": 16, "columns": ["Id"], "references": "SCHOOL.CLASS"}]}})";

// Opens a member properties page over a temporary library and reads back the simulated tree. A
// test calls Create, then Fill for a tab, and may alter the descriptor from Described between
// fills, since a fill reads it afresh. Fill also decides which tab Columns refers to.
class MemberTabsTest : public zoltest::FrameTest {
 protected:
  MemberTabsTest() : FrameTest("Member Properties") {}
  void SetUp() override {
    FrameTest::SetUp();
    // The list names the sibling modules to leave out; an empty span installs them all. withKrsb_
    // must therefore be settled before this SetUp runs.
    const std::string without[] = {"ZOLKRSB"};
    sim::InstallSiblings(host(), withKrsb_ ? std::span<const std::string>() : std::span<const std::string>(without));
    dir_.File("cube.zolmddb", "cube");
    dir_.File("cube.zolmddb.json", kCube);
    dir_.File("class.zoldat", "rows");
    dir_.File("class.zoldat.json", kTabsClass);
    dir_.File("marks.zoldat", "rows");
    dir_.File("marks.zoldat.json", kMarks);
    // These two members have no description beside them: PLAIN stands for a table without named
    // values or constraints, STORE for a member that is no table.
    dir_.File("plain.zoldat", "rows");
    dir_.File("store.zolitem", "items");
    ASSERT_NE(host().area<sim::Libraries>().Attach("SCHOOL", dir_.Path(), {}), nullptr);
  }
  void TearDown() override {
    // The page goes before the frame that holds it. After a failed Create or a Destroy the pointer
    // is null and there is nothing to release.
    if (page_) ControlDestroy(page_);
    FrameTest::TearDown();
  }
  Status Create(const std::string& name, const std::string& type, const std::string& libref = "SCHOOL") {
    std::vector<ControlAttribute> list = {AttrInt(attr::X, 0), AttrInt(attr::Y, 0), AttrInt(attr::Width, 400),
                                          AttrInt(attr::Height, 200)};
    // The attributes take pointers into the caller's strings with explicit lengths, neither padded
    // nor terminated. The strings, including the default libref, live until Create returns, which
    // covers the creation call.
    for (auto [code, text] : {std::pair{prop::Libref, &libref}, std::pair{prop::MemberName, &name},
                              std::pair{prop::Type, &type}}) {
      list.push_back(AttrStr(code, text->data(), static_cast<int64_t>(text->size())));
      list.back().valueType = AttrTextAlt;
    }
    return HostCreateControl(&page_, window(), nullptr, ClassMemberProperties, list.data(),
                             static_cast<int32_t>(list.size()), nullptr);
  }
  // The pointer is cleared as the page is destroyed, so TearDown does not destroy it a second time
  // and the test may create another page.
  void Destroy() { ControlDestroy(std::exchange(page_, nullptr)); }
  MemberPage& Page() { return *static_cast<MemberPage*>(page_->instance); }
  sim::Controls& Controls() { return host().area<sim::Controls>(); }
  // The page wraps an inner tree control, and the tabs belong to that one. Valid only while a page
  // is open, as the result is dereferenced unchecked.
  sim::SimControl& Tree() { return *Controls().Find(Page().head.inner); }
  Rows Tabs() {
    Rows out;
    for (sim::PropertyNode* n : Tree().props->top) out.push_back(n->text);
    return out;
  }
  sim::PropertyNode* Tab(const std::string& title) {
    for (sim::PropertyNode* n : Tree().props->top)
      if (n->text == title) return n;
    ADD_FAILURE() << "no tab " << title;
    return nullptr;
  }
  // The tab's rows, its cells joined by '|'.
  Rows Fill(const std::string& title, Status* answer = nullptr) {
    sim::PropertyNode* tab = Tab(title);
    // A tab that is already current is not selected again, so a second Fill of the same tab sends
    // just the fill event. If the tab is missing or cannot be selected, the result is empty and
    // *answer keeps its old value; callers set it to a known value first where that matters.
    if (!tab || (Tree().props->current != tab && !Controls().PropertySelect(Tree(), tab))) return {};
    const Status s = Controls().PropertyNodeEvent(Tree(), Tree().props->current, prop::NodeFill);
    if (answer) *answer = s;
    Rows out;
    for (const sim::ListRow& r : Tree().props->current->pane->rows) {
      std::string line;
      // An empty cell still gets its bar, so a row that ends in '|' has a blank last cell:
      // "Year|1|ANNO4.          |ASCENDING|" has five cells.
      for (size_t c = 0; c < r.cells.size(); ++c) line += (c ? "|" : "") + r.cells.at(c);
      out.push_back(line);
    }
    return out;
  }
  // These are the columns of the current tab, so call this after the Fill or selection of the tab
  // that is meant.
  std::vector<sim::ListColumn>& Columns() { return Tree().props->current->pane->columns; }
  // The descriptor the module saw last, returned for writing: tests change its fields in place and
  // fill a tab again to see the effect.
  MddbDescriptor& Described() { return *host().area<sim::TechSupportModule>().Last(); }
  // The log lines from the n-th on, other than the boxes' rules of asterisks.
  Rows Log(size_t from) {
    // The transcript grows over the whole test, so the caller notes its size beforehand and passes
    // that as the start. Empty lines are dropped along with the rules, since they too hold nothing
    // but asterisks.
    const Rows all = Transcript("log");
    Rows out;
    for (size_t i = from; i < all.size(); ++i)
      if (all[i].find_first_not_of('*') != std::string::npos) out.push_back(all[i]);
    return out;
  }

  ControlHandle* page_ = nullptr;
  zoltest::TempFolder dir_;
  bool withKrsb_ = true;
};

class WithoutKrsbTest : public MemberTabsTest {
 protected:
  void SetUp() override {
    // Set before the base SetUp, which reads the flag when it installs the siblings.
    withKrsb_ = false;
    MemberTabsTest::SetUp();
  }
};

TEST_F(WithoutKrsbTest, AnMddbIsNotOpenedWithoutItsModule) {
  EXPECT_EQ(Create("CUBE", "MDDB"), StatusFailed);
  // The module is looked for before the database is opened, so the refusal leaves no database to
  // close.
  EXPECT_EQ(host().CallCount<sim::svc::HostMddbOpen>(), 0);
  EXPECT_FALSE(Transcript("return-code").empty());
}

TEST_F(MemberTabsTest, TheTechSupportVariablesChooseTheLogAndAreSummedUp) {
  const std::string kModeLine = "    TECH SUPPORT mode set to: ", kAvailable = "    The following messages will be available:",
                    kDefaulted = "    TECH SUPPORT log counter defaulted: 10000",
                    kCounterLine = "    TECH SUPPORT counter set to: ";
  const Rows kLevels = {"    KRSB-1: the database opened and closed",
                        "    KRSB-2: each query and the aggregation that answers it",
                        "    KRSB-3: each read of the database's files"};
  // A mode includes the messages of the lower ones, so mode n lists the first n lines.
  auto levels = [&](size_t n) { return Rows(kLevels.begin(), kLevels.begin() + static_cast<long>(n)); };
  auto join = [](Rows a, const Rows& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Rows notSet = {"TECH SUPPORT MODE was not set.", "     TECH SUPPORT MODE defaulting to ALL messages:"};
  const Rows invalidMode = {"An invalid value (-1) was passed in.", "     TECH SUPPORT MODE defaulting to ALL messages."};
  // Fractions are cut off: mode 2.9 gives 2, and 0.5 gives 0, which stands for all messages, that
  // is 3. A mode of -1 or 1e10 is reported and also becomes 3, while "." turns logging off. A
  // counter of -5 stops logging even beside a valid mode. A counter of 0.4 becomes 0: alone it
  // starts no log, with mode 1 it is replaced by 10000. A counter of 1e12 is held at 2147483647,
  // the largest 32-bit signed value.
  const struct {
    const char* counter;  // null: not set
    const char* mode;
    Rows log;
    uint32_t mode2, counter2;
  } cases[] = {
      {nullptr, nullptr, {}, 0, 0},
      {"500", nullptr, join(join({kCounterLine + "500"}, notSet), levels(3)), 3, 500},
      {nullptr, "2", join({kModeLine + "2", kAvailable}, join(levels(2), {kDefaulted})), 2, 10000},
      {nullptr, "0", join({kModeLine + "3", kAvailable}, join(levels(3), {kDefaulted})), 3, 10000},
      {nullptr, "0.5", join({kModeLine + "3", kAvailable}, join(levels(3), {kDefaulted})), 3, 10000},
      {nullptr, "2.9", join({kModeLine + "2", kAvailable}, join(levels(2), {kDefaulted})), 2, 10000},
      {nullptr, "-1", join(join(invalidMode, {kModeLine + "3", kAvailable}), join(levels(3), {kDefaulted})), 3, 10000},
      {nullptr, "1e10",
       join(join({"An invalid value (10000000000) was passed in.", invalidMode[1], kModeLine + "3", kAvailable},
                 levels(3)),
            {kDefaulted}),
       3, 10000},
      {nullptr, ".", {"TECH SUPPORT MODE:  Logging has been turned off."}, 0, 0},
      {"-5", "2", {"An invalid value (-5.000000) was passed in.", "MDDB TECH SUPPORT LOGGING was not turned on."}, 0, 0},
      {"0.4", nullptr, {kCounterLine + "0"}, 0, 0},
      {"0.4", "1", join({kCounterLine + "0", kModeLine + "1", kAvailable}, join(levels(1), {kDefaulted})), 1, 10000},
      {"1e12", nullptr, join(join({kCounterLine + "2147483647"}, notSet), levels(3)), 3, 2147483647},
  };
  auto& session = host().area<sim::SessionArea>();
  for (const auto& c : cases) {
    const std::string what = std::string(c.counter ? c.counter : "-") + " / " + (c.mode ? c.mode : "-");
    // The session outlasts a case, so both variables are removed first; a null in the table then
    // really means not set rather than left from the case before.
    session.RemoveVariable("_MDDB_TECH_SUPPORT_COUNTER_");
    session.RemoveVariable("_MDDB_TECH_SUPPORT_MODE_");
    if (c.counter) session.SetVariable("_MDDB_TECH_SUPPORT_COUNTER_", c.counter);
    if (c.mode) session.SetVariable("_MDDB_TECH_SUPPORT_MODE_", c.mode);
    // Taken before the page opens, because the summary is written during Create.
    const size_t before = Transcript("log").size();
    ASSERT_EQ(Create("CUBE", "MDDB"), 0) << what;
    EXPECT_EQ(Log(before), c.log) << what;
    auto& krsb = host().area<sim::TechSupportModule>();
    EXPECT_EQ(krsb.mode, c.mode2) << what;
    EXPECT_EQ(krsb.counter, c.counter2) << what;
    Destroy();
  }
  // Each box of the summary is closed by its rule.
  EXPECT_TRUE(host().TranscriptHas("log", std::string(49, '*')));
}

TEST_F(MemberTabsTest, WhatCannotBeOpenedLeavesNothingOpen) {
  // A member the host cannot open is named in a box.
  Steps("answer ok");
  EXPECT_EQ(Create("NONE", "MDDB"), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("box", "The catalog SCHOOL.NONE cannot be opened."));
  // A start that fails shows the same and closes the database again.
  host().area<sim::TechSupportModule>().startAnswer = StatusFailed;
  Steps("answer ok");
  EXPECT_EQ(Create("CUBE", "MDDB"), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("library", "mddb SCHOOL.CUBE closed"));
  // The start must succeed again, or the next Create would fail there and never reach the making
  // of the tree.
  host().area<sim::TechSupportModule>().startAnswer = 0;
  // So does a tree that cannot be made, and the log is ended.
  host().FailService<sim::svc::HostCreateControl>(2);
  // Of the control creations from here on, the first is the page itself and the second its inner
  // tree, so the failure comes after the database and the log were started.
  EXPECT_EQ(Create("CUBE", "MDDB"), StatusFailed);
  EXPECT_TRUE(host().TranscriptHas("sibling", "ZOLKRSB end"));
  // A failed creation hands back no handle, which is what lets TearDown skip it.
  EXPECT_EQ(page_, nullptr);
}

TEST_F(MemberTabsTest, TheMddbTabsShowTheDescription) {
  ASSERT_EQ(Create("CUBE", "MDDB"), 0);
  EXPECT_EQ(Tabs(), (Rows{"General", "Dimensions", "Measures", "Aggregations"}));
  // For an MDDB the page's columnsTab refers to the aggregations tab, the one whose names column
  // is sized from the data.
  EXPECT_EQ(Page().columnsTab, Tab("Aggregations")->userData);
  const Rows general = Fill("General");
  ASSERT_EQ(general.size(), 11u);
  EXPECT_EQ(general[0], "Libref|school  ");
  EXPECT_EQ(general[2], "Type|MDDB    ");
  EXPECT_EQ(general[3], "Label|Sales cube");
  // The stored number is read in pairs of digits from the right: 70101 is 7, 01 and 01, so version
  // 7.01 with revision 1. A revision of 0 is left out, as the next test shows with 70100.
  EXPECT_EQ(general[4], "Version|Version 7.01, revision 1");
  EXPECT_EQ(general[6], "Dimensions|2");
  EXPECT_EQ(general[8], "Statistics|7");
  // The libref and the type are shown in capitals although the description has them in lower case;
  // the name keeps its spelling.
  EXPECT_EQ(general[10], "Source|SCHOOL.Class.DATA");
  // Stored numbers start at 1 and are shown from 0, so Region's 1 becomes 0. Kind 2 reads as
  // descending and kind 1 as ascending. Formats keep their 16 character field, blanks included.
  EXPECT_EQ(Fill("Dimensions"), (Rows{"Region|0|$12.            |DESCENDING|Sales region",
                                      "Year|1|ANNO4.          |ASCENDING|"}));
  // Sales, with 2 and 8 set, has the sum and the squares and so a mean. Sold adds 4, the weighted
  // sum, and its weight appears in the third cell. A measure without a format shows 16 blanks
  // rather than an empty cell.
  EXPECT_EQ(Fill("Measures"), (Rows{"Sales|Sum Count of sums Sum of squares Count of squares Mean |"
                                    "|AMOUNT12.2      |",
                                    "Sold|Sum Count of sums Weighted sum Sum of squares Count of squares Mean |W|" +
                                        std::string(16, ' ') + "|",
                                    "Gaps|Missing ||" + std::string(16, ' ') + "|"}));
  // Flags 3 give Yes and Yes, flags 9 give Compressed and No, and no flags give No twice. A
  // missing number is shown as 0.
  EXPECT_EQ(Fill("Aggregations"), (Rows{"FULL|3|Yes|Yes|Region Year", "Top|0|Compressed|No|Year", "None|0|No|No|"}));
  // The names column is as wide as the first aggregation's names.
  EXPECT_EQ(Columns().at(4).width, HostTextWidth("MMMMMMMMMMM", 11));
}

TEST_F(MemberTabsTest, TheGeneralTabTakesOddDescriptionsAsTheyCome) {
  ASSERT_EQ(Create("CUBE", "MDDB"), 0);
  MddbDescriptor& d = Described();
  // Writes a fixed-width field: the whole width is padded first, then the text is copied over it
  // without a terminator. The text must not be longer than the width, which is not checked here.
  auto set = [](char* field, size_t width, const std::string& text, char pad = ' ') {
    std::memset(field, pad, width);
    std::memcpy(field, text.data(), text.size());
  };
  const std::string extra = "where x";
  // A missing libref drops its part and the dot, and a missing name leaves the source blank even
  // when there is extra text. In the 80000 case the type keeps its padding before the extra text:
  // four blanks of "DATA    " and one separator make five. A type field of zero bytes is left out
  // altogether, so the extra text follows the name directly.
  const struct {
    int32_t version;
    std::string libref, name, type;
    char typePad;
    bool withExtra;
    const char* expected[2];  // version, source
  } cases[] = {
      {70100, "SCHOOL", "Class", "DATA", ' ', false, {"Version 7.01", "SCHOOL.Class.DATA"}},
      {61000, "", "Class", "DATA", ' ', false, {"Another version", "Class.DATA"}},
      {60900, "SCHOOL", "", "DATA", ' ', true, {"Version 6.09", ""}},
      {80000, "SCHOOL", "Class", "DATA", ' ', true, {"Version 8", "SCHOOL.Class.DATA     (where x)"}},
      {61100, "SCHOOL", "Class", "", '\0', true, {"Version 6.11", "SCHOOL.Class (where x)"}},
  };
  for (const auto& c : cases) {
    d.version = c.version;
    set(d.sourceLibref, 8, c.libref);
    set(d.sourceName, 32, c.name);
    set(d.sourceType, 8, c.type, c.typePad);
    // The descriptor borrows this text without owning it, so the string is declared outside the
    // loop and outlives every fill.
    d.extraText = c.withExtra ? extra.data() : nullptr;
    d.extraLength = c.withExtra ? static_cast<int32_t>(extra.size()) : 0;
    const Rows rows = Fill("General");
    EXPECT_EQ(rows.at(4), std::string("Version|") + c.expected[0]) << c.version;
    EXPECT_EQ(rows.at(10), std::string("Source|") + c.expected[1]) << c.version;
  }
  // A date of 19 characters is shown whole; no date (0) is blank, as the member sheets
  // show it, never the first day the host counts from; so is any date of a host without
  // a date-time format.
  EXPECT_EQ(Fill("General").at(5), "Modified|2024-01-01 12:00:00");
  // Kept so that the later check runs with a real date; otherwise the blank cell would come from
  // the zero and prove nothing about the missing formats.
  const double dated = d.dateTime;
  d.dateTime = 0;
  EXPECT_EQ(Fill("General").at(5), "Modified|");
  d.dateTime = dated;
  // Both formats have to be unknown, since either one could still present the date.
  host().area<sim::Files>().SetFormatKnown("NLDATM", false);
  host().area<sim::Files>().SetFormatKnown("DATETIME", false);
  Steps("answer ok");
  EXPECT_EQ(Fill("General").at(5), "Modified|");
  // The page is closed in TearDown, after the local string is gone, so the descriptor must not
  // keep pointing to it.
  d.extraText = nullptr;
  d.extraLength = 0;
  // Counts above what the lists hold show the lists.
  d.dimensionCount = 9;
  // The count claims 9 while the list holds two entries, and the fill must stop at the end of the
  // list.
  EXPECT_EQ(Fill("Dimensions").size(), 2u);
  d.dimensionCount = 2;
  d.flags = MddbNumbersAsStored;
  // With this flag the number is shown without the subtraction, so Region has 1 here and 0 in the
  // earlier test.
  EXPECT_EQ(Fill("Dimensions").at(0).substr(0, 9), "Region|1|");
}

// The statistics a measure keeps, by its flag bits and whether it has a weight: Range
// needs both the minimum and the maximum; a weighted measure's mean needs its weighted
// sum, an unweighted one's its sum.
TEST_F(MemberTabsTest, StatisticWordsFollowTheFlagsAndTheWeight) {
  ASSERT_EQ(Create("CUBE", "MDDB"), 0);
  MddbDescriptor& d = Described();
  const std::string sums = "Sum Count of sums ", squares = "Sum of squares Count of squares ",
                    moments = "Std deviation Std error Corrected sum of squares Variation t value Pr > |t| "
                              "Lower mean limit Upper mean limit ";
  // The bits are 2 for the sum, 4 the weighted sum, 8 the squares, 16 the minimum, 32 the maximum
  // and 64 the missing count. With a weight, 2 and 8 give no mean, but 4 and 8 do. Variance needs
  // the mean and 64 as well. The longer run of moments also needs the plain sum: weighted 4 + 8 +
  // 64 stops at Variance, and adding 2 brings the rest.
  const struct {
    uint8_t statistics;
    bool weighted;
    std::string words;
  } cases[] = {
      {16, false, "Minimum "},
      {32, false, "Maximum "},
      {48, false, "Minimum Maximum Range "},
      {2 | 8, false, sums + squares + "Mean "},
      {8, false, squares},
      {2 | 8 | 64, false, sums + squares + "Mean Variance " + moments + "Missing "},
      {4 | 8, true, "Weighted sum " + squares + "Mean "},
      {2 | 8, true, sums + squares},
      {4 | 8 | 64, true, "Weighted sum " + squares + "Mean Variance Missing "},
      {2 | 4 | 8 | 64, true, sums + "Weighted sum " + squares + "Mean Variance " + moments + "Missing "},
  };
  // The third measure, Gaps, has no format or label of its own, so nothing but the statistics and
  // weight cells changes from case to case.
  MddbMeasureItem& m = d.measures[2];
  for (const auto& c : cases) {
    // The name field is blank-padded, and a field of blanks means no weight. Clearing it in each
    // case keeps a weight from carrying over.
    std::memset(m.weightName, ' ', sizeof m.weightName);
    if (c.weighted) m.weightName[0] = 'W';
    m.statistics = c.statistics;
    EXPECT_EQ(Fill("Measures").at(2), "Gaps|" + c.words + "|" + (c.weighted ? "W" : "") + "|" +
                                          std::string(16, ' ') + "|")
        << static_cast<int>(c.statistics) << (c.weighted ? " weighted" : "");
  }
}

TEST_F(MemberTabsTest, ADatabaseWithoutAggregationsSizesItsNamesByTheHeading) {
  dir_.Folder("flat");
  dir_.File("flat/flat.zolmddb", "cube");
  dir_.File("flat/flat.zolmddb.json", R"({"mddb": {"dimensions": [{"name": "A"}, {"name": "B"}]}})");
  ASSERT_NE(host().area<sim::Libraries>().Attach("FLAT", dir_ / "flat", {}), nullptr);
  ASSERT_EQ(Create("FLAT", "MDDB", "FLAT"), 0);
  // With no names to measure, the width falls back to the length of the heading, 7 characters,
  // instead of 0.
  EXPECT_EQ(Page().mddbNamesWidth, std::strlen("Indexed"));
  EXPECT_TRUE(Fill("Aggregations").empty());
}

TEST_F(MemberTabsTest, NamedValuesAreListedInBlockOrderAndHandedBack) {
  // One value to a block spreads the two values over two blocks, so the fill has to follow the
  // chain and keep its order.
  host().area<sim::NamedValueLists>().blockSize = 1;
  ASSERT_EQ(Create("CLASS", "DATA"), 0);
  EXPECT_EQ(Tabs(), (Rows{"General", "Contents", "Columns", "Indexes", "Integrity constraints"}));
  EXPECT_EQ(Fill("Contents"), (Rows{"owner|school", "term|autumn"}));
  Destroy();
  // No named values: no rows.
  ASSERT_EQ(Create("PLAIN", "DATA"), 0);
  EXPECT_TRUE(Fill("Contents").empty());
  // Without constraints the member gets no tab for them, while CLASS above has one.
  EXPECT_EQ(Tabs(), (Rows{"General", "Contents", "Columns", "Indexes"}));
  Destroy();
  // A member without a table answers nothing.
  ASSERT_EQ(Create("STORE", "ITEMSTOR"), 0);
  // Starts as success, so the failure checked below must have come from the fill itself.
  Status answer = 0;
  EXPECT_TRUE(Fill("Contents", &answer).empty());
  EXPECT_EQ(answer, StatusFailed);
}

TEST_F(MemberTabsTest, AFailingTableServiceIsReportedAFailingCatalogOneIsNot) {
  host().area<sim::Libraries>().CreateCatalog(*host().area<sim::Libraries>().Find("SCHOOL"), "REPORTS", nullptr);
  ASSERT_EQ(Create("REPORTS", "CATALOG"), 0);
  EXPECT_EQ(Tabs(), (Rows{"General", "Contents"}));
  // Makes the tab current and fills it once before the fault is armed, so the first service call
  // after that belongs to the fill under test.
  Fill("Contents");
  host().FailService<sim::svc::HostCatalogGetNamedValues>(1);
  Status answer = 0;
  Fill("Contents", &answer);
  EXPECT_EQ(answer, StatusFailed);
  // The catalog's failure reaches the caller as the answer alone; the table's, at the end of the
  // test, also leaves a return code.
  EXPECT_TRUE(Transcript("return-code").empty());
  Destroy();
  ASSERT_EQ(Create("CLASS", "DATA"), 0);
  Fill("Contents");
  host().FailService<sim::svc::HostTableGetNamedValues>(1);
  Fill("Contents", &answer);
  EXPECT_EQ(answer, StatusFailed);
  EXPECT_FALSE(Transcript("return-code").empty());
}

// Whatever fails while a member is opened or a tab filled, the host's busy state ends.
TEST_F(MemberTabsTest, EveryFailureEndsTheBusyState) {
  host().area<sim::Libraries>().CreateCatalog(*host().area<sim::Libraries>().Find("SCHOOL"), "REPORTS", nullptr);
  namespace svc = sim::svc;
  // The functions capture nothing, which lets them convert to plain pointers; each receives the
  // simulator and arms its own fault.
  const struct {
    const char* what;
    const char* name;
    const char* type;
    const char* tab;  // the tab whose fill fails; null: the open fails
    void (*fail)(sim::Sim&);
  } cases[] = {
      {"catalog not opened", "REPORTS", "CATALOG", nullptr, [](sim::Sim& s) { s.FailService<svc::HostCatalogOpen>(1); }},
      {"table not opened", "CLASS", "DATA", nullptr, [](sim::Sim& s) { s.FailServiceFrom<svc::HostTableOpen>(1); }},
      {"columns not counted", "CLASS", "DATA", nullptr,
       [](sim::Sim& s) { s.FailService<svc::HostTableColumnCount>(1); }},
      {"table not described", "CLASS", "DATA", "General", [](sim::Sim& s) { s.FailService<svc::HostTableAttribute>(1); }},
      {"named values not lent", "CLASS", "DATA", "Contents",
       [](sim::Sim& s) { s.FailService<svc::HostTableGetNamedValues>(1); }},
      {"catalog not queried", "REPORTS", "CATALOG", "General",
       [](sim::Sim& s) { s.FailService<svc::HostCatalogQuery>(1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Steps("answer ok");
    if (!c.tab) {
      // Raises the busy count by hand, so a path that fails to end the busy state leaves a count
      // above 0 and is caught below.
      HostSetBusy(4, 1);
      c.fail(host());
      EXPECT_EQ(Create(c.name, c.type), StatusFailed);
    } else {
      ASSERT_EQ(Create(c.name, c.type), 0);
      // The page is opened and the tab filled once while all is well. The busy state and the fault
      // come afterwards, so they act on the second fill and not on the opening.
      Fill(c.tab);
      HostSetBusy(4, 1);
      c.fail(host());
      Status answer = 0;
      Fill(c.tab, &answer);
      EXPECT_EQ(answer, StatusFailed);
      Destroy();
    }
    EXPECT_EQ(host().area<sim::Frames>().BusyCount(4), 0);
    // A fault that is still armed would otherwise strike in the next case.
    host().ClearServiceFaults();
    // Not every failure shows a box, so an unused answer is taken away here before the next case.
    TakePendingSteps();
  }
}

TEST_F(MemberTabsTest, ConstraintsListTheirRulesAndTheEntriesThatReferToThem) {
  ASSERT_EQ(Create("CLASS", "DATA"), 0);
  sim::PropertyNode* tab = Tab("Integrity constraints");
  // The tab is selected here by itself so that the column widths can be noted before the fill
  // event below changes them.
  ASSERT_TRUE(tab && Controls().PropertySelect(Tree(), tab));
  std::vector<int32_t> before;
  for (const sim::ListColumn& c : Columns()) before.push_back(c.width);
  // The entries that refer to the primary key follow it, indented by three blanks, and name the
  // table they come from. Actions 1, 2 and 4 read Restrict, Set null and Cascade. The long
  // condition is cut after 20 characters and gets three dots, "Gone" is left out of trio's
  // columns, and the odd member name is quoted.
  EXPECT_EQ(Fill("Integrity constraints"),
            (Rows{"pk|Primary key|Id||||||Deferred",
                  "   of_class|Referential|Id||SCHOOL.MARKS|Set null|Restrict||",
                  "   again|Referential|Id||SCHOOL.MARKS||||",
                  "adult|Check||Age > 17||||Too young|",
                  "long|Check||Age > 17 and Name is...|||||",
                  "trio|Unique|Id Age||||||",
                  "fk|Foreign key|Id||SCHOOL.'Odd name'n|Restrict|Cascade||"}));
  ASSERT_EQ(Columns().size(), 9u);
  // A column may grow to fit its widest cell but must not become narrower than it was. The needed
  // width is measured with capital Ms, as for the aggregation names.
  for (size_t c = 0; c < 9; ++c) {
    EXPECT_GE(Columns()[c].width, before[c]) << c;
    size_t widest = 0;
    for (const sim::ListRow& r : Tree().props->current->pane->rows) widest = std::max(widest, r.cells.at(c).size());
    EXPECT_GE(Columns()[c].width, HostTextWidth(std::string(widest, 'M').c_str(), static_cast<int32_t>(widest))) << c;
  }
}

}  // namespace
