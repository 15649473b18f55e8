/*
 * Builds and takes down the node-list control for a test and keeps what the test hands to it. Add
 * fills a batch of records in the fixture's deques, wraps it in an attribute list and sends
 * NodeAdd; the handlers here append what they hear to one static list that tests compare. SetUp
 * empties that list, and TearDown destroys the control before freeing the handles its nodes may
 * still call.
 */
#include "tests/explorer/node_list_support.h"

#include "host/attributes.h"

namespace zoltest {

std::vector<HeardEvent>& Heard() {
  static std::vector<HeardEvent> heard;
  return heard;
}

Status RecordingHandler(ControlHandle*, NodeEvent* event, ControlAttribute* list, int32_t count) {
  Heard().push_back({event->kind, event->nodeData, event->parent, count > 0 ? list[0].value : 0});
  return 0;
}

Status ReleasingHandler(ControlHandle* control, NodeEvent* event, ControlAttribute* list, int32_t count) {
  RecordingHandler(control, event, list, count);
  return event->kind == TreeEventRemoved ? NodeReleaseHandles : 0;
}

void NodeListTest::SetUp() {
  FrameTest::SetUp();
  Heard().clear();
  handler_ = Handle(&RecordingHandler);
}

void NodeListTest::TearDown() {
  // A test that destroys the control itself must set control_ to null, or it is destroyed a second
  // time here.
  if (control_) {
    EXPECT_EQ(ControlDestroy(control_), 0);
  }
  control_ = nullptr;
  // A handle given up through ReleasingHandler is no longer live and must not be freed again.
  for (CallbackHandle h : handles_)
    if (h && h->live) HostFreeCallbackHandle(h);
  FrameTest::TearDown();
}

CallbackHandle NodeListTest::Handle(NodeHandler* handler) { return Handle<NodeHandler>(handler); }

ControlHandle* NodeListTest::Create(std::vector<ControlAttribute> list, CallbackHandle client) {
  if (list.empty()) list = {AttrInt(zolzu2::attr::Width, 1000), AttrInt(zolzu2::attr::Height, 400)};
  Status s = HostCreateControl(&control_, window(), window(), ClassNodeList, list.data(),
                               static_cast<int32_t>(list.size()), client);
  EXPECT_EQ(s, 0) << ::testing::PrintToString(host().Transcript().size() ? host().TranscriptOf("fault") : std::vector<std::string>{});
  return control_;
}

Status NodeListTest::Add(NodeRecord* parent, std::vector<std::string> names, bool sorted, std::vector<uint32_t> kinds,
                         int32_t records, CallbackHandle handler) {
  const size_t n = names.size();
  // A deque does not move its elements when it grows at the end, so the pointers sent stay good
  // across later adds. An empty batch still gets one element.
  auto& batch = batches_.emplace_back(n ? n : 1);
  auto& data = data_.emplace_back(n ? n : 1);
  if (kinds.empty()) kinds.assign(n ? n : 1, 1);
  auto& kindList = kinds_.emplace_back(kinds);
  for (size_t i = 0; i < n; ++i) {
    std::string& name = names_.emplace_back(names[i]);
    batch[i] = NodeRecord{};
    batch[i].name = name.data();
    batch[i].length = static_cast<int32_t>(name.size());
    // Numbering starts again with each batch, so two adds of one node both give 100.
    data[i] = 100 + i;
  }
  CallbackHandle h = handler ? handler : handler_;
  std::vector<ControlAttribute> list = {
      ControlAttribute{0, 0, AttrNodeRecord, 0, 0, reinterpret_cast<intptr_t>(parent), nullptr},
      AttrArray(0, AttrIntArray, static_cast<int64_t>(n), kindList.data()),
      AttrArray(0, AttrNodeRecords, static_cast<int64_t>(n), batch.data()),
      AttrArray(0, AttrNodeData, static_cast<int64_t>(n), data.data()),
      ControlAttribute{0, 0, AttrCallback, 0, 0, reinterpret_cast<intptr_t>(h), nullptr},
      ControlAttribute{0, 0, AttrCallback, 0, 0, reinterpret_cast<intptr_t>(h), nullptr},
      AttrI16(0, sorted ? 1 : 0),
  };
  // Cuts from the tail: 6 records leave out the sorted flag.
  list.resize(static_cast<size_t>(records));
  return Message(NodeAdd, list);
}

NodeRecord* NodeListTest::Node(const std::vector<std::string>& path) {
  return host().area<sim::Controls>().NodeByPath(Tree(), path);
}

std::vector<std::string> NodeListTest::Children(NodeRecord* parent) {
  std::vector<std::string> out;
  for (NodeRecord* r = parent ? parent->firstChild : Tree().tree->top; r; r = r->next)
    out.emplace_back(r->name, static_cast<size_t>(r->length));
  return out;
}

}  // namespace zoltest
