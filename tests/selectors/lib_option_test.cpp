/*
 * Tests the library options control, whose form is described by text lines in a message set. An
 * engine line leads to a run of item lines, the items are parsed into a linked list, a host
 * control is made for each item that is shown, and the positional and keyword texts are composed
 * from what the fields hold. The tests overwrite those message lines first and make the control
 * afterwards, because the lines are read while the form is built. One fixture skips the control
 * and calls the parser directly on a record of its own.
 */
#include <cstring>
#include <string>
#include <vector>

#include "host/library_options.h"
#include "host/messages.h"
#include "module/dialog_builder.h"
#include "selectors/lib_option.h"
#include "simhost/commands/tokenizer.h"
#include "simhost/nodes/conditions.h"
#include "simhost/nodes/nodes.h"
#include "simhost/session/session_area.h"
#include "simhost/text/text_area.h"
#include "tests/selectors/selector_fixture.h"

namespace {

using zolzu2::LibOptionItem;
using zolzu2::LibOptionRecord;
using zolzu2::BoxOf;
using zolzu2::ControlBox;
using zolzu2::Height;
using zolzu2::Top;

// The length is taken from the value, so the text need not end in a zero. A null pointer or a
// length of zero or less gives an empty string.
std::string TextOf(const ControlAttribute& a) {
  return a.pointer != nullptr && a.value > 0 ? std::string(static_cast<const char*>(a.pointer), a.value) : "";
}

// Makes options controls in a frame and reaches past the attribute interface into the record and
// its items, so that the tests can compare what was parsed with what was built.
class LibOptionTest : public zoltest::FrameTest {
 protected:
  LibOptionTest() : FrameTest("Options") {}

  // Replaces the engine lines with these, ended by "!".
  void EngineLines(const std::vector<std::string>& lines) { Lines(300, lines); }
  // Two lines given at 700 fill 700 and 701 and put the end mark at 702, which keeps older lines
  // further on from being read as part of the run.
  void Lines(int32_t first, const std::vector<std::string>& lines) {
    const int32_t set = zolzu2::msg::LibraryDefinitionSet;
    for (size_t i = 0; i < lines.size(); ++i) host().messages().Set(set, first + static_cast<int32_t>(i), lines[i]);
    host().messages().Set(set, first + static_cast<int32_t>(lines.size()), "!");
  }
  // An engine TEST whose items are these lines.
  void TestEngine(const std::vector<std::string>& items) {
    // The third field of an engine line is the number of its first item line, so the items have to
    // be stored from that same number.
    EngineLines({"TEST||700"});
    Lines(700, items);
  }

  // The handle is returned even when a failure status is expected, because a control whose choice
  // routine failed still exists and shows a notice.
  ControlHandle* Make(std::vector<ControlAttribute> list, Status expected = 0) {
    ControlHandle* made = nullptr;
    EXPECT_EQ(HostCreateControl(&made, window(), window(), ClassLibraryOptions, list.data(),
                                static_cast<int32_t>(list.size()), nullptr),
              expected);
    return made;
  }
  // The place 20, 30 is what the layout tests calculate from, so changing it here changes the
  // positions they expect.
  ControlHandle* Make(const char* engine, int32_t width = 400) {
    return Make({AttrInt(attr::X, 20), AttrInt(attr::Y, 30), AttrInt(attr::Width, width), AttrInt(attr::Height, 200),
                 AttrStr(attr::Text, engine)});
  }
  // Valid only for a control of the options class, and only while that control lives, since it
  // refers to the control's own instance data.
  static LibOptionRecord& Record(ControlHandle* c) { return *static_cast<LibOptionRecord*>(c->instance); }
  // Collects the items in list order, which is the order of the lines, with a browse button
  // directly after the field it belongs to. The pointers belong to one control and must be fetched
  // again for the next.
  static std::vector<LibOptionItem*> Items(ControlHandle* c) {
    std::vector<LibOptionItem*> out;
    for (LibOptionItem* i = Record(c).first; i != nullptr; i = i->next) out.push_back(i);
    return out;
  }
  ControlAttribute Get(ControlHandle* c, int16_t code) {
    ControlAttribute a = AttrQuery(code);
    ControlGetAttributes(c, &a, 1);
    return a;
  }
  std::string Text(ControlHandle* c, int16_t code) { return TextOf(Get(c, code)); }
  // A host field's text, given back at once.
  static std::string FieldText(ControlHandle* field) {
    // The string is built while the value object is still in scope, so the result does not depend
    // on it afterwards.
    const zolzu2::ControlValue text(field, attr::Text);
    return std::string(text.text(), text.length());
  }
  static void Type(ControlHandle* field, const std::string& text) {
    // The length is passed explicitly, so an empty string clears the field.
    ControlAttribute a = AttrStr(attr::Text, text.data(), static_cast<int64_t>(text.size()));
    ControlSetAttributes(field, &a, 1);
  }
  sim::SimControl& Sim(ControlHandle* c) { return *host().area<sim::Controls>().Find(c); }
  zolzu2::BrowseRecord* BrowseOf(ControlHandle* button) {
    ControlAttribute a = AttrQuery(attr::CallbackData, AttrPointer);
    ControlGetAttributes(button, &a, 1);
    return static_cast<zolzu2::BrowseRecord*>(AttrValuePointer(a));
  }
  // Calls the callback as the host would on a press. The event carries no data, so the button is
  // all the callback has to find its field by.
  Status Browse(ControlHandle* button) {
    ControlEvent event{};
    event.kind = EventPressed;
    return zolzu2::LibOptionBrowse(button, &event, nullptr, 0);
  }
  const DisplayRecord& Display() { return host().area<sim::Frames>().display(); }
};

TEST_F(LibOptionTest, AttributesAndRebuilds) {
  // No engine is named here. Both text queries then succeed with length 0 and a null pointer,
  // which is different from being unsupported.
  ControlHandle* none = Make({AttrInt(attr::X, 5)});
  ASSERT_NE(none, nullptr);
  for (int16_t code : {attr::LibraryPositional, attr::LibraryKeywords}) {
    const ControlAttribute a = Get(none, code);
    EXPECT_EQ(a.status, 0u);
    EXPECT_EQ(a.value, 0);
    EXPECT_EQ(a.pointer, nullptr);
  }
  EXPECT_EQ(Record(none).first, nullptr);
  // An empty engine names none.
  ControlAttribute empty = AttrStr(attr::Text, "");
  EXPECT_EQ(ControlSetAttributes(none, &empty, 1), 0);
  EXPECT_EQ(Record(none).first, nullptr);
  ControlDestroy(none);

  ControlHandle* c = Make("base");
  // Kept to show that no rebuild took place: a rebuilt form would have a new field control.
  ControlHandle* field = Items(c)[1]->control;
  constexpr int16_t kNoSuchAttribute = 9999;
  ControlAttribute same[] = {AttrStr(attr::Text, "Base"), AttrI16(attr::Shown, 5), AttrI16(attr::Enabled, 2),
                             AttrInt(kNoSuchAttribute, 1)};
  // The call as a whole answers 0 although the last attribute is unknown; only that attribute's
  // own status tells.
  EXPECT_EQ(ControlSetAttributes(c, same, 4), 0);
  EXPECT_EQ(same[3].status, static_cast<uint32_t>(StatusAttributeUnsupported));
  EXPECT_EQ(Items(c)[1]->control, field) << "the same engine in other case rebuilt the form";
  // Shown was given 5 and reads 2, so the number is not simply stored and handed back.
  EXPECT_EQ(Get(c, attr::Shown).value, 2);
  EXPECT_EQ(Get(c, attr::Enabled).value, 2);
  EXPECT_EQ(Get(c, attr::Text).status, static_cast<uint32_t>(StatusAttributeUnsupported));

  // The name is put in upper case and cut to eight characters, so "flatfiles1" becomes FLATFILE.
  // The comparison below passes the length 8 and does not count on a closing zero.
  ControlAttribute longer = AttrStr(attr::Text, "flatfiles1");
  ControlSetAttributes(c, &longer, 1);
  EXPECT_EQ(std::string(Record(c).engine, 8), "FLATFILE");
  EXPECT_EQ(Record(c).engineLength, 8);
  EXPECT_EQ(ControlDestroy(c), 0);
}

TEST_F(LibOptionTest, OptionTextsReadBackAsTyped) {
  // After the kind and the width come the keyword, the initial text, the positional flag, the
  // quoting flag, the mask and the help. LABEL has the quoting flag set and DIR has not, which is
  // what sets their results apart.
  TestEngine({"T|0|LABEL||0|1||quoted", "T|0|DIR||0|0||bare", "T|0|||0|0||no keyword", "T|0|||1|0||positional",
              "T|0|EMPTY||0|1||empty"});
  struct Case {
    int field;
    std::string typed;
    std::string keywords;  // 111, or "" when only 110 is looked at
    std::string positional;
  };
  // With the flag set the value is quoted even when plain. Without it, quotes appear only if the
  // value needs them, as for a blank, a semicolon or a quote. A value holding a double quote goes
  // in single quotes with its apostrophes doubled, so it's "x" becomes 'it''s "x"'. A field
  // without a keyword is passed on as typed, and an empty one adds nothing, not even its keyword.
  const Case cases[] = {
      {0, "a\"b", "LABEL='a\"b'", ""},
      {0, "it's \"x\"", "LABEL='it''s \"x\"'", ""},
      {0, "plain", "LABEL=\"plain\"", ""},
      {1, "a b", "DIR=\"a b\"", ""},
      {1, "x;y", "DIR=\"x;y\"", ""},
      {1, "say \"hi\"", "DIR='say \"hi\"'", ""},
      {1, "plain", "DIR=plain", ""},
      {2, "a b;c", "a b;c", ""},
      {3, "/data/my lib", "", "/data/my lib"},
      {4, "", "", ""},
  };
  for (const Case& k : cases) {
    // A new control for each case, so only the field under test holds text.
    ControlHandle* c = Make("test");
    std::vector<LibOptionItem*> items = Items(c);
    ASSERT_EQ(items.size(), 5u);
    Type(items[k.field]->control, k.typed);
    EXPECT_EQ(Text(c, attr::LibraryKeywords), k.keywords) << k.typed;
    EXPECT_EQ(Text(c, attr::LibraryPositional), k.positional) << k.typed;
    // After a keyword the value is one token, whatever it holds.
    if (k.keywords.find('=') != std::string::npos) {
      // Reading the result back with the tokenizer shows that the quoting can be undone: keyword,
      // equals sign, value and end of command make four tokens, and the value equals what was
      // typed.
      const std::vector<sim::Token> tokens = sim::Tokenize(k.keywords);
      ASSERT_EQ(tokens.size(), 4u) << k.keywords;
      EXPECT_EQ(tokens[1].kind, sim::TokenEquals);
      EXPECT_EQ(tokens[2].text, k.typed);
      EXPECT_EQ(tokens[3].kind, sim::TokenEndOfCommand);
    }
    ControlDestroy(c);
  }
}

TEST_F(LibOptionTest, MultiLineFieldsAndTheFocusList) {
  TestEngine({"L|Paths:", "P|0|3|||1|0|lines", "L|More:", "P|0|2|||0|0|more", "C|0|MODE||0|0|mode|A|B"});
  ControlHandle* c = Make("TEST");
  std::vector<LibOptionItem*> items = Items(c);
  // The empty line in the middle is dropped, so the three lines give the two values in (l1 l2). A
  // field that is not positional and has no keyword puts its lines among the keywords without
  // parentheses.
  ControlAttribute lines = AttrStr(attr::Text, "l1\n\nl2");
  ControlSetAttributes(items[1]->control, &lines, 1);
  ControlAttribute more = AttrStr(attr::Text, "X=1\nY=2");
  ControlSetAttributes(items[3]->control, &more, 1);
  Sim(items[4]->control).chosen = 2;
  EXPECT_EQ(Text(c, attr::LibraryPositional), "(l1 l2)");
  EXPECT_EQ(Text(c, attr::LibraryKeywords), "X=1 Y=2 MODE=B");
  const ControlAttribute focus = Get(c, attr::FocusList);
  // Labels take no focus, so five items give three handles, in item order.
  ASSERT_EQ(focus.value, 3);
  const auto* controls = static_cast<ControlHandle* const*>(focus.pointer);
  EXPECT_EQ(controls[0], items[1]->control);
  EXPECT_EQ(controls[2], items[4]->control);
  EXPECT_EQ(Sim(items[4]->control).items, (std::vector<std::string>{"A", "B"}));
  ControlDestroy(c);
}

// The positional text: values one blank apart, a multi-line field's lines as one list in
// parentheses, and an empty list nothing at all.
TEST_F(LibOptionTest, ThePositionalTextListsAMultiLineFieldAsOneValue) {
  TestEngine({"T|0|||1|0|a", "P|0|3|||1|0|b", "T|0|||1|0|c"});
  struct Case {
    std::string first, lines, last;
    std::string positional;
  };
  const Case cases[] = {
      {"abc", "x", "", "abc (x)"},
      {"abc", "", "", "abc"},
      {"abc", "", "z", "abc z"},
      {"", "x\ny", "", "(x y)"},
      {"", "x\n\ny", "z", "(x y) z"},
      {"", "", "", ""},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.positional);
    ControlHandle* c = Make("TEST");
    const std::vector<LibOptionItem*> items = Items(c);
    ASSERT_EQ(items.size(), 3u);
    Type(items[0]->control, k.first);
    Type(items[1]->control, k.lines);
    Type(items[2]->control, k.last);
    EXPECT_EQ(Text(c, attr::LibraryPositional), k.positional);
    ControlDestroy(c);
  }
}

// Parses lines into a bare record without making a control, so item fields can be compared before
// any layout is done.
class LibOptionLinesTest : public LibOptionTest {
 protected:
  void SetUp() override {
    LibOptionTest::SetUp();
    // The pool is the only part of the record that parsing needs set up. It is created after the
    // base fixture has started and destroyed before the base fixture ends, so the host is there
    // for both.
    record_.itemPool = HostPoolCreate(nullptr, 1024, 0);
  }
  void TearDown() override {
    HostPoolDestroy(record_.itemPool);
    LibOptionTest::TearDown();
  }
  // May be called repeatedly on the same record: each call starts a new list, so Parsed shows only
  // the latest lines.
  Status Parse(const std::vector<std::string>& lines) {
    Lines(700, lines);
    return zolzu2::LibOptionParseItems(record_, 700);
  }
  std::vector<LibOptionItem*> Parsed() const {
    std::vector<LibOptionItem*> out;
    for (LibOptionItem* i = record_.first; i != nullptr; i = i->next) out.push_back(i);
    return out;
  }
  LibOptionRecord record_{};
};

TEST_F(LibOptionLinesTest, EngineLines) {
  struct Case {
    std::vector<std::string> lines;
    bool routine;
    std::string name;
    int32_t first;
  };
  // The second field limits where a line counts: X is passed over, w is accepted in lower case,
  // and two letters are never a match. A first item of 0 or one that is no number falls back to
  // 500, as does finding no line at all. A name after @ is a routine, put in upper case and padded
  // to eight characters.
  const Case cases[] = {
      {{"E|X|710", "E|w|720"}, false, "", 720},
      {{"OTHER||710", "E||0"}, false, "", 500},
      {{"E||many"}, false, "", 500},
      {{"E|XY|710"}, false, "", 500},
      {{"E||@ab"}, true, "AB      ", 500},
  };
  for (const Case& k : cases) {
    EngineLines(k.lines);
    // The name is padded to eight characters, with its real length given beside it.
    const zolzu2::EngineLine line = zolzu2::FindEngineLine("E       ", 1);
    EXPECT_EQ(line.routine, k.routine) << k.lines.back();
    if (k.routine) {
      EXPECT_EQ(std::string(line.routineName, 8), k.name);
    }
    EXPECT_EQ(line.firstItem, k.first) << k.lines.back();
  }
  // Ten characters do not fit the eight of a routine name, and this is flagged so that a cut name
  // is not taken for another routine.
  EngineLines({"E||@ABCDEFGHIJ"});
  EXPECT_TRUE(zolzu2::FindEngineLine("E       ", 1).routineTooLong);
}

TEST_F(LibOptionLinesTest, ItemLines) {
  // A label takes the rest of its line, separators included, and an empty choice is skipped, so
  // a||b gives two. The fourth line yields two items, the field and its browse button. The unknown
  // letter Q ends the run, so the label after it is not parsed and five items remain.
  ASSERT_EQ(Parse({"T|5", "L|a|b", "C|0|K||0|0|h|a||b", "T|0|KW|init|1|1|*|help|Go|F|Text|*.txt", "Q|x", "L|never"}),
            0);
  std::vector<LibOptionItem*> items = Parsed();
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[0]->kind, zolzu2::OptionText);
  EXPECT_EQ(items[0]->width, 0) << "a width without its separator is not read";
  EXPECT_EQ(items[0]->keyword, nullptr);
  EXPECT_EQ(std::string(items[1]->text, items[1]->textLength), "a|b");
  ASSERT_EQ(items[2]->choiceCount, 2);
  EXPECT_EQ(std::string(items[2]->choices[1].text, items[2]->choices[1].length), "b");
  EXPECT_EQ(std::string(items[3]->keyword, items[3]->keywordLength), "KW");
  EXPECT_EQ(items[3]->positional, 1);
  EXPECT_EQ(items[3]->mask[0], '*');
  EXPECT_EQ(items[3]->browseKind, zolzu2::BrowseFile);
  EXPECT_STREQ(items[3]->filter->pattern, "*.txt");
  EXPECT_EQ(items[4]->kind, zolzu2::OptionBrowse);
  // The button's text gets a blank on each side.
  EXPECT_EQ(std::string(items[4]->text, items[4]->textLength), " Go ");
  EXPECT_EQ(items[4]->partner, items[3]);

  int32_t used = 0, value = 0;
  // Asks the host's own conversion for its status on the same text, so the test shows that the
  // parser hands that status on unchanged.
  const Status notANumber = HostTextToInteger("x", 1, 1, &used, &value);
  EXPECT_EQ(Parse({"P|0|x|||1|0|h"}), notANumber);
}

// Only a double-byte character set (codes 1 to 4) makes a lead byte's second byte no
// separator; any other code reads byte by byte.
TEST_F(LibOptionLinesTest, DoubleByteSecondBytesAreNoSeparators) {
  const std::string line = "C|0|K||0|0|h|\x81|x|y";
  // For codes 1 and 4 the byte 0x81 and the separator after it form one character, which leaves
  // the choices "\x81|x" and "y". Codes 0 and 5 split at both separators and give three.
  for (const auto& [code, choices] : {std::pair{0, 3}, std::pair{1, 2}, std::pair{4, 2}, std::pair{5, 3}}) {
    SCOPED_TRACE(code);
    host().area<sim::TextArea>().SetDoubleByteCode(code);
    ASSERT_EQ(Parse({line}), 0);
    ASSERT_EQ(Parsed()[0]->choiceCount, choices);
    EXPECT_EQ(std::string(Parsed()[0]->choices[0].text, Parsed()[0]->choices[0].length), choices == 2 ? "\x81|x" : "\x81");
  }
}

// With a double-byte character set the host's scan finds the separators: one that ends
// the line is found, and an answer outside what was searched (before the field, past the
// line, a failure) ends the line there instead of reading outside it.
TEST_F(LibOptionLinesTest, TheHostsScanIsTakenOnlyWithinTheLine) {
  host().area<sim::TextArea>().SetDoubleByteCode(1);
  ASSERT_EQ(Parse({"T|5|"}), 0);
  EXPECT_EQ(Parsed()[0]->width, 5);
  const std::string line = "T|5|KW|init|1|0|m|help";
  // The three answers are the line's length, 22, which is one past its last character; 1, which
  // lies before the width at index 2; and a failure status.
  for (const int64_t answer : {static_cast<int64_t>(line.size()), int64_t{1}, int64_t{StatusFailed}}) {
    SCOPED_TRACE(answer);
    // The first scan finds the letter's separator; the second, the width's, answers this.
    host().FailService<host::svc::HostDbcsFindChar>(2, answer);
    ASSERT_EQ(Parse({line}), 0);
    ASSERT_EQ(Parsed().size(), 1u);
    // The item itself is kept and only its remaining fields are left unset, so a bad answer costs
    // the rest of the line and not the whole form.
    EXPECT_EQ(Parsed()[0]->width, 0);
    EXPECT_EQ(Parsed()[0]->keyword, nullptr);
  }
}

TEST_F(LibOptionTest, FormLayout) {
  TestEngine({"T|0|||0|0|a", "C|0|||0|0|b|x"});
  ControlHandle* plain = Make("TEST");
  std::vector<LibOptionItem*> items = Items(plain);
  // Two fields with no labels share one row.
  EXPECT_EQ(Top(items[0]->control), Top(items[1]->control));
  // The field is inset 20 from the control's own X of 20.
  EXPECT_EQ(BoxOf(items[0]->control).x, 20 + 20);
  EXPECT_EQ(Get(plain, attr::Height).value, 0);
  ControlDestroy(plain);

  TestEngine({"L|One:", "P|0|4|||1|0|a", "L|Two:", "T|0|||0|0|b"});
  ControlHandle* tall = Make("TEST");
  items = Items(tall);
  // Rows are two label heights apart. With a label 10 high the pitch is 20, and the second label
  // stands 20 + 40 + 20 = 80 below the first: its row, four text lines and one more pitch.
  const int32_t labelHeight = Height(items[0]->control), pitch = 2 * labelHeight;
  EXPECT_EQ(Top(items[2]->control) - Top(items[0]->control), pitch + 4 * labelHeight + pitch);
  EXPECT_EQ(Top(items[3]->control), Top(items[2]->control));
  EXPECT_EQ(Top(items[1]->control), Top(items[0]->control));
  // The form is 7 pitches high from its first row.
  EXPECT_EQ(Get(tall, attr::Height).value, 30 - 7 + 7 * pitch);
  // Setting the place again moves nothing: positions come from the build.
  ControlAttribute moved[] = {AttrInt(attr::X, 300), AttrInt(attr::Y, 300)};
  ControlSetAttributes(tall, moved, 2);
  EXPECT_EQ(BoxOf(items[3]->control).y, items[3]->y);
  ControlDestroy(tall);

  // A control too narrow for its fields' computed width gives them the widest label's.
  TestEngine({"L|A label of some width:", "T|0|||0|0|b"});
  ControlHandle* narrow = Make("TEST", 40);
  items = Items(narrow);
  EXPECT_EQ(BoxOf(items[1]->control).width, BoxOf(items[0]->control).width);
  ControlDestroy(narrow);

  TestEngine({"T|0|||1|0|h|Browse...|D"});
  // The fraction is cut off, so a cell width of 7 gives 17 and not 17.5. The expected edges below
  // need the same rounding to match exactly.
  const int32_t margin = static_cast<int32_t>(2.5 * Display().cellWidth);
  ControlHandle* browsing = Make("TEST", 400);
  items = Items(browsing);
  ASSERT_NE(items[1]->control, nullptr);
  const ControlBox field = BoxOf(items[0]->control), button = BoxOf(items[1]->control);
  EXPECT_EQ(button.x, field.x + field.width + 5);
  // The button ends at the margin inside the control's right edge; with a margin of 17 that is 20
  // + 400 - 17 = 403.
  EXPECT_EQ(button.x + button.width, 20 + 400 - margin);
  ControlDestroy(browsing);

  // Set before the control is made, since the form is laid out then. The browse item stays in the
  // list with a null control, and its field stretches to the margin in the button's place.
  host().area<sim::Frames>().display().flags |= DisplayFixedSize;
  ControlHandle* fixed = Make("TEST", 400);
  items = Items(fixed);
  EXPECT_EQ(items[1]->control, nullptr) << "no button on the fixed-size display";
  EXPECT_EQ(BoxOf(items[0]->control).x + BoxOf(items[0]->control).width, 20 + 400 - margin);
  ControlDestroy(fixed);
}

// A width or a row count as large as a line can give places the controls after it as far
// as a place goes, never wrapped round to the left or the top.
TEST_F(LibOptionTest, HugeWidthsAndRowsPlaceWhatFollowsAsFarAsAPlaceGoes) {
  // The width is the largest 32-bit value, so adding the field's left edge or the gap of 5 would
  // overflow. The sum is held at INT32_MAX instead.
  TestEngine({"T|2147483647|||1|0|h|Browse...|D"});
  ControlHandle* wide = Make("TEST", 400);
  std::vector<LibOptionItem*> items = Items(wide);
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(BoxOf(items[0]->control).width, INT32_MAX);
  EXPECT_EQ(items[1]->x, INT32_MAX);
  EXPECT_EQ(BoxOf(items[1]->control).x, INT32_MAX);
  ControlDestroy(wide);

  TestEngine({"L|One:", "P|0|2147483647|||1|0|a", "L|Two:", "T|0|||0|0|b", "L|Three:", "T|0|||0|0|c"});
  ControlHandle* tall = Make("TEST", 400);
  items = Items(tall);
  ASSERT_EQ(items.size(), 6u);
  // Once one row has reached the limit, each later row has to stay there, which is why the items
  // after the second label are looked at too.
  for (size_t i : {2u, 3u, 4u, 5u}) EXPECT_EQ(items[i]->y, INT32_MAX) << i;
  EXPECT_LT(items[0]->y, items[2]->y);
  ControlDestroy(tall);
}

TEST_F(LibOptionTest, BrowseButtons) {
  ControlHandle* base = Make("BASE");
  std::vector<LibOptionItem*> items = Items(base);
  ControlHandle* folder = items[1]->control;
  ControlHandle* button = items[2]->control;
  ASSERT_NE(button, nullptr);
  // Scripts a dialog that is closed without a choice, which must leave the field's "." as it was.
  Steps("choose none");
  EXPECT_EQ(Browse(button), 0);
  EXPECT_EQ(FieldText(folder), ".");
  EXPECT_TRUE(host().TranscriptHas("dialog", "Browse for Folder from \".\""));
  EXPECT_FALSE(host().TranscriptHas("dialog", "with filters"));

  Type(folder, "");
  Steps("choose \"/data/sales\"");
  EXPECT_EQ(Browse(button), 0);
  EXPECT_EQ(FieldText(folder), "/data/sales");
  EXPECT_EQ(Text(base, attr::LibraryPositional), "/data/sales");

  // A failing dialog is reported three ways: the callback's general status, a message, and the
  // underlying status as decimal text in the error code variable.
  host().FailService<sim::svc::HostOpenFileDialog>(1);
  EXPECT_EQ(Browse(button), StatusCallbackFailed);
  EXPECT_TRUE(host().TranscriptHas("message", "634/165"));
  const MacroVarEntry* code = host().area<sim::SessionArea>().Variable(zolzu2::ErrorCodeVariable);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(std::string(code->value, code->length), std::to_string(StatusFailed));
  ControlDestroy(base);

  ControlHandle* flat = Make("PLAIN");
  items = Items(flat);
  // The dialog opens from the field's present text, here the engine's initial a.txt, and the
  // chosen path then replaces it and becomes the positional text.
  Steps("choose \"/data/in.txt\"");
  EXPECT_EQ(Browse(items[2]->control), 0);
  EXPECT_TRUE(host().TranscriptHas("dialog", "Open from \"a.txt\" with filters Text files (*.txt), All Files (*)"));
  EXPECT_EQ(Text(flat, attr::LibraryPositional), "/data/in.txt");
  ControlDestroy(flat);

  // A browse button of a multi-line field fills nothing; no button opens a dialog on
  // event 22.
  TestEngine({"P|0|3|||1|0|h|Browse...|D", "T|0|||1|0|h|Browse...|D"});
  ControlHandle* lines = Make("TEST");
  items = Items(lines);
  ASSERT_EQ(items.size(), 4u);
  // The transcript still holds the dialogs opened earlier, so the count is compared with this one
  // and not with zero.
  const size_t dialogs = Transcript("dialog").size();
  EXPECT_EQ(Browse(items[1]->control), 0);
  ControlEvent choice{};
  choice.kind = 22;
  EXPECT_EQ(zolzu2::LibOptionBrowse(items[3]->control, &choice, nullptr, 0), 0);
  EXPECT_EQ(Transcript("dialog").size(), dialogs);
  EXPECT_EQ(FieldText(items[0]->control), "");
  ControlDestroy(lines);
}

TEST_F(LibOptionTest, EngineRoutines) {
  ControlHandle* external = Make("relay");
  ASSERT_NE(external, nullptr);
  // The engine's options come from the routine BRIDGE and not from item lines, so the attributes
  // of the standard form are unsupported on the control that results.
  EXPECT_TRUE(host().TranscriptHas("routine", "BRIDGE builds the options"));
  EXPECT_NE(external->word, 0u);
  EXPECT_EQ(Get(external, attr::LibraryPositional).status, static_cast<uint32_t>(StatusAttributeUnsupported));
  ControlDestroy(external);

  struct Case {
    std::string line;
    std::string notice;
  };
  // Four ways a routine can be unusable. Each must put up a notice and then go on with the
  // standard form, so the control is still made.
  const Case cases[] = {
      {"TEST||@NOENTRY", "has no entry"},
      {"TEST||@NOSUCH", "There is no option routine NOSUCH"},
      {"TEST||@BRIDGEWORK", "cannot be loaded"},
      {"TEST||@GONEMOD", "The module of the option routine GONEMOD"},
  };
  for (const Case& k : cases) {
    EngineLines({k.line});
    // The host finds GONEMOD but not the module it lives in.
    if (k.line.find("GONEMOD") != std::string::npos)
      host().FailService<sim::svc::HostLoadRoutine>(1, StatusRoutineModuleMissing);
    // The fallback items start at 500; with a single line there, finding exactly one item shows
    // that the standard form was built.
    Lines(500, {"T|0|||1|0|standard"});
    // Queued before the control is made, because the notice appears during the making and waits
    // for an answer.
    Steps("answer ok");
    ControlHandle* c = Make("TEST");
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(host().TranscriptHas("box", k.notice)) << k.line;
    EXPECT_TRUE(host().TranscriptHas("box", "Library Options")) << k.line;
    EXPECT_EQ(Items(c).size(), 1u) << "the standard form follows";
    ControlDestroy(c);
  }
}

// A choice routine that fails by its answer alone, its list made all the same.
Status NegativeList(MemoryPool*, const char** first, int32_t* last, const char*, int32_t) {
  *first = "LATIN1";
  *last = 0;
  return -1;
}

TEST_F(LibOptionTest, ChoiceRoutines) {
  // The text after the routine's name is passed to it as an argument, here utf. TEXTONLY offers no
  // list, so its item changes from a choice into a plain text field.
  TestEngine({"L|Encoding:", "C|0|ENC||0|0|e|@TEXTSET|utf", "C|0|FREE||0|0|f|@TEXTONLY"});
  ControlHandle* c = Make("TEST");
  std::vector<LibOptionItem*> items = Items(c);
  EXPECT_EQ(Sim(items[1]->control).items, (std::vector<std::string>{"UTF-8", "LATIN1", "ASCII"}));
  EXPECT_TRUE(host().TranscriptHas("routine", "TEXTSET lists encodings for \"utf\""));
  EXPECT_EQ(items[2]->kind, zolzu2::OptionText);
  EXPECT_EQ(Sim(items[2]->control).cls, ClassEntry);
  // A depth of 0 means that the condition handling set up around the routine calls was taken down
  // again.
  EXPECT_EQ(host().area<sim::Conditions>().Depth(), 0);
  ControlDestroy(c);

  // A routine that answers a negative status without a condition has failed as well.
  host().area<sim::Nodes>().DefineRoutine("NEGLIST", reinterpret_cast<RoutineEntry>(&NegativeList));
  // The first two routines are found and fail; the last two are not found, and TEXTSETLONG has
  // eleven characters where a routine name holds eight.
  for (const char* routine : {"@BADLIST", "@NEGLIST", "@MISSING", "@TEXTSETLONG"}) {
    TestEngine({"L|Encoding:", std::string("C|0|ENC||0|0|e|") + routine});
    // Counted before the control is made, so that exactly one push can be told apart from those of
    // earlier cases, while the depth of 0 shows it was undone.
    const int pushes = host().area<sim::Conditions>().Pushes();
    const bool fails = std::string(routine) == "@BADLIST" || std::string(routine) == "@NEGLIST";
    ControlHandle* failed = Make({AttrInt(attr::X, 20), AttrInt(attr::Y, 30), AttrStr(attr::Text, "TEST")},
                                 fails ? StatusRoutineFailed : StatusRoutineNotFound);
    ASSERT_NE(failed, nullptr) << routine;
    EXPECT_EQ(host().area<sim::Conditions>().Depth(), 0);
    if (std::string(routine) == "@BADLIST") {
      EXPECT_EQ(host().area<sim::Conditions>().Pushes(), pushes + 1);
    }
    // The notice takes the place of the whole form as the first item, so the label parsed ahead of
    // the failing choice is gone.
    ControlHandle* notice = Record(failed).first->control;
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(Sim(notice).text.rfind("The options of this engine cannot be shown", 0), 0u) << routine;
    // The notice stands 10 to the right of the control's X of 20 and, like a first row, 7 above
    // its Y of 30.
    EXPECT_EQ(BoxOf(notice).x, 30);
    EXPECT_EQ(BoxOf(notice).y, 23);
    ControlDestroy(failed);
  }
  EXPECT_TRUE(host().TranscriptHas("condition", "ends with 0x8013d099"));
  EXPECT_EQ(host().area<sim::SessionArea>().Variable("__lib_assign_WT_SGBGF"), nullptr);
}

// Covers the methods that do little of their own: three answer with a failure, the state reads 1
// and greying answers 0. The log lines show that the calls reached the control's own methods and
// were not turned away earlier.
TEST_F(LibOptionTest, TraceMethods) {
  ControlHandle* c = Make("BASE");
  EXPECT_EQ(ControlMethods(c, 1, nullptr, 0), StatusFailed);
  EXPECT_EQ(ControlGetSize(c, nullptr, nullptr, nullptr, nullptr), StatusFailed);
  EXPECT_EQ(ControlSetFocus(c), StatusFailed);
  EXPECT_EQ(ControlGetState(c), 1);
  EXPECT_EQ(ControlSetGreyed(c, 1), 0);
  EXPECT_TRUE(host().TranscriptHas("log", "Inside LibOptionMethods"));
  EXPECT_TRUE(host().TranscriptHas("log", "Inside LibOptionSetFocus"));
  ControlDestroy(c);
}

}  // namespace
