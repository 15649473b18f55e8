/*
 * Builds selector dialogs for libraries, files, members and catalog entries against a simulated
 * host, and checks the children they make, their layout, focus order, type lists and the filters
 * handed to the main list. A test usually sets the display, font, messages or a planned service
 * failure first, because a dialog reads these while it is being built. It then creates a selector,
 * follows its record to the dialog record, and looks up the child handles there among the
 * simulated controls to see what the host holds. Tests that build several dialogs destroy one
 * before creating the next, so that counts, boxes and planned failures belong to a single dialog.
 */
#include <map>
#include <string>
#include <vector>

#include "host/messages.h"
#include "module/dialog_builder.h"
#include "simhost/library/libraries.h"
#include "simhost/script/script.h"
#include "simhost/windows/frames.h"
#include "tests/selectors/selector_fixture.h"

namespace {

using zolzu2::DialogEntry;
using zolzu2::DialogFile;
using zolzu2::DialogLibrary;
using zolzu2::DialogMember;
using zolzu2::SelectorControlRecord;
using zolzu2::SelectorDialogRecord;
using zoltest::TextList;

// The tests use just the address of this function, as a non-null owner hook. The cases that pass
// it expect an Advanced... button, and those without it expect none.
int Hook() { return 0; }

// Shortcuts from a selector handle to its dialog record and to the simulated controls behind the
// child handles. A dialog reference belongs to one selector, so a test that creates another
// selector has to take it again.
class SelectorDialogTest : public zoltest::SelectorTest {
 protected:
  // A null handle gives null without a lookup. Callers that dereference the result directly rely
  // on the child having been made.
  sim::SimControl* Sim(ControlHandle* h) { return h != nullptr ? host().area<sim::Controls>().Find(h) : nullptr; }
  sim::Controls& Controls() { return host().area<sim::Controls>(); }
  sim::Frames& Frames() { return host().area<sim::Frames>(); }
  SelectorDialogRecord& Dialog(ControlHandle* selector) { return *Record(selector).dialog; }
  // A child that was not made reads as "(none)", so a comparison fails with a readable message and
  // no null pointer is followed.
  std::string Text(ControlHandle* h) { return Sim(h) != nullptr ? Sim(h)->text : "(none)"; }
  std::vector<std::string> TypeItems(ControlHandle* selector) {
    return Sim(Dialog(selector).typeList)->items.ToVector();
  }
  // Positions count from one: in a list of six items, 6 means the last.
  int32_t Chosen(ControlHandle* selector) { return Sim(Dialog(selector).typeList)->chosen; }
  // The main list's filter of that code, as the list keeps it.
  std::vector<std::string> ListFilter(ControlHandle* selector, int16_t code) {
    return Controls().BrowseFilter(*Sim(Dialog(selector).mainList), code);
  }
  // The boxes shown, each answered as an unscripted one is.
  std::vector<std::string> Boxes() { return Transcript("box"); }
  // The base set-up runs first, then unscripted boxes are allowed. A test that provokes a message
  // box therefore needs no scripted answer and can read the box back from the transcript.
  void SetUp() override {
    SelectorTest::SetUp();
    host().area<sim::Script>().Allow(sim::UnscriptedBox);
  }
  // The cell height is split into ascent and descent, which add up to the height asked for: 14
  // gives an ascent of 10 and a descent of 4. Call it before creating the selector, since the cell
  // sizes are recorded during layout.
  void FixedFont(int32_t width, int32_t height) {
    FontRecord& f = Frames().font();
    f.charWidth = width;
    f.ascent = height - 4;
    f.descent = 4;
  }
};

// What each kind of dialog is made of, by mode, owner hook, description option and display.
TEST_F(SelectorDialogTest, ChildrenFollowKindModeHookAndDisplay) {
  struct Case {
    int32_t cls;
    int32_t mode;
    bool hook;
    bool description;
    bool fixed;
    std::vector<std::string> tools;  // the tool buttons made: "icon X" or "text X"
    std::string ok;
    bool advanced, browse, descriptionRow;
  };
  // Read together, the rows show the rules. The hook brings Advanced..., the library kind brings
  // Browse, and modes 0, 1 and 2 label the first button Ok, Open and Save. The description row
  // needs both the option and mode 2, which is why the entry kind appears three times: with both,
  // with the option alone and with the mode alone.
  const Case cases[] = {
      {ClassLibrarySelector, 1, false, false, false, {"icon Create Library"}, "Open", false, true, false},
      {ClassFileSelector, 2, true, false, false, {}, "Save", true, false, false},
      {ClassMemberSelector, 0, false, false, false,
       {"icon Go Up a Level", "icon Create Library", "icon Create Catalog", "icon Toggle Details"}, "Ok", false, false,
       false},
      {ClassMemberSelector, 1, false, false, true, {"text Go Up", "text New Lib", "text New Cat", "text Toggle Details"},
       "Open", false, false, false},
      {ClassEntrySelector, 2, false, true, false,
       {"icon Go Up a Level", "icon Create Library", "icon Create Catalog", "icon Toggle Details"}, "Save", false,
       false, true},
      {ClassEntrySelector, 1, false, true, false,
       {"icon Go Up a Level", "icon Create Library", "icon Create Catalog", "icon Toggle Details"}, "Open", false,
       false, false},
      {ClassEntrySelector, 2, false, false, false,
       {"icon Go Up a Level", "icon Create Library", "icon Create Catalog", "icon Toggle Details"}, "Save", false,
       false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cls) + " mode " + std::to_string(c.mode) + (c.fixed ? " fixed" : ""));
    // The flag has to be set before the selector is created, because it decides whether the tool
    // buttons are made as icons or as texts. It is cleared again at the end of the pass so that
    // the next case starts from the normal display.
    if (c.fixed) Frames().display().flags |= DisplayFixedSize;
    std::vector<ControlAttribute> list = {AttrInt(attr::SelectorMode, c.mode),
                                          AttrI16(attr::SelectorDescriptionOption, c.description ? 1 : 0)};
    if (c.hook) list.push_back(AttrPtr(attr::SelectorOwnerHook, reinterpret_cast<void*>(&Hook)));
    ControlHandle* selector = Selector(c.cls, list);
    ASSERT_NE(selector, nullptr);
    const SelectorDialogRecord& d = Dialog(selector);
    std::vector<std::string> tools;
    // Every tool button has two possible handles, one for its icon form and one for its text form.
    // A tool made in both forms would add two entries to the list, and one made in neither would
    // add none, so the comparison catches both mistakes as well as a wrong label.
    const std::pair<ControlHandle*, ControlHandle*> forms[] = {{d.goUp, d.goUpText},
                                                               {d.createLibrary, d.createLibraryText},
                                                               {d.createCatalog, d.createCatalogText},
                                                               {d.toggleDetails, d.toggleDetailsText}};
    for (auto [icon, text] : forms) {
      // An icon button carries its name in the second text, while a text button carries it in the
      // first, so the two forms are read from different fields.
      if (icon != nullptr) tools.push_back("icon " + Sim(icon)->text2);
      if (text != nullptr) tools.push_back("text " + Text(text));
    }
    EXPECT_EQ(tools, c.tools);
    EXPECT_EQ(Text(d.ok), c.ok);
    EXPECT_EQ(Text(d.cancel), "Cancel");
    EXPECT_EQ(d.advanced != nullptr, c.advanced);
    EXPECT_EQ(d.browse != nullptr, c.browse);
    EXPECT_EQ(d.descriptionField != nullptr && d.descriptionLabel != nullptr, c.descriptionRow);
    ASSERT_NE(d.mainList, nullptr);
    EXPECT_EQ(Sim(d.mainList)->cls, ClassBrowseList);
    // The list starts at the top place of its kind: files begin at the shortcuts, the other kinds
    // at the libraries.
    EXPECT_EQ(Controls().BrowsePlaceName(*Sim(d.mainList)), c.cls == ClassFileSelector ? "File Shortcuts" : "Libraries");
    // Without Advanced... the column's buttons are left to the host's width.
    if (!c.advanced) {
      EXPECT_EQ(Sim(d.ok)->width, 0);
    }
    // A start without initial names ends built, and the selector has a size.
    EXPECT_EQ(Record(selector).dialogBuilt, 1u);
    int32_t x = 0, y = 0, w = 0, h = 0;
    ControlGetSize(selector, &x, &y, &w, &h);
    EXPECT_GT(w, 0);
    EXPECT_GT(h, 0);
    EXPECT_EQ(ControlDestroy(selector), 0);
    Frames().display().flags &= ~DisplayFixedSize;
  }
}

// Covers the two steps of the fallback. A failed icon costs just that icon and construction goes
// on, but when the text button that replaces it fails too, the whole construction ends.
TEST_F(SelectorDialogTest, AFailedIconGivesTheTextFormAndAFailedTextButtonFails) {
  // The selector is the first control made, its heading the second, Go Up's icon the third.
  host().FailService<host::svc::HostCreateControl>(3);
  ControlHandle* selector = Selector(ClassMemberSelector);
  SelectorDialogRecord& d = Dialog(selector);
  EXPECT_EQ(d.goUp, nullptr);
  EXPECT_EQ(Text(d.goUpText), "Go Up");
  EXPECT_NE(d.createLibrary, nullptr);
  EXPECT_NE(d.nameField, nullptr);
  ControlDestroy(selector);

  // The numbers count creations from this point on, not from the start of the test, so the first
  // selector's controls do not matter. Number 3 is again Go Up's icon, and number 4 is now the
  // text form tried in its place.
  host().FailService<host::svc::HostCreateControl>(3);
  host().FailService<host::svc::HostCreateControl>(4);
  selector = Selector(ClassMemberSelector);
  SelectorDialogRecord& failed = Dialog(selector);
  EXPECT_EQ(failed.goUp, nullptr);
  EXPECT_EQ(failed.goUpText, nullptr);
  EXPECT_EQ(failed.mainList, nullptr);  // construction stopped there
  // The selector handle and its dialog record still exist after a failed construction. The zero
  // flag is what tells a half-made dialog from a finished one, and the selector must still be
  // destroyed.
  EXPECT_EQ(Record(selector).dialogBuilt, 0u);
  ControlDestroy(selector);
}

TEST_F(SelectorDialogTest, AFileDialogWithoutItsTopPlaceFails) {
  // The top place's name cannot be had: no place is found by it.
  host().FailService<host::svc::HostMessageText>(1);
  ControlHandle* selector = Selector(ClassFileSelector);
  SelectorDialogRecord& d = Dialog(selector);
  // The main list is made before the top place is looked up and the name field after it. A list
  // without a name field therefore shows that construction stopped at the lookup.
  EXPECT_NE(d.mainList, nullptr);
  EXPECT_EQ(d.nameField, nullptr);
  EXPECT_EQ(Record(selector).dialogBuilt, 0u);
  ControlDestroy(selector);
}

// Taking the dialog down leaves the window's other controls and gives back what it made.
TEST_F(SelectorDialogTest, DestroyTakesDownOnlyTheDialog) {
  ControlHandle* other = nullptr;
  ControlAttribute label = AttrStr(attr::Text, "Beside");
  // This control shares the window with the dialog but is not part of it. It is created before the
  // counts below are taken, so the counts cover everything that must survive.
  HostCreateControl(&other, window(), window(), ClassText, &label, 1, nullptr);
  // Both counts are taken just before the selector exists. Equal counts after its destruction show
  // that the dialog released every callback and frame block it had acquired.
  const int callbacks = host().LiveCallbacks();
  const int64_t blocks = FrameBlocks();
  ControlHandle* selector = Selector(ClassEntrySelector, {AttrI16(attr::SelectorOwnButtons, 1)});
  // These two checks prove that the dialog really attached itself to the frame. Without them, the
  // zero handlers and the null queue after destruction could also mean that nothing had ever been
  // attached.
  EXPECT_EQ(Frames().Handlers(), 1);
  EXPECT_EQ(frame()->queueFlag, 1);
  ASSERT_EQ(ControlDestroy(selector), 0);
  EXPECT_EQ(Frames().Handlers(), 0);
  EXPECT_EQ(frame()->eventQueue, nullptr);
  EXPECT_EQ(host().LiveCallbacks(), callbacks);
  EXPECT_EQ(FrameBlocks(), blocks);
  std::vector<sim::SimControl*> left = Controls().In(*Frames().Live(frame(), "test"));
  // The size is asserted before the first element is read, because an empty result would make the
  // index invalid.
  ASSERT_EQ(left.size(), 1u);
  EXPECT_EQ(left[0]->text, "Beside");
}

TEST_F(SelectorDialogTest, LayoutBandsWithAFixedFont) {
  FixedFont(7, 14);
  struct Case {
    int32_t cls;
    bool ownButtons;
  };
  // The four cases vary the kind and whether the dialog has its own OK and Cancel column, since
  // that column decides where the main list ends on the right.
  for (const Case& c : {Case{ClassMemberSelector, true}, Case{ClassMemberSelector, false}, Case{ClassLibrarySelector, true},
                        Case{ClassFileSelector, false}}) {
    SCOPED_TRACE(std::to_string(c.cls) + (c.ownButtons ? " with buttons" : ""));
    ControlHandle* selector = Selector(c.cls, {AttrInt(attr::X, 20), AttrInt(attr::Y, 30),
                                               AttrI16(attr::SelectorOwnButtons, c.ownButtons ? 1 : 0)});
    const SelectorControlRecord& r = Record(selector);
    const SelectorDialogRecord& d = Dialog(selector);
    EXPECT_EQ(r.cellWidth, 7u);
    EXPECT_EQ(r.cellHeight, 14u);
    const zolzu2::ControlBox list = zolzu2::BoxOf(d.mainList);
    // The list's height is a whole number of 14-pixel rows plus 7 pixels, so no row is cut off. A
    // height of 147, for example, leaves 140, which is ten rows.
    EXPECT_EQ((list.height - 7) % 14, 0);
    EXPECT_EQ(list.x, 20);
    if (c.ownButtons) {
      EXPECT_LT(list.x + list.width, zolzu2::BoxOf(d.ok).x);
    } else {
      // Without a button column the list runs to the selector's right edge, which is its left edge
      // of 20 plus its recorded width.
      EXPECT_EQ(list.x + list.width, 20 + r.width);
    }
    // The name field sits above the type list, the list above both.
    EXPECT_LT(zolzu2::Top(d.nameField), zolzu2::Top(d.typeList));
    EXPECT_LE(list.y + list.height, zolzu2::Top(d.nameField));
    // The heading ends where the tool buttons begin.
    EXPECT_EQ(zolzu2::BoxOf(d.heading).x + zolzu2::BoxOf(d.heading).width, d.headingLimit);
    ControlDestroy(selector);
  }
}

TEST_F(SelectorDialogTest, ANarrowDialogGrowsByItsShortfallExceptOnTheFixedSizeDisplay) {
  FixedFont(7, 14);
  // Seventy characters against a selector 16 cells wide: the heading alone is more than four times
  // too long, so the dialog is sure to fall short whatever the button widths are.
  const std::string heading(70, 'H');
  // The growing case runs first and the fixed-size one second, so the display flag needs clearing
  // just once, after the loop.
  for (bool fixed : {false, true}) {
    if (fixed) Frames().display().flags |= DisplayFixedSize;
    const int32_t width = 16 * Display().cellWidth;
    ControlHandle* selector = Selector(ClassMemberSelector, {AttrInt(attr::Width, width), AttrI16(attr::SelectorOwnButtons, 1),
                                                             AttrStr(attr::SelectorHeading, heading.c_str())});
    const SelectorDialogRecord& d = Dialog(selector);
    if (fixed) {
      // On the fixed-size display the requested width is kept even though the heading does not
      // fit.
      EXPECT_EQ(Record(selector).width, width);
    } else {
      // The sizes the layout read: the heading as the host sizes its text, Go Up, the column.
      const int32_t hw = static_cast<int32_t>(heading.size()) * Display().cellWidth;
      const int32_t up = zolzu2::BoxOf(d.goUp).width, bw = zolzu2::BoxOf(d.ok).width;
      // The space needed is the left edge, the heading, four tool buttons as wide as Go Up, the
      // button column and two margins of 10.
      const int32_t x0 = 8, needed = x0 + hw + 10 + 4 * up + bw + 10;
      // The shortfall is measured from the selector's right edge, and 13 more pixels are added on
      // top. The left edge and the starting width cancel out, so the result equals hw + 4 * up +
      // bw + 33 however narrow the dialog was to begin with.
      EXPECT_EQ(Record(selector).width, width + (needed - (x0 + width)) + 13);
    }
    ControlDestroy(selector);
  }
  Frames().display().flags &= ~DisplayFixedSize;
}

TEST_F(SelectorDialogTest, AFontWithoutCellsLaysOutWithTheDisplays) {
  // The helper always gives a descent of 4, so a height of 4 yields an ascent of 0. The two lines
  // that follow clear both parts, which leaves the font with neither width nor height.
  FixedFont(0, 4);
  Frames().font().ascent = 0;
  Frames().font().descent = 0;
  ControlHandle* selector = Selector(ClassMemberSelector);
  // The record keeps the font's zeros. The display's cell is a fallback for the layout, as the row
  // check below shows, and is not written back into the record.
  EXPECT_EQ(Record(selector).cellWidth, 0u);
  EXPECT_EQ(Record(selector).cellHeight, 0u);
  const zolzu2::ControlBox list = zolzu2::BoxOf(Dialog(selector).mainList);
  EXPECT_EQ((list.height - 7) % Display().cellHeight, 0);
  ControlDestroy(selector);
  // Neither the font nor the display has a cell: the layout still ends.
  const int32_t cw = Display().cellWidth, ch = Display().cellHeight;
  Frames().display().cellWidth = Frames().display().cellHeight = 0;
  // Width and height are given outright, so the dialog's size does not have to be worked out from
  // cells that are zero.
  selector = Selector(ClassMemberSelector, {AttrInt(attr::Width, 400), AttrInt(attr::Height, 300)});
  EXPECT_NE(Dialog(selector).mainList, nullptr);
  ControlDestroy(selector);
  Frames().display().cellWidth = cw;
  Frames().display().cellHeight = ch;
}

// The top band read from the OK/Cancel column leftwards: the gap before each tool button
// is a cell after the column, 3 pixels after an icon button, doubled after a text form;
// on the fixed-size display one cell, doubled after a text form, and Toggle Details is
// not placed.  The column's buttons share one width and stack 10 pixels apart.
TEST_F(SelectorDialogTest, TheTopBandAndTheColumnKeepTheirGaps) {
  FixedFont(7, 14);
  struct Case {
    const char* what;
    bool textForms, fixed;
    std::vector<int32_t> gaps;  // column to Toggle Details (or Go Up), ..., Create Library to the heading's end
  };
  // With a 7-pixel cell, the first gap is 7 in all three cases. Icons then stand 3 apart and text
  // forms 6. On the fixed-size display the buttons are text forms, so the one-cell gap doubles to
  // 14. That case has four gaps and not five, because one tool fewer is placed.
  const Case cases[] = {
      {"icons", false, false, {7, 3, 3, 3, 3}},
      {"text forms", true, false, {7, 6, 6, 6, 3}},
      {"fixed-size display", false, true, {7, 14, 14, 7}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.fixed) Frames().display().flags |= DisplayFixedSize;
    // The selector is the first control made and its heading the second; then each tool
    // button's icon form, followed by its text form where the icon failed.
    if (c.textForms)
      for (int n : {3, 5, 7, 9}) host().FailService<host::svc::HostCreateControl>(n);
    // The hook is passed to obtain the Advanced... button, so that the column has three buttons
    // whose stacking can be measured.
    ControlHandle* selector =
        Selector(ClassMemberSelector, {AttrI16(attr::SelectorOwnButtons, 1),
                                       AttrPtr(attr::SelectorOwnerHook, reinterpret_cast<void*>(&Hook))});
    const SelectorDialogRecord& d = Dialog(selector);
    // Picks whichever form was made, so the same measurements serve icons and texts.
    auto either = [](ControlHandle* icon, ControlHandle* text) { return icon != nullptr ? icon : text; };
    std::vector<ControlHandle*> tools = {either(d.toggleDetails, d.toggleDetailsText), either(d.goUp, d.goUpText),
                                         either(d.createCatalog, d.createCatalogText),
                                         either(d.createLibrary, d.createLibraryText)};
    // Toggle Details has no position on this display, so measuring it would give a meaningless
    // gap. It stands first in the list because the walk goes from right to left.
    if (c.fixed) tools.erase(tools.begin());
    const zolzu2::ControlBox ok = zolzu2::BoxOf(d.ok), cancel = zolzu2::BoxOf(d.cancel),
                             advanced = zolzu2::BoxOf(d.advanced);
    // The column's right edge lies 10 pixels inside the selector's right edge.
    EXPECT_EQ(ok.x, static_cast<int32_t>(Record(selector).x) + Record(selector).width - ok.width - 10);
    std::vector<int32_t> gaps;
    int32_t left = ok.x;
    for (ControlHandle* tool : tools) {
      const zolzu2::ControlBox b = zolzu2::BoxOf(tool);
      // Each gap runs from the tool's right edge to the left edge of what stands to its right.
      // With OK at 400 and a tool at 370 that is 23 wide, the gap is 400 - 393 = 7, and 370
      // becomes the edge for the next tool.
      gaps.push_back(left - (b.x + b.width));
      left = b.x;
    }
    gaps.push_back(left - d.headingLimit);
    EXPECT_EQ(gaps, c.gaps);
    for (const zolzu2::ControlBox& b : {cancel, advanced}) {
      EXPECT_EQ(b.x, ok.x);
      EXPECT_EQ(b.width, ok.width);
    }
    EXPECT_EQ(cancel.y, ok.y + ok.height + 10);
    EXPECT_EQ(advanced.y, cancel.y + cancel.height + 10);
    ControlDestroy(selector);
    Frames().display().flags &= ~DisplayFixedSize;
  }
}

// The main list's name column: 25 cells, or 30 percent of the list when that is more.
TEST_F(SelectorDialogTest, TheNameColumnTakesTwentyFiveCellsOrThirtyPercent) {
  FixedFont(7, 14);
  // Twenty-five cells of 7 pixels are 175. At a width of 300, thirty percent is 90, so the cells
  // win; at 1000 it is 300, so the percentage wins. No own buttons are asked for, which lets the
  // list take the selector's full width and makes these numbers hold.
  for (const auto& [width, column] : {std::pair{300, 175}, std::pair{1000, 300}}) {
    ControlHandle* selector = Selector(ClassMemberSelector, {AttrInt(attr::Width, width)});
    ControlHandle* inner = zolzu2::SelectorChildOf(Dialog(selector).mainList, attr::BrowseInnerList);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(Sim(inner)->columns.at(0).width, column) << width;
    ControlDestroy(selector);
  }
}

// The focus ring holds the fields, the column's buttons when the dialog has its own, the
// main list itself for libraries and files, then the list's tree of places and its rows.
TEST_F(SelectorDialogTest, TheFocusRingByKindAndButtons) {
  struct Case {
    const char* what;
    int32_t cls;
    std::vector<ControlAttribute> attributes;
    std::vector<std::string> ring;
  };
  const Case cases[] = {
      {"member, own buttons and a hook", ClassMemberSelector,
       {AttrI16(attr::SelectorOwnButtons, 1), AttrPtr(attr::SelectorOwnerHook, reinterpret_cast<void*>(&Hook))},
       {"name", "type", "ok", "cancel", "advanced", "places", "rows"}},
      {"library, own buttons and a hook", ClassLibrarySelector,
       {AttrI16(attr::SelectorOwnButtons, 1), AttrPtr(attr::SelectorOwnerHook, reinterpret_cast<void*>(&Hook))},
       {"name", "type", "ok", "cancel", "browse", "advanced", "list", "places", "rows"}},
      {"entry saved with a description, no buttons of its own", ClassEntrySelector,
       {AttrInt(attr::SelectorMode, 2), AttrI16(attr::SelectorDescriptionOption, 1)},
       {"name", "description", "type", "places", "rows"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ControlHandle* selector = Selector(c.cls, c.attributes);
    const SelectorDialogRecord& d = Dialog(selector);
    // Turns the handles in the ring into names, so a mismatch prints readably. Children that were
    // not made share the null key, where the first name listed stays.
    const std::map<ControlHandle*, std::string> names = {
        {d.nameField, "name"},
        {d.descriptionField, "description"},
        {d.typeList, "type"},
        {d.ok, "ok"},
        {d.cancel, "cancel"},
        {d.advanced, "advanced"},
        {d.browse, "browse"},
        {d.mainList, "list"},
        {zolzu2::SelectorChildOf(d.mainList, attr::BrowsePlaces), "places"},
        {zolzu2::SelectorChildOf(d.mainList, attr::BrowseInnerList), "rows"}};
    std::vector<std::string> ring;
    for (int32_t i = 0; i < d.focusRingCount; ++i) {
      const auto it = names.find(d.focusRing[i]);
      // A handle outside the map shows as "?", so an unexpected control in the ring fails the
      // comparison instead of being skipped.
      ring.push_back(it != names.end() ? it->second : "?");
    }
    EXPECT_EQ(ring, c.ring);
    ControlDestroy(selector);
  }
}

TEST_F(SelectorDialogTest, FocusEventsMoveAlongTheRing) {
  ControlHandle* selector = Selector(ClassMemberSelector);
  const SelectorDialogRecord& d = Dialog(selector);
  sim::SimWindow* w = Frames().LiveWindow(window(), "test");
  // A newly built dialog puts the focus on the name field, the first in the ring, which is the
  // starting point for both moves.
  EXPECT_EQ(w->focus, Sim(d.nameField));
  sim::SimFrame& f = *Frames().Live(frame(), "test");
  EXPECT_TRUE(Frames().DispatchToHandlers(f, FrameEventFocusNext));
  // The type list follows the name field directly, because a member dialog has no description
  // field.
  EXPECT_EQ(w->focus, Sim(d.typeList));
  Frames().DispatchToHandlers(f, FrameEventFocusPrevious);
  EXPECT_EQ(w->focus, Sim(d.nameField));
  ControlDestroy(selector);
}

// ---- the type lists ----

TEST_F(SelectorDialogTest, MemberTypesFollowTheFilterAndTheMode) {
  const std::vector<std::string> all = {"Data table (DATA)", "Data view (VIEW)", "Catalog (CATALOG)",
                                        "Multidimensional database (MDDB)", "Item store (ITEMSTOR)"};
  struct Case {
    const char* what;
    int32_t mode;
    std::vector<std::string> filter;
    int32_t count;
    std::vector<std::string> items;
    int32_t chosen;
    std::vector<std::string> listFilter;
  };
  std::vector<std::string> withAll = all;
  withAll.push_back("All available types");
  std::vector<std::string> butCatalog = all;
  // Index 2 is the catalog type. The list without it has no "All available types" item either, as
  // it is copied from the plain five.
  butCatalog.erase(butCatalog.begin() + 2);
  // A positive count keeps the named types and a negative one leaves them out. Items stay in table
  // order whatever the filter's order, but the filter's first name is the one chosen: VIEW, DATA
  // lists Data table first and selects item 2. Of the last two cases, three items are exactly half
  // of 6, so DATA is chosen, while four are more than half, so the All item is. When All is
  // chosen, the main list gets an empty filter.
  const Case cases[] = {
      {"no filter", 1, {}, 0, withAll, 6, {}},
      {"save", 2, {}, 0, all, 1, {"DATA"}},
      {"leave out CATALOG", 1, {"CATALOG"}, -1, butCatalog, 1, {"DATA"}},
      {"keep two", 1, {"VIEW", "DATA"}, 2, {"Data table (DATA)", "Data view (VIEW)"}, 2, {"VIEW"}},
      // "All" asked for is chosen first only when the items, with it, are more than half
      // the table's count, 6.
      {"three items and All", 1, {"DATA", "VIEW", "All"}, 3,
       {"Data table (DATA)", "Data view (VIEW)", "All available types"}, 1, {"DATA"}},
      {"four items and All", 1, {"DATA", "VIEW", "CATALOG", "All"}, 4,
       {"Data table (DATA)", "Data view (VIEW)", "Catalog (CATALOG)", "All available types"}, 4, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const TextList filter(c.filter);
    ControlHandle* selector =
        Selector(ClassMemberSelector, {AttrInt(attr::SelectorMode, c.mode), filter.As(attr::SelectorMemberTypes, c.count)});
    EXPECT_EQ(TypeItems(selector), c.items);
    EXPECT_EQ(Chosen(selector), c.chosen);
    EXPECT_EQ(ListFilter(selector, attr::SelectorMemberTypes), c.listFilter);
    ControlDestroy(selector);
  }
  // Every filter above matches at least one known type, so no box may appear.
  EXPECT_TRUE(Boxes().empty());
}

TEST_F(SelectorDialogTest, AnUnmatchedFilterIsDroppedOnceWithABox) {
  const TextList filter({"NOSUCH"});
  struct Case {
    int32_t cls;
    int16_t code;
    std::string box;
    size_t items;
  };
  const Case cases[] = {
      {ClassMemberSelector, attr::SelectorMemberTypes,
       "\"No Types\" stop OK: \"None of the types asked for is known: every type is listed.\"", 6},
      {ClassLibrarySelector, attr::SelectorEngines,
       "\"No Engines\" stop OK: \"None of the engines asked for is known: every engine is listed.\"", 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cls);
    // The transcript would otherwise still hold the boxes of the previous case, and the count
    // below would be wrong.
    host().ClearTranscript();
    ControlHandle* selector = Selector(c.cls, {filter.As(c.code)});
    ASSERT_EQ(Boxes().size(), 2u);  // shown, and answered
    EXPECT_EQ(Boxes()[0], c.box);
    // The full list is back after the box: five types or four engines, plus the item for all of
    // them.
    EXPECT_EQ(TypeItems(selector).size(), c.items);
    // The unmatched filter is also removed from the selector's record, so a later rebuild of the
    // list would not meet it again. One sum serves both kinds, since a case sets just one of the
    // two filters.
    EXPECT_EQ(Record(selector).memberTypes.count + Record(selector).engines.count, 0);
    ControlDestroy(selector);
  }
}

// The table itself empty: the lists are built again once, and stay empty.
TEST_F(SelectorDialogTest, AnEmptyTypeTableShowsOneBoxAndAnEmptyList) {
  host().messages().Set(zolzu2::msg::MemberTypeSet, 1, "1");
  // DATA is normally a known type, but nothing can match in an empty table. The box appears, the
  // filter is dropped and the second build is empty as well, which must not lead to a third.
  const TextList filter({"DATA"});
  ControlHandle* selector = Selector(ClassMemberSelector, {AttrInt(attr::SelectorMode, 2), filter.As(attr::SelectorMemberTypes)});
  EXPECT_EQ(Boxes().size(), 2u);  // one box, shown and answered
  EXPECT_TRUE(TypeItems(selector).empty());
  ControlDestroy(selector);
}

TEST_F(SelectorDialogTest, EntryTypesReadTheirDescriptionsAfterTheSlash) {
  // The name before the slash loses its padding and goes into brackets after the description,
  // giving "Source program (SOURCE)". The filter handed to the main list is the bare name.
  host().messages().Set(64, 2, "SOURCE   / Source program");
  ControlHandle* selector = Selector(ClassEntrySelector, {AttrInt(attr::SelectorMode, 2)});
  const std::vector<std::string> items = TypeItems(selector);
  ASSERT_FALSE(items.empty());
  EXPECT_NE(items[0].find("Source program (SOURCE)"), std::string::npos);
  EXPECT_EQ(ListFilter(selector, attr::SelectorEntryTypes), std::vector<std::string>{"SOURCE"});
  ControlDestroy(selector);
}

TEST_F(SelectorDialogTest, EnginesAndTheirChoice) {
  ControlHandle* selector = Selector(ClassLibrarySelector);
  // The item for all engines comes first here, whereas in the member types it comes last. Choosing
  // position 3 below therefore selects PLAIN.
  const std::vector<std::string> engines = {"All available engines", "BASE", "PLAIN", "RELAY", "MARKUP"};
  EXPECT_EQ(TypeItems(selector), engines);
  EXPECT_EQ(ListFilter(selector, attr::SelectorEngines), std::vector<std::string>{});
  sim::SimControl* type = Sim(Dialog(selector).typeList);
  ASSERT_TRUE(Controls().Select(*type, {3}));
  // Engine names reach the list padded with blanks to eight characters, unlike the member and
  // entry types, which are passed without padding.
  EXPECT_EQ(ListFilter(selector, attr::SelectorEngines), std::vector<std::string>{"PLAIN   "});
  ASSERT_TRUE(Controls().Select(*type, {1}));
  EXPECT_EQ(ListFilter(selector, attr::SelectorEngines), std::vector<std::string>{});
  ControlDestroy(selector);

  const TextList filter({"RELAY", "NOSUCH"});
  // For engines, the negative count still keeps the names given, unlike the member types, where -1
  // leaves them out. The unknown name is ignored without a complaint because RELAY matches, and
  // the item for all engines is not offered.
  selector = Selector(ClassLibrarySelector, {filter.As(attr::SelectorEngines, -2)});
  EXPECT_EQ(TypeItems(selector), std::vector<std::string>{"RELAY"});
  EXPECT_EQ(ListFilter(selector, attr::SelectorEngines), std::vector<std::string>{"RELAY   "});
  ControlDestroy(selector);
}

TEST_F(SelectorDialogTest, FileTypesComeFromTheHelpCatalog) {
  ControlHandle* selector = Selector(ClassFileSelector);
  const std::vector<std::string> types = {"All available types", "CSV", "JSON", "LOG", "TXT", "ZOL"};
  EXPECT_EQ(TypeItems(selector), types);
  EXPECT_EQ(Chosen(selector), 1);
  ControlDestroy(selector);

  // When the first member lookup fails, the type list is still made but stays empty, without even
  // the item for all types.
  host().FailService<host::svc::HostMemberLookup>(1);
  selector = Selector(ClassFileSelector);
  EXPECT_TRUE(TypeItems(selector).empty());
  ControlDestroy(selector);
}

// Sets just the name and the type; the other fields keep their defaults.
sim::Member MemberOf(const char* name, const char* type) {
  sim::Member m;
  m.name = name;
  m.type = type;
  return m;
}

// Choosing a type lists the members of that type only.
TEST_F(SelectorDialogTest, ChoosingATypeFiltersTheList) {
  auto& libraries = host().area<sim::Libraries>();
  sim::Library& work = libraries.Assign("TYPED");
  libraries.PutMember(work, MemberOf("SALES", "DATA"));
  libraries.PutMember(work, MemberOf("SALESV", "VIEW"));
  ControlHandle* selector = Selector(ClassMemberSelector, {AttrInt(attr::SelectorMode, 1)});
  const SelectorDialogRecord& d = Dialog(selector);
  sim::SimControl* list = Sim(d.mainList);
  // The place is reached in two steps, first the top place with a null parent, then the library
  // with that result as its parent. The last attribute of the array receives the place found,
  // which is why element 4 is read afterwards.
  ControlAttribute find[] = {AttrPtr(0, nullptr), AttrStr(0, "Libraries"), AttrInt(0, 2), AttrPtr(0, nullptr),
                             AttrQuery(0, AttrPointer)};
  ASSERT_EQ(ControlMethods(d.mainList, BrowseFindPlace, find, 5), 0);
  ControlAttribute library[] = {AttrPtr(0, AttrValuePointer(find[4])), AttrStr(0, "TYPED"), AttrInt(0, 2),
                                AttrPtr(0, nullptr), AttrQuery(0, AttrPointer)};
  ASSERT_EQ(ControlMethods(d.mainList, BrowseFindPlace, library, 5), 0);
  ControlAttribute current = AttrPtr(attr::BrowsePlace, AttrValuePointer(library[4]));
  ControlMethods(d.mainList, BrowseMakeCurrent, &current, 1);
  ControlAttribute inner = AttrQuery(attr::BrowseInnerList, AttrPointer);
  ControlGetAttributes(d.mainList, &inner, 1);
  sim::SimControl* innerList = Sim(static_cast<ControlHandle*>(AttrValuePointer(inner)));
  ASSERT_NE(innerList, nullptr);
  // Both members are listed at first, because mode 1 starts with all types chosen. This makes the
  // single row after the choice a result of the type filter.
  EXPECT_EQ(innerList->rows.size(), 2u);
  ASSERT_TRUE(Controls().Select(*Sim(d.typeList), {1}));  // Data table (DATA)
  ASSERT_EQ(innerList->rows.size(), 1u);
  EXPECT_EQ(innerList->rows[0].cells[0], "SALES");
  // Filtering by type must leave the current place as it was.
  EXPECT_EQ(Controls().BrowsePlaceName(*list), "Libraries > TYPED");
  ControlDestroy(selector);
}

// The browsing list's tree of places, its description of a place, its rows' find and the
// looks it hands on to its rows.
TEST_F(SelectorDialogTest, TheBrowsingListWalksItsPlacesAndFindsRows) {
  sim::Library& lib = host().area<sim::Libraries>().Assign("TREES");
  for (const char* name : {"OAK", "ASH", "ELM", "OAKS"})
    host().area<sim::Libraries>().PutMember(lib, MemberOf(name, "DATA"));
  host().area<sim::Libraries>().PutMember(lib, MemberOf("FOREST", "CATALOG"));
  // A selection count above one is given so that the check on the rows' look further down can see
  // a list that allows several choices.
  ControlHandle* selector = Selector(ClassMemberSelector, {AttrInt(attr::SelectorCount, 3)});
  const SelectorDialogRecord& d = Dialog(selector);
  auto handleOf = [&](int16_t code) {
    ControlAttribute a = AttrQuery(code, AttrPointer);
    ControlGetAttributes(d.mainList, &a, 1);
    return static_cast<ControlHandle*>(AttrValuePointer(a));
  };
  ControlHandle* tree = handleOf(attr::BrowsePlaces);
  ControlHandle* inner = handleOf(attr::BrowseInnerList);
  // The call itself succeeds even when no place has that name; a null result is the sign that
  // nothing was found.
  auto find = [&](int32_t message, void* parent, const char* name) {
    ControlAttribute f[] = {AttrPtr(0, parent), AttrStr(0, name), AttrInt(0, 2), AttrPtr(0, nullptr),
                            AttrQuery(0, AttrPointer)};
    EXPECT_EQ(ControlMethods(tree, message, f, 5), 0);
    return AttrValuePointer(f[4]);
  };
  auto current = [&] {
    ControlAttribute a = AttrQuery(attr::BrowsePlace, AttrPointer);
    ControlGetAttributes(tree, &a, 1);
    return AttrValuePointer(a);
  };
  // Asking for the current place takes just the query, while describing a place takes the place
  // and the query. Passing m + 1 with a count of one skips the place, and in both forms the answer
  // lands in m[1].
  auto info = [&](int32_t message, void* place) {
    ControlAttribute m[] = {AttrPtr(attr::BrowsePlace, place), AttrQuery(0, AttrPointer)};
    EXPECT_EQ(ControlMethods(d.mainList, message, message == BrowseCurrentPlace ? m + 1 : m,
                             message == BrowseCurrentPlace ? 1 : 2),
              0);
    return static_cast<const BrowsePlaceInfo*>(AttrValuePointer(m[1]));
  };

  // The name is given in lower case on purpose, since places are found whatever their case. A null
  // parent means the search starts at the top.
  void* root = find(BrowseFindPlace, nullptr, "libraries");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(current(), root);
  EXPECT_EQ(info(BrowseCurrentPlace, nullptr)->root, 1);
  EXPECT_EQ(find(BrowseFindInside, root, "NOSUCH"), nullptr);
  void* trees = find(BrowseFindInside, root, "trees   ");  // trailing blanks of a libref
  ASSERT_NE(trees, nullptr);
  ControlAttribute open = AttrPtr(0, trees);
  ASSERT_EQ(ControlMethods(tree, BrowseOpenPlace, &open, 1), 0);
  EXPECT_EQ(current(), root);  // opened, not shown
  void* forest = find(BrowseFindInside, trees, "Forest");
  ASSERT_NE(forest, nullptr);
  const BrowsePlaceInfo* catalog = info(BrowseDescribePlace, forest);
  EXPECT_EQ(catalog->kind, BrowsePlaceCatalog);
  // The libref is a field of eight characters padded with blanks, so it is compared at its full
  // width. The catalog name comes with its own length instead.
  EXPECT_EQ(std::string(catalog->libref, 8), "TREES   ");
  EXPECT_EQ(std::string(catalog->catalog, catalog->catalogLength), "FOREST");
  ControlAttribute show = AttrPtr(attr::BrowsePlace, trees);
  ASSERT_EQ(ControlMethods(tree, BrowseMakeCurrent, &show, 1), 0);
  EXPECT_EQ(info(BrowseCurrentPlace, nullptr)->kind, BrowsePlaceLibrary);
  ControlAttribute parent[] = {AttrPtr(attr::BrowsePlace, trees), AttrQuery(0, AttrPointer)};
  ASSERT_EQ(ControlMethods(tree, BrowseParentPlace, parent, 2), 0);
  EXPECT_EQ(AttrValuePointer(parent[1]), root);
  // Places are indented two blanks per level, and the star marks the current one, which is the
  // library shown just above. Each line has to occur somewhere in the drawing, so other libraries
  // may stand between them.
  const std::vector<std::string> drawn = {"\"Libraries\"", "  \"TREES\" *", "    \"FOREST\""};
  std::vector<std::string> lines = Controls().DrawPlaces(*Sim(tree));
  for (const std::string& line : drawn) EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;

  // Rows ASH, ELM, FOREST, OAK, OAKS: a find ignores case, starts where it is told, wraps.
  struct Find {
    const char* name;
    int32_t from;
    int32_t row;
  };
  // The whole name must match, not just its beginning: OAK sought from row 5 passes over OAKS
  // there, wraps to the top and stops at row 4. A name that is not listed gives row 0, which works
  // as a result because rows count from one.
  for (const Find& f : {Find{"oak", 1, 4}, Find{"OAK", 5, 4}, Find{"Oaks", 1, 5}, Find{"ash", 2, 1},
                        Find{"pine", 1, 0}}) {
    ControlAttribute m[] = {AttrQuery(0), AttrInt(0, f.from), AttrStr(0, f.name)};
    ASSERT_EQ(ControlMethods(inner, ListFindRow, m, 3), 0);
    EXPECT_EQ(m[0].value, f.row) << f.name << " from " << f.from;
  }

  // The list's looks reach its rows; a toggle reads back.
  EXPECT_EQ(Sim(inner)->viewMode, 2);
  EXPECT_EQ(Sim(inner)->other.at(attr::ListLook).value, 2);  // more than one may be chosen
  ControlAttribute view = AttrInt(attr::ViewMode, 3);
  // The view mode is set on the main list but read from the list inside it, which shows that the
  // change is passed on.
  ControlSetAttributes(d.mainList, &view, 1);
  EXPECT_EQ(Sim(inner)->viewMode, 3);

  // A library opened at the top, its event left to the list: the library becomes the place.
  ControlAttribute top = AttrPtr(attr::BrowsePlace, root);
  // The tree goes back to the top first, because the row activated next stands for a library and
  // is listed just at that level.
  ASSERT_EQ(ControlMethods(tree, BrowseMakeCurrent, &top, 1), 0);
  ASSERT_TRUE(Controls().Activate(*Sim(inner), Controls().RowByText(*Sim(inner), "TREES")));
  EXPECT_EQ(Controls().BrowsePlaceName(*Sim(d.mainList)), "Libraries > TREES");
  ControlDestroy(selector);
}

}  // namespace
