// Find and Find next: the dialog's scope boxes and text, and the host's search from the
// current row or key on, in the order the tree shows the keys, to the end.
#include <string>

#include "simhost/windows/frames.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;
using zoltest::kTop;

constexpr uint32_t kAllScopes = 7;

class FindTest : public RegeditTest {
 protected:
  void SetUp() override {
    RegeditTest::SetUp();
    ResetKeys(
        "[CORE\\REGEDIT\\INIT]\n\"Viewtype\"=signed:1\n"
        "[HKEY_USER_ROOT\\A]\n\"plain\"=signed:1\n\"has NEEDLE\"=signed:2\n"
        "[HKEY_USER_ROOT\\A\\needle key]\n"
        "[HKEY_USER_ROOT\\B]\n\"data\"=string:\"a Needle in data\"\n\"mask\"=unsigned:0x00abcdef\n"
        "[HKEY_USER_ROOT\\C]\n\"hide_this_key\"=string:\"Y\"\n\"needle\"=signed:3\n");
    ASSERT_EQ(Open(), 0);
    Select(kTop);
  }
  // The current key and the value list's selected row.
  std::string Where() {
    std::string row;
    for (const sim::ListRow& r : List()->rows)
      if (r.selected) row = r.cells.at(0);
    return Current() + (row.empty() ? "" : " / " + row);
  }
  // Find with the text typed (and Enter or the Find button).
  void Find(const std::string& steps) {
    Steps(steps);
    Type("REGFIND");
  }
  bool FindButtonGreyed() {
    const sim::SimFrame* frame = host().area<sim::Frames>().Made("Find");
    for (const sim::SimControl* c : controls().EverIn(*frame))
      if (c->cls == ClassButton && c->text == "Find") return c->greyed;
    ADD_FAILURE() << "no Find button";
    return false;
  }
};

TEST_F(FindTest, FindAndFindNextGoInTheTreesOrderToTheEnd) {
  view_.findFlags = kAllScopes;
  Find("type \"needle\" in entry#1\npress \"Find\"");
  EXPECT_EQ(std::string(view_.findText), "needle");
  EXPECT_EQ(Where(), "A / has NEEDLE");
  Type("FINDNEXT");
  EXPECT_EQ(Where(), "needle key");
  Type("FINDNEXT");
  EXPECT_EQ(Where(), "B / data");
  // C is hidden; the search stops at the end and says so.
  Type("FINDNEXT");
  EXPECT_EQ(Where(), "B / data");
  EXPECT_EQ(zoltest::LastOf(Transcript("message")), "\"Registry Editor\": Not found: needle");
}

TEST_F(FindTest, EachScopeLooksAtItsOwnPartOnly) {
  struct Case {
    uint32_t flags;
    const char* text;
    const char* found;
  } cases[] = {
      {1, "needle", "needle key"},          // key names
      {2, "needle", "A / has NEEDLE"},      // value names
      {4, "needle", "B / data"},            // data as the list shows it
      {4, "11259375", "B / mask"},          // an unsigned value in decimal
  };
  for (const Case& c : cases) {
    Select(kTop);
    view_.findFlags = c.flags;
    Find(std::string("type \"") + c.text + "\" in entry#1\npress \"Find\"");
    EXPECT_EQ(Where(), c.found) << c.flags << " " << c.text;
  }
}

// Data is searched as the list shows it: a string within its quotes, numbers and bytes
// as their digits, whether or not the text could be in them at all.
TEST_F(FindTest, DataIsSearchedAsTheListShowsItQuotesAndSignsIncluded) {
  AddKeys("[HKEY_USER_ROOT\\D]\n\"neg\"=signed:-7\n\"bytes\"=binary:0a,ff\n\"big\"=unsigned:0xfffffffe\n");
  struct Case {
    const char* text;
    const char* found;
  } cases[] = {
      {"\"a needle", "B / data"}, {"IN DATA\"", "B / data"}, {"0A,F", "D / bytes"},
      {"-7", "D / neg"},           {"E+09", "D / big"},
  };
  view_.findFlags = 4;
  for (const Case& c : cases) {
    Select(kTop);
    Find(std::string("type '") + c.text + "' in entry#1\npress \"Find\"");
    EXPECT_EQ(Where(), c.found) << c.text;
  }
}

// A search that found nothing read none of the store's rows; one after a change made
// since finds what the change wrote, and what it removed is no longer found.
TEST_F(FindTest, ASearchSeesTheChangesMadeBeforeIt) {
  view_.findFlags = kAllScopes;
  Find("type \"fresh\" in entry#1\npress \"Find\"");
  EXPECT_EQ(zoltest::LastOf(Transcript("message")), "\"Registry Editor\": Not found: fresh");
  AddKeys("[HKEY_USER_ROOT\\B]\n\"fresh value\"=signed:5\n");
  Select(kTop);
  Type("FINDNEXT");
  EXPECT_EQ(Where(), "B / fresh value");
  AddKeys("[HKEY_USER_ROOT\\B]\n\"fresh value\"=-\n");
  Select(kTop);
  Type("FINDNEXT");
  EXPECT_EQ(zoltest::LastOf(Transcript("message")), "\"Registry Editor\": Not found: fresh");
}

TEST_F(FindTest, WithoutAScopeFindIsGreyedAndEnterCancels) {
  Find("type \"needle\" in entry#1\nenter");
  EXPECT_TRUE(FindButtonGreyed());
  EXPECT_EQ(view_.findText[0], '\0');
  EXPECT_EQ(Where(), "ZOL_REGISTRY");
  // A box ticked enables it, and clearing the last greys it again.
  Find("press \"Key names\"\npress \"Key names\"\npress \"Cancel\"");
  EXPECT_TRUE(FindButtonGreyed());
  EXPECT_EQ(view_.findFlags, 0u);
}

TEST_F(FindTest, ABoxClearedStaysClearedAfterCancel) {
  view_.findFlags = kAllScopes;
  Find("press \"Value data\"\npress \"Cancel\"");
  EXPECT_EQ(view_.findFlags, 3u);
  EXPECT_EQ(Where(), "ZOL_REGISTRY");
}

TEST_F(FindTest, ABlankTextIsNeitherSearchedNorRemembered) {
  view_.findFlags = kAllScopes;
  Find("type \"needle\" in entry#1\npress \"Find\"");
  Select(kTop);
  Find("type \"   \" in entry#1\npress \"Find\"");
  EXPECT_EQ(std::string(view_.findText), "needle");
  EXPECT_EQ(Where(), "ZOL_REGISTRY");
  // Find next before any search asks for the text (the step is taken).
  view_.findText[0] = '\0';
  Steps("press \"Cancel\"");
  Type("FINDNEXT");
}

TEST_F(FindTest, AHitBelowALevelReadBeforeItsKeyWasMadeStopsAtThatLevel) {
  Expand(kTop);
  Expand({"ZOL_REGISTRY", "HKEY_USER_ROOT"});
  Expand({"ZOL_REGISTRY", "HKEY_USER_ROOT", "A"});
  AddKeys("[HKEY_USER_ROOT\\A\\late needle]\n");
  view_.findFlags = 1;
  Find("type \"late\" in entry#1\npress \"Find\"");
  EXPECT_EQ(Where(), "A");
  EXPECT_EQ(zoltest::LastOf(Transcript("message")),
            "\"Registry Editor\": Found below a key the tree shows without it: refresh to see it");
}

}  // namespace
