/*
 * Builds the list control for the selection tests and gives them ways to select rows, read the
 * selection and make a command current. Columns, rows and selections go in through the host's
 * control calls, while the selection is read from the simulated control's own state. All of it
 * works on the one list in list_, so MakeList comes first.
 */
#include "tests/explorer/selection_support.h"

#include "module/explorer_record.h"
#include "simhost/clipboard/clipboard.h"
#include "simhost/commands/commands.h"

namespace zoltest {

// A test may have destroyed the list itself and set list_ to null. The base teardown comes last
// because the release still needs the host's context.
void ContentListTest::TearDown() {
  if (list_ != nullptr) ControlDestroy(list_);
  // The selections live as long as the session: give them back before the count.
  zolzu2::ReleaseExplorerSelections(static_cast<zolzu2::ExplorerRecord*>(host().Context()->dm->explorerRecord));
  FrameTest::TearDown();
}

ControlHandle* ContentListTest::MakeList(const std::vector<std::string>& titles, const Rows& rows) {
  EXPECT_EQ(HostCreateControl(&list_, window(), window(), ClassList, nullptr, 0, nullptr), 0);
  for (const std::string& t : titles) {
    ControlAttribute column[] = {AttrInt(0, -1), AttrInt(0, 10), AttrStr(0, t.data(), static_cast<int64_t>(t.size()))};
    EXPECT_EQ(ControlMethods(list_, ListAddColumn, column, 3), 0);
  }
  // The items point into the caller's strings without copying them, so rows must stay alive until
  // the add call returns.
  std::vector<std::vector<TextItem>> cells;
  std::vector<TextItem*> pointers;
  for (const auto& row : rows) {
    std::vector<TextItem> c;
    for (const std::string& s : row) c.push_back(TextItem{static_cast<uint32_t>(s.size()), 0, s.c_str()});
    cells.push_back(std::move(c));
  }
  for (auto& c : cells) pointers.push_back(c.data());
  // The first row sets the cell count for all, so every row needs at least as many cells.
  const uint32_t perRow = rows.empty() ? 1 : static_cast<uint32_t>(rows[0].size());
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr),
                            AttrRowList(0, static_cast<int64_t>(rows.size()), perRow, pointers.data())};
  EXPECT_EQ(ControlMethods(list_, ListAddRows, add, 3), 0);
  return list_;
}

void ContentListTest::SelectRows(const std::vector<int32_t>& rows) {
  ControlAttribute a = AttrArray(attr::Selection, AttrIntArray, static_cast<int64_t>(rows.size()), rows.data());
  ControlSetAttributes(list_, &a, 1);
}

std::vector<int32_t> ContentListTest::SelectedRows() {
  std::vector<int32_t> out;
  const sim::SimControl* c = host().area<sim::Controls>().Find(list_);
  // Rows come out in ascending order whatever order they were selected in; index 0 is reported as
  // row 1. A control that is not found gives an empty result.
  for (size_t i = 0; c != nullptr && i < c->rows.size(); ++i)
    if (c->rows[i].selected) out.push_back(static_cast<int32_t>(i + 1));
  return out;
}

void ContentListTest::MakeCurrent(const std::string& command) {
  auto& commands = host().area<sim::Commands>();
  commands.Submit(command + ";");
  // Taking the command off the queue makes it current and leaves just what the handler adds for
  // later checks.
  commands.TakeNext();
}

std::vector<std::string> ContentListTest::Clipboard() { return host().area<sim::Clipboard>().Lines(); }

}  // namespace zoltest
