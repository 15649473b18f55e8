/*
 * Runs the value prompt in its single-line and multi-line forms, the dialog that names a new
 * catalog, and the bare list frame, all against the simulated host. User actions are queued with
 * Steps before the call, because the prompt routines return only after the dialog has ended. What
 * exists only while a box is open is read through a When hook, also set beforehand and fired by a
 * transcript line. After the call, the tests compare the returned status and value with the
 * transcript, the frame geometry and the parent's blocked state.
 */
#include "module/prompt_box.h"

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "module/prompt_frame.h"
#include "simhost/library/libraries.h"
#include "tests/module/prompt_support.h"

namespace {

using zoltest::ButtonPlace;
using zoltest::CallRoutine;
using zoltest::TestFrame;
using ValuePromptTest = zoltest::PromptTest;

// The value is the caller's buffer up to the length handed back, so after a cancel or a failure it
// shows whether the initial text was left alone.
struct Result {
  Status status;
  std::string value;
};

// PromptBoxDialog, or PromptBoxText when `lines`.
Result Ask(const std::string& prompt, const std::string& initial, int32_t maximum, HostFrame* parent = nullptr,
           bool lines = false) {
  // The sign of the maximum picks a field mode and its size is the byte limit, so -5 still gives a
  // buffer of 5 bytes.
  std::string buffer(static_cast<size_t>(maximum < 0 ? -maximum : maximum), '\0');
  // Only the text is cut to the buffer; the length passed in stays that of the whole initial
  // value. With "abcdefgh" and -5 the buffer holds "abcde" while the length says 8, so the prompt
  // has to apply the maximum itself.
  std::memcpy(buffer.data(), initial.data(), std::min(initial.size(), buffer.size()));
  int32_t length = static_cast<int32_t>(initial.size());
  const int32_t promptLength = static_cast<int32_t>(prompt.size());
  Status s = lines ? CallRoutine<routine::PromptBoxText>(parent, "Prompt Box", 0, prompt.c_str(), promptLength,
                                                         buffer.data(), &length, maximum)
                   : CallRoutine<routine::PromptBoxDialog>(parent, "Prompt Box", 0, prompt.c_str(), promptLength,
                                                           buffer.data(), &length, maximum);
  // The length comes back from the routine under test, so it is clamped to keep the copy within
  // the buffer whatever was returned.
  return {s, std::string(buffer.data(), static_cast<size_t>(std::clamp<int32_t>(length, 0, buffer.size())))};
}

// The second press must add no second SAVE line to the transcript, and no command may be left in
// the queue once the box is gone.
TEST_F(ValuePromptTest, TwoPressesOfSaveSaveOnceAndTheValueComesBack) {
  Steps("type \"report\"\npress \"OK\" twice");
  Result r = Ask("New name:", "", 32);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.value, "report");
  EXPECT_EQ(Transcript("command"), std::vector<std::string>{zoltest::CommandLine("SAVE", CommandSave)});
  EXPECT_TRUE(TakeQueuedCommands().empty());
}

TEST_F(ValuePromptTest, TheSavedLengthNeverExceedsTheMaximum) {
  // A value longer than the maximum is shown cut; a field that hands back more than the
  // maximum (its text set by other means than typing) is saved cut as well.
  std::string shown;
  // The hook fires when the frame is shown, before the scripted press, and writes the control's
  // text directly. That puts 10 characters in a field with a maximum of 5, which is why the saved
  // value is "01234".
  When("frame", "shown \"Prompt Box\"", [&] {
    sim::SimControl* entry = Control("Prompt Box", "entry#1");
    shown = entry->text;
    entry->text = "0123456789";
  });
  Steps("press \"OK\"");
  Result r = Ask("Name:", "abcdefgh", -5);
  EXPECT_EQ(shown, "abcde");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.value, "01234");
}

TEST_F(ValuePromptTest, OnlySaveSavesAndCancelLeavesTheValue) {
  // Each step comes after "new" was typed over "old", so the value tells the outcomes apart as
  // well as the status: Enter and SAVE hand back "new", while END, CANCEL, closing the frame and
  // the Cancel button leave "old".
  struct Case {
    const char* step;
    Status status;
  } cases[] = {
      {"command \";SAVE;\"", 0},  {"command \";END;\"", StatusCancelled}, {"command \";CANCEL;\"", StatusCancelled},
      {"close", StatusCancelled}, {"press \"Cancel\"", StatusCancelled},  {"enter", 0},
  };
  for (const Case& c : cases) {
    Steps(std::string("type \"new\"\n") + c.step);
    Result r = Ask("Value:", "old", 10);
    EXPECT_EQ(r.status, c.status) << c.step;
    EXPECT_EQ(r.value, c.status == 0 ? "new" : "old") << c.step;
  }
}

TEST_F(ValuePromptTest, SaveIsAvailableOnlyWhileTheFieldHoldsText) {
  // The first press and the one after the field is emptied again are the 2 ignored ones. The first
  // Enter saves nothing either, but it is no press and so is not counted; only the last Enter,
  // with "y" in the field, saves.
  Steps(R"(press "OK"
           enter
           type "x"
           type ""
           press "OK"
           type "y"
           enter)");
  Result r = Ask("Value:", "", 10);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.value, "y");
  EXPECT_EQ(Count("event", "press ignored (greyed)"), 2);
  EXPECT_EQ(Transcript("command"), std::vector<std::string>{zoltest::CommandLine("SAVE", CommandSave)});

  // The fixed-size display keeps Save available for an empty value: it saves as it stands.
  display().flags |= DisplayFixedSize;
  Steps("press \"OK\"");
  r = Ask("Value:", "", 10);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.value, "");
  // The transcript still holds the earlier run, so an unchanged count of 2 means that this press
  // was accepted.
  EXPECT_EQ(Count("event", "press ignored (greyed)"), 2);
}

TEST_F(ValuePromptTest, TheFrameIsWidenedForLongPrompts) {
  // No steps are queued here, so each box waits without a script; the test announces that and uses
  // only the geometry.
  ExpectUnscripted(sim::UnscriptedWait);
  // Up to 34 characters the box keeps its 38 columns. Beyond that it takes the prompt's length
  // plus 6, so 35 gives 41 and 74 gives 80, and 80 is the limit, which 120 would pass.
  struct Case {
    int32_t promptLength;
    const char* geometry;
  } cases[] = {{34, "8x38 at 1,1"}, {35, "8x41 at 1,1"}, {74, "8x80 at 1,1"}, {120, "8x80 at 1,1"}};
  for (const Case& c : cases) {
    Ask(std::string(static_cast<size_t>(c.promptLength), 'p'), "", 10);
    EXPECT_EQ(GeometryOf("Prompt Box"), c.geometry) << c.promptLength;
  }
}

TEST_F(ValuePromptTest, SmallCellsAndFixedSizeDialogsChangeTheFrame) {
  ExpectUnscripted(sim::UnscriptedWait);
  // The shorter cell makes the box half as tall again in rows, 12 instead of 8, with its columns
  // unchanged.
  display().cellHeight = 14;  // and a font to match
  frames().font().ascent = 9;
  Ask("Value:", "", 10);
  EXPECT_EQ(GeometryOf("Prompt Box"), "12x38 at 1,1");
  // With the height at 16 the box is back to 8 rows, so the second case shows the narrow cell
  // alone: 57 columns, one and a half times 38.
  display().cellHeight = 16;
  display().cellWidth = 6;
  frames().font().charWidth = 5;
  Ask("Value:", "", 10);
  EXPECT_EQ(GeometryOf("Prompt Box"), "8x57 at 1,1");
  // The narrow cell is still set, yet the fixed-size display decides the frame: half the display's
  // rows by 80 columns.
  display().flags |= DisplayFixedSize;
  Ask("Value:", "", 10);
  EXPECT_EQ(GeometryOf("Prompt Box"), std::to_string(display().rows / 2) + "x80 at 1,1");
}

TEST_F(ValuePromptTest, OverAParentTheBoxIsCentredAndTheParentBlockedWhileItRuns) {
  TestFrame parent;
  // Starting at -1 tells a hook that never ran from a parent that was not blocked.
  int blocked = -1;
  When("frame", "shown \"Prompt Box\"", [&] { blocked = frames().Blocks(parent.get()); });
  Steps("press \"OK\"");
  EXPECT_EQ(Ask("Value:", "v", 10, parent.get()).status, 0);
  EXPECT_EQ(blocked, 1);
  EXPECT_EQ(frames().Blocks(parent.get()), 0);
  // The middle falls at row 11 + 8/2 = 15 and column 21 + 38/2 = 40, the same point the 18x40 list
  // frame below is centred on.
  EXPECT_EQ(GeometryOf("Prompt Box"), "8x38 at 11,21");
  EXPECT_TRUE(parent.get()->state & FrameStateRedraw);
}

TEST_F(ValuePromptTest, SaveAndCancelStandAtTheBottomRight) {
  ButtonPlace placed{};
  // The buttons have to be measured while the frame is open; if the hook never ran, the zeroed
  // place would fail the comparison.
  When("frame", "shown \"Prompt Box\"", [&] { placed = ButtonsOf("Prompt Box"); });
  Steps("press \"Cancel\"");
  Ask("Value:", "v", 10);
  EXPECT_EQ(placed, (ButtonPlace{30, 20, display().cellWidth, true}));
}

TEST_F(ValuePromptTest, AtTheEndTheFieldIsBlankedAndTheParentsControlGetsTheFocus) {
  // The parent's client window belongs to a control of the window below; another of its
  // controls has the focus while the box opens.
  TestFrame parent;
  ControlHandle *owner = nullptr, *other = nullptr;
  ControlAttribute text[] = {AttrStr(zolzu2::attr::Text, "x")};
  ASSERT_EQ(HostCreateControl(&owner, parent.window(), 0, ClassEntry, text, 1, nullptr), 0);
  ASSERT_EQ(HostCreateControl(&other, parent.window(), 0, ClassEntry, text, 1, nullptr), 0);
  // The focus must go to this control at the end, not back to the one that had it when the box
  // opened.
  parent.window()->control = owner;
  for (const char* step : {"press \"OK\"", "press \"Cancel\""}) {
    // Set again for each round, because the round before left the focus on the owner and the check
    // would then prove nothing.
    ControlSetFocus(other);
    std::string atClose = "not closed";
    // Read at the moment of closing: by then the typed-in field must hold a single blank in place
    // of "secret", after a save as much as after a cancel.
    When("frame", "closed \"Prompt Box\"", [&] { atClose = Control("Prompt Box", "entry#1")->text; });
    Steps(step);
    Ask("Value:", "secret", 10, parent.get());
    EXPECT_EQ(atClose, " ") << step;
    EXPECT_TRUE(HasFocus(owner)) << step;
  }
}

TEST_F(ValuePromptTest, ANegativeMaximumSelectsTheOtherFieldModeAndBoundsBySize) {
  std::vector<int32_t> mode;
  When("frame", "shown \"Prompt Box\"", [&] {
    sim::SimControl* entry = Control("Prompt Box", "entry#1");
    const ControlAttribute& a = entry->other.at(attr::FieldMode);
    // The attribute points at an array of integers and its value is their number; they are copied
    // while the frame and its control are open.
    auto* pair = static_cast<const int32_t*>(a.pointer);
    mode.assign(pair, pair + a.value);
  });
  // The first text is one character over the limit of 256; the second fills it exactly and must
  // come back uncut.
  Steps("type \"" + std::string(257, 'y') + "\"\ntype \"" + std::string(256, 'z') + "\"\npress \"OK\"");
  Result r = Ask("Value:", "", -256);
  EXPECT_EQ(mode, (std::vector<int32_t>{3, 3}));
  EXPECT_EQ(r.value, std::string(256, 'z'));
}

TEST_F(ValuePromptTest, EveryFailedStepTakesDownWhatWasMade) {
  // Names the service and which of its calls fails. The later calls, such as the fourth control,
  // leave a partly built dialog that has to be taken down again.
  struct Case {
    host::ServiceIndex service;
    int nth;
  } cases[] = {{host::ServiceIndex::HostFrameCheck, 1},           {host::ServiceIndex::HostFrameCreate, 1},   {host::ServiceIndex::HostFrameCreateWindow, 1},
               {host::ServiceIndex::HostCreateCallbackHandle, 2}, {host::ServiceIndex::HostCreateControl, 1}, {host::ServiceIndex::HostCreateControl, 3},
               {host::ServiceIndex::HostCreateControl, 4},        {host::ServiceIndex::HostFrameShow, 1}};
  TestFrame parent;
  for (const Case& c : cases) {
    host().FailServiceAt(c.service, c.nth, false);
    Result r = Ask("Value:", "old", 10, parent.get());
    EXPECT_EQ(r.status, StatusFailed) << host::kServices[static_cast<int>(c.service)].name << " " << c.nth;
    EXPECT_EQ(r.value, "old");
    EXPECT_TRUE(frames().ByTitle("Prompt Box") == nullptr) << host::kServices[static_cast<int>(c.service)].name;
    EXPECT_EQ(frames().Blocks(parent.get()), 0) << host::kServices[static_cast<int>(c.service)].name;
  }
  // Counted over all the cases together: none of them may get as far as a shown frame, so no steps
  // are needed.
  EXPECT_EQ(Count("frame", "shown \"Prompt Box\""), 0);
}

// ---- the multi-line form ----

// Every line of the value ends with its newline, the last one too, while a byte is left;
// text after the last newline is kept as a line of its own.
TEST_F(ValuePromptTest, MultiLineValuesAreSavedWhole) {
  struct Case {
    // A final newline in the initial value ends its last line and opens no further one, so
    // "a\nb\n" is shown as two lines and comes back unchanged.
    const char* initial;
    const char* shown;
    const char* steps;
    int32_t maximum;
    // With a maximum of 5, "ab", a newline and "cd" use every byte, so the last newline is
    // dropped. An empty third line, where there is room, adds a newline of its own.
    const char* saved;
  } cases[] = {
      {"a\nb", "a\nb", "press \"OK\"", 20, "a\nb\n"},
      {"a\nb\n", "a\nb", "press \"OK\"", 20, "a\nb\n"},
      {"", "", "type \"x\" \"y\"\npress \"OK\"", 20, "x\ny\n"},
      {"", "", "type \"x\" \"y\" \"\"\npress \"OK\"", 20, "x\ny\n\n"},
      {"", "", "type \"ab\" \"cd\"\npress \"OK\"", 5, "ab\ncd"},  // no byte left for the last newline
      {"", "", "type \"abcd\"\npress \"OK\"", -4, "abcd"},
  };
  for (const Case& c : cases) {
    std::string shown;
    When("frame", "shown \"Prompt Box\"", [&] { shown = Control("Prompt Box", "multiline#1")->text; });
    Steps(c.steps);
    Result r = Ask("Text:", c.initial, c.maximum, nullptr, true);
    EXPECT_EQ(r.status, 0) << c.initial;
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(r.value, c.saved) << c.steps;
  }
  EXPECT_EQ(GeometryOf("Prompt Box"), "8x38 at 0,0");
}

// The first press is ignored because the field is empty; typing makes Save available, and the
// saved line gains its newline.
TEST_F(ValuePromptTest, AnEmptyMultiLineValueStartsWithSaveGrey) {
  Steps("press \"OK\"\ntype \"t\"\npress \"OK\"");
  Result r = Ask("Text:", "", 20, nullptr, true);
  EXPECT_EQ(r.value, "t\n");
  EXPECT_EQ(Count("event", "press ignored (greyed)"), 1);
}

TEST_F(ValuePromptTest, AMultiLinePromptThatCannotSplitItsValueFails) {
  // The scratch pool gives out partway through the three lines, so the prompt has to fail instead
  // of showing part of the value.
  host().pools().FailAfter(host().pools().Scratch()->face, 2);
  Result r = Ask("Text:", "a\nb\nc", 20, nullptr, true);
  EXPECT_EQ(r.status, StatusFailed);
  host().SetErrorPending(false);
}

// ---- a new catalog ----

class NameDialogTest : public zoltest::PromptTest {
 protected:
  // Library names are passed padded with blanks to eight characters, while the prompt text shows
  // them without the padding.
  Status Run(const char* libref = "WORK    ") { return CallRoutine<routine::PromptNameDialog>(nullptr, libref); }
  bool Exists(const char* libref, const char* name) {
    sim::Libraries& libraries = host().area<sim::Libraries>();
    sim::Library* library = libraries.Find(libref);
    return library && libraries.FindMember(*library, "CATALOG", name);
  }
};

TEST_F(NameDialogTest, ATypedNameBecomesANewCatalog) {
  std::string prompt, initial;
  When("frame", "shown \"New Catalog\"", [&] {
    prompt = Control("New Catalog", "text#1")->text;
    initial = Control("New Catalog", "entry#1")->text;
  });
  // The blanks around the name are dropped and it is upper-cased, so the catalog made is SALES.
  Steps("type \"  Sales  \"\npress \"OK\"");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(prompt, "Name of the new catalog in library WORK:");
  EXPECT_EQ(initial, "NEW");
  EXPECT_TRUE(Exists("WORK", "SALES"));
  EXPECT_EQ(Transcript("library"), std::vector<std::string>{"catalog WORK.SALES created"});
}

TEST_F(NameDialogTest, AnExistingCatalogIsReportedAndNothingIsMade) {
  // The box's title is the window's title text, told apart from the other titles alike.
  host().messages().Set(msg::ExplorerTitle, "Explorer window");
  Steps("type \"profile\"\npress \"OK\"\nanswer ok");
  // The box was saved, but no catalog came of it, so the caller gets the same status as for a
  // cancel.
  EXPECT_EQ(Run("ZOLUSER "), StatusCancelled);
  EXPECT_EQ(Transcript("box"),
            (std::vector<std::string>{
                "\"Explorer window\" stop OK: \"A catalog of that name exists already in this library.\"",
                "\"Explorer window\" -> ok"}));
}

TEST_F(NameDialogTest, NamesThatAreNoMemberNamesAreRefusedByTheHost) {
  for (const char* name : {"../etc", "a/b", "..", "two words", "9lives", "x;DELETE"}) {
    Steps(std::string("type \"") + name + "\"\npress \"OK\"\nanswer ok");
    EXPECT_EQ(Run(), StatusCancelled) << name;
    EXPECT_TRUE(host().TranscriptHas("box", "not a valid member name")) << name;
    // Without this, the message for an earlier name would satisfy the check for the next one.
    host().ClearTranscript();
  }
  EXPECT_EQ(host().area<sim::Libraries>().Find("WORK")->Members().size(), 0u);
}

TEST_F(NameDialogTest, ABlankNameOrACancelMakesNothingAndShowsNothing) {
  // A name of blanks only counts as no name: it ends like a cancel, without a message.
  for (const char* steps : {"type \"   \"\npress \"OK\"", "press \"Cancel\""}) {
    Steps(steps);
    EXPECT_EQ(Run(), StatusCancelled) << steps;
  }
  EXPECT_TRUE(Transcript("box").empty());
  EXPECT_TRUE(Transcript("library").empty());
}

TEST_F(NameDialogTest, AnUnassignedLibraryIsReported) {
  Steps("type \"x\"\npress \"OK\"\nanswer ok");
  EXPECT_EQ(Run("NOLIB   "), StatusCancelled);
  EXPECT_TRUE(host().TranscriptHas("box", "The library is not assigned."));
}

// A catalog of the user's that the host cannot read stays as it is, byte for byte.
class NameDialogOverUserDataTest : public NameDialogTest {
 protected:
  // The folder, the catalog file and the data directory must be in place before the base class
  // starts the host, which reads its libraries at that point. The process id keeps test processes
  // running side by side out of each other's folder.
  void SetUp() override {
    root_ = std::filesystem::temp_directory_path() / ("zol-name-dialog-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root_ / "libraries" / "sales");
    std::ofstream(root_ / "libraries" / "sales" / "q1.zolcat", std::ios::binary) << kSpoilt;
    options_.dataDir = root_.string();
    NameDialogTest::SetUp();
  }
  // The host is shut down before the folder it works on is removed.
  void TearDown() override {
    NameDialogTest::TearDown();
    std::filesystem::remove_all(root_);
  }
  // The byte E9 followed by "P" is not valid UTF-8, so the text cannot be read as JSON although
  // its structure is complete.
  static constexpr char kSpoilt[] = "{\"entries\": [{\"name\": \"R\xe9PORT\", \"type\": \"SOURCE\"}]}\n";
  std::filesystem::path root_;
};

TEST_F(NameDialogOverUserDataTest, AnUnreadableCatalogIsRefusedAndKept) {
  Steps("type \"q1\"\npress \"OK\"\nanswer ok");
  EXPECT_EQ(Run("SALES   "), StatusCancelled);
  EXPECT_TRUE(host().TranscriptHas("box", "A member of that name exists but cannot be read")) << AllRecorded();
  // Opened in binary, as it was written, so that no newline conversion can hide or cause a
  // difference.
  std::ifstream in(root_ / "libraries" / "sales" / "q1.zolcat", std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), kSpoilt);
}

// ---- the bare frame ----

TEST_F(ValuePromptTest, TheListFrameIsHandedOverUnshownAndTheCallerEndsIt) {
  TestFrame parent;
  HostFrame* frame = nullptr;
  HostWindow* window = nullptr;
  ControlHandle *save = nullptr, *cancel = nullptr;
  int32_t width = 0, height = 0;
  ASSERT_EQ(
      zolzu2::PromptListDialog(parent.get(), 18, 40, &frame, &window, "New", &save, &cancel, &width, &height, 402), 0);
  EXPECT_EQ(frame->icon, 402u);
  EXPECT_EQ(frame->kind, FrameKindDialog);
  EXPECT_EQ(frame->client, window);
  EXPECT_EQ(GeometryOf("New"), "18x40 at 6,20");
  EXPECT_EQ(width, 40 * display().cellWidth);
  EXPECT_EQ(height, 18 * display().cellHeight);
  // At this point the parent is still free and nothing has been shown; blocking, showing, running
  // and ending are left to the caller.
  EXPECT_EQ(frames().Blocks(parent.get()), 0);
  EXPECT_EQ(Count("frame", "shown"), 0);

  // Both buttons share this one counter as their callback data, so two presses of Cancel give a
  // single CANCEL. It has to outlive the dialog's run.
  uint32_t once = 0;
  zolzu2::SetCallbackData(save, &once);
  zolzu2::SetCallbackData(cancel, &once);
  zolzu2::ModalFrame modal;
  // The modal frame takes over the handed-out frame first, then blocks the parent, shows, runs and
  // ends, in that order.
  modal.Adopt(frame, window);
  modal.BlockParent(parent.get());
  ASSERT_EQ(modal.Show(), 0);
  Steps("press \"Cancel\" twice");
  ControlHandle* ring[] = {save, cancel};
  EXPECT_EQ(modal.Run(ring, 2, save, zolzu2::kSaveBoxClosing), CommandCancel);
  modal.End();
  EXPECT_EQ(Transcript("command"), std::vector<std::string>{zoltest::CommandLine("CANCEL", CommandCancel)});
}

}  // namespace
