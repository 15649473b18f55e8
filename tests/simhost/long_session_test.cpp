// A long session: the host lets go of what closed windows held, and still catches a
// handle used after its window went and still reports what a window long gone left.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <set>
#include <string>
#include <vector>

#include "host/library.h"
#include "module/host_calls.h"
#include "simhost/core/sanitizers.h"
#include "simhost/controls/controls.h"
#include "simhost/windows/frames.h"
#include "tests/support/host_test.h"

namespace {

using zoltest::CallRoutine;

int32_t Heard(HostWindow*, void*, int32_t) { return 0; }

class LongSessionTest : public zoltest::HostTest {
 protected:
  // A test that leaves something on purpose ends its host itself.
  void TearDown() override {
    if (sim_) HostTest::TearDown();
  }
  // A frame of that title with a button in its window.
  HostFrame* Window(const std::string& title, ControlHandle** button = nullptr, HostWindow** in = nullptr) {
    HostFrame* frame = nullptr;
    EXPECT_EQ(HostFrameCreate(host().Session(), &frame, 0, title.c_str(), 0), 0);
    HostWindow* window = nullptr;
    HostFrameCreateWindow(frame, &window, 1, 1, 10, 40, 0);
    if (in) *in = window;
    ControlHandle* made = nullptr;
    ControlAttribute label = AttrStr(attr::Text, "OK");
    HostCreateControl(&made, window, window, ClassButton, &label, 1, nullptr);
    if (button) *button = made;
    return frame;
  }
  // Windows opened and closed, each with its button.
  void Rounds(int n) {
    for (int i = 0; i < n; ++i) HostFrameDestroy(Window("Round " + std::to_string(i)));
  }
  bool Reports(const std::string& fragment) {
    const std::vector<std::string> problems = host().Accounting();
    return std::any_of(problems.begin(), problems.end(),
                       [&](const std::string& p) { return p.find(fragment) != std::string::npos; });
  }
};

TEST_F(LongSessionTest, AHandleOfAClosedWindowIsCaughtWhileOthersComeAndGo) {
  ControlHandle* button = nullptr;
  HostFrame* old = Window("Old", &button);
  ASSERT_EQ(HostFrameDestroy(old), 0);
  // Windows come and go, and many handles are released: the button's methods are its
  // record's, and stay dead with it.
  Rounds(static_cast<int>(sim::Frames::kGoneKept) - 1);
  for (int i = 0; i < 5000; ++i) host().FreeCallback(host().MakeHostCallback(&Heard, this));
  EXPECT_EQ(ControlSetGreyed(button, 1), StatusFailed);
  EXPECT_EQ(HostFrameShow(old), StatusFailed);
  const std::vector<std::string> faults = TakeFaults();
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_NE(faults[0].find("released callback handle"), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find("destroyed frame \"Old\""), std::string::npos) << faults[1];
  // A closed window stays readable a while, then goes.
  const sim::SimFrame* made = host().area<sim::Frames>().Made("Old");
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(host().area<sim::Controls>().EverIn(*made).size(), 1u);
  Rounds(1);
  EXPECT_EQ(host().area<sim::Frames>().Made("Old"), nullptr);
}

// Once the host let go of what a window held, the handles the module may still keep read
// dead records, never freed memory nor a newer window's: every use is refused.
TEST_F(LongSessionTest, AHandleKeptPastItsWindowsRecordIsRefused) {
  ControlHandle* button = nullptr;
  HostWindow* window = nullptr;
  HostFrame* old = Window("Old", &button, &window);
  MemoryPool* pool = old->owner->pool;
  ASSERT_EQ(HostFrameDestroy(old), 0);
  std::set<const void*> taken = {old, window, button, pool};
  for (size_t i = 0; i <= sim::Frames::kGoneKept; ++i) {
    ControlHandle* b = nullptr;
    HostWindow* w = nullptr;
    HostFrame* f = Window("Round", &b, &w);
    EXPECT_TRUE(taken.insert(f).second && taken.insert(w).second && taken.insert(b).second &&
                taken.insert(f->owner->pool).second)
        << "round " << i << " reuses a record a module may still hold";
    HostFrameDestroy(f);
  }
  ASSERT_EQ(host().area<sim::Frames>().Made("Old"), nullptr);
  EXPECT_EQ(window->frame, old);
  EXPECT_EQ(old->title, nullptr);
  EXPECT_EQ(ControlSetGreyed(button, 1), StatusFailed);
  EXPECT_EQ(ControlDestroy(button), StatusFailed);
  EXPECT_EQ(HostFrameShow(old), StatusFailed);
  EXPECT_EQ(pool->allocate(pool, 16, 0), nullptr);
  const std::vector<std::string> faults = TakeFaults();
  ASSERT_EQ(faults.size(), 4u);
  EXPECT_NE(faults[0].find("control whose record went"), std::string::npos) << faults[0];
  EXPECT_NE(faults[2].find("not a frame"), std::string::npos) << faults[2];
  EXPECT_NE(faults[3].find("unknown or destroyed pool"), std::string::npos) << faults[3];
}

#if !ZOL_ADDRESS_SANITIZER
// Whether the page that holds `at` is in memory.
bool Resident(const void* at) {
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  unsigned char in = 0;
  EXPECT_EQ(mincore(reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(at) & ~(page - 1)), page, &in), 0);
  return in & 1;
}

size_t ResidentBytes() {
  long total = 0, resident = 0;
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  EXPECT_TRUE(f && std::fscanf(f, "%ld %ld", &total, &resident) == 2);
  if (f) std::fclose(f);
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// What a closed window's handles reach is given back after a while, so that a long session
// holds about what a short one does; and a handle kept that long still reads a dead record
// and is refused, the page it lies on mapped again for the read.
TEST_F(LongSessionTest, ALongSessionGivesBackWhatItsHandlesReachAndStillRefusesThem) {
  // Past the first pages, which hold what lives as long as the host (its own pools).
  Rounds(300);
  ControlHandle* button = nullptr;
  HostWindow* window = nullptr;
  HostFrame* old = Window("Old", &button, &window);
  HostOwner* owner = old->owner;
  MemoryPool* pool = owner->pool;
  CallbackHandle released = host().MakeHostCallback(&Heard, this);
  host().FreeCallback(released);
  ASSERT_EQ(HostFrameDestroy(old), 0);
  Rounds(5000);
  const size_t before = ResidentBytes();
  Rounds(5000);
  EXPECT_LT(ResidentBytes(), before + (size_t{128} << 10)) << "5,000 windows more";
  for (const void* face : std::initializer_list<const void*>{old, owner, window, button, pool, released})
    EXPECT_FALSE(Resident(face)) << face;
  EXPECT_EQ(old->title, nullptr);
  EXPECT_EQ(window->frame->title, nullptr);
  EXPECT_EQ(ControlSetGreyed(button, 1), StatusFailed);
  EXPECT_EQ(HostFrameShow(old), StatusFailed);
  EXPECT_EQ(pool->allocate(pool, 16, 0), nullptr);
  EXPECT_EQ(owner->pool->allocate(owner->pool, 16, 0), nullptr);
  EXPECT_EQ(InvokeCallback<WindowHandlerCallback>(released, nullptr, nullptr, 0), StatusFailed);
  const std::vector<std::string> faults = TakeFaults();
  ASSERT_EQ(faults.size(), 5u);
  EXPECT_NE(faults[0].find("control whose record went"), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find("not a frame"), std::string::npos) << faults[1];
  EXPECT_NE(faults[2].find("unknown or destroyed pool"), std::string::npos) << faults[2];
  EXPECT_NE(faults[3].find("unknown or destroyed pool"), std::string::npos) << faults[3];
  EXPECT_NE(faults[4].find("released callback handle"), std::string::npos) << faults[4];
  EXPECT_TRUE(Resident(old) && Resident(button));
}
#endif

// A property page hands its tree's callback and its nodes' callbacks over: a closed sheet
// keeps none of them once its window's records went.
TEST_F(LongSessionTest, AClosedPropertySheetKeepsNoCallbackHandle) {
  auto sheets = [&](int n) {
    for (int i = 0; i < n; ++i) {
      Steps("\"Work Properties\": close");
      EXPECT_EQ(CallRoutine<routine::PropSheetLibrary>(nullptr, "work    "), 0);
    }
    Rounds(static_cast<int>(sim::Frames::kGoneKept) + 1);
    return host().HeldCallbacks();
  };
  const int once = sheets(1);
  EXPECT_EQ(sheets(5), once);
}

// A released callback handle, and a closed catalog long gone, stay dead: no handle made
// later takes their place.
TEST_F(LongSessionTest, ALongGoneHandleIsNeverAnotherOne) {
  CallbackHandle released = host().MakeHostCallback(&Heard, this);
  host().FreeCallback(released);
  CatalogOpenRequest request{};
  std::memcpy(request.libref, "ZOLUSER ", 8);
  request.name.length = 7;
  std::memcpy(request.name.text, "PROFILE", 7);
  request.mode = CatalogRead;
  CatalogHandle closed = nullptr;
  ASSERT_GE(HostCatalogOpen(&request, &closed), 0);
  ASSERT_EQ(HostCatalogClose(closed, 0), 0);
  for (int i = 0; i < 5000; ++i) {
    CallbackHandle h = host().MakeHostCallback(&Heard, this);
    ASSERT_NE(h, released);
    host().FreeCallback(h);
  }
  for (int i = 0; i < 100; ++i) {
    CatalogHandle c = nullptr;
    ASSERT_GE(HostCatalogOpen(&request, &c), 0);
    ASSERT_NE(c, closed);
    HostCatalogClose(c, 0);
  }
  EXPECT_EQ(InvokeCallback<WindowHandlerCallback>(released, nullptr, nullptr, 0), StatusFailed);
  EXPECT_EQ(HostCatalogClose(closed, 0), StatusFailed);
  const std::vector<std::string> faults = TakeFaults();
  ASSERT_EQ(faults.size(), 2u);
  EXPECT_NE(faults[0].find("released callback handle"), std::string::npos) << faults[0];
  EXPECT_NE(faults[1].find("not a catalog handle"), std::string::npos) << faults[1];
}

// The module keeps a listener's control handle after the control's window closed; its
// notice must be refused, whether the host still keeps the control's record or let it go.
TEST_F(LongSessionTest, TheModuleTellingAListenerWhoseWindowWentIsRefused) {
  const struct {
    int rounds;
    const char* fault;
  } cases[] = {{0, "released callback handle"},
               {static_cast<int>(sim::Frames::kGoneKept) + 1, "control whose record went"}};
  for (const auto& c : cases) {
    ControlHandle* button = nullptr;
    HostFrame* frame = Window("Listening", &button);
    ListenerNode* node = nullptr;
    ASSERT_EQ(CallRoutine<routine::ListenerAdd>(uint64_t{5}, button, &node), 0);
    ASSERT_EQ(HostFrameDestroy(frame), 0);
    Rounds(c.rounds);
    EXPECT_EQ(CallRoutine<routine::ListenerNotify>(uint64_t{5}, nullptr, nullptr, 0u), 0);
    const std::vector<std::string> faults = TakeFaults();
    ASSERT_EQ(faults.size(), 1u) << c.rounds << " rounds";
    EXPECT_NE(faults[0].find(c.fault), std::string::npos) << faults[0];
    EXPECT_EQ(CallRoutine<routine::ListenerRemove>(node), 0);
  }
}

TEST_F(LongSessionTest, WhatAWindowLongGoneLeftIsStillReported) {
  HostWindow* window = nullptr;
  HostFrame* old = Window("Old", nullptr, &window);
  ControlHandle* field = nullptr;
  ControlAttribute text = AttrStr(attr::Text, "kept");
  HostCreateControl(&field, window, window, ClassEntry, &text, 1, nullptr);
  ControlAttribute read = AttrQuery(attr::Text, AttrText);
  ASSERT_EQ(ControlGetAttributes(field, &read, 1), 0);
  uint64_t registration = 0;
  CallbackHandle handler = host().MakeHostCallback(&Heard, this);
  ASSERT_EQ(HostWindowAddHandler(&registration, window, handler, nullptr, 1), 0);
  ASSERT_EQ(HostFrameDestroy(old), 0);
  Rounds(static_cast<int>(sim::Frames::kGoneKept) + 1);
  ASSERT_EQ(host().area<sim::Frames>().Made("Old"), nullptr);
  EXPECT_TRUE(Reports("1 text (" + std::to_string(attr::Text) + ") of entry (destroyed) handed out by the host and never given back"));
  EXPECT_TRUE(Reports("window handler " + std::to_string(registration) + " of \"Old\" never removed"));
  host().FreeCallback(handler);
  sim_.reset();
}

// Selected rows handed out point into the list's own rows, which go with the list: what
// was handed out stays readable until the session ends, and is reported then.
TEST_F(LongSessionTest, SelectedRowsOutliveTheirList) {
  HostWindow* window = nullptr;
  HostFrame* frame = Window("Rows", nullptr, &window);
  ControlHandle* list = nullptr;
  ASSERT_EQ(HostCreateControl(&list, window, window, ClassList, nullptr, 0, nullptr), 0);
  std::vector<std::string> names;
  for (int i = 0; i < 300; ++i) names.push_back("member" + std::to_string(i));
  std::vector<std::array<TextItem, 2>> cells;
  for (const std::string& n : names) cells.push_back({TextItem{static_cast<uint32_t>(n.size()), 0, n.c_str()}, TextItem{4, 0, "DATA"}});
  std::vector<TextItem*> rows;
  for (auto& c : cells) rows.push_back(c.data());
  constexpr int16_t p = attr::ByPosition;
  ControlAttribute add[] = {AttrInt(p, -1), AttrArray(p, AttrIntArray, 0, nullptr),
                            AttrRowList(p, static_cast<int64_t>(rows.size()), 2, rows.data())};
  ASSERT_EQ(ControlMethods(list, ListAddRows, add, 3), 0);
  ControlMethods(list, ListSelectAll, nullptr, 0);
  ControlAttribute get = AttrQuery(attr::SelectedRows, AttrList);
  ASSERT_EQ(ControlGetAttributes(list, &get, 1), 0);
  ASSERT_EQ(get.value, static_cast<int64_t>(names.size()));
  ASSERT_EQ(HostFrameDestroy(frame), 0);
  Rounds(static_cast<int>(sim::Frames::kGoneKept) + 1);
  auto** got = static_cast<TextItem**>(get.pointer);
  for (size_t r = 0; r < names.size(); ++r) {
    EXPECT_STREQ(got[r][0].text, names[r].c_str()) << r;
    EXPECT_STREQ(got[r][1].text, "DATA") << r;
  }
  EXPECT_TRUE(Reports("1 selected rows (" + std::to_string(attr::SelectedRows) +
                      ") of list (destroyed) handed out by the host and never given back"));
  sim_.reset();
}

}  // namespace
