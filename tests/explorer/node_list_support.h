// A node-list control in a shown frame, a node class that records what its handlers hear,
// and batches of nodes that outlive the control.
#pragma once
#include <deque>
#include <string>
#include <vector>

#include "host/nodes.h"
#include "module/host_calls.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/tree.h"
#include "tests/support/test_frame.h"

namespace zoltest {

struct HeardEvent {
  uint32_t kind;
  uint64_t nodeData;
  void* parent;
  int64_t first;  // the value of the list's first entry, 0 without a list
  bool operator==(const HeardEvent&) const = default;
};

std::vector<HeardEvent>& Heard();
// A node handler that records and answers 0 (kind 8: the handle stays the test's).
Status RecordingHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);
// As RecordingHandler, but answers kind 8 with the code that lets the control release it.
Status ReleasingHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count);

class NodeListTest : public FrameTest {
 protected:
  NodeListTest() : FrameTest("Explorer") {}
  void SetUp() override;
  void TearDown() override;

  ControlHandle* Create(std::vector<ControlAttribute> list = {}, CallbackHandle client = nullptr);
  // Adds nodes with these names (kind per node, data = 100 + index) under the parent.
  Status Add(NodeRecord* parent, std::vector<std::string> names, bool sorted = false, std::vector<uint32_t> kinds = {},
             int32_t records = 7, CallbackHandle handler = nullptr);
  NodeRecord* Node(const std::vector<std::string>& path);
  sim::SimControl& Tree() { return *Control("Explorer", "tree#1"); }
  sim::SimControl& Outline() { return *Control("Explorer", "choice#1"); }
  std::vector<std::string> Drawn() { return host().area<sim::Controls>().DrawTree(Tree()); }
  // The names of the children of a node (of the top level for null), in the tree's order.
  std::vector<std::string> Children(NodeRecord* parent);
  Status Message(int32_t message, std::vector<ControlAttribute> list) {
    return ControlMethods(control_, message, list.data(), static_cast<int32_t>(list.size()));
  }
  CallbackHandle Handle(NodeHandler* handler);
  template <class F>
  CallbackHandle Handle(F* function) {
    CallbackHandle h = nullptr;
    zolzu2::MakeCallback(function, &h, zolzu2::HostOwnerOf());
    handles_.push_back(h);
    return h;
  }

  ControlHandle* control_ = nullptr;
  CallbackHandle handler_ = nullptr;
  std::deque<std::vector<NodeRecord>> batches_;
  std::deque<std::string> names_;
  std::deque<std::vector<uint64_t>> data_;
  std::deque<std::vector<uint32_t>> kinds_;
  std::vector<CallbackHandle> handles_;
};

}  // namespace zoltest
