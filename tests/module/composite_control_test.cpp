/*
 * Exercises the sample composite control, which presents a text and an entry field to the host as
 * one control with its own method table. The fixture creates it on a frame through
 * HostCreateControl, and the tests then drive it through the Control calls and look at the
 * simulated children to see what arrived. Creation and destruction are checked by what stays live:
 * callbacks, blocks of the frame's pool and controls in the frame. The geometry helpers are tried
 * both on this control and on a hand-built one that merely records its SetAttributes calls.
 */
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "module/composite_control.h"
#include "module/host_calls.h"
#include "tests/support/test_frame.h"

namespace {

// What the SetAttributes of a control of the test's own received, call by call.
std::vector<std::vector<std::pair<int16_t, int64_t>>>* g_setCalls = nullptr;

// Dereferences g_setCalls unchecked, so a test must point it at a vector before any call can
// arrive. Each call gets its own inner vector, which lets a test tell one call with four
// attributes from four calls with one.
Status RecordSetAttributes(void*, ControlAttribute* list, int32_t count) {
  auto& call = g_setCalls->emplace_back();
  for (int32_t i = 0; i < count; ++i) {
    EXPECT_EQ(list[i].valueType, AttrInteger);
    call.emplace_back(list[i].code, list[i].value);
  }
  return 0;
}

constexpr int32_t kSampleClass = ClassSampleComposite;
// A code the sample does not keep.
constexpr int16_t kUnknownCode = 41;

class CompositeTest : public zoltest::FrameTest {
 protected:
  // The same name is used by Child and by the Frame lookups in the tests to find this frame again.
  CompositeTest() : FrameTest("Sample") {}
  Status Create(std::vector<ControlAttribute> list, ControlHandle** out) {
    return HostCreateControl(out, window(), 0, kSampleClass, list.data(), static_cast<int32_t>(list.size()), nullptr);
  }
  ControlHandle* Sample(std::vector<ControlAttribute> list = {AttrInt(attr::X, 20), AttrInt(attr::Y, 10)}) {
    ControlHandle* c = nullptr;
    EXPECT_EQ(Create(std::move(list), &c), 0);
    return c;
  }
  sim::SimControl& Child(const char* name) { return *Control("Sample", name); }
  // Counts blocks in the pool of the frame's owner, from which the control takes its memory; a
  // test that expects 0 therefore relies on nothing else holding blocks there.
  int64_t FrameBlocks() { return host().pools().LiveBlocks(frame()->owner->pool); }
};

TEST_F(CompositeTest, ChildrenFollowTheControlsPosition) {
  ControlHandle* sample = Sample();
  EXPECT_EQ(sample->word, static_cast<uint32_t>(kSampleClass));
  sim::SimControl& text = Child("text#1");
  sim::SimControl& entry = Child("entry#1");
  EXPECT_EQ(text.text, "Hello World!");
  EXPECT_EQ(text.text2, "Your Basic Composite Control");
  EXPECT_EQ(entry.text2, "Enter Text Here");
  // The entry field sits 50 below the text: the control's Y of 10 puts the text at 10 and the
  // entry at 60.
  EXPECT_EQ((std::vector<int32_t>{text.x, text.y, entry.x, entry.y}), (std::vector<int32_t>{20, 10, 20, 60}));
  int32_t textWidth = 0;
  ControlGetSize(&text.handle, nullptr, nullptr, &textWidth, nullptr);
  EXPECT_EQ(entry.width, textWidth);

  // Only Y is sent, so X has to keep its stored value of 20 while both children move: 100 for the
  // text, 100 + 50 = 150 for the entry.
  ControlAttribute move[] = {AttrInt(attr::Y, 100)};
  EXPECT_EQ(ControlSetAttributes(sample, move, 1), 0);
  EXPECT_EQ(text.y, 100);
  EXPECT_EQ(entry.y, 150);
  EXPECT_EQ(entry.x, 20);
}

TEST_F(CompositeTest, AttributesKeepTheirValuesAndMarkUnknownCodes) {
  ControlHandle* sample = Sample();
  ControlAttribute set[] = {AttrInt(attr::X, 5),       AttrInt(kUnknownCode, 1),   AttrInt(attr::Y, 7),
                            AttrI16(attr::Shown, 5),    AttrI16(attr::Enabled, -1), AttrInt(attr::Width, 300),
                            AttrInt(attr::Height, 0x80000000)};
  // One unknown code does not fail the call or stop the attributes after it. The call answers 0,
  // and the refusal shows only in the status of that one entry.
  EXPECT_EQ(ControlSetAttributes(sample, set, 7), 0);
  std::vector<uint32_t> statuses;
  for (const ControlAttribute& a : set) statuses.push_back(a.status);
  const auto unsupported = static_cast<uint32_t>(StatusAttributeUnsupported);
  EXPECT_EQ(statuses, (std::vector<uint32_t>{0, unsupported, 0, 0, 0, 0, 0}));

  ControlAttribute get[] = {AttrQuery(attr::Shown, AttrShort), AttrQuery(attr::Enabled, AttrShort),
                            AttrQuery(attr::X),                 AttrQuery(attr::Y),
                            AttrQuery(attr::Width),             AttrQuery(attr::Height),
                            AttrQuery(attr::Text, AttrText)};
  EXPECT_EQ(ControlGetAttributes(sample, get, 7), 0);
  EXPECT_EQ(get[0].value, 5);
  // Enabled was set to -1 as a 16-bit value. Comparing just the low 16 bits keeps the check
  // independent of how the upper part of the 64-bit value is filled.
  EXPECT_EQ(static_cast<uint16_t>(get[1].value), 0xFFFF);
  // The height comes back as 2147483648, not as a negative number, so the 32-bit value must be
  // widened without its sign.
  EXPECT_EQ((std::vector<int64_t>{get[2].value, get[3].value, get[4].value, get[5].value}),
            (std::vector<int64_t>{5, 7, 300, 0x80000000}));
  EXPECT_EQ(get[6].status, unsupported);
}

TEST_F(CompositeTest, TheMethodTableAnswersAsTheFrameworkSays) {
  ControlHandle* sample = Sample();
  ControlMethodTable& m = *sample->methods;
  // Slots of differing purpose are all invoked with the DeleteItem signature, which works because
  // the answer is the same fixed status whatever the arguments. The message adds 1 to number the
  // slots from one.
  for (int s = SlotAddItem; s <= SlotSpare17; ++s)
    EXPECT_EQ(InvokeCallback<method::DeleteItem>(m.slot[s], sample, nullptr), StatusNotSupported) << "slot " << s + 1;
  EXPECT_EQ(InvokeCallback<method::Any>(m.slot[SlotLast]), 0);

  int32_t w = 0;
  EXPECT_EQ(ControlMethods(sample, ListAddRows, nullptr, 0), StatusFailed);
  EXPECT_EQ(ControlGetSize(sample, nullptr, nullptr, &w, nullptr), StatusFailed);
  EXPECT_EQ(ControlSetSize(sample, 1, 2, 3, 4), StatusFailed);
  EXPECT_EQ(ControlCleanupResources(sample, nullptr, 0), StatusFailed);
  EXPECT_EQ(ControlSetFocus(sample), StatusFailed);
  EXPECT_EQ(host().Log(), (std::vector<std::string>{"Inside CompositeMethods", "Inside CompositeGetSize",
                                                     "Inside CompositeSetSize", "Inside CompositeCleanupResources",
                                                     "Inside CompositeSetFocus"}));

  // Grey goes to every child as given, the state negated; the state answered is the
  // negation of the first child's.
  EXPECT_EQ(ControlSetGreyed(sample, 1), 0);
  EXPECT_TRUE(Child("text#1").greyed && Child("entry#1").greyed);
  EXPECT_EQ(ControlGetState(sample), 0);
  ControlSetGreyed(sample, 0);
  EXPECT_EQ(ControlGetState(sample), 1);
  EXPECT_EQ(ControlSetState(sample, 1), 0);
  // Setting 1 on the composite stores 0 in both children, by the negation described above.
  EXPECT_EQ(Child("text#1").state, 0);
  EXPECT_EQ(Child("entry#1").state, 0);
}

TEST_F(CompositeTest, TypingReplacesTheText) {
  Sample();
  // The step is queued first and is played when the frame waits for an event; the entry field's
  // callback then copies the typed text to the text control.
  Steps("type \"Good morning\" in entry#1");
  HostFrameWaitEvent(frame());
  EXPECT_EQ(Child("text#1").text, "Good morning");
  EXPECT_EQ(host().area<sim::Controls>().HandedOut(), 0);
}

TEST_F(CompositeTest, DestroyLeavesNothingLive) {
  ControlHandle* sample = Sample();
  ASSERT_EQ(host().LiveCallbacks(), 14);  // 13 method handles and the entry field's callback
  EXPECT_EQ(ControlDestroy(sample), 0);
  EXPECT_EQ(host().LiveCallbacks(), 0);
  EXPECT_TRUE(host().area<sim::Controls>().In(*Frame("Sample")).empty());
  EXPECT_EQ(FrameBlocks(), 0);
  EXPECT_EQ(host().Log(), std::vector<std::string>{"Inside CompositeDestroy"});
}

TEST_F(CompositeTest, AFailedCreateGivesBackWhatItMade) {
  // Each case makes one step of the creation fail, in the order the steps are taken within each
  // kind of resource. What was made before that step must be given back, whichever step it is.
  struct Failure {
    const char* what;
    std::optional<host::ServiceIndex> service;  // or none: the frame's pool runs out after `nth` blocks
    int nth;
  };
  // The counts follow from the creation itself. The pool allows 0 blocks, so the handle fails, or
  // 1, so the instance fails. Callbacks 1 to 13 are method handles and 14 is the entry field's.
  // HostCreateControl starts at 2 because call 1 is the one that makes the composite.
  const Failure failures[] = {
      {"handle", std::nullopt, 0},
      {"instance", std::nullopt, 1},
      {"first method handle", host::ServiceIndex::HostCreateCallbackHandle, 1},
      {"spare method handle", host::ServiceIndex::HostCreateCallbackHandle, 13},
      {"entry field callback", host::ServiceIndex::HostCreateCallbackHandle, 14},
      {"text control", host::ServiceIndex::HostCreateControl, 2},
      {"entry field", host::ServiceIndex::HostCreateControl, 3},
  };
  for (const Failure& f : failures) {
    if (f.service)
      host().FailServiceAt(*f.service, f.nth, false);
    else
      host().pools().FailAfter(frame()->owner->pool, f.nth);
    // A value that is neither null nor a real control, so that finding nullptr afterwards proves
    // the failed call wrote the result.
    ControlHandle* made = reinterpret_cast<ControlHandle*>(1);
    EXPECT_EQ(Create({AttrInt(attr::Y, 10)}, &made), StatusFailed) << f.what;
    // Lifts the pool limit before the next case; this does no harm where the case failed a service
    // instead.
    host().pools().FailAfter(frame()->owner->pool, -1);
    EXPECT_EQ(made, nullptr) << f.what;
    EXPECT_EQ(host().LiveCallbacks(), 0) << f.what;
    EXPECT_EQ(FrameBlocks(), 0) << f.what;
    EXPECT_TRUE(host().area<sim::Controls>().In(*Frame("Sample")).empty()) << f.what;
  }
}

TEST_F(CompositeTest, GetGeometryAnswersTheControlsOwnAttributes) {
  ControlHandle* sample = Sample({AttrInt(attr::X, 20), AttrInt(attr::Y, 10), AttrInt(attr::Width, 300)});
  // Starting from -1 shows that the height of 0, which was never set, is really written and not
  // left over.
  int32_t x = -1, y = -1, width = -1, height = -1;
  EXPECT_EQ(zolzu2::ControlGetGeometry(sample, &x, &y, &width, &height), 0);
  EXPECT_EQ((std::vector<int32_t>{x, y, width, height}), (std::vector<int32_t>{20, 10, 300, 0}));
  EXPECT_EQ(zolzu2::ControlGetGeometry(sample, nullptr, &y, nullptr, nullptr), 0);
  EXPECT_EQ(y, 10);
}

TEST_F(CompositeTest, SetGeometryPassesTheValuesGivenToTheControlsOwnSetAttributes) {
  std::vector<std::vector<std::pair<int16_t, int64_t>>> calls;
  g_setCalls = &calls;
  ControlMethodTable methods{};
  methods.slot[SlotSetAttributes] = host().MakeHostCallback(&RecordSetAttributes, this);
  // Just the SetAttributes slot is filled and the others are zero, so this control can serve no
  // other method.
  ControlHandle control{this, 0, 0, &methods};
  using Entries = std::vector<std::pair<int16_t, int64_t>>;
  struct Case {
    int32_t x, y, width, height;
    Entries sent;  // empty: no call at all
  };
  // Exactly -1 means leave this value alone. Zero and other negative numbers are real values and
  // are sent: {7, -1, -1, -2} gives one call with X = 7 and Height = -2.
  const Case cases[] = {
      {-1, -1, -1, -1, {}},
      {1, 2, 3, 4, {{attr::X, 1}, {attr::Y, 2}, {attr::Width, 3}, {attr::Height, 4}}},
      {-1, -1, 0, -1, {{attr::Width, 0}}},
      {7, -1, -1, -2, {{attr::X, 7}, {attr::Height, -2}}},
  };
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_EQ(zolzu2::ControlSetGeometry(&control, c.x, c.y, c.width, c.height), 0);
    EXPECT_EQ(calls, c.sent.empty() ? std::vector<Entries>{} : std::vector<Entries>{c.sent})
        << c.x << "," << c.y << "," << c.width << "," << c.height;
  }
  // Both the table and the vector are locals of this test, so the callback and the global pointer
  // are given up before they go out of scope.
  host().FreeCallback(methods.slot[SlotSetAttributes]);
  g_setCalls = nullptr;

  // On a composite control the values reach its children as any SetAttributes would.
  ControlHandle* sample = Sample();
  zolzu2::ControlSetGeometry(sample, -1, 30, -1, -1);
  EXPECT_EQ(Child("text#1").y, 30);
  EXPECT_EQ(Child("entry#1").y, 80);
  EXPECT_EQ(Child("entry#1").x, 20);
}

}  // namespace
