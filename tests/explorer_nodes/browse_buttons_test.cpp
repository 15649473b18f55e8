// The Browse buttons: what a pick writes into the prompt's fields.
#include <algorithm>
#include <cstring>
#include <string>

#include "explorer_nodes/favorites.h"
#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "simhost/library/libraries.h"
#include "tests/support/override.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

class BrowseButtonsTest : public zoltest::FrameTest {
 protected:
  BrowseButtonsTest() : FrameTest("Prompt Box") {}
  void SetUp() override {
    FrameTest::SetUp();
    name_ = Make(ClassEntry, "UNTITLED");
    path_ = Make(ClassEntry, "");
    ok_ = Make(ClassButton, "OK");
    Sim(ok_).greyed = true;
  }
  ControlHandle* Make(int32_t cls, const char* text) {
    ControlHandle* h = nullptr;
    ControlAttribute a[] = {AttrStr(attr::Text, text)};
    EXPECT_EQ(HostCreateControl(&h, window(), window(), cls, a, 1, nullptr), 0);
    return h;
  }
  sim::SimControl& Sim(ControlHandle* h) { return *host().area<sim::Controls>().Find(h); }
  Status Press(decltype(&zolzu2::BrowseFolderButton) button) {
    ControlHandle* data[] = {path_, ok_, name_};
    ControlEvent event{EventPressed, 0, data, 0};
    return button(nullptr, &event, nullptr, 0);
  }
  ControlHandle *name_ = nullptr, *path_ = nullptr, *ok_ = nullptr;
};

TEST_F(BrowseButtonsTest, AFolderPickNamesTheFavoriteUnderTheReplaceRule) {
  const struct {
    const char* typed;
    int32_t from, to;  // selected characters, 0: none
    const char* expected;
  } cases[] = {
      {"UNTITLED", 0, 0, "alpha"},  // the default name
      {"mine", 2, 4, "mine"},       // partly selected: kept
      {"mine", 2, 5, "mine"},       // to its end, not from its start: kept
      {"mine", 1, 3, "mine"},       // from its start, not to its end: kept
      {"mine", 1, 5, "alpha"},      // wholly selected: replaced
      {"   ", 0, 0, "alpha"},       // blank
  };
  for (const auto& c : cases) {
    Sim(name_).text = c.typed;
    Sim(name_).selectFrom = c.from;
    Sim(name_).selectTo = c.to;
    Steps("choose \"/data/projects/alpha\"");
    EXPECT_EQ(Press(&zolzu2::BrowseFolderButton), 0) << c.typed;
    EXPECT_EQ(Sim(path_).text, "/data/projects/alpha") << c.typed;
    EXPECT_EQ(Sim(name_).text, c.expected) << c.typed;
    EXPECT_FALSE(Sim(ok_).greyed);
    if (std::string(c.expected) == "alpha") {
      EXPECT_EQ(Sim(name_).selectFrom, 1);
      EXPECT_EQ(Sim(name_).selectTo, -1);
      EXPECT_EQ(Sim(name_).caret, 6);
    }
  }
  // The dialog starts in the home folder; its fileref is given back (teardown counts it).
  EXPECT_TRUE(host().TranscriptHas("dialog", "Browse for Folder from"));
}

// A path is taken whole or not at all: cut to its field it would name another file or
// folder.  The name is only offered, so one too long for its field is cut, never inside
// a character.
TEST_F(BrowseButtonsTest, APathThatDoesNotFitItsFieldIsRefusedAndANameIsCutAtAWholeCharacter) {
  const std::string folder = "/data/" + std::string(31, 'n') + "\xc3\xa9" + "tude";  // é across byte 32
  const struct {
    int32_t pathRoom;
    const char* box;  // the refusal's answer step, or none: taken
  } cases[] = {
      {static_cast<int32_t>(folder.size()), nullptr},
      {static_cast<int32_t>(folder.size()) - 1, "answer ok"},
  };
  for (const auto& c : cases) {
    host().ClearTranscript();
    Sim(path_).text = "";
    Sim(path_).maxLength = c.pathRoom;
    Sim(name_).text = "UNTITLED";
    Sim(name_).maxLength = 32;
    Sim(ok_).greyed = true;
    Steps(std::string("choose \"") + folder + "\"" + (c.box ? std::string("\n") + c.box : ""));
    EXPECT_EQ(Press(&zolzu2::BrowseFolderButton), 0);
    if (c.box) {
      EXPECT_EQ(Sim(path_).text, "");
      EXPECT_EQ(Sim(name_).text, "UNTITLED");
      EXPECT_TRUE(Sim(ok_).greyed);
      EXPECT_TRUE(host().TranscriptHas("box", "The path " + folder + " is longer than the " +
                                                  std::to_string(c.pathRoom) + " characters its field takes"));
    } else {
      EXPECT_EQ(Sim(path_).text, folder);
      EXPECT_EQ(Sim(name_).text, std::string(31, 'n'));
      EXPECT_FALSE(Sim(ok_).greyed);
    }
  }
}

TEST_F(BrowseButtonsTest, ACancelledDialogOrAClosedSelectorLeavesThePromptAsItWas) {
  Sim(name_).text = "mine";
  Steps("choose none\nclose\nclose");
  EXPECT_EQ(Press(&zolzu2::BrowseFolderButton), 0);
  EXPECT_EQ(Press(&zolzu2::BrowseMemberButton), 0);
  EXPECT_EQ(Press(&zolzu2::BrowseEntryButton), 0);
  EXPECT_EQ(Sim(name_).text, "mine");
  EXPECT_EQ(Sim(path_).text, "");
  EXPECT_TRUE(Sim(ok_).greyed);
}

// The member window itself: the member opened there reaches both fields.
TEST_F(BrowseButtonsTest, TheMemberWindowsChoiceReachesThePrompt) {
  zoltest::TempFolder temp;
  temp.Folder("mine");
  temp.File("mine/class.zoldat");
  ASSERT_NE(host().area<sim::Libraries>().Attach("MINE", temp / "mine"), nullptr);
  Steps("activate \"MINE\" in list#1\nselect \"CLASS\" in list#1\npress \"Open\"");
  EXPECT_EQ(Press(&zolzu2::BrowseMemberButton), 0);
  EXPECT_EQ(Sim(path_).text, "MINE.CLASS.");
  EXPECT_EQ(Sim(name_).text, "MINE.CLASS.");
  EXPECT_FALSE(Sim(ok_).greyed);
}

TEST_F(BrowseButtonsTest, AFilePickOffersAValidFilerefName) {
  Sim(name_).text = "FILEREF";
  Steps("choose \"/data/summary-report.xlsx\"");
  EXPECT_EQ(Press(&zolzu2::BrowseFileButton), 0);
  EXPECT_EQ(Sim(name_).text, "SUMMARY_");
  EXPECT_EQ(Sim(name_).caret, 9);
  EXPECT_FALSE(host().TranscriptHas("dialog", " from "));
}

}  // namespace

namespace {

std::string g_pick;
// A selector that hands back one pick, a blank-filled text from the request's pool; it
// was asked for one item, to open.
template <class Request>
Status PickOne(Request* r, size_t width) {
  EXPECT_EQ(r->count, 1);
  EXPECT_EQ(r->mode, SelectorModeOpen);
  char* text = static_cast<char*>(zolzu2::AllocatorAlloc(r->poolOwner->pool, 100, PoolFlagsRecord));
  std::memset(text, ' ', 100);
  std::memcpy(text, g_pick.data(), std::min(g_pick.size(), width));
  *r->resultNames = text;
  *r->resultCount = 1;
  return 0;
}
Status PickMember(MemberSelectorRequest* request) { return PickOne(request, 44); }
Status PickEntry(EntrySelectorRequest* request) { return PickOne(request, 83); }

// A member pick fills both fields as its libref.member field and a blank type after a
// period, an entry pick as its whole field; both upper-cased, OK made available.
TEST_F(BrowseButtonsTest, ASelectorPickFillsBothFieldsUpperCased) {
  zoltest::Overrides overrides;
  overrides.SetRoutine<routine::MemberSelectorWindow>(&PickMember);
  overrides.SetRoutine<routine::EntrySelectorWindow>(&PickEntry);
  const struct {
    decltype(&zolzu2::BrowseMemberButton) button;
    std::string pick, expected;
  } cases[] = {
      {&zolzu2::BrowseMemberButton, "work.sales", "WORK.SALES."},
      // Past the 41 bytes of libref.member the text is not the member's.
      {&zolzu2::BrowseMemberButton, "work." + std::string(36, 'm') + "xyz", "WORK." + std::string(36, 'M') + "."},
      {&zolzu2::BrowseEntryButton, "work.cat.report.source", "WORK.CAT.REPORT.SOURCE"},
  };
  for (const auto& c : cases) {
    g_pick = c.pick;
    Sim(ok_).greyed = true;
    EXPECT_EQ(Press(c.button), 0) << c.pick;
    EXPECT_EQ(Sim(path_).text, c.expected) << c.pick;
    EXPECT_EQ(Sim(name_).text, c.expected) << c.pick;
    EXPECT_FALSE(Sim(ok_).greyed) << c.pick;
  }
}

}  // namespace
