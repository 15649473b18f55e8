/*
 * Takes the four kinds of selector from creation to destruction. Selector() creates a control,
 * whose dialog gives it a size; tests then ask for defaults, call the method table, or send a
 * notification from the dialog to the owner's callback. Several tests count the frame's blocks and
 * the live callbacks before and after, so whatever a selector takes must be given back by cleanup
 * or destruction. Others make creation fail, by a null parent or an exhausted pool, and check what
 * is left.
 */
#include <map>
#include <string>
#include <vector>

#include "module/composite_control.h"
#include "simhost/script/script.h"
#include "tests/selectors/selector_fixture.h"

namespace {

using zolzu2::SelectorControlRecord;
using zolzu2::SelectorDialogRecord;

using zoltest::CallRoutine;
using zoltest::TextList;

class SelectorControlTest : public zoltest::SelectorTest {};

TEST_F(SelectorControlTest, CreateRoutinesWriteTheirKindsDefaults) {
  // The codes in answers are read on top of the common ones; those in unsupported must be marked,
  // since another kind owns them.
  struct Case {
    int32_t cls;
    std::map<int16_t, int64_t> answers;
    std::vector<int16_t> unsupported;
  };
  // The dialog sizes a selector given no size: 62 by 15 character cells.
  const int64_t width = 62 * Display().cellWidth, height = 15 * Display().cellHeight;
  const std::map<int16_t, int64_t> common = {{attr::X, 8},      {attr::Y, 8},         {attr::Width, width},
                                             {attr::Height, height}, {attr::Enabled, 1},   {attr::Shown, 1},
                                             {attr::SelectorCount, 1}, {attr::SelectorMode, 0},
                                             {attr::SelectorOwnButtons, 0}};
  const Case cases[] = {
      {ClassLibrarySelector, {{attr::SelectorCreateLibrary, 1}}, {attr::SelectorAcceptNew, attr::SelectorFileOption}},
      {ClassEntrySelector, {{attr::SelectorCreateLibrary, 1}, {attr::SelectorAcceptNew, 1}}, {attr::SelectorFileOption}},
      {ClassFileSelector, {{attr::SelectorFileOption, 1}}, {attr::SelectorCreateLibrary, attr::SelectorAcceptNew}},
      {ClassMemberSelector, {{attr::SelectorCreateLibrary, 1}, {attr::SelectorAcceptNew, 0}}, {attr::SelectorFileOption}},
  };
  for (const Case& c : cases) {
    ControlHandle* selector = Selector(c.cls);
    ASSERT_NE(selector, nullptr);
    // The handle's word carries the class, which tells the kinds apart without looking into the
    // record.
    EXPECT_EQ(selector->word, static_cast<uint32_t>(c.cls));
    std::map<int16_t, int64_t> expected = common;
    // insert leaves a code already present alone, so a kind's own value for a common code would be
    // ignored here. The two sets must stay disjoint.
    expected.insert(c.answers.begin(), c.answers.end());
    for (auto [code, value] : expected) {
      ControlAttribute a = Get(selector, code);
      EXPECT_EQ(a.status, 0u) << c.cls << " code " << code;
      EXPECT_EQ(a.value, value) << c.cls << " code " << code;
    }
    for (int16_t code : c.unsupported)
      EXPECT_EQ(Get(selector, code).status, static_cast<uint32_t>(StatusAttributeUnsupported)) << c.cls << " " << code;
    const SelectorControlRecord& r = Record(selector);
    // The inverse of SelectorOwnButtons, which is answered as 0 by default.
    EXPECT_EQ(r.noOwnButtons, 1u);
    EXPECT_EQ(r.dialogState, 1u);
    // The layout keeps the cell of the current font.
    EXPECT_EQ(r.cellWidth, static_cast<uint32_t>(host().area<sim::Frames>().font().charWidth));
    ASSERT_NE(r.dialog, nullptr);
    // Control record and dialog record point at each other, so one must not outlive the other.
    EXPECT_EQ(r.dialog->control, &r);
    EXPECT_EQ(static_cast<int32_t>(r.dialog->kind), c.cls);
    EXPECT_EQ(ControlDestroy(selector), 0);
  }
}

// Calls the create routine directly. The heading would need a copy in the pool, so unchanged
// counts show that the parent is checked before anything is kept, or that all of it is given back.
TEST_F(SelectorControlTest, ANullParentMakesNothing) {
  const int64_t blocks = FrameBlocks();
  const int callbacks = host().LiveCallbacks();
  ControlHandle* out = nullptr;
  ControlAttribute list[] = {AttrStr(attr::SelectorHeading, "Pick")};
  EXPECT_EQ(CallRoutine<routine::MemberSelectorCreate>(&out, nullptr, nullptr, uint32_t{ClassMemberSelector}, list, 1,
                                                        nullptr),
            StatusFailed);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(FrameBlocks(), blocks);
  EXPECT_EQ(host().LiveCallbacks(), callbacks);
}

// SetSize and GetSize go through the selector's own attributes; -1 leaves a value as it is.
TEST_F(SelectorControlTest, SizeMethodsGoThroughTheSelectorsAttributes) {
  ControlHandle* selector = Selector(ClassFileSelector);
  // One more than ten cells, because a selector does not take a height of ten cells or less, and
  // the new height would then not show up.
  const int32_t tall = 10 * Display().cellHeight + 1;
  // Reads the four values afresh in the order x, y, width, height, so each step below shows both
  // what changed and what did not.
  auto size = [selector] {
    int32_t x = 0, y = 0, w = 0, h = 0;
    EXPECT_EQ(ControlGetSize(selector, &x, &y, &w, &h), 0);
    return std::vector<int32_t>{x, y, w, h};
  };
  const int32_t wide = 62 * Display().cellWidth;
  // With -1 throughout nothing is set, and the default place and size remain.
  EXPECT_EQ(ControlSetSize(selector, -1, -1, -1, -1), 0);
  EXPECT_EQ(size(), (std::vector<int32_t>{8, 8, wide, 15 * Display().cellHeight}));
  EXPECT_EQ(ControlSetSize(selector, -1, -1, -1, tall), 0);
  EXPECT_EQ(size(), (std::vector<int32_t>{8, 8, wide, tall}));
  // The height set just before must survive a call that only moves the control.
  EXPECT_EQ(ControlSetSize(selector, -1, 40, -1, -1), 0);
  EXPECT_EQ(size(), (std::vector<int32_t>{8, 40, wide, tall}));
  // Null outputs are accepted, so a caller may ask for only some of the values.
  EXPECT_EQ(ControlGetSize(selector, nullptr, nullptr, nullptr, nullptr), 0);
}

// Methods a selector does not offer still have a callable slot that answers StatusNotSupported, so
// a caller can invoke them without testing for null.
TEST_F(SelectorControlTest, TheMethodTableAnswersAsTheSelectorsDo) {
  ControlHandle* selector = Selector(ClassEntrySelector);
  Children children = Dialog(selector);
  EXPECT_EQ(ControlMethods(selector, 9, nullptr, 0), StatusNotSupported);
  EXPECT_EQ(ControlSetFocus(selector), StatusNotSupported);
  // The whole range is called with the signature of DeleteItem; only the answer matters here.
  for (int s = SlotAddItem; s <= SlotSpare17; ++s)
    EXPECT_EQ(InvokeCallback<method::DeleteItem>(selector->methods->slot[s], selector, nullptr), StatusNotSupported);
  // Slots 3 to 5: Shown and Enabled reach the dialog and are kept; slot 5 answers Enabled.
  EXPECT_EQ(ControlSetState(selector, 0), 0);
  EXPECT_FALSE(children.heading->shown);
  EXPECT_EQ(Get(selector, attr::Shown).value, 0);
  // Despite the name, the argument is the Enabled value: 0 greys the children and 1 frees them.
  EXPECT_EQ(ControlSetGreyed(selector, 0), 0);
  EXPECT_TRUE(children.nameField->greyed);
  EXPECT_EQ(ControlGetState(selector), 0);
  EXPECT_EQ(ControlSetGreyed(selector, 1), 0);
  // Shown is still 0 at this point, so the answer 1 can only come from Enabled. The 0 above would
  // not tell the two apart.
  EXPECT_EQ(ControlGetState(selector), 1);
}

Status OwnerSaw(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count);
// What the callback last received. It is global because the callback is a plain function with no
// access to the fixture.
struct Owner {
  ControlHandle* control = nullptr;
  uint32_t kind = 0;
  void* data = nullptr;
  int64_t value = 0;
  int32_t count = 0;
} g_owner;
Status OwnerSaw(ControlHandle* control, ControlEvent* event, ControlAttribute* list, int32_t count) {
  // The first value is read only when the list has an entry, and the whole record is replaced, so
  // nothing remains from an earlier call.
  g_owner = Owner{control, event->kind, event->data, count > 0 ? list[0].value : 0, count};
  // A value different from 0, to show that the owner's answer comes back through the dialog's
  // notification.
  return 7;
}

// The selector stands between dialog and owner. The event goes in with the dialog's notification
// data and must reach the owner with the data given as CallbackData, its kind and list unchanged.
TEST_F(SelectorControlTest, TheDialogsNotificationReachesTheOwnerWithItsData) {
  int token = 0;
  // The address of token serves twice: as the owner's data, and as the key under which the
  // callback is freed at the end.
  CallbackHandle owner = host().MakeHostCallback(&OwnerSaw, &token);
  ControlHandle* selector = Selector(ClassMemberSelector, {AttrPtr(attr::CallbackData, &token)}, owner);
  SelectorDialogRecord& dialog = *Record(selector).dialog;
  // Built as the dialog would send it, with the data stored in the dialog's record; the selector
  // needs that data to find its way to the owner.
  ControlEvent event{8195, 0, dialog.notificationData, 0};
  ControlAttribute ok = AttrInt(0, 1);
  EXPECT_EQ(InvokeCallback<ControlEventCallback>(dialog.notificationCallback, selector, &event, &ok, 1), 7);
  EXPECT_EQ(g_owner.control, selector);
  EXPECT_EQ(g_owner.kind, 8195u);
  EXPECT_EQ(g_owner.data, &token);
  EXPECT_EQ(g_owner.value, 1);
  EXPECT_EQ(g_owner.count, 1);

  // Without an owner callback the notification is answered 0.
  ControlHandle* alone = Selector(ClassLibrarySelector);
  SelectorDialogRecord& second = *Record(alone).dialog;
  ControlEvent cancel{8195, 0, second.notificationData, 0};
  EXPECT_EQ(InvokeCallback<ControlEventCallback>(second.notificationCallback, alone, &cancel, &ok, 1), 0);
  EXPECT_EQ(ControlDestroy(selector), 0);
  EXPECT_EQ(ControlDestroy(alone), 0);
  // Freed last, because the selector holds this callback until it is destroyed.
  host().FreeCallbacksOf(&token);
}

// The kinds take turns, 250 of each, and all get the same attributes, including lists that another
// kind owns. Both the copies that are kept and the entries that are refused must leave no block or
// callback.
TEST_F(SelectorControlTest, AThousandSelectorsLeaveNothingBehind) {
  // The engine filter names no engine: each library dialog says so in a box.
  host().area<sim::Script>().Allow(sim::UnscriptedBox);
  const int64_t blocks = FrameBlocks();
  const int callbacks = host().LiveCallbacks();
  const TextList names({"WORK.CLASS", "WORK.SALES"}), types({"DATA", "VIEW"}), two({"maps.geo", "WORK.TOOLS"});
  const int32_t classes[] = {ClassLibrarySelector, ClassEntrySelector, ClassFileSelector, ClassMemberSelector};
  for (int i = 0; i < 1000; ++i) {
    ControlHandle* selector = Selector(classes[i % 4], {AttrStr(attr::SelectorHeading, "Choose"),
                                                        names.As(attr::SelectorInitialMembers),
                                                        names.As(attr::SelectorInitialLibraries),
                                                        names.As(attr::SelectorInitialEntries),
                                                        names.As(attr::SelectorInitialFiles),
                                                        types.As(attr::SelectorMemberTypes),
                                                        types.As(attr::SelectorEngines),
                                                        types.As(attr::SelectorFileValues),
                                                        two.As(attr::SelectorCatalogItems),
                                                        types.As(attr::SelectorLibraries)});
    ASSERT_NE(selector, nullptr);
    // Stops at the first failure, since the counts after the loop would mean nothing once a
    // selector is left alive.
    ASSERT_EQ(ControlDestroy(selector), 0);
  }
  EXPECT_EQ(FrameBlocks(), blocks);
  EXPECT_EQ(host().LiveCallbacks(), callbacks);
}

// Creation still hands out a control when an attribute cannot be copied. The count before the
// heading is applied, X after it keeps its default 8, and no dialog is built, so users of the
// record must allow for a null dialog.
TEST_F(SelectorControlTest, ACopyThatCannotBeHadLeavesTheControlWithWhatWasApplied) {
  // The handle and the record are had; the heading's copy is not.
  host().pools().FailAfter(frame()->owner->pool, 2);
  ControlHandle* selector = Selector(ClassEntrySelector, {AttrInt(attr::SelectorCount, 3),
                                                          AttrStr(attr::SelectorHeading, "Choose"),
                                                          AttrInt(attr::X, 30)});
  // Lifted before the checks, so that they do not run into the forced failure themselves.
  host().pools().FailAfter(frame()->owner->pool, -1);
  ASSERT_NE(selector, nullptr);
  EXPECT_EQ(Get(selector, attr::SelectorCount).value, 3);
  ControlAttribute heading = AttrQuery(attr::SelectorHeading, AttrTextAlt);
  ControlGetAttributes(selector, &heading, 1);
  EXPECT_EQ(heading.pointer, nullptr);  // left as asked: no heading was set
  EXPECT_EQ(Get(selector, attr::X).value, 8);
  EXPECT_EQ(Record(selector).dialog, nullptr);
}

// Cleanup frees only the lists named by its entries and leaves the control usable: the initial
// members are gone, the member types still answer DATA. Destruction frees the remainder, including
// the heading, without freeing the members twice.
TEST_F(SelectorControlTest, CleanupGivesBackWhatItsListNamesAndDestroyTheRest) {
  const int64_t blocks = FrameBlocks();
  const TextList members({"WORK.CLASS"}), types({"DATA"});
  ControlHandle* selector = Selector(ClassMemberSelector, {members.As(attr::SelectorInitialMembers),
                                                           types.As(attr::SelectorMemberTypes),
                                                           AttrStr(attr::SelectorHeading, "Members")});
  ControlAttribute names = AttrQuery(attr::SelectorInitialMembers);
  EXPECT_EQ(ControlCleanupResources(selector, &names, 1), 0);
  EXPECT_EQ(Get(selector, attr::SelectorInitialMembers).value, 0);
  EXPECT_EQ(zoltest::Texts(Get(selector, attr::SelectorMemberTypes)), std::vector<std::string>{"DATA"});
  // A code that is not the selector's own is passed over.
  ControlAttribute files = AttrQuery(attr::SelectorInitialFiles);
  // Answered 0 and not as an error, unlike a set or a get with such a code.
  EXPECT_EQ(ControlCleanupResources(selector, &files, 1), 0);
  EXPECT_EQ(ControlDestroy(selector), 0);
  EXPECT_EQ(FrameBlocks(), blocks);
}

// Before a choice is made the result attributes are supported but empty: status 0, length 0 and a
// null pointer. A caller must look at the value, not at the status, to learn whether something was
// chosen.
TEST_F(SelectorControlTest, NothingChosenYetIsAnsweredAsNothing) {
  ControlHandle* entry = Selector(ClassEntrySelector);
  ControlAttribute get[] = {AttrQuery(attr::SelectorChosenCount), AttrQuery(attr::SelectorChosenEntries),
                            AttrQuery(attr::SelectorChosenTypes), AttrQuery(attr::SelectorFullName),
                            AttrQuery(attr::SelectorChosenLibrary), AttrQuery(attr::SelectorChosenCatalog)};
  EXPECT_EQ(ControlGetAttributes(entry, get, 6), 0);
  EXPECT_EQ(get[0].value, 0);
  for (int i = 1; i < 6; ++i) {
    EXPECT_EQ(get[i].status, 0u) << i;
    // Entries 1 and 2 are lists, 3 to 5 single texts; the type is filled in even when there is
    // nothing to point at.
    EXPECT_EQ(get[i].valueType, i < 3 ? static_cast<uint32_t>(AttrTextList) : static_cast<uint32_t>(AttrTextAlt)) << i;
    EXPECT_EQ(get[i].value, 0) << i;
    EXPECT_EQ(get[i].pointer, nullptr) << i;
  }
  // The last entry that has a status of its own decides the answer.
  ControlHandle* library = Selector(ClassLibrarySelector);
  ControlAttribute mixed[] = {AttrQuery(attr::SelectorChosenCount), AttrQuery(attr::SelectorChosenLibraries),
                              AttrQuery(attr::SelectorChosenEntries)};
  EXPECT_EQ(ControlGetAttributes(library, mixed, 3), StatusAttributesIgnored);
  EXPECT_EQ(mixed[1].status, 0u);
  EXPECT_EQ(mixed[2].status, static_cast<uint32_t>(StatusAttributeUnsupported));
  // With a count of 0 the entries are not looked at, so the mark left on the third one does not
  // affect the answer.
  EXPECT_EQ(ControlGetAttributes(library, mixed, 0), 0);
}

}  // namespace
