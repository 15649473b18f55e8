/*
 * Tests the library assignment control at two levels against a simulated host. In the first, the
 * control is made directly in a frame, its child controls are found by class and position,
 * simulated state is set by hand and the result is read back through attributes. In the second,
 * the host's whole dialog runs from a script of steps, and the outcome is read from the simulated
 * libraries and registry. Steps are queued before the routine that consumes them is called, and a
 * service failure is armed before the call that is to meet it.
 */
#include <string>
#include <vector>

#include "host/library_options.h"
#include "host/messages.h"
#include "module/dialog_builder.h"
#include "selectors/lib_option.h"
#include "module/routines.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/registry/registry.h"
#include "simhost/script/script.h"
#include "simhost/session/session_area.h"
#include "host/registry.h"
#include "tests/support/temp_folder.h"
#include "tests/selectors/selector_fixture.h"

namespace {

// Works on the bare control, with no dialog around it. The helpers look child controls up in the
// frame at each call because picking another engine replaces the options control, which leaves an
// earlier handle stale.
class LibAssignTest : public zoltest::FrameTest {
 protected:
  LibAssignTest() : FrameTest("New Library") {}

  // The handle comes back even when the status expectation fails, so it can be null. The count 4
  // passed to the host has to match the length of the attribute array.
  ControlHandle* Make() {
    ControlAttribute list[] = {AttrInt(attr::X, 10), AttrInt(attr::Y, 10), AttrInt(attr::Width, 600),
                               AttrInt(attr::Height, 400)};
    ControlHandle* made = nullptr;
    EXPECT_EQ(HostCreateControl(&made, window(), window(), ClassLibraryAssignment, list, 4, nullptr), 0);
    return made;
  }
  // The n-th live control of the class in the frame (from 1).
  sim::SimControl* Of(int32_t cls, int n = 1) {
    // The count goes down only on a control of the right class, because && skips the decrement
    // otherwise. Of(ClassEntry, 2) thus passes over the first entry and returns the second, and
    // fewer matches than asked for give null.
    for (sim::SimControl* c : host().area<sim::Controls>().In(*Frame("New Library")))
      if (c->cls == cls && --n == 0) return c;
    return nullptr;
  }
  // Needs a live options control in the frame, as the lookup result is used at once.
  ControlHandle* Options() { return Of(ClassLibraryOptions)->Handle(); }
  // Chooses the engine list's item and tells the control, as the list does.
  Status Pick(int32_t item) {
    // The event carries only its kind and the list's data, not the item number, so the choice has
    // to be in the list before the callback runs.
    sim::SimControl* list = Of(ClassChoice);
    list->chosen = item;
    ControlEvent event{};
    event.kind = EventPressed;
    event.data = list->data;
    return zolzu2::LibAssignEngineChanged(list->Handle(), &event, nullptr, 0);
  }
  // Answers stand in the order of the codes asked, so index 0 belongs to the first code. A code
  // that is refused shows in its own entry's status and does not disturb the others.
  std::vector<ControlAttribute> Get(ControlHandle* c, std::vector<int16_t> codes) {
    std::vector<ControlAttribute> list;
    for (int16_t code : codes) list.push_back(AttrQuery(code));
    ControlGetAttributes(c, list.data(), static_cast<int32_t>(list.size()));
    return list;
  }
  // The value is the length of the text, so no closing zero is relied on. A null pointer or a
  // length of zero or less reads as an empty string, which means a failed query looks the same as
  // an empty one.
  static std::string TextOf(const ControlAttribute& a) {
    return a.pointer != nullptr && a.value > 0 ? std::string(static_cast<const char*>(a.pointer), a.value) : "";
  }
  // The attribute holds a pointer to an array of handles, with the count as its value. The handles
  // are copied out, so the result stays comparable after later calls.
  std::vector<ControlHandle*> Focus(ControlHandle* c) {
    const ControlAttribute a = Get(c, {attr::FocusList})[0];
    const auto* p = static_cast<ControlHandle* const*>(a.pointer);
    return std::vector<ControlHandle*>(p, p + a.value);
  }
};

TEST_F(LibAssignTest, TheEngineListOffersTheDefaultThenTheAssignableEngines) {
  ControlHandle* c = Make();
  ASSERT_NE(c, nullptr);
  // Item numbers start at 1, so the other tests' Pick(1) is Default, Pick(2) is BASE and Pick(3)
  // is PLAIN.
  EXPECT_EQ(Of(ClassChoice)->items, (std::vector<std::string>{"Default", "BASE", "PLAIN", "RELAY"}));
  EXPECT_EQ(Of(ClassChoice)->chosen, 1);
  EXPECT_EQ(ControlDestroy(c), 0);

  // Arms the next opening of the catalog to fail. The list then falls back to the two entries that
  // remain, and making the control still succeeds.
  host().FailService<sim::svc::HostCatalogOpen>(1);
  c = Make();
  EXPECT_EQ(Of(ClassChoice)->items, (std::vector<std::string>{"Default", "BASE"}));
  ControlDestroy(c);
}

TEST_F(LibAssignTest, PickingAnEngineMakesItsOptions) {
  ControlHandle* c = Make();
  ControlHandle* options = Options();
  // Counting host creations as well as comparing handles catches a rebuild that happens to land at
  // the same address.
  const int64_t controls = host().CallCount<sim::svc::HostCreateControl>();
  EXPECT_EQ(Pick(1), 0);
  EXPECT_EQ(Options(), options) << "the engine shown is not made again";
  EXPECT_EQ(host().CallCount<sim::svc::HostCreateControl>(), controls);

  EXPECT_EQ(Pick(3), 0);
  ASSERT_NE(Options(), options);
  std::vector<ControlHandle*> focus = Focus(c);
  // Three of the six are the control's own: the libref field, the engine list and the check box.
  // The other three come from the options form, which is why the list shrinks to 3 when only a
  // notice is shown.
  ASSERT_EQ(focus.size(), 6u);
  EXPECT_EQ(focus[0], Of(ClassEntry)->Handle());
  EXPECT_EQ(focus[1], Of(ClassChoice)->Handle());
  EXPECT_EQ(focus[2], Of(ClassCheckBox)->Handle());
  EXPECT_EQ(TextOf(Get(c, {attr::LibraryPositional})[0]), "a.txt");

  EXPECT_EQ(Pick(1), 0);
  EXPECT_EQ(TextOf(Get(c, {attr::LibraryPositional})[0]), ".") << "Default is the engine 634/15 names";
  EXPECT_EQ(Focus(c).size(), 6u);
  ControlDestroy(c);
}

// The options control is a composite of its own, which the host may take down before the
// control that holds it or after: each goes once, and what went is not asked again.
TEST_F(LibAssignTest, EachControlGoesOnceWhicheverTheHostTakesDownFirst) {
  ControlHandle* c = Make();
  ASSERT_EQ(ControlDestroy(Options()), 0);
  ControlAttribute positional = AttrQuery(attr::LibraryPositional);
  // With the options control gone there is nothing to take the positional text from, so the query
  // fails, yet the outer control can still be destroyed normally.
  EXPECT_EQ(ControlGetAttributes(c, &positional, 1), StatusFailed);
  EXPECT_EQ(ControlDestroy(c), 0);

  // The frame takes down the newer first: the options control made for another engine.
  Make();
  ASSERT_EQ(Pick(3), 0);
  DestroyFrame();
  // Nothing was destroyed by hand in this half, so the empty fault list is the whole check on the
  // order the frame chose.
  EXPECT_TRUE(TakeFaults().empty());
}

TEST_F(LibAssignTest, WhatTheUserEnteredReadsBack) {
  ControlHandle* c = Make();
  sim::SimControl* libref = Of(ClassEntry, 1);
  const std::vector<ControlAttribute> first = Get(c, {attr::LibraryEngine, attr::LibraryLibref, 9999});
  // The Default item reads back as one blank and not as its label, while an untouched libref has
  // length 0. The unknown code 9999 is refused in its own status only.
  EXPECT_EQ(TextOf(first[0]), " ");
  EXPECT_EQ(first[1].value, 0);
  EXPECT_EQ(first[2].status, static_cast<uint32_t>(StatusAttributeUnsupported));

  struct Case {
    std::string libref, folder;
    std::string answer;
    int64_t list;
  };
  // A libref of blanks only reads as empty, and a leading blank moves to the end: " SALES" becomes
  // "SALES ", still six characters. The list form is 1 when the first nonblank character of the
  // folder is a parenthesis, so "  (x)" gives 1 and "/data/(x)" gives 0. The folder itself comes
  // back untouched, leading blanks included.
  const Case cases[] = {{"   ", "(a b)", "", 1}, {" SALES", "  (x)", "SALES ", 1}, {"WORK", "/data/(x)", "WORK", 0}};
  for (const Case& k : cases) {
    libref->text = k.libref;
    Of(ClassEntry, 2)->text = k.folder;
    const std::vector<ControlAttribute> got =
        Get(c, {attr::LibraryLibref, attr::LibraryPositional, attr::LibraryListForm, attr::LibraryDefine});
    EXPECT_EQ(TextOf(got[0]), k.answer);
    EXPECT_EQ(TextOf(got[1]), k.folder);
    EXPECT_EQ(got[2].value, k.list) << k.folder;
    EXPECT_EQ(got[3].value, 0);
  }
  Of(ClassCheckBox)->state = 1;
  EXPECT_EQ(Get(c, {attr::LibraryDefine})[0].value, 1);
  // The item is set without telling the control, so the answer shows that the engine name is taken
  // from the list at the time of the query.
  Of(ClassChoice)->chosen = 2;
  EXPECT_EQ(TextOf(Get(c, {attr::LibraryEngine})[0]), "BASE");
  ControlDestroy(c);
}

// Method 3 hands its flag, negated, to the libref field and the engine list, and method 4
// its own; method 5 answers 1 while the libref field is not greyed.
TEST_F(LibAssignTest, TheStateMethodsReachTheFieldAndTheList) {
  ControlHandle* c = Make();
  sim::SimControl* libref = Of(ClassEntry);
  sim::SimControl* engines = Of(ClassChoice);
  for (const int32_t flag : {0, 1}) {
    SCOPED_TRACE(flag);
    EXPECT_EQ(ControlSetState(c, flag), 0);
    EXPECT_EQ(libref->state, flag == 0 ? 1 : 0);
    EXPECT_EQ(engines->state, flag == 0 ? 1 : 0);
    EXPECT_EQ(ControlSetGreyed(c, flag), 0);
    EXPECT_EQ(libref->greyed, flag == 1);
    EXPECT_EQ(engines->greyed, flag == 1);
    // Read after the greying call, since the answer follows the greyed field: flag 0 leaves it
    // open and gives 1, flag 1 greys it and gives 0.
    EXPECT_EQ(ControlGetState(c), flag == 1 ? 0 : 1);
  }
  ControlDestroy(c);
}

TEST_F(LibAssignTest, AnOptionsControlThatCannotBeMadeAgainIsReported) {
  ControlHandle* c = Make();
  // Makes the new options control fail for want of its pool. The callback answers with its general
  // failure status, and the status that caused it is left as decimal text in the error code
  // variable.
  host().FailService<sim::svc::HostPoolCreate>(1);
  EXPECT_EQ(Pick(3), StatusCallbackFailed);
  const MacroVarEntry* code = host().area<sim::SessionArea>().Variable(zolzu2::ErrorCodeVariable);
  ASSERT_NE(code, nullptr);
  EXPECT_EQ(std::string(code->value, code->length), std::to_string(StatusFailed));
  // The rest stays usable: the next pick makes the options.
  EXPECT_EQ(Pick(2), 0);
  EXPECT_EQ(TextOf(Get(c, {attr::LibraryPositional})[0]), ".");

  // Puts a choice item filled by the routine BADLIST at 520 and the end mark after it. Unlike the
  // pool failure above, this one leaves an options control behind that shows a notice, so only the
  // control's own three fields are in the focus list.
  host().messages().Set(zolzu2::msg::LibraryDefinitionSet, 520, "C|0|ENC||0|0|e|@BADLIST");
  host().messages().Set(zolzu2::msg::LibraryDefinitionSet, 521, "!");
  EXPECT_EQ(Pick(3), StatusCallbackFailed);
  EXPECT_EQ(std::string(code->value, code->length), std::to_string(StatusRoutineFailed));
  EXPECT_EQ(Focus(c).size(), 3u) << "the notice takes no focus";
  ControlDestroy(c);
}

TEST_F(LibAssignTest, RulesOnlyOnAProportionalDisplay) {
  ControlHandle* c = Make();
  ControlAttribute moved = AttrInt(attr::X, 50);
  ControlSetAttributes(c, &moved, 1);
  ControlSetAttributes(c, &moved, 1);
  std::vector<std::string> rules;
  for (const std::string& line : Transcript("pane"))
    if (line.rfind("rule", 0) == 0) rules.push_back(line);
  EXPECT_EQ(rules.size(), 2u);
  ControlDestroy(c);

  // The display is changed before the control is made again, and the transcript is emptied so that
  // rules from the first half are not counted.
  host().area<sim::Frames>().display().fontFlag = 0;
  host().ClearTranscript();
  c = Make();
  ControlSetAttributes(c, &moved, 1);
  EXPECT_TRUE(Transcript("pane").empty());
  ControlDestroy(c);
}

TEST_F(LibAssignTest, ShowingTheFrameHasItsPaneDrawTheRules) {
  auto paneLines = [this] {
    const std::string drawn = sim::DrawFrames(host());
    size_t n = 0;
    // Stepping one past each match keeps find from returning the same place again; a match at 40
    // resumes at 41. The newline in the pattern ties it to the start of a line.
    for (size_t at = 0; (at = drawn.find("\n  pane rule from ", at)) != std::string::npos; ++at) ++n;
    return n;
  };
  ControlHandle* c = Make();
  host().ClearTranscript();
  EXPECT_EQ(paneLines(), 2u);
  EXPECT_EQ(paneLines(), 2u) << "each showing draws them again";
  EXPECT_TRUE(Transcript("pane").empty()) << "the rules go into the drawing only";
  ControlDestroy(c);
  EXPECT_EQ(paneLines(), 0u) << "a destroyed pane draws nothing";
}

}  // namespace

namespace {

// The host's own "New Library" dialog around the control (;LIBASSIGN;).
class LibAssignDialogTest : public zoltest::HostTest {
 protected:
  // The steps have to lead to a press that closes the dialog, because the routine is called right
  // after they are queued and the tests look at the outcome once it returns.
  void Run(const std::string& steps) {
    Steps(steps);
    zoltest::CallRoutine<routine::SubmitLibAssign>(nullptr, nullptr);
  }
  sim::Library* Library(const char* libref) { return host().area<sim::Libraries>().Find(libref); }
  zoltest::TempFolder dir_;
};

TEST_F(LibAssignDialogTest, OkAssignsTheLibrefOverTheFolderTypedWhole) {
  const std::string folder = dir_.Folder("sales data");
  dir_.File("sales data/q1.zoldat");
  // The libref is typed in lower case and found as SALES, and the blank in the folder name must
  // not split it. Pressing the check box is what makes the definition appear in the registry
  // below.
  Run("type \"sales\" in entry#1\ntype \"" + folder + "\" in entry#2\npress checkbox#1\npress \"OK\"");
  sim::Library* sales = Library("SALES");
  ASSERT_NE(sales, nullptr);
  EXPECT_EQ(sales->folder.string(), folder);
  EXPECT_EQ(sales->Members().size(), 1u);
  EXPECT_TRUE(sales->writable);
  const std::string path = "CORE\\LIBRARIES\\STARTUP\\SALES";
  uint32_t key = 0;
  EXPECT_EQ(HostRegistryOpenKey(host().Session(), RegistryRootMerged, path.data(), static_cast<int32_t>(path.size()),
                                &key),
            0);
  // The key stays 0 if opening failed, so only a key that was really opened is closed.
  if (key != 0) HostRegistryCloseKey(host().Session(), key);
}

// A folder typed relative, or the dialog's own ".", is the folder it names now: the
// library and its kept definition hold it absolute, so a later session started elsewhere
// finds the same folder.
TEST_F(LibAssignDialogTest, ARelativeFolderIsAssignedAndKeptAbsolute) {
  const std::string folder = dir_.Folder("sales data");
  // Set before the dialog runs, since relative folders are resolved against it.
  host().area<sim::Files>().SetCurrentFolder(dir_.Path());
  const struct {
    const char *libref, *typed;
    // A null typed text leaves the dialog's own "." in place. "sales data/./.." goes down one
    // folder and up again, so it must be kept as the plain parent path.
    std::string expected;
  } cases[] = {{"SALES", "sales data", folder}, {"HERE", nullptr, dir_.Path()}, {"UP", "sales data/./..", dir_.Path()}};
  for (const auto& c : cases) {
    Run(std::string("type \"") + c.libref + "\" in entry#1\n" +
        (c.typed ? std::string("type \"") + c.typed + "\" in entry#2\n" : std::string()) +
        "press checkbox#1\npress \"OK\"");
    sim::Library* library = Library(c.libref);
    ASSERT_NE(library, nullptr) << c.libref;
    EXPECT_EQ(library->folder.string(), c.expected);
    sim::RegistryTree key;
    ASSERT_EQ(host().area<sim::Registry>().Snapshot(
                  {sim::RegistryView::Merged, {"CORE", "LIBRARIES", "STARTUP", c.libref}}, false, &key),
              0);
    std::string path;
    // If there is no PATH value the string stays empty and the comparison below fails.
    for (const auto& v : key.values)
      if (v.name == "PATH") path = v.data;
    EXPECT_EQ(path, c.expected) << c.libref;
  }
}

TEST_F(LibAssignDialogTest, WhatCannotBeAssignedIsRefusedAndTheDialogStays) {
  host().area<sim::Libraries>().Assign("TAKEN");
  const std::string folder = dir_.Folder("data");
  struct Case {
    std::string libref, folder, libraryLeft;
  };
  // A libref longer than its field is not taken at all, never cut to another libref.
  const Case cases[] = {{"1BAD", folder, "1BAD"},
                        {"TAKEN", folder, ""},
                        {"NEWLIB", dir_ / "missing", "NEWLIB"},
                        {"ABCDEFGHIJ", folder, "ABCDEFGH"}};
  for (const Case& k : cases) {
    host().ClearTranscript();
    // The final press of Cancel can only be carried out if the refusal left the dialog open.
    Run("type \"" + k.libref + "\" in entry#1\ntype \"" + k.folder + "\" in entry#2\npress \"OK\"\nanswer ok\n" +
        "press \"Cancel\"");
    EXPECT_EQ(Transcript("box").size(), 2u) << k.libref;
    if (!k.libraryLeft.empty()) {
      EXPECT_EQ(Library(k.libraryLeft.c_str()), nullptr);
    }
  }
  // The library assigned beforehand still has its empty folder, so the refused entry did not
  // overwrite it.
  EXPECT_EQ(Library("TAKEN")->folder, "");
  Run("type \"LATER\" in entry#1\ntype \"" + folder + "\" in entry#2\npress \"Cancel\"");
  EXPECT_EQ(Library("LATER"), nullptr);
}

TEST_F(LibAssignDialogTest, ReadOnlyAccessAndTheDefaultEngine) {
  const std::string folder = dir_.Folder("archive");
  // The engine list is left alone, so Default has to resolve to BASE; the second choice control is
  // the access list.
  Run("type \"ARCH\" in entry#1\ntype \"" + folder + "\" in entry#2\nselect \"VIEWONLY\" in choice#2\npress \"OK\"");
  sim::Library* arch = Library("ARCH");
  ASSERT_NE(arch, nullptr);
  EXPECT_FALSE(arch->writable);
  EXPECT_EQ(arch->traits.engine, "BASE");
}

}  // namespace
