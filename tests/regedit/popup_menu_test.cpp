// The pop-up menus as the registry holds them: each value's data gives its item's place
// and state, what the caller allows greys the rest, and what cannot be read is left out.
#include <optional>
#include <string>
#include <vector>

#include "simhost/registry/registry.h"
#include "tests/regedit/regedit_fixture.h"

namespace {

using zoltest::RegeditTest;

// What the menu's control was handed, and the answer it gives.
struct ShownMenu {
  std::vector<std::string> texts;
  std::vector<uint32_t> states;
  std::vector<int16_t> codes;
};
std::optional<ShownMenu>& Menu() {
  static std::optional<ShownMenu> menu;
  return menu;
}
int64_t& Pick() {
  static int64_t pick = 0;
  return pick;
}

Status MenuControl(ControlHandle*, int32_t message, ControlAttribute* list, int32_t count) {
  if (message != TreePopupMenu || count != 6) return StatusFailed;
  ShownMenu s;
  const auto* texts = static_cast<const TextItem*>(list[0].pointer);
  for (int64_t i = 0; i < list[0].value; ++i) {
    s.texts.emplace_back(texts[i].text ? std::string(texts[i].text, texts[i].length) : std::string());
    s.states.push_back(static_cast<const uint32_t*>(list[1].pointer)[i]);
    s.codes.push_back(static_cast<const int16_t*>(list[4].pointer)[i]);
  }
  EXPECT_EQ(list[2].value, 0);
  EXPECT_EQ(list[4].value, list[0].value);
  Menu() = std::move(s);
  list[5].value = Pick();
  return 0;
}

class PopupMenuTest : public RegeditTest {
 protected:
  void SetUp() override {
    RegeditTest::SetUp();
    target_.methods = &methods_;
    methods_.slot[SlotMethods] = host().MakeHostCallback(&MenuControl, &target_);
    Menu().reset();
    Pick() = 0;
    ASSERT_EQ(Open(), 0);
  }
  void TearDown() override {
    host().FreeCallbacksOf(&target_);
    RegeditTest::TearDown();
  }
  // The menu of the key CORE\T on the top node, with these states.
  int32_t Show(const std::vector<int32_t>& states, const char* key = "CORE\\T") {
    return zolzu2::RegeditPopupMenu(control_, Node({"ZOL_REGISTRY"}), key, &target_, states.data(),
                                    static_cast<int32_t>(states.size()));
  }
  std::vector<std::string> ReturnCodes() { return Transcript("return-code"); }

  ControlHandle target_{};
  ControlMethodTable methods_{};
};

// The tree's state vectors: all allowed, the top node's, a read-only registry's.
const std::vector<int32_t> kAllStates(16, 1);
const std::vector<int32_t> kTopStates{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
const std::vector<int32_t> kReadOnlyStates{0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 1, 1};

TEST_F(PopupMenuTest, EachValuesDataGivesItsItemsPlaceAndState) {
  // Fourteen values: eleven items, "&Delete" at position 11, one malformed, one beyond.
  std::string key = "[CORE\\T]\n";
  for (int i = 0; i <= 10; ++i) {
    const std::string data = i == 1 ? "1;0;0" : i == 2 ? "2;1;1" : std::to_string(i) + ";1;0";
    key += "\"" + std::string(i == 3 ? "X" : "Item " + std::to_string(i)) + "\"=string:\"" + data + "\"\n";
  }
  key += "\"&Delete\"=string:\"11;1;0\"\n\"Bad\"=string:\"1x1;0\"\n\"Far\"=string:\"14;1;0\"\n";
  AddKeys(key);
  struct Case {
    const std::vector<int32_t>& states;
    uint32_t first, never, extra, del;  // the states of positions 0, 1, 2 and 11
  };
  const Case cases[] = {{kAllStates, 0, 1, 4, 0}, {kTopStates, 1, 1, 5, 0}, {kReadOnlyStates, 1, 1, 5, 1}};
  for (const Case& c : cases) {
    Pick() = 12;
    EXPECT_EQ(Show(c.states), 12);
    ASSERT_TRUE(Menu());
    const ShownMenu& m = *Menu();
    ASSERT_EQ(m.texts.size(), 14u);
    EXPECT_EQ(m.states[0], c.first);
    EXPECT_EQ(m.states[1], c.never);
    EXPECT_EQ(m.states[2], c.extra);
    EXPECT_EQ(m.states[11], c.del);
    EXPECT_EQ(m.texts[11], "&Delete");
    EXPECT_EQ(m.codes[11], 'D');
    EXPECT_EQ(m.texts[3], "X");
    EXPECT_EQ(m.codes[3], 0);
    // "Bad" is reported and is no item; "Far" has no place; positions 12 and 13 stay empty.
    EXPECT_EQ(m.texts[1], "Item 1");
    EXPECT_EQ(m.texts[12], "");
    EXPECT_EQ(m.texts[13], "");
  }
  EXPECT_EQ(ReturnCodes(), std::vector<std::string>(3, "0x8000480c"));
}

TEST_F(PopupMenuTest, PositionsNoValueNamesStayEmpty) {
  AddKeys("[CORE\\T]\n\"A\"=string:\"0;1;0\"\n\"B\"=string:\"1;1;0\"\n\"C\"=string:\"5;1;0\"\n");
  EXPECT_EQ(Show(kAllStates), 0);
  ASSERT_TRUE(Menu());
  EXPECT_EQ(Menu()->texts, (std::vector<std::string>{"A", "B", ""}));
  // A position past the caller's states is greyed: it has no action.
  AddKeys("[CORE\\T]\n\"D\"=string:\"3;1;0\"\n");
  Show({1, 1});
  EXPECT_EQ(Menu()->states, (std::vector<uint32_t>{0, 0, 0, 1}));
}

TEST_F(PopupMenuTest, AMenuWhoseLastValueFailsIsNotShown) {
  AddKeys("[CORE\\T]\n\"A\"=string:\"0;1;0\"\n\"Z\"=string:\"bad\"\n");
  EXPECT_EQ(Show(kAllStates), 0);
  EXPECT_FALSE(Menu());
  // An earlier failure leaves the others.
  AddKeys("[CORE\\U]\n\"Z\"=string:\"bad\"\n\"A\"=string:\"0;1;0\"\n");
  Show(kAllStates, "CORE\\U");
  ASSERT_TRUE(Menu());
  EXPECT_EQ(Menu()->texts, (std::vector<std::string>{"A", ""}));
}

TEST_F(PopupMenuTest, AMissingMenuKeyIsReportedAndShowsNoMenu) {
  Steps("answer ok");
  EXPECT_EQ(Show(kAllStates, "CORE\\NONE"), 0);
  EXPECT_FALSE(Menu());
  EXPECT_TRUE(host().TranscriptHas("box", "The registry key was not found."));
}

TEST_F(PopupMenuTest, ABlockThePoolCannotGiveLeavesNothingBehind) {
  AddKeys("[CORE\\T]\n\"A\"=string:\"0;1;0\"\n\"B\"=string:\"1;1;0\"\n");
  MemoryPool* pool = zolzu2::RegeditPoolOf(view_);
  const int64_t before = host().pools().LiveBlocks(pool);
  for (int64_t blocks = 0; blocks < 4; ++blocks) {
    host().pools().FailAfter(pool, blocks);
    EXPECT_EQ(Show(kAllStates), 0) << blocks;
    host().pools().FailAfter(pool, -1);
    EXPECT_FALSE(Menu());
    EXPECT_EQ(host().pools().LiveBlocks(pool), before) << blocks;
  }
  EXPECT_EQ(ReturnCodes(), std::vector<std::string>(4, "0x80000803"));
  // The key was closed on each of those ways out: the teardown finds none open.
}

}  // namespace
