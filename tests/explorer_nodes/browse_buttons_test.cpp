// The Browse buttons: what a pick writes into the prompt's fields.
#include "explorer_nodes/favorites.h"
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

TEST_F(BrowseButtonsTest, ACancelledDialogOrAnUnbuiltSelectorLeavesThePromptAsItWas) {
  Sim(name_).text = "mine";
  Steps("choose none");
  EXPECT_EQ(Press(&zolzu2::BrowseFolderButton), 0);
  EXPECT_EQ(Press(&zolzu2::BrowseMemberButton), 0);
  EXPECT_EQ(Press(&zolzu2::BrowseEntryButton), 0);
  EXPECT_EQ(Sim(name_).text, "mine");
  EXPECT_EQ(Sim(path_).text, "");
  EXPECT_TRUE(Sim(ok_).greyed);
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
