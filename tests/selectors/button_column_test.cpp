// The selector dialog's OK/Cancel column: placed from the selector's own left edge, its
// buttons one width and stacked in order, the main list ending a cell before it.
#include <string>
#include <vector>

#include "module/dialog_builder.h"
#include "simhost/windows/frames.h"
#include "tests/selectors/selector_fixture.h"

namespace {

using zolzu2::BoxOf;
using zolzu2::ControlBox;

// The test takes only its address: a case with hook set passes it as SelectorOwnerHook, and the
// column expected then holds "Advanced..." as well.
int Hook() { return 0; }

class ButtonColumnTest : public zoltest::SelectorTest {};

TEST_F(ButtonColumnTest, TheColumnStandsFromTheSelectorsLeftEdge) {
  FontRecord& font = host().area<sim::Frames>().font();
  // Set before a selector is built, so that the cell between the main list and the column measures
  // a known 7.
  font.charWidth = 7;
  const int32_t cw = 7;
  struct Case {
    int32_t cls;
    int32_t x0;
    bool hook;
    std::vector<std::string> column;  // the buttons from the top
  } cases[] = {
      {ClassMemberSelector, 0, false, {"Ok", "Cancel"}},
      {ClassMemberSelector, 300, true, {"Ok", "Cancel", "Advanced..."}},
      {ClassLibrarySelector, 300, true, {"Ok", "Cancel", "Advanced...", "Browse..."}},
      {ClassFileSelector, 150, false, {"Ok", "Cancel"}},
  };
  const int32_t W = 420, H = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.cls) + " at " + std::to_string(c.x0));
    std::vector<ControlAttribute> list = {AttrInt(attr::X, c.x0), AttrInt(attr::Y, 40), AttrInt(attr::Width, W),
                                          AttrInt(attr::Height, H), AttrI16(attr::SelectorOwnButtons, 1)};
    if (c.hook) list.push_back(AttrPtr(attr::SelectorOwnerHook, reinterpret_cast<void*>(&Hook)));
    ControlHandle* selector = Selector(c.cls, list);
    const zolzu2::SelectorDialogRecord& d = *Record(selector).dialog;
    // A selector that had grown would end elsewhere, and the sums below, made with W, would no
    // longer hold.
    ASSERT_EQ(Record(selector).width, W) << "wide enough not to grow";
    ControlHandle* const buttons[] = {d.ok, d.cancel, d.advanced, d.browse};
    std::vector<std::string> column;
    const ControlBox ok = BoxOf(d.ok);
    // Ten units stay free at the selector's right edge: with x0 300 that edge is 720 and OK ends
    // at 710. A column counted from 0 would pass the first case only.
    EXPECT_EQ(ok.x, c.x0 + W - ok.width - 10);
    int32_t y = ok.y;
    for (ControlHandle* b : buttons) {
      // A button this selector does not have is null here. Skipping it leaves y alone, so the next
      // one must close up the gap.
      if (b == nullptr) continue;
      const ControlBox box = BoxOf(b);
      column.push_back(host().area<sim::Controls>().Find(b)->text);
      EXPECT_EQ(box.x, ok.x) << column.back();
      EXPECT_EQ(box.width, ok.width) << column.back();
      EXPECT_EQ(box.y, y) << column.back();
      y = box.y + box.height + 10;
    }
    EXPECT_EQ(column, c.column);
    const ControlBox main = BoxOf(d.mainList);
    EXPECT_EQ(main.x, c.x0);
    EXPECT_EQ(main.x + main.width, ok.x - cw);
    ControlDestroy(selector);
  }
}

}  // namespace
