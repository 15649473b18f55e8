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
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_frame.h"

namespace {

using zoltest::CallRoutine;
using zoltest::TestFrame;
namespace svc = host::svc;

constexpr char kWorkTitle[] = "Work Properties";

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

TEST_F(ClassicDialogTest, LayoutInNormalAndCompactMode) {
  for (bool compact : {false, true}) {
    SCOPED_TRACE(compact);
    if (compact) Frames().display().flags |= DisplayFixedSize;
    Steps("event 1027\ncommand \";END;\"");
    EXPECT_EQ(Library(nullptr), 0);
    const auto buttons = Made(kWorkTitle, ClassButton);
    const auto pages = Made(kWorkTitle, ClassPropertyTree);  // the page's child, laid out as the page
    ASSERT_EQ(buttons.size(), 1u);
    ASSERT_FALSE(pages.empty());  // the property tree, then its tree of nodes
    const int32_t w = 60 * 8, h = 24 * 16;  // the frame's cells of 8 by 16 pixels
    const sim::SimControl& b = *buttons[0];
    EXPECT_EQ(b.text, "Close");
    if (compact) {
      EXPECT_EQ(b.width, 40);
      EXPECT_EQ(w - (b.x + b.width), 16);
      EXPECT_EQ(b.y, h - (b.height + 16));
    } else {
      EXPECT_EQ(std::vector<int32_t>({b.x, b.y, b.width, b.height}),
                std::vector<int32_t>({w - 10 - 44, h - 30, 44, 20}));
      EXPECT_EQ(std::vector<int32_t>({pages[0]->x, pages[0]->y, pages[0]->width, pages[0]->height}),
                std::vector<int32_t>({5, 4, w - 8, h - 30 - 10}));
    }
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
