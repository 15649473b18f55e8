// A node-list control over real folders with host-folder nodes made as the Explorer
// window makes them, and the callees not built yet recording what they are handed.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

#include "explorer/node_list.h"
#include "explorer_nodes/host_folders.h"
#include "host/host_folders.h"
#include "simhost/files/files.h"
#include "simhost/text/text_area.h"
#include "tests/explorer/node_list_support.h"
#include "tests/support/override.h"
#include "tests/support/temp_folder.h"

namespace zoltest {

// Drives a node-list control whose nodes stand for real folders on disk. Setup puts a recorder in
// place of the registry rename callee, then creates the control. Tests add root nodes through the
// node-init routine and move the tree by selecting nodes or firing events at it. Helpers read the
// outcome back from the node records, the simulated controls and the recorded calls. The
// attributes built here point into the caller's strings, so those must outlive the call they are
// passed to.
inline ControlAttribute Text(const std::string& s) { return AttrStr(0, s.data(), static_cast<int64_t>(s.size())); }
// Literals point at themselves, never at a temporary string.
inline ControlAttribute Text(const char* s) { return AttrStr(0, s); }
inline ControlAttribute NoParent() { return ControlAttribute{0, 0, AttrNodeRecord, 0, 0, 0, nullptr}; }
inline ControlAttribute NodeOf(NodeRecord* r) {
  return ControlAttribute{0, 0, AttrNodeRecord, 0, 0, reinterpret_cast<intptr_t>(r), nullptr};
}

// The list is one static shared by every test in the process, which is why SetUp empties it.
struct Renames {
  static std::vector<std::string>& Seen() {
    static std::vector<std::string> seen;
    return seen;
  }
  static Status Record(const char* from, int32_t fromLength, const char* to, int32_t toLength) {
    // Both paths come with a length, so the strings are built from that and not from a terminator.
    Seen().push_back(std::string(from, fromLength) + " -> " + std::string(to, toLength));
    return 0;
  }
};

class HostFolderTest : public NodeListTest {
 protected:
  void SetUp() override {
    NodeListTest::SetUp();
    Renames::Seen().clear();
    overrides_.Set(zolzu2::HostFolderCalleeTable().registryRenamePath, &Renames::Record);
    host().area<sim::Frames>().display().fontFlag = 0;
    Create({AttrInt(attr::Width, 1000), AttrInt(attr::Height, 400), AttrInt(attr::NodeListTitleFlag, 1),
            AttrInt(attr::NodeListViewClass, ClassList)});
  }
  // The control goes first, so that the counts below show only filerefs and listings its nodes
  // failed to release. The base teardown comes last because the checks still use the host.
  void TearDown() override {
    if (control_) {
      EXPECT_EQ(ControlDestroy(control_), 0);
    }
    control_ = nullptr;
    sim::Files& files = host().area<sim::Files>();
    EXPECT_EQ(files.LiveFilerefs(), 0u);
    EXPECT_EQ(files.LiveListings(), 0u);
    NodeListTest::TearDown();
  }

  // The order is parent, name, path, key. The status is returned unchecked, so a caller can also
  // expect a failure.
  Status Init(std::vector<ControlAttribute> list) {
    return CallRoutine<routine::HostFolderNodeInit>(control_, list.data(), static_cast<int32_t>(list.size()));
  }
  // A root node named `name` on the folder, made as the Explorer window makes it.
  NodeRecord* Root(const std::string& name, const std::string& path) {
    EXPECT_EQ(Init({NoParent(), Text(name), Text(path), Text("")}), 0);
    return Node({name});
  }
  zolzu2::HostFolderNodeData* Data(NodeRecord* r) {
    return reinterpret_cast<zolzu2::HostFolderNodeData*>(static_cast<uintptr_t>(r->extension->nodeData));
  }
  // A record the tree does not hold makes at() throw.
  sim::TreeItem& Item(NodeRecord* r) { return *Tree().tree->items.at(r); }
  sim::SimControl& View() {
    ControlAttribute a = AttrQuery(attr::NodeListView, AttrPointer);
    ControlGetAttributes(control_, &a, 1);
    return *host().area<sim::Controls>().Find(static_cast<ControlHandle*>(AttrValuePointer(a)));
  }
  std::string StatusText() {
    const auto& t = zolzu2::NodeListOf(control_)->texts[2];
    return std::string(t.text ? t.text : "", t.length);
  }
  void Select(NodeRecord* r) { host().area<sim::Controls>().TreeSelect(Tree(), r); }
  void Expand(NodeRecord* r) {
    ControlAttribute a = NodeOf(r);
    host().area<sim::Controls>().FireNode(Tree(), FolderEventExpanded, 0, {a});
  }
  void Fire(uint32_t kind, std::vector<ControlAttribute> list) {
    host().area<sim::Controls>().FireNode(Tree(), kind, 0, std::move(list));
  }
  std::vector<std::string> RowNames() {
    std::vector<std::string> out;
    // A row without cells gives an empty name, keeping positions equal to row indexes.
    for (auto& r : View().rows) out.push_back(r.cells.empty() ? "" : r.cells[0]);
    return out;
  }

  zoltest::TempFolder dir_;
  Overrides overrides_;
};

}  // namespace zoltest
