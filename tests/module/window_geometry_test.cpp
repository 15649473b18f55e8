/*
 * Runs four module routines through CallRoutine against a simulated host: reading a window's saved
 * geometry, loading a message text, changing a message's case and handing out unique numbers. The
 * geometry tests first fill the registry with Sizes and set font or display values, then compare
 * what Read brings back, so that state has to be in place before the call. The other tests share
 * the fixture for its host alone and set up messages, options or pool failures themselves.
 */
#include <cstring>
#include <string>

#include "module/explorer_record.h"
#include "simhost/registry/registry.h"
#include "simhost/registry/registry_file.h"
#include "simhost/text/text_area.h"
#include "tests/support/host_test.h"

namespace {

using zoltest::CallRoutine;

struct Geometry {
  int32_t row, column, rows, columns;
  bool operator==(const Geometry&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison prints the four
// numbers instead of raw bytes.
void PrintTo(const Geometry& g, std::ostream* os) {
  *os << "{" << g.row << ", " << g.column << ", " << g.rows << ", " << g.columns << "}";
}

class GeometryTest : public zoltest::HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    // A font whose 'X' is narrower than the cell and whose lines are lower than it, so
    // that a size fits unless a test makes it not fit.
    font().charWidth = 7;
    // A line is 11 + 3 = 14 pixels high, against the cell's 16.
    font().ascent = 11;
    font().descent = 3;
  }
  FontRecord& font() { return host().area<sim::Frames>().font(); }
  DisplayRecord& display() { return host().area<sim::Frames>().display(); }
  // The registry holds exactly the sizes given (registry-file text below the SIZES key).
  void Sizes(const std::string& sections) {
    sim::RegistryFileError error;
    // A failed ASSERT leaves just this helper; the calling test is marked failed but runs on.
    ASSERT_EQ(sim::ResetRegistry(host().area<sim::Registry>(), "ZOLXREG 1\n" + sections, &error), 0) << error.message;
  }
  // The pointers work both ways: g goes in as the caller's defaults and comes back with whatever
  // the routine replaced.
  Geometry Read(const char* name, Geometry g = {0, 0, 0, 0}) {
    CallRoutine<routine::GetWindowGeometry>(name, &g.row, &g.column, &g.rows, &g.columns);
    return g;
  }
};

TEST_F(GeometryTest, AWindowWithoutSavedSizeGetsMinusOneForEveryZero) {
  Sizes("[HKEY_SYSTEM_ROOT\\CORE\\WINDOWS\\SIZES\\Other]\n\"NUMROWS\"=signed:5\n");
  EXPECT_EQ(Read("Prompt Box"), (Geometry{-1, -1, -1, -1}));
  // A caller's defaults stay when they fit.
  EXPECT_EQ(Read("Prompt Box", {3, 4, 8, 38}), (Geometry{3, 4, 8, 38}));
}

TEST_F(GeometryTest, WithoutTheSizesKeyDefaultsStayUnfitted) {
  Sizes("[HKEY_SYSTEM_ROOT\\CORE\\WINDOWS]\n");
  font().charWidth = 20;  // would widen any size that is fitted
  // 38 'X' of 20 pixels need 760 pixels, while 38 cells of 8 give 304, yet 38 comes back.
  EXPECT_EQ(Read("Prompt Box", {0, 0, 8, 38}), (Geometry{-1, -1, 8, 38}));
}

TEST_F(GeometryTest, SavedValuesOfTheirTypeReplaceTheCallersAndOthersAreIgnored) {
  Sizes(R"([HKEY_SYSTEM_ROOT\CORE\WINDOWS\SIZES\Prompt Box]
"STARTROW"=string:"7"
"STARTCOL"=signed:12
"NUMROWS"=signed:10
"NUMCOLS"=unsigned:50
)");
  // STARTROW and NUMCOLS have the wrong type, so the row's 0 becomes -1 and the default 38 columns
  // stay; the two signed values are taken.
  EXPECT_EQ(Read("Prompt Box", {0, 0, 8, 38}), (Geometry{-1, 12, 10, 38}));
  // Null pointers are skipped.
  int32_t rows = 0;
  CallRoutine<routine::GetWindowGeometry>("Prompt Box", nullptr, nullptr, &rows, nullptr);
  EXPECT_EQ(rows, 10);
}

TEST_F(GeometryTest, ASizeTheFontDoesNotFitGrows) {
  Sizes(R"([HKEY_SYSTEM_ROOT\CORE\WINDOWS\SIZES\W]
"NUMROWS"=signed:10
"NUMCOLS"=signed:80
)");
  font().charWidth = 10;  // 80 'X' are 800 pixels, more than 79 cells of 8
  font().ascent = 13;     // 10 lines of 16 are more than 9 rows of 16
  font().descent = 3;
  // The columns follow from the pixels: 80 * 10 = 800, and 800 / 8 = 100 cells.
  EXPECT_EQ(Read("W"), (Geometry{-1, -1, 12, 100}));
  display().flags |= DisplayFixedSize;
  EXPECT_EQ(Read("W"), (Geometry{-1, -1, display().rows - 1, 76}));
}

TEST_F(GeometryTest, SavedSizesAreHeldToWhatCanBeMeasured) {
  struct Case {
    const char* values;
    int32_t rows, columns;
  } cases[] = {
      {"\"NUMROWS\"=signed:0\n\"NUMCOLS\"=signed:-5\n", 8, 38},  // taken as not saved
      {"\"NUMROWS\"=signed:9999\n\"NUMCOLS\"=signed:100000\n", 256, 256},
      {"\"NUMROWS\"=signed:-2147483648\n\"NUMCOLS\"=signed:2147483647\n", 8, 256},
  };
  for (const Case& c : cases) {
    Sizes(std::string("[HKEY_SYSTEM_ROOT\\CORE\\WINDOWS\\SIZES\\W]\n") + c.values);
    // Zero and negative values leave the defaults 8 and 38, and large ones stop at 256. The 32-bit
    // extremes would overflow if multiplied by a cell size before being limited.
    EXPECT_EQ(Read("W", {0, 0, 8, 38}), (Geometry{-1, -1, c.rows, c.columns})) << c.values;
  }
}

TEST_F(GeometryTest, ColumnsWithoutRowsAreFittedAlone) {
  Sizes("[HKEY_SYSTEM_ROOT\\CORE\\WINDOWS\\SIZES\\W]\n\"NUMCOLS\"=signed:80\n");
  font().charWidth = 10;
  int32_t columns = 0;
  CallRoutine<routine::GetWindowGeometry>("W", nullptr, nullptr, nullptr, &columns);
  EXPECT_EQ(columns, 100);
}

TEST_F(GeometryTest, ANameWithAKeySeparatorReadsNothing) {
  Sizes(R"([HKEY_SYSTEM_ROOT\CORE\WINDOWS\SIZES\A\B]
"NUMCOLS"=signed:50
)");
  // The key SIZES\A\B does exist, with 50 columns; -1 shows that the name is not followed as a
  // path of two keys.
  EXPECT_EQ(Read("A\\B"), (Geometry{-1, -1, -1, -1}));
}

TEST_F(GeometryTest, LoadMessageTextCutsTrimsTerminatesAndParsesTheMnemonic) {
  // 49 bytes fit a buffer of 50; they end in blanks, which are cut.
  constexpr msg::MessageId kOpen{msg::ExplorerSet, 900}, kSaveAs{msg::ExplorerSet, 901};  // the test's own
  const std::string kept = "&Open " + std::string(40, 'a');
  host().messages().Set(kOpen, kept + "   and more");
  char buffer[50];
  // With the buffer full of '#', the string comparison below holds only if the routine writes the
  // terminator itself.
  std::memset(buffer, '#', sizeof buffer);
  int16_t code = 0;
  // The kept text is 6 + 40 = 46 characters; the cut at 49 leaves three blanks after it, which are
  // trimmed.
  EXPECT_EQ(CallRoutine<routine::LoadMessageText>(buffer, 50, kOpen.set, kOpen.number, &code), 46);
  EXPECT_EQ(std::string(buffer), kept);
  EXPECT_EQ(code, 'O');

  host().messages().Set(kSaveAs, "Save &as");
  EXPECT_EQ(CallRoutine<routine::LoadMessageText>(buffer, 50, kSaveAs.set, kSaveAs.number, &code), 8);
  EXPECT_EQ(code, 'A');
}

TEST_F(GeometryTest, ApplyMessageCaseFollowsMsgcase) {
  struct Case {
    const char* option;  // null: the option cannot be read
    const char* in;
    const char* out;
  } cases[] = {
      {"0", "SAVE AS", "Save as"}, {"1", "save as", "SAVE AS"}, {nullptr, "SAVE AS", "Save as"}, {"0", "", ""}};
  auto& text = host().area<sim::TextArea>();
  for (const Case& c : cases) {
    if (c.option)
      text.SetOption(std::string("MSGCASE"), c.option);
    else
      text.RemoveOption(std::string("MSGCASE"));
    std::string s = c.in;
    // The text is changed in place by pointer and length, so the empty case passes length 0.
    CallRoutine<routine::ApplyMessageCase>(s.data(), static_cast<int32_t>(s.size()));
    EXPECT_EQ(s, c.out) << (c.option ? c.option : "no option") << " " << c.in;
  }
}

TEST_F(GeometryTest, UniqueNumbersStartAt4096AndSkipZeroOnWrap) {
  EXPECT_EQ(CallRoutine<routine::NextUniqueNumber>(), 4096u);
  EXPECT_EQ(CallRoutine<routine::NextUniqueNumber>(), 4097u);
  auto* record = static_cast<zolzu2::ExplorerRecord*>(host().Context()->dm->explorerRecord);
  // The counter holds the number the next call returns; the one after it would be 0 and becomes
  // 4096.
  record->uniqueCounter = 0xFFFFFFFFu;
  EXPECT_EQ(CallRoutine<routine::NextUniqueNumber>(), 0xFFFFFFFFu);
  EXPECT_EQ(CallRoutine<routine::NextUniqueNumber>(), 4096u);
}

TEST_F(GeometryTest, NoRecordNoNumber) {
  host().pools().FailAfter(host().HostOwnerRecord()->pool, 0);
  EXPECT_EQ(CallRoutine<routine::NextUniqueNumber>(), 0u);
  // The record is made on demand, so a refused allocation leaves it null and 0 means that no
  // number was given.
  EXPECT_EQ(host().Context()->dm->explorerRecord, nullptr);
  host().SetErrorPending(false);
}

}  // namespace
