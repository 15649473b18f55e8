// The classic property dialogs of libraries and file references: the check before the
// library dialog, where the frame stands, the layout, how each event ends or feeds the
// loop, and what a failure leaves.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "host/files.h"
#include "host/library.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "simhost/controls/controls.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "tests/support/catalog_files.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;
using zoltest::TestFrame;
namespace svc = host::svc;

constexpr char kWorkTitle[] = "Work Properties";

// Each focus move the host is asked for: the ring's size, the direction and the control
// that had the focus.  The host then finds nowhere to go: no control has the focus.
std::vector<std::string> g_moves;
int32_t FocusGoesNowhere(HostWindow* window, ControlHandle**, int32_t count, int32_t forward) {
  sim::SimWindow* w = sim::Sim::Current().area<sim::Frames>().LiveWindow(window, "HostFocusMove");
  g_moves.push_back(std::to_string(count) + (forward ? " forward from " : " back from ") +
                    (w && w->focus ? w->focus->text : std::string("nothing")));
  if (w) w->focus = nullptr;
  return 0;
}

class ClassicDialogTest : public zoltest::HostTest {
 protected:
  sim::Frames& Frames() { return host().area<sim::Frames>(); }
  sim::Controls& Controls() { return host().area<sim::Controls>(); }
  const sim::SimFrame& Made(const std::string& title) {
    const sim::SimFrame* f = Frames().Made(title);
    EXPECT_NE(f, nullptr) << title;
    static HostFrame noFrame{};
    static HostOwner noOwner{};
    static const sim::SimFrame none(noFrame, noOwner);
    return f ? *f : none;
  }
  // The controls the dialog made, by class.
  std::vector<const sim::SimControl*> Made(const std::string& title, int32_t cls) {
    std::vector<const sim::SimControl*> out;
    if (const sim::SimFrame* f = Frames().Made(title))
      for (const sim::SimControl* c : Controls().EverIn(*f))
        if (c->cls == cls) out.push_back(c);
    return out;
  }
  Status Library(HostFrame* parent, const char* libref = "work    ") {
    return CallRoutine<routine::PropSheetLibrary>(parent, libref);
  }
  std::string Assign(const std::string& name, const std::string& path) {
    std::string name8 = name;
    name8.resize(8, ' ');
    EXPECT_EQ(HostAssignFileref(name8.data(), zolzu2::Session(), "DISK    ", path.data(),
                                static_cast<int32_t>(path.size()), 0),
              0);
    assigned_.push_back(name8);
    return name8;
  }
  void TearDown() override {
    for (const std::string& name : assigned_) HostDeassignFileref(name.c_str(), zolzu2::Session());
    HostTest::TearDown();
  }

  std::vector<std::string> assigned_;
  zoltest::TempFolder dir_;
};

TEST_F(ClassicDialogTest, WithoutAParentAtTheOriginAndNothingBlocked) {
  Steps(std::string("\"") + kWorkTitle + "\": command \";END;\"");
  EXPECT_EQ(Library(nullptr), 0);
  const sim::SimFrame& f = Made(kWorkTitle);
  EXPECT_EQ(std::vector<int32_t>({f.record.row, f.record.column, f.record.rows, f.record.columns}),
            std::vector<int32_t>({0, 0, 24, 60}));
  EXPECT_EQ(f.record.kind, FrameKindDialog);
  EXPECT_TRUE(f.record.options & 0x20);
  EXPECT_EQ(f.record.icon, 327u);  // the member-type icon of LIBRARY
  EXPECT_EQ(f.windows.at(0)->record.style & 0x10800000u, 0x10800000u);
  // The nine menu items that would act on the window behind are greyed while it is up.
  for (const int32_t item : {2573, 2511, 2011, 2516, 2528, 2524, 2010, 2554, 2992}) {
    const auto it = f.menuItems.find(item);
    EXPECT_TRUE(it != f.menuItems.end() && it->second.grey == 1) << item;
  }
  EXPECT_TRUE(f.destroyed);
  EXPECT_EQ(host().CallCount<svc::HostModalBlock>(), 0);
  EXPECT_EQ(host().CallCount<svc::HostEndCommand>(), 1);
  EXPECT_EQ(Controls().TakenDownWithFrame(), 0);
}

TEST_F(ClassicDialogTest, CentredOnItsParentWhichItBlocks) {
  TestFrame parent("Explorer", 2, 5, 30, 100);
  // Every closing command ends it with 0; the page is told of the others.
  for (const char* step : {"close", "command \";END;\"", "command \";CANCEL;\""}) {
    SCOPED_TRACE(step);
    Steps(std::string("command \"SOMETHING\"\n") + step);
    EXPECT_EQ(Library(parent.get()), 0);
    const sim::SimFrame& f = Made(kWorkTitle);
    EXPECT_EQ(std::vector<int32_t>({f.record.row, f.record.column, f.record.rows, f.record.columns}),
              std::vector<int32_t>({5, 25, 24, 60}));
    EXPECT_EQ(Frames().Blocks(parent.get()), 0);
  }
  EXPECT_EQ(host().CallCount<svc::HostModalBlock>(), 3);
  EXPECT_EQ(host().CallCount<svc::HostModalUnblock>(), 3);
  EXPECT_EQ(host().CallCount<svc::HostEndCommand>(), 3);
  int told = 0;
  for (const std::string& line : Transcript("control")) told += line.find("message 8194") != std::string::npos;
  EXPECT_EQ(told, 3);
}

TEST_F(ClassicDialogTest, TheHostsCloseRequestLeavesBlockAndCommandToTheHost) {
  TestFrame parent("Explorer", 2, 5, 30, 100);
  Steps("event 1023");
  EXPECT_EQ(Library(parent.get()), 0);
  EXPECT_EQ(host().CallCount<svc::HostModalUnblock>(), 0);
  EXPECT_EQ(host().CallCount<svc::HostEndCommand>(), 0);
  EXPECT_EQ(Frames().Blocks(parent.get()), 0);  // lifted by the host when the frame went
  EXPECT_TRUE(Made(kWorkTitle).destroyed);
  EXPECT_EQ(Controls().TakenDownWithFrame(), 0);
}

// In compact mode the buttons keep two cells from the right edge and one cell's height
// from the bottom, but the fileref dialog's stay 10 pixels from the bottom.
TEST_F(ClassicDialogTest, LayoutInNormalAndCompactMode) {
  Assign("REP", dir_.File("report.txt"));
  const struct {
    const char* title;
    bool fileref, compact;
    int32_t below;  // pixels between the button and the bottom
  } cases[] = {{kWorkTitle, false, false, 10},
               {kWorkTitle, false, true, 16},
               {"report.txt Properties", true, false, 10},
               {"report.txt Properties", true, true, 10}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + (c.compact ? ", compact" : ""));
    Frames().display().flags = c.compact ? DisplayFixedSize : 0;
    Steps("event 1027\ncommand \";END;\"");
    EXPECT_EQ(c.fileref ? CallRoutine<routine::PropSheetFileref>(nullptr, "REP     ") : Library(nullptr), 0);
    const auto buttons = Made(c.title, ClassButton);
    const auto pages = Made(c.title, ClassPropertyTree);  // the page's child, laid out as the page
    ASSERT_EQ(buttons.size(), 1u);
    ASSERT_FALSE(pages.empty());  // the property tree, then its tree of nodes
    const int32_t w = 60 * 8, h = 24 * 16;  // the frame's cells of 8 by 16 pixels
    const sim::SimControl& b = *buttons[0];
    EXPECT_EQ(b.text, "Close");
    EXPECT_EQ(b.y, h - (b.height + c.below));
    if (c.compact) {
      EXPECT_EQ(b.width, 40);
      EXPECT_EQ(w - (b.x + b.width), 16);
    } else {
      EXPECT_EQ(std::vector<int32_t>({b.x, b.y, b.width, b.height}),
                std::vector<int32_t>({w - 10 - 44, h - 30, 44, 20}));
      EXPECT_EQ(std::vector<int32_t>({pages[0]->x, pages[0]->y, pages[0]->width, pages[0]->height}),
                std::vector<int32_t>({5, 4, w - 8, h - 30 - 10}));
    }
  }
  Frames().display().flags = 0;
}

// The loop of each classic dialog: the full loop passes the host's event 1043 on to the
// page, the reduced one ignores it; a focus move goes round the page's two controls and
// the buttons, and when the host moves it nowhere the first button takes it back.
TEST_F(ClassicDialogTest, EachDialogsLoopPassesOnAndMovesTheFocusByItsKind) {
  dir_.File("class.zoldat", "rows");
  dir_.File("roster.zolview", "view");
  zoltest::WriteCatalogSeed(dir_ / "notes.zolcat", R"({"entries": [{"name": "A", "type": "SOURCE"}]})");
  host().area<sim::Libraries>().Attach("SCHOOL", dir_.Path());
  Assign("REP", dir_.File("report.txt"));
  std::string libref = "SCHOOL  ";
  CountedName catalog = zoltest::Counted("NOTES", ' '), entry = zoltest::Counted("A", ' ');
  auto member = [&](const char* name, const char* type, bool data) {
    CountedName counted = zoltest::Counted(name);
    std::string type8 = type;
    return data ? CallRoutine<routine::PropSheetDataMember>(nullptr, libref.data(), &counted, type8.data(), nullptr)
                : CallRoutine<routine::PropSheetMember>(nullptr, libref.data(), &counted, type8.c_str(), nullptr);
  };
  const struct {
    const char* what;
    std::function<Status()> open;
    bool fullLoop;
    int32_t ring;
    const char* first;
  } cases[] = {
      {"library", [&] { return Library(nullptr); }, true, 3, "Close"},
      {"fileref", [&] { return CallRoutine<routine::PropSheetFileref>(nullptr, "REP     "); }, false, 3, "Close"},
      {"catalog entry",
       [&] { return CallRoutine<routine::PropSheetCatalogEntry>(nullptr, libref.c_str(), &catalog, &entry, "SOURCE  "); },
       false, 4, "OK"},
      {"catalog member", [&] { return member("NOTES", "CATALOG ", false); }, true, 3, "Close"},
      {"view member", [&] { return member("ROSTER", "VIEW    ", false); }, true, 4, "OK"},
      {"data member", [&] { return member("CLASS", "DATA    ", true); }, true, 4, "OK"},
  };
  host().Bind<sim::svc::HostFocusMove>(&FocusGoesNowhere);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    host().ClearTranscript();
    g_moves.clear();
    Steps("event 1043\nevent 10\nevent 11\ncommand \";CANCEL;\"");
    EXPECT_EQ(c.open(), 0);
    EXPECT_EQ(g_moves, (std::vector<std::string>{std::to_string(c.ring) + " forward from " + c.first,
                                                 std::to_string(c.ring) + " back from " + c.first}));
    EXPECT_EQ(host().TranscriptHas("control", "message 8204"), c.fullLoop);
  }
}

TEST_F(ClassicDialogTest, AnUnassignedLibrefIsCheckedUpperCasedAndMakesNoFrame) {
  Steps("answer ok");
  const size_t frames = Frames().Open().size();
  EXPECT_EQ(Library(nullptr, "nosuch  "), StatusFailed);
  EXPECT_EQ(Frames().Open().size(), frames);
  EXPECT_EQ(Frames().Made("Nosuch Properties"), nullptr);
  const std::vector<std::string> boxes = Transcript("box");
  ASSERT_FALSE(boxes.empty());
  EXPECT_NE(boxes.front().find("The library is not assigned."), std::string::npos) << boxes.front();
}

// What fails, and what the entry answers: StatusFailed, nothing left (teardown checks).
TEST_F(ClassicDialogTest, FailuresTakeDownWhatWasMadePageBeforeFrame) {
  TestFrame parent("Explorer", 2, 5, 30, 100);
  const std::vector<std::pair<const char*, std::function<void()>>> cases = {
      {"frame refused", [&] { host().FailService<svc::HostFrameCheck>(1); }},
      {"no window", [&] { host().FailService<svc::HostFrameCreateWindow>(1); }},
      {"no button", [&] { host().FailService<svc::HostCreateControl>(1); }},
      {"no page", [&] { host().FailService<svc::HostCreateControl>(2); }},
      {"not shown", [&] { host().FailService<svc::HostFrameShow>(1); }},
  };
  for (const auto& [what, fail] : cases) {
    SCOPED_TRACE(what);
    fail();
    EXPECT_EQ(Library(parent.get()), StatusFailed);
    EXPECT_EQ(Frames().Blocks(parent.get()), 0);
    EXPECT_EQ(Controls().TakenDownWithFrame(), 0);
    if (const sim::SimFrame* f = Frames().Made(kWorkTitle)) {
      EXPECT_TRUE(f->destroyed);
    }
    host().ClearServiceFaults();
  }
}

TEST_F(ClassicDialogTest, FilerefTitleAndIcon) {
  const std::string file = dir_.File("report.txt");
  Assign("REP", file);
  Steps("\"report.txt Properties\": command \"OTHER\"\n\"report.txt Properties\": command \";END;\"");
  EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(nullptr, "rep     "), 0);
  const sim::SimFrame& f = Made("report.txt Properties");
  EXPECT_EQ(static_cast<int32_t>(f.record.icon), host().area<sim::Files>().TypeIcon("TXT     "));
  int told = 0;  // the reduced loop passes no command on
  for (const std::string& line : Transcript("control")) told += line.find("message 8194") != std::string::npos;
  EXPECT_EQ(told, 0);

  // The file's own icon first; the fileref's own name where the host says so.
  host().area<sim::Files>().SetFileIcon(file, 77);
  host().area<sim::Files>().SetFilerefEngine("REP", "DISK", true);
  Steps("\"Rep Properties\": command \";END;\"");
  EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(nullptr, "REP     "), 0);
  EXPECT_EQ(Made("Rep Properties").record.icon, 77u);

  // Another engine: the fileref's name, the icon still from the path.
  host().area<sim::Files>().SetFilerefEngine("REP", "ZIP", false);
  host().FailService<svc::HostQueryFileIcon>(1);
  Steps("\"Rep Properties\": command \";END;\"");
  EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(nullptr, "REP     "), 0);
  EXPECT_EQ(static_cast<int32_t>(Made("Rep Properties").record.icon), host().area<sim::Files>().TypeIcon("TXT     "));

  // Unassigned: still a dialog, by its name, icon 3.
  Steps("\"Nofile Properties\": command \";END;\"");
  EXPECT_EQ(CallRoutine<routine::PropSheetFileref>(nullptr, "NOFILE  "), 0);
  EXPECT_EQ(Made("Nofile Properties").record.icon, 3u);
}

}  // namespace
