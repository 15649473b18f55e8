/*
 * Sets attributes on selector controls and checks what was kept, refused or shown, by reading back
 * values, entry statuses, the selector's record and the dialog's child controls.
 * SelectorAttributesTest sends its lists through ControlSetAttributes, the path an owner uses,
 * where values are stored and then handed to the dialog. ApplyTest calls SelectorApplyAttributes
 * on the record itself, so it sees only the dialog's side of a change. SplitTest needs no selector
 * and calls SplitQualifiedName directly. State builds up inside a test, since later calls start
 * from what earlier ones left in the record and the children.
 */
#include <string>
#include <vector>

#include "host/messages.h"
#include "tests/selectors/selector_fixture.h"

namespace {

using zolzu2::SelectorControlRecord;
using zolzu2::SelectorDialogRecord;

using zoltest::Texts;
using zoltest::TextList;

// An entry's status field is unsigned, so the constant is converted once here to compare equal
// inside the vectors below.
constexpr auto kUnsupported = static_cast<uint32_t>(StatusAttributeUnsupported);

// Keeps the last list given, because the answer to a set call lies partly in the entries
// themselves.
class SelectorAttributesTest : public zoltest::SelectorTest {
 protected:
  // The call writes a status into the entries it is handed, so the list is moved into the fixture
  // and outlives the call. A second Set replaces it: read Statuses() before setting again.
  Status Set(ControlHandle* selector, std::vector<ControlAttribute> list) {
    set_ = std::move(list);
    return ControlSetAttributes(selector, set_.data(), static_cast<int32_t>(set_.size()));
  }
  // Copies the statuses in list order, so an expected vector lines up with the entries as the test
  // wrote them.
  std::vector<uint32_t> Statuses() const {
    std::vector<uint32_t> out;
    for (const ControlAttribute& a : set_) out.push_back(a.status);
    return out;
  }
  // Text and array entries still point at the test's own strings and lists, which must therefore
  // live until Set returns.
  std::vector<ControlAttribute> set_;
};

// The bound is exclusive: with a cell 8 wide, 15 * 8 = 120 is refused and 121 is taken. The same
// holds for height at ten cells.
TEST_F(SelectorAttributesTest, SizesAtOrBelowTheirLeastAreNotTaken) {
  ControlHandle* selector = Selector(ClassMemberSelector);
  // The least counts the cells of the font the dialog laid out with.
  const auto wide = static_cast<int32_t>(15 * Record(selector).cellWidth);
  // Taken from the record and not from the display, whose cell may differ from the font's.
  const auto tall = static_cast<int32_t>(10 * Record(selector).cellHeight);
  struct Case {
    int16_t code;
    int32_t value;
    int64_t kept;
  };
  // The dialog gave the selector its default size: a value refused leaves it.
  const int64_t width = Get(selector, attr::Width).value, height = Get(selector, attr::Height).value;
  // The refused value comes before the accepted one for the same code, because width and height
  // were read beforehand and are the expected answer only while nothing has changed them.
  for (const Case& c : {Case{attr::Width, wide, width}, Case{attr::Width, wide + 1, wide + 1},
                        Case{attr::Height, tall, height}, Case{attr::Height, tall + 1, tall + 1}}) {
    EXPECT_EQ(Set(selector, {AttrInt(c.code, c.value)}), 0);
    // A size that is too small is not reported: the call and the entry both answer 0, and only
    // reading the value back tells that it was dropped.
    EXPECT_EQ(Statuses(), std::vector<uint32_t>{0});
    EXPECT_EQ(Get(selector, c.code).value, c.kept) << c.code << "=" << c.value;
  }
}

// The inner list's look depends on one versus many, not on the count itself. Going from 1 to 5
// sets look 2, from 5 to 7 crosses nothing, and from 7 to 1 sets look 0.
TEST_F(SelectorAttributesTest, TheDialogHearsOfACountOnlyWhenOneIsInvolved) {
  ControlHandle* selector = Selector(ClassMemberSelector);
  Children children = Dialog(selector);
  auto look = [&children] { return children.rows->other[attr::ListLook].value; };
  EXPECT_EQ(Set(selector, {AttrInt(attr::SelectorCount, 5)}), 0);
  EXPECT_EQ(look(), 2);
  // A marker the selector would not write itself. If the change from 5 to 7 reached the list, the
  // look would be 2 again instead of 99.
  children.rows->other[attr::ListLook].value = 99;
  EXPECT_EQ(Set(selector, {AttrInt(attr::SelectorCount, 7)}), 0);
  EXPECT_EQ(look(), 99);
  // The new count is stored even though the dialog was not told of it.
  EXPECT_EQ(Get(selector, attr::SelectorCount).value, 7);
  EXPECT_EQ(Set(selector, {AttrInt(attr::SelectorCount, 1)}), 0);
  EXPECT_EQ(look(), 0);
}

// The record holds the option negated: SelectorOwnButtons 1 gives noOwnButtons 0, and 0 gives 1.
// Code that reads the record must use the inverse.
TEST_F(SelectorAttributesTest, OptionsKeepTheirInverseAndASecondEqualValueChangesNothing) {
  ControlHandle* selector = Selector(ClassLibrarySelector);
  Children children = Dialog(selector);
  EXPECT_EQ(Set(selector, {AttrI16(attr::SelectorOwnButtons, 1)}), 0);
  EXPECT_EQ(Record(selector).noOwnButtons, 0u);
  EXPECT_EQ(Set(selector, {AttrI16(attr::SelectorOwnButtons, 0)}), 0);
  EXPECT_EQ(Record(selector).noOwnButtons, 1u);

  EXPECT_EQ(Set(selector, {AttrI16(attr::Shown, 0)}), 0);
  EXPECT_FALSE(children.heading->shown);
  // Shows the child behind the selector's back. The stored value is still 0, so setting 0 again
  // must not reach the dialog, and the heading stays shown.
  children.heading->shown = true;
  EXPECT_EQ(Set(selector, {AttrI16(attr::Shown, 0)}), 0);
  EXPECT_TRUE(children.heading->shown);
}

// The refused codes stand between and after good ones, which proves that a refusal does not end
// the pass: the count in third place is still applied.
TEST_F(SelectorAttributesTest, ACodeTheSelectorDoesNotTakeIsMarkedAndTheRestApply) {
  ControlHandle* selector = Selector(ClassLibrarySelector);
  Dialog(selector);
  const TextList types({"DATA"});
  EXPECT_EQ(Set(selector, {AttrInt(attr::X, 20), types.As(attr::SelectorEntryTypes), AttrInt(attr::SelectorCount, 3),
                           AttrInt(attr::SelectorFullName, 1)}),
            StatusAttributesIgnored);
  EXPECT_EQ(Statuses(), (std::vector<uint32_t>{0, kUnsupported, 0, kUnsupported}));
  EXPECT_EQ(Get(selector, attr::X).value, 20);
  EXPECT_EQ(Get(selector, attr::SelectorCount).value, 3);
  // The library selector must also leave the names store empty, not merely mark the entry that
  // carried the list.
  EXPECT_EQ(Record(selector).names.count, 0);
}

// The text is stored while its option is off but answered with length 0. Turning the option on
// brings it out without giving it again, cut from 300 characters to the field's 256.
TEST_F(SelectorAttributesTest, TheDescriptionKeepsItsFieldAndIsAnsweredOnlyWithItsOption) {
  ControlHandle* selector = Selector(ClassEntrySelector);
  const std::string longer(300, 'd');
  EXPECT_EQ(Set(selector, {AttrStr(attr::SelectorDescription, longer.c_str())}), 0);
  // The same entry is used for both reads, so the second answer overwrites the first.
  ControlAttribute read = AttrQuery(attr::SelectorDescription, AttrTextAlt);
  ControlGetAttributes(selector, &read, 1);
  EXPECT_EQ(read.value, 0);
  EXPECT_EQ(Set(selector, {AttrI16(attr::SelectorDescriptionOption, 1)}), 0);
  ControlGetAttributes(selector, &read, 1);
  EXPECT_EQ(read.value, 256);
  // Compared by length, since a text that fills its field need not be followed by a terminator.
  EXPECT_EQ(std::string(static_cast<const char*>(read.pointer), 256), longer.substr(0, 256));
}

// The copy of the heading fails in the middle of the list. Neither the Shown before it nor the X
// after it takes visible effect, so nothing goes to the dialog until the whole list has been taken
// in.
TEST_F(SelectorAttributesTest, AHeadingThatCannotBeCopiedHandsNothingOn) {
  ControlHandle* selector = Selector(ClassMemberSelector);
  Children children = Dialog(selector);
  // Zero lets no further request of the frame's pool succeed, so the heading's copy is the one
  // that fails. The -1 below lifts this again before the values are read.
  host().pools().FailAfter(frame()->owner->pool, 0);
  EXPECT_EQ(Set(selector, {AttrI16(attr::Shown, 0), AttrStr(attr::SelectorHeading, "Members"), AttrInt(attr::X, 50)}),
            StatusFailed);
  host().pools().FailAfter(frame()->owner->pool, -1);
  EXPECT_TRUE(children.heading->shown);
  // 8 is the position a selector has when none is given.
  EXPECT_EQ(Get(selector, attr::X).value, 8);
}

// A name that is too long is refused whole and never cut, unlike the description. The catalog name
// takes 32 characters and not 33; the library takes 8, so the nine of MYLIBRARY fail.
TEST_F(SelectorAttributesTest, NamesLongerThanTheirFieldsAreRefused) {
  ControlHandle* selector = Selector(ClassEntrySelector);
  const std::string fits(32, 'c'), longer(33, 'c');
  EXPECT_EQ(Set(selector, {AttrStr(attr::SelectorCatalogName, fits.c_str())}), 0);
  EXPECT_EQ(Set(selector, {AttrStr(attr::SelectorCatalogName, longer.c_str()),
                           AttrStr(attr::SelectorDefaultLibrary, "MYLIBRARY"), AttrStr(attr::SelectorDefaultLibrary, "WORK    ")}),
            StatusAttributesIgnored);
  // The entries say why they were refused, while the call's own answer says only that something
  // was ignored.
  EXPECT_EQ(Statuses(), (std::vector<uint32_t>{static_cast<uint32_t>(StatusFieldOverflow),
                                               static_cast<uint32_t>(StatusFieldOverflow), 0}));
  const SelectorControlRecord& r = Record(selector);
  // The refused name leaves the one set by the earlier call in place.
  EXPECT_EQ(std::string(r.catalogName.text, r.catalogName.length), fits);
  EXPECT_EQ(std::string(r.defaultLibrary.text, 8), "WORK    ");
}

// The list gives X the values 101 to 160. Fifty entries are read, so X ends at 100 + 50 = 150.
TEST_F(SelectorAttributesTest, PastFiftyChangesNothingIsReadAndTheOwnerIsTold) {
  ControlHandle* selector = Selector(ClassFileSelector);
  std::vector<ControlAttribute> list;
  for (int i = 1; i <= 60; ++i) list.push_back(AttrInt(attr::X, 100 + i));
  EXPECT_EQ(Set(selector, list), StatusAttributesIgnored);
  std::vector<uint32_t> expected(50, 0u);
  // Only the ten new elements get this value: entries 51 to 60 are marked, the first fifty keep 0.
  expected.resize(60, kUnsupported);
  EXPECT_EQ(Statuses(), expected);
  EXPECT_EQ(Get(selector, attr::X).value, 150);
}

// A second limit, on lists within one call, well below the fifty entries: 25 are taken and the
// 26th is marked, so T25 is the value left.
TEST_F(SelectorAttributesTest, PastTwentyFiveListsNoneIsStoredAndTheOwnerIsTold) {
  ControlHandle* selector = Selector(ClassMemberSelector);
  const int64_t blocks = FrameBlocks();
  std::vector<TextList> lists;
  for (int i = 1; i <= 26; ++i) lists.emplace_back(std::vector<std::string>{"T" + std::to_string(i)});
  std::vector<ControlAttribute> list;
  for (const TextList& l : lists) list.push_back(l.As(attr::SelectorMemberTypes));
  EXPECT_EQ(Set(selector, list), StatusAttributesIgnored);
  std::vector<uint32_t> expected(25, 0u);
  expected.push_back(kUnsupported);
  EXPECT_EQ(Statuses(), expected);
  // T26 must not replace it, and the lists T1 to T24 must have been given back, which the block
  // count below checks.
  EXPECT_EQ(Texts(Get(selector, attr::SelectorMemberTypes)), std::vector<std::string>{"T25"});
  // Each list given again replaced the one before it.
  EXPECT_EQ(FrameBlocks(), blocks + 2);
}

// A negative count is stored and answered as given, while its size tells how many texts there are:
// -3 stands for three. A count of 0 clears the list.
TEST_F(SelectorAttributesTest, ValueListsKeepTheSignOfTheirCount) {
  ControlHandle* selector = Selector(ClassMemberSelector);
  const int64_t blocks = FrameBlocks();
  const TextList types({"CATALOG", "DATA", "VIEW"});
  EXPECT_EQ(Set(selector, {types.As(attr::SelectorMemberTypes, -3)}), 0);
  ControlAttribute stored = Get(selector, attr::SelectorMemberTypes);
  EXPECT_EQ(stored.valueType, static_cast<uint32_t>(AttrTextList));
  EXPECT_EQ(stored.value, -3);
  EXPECT_EQ(Texts(stored), (std::vector<std::string>{"CATALOG", "DATA", "VIEW"}));
  EXPECT_EQ(Set(selector, {types.As(attr::SelectorMemberTypes, 0)}), 0);
  stored = Get(selector, attr::SelectorMemberTypes);
  EXPECT_EQ(stored.value, 0);
  EXPECT_EQ(stored.pointer, nullptr);
  // Clearing frees the stored copy, so the frame is back to the blocks it had before the first
  // set.
  EXPECT_EQ(FrameBlocks(), blocks);
}

// On an entry selector the types land in the record's names field, and the list given last is the
// one found there. Texts longer than eight characters are cut, so PROGRAM1X becomes PROGRAM1.
TEST_F(SelectorAttributesTest, EntryTypesAndNamesShareOneStore) {
  ControlHandle* member = Selector(ClassMemberSelector);
  ControlHandle* entry = Selector(ClassEntrySelector);
  const TextList longTypes({"PROGRAM1X", "SOURCE"}), names({"A", "B"});
  EXPECT_EQ(Set(entry, {names.As(attr::SelectorMemberTypes), longTypes.As(attr::SelectorEntryTypes)}), 0);
  // The field is wrapped in an attribute so that Texts can read it like an answered list.
  EXPECT_EQ(Texts(AttrArray(0, AttrTextList, Record(entry).names.count, Record(entry).names.items)),
            (std::vector<std::string>{"PROGRAM1", "SOURCE"}));
  EXPECT_EQ(Set(member, {names.As(attr::SelectorNames)}), 0);
  EXPECT_EQ(Texts(Get(member, attr::SelectorNames)), (std::vector<std::string>{"A", "B"}));
}

// Of four texts two are made into items. MYLIBRARY has nine characters where a libref has eight,
// and the last name has 33 where 32 fit; both are left out without an error.
TEST_F(SelectorAttributesTest, CatalogItemsAreMadeOnlyFromNamesThatFit) {
  ControlHandle* selector = Selector(ClassMemberSelector);
  const std::string longName(33, 'n');
  const TextList items({"maps.geo", "MYLIBRARY.GEO", "tools", "WORK." + longName});
  EXPECT_EQ(Set(selector, {items.As(attr::SelectorCatalogItems, -4)}), 0);
  ControlAttribute got = Get(selector, attr::SelectorCatalogItems);
  EXPECT_EQ(got.valueType, AttrCatalogItems);
  // The count is that of the items made, with the sign of the count given: -4 becomes -2.
  ASSERT_EQ(got.value, -2);
  const auto* made = static_cast<const SelectorCatalogItem*>(got.pointer);
  // Librefs are padded with blanks to eight and keep their case. A text without a period gets a
  // blank libref and becomes the name.
  EXPECT_EQ(std::string(made[0].libref, 8), "maps    ");
  EXPECT_EQ(std::string(made[0].name, made[0].nameLength), "geo");
  EXPECT_EQ(std::string(made[1].libref, 8), "        ");
  EXPECT_EQ(std::string(made[1].name, made[1].nameLength), "tools");
}

class SplitTest : public zoltest::HostTest {};

// The host's upper-case table tells the N that ends a name literal.
TEST_F(SplitTest, SplitsAtTheFirstPeriodOutsideALeadingNameLiteral) {
  struct Case {
    std::string text;
    std::vector<std::string> parts;
  };
  // Longer than the 83 characters a part can hold.
  const std::string longer(90, 'x');
  // A doubled quote stays inside its literal, and a literal counts only at the start: in x.'a.b'n
  // the first period splits. A closing period gives an empty second part, which differs from
  // having none. Parts are cut at 83, yet the period after 90 characters is still found, so the
  // search goes on past the cut.
  const Case cases[] = {
      {"lib.mem", {"lib", "mem"}},
      {"'a.b'n.c", {"'a.b'n", "c"}},
      {"'a.b'n", {"'a.b'n"}},
      {"'it''s.x'n.y", {"'it''s.x'n", "y"}},
      {"\"a.b\"N.c", {"\"a.b\"N", "c"}},
      {"abc.", {"abc", ""}},
      {"abc", {"abc"}},
      {"x.'a.b'n", {"x", "'a.b'n"}},
      {longer, {longer.substr(0, 83)}},
      {longer + "." + longer, {longer.substr(0, 83), longer.substr(0, 83)}},
  };
  for (const Case& c : cases) {
    zolzu2::SplitPart first{}, second{};
    // Marks the second part, so that a single-part split can be seen to leave it untouched.
    second.length = -1;
    const int32_t n =
        zolzu2::SplitQualifiedName(c.text.data(), static_cast<int32_t>(c.text.size()), &first, &second);
    std::vector<std::string> parts = {std::string(first.text, first.length)};
    // The second part may be read only when the answer is 2; otherwise its length is still the -1
    // set above.
    if (n == 2) parts.emplace_back(second.text, second.length);
    EXPECT_EQ(parts, c.parts) << c.text;
    if (n == 1) {
      EXPECT_EQ(second.length, -1) << c.text;
    }
  }
}

// What the dialog shows of the changes, on a dialog of host controls.
class ApplyTest : public zoltest::SelectorTest {
 protected:
  // Works on the record as it stands, without the storing step of ControlSetAttributes. Tests that
  // depend on a mode or an option put it into the record themselves.
  Status Apply(ControlHandle* selector, std::vector<ControlAttribute> list) {
    return zolzu2::SelectorApplyAttributes(&Record(selector), list.data(), static_cast<int32_t>(list.size()));
  }
};

// Without the inner list a count cannot be shown and the call fails. The Shown entry before it
// must then have had no effect, so the dialog is not left half changed.
TEST_F(ApplyTest, ACountSetsTheInnerListsLookOrFailsWithoutIt) {
  ControlHandle* selector = Selector(ClassMemberSelector);
  Children children = Dialog(selector);
  EXPECT_EQ(Apply(selector, {AttrInt(attr::SelectorCount, 2)}), 0);
  EXPECT_EQ(children.rows->other[attr::ListLook].value, 2);
  EXPECT_EQ(Apply(selector, {AttrInt(attr::SelectorCount, 1)}), 0);
  EXPECT_EQ(children.rows->other[attr::ListLook].value, 0);

  ControlHandle* bare = Selector(ClassMemberSelector);
  Children without = Dialog(bare, false);
  EXPECT_EQ(Apply(bare, {AttrI16(attr::Shown, 0), AttrInt(attr::SelectorCount, 2)}), StatusFailed);
  EXPECT_TRUE(without.heading->shown);
  EXPECT_TRUE(without.mainList->shown);
}

// The same mode is applied repeatedly, and the label changes only through the record and the
// message texts altered in between.
TEST_F(ApplyTest, TheModeLabelsOkOnlyWhenTheDialogsOwnButtonsAreUsed) {
  ControlHandle* selector = Selector(ClassEntrySelector, {AttrInt(attr::SelectorMode, 2)});
  Children children = Dialog(selector);
  EXPECT_EQ(Apply(selector, {AttrInt(attr::SelectorMode, 2)}), 0);
  EXPECT_EQ(children.ok->text, "Ok");
  Record(selector).ownButtons = 1;
  host().messages().Set(zolzu2::msg::SelectorSaveLabel.set, zolzu2::msg::SelectorSaveLabel.number, "Save As");
  EXPECT_EQ(Apply(selector, {AttrInt(attr::SelectorMode, 2)}), 0);
  EXPECT_EQ(children.ok->text, "Save As");
  // An empty message falls back to the built-in label.
  host().messages().Set(zolzu2::msg::SelectorSaveLabel.set, zolzu2::msg::SelectorSaveLabel.number, "");
  EXPECT_EQ(Apply(selector, {AttrInt(attr::SelectorMode, 2)}), 0);
  EXPECT_EQ(children.ok->text, "Save");
  // A mode other than 2 takes the OK label.
  Record(selector).mode = 7;
  host().messages().Set(zolzu2::msg::SelectorOkLabel.set, zolzu2::msg::SelectorOkLabel.number, "Choose");
  EXPECT_EQ(Apply(selector, {AttrInt(attr::SelectorMode, 7)}), 0);
  EXPECT_EQ(children.ok->text, "Choose");
}

// The save selector is used twice, so its later checks start from the greyed controls the first
// call left.
TEST_F(ApplyTest, ButtonsFollowTheirRules) {
  ControlHandle* selector = Selector(ClassMemberSelector, {AttrInt(attr::SelectorMode, 1)});
  Children children = Dialog(selector);
  // Open mode: Create Catalog shows greyed, and Enabled leaves it as it is.
  EXPECT_EQ(Apply(selector, {AttrI16(attr::Shown, 1)}), 0);
  EXPECT_TRUE(children.createCatalog->shown);
  EXPECT_TRUE(children.createCatalog->greyed);
  EXPECT_EQ(Apply(selector, {AttrI16(attr::Enabled, 1)}), 0);
  EXPECT_TRUE(children.createCatalog->greyed);

  // Save mode with catalog items: Enabled never reaches it either.
  const TextList items({"WORK.TOOLS"});
  ControlHandle* save = Selector(ClassMemberSelector, {AttrInt(attr::SelectorMode, 2), items.As(attr::SelectorCatalogItems)});
  Children saving = Dialog(save);
  EXPECT_EQ(Apply(save, {AttrI16(attr::Enabled, 0)}), 0);
  EXPECT_FALSE(saving.createCatalog->greyed);
  EXPECT_TRUE(saving.createLibrary->greyed);
  EXPECT_TRUE(saving.nameField->greyed);
  EXPECT_FALSE(saving.ok->greyed);  // not the dialog's own: untouched

  // With its own buttons: OK is greyed, not disabled; Cancel shares the common value;
  // Advanced... is never addressed.
  Record(save).ownButtons = 1;
  // Both common values travel in one list, and the buttons must take both.
  EXPECT_EQ(Apply(save, {AttrI16(attr::Enabled, 0), AttrI16(attr::Shown, 0)}), 0);
  EXPECT_TRUE(saving.ok->greyed);
  EXPECT_FALSE(saving.ok->shown);
  EXPECT_TRUE(saving.cancel->greyed);
  EXPECT_FALSE(saving.cancel->shown);
  EXPECT_TRUE(saving.advanced->shown);
  EXPECT_FALSE(saving.advanced->greyed);
}

}  // namespace
