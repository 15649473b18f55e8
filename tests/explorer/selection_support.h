// A content list of the test's own (a host list control in a shown frame) with columns
// and rows, and the readers the selection tests share.
#pragma once
#include <string>
#include <vector>

#include "host/explorer.h"
#include "simhost/controls/controls.h"
#include "tests/support/test_frame.h"

namespace zoltest {

using Rows = std::vector<std::vector<std::string>>;

class ContentListTest : public FrameTest {
 protected:
  ContentListTest() : FrameTest("Explorer 1") {}
  void TearDown() override;

  // A list with these column titles and rows (cells in column order).
  ControlHandle* MakeList(const std::vector<std::string>& titles, const Rows& rows);
  // Selects the rows (1-based), and only them.
  void SelectRows(const std::vector<int32_t>& rows);
  std::vector<int32_t> SelectedRows();
  // Makes the command current, as the host does before it hands it to the window.
  void MakeCurrent(const std::string& command);
  std::vector<std::string> Clipboard();
  // The current node the handlers are given.
  static NodeData Node(uint32_t kind, NodeEntry* entry = nullptr) {
    NodeData node{};
    node.kind = kind;
    node.entry = entry;
    return node;
  }

  ControlHandle* list_ = nullptr;
};

}  // namespace zoltest
