// The value dialogs: the text checks they share with the editing, the unsigned dialog's
// base switch and number reading, and what both do with Enter, an empty name and a name
// that may not change.
#include <cstring>
#include <optional>
#include <string>

#include "regedit/regedit.h"
#include "simhost/controls/controls.h"
#include "simhost/script/script.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::FrameTest;

class ValueDialogTest : public FrameTest {
 protected:
  ValueDialogTest() : FrameTest("Registry Editor") {}

  struct Answer {
    Status status = 0;
    int32_t accepted = -1;
    std::string name, data;
    uint32_t number = 0;
    int32_t flags = 0;
  };
  Answer Unsigned(int32_t flags, const std::string& name = "", const std::string& data = "") {
    Answer a;
    char nameBuffer[RegeditTextBuffer] = {};
    char dataBuffer[14] = {};
    std::memcpy(nameBuffer, name.data(), name.size());
    std::memcpy(dataBuffer, data.data(), data.size());
    auto nameLength = static_cast<int32_t>(name.size()), dataLength = static_cast<int32_t>(data.size());
    a.flags = flags;
    a.status = zolzu2::RegeditValueDialog(frame(), "Unsigned Integer Value", 22, nameBuffer, &nameLength, dataBuffer,
                                          &dataLength, &a.number, &a.flags, &a.accepted);
    a.name.assign(nameBuffer, static_cast<size_t>(nameLength));
    a.data.assign(dataBuffer, static_cast<size_t>(std::max(dataLength, 0)));
    return a;
  }
  Answer Sub(int32_t flags, const std::string& name = "", const std::string& data = "", int32_t capacity = 255) {
    Answer a;
    char nameBuffer[RegeditTextBuffer] = {};
    std::string dataBuffer(static_cast<size_t>(capacity) + 1, '\0');
    std::memcpy(nameBuffer, name.data(), name.size());
    std::memcpy(dataBuffer.data(), data.data(), data.size());
    auto nameLength = static_cast<int32_t>(name.size()), dataLength = static_cast<int32_t>(data.size());
    a.status = zolzu2::RegeditSubDialog(frame(), "String Value", 12, nameBuffer, &nameLength, dataBuffer.data(),
                                        &dataLength, capacity, flags, &a.accepted);
    a.name.assign(nameBuffer, static_cast<size_t>(nameLength));
    a.data.assign(dataBuffer.data(), static_cast<size_t>(std::max(dataLength, 0)));
    return a;
  }
  size_t BoxesWith(const std::string& text) {
    size_t n = 0;
    for (const std::string& line : Transcript("box")) n += line.find(text) != std::string::npos;
    return n;
  }
  bool BoxShown(const std::string& text) { return BoxesWith(text) > 0; }
};

TEST_F(ValueDialogTest, TextChecksByTypeAndBase) {
  struct Case {
    const char* text;
    int32_t type;
    int32_t flags;
    bool passes;
  };
  const Case cases[] = {
      {"", RegistrySigned, 0, true},          {"-42  ", RegistrySigned, 0, true},
      {"4-2", RegistrySigned, 0, false},      {"+4", RegistrySigned, 0, false},
      {"1e5", RegistryDouble, 0, true},       {"-1.5E-3", RegistryDouble, 0, true},
      {"1,5", RegistryDouble, 0, false},      {"1e+5", RegistryDouble, 0, false},
      {"ffFF09", RegistryUnsigned, 2, true},  {"ff", RegistryUnsigned, 0, false},
      {"123", RegistryUnsigned, 0, true},     {"-1", RegistryUnsigned, 0, false},
      {"01 02,0a", RegistryBinary, 0, true},  {"0g", RegistryBinary, 0, false},
      {"any text", RegistryString, 0, true},  {"a\\b", RegistryLink, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(zolzu2::RegeditCheckValueText(c.text, static_cast<int32_t>(std::strlen(c.text)), c.type, c.flags),
              c.passes)
        << c.text << " type " << c.type;
  const std::pair<char, int32_t> digits[] = {{'0', 0}, {'9', 9}, {'a', 10}, {'F', 15}, {'g', 0}, {' ', 0}};
  for (auto [c, v] : digits) EXPECT_EQ(zolzu2::HexDigitValue(c), v) << c;
}

TEST_F(ValueDialogTest, BinaryTextsReadAsPairs) {
  struct Case {
    const char* text;
    int32_t count;  // -1: rejected
    std::string bytes;
  };
  const Case cases[] = {
      {"01 02,0a", 3, "\x01\x02\x0a"}, {"0102", 2, "\x01\x02"}, {"FF,,  80  ", 2, "\xff\x80"}, {"", 0, ""},
      {"1 2", -1, ""}, {"012", -1, ""}, {"0x", -1, ""},
  };
  for (const Case& c : cases) {
    unsigned char out[8] = {};
    const int32_t n = zolzu2::RegeditParseBinaryText(c.text, static_cast<int32_t>(std::strlen(c.text)), out);
    EXPECT_EQ(n, c.count) << c.text;
    if (n > 0) {
      EXPECT_EQ(std::string(reinterpret_cast<char*>(out), static_cast<size_t>(n)), c.bytes) << c.text;
    }
  }
}

TEST_F(ValueDialogTest, TheBaseSwitchConvertsTheText) {
  struct Case {
    int32_t flags;
    const char* typed;
    const char* switches;  // radio choices picked in turn: 1 Hexadecimal, 2 Decimal
    const char* data;      // null: OK is refused
    uint32_t number;
  };
  // An empty field is no number in either base: OK is refused and the dialog waits.
  constexpr const char* kRefused = nullptr;
  const Case cases[] = {
      {0, "255", "1", "ff", 255},
      {zolzu2::RegeditEditHex, "ff", "2", "255", 255},
      {0, "0", "1", "0", 0},
      {0, "0", "12", "0", 0},
      {0, "12a", "1", kRefused, 0},
      {zolzu2::RegeditEditHex, "", "", kRefused, 0},
      {zolzu2::RegeditEditHex, "ffffffff", "2", "4294967295", 4294967295u},
      {zolzu2::RegeditEditHex, "ffffffff", "21", "ffffffff", 4294967295u},
      {0, "4294967295", "1", "ffffffff", 4294967295u},
      {zolzu2::RegeditEditHex, "0", "", "0", 0},
      // Nine digits are more than the hex field takes: none is typed, and an empty value is refused.
      {zolzu2::RegeditEditHex, "123456789", "", kRefused, 0},
  };
  for (const Case& c : cases) {
    std::string steps = "type \"v\" in entry#1\ntype \"" + std::string(c.typed) + "\" in entry#2\n";
    for (const char* p = c.switches; *p; ++p) steps += std::string("select ") + *p + " in radio#1\n";
    if (!c.data) {
      const size_t told = BoxesWith("The value data is not valid");
      Steps(steps + "press \"OK\"\nanswer ok\npress \"Cancel\"");
      EXPECT_EQ(Unsigned(c.flags).status, StatusCancelled) << c.typed;
      EXPECT_EQ(BoxesWith("The value data is not valid") - told, 1u) << c.typed;
      continue;
    }
    Steps(steps + "press \"OK\"");
    const Answer a = Unsigned(c.flags);
    EXPECT_EQ(a.status, 0) << c.typed;
    EXPECT_EQ(a.accepted, 1);
    EXPECT_EQ(a.name, "v");
    EXPECT_EQ(a.data, c.data) << c.typed << " " << c.switches;
    EXPECT_EQ(a.number, c.number) << c.typed << " " << c.switches;
    const char last = *c.switches ? c.switches[std::strlen(c.switches) - 1] : (c.flags ? '1' : '2');
    EXPECT_EQ((a.flags & zolzu2::RegeditEditHex) != 0, last == '1') << c.typed;
  }
}

TEST_F(ValueDialogTest, AnInvalidOrTooLargeNumberKeepsTheDialog) {
  // Past 32 bits the host's overflow is shown; a text of the other base the check's.
  Steps("type \"v\" in entry#1\ntype \"4294967296\" in entry#2\npress \"OK\"\nanswer ok\n"
        "type \"1f\" in entry#2\npress \"OK\"\nanswer ok\n"
        "type \"7\" in entry#2\npress \"OK\"");
  const Answer a = Unsigned(0);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.number, 7u);
  EXPECT_TRUE(BoxShown("The number does not fit its field."));
  EXPECT_TRUE(BoxShown("The value data is not valid for the type of the value."));
  // Cancelled: nothing accepted.
  Steps("type \"v\" in entry#1\npress \"Cancel\"");
  const Answer cancelled = Unsigned(0);
  EXPECT_EQ(cancelled.status, StatusCancelled);
  EXPECT_EQ(cancelled.accepted, 0);
}

// A refused number: the box, then the field again with its text selected for the next try.
TEST_F(ValueDialogTest, ARefusedNumberIsSelectedForTheNextTry) {
  struct Case {
    const char* what;
    int32_t flags;
    const char* data;   // the field's text as the dialog opens
    const char* typed;  // then typed, unless null
    const char* box;
  } cases[] = {
      {"a text not of the base", 0, "", "1f", "The value data is not valid for the type of the value."},
      {"a text not of the base, in hexadecimal", zolzu2::RegeditEditHex, "", "12g", "The value data is not valid for the type of the value."},
  };
  for (const Case& c : cases) {
    std::string steps = "type \"v\" in entry#1\n";
    if (c.typed) steps += "type \"" + std::string(c.typed) + "\" in entry#2\n";
    Steps(steps + "press \"OK\"\nanswer ok");
    std::pair<int64_t, int64_t> selected{0, 0};
    std::string text;
    std::vector<std::string> tail{"type \"7\" in entry#2", "press \"OK\""};
    host().area<sim::Script>().SetFeeder([&]() -> std::optional<sim::Step> {
      if (tail.size() == 2)
        if (sim::SimControl* field = Control("Unsigned Integer Value", "entry#2")) {
          selected = sim::Controls::Selected(*field);
          text = field->text;
        }
      if (tail.empty()) return std::nullopt;
      std::optional<sim::Step> next = sim::ParseStep(tail.front()).step;
      tail.erase(tail.begin());
      return next;
    });
    const size_t boxes = BoxesWith(c.box);
    const Answer a = Unsigned(c.flags, "", c.data);
    host().area<sim::Script>().SetFeeder(nullptr);
    EXPECT_EQ(BoxesWith(c.box), boxes + 1) << c.what;
    EXPECT_FALSE(text.empty()) << c.what;
    EXPECT_EQ(selected, (std::pair<int64_t, int64_t>{1, static_cast<int64_t>(text.size()) + 1})) << c.what;
    EXPECT_EQ(a.status, 0) << c.what;
    EXPECT_EQ(a.number, 7u) << c.what;
  }
}

TEST_F(ValueDialogTest, ASecondPressSubmitsNothing) {
  Steps("type \"n\" in entry#1\npress \"OK\" twice");
  EXPECT_EQ(Sub(0).accepted, 1);
  EXPECT_EQ(Transcript("command").size(), 1u);
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(ValueDialogTest, EnterIsOkExceptOnTheFixedSizeDisplay) {
  Steps("type \"n\" in entry#1\ntype \"d\" in entry#2\nenter in entry#2");
  Answer a = Sub(0);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.accepted, 1);
  EXPECT_EQ(a.name, "n");
  EXPECT_EQ(a.data, "d");
  Steps("type \"n\" in entry#1\ntype \"7\" in entry#2\nenter in entry#1");
  a = Unsigned(0);
  EXPECT_EQ(a.status, 0);
  host().area<sim::Frames>().display().flags |= DisplayFixedSize;
  Steps("type \"n\" in entry#1\ntype \"d  \" in entry#2\nenter in entry#2\npress \"OK\"");
  a = Sub(0);
  EXPECT_EQ(a.status, 0);
  EXPECT_EQ(a.data, "d");  // trailing blanks dropped on this display
  EXPECT_EQ(Transcript("command").size(), 3u) << "Enter submitted nothing";
}

// The focus is where the user types next: the name field of a new value, the data field
// of a value shown again or modified, and after a refusal the field to put right.  A step
// that names no field types into the one with the focus.
TEST_F(ValueDialogTest, TheFocusIsWhereTheNextEntryGoes) {
  const struct {
    int32_t flags;
    const char* name;  // given
    const char* steps;
    const char* nameAfter;
    const char* dataAfter;
  } cases[] = {
      {0, "", "type \"n\"\ntype \"d\" in entry#2\npress \"OK\"", "n", "d"},
      {zolzu2::RegeditEditAgain, "given", "type \"d\"\npress \"OK\"", "given", "d"},
      {zolzu2::RegeditEditModify, "given", "type \"d\"\npress \"OK\"", "given", "d"},
      {0, "", "type \"d\" in entry#2\npress \"OK\"\nanswer ok\ntype \"n\"\npress \"OK\"", "n", "d"},
  };
  for (const auto& c : cases) {
    Steps(c.steps);
    const Answer a = Sub(c.flags, c.name);
    EXPECT_EQ(a.accepted, 1) << c.flags << " " << c.steps;
    EXPECT_EQ(a.name, c.nameAfter) << c.flags << " " << c.steps;
    EXPECT_EQ(a.data, c.dataAfter) << c.flags << " " << c.steps;
  }
  // Data the check refuses: the data field again, its text selected.
  Steps("type \"v\" in entry#1\ntype \"1f\" in entry#2\npress \"OK\"\nanswer ok\ntype \"7\"\npress \"OK\"");
  const Answer a = Unsigned(0);
  EXPECT_EQ(a.name, "v");
  EXPECT_EQ(a.number, 7u);
}

TEST_F(ValueDialogTest, AnEmptyNameIsAskedForUnlessTheNameIsFixed) {
  Steps("type \"d\" in entry#2\npress \"OK\"\nanswer ok\ntype \"n\" in entry#1\npress \"OK\"");
  Answer a = Sub(0);
  EXPECT_EQ(a.accepted, 1);
  EXPECT_EQ(a.name, "n");
  EXPECT_TRUE(BoxShown("Enter a name for the value."));
  // A modification's name cannot be typed, and the string dialog does not check it ...
  Steps("type \"x\" in entry#1\ntype \"d2\" in entry#2\npress \"OK\"");
  a = Sub(zolzu2::RegeditEditModify, "", "d");
  EXPECT_EQ(a.accepted, 1);
  EXPECT_EQ(a.name, "");
  EXPECT_EQ(a.data, "d2");
  // ... nor does the unsigned one, whose name comes back whole, its trailing blank too:
  // read back trimmed it would name another value.
  Steps("type \"5\" in entry#2\npress \"OK\"");
  a = Unsigned(zolzu2::RegeditEditModify, "n ", "4");
  EXPECT_EQ(a.accepted, 1);
  EXPECT_EQ(a.name, "n ");
  EXPECT_EQ(a.number, 5u);
  EXPECT_EQ(BoxesWith("Enter a name for the value."), 1u);
}

}  // namespace
