// Selector controls made in a shown frame, as their owners make them, and a dialog of
// host controls put into a selector's dialog record where the dialog would put its own.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "host/selectors.h"
#include "module/host_calls.h"
#include "selectors/selector_record.h"
#include "tests/support/test_frame.h"

namespace zoltest {

using zolzu2::SelectorControlRecord;
using zolzu2::SelectorDialogRecord;

// A list attribute over texts that outlive it.
struct TextList {
  std::vector<std::string> texts;
  std::vector<TextItem> items;
  explicit TextList(std::vector<std::string> t) : texts(std::move(t)) {
    for (const std::string& s : texts) items.push_back(TextItem{static_cast<uint32_t>(s.size()), 0, s.data()});
  }
  ControlAttribute As(int16_t code, int32_t count) const {
    return AttrArray(code, AttrTextList, count, items.data());
  }
  ControlAttribute As(int16_t code) const { return As(code, static_cast<int32_t>(items.size())); }
};

inline std::vector<std::string> Texts(const ControlAttribute& a) {
  std::vector<std::string> out;
  const auto* items = static_cast<const TextItem*>(a.pointer);
  for (int64_t i = 0; items != nullptr && i < (a.value < 0 ? -a.value : a.value); ++i)
    out.emplace_back(items[i].text != nullptr ? items[i].text : "", items[i].length);
  return out;
}

class SelectorTest : public FrameTest {
 protected:
  SelectorTest() : FrameTest("Pick") {}

  ControlHandle* Selector(int32_t cls, std::vector<ControlAttribute> list = {}, CallbackHandle owner = nullptr) {
    ControlHandle* made = nullptr;
    EXPECT_EQ(HostCreateControl(&made, window(), window(), cls, list.data(), static_cast<int32_t>(list.size()), owner),
              0);
    return made;
  }
  static SelectorControlRecord& Record(ControlHandle* selector) {
    return *static_cast<SelectorControlRecord*>(selector->instance);
  }
  int64_t FrameBlocks() { return host().pools().LiveBlocks(frame()->owner->pool); }
  ControlAttribute Get(ControlHandle* selector, int16_t code) {
    ControlAttribute a = AttrQuery(code);
    ControlGetAttributes(selector, &a, 1);
    return a;
  }
  const DisplayRecord& Display() { return host().area<sim::Frames>().display(); }

  // The selector's main list shows the place at that path under the libraries ({}: the
  // libraries themselves), and the rows of those names are selected.
  void ShowPlace(ControlHandle* s, std::vector<std::string> path) {
    ControlHandle* tree = zolzu2::SelectorChildOf(Record(s).dialog->mainList, attr::BrowsePlaces);
    void* place = nullptr;
    path.insert(path.begin(), "Libraries");
    for (const std::string& name : path) {
      ControlAttribute find[] = {AttrPtr(0, place), AttrStr(0, name.data(), static_cast<int64_t>(name.size())),
                                 AttrInt(0, 2), AttrPtr(0, nullptr), AttrQuery(0, AttrPointer)};
      ASSERT_EQ(ControlMethods(tree, place == nullptr ? BrowseFindPlace : BrowseFindInside, find, 5), 0);
      place = AttrValuePointer(find[4]);
      ASSERT_NE(place, nullptr) << name;
    }
    ControlAttribute current = AttrPtr(attr::BrowsePlace, place);
    ASSERT_EQ(ControlMethods(tree, BrowseMakeCurrent, &current, 1), 0);
  }
  void SelectRows(ControlHandle* s, const std::vector<std::string>& names) {
    auto& controls = host().area<sim::Controls>();
    sim::SimControl& rows =
        *controls.Find(zolzu2::SelectorChildOf(Record(s).dialog->mainList, attr::BrowseInnerList));
    std::vector<int32_t> at;
    for (const std::string& n : names) at.push_back(controls.RowByText(rows, n));
    ASSERT_TRUE(controls.Select(rows, at));
  }

  // The dialog's children as plain host controls, in the selector's dialog record: the kind's
  // tool buttons in their icon forms, OK, Cancel, Advanced..., Browse..., and a main list
  // whose inner list is `rows` (none when `withRows` is false).
  struct Children {
    sim::SimControl* heading;
    sim::SimControl* nameField;
    sim::SimControl* mainList;
    sim::SimControl* rows;
    sim::SimControl* ok;
    sim::SimControl* cancel;
    sim::SimControl* advanced;
    sim::SimControl* browse;
    sim::SimControl* createCatalog;
    sim::SimControl* createLibrary;
  };
  Children Dialog(ControlHandle* selector, bool withRows = true) {
    // The dialog's own children go first: these take their places.
    zolzu2::SelectorFreeDialogData(&Record(selector));
    SelectorDialogRecord& d = *Record(selector).dialog;
    auto make = [this](int32_t cls, const char* text) {
      ControlHandle* c = nullptr;
      ControlAttribute label = AttrStr(attr::Text, text);
      HostCreateControl(&c, window(), window(), cls, &label, 1, nullptr);
      return c;
    };
    d.heading = make(ClassText, "Heading");
    d.nameLabel = make(ClassText, "Name:");
    d.typeLabel = make(ClassText, "Type:");
    d.typeList = make(ClassChoice, "");
    d.nameField = make(ClassEntry, "");
    d.mainList = make(ClassList, "");
    ControlHandle* rows = withRows ? make(ClassList, "") : nullptr;
    if (rows) {
      ControlAttribute inner = AttrPtr(attr::BrowseInnerList, rows);
      ControlSetAttributes(d.mainList, &inner, 1);
    }
    if (d.kind == zolzu2::DialogEntry || d.kind == zolzu2::DialogMember) {
      d.goUp = make(ClassButton, "Go Up a Level");
      d.createCatalog = make(ClassButton, "Create Catalog");
      d.toggleDetails = make(ClassButton, "Toggle Details");
    }
    d.createLibrary = make(ClassButton, "Create Library");
    d.ok = make(ClassButton, "Ok");
    d.cancel = make(ClassButton, "Cancel");
    d.advanced = make(ClassButton, "Advanced...");
    if (d.kind == zolzu2::DialogLibrary) d.browse = make(ClassButton, "Browse...");
    auto& controls = host().area<sim::Controls>();
    auto find = [&controls](ControlHandle* h) { return h ? controls.Find(h) : nullptr; };
    return Children{find(d.heading), find(d.nameField), find(d.mainList), find(rows),  find(d.ok),
                    find(d.cancel),  find(d.advanced),  find(d.browse),   find(d.createCatalog),
                    find(d.createLibrary)};
  }
};

}  // namespace zoltest
