// The library options form as the user sees it: labels as wide as their text measures,
// the notice that stands in for a form where it was put, and the assignment control's
// focus list, which never holds a control of a form that is gone.
#include <functional>
#include <string>
#include <vector>

#include "host/messages.h"
#include "module/dialog_builder.h"
#include "selectors/lib_option.h"
#include "simhost/windows/frames.h"
#include "tests/selectors/selector_fixture.h"

namespace {

using zolzu2::BoxOf;
using zolzu2::LibOptionItem;
using zolzu2::LibOptionRecord;

class OptionFormTest : public zoltest::FrameTest {
 protected:
  OptionFormTest() : FrameTest("Options") {}

  // An engine TEST whose items are these lines, ended by "!".
  void TestEngine(const std::vector<std::string>& items) {
    Lines(300, {"TEST||700"});
    Lines(700, items);
  }
  void Lines(int32_t first, const std::vector<std::string>& lines) {
    const int32_t set = zolzu2::msg::LibraryDefinitionSet;
    for (size_t i = 0; i < lines.size(); ++i) host().messages().Set(set, first + static_cast<int32_t>(i), lines[i]);
    host().messages().Set(set, first + static_cast<int32_t>(lines.size()), "!");
  }
  ControlHandle* Make(int32_t cls, std::vector<ControlAttribute> list, Status expected = 0) {
    ControlHandle* made = nullptr;
    EXPECT_EQ(HostCreateControl(&made, window(), window(), cls, list.data(), static_cast<int32_t>(list.size()), nullptr),
              expected);
    return made;
  }
  static std::vector<LibOptionItem*> Items(ControlHandle* c) {
    std::vector<LibOptionItem*> out;
    for (LibOptionItem* i = static_cast<LibOptionRecord*>(c->instance)->first; i != nullptr; i = i->next)
      out.push_back(i);
    return out;
  }
};

TEST_F(OptionFormTest, ALabelTakesTheWidthItsTextMeasuresAndTheFieldsStandPastTheWidest) {
  // The font's characters are wider than the display's cells.
  host().area<sim::Frames>().font().charWidth = 9;
  ASSERT_EQ(host().area<sim::Frames>().display().cellWidth, 8);
  TestEngine({"L|Folder:", "T|0|||0|0|a", "L|Access level:", "T|0|||0|0|b"});
  ControlHandle* c = Make(ClassLibraryOptions, {AttrInt(attr::X, 20), AttrInt(attr::Y, 30), AttrInt(attr::Width, 400),
                                                AttrInt(attr::Height, 200), AttrStr(attr::Text, "TEST")});
  const std::vector<LibOptionItem*> items = Items(c);
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(BoxOf(items[0]->control).width, 7 * 9);
  EXPECT_EQ(BoxOf(items[2]->control).width, 13 * 9);
  for (LibOptionItem* field : {items[1], items[3]}) EXPECT_EQ(BoxOf(field->control).x, 20 + 10 + 13 * 9 + 10);
  ControlDestroy(c);
}

TEST_F(OptionFormTest, TheNoticeOfAFailedChoiceRoutineStaysWhereItStands) {
  TestEngine({"L|Encoding:", "C|0|ENC||0|0|e|@BADLIST"});
  ControlHandle* c = Make(ClassLibraryOptions, {AttrInt(attr::X, 20), AttrInt(attr::Y, 30), AttrStr(attr::Text, "TEST")},
                          StatusRoutineFailed);
  ASSERT_NE(c, nullptr);
  ControlHandle* notice = Items(c)[0]->control;
  ASSERT_NE(notice, nullptr);
  // Setting the control's place again puts its form back where the build put it.
  ControlAttribute moved[] = {AttrInt(attr::X, 300), AttrInt(attr::Y, 300)};
  ControlSetAttributes(c, moved, 2);
  EXPECT_EQ(BoxOf(notice).x, 30);
  EXPECT_EQ(BoxOf(notice).y, 23);
  ControlDestroy(c);
}

TEST_F(OptionFormTest, AnOptionsControlMadeAgainWithAFailureLeavesNoDeadControlInTheFocusList) {
  struct Case {
    const char* what;
    std::function<void()> fail;
  } cases[] = {
      {"the new form fails", [this] { host().FailService<sim::svc::HostPoolCreate>(1); }},
      {"no new control", [this] { host().FailService<sim::svc::HostCreateControl>(1); }},
  };
  for (const Case& k : cases) {
    ControlHandle* c = Make(ClassLibraryAssignment, {AttrInt(attr::X, 10), AttrInt(attr::Y, 10),
                                                     AttrInt(attr::Width, 600), AttrInt(attr::Height, 400)});
    sim::SimControl* engines = nullptr;
    for (sim::SimControl* s : host().area<sim::Controls>().In(*Frame("Options")))
      if (s->cls == ClassChoice && engines == nullptr) engines = s;
    ASSERT_NE(engines, nullptr);
    auto pick = [&](int32_t item) {
      engines->chosen = item;
      ControlEvent event{};
      event.kind = EventPressed;
      event.data = engines->data;
      return zolzu2::LibAssignEngineChanged(engines->Handle(), &event, nullptr, 0);
    };
    // PLAIN's form has fields to focus; then another engine's form fails.
    ASSERT_EQ(pick(3), 0) << k.what;
    k.fail();
    EXPECT_EQ(pick(2), StatusCallbackFailed) << k.what;
    ControlAttribute focus = AttrQuery(attr::FocusList);
    ASSERT_EQ(ControlGetAttributes(c, &focus, 1), 0);
    EXPECT_EQ(focus.value, 3) << k.what;
    const auto* handles = static_cast<ControlHandle* const*>(focus.pointer);
    for (int64_t i = 0; i < focus.value; ++i) {
      EXPECT_NE(host().area<sim::Controls>().Find(handles[i]), nullptr) << k.what << ": entry " << i + 1;
    }
    ControlDestroy(c);
  }
}

}  // namespace
