// The Explorer control as a drop handler sees it: its window, one real list that serves
// as its tree and its list, and a status text it saves and puts back; an item of the list
// takes each drop with its data, operation, representation and record.
#pragma once
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "host/explorer.h"
#include "host/host_folders.h"
#include "host/nodes.h"
#include "tests/explorer_ops/host_files_fixture.h"

namespace zoltest {

class DropSceneTest : public HostFilesTest {
 protected:
  void SetUp() override {
    HostFilesTest::SetUp();
    ASSERT_EQ(HostCreateControl(&list_, window(), window(), ClassList, nullptr, 0, nullptr), 0);
    handle_.instance = this;
    handle_.methods = &methods_;
    methods_.slot[SlotGetAttributes] = host().MakeHostCallback(&Get, this);
    methods_.slot[SlotSetAttributes] = host().MakeHostCallback(&Set, this);
    methods_.slot[SlotCleanupResources] = host().MakeHostCallback(&Cleanup, this);
  }
  void TearDown() override {
    if (item_) ControlDeleteItem(list_, item_);
    ControlDestroy(list_);
    host().FreeCallbacksOf(this);
    EXPECT_EQ(host().area<sim::Frames>().BusyCount(8), 0);
    EXPECT_EQ(status_, kStatusBefore);
    HostFilesTest::TearDown();
  }

  using Handler = std::function<Status(ControlHandle* control, NodeEvent* event, ControlAttribute* item)>;
  // Drops the buffers on a fresh item that carries them with the operation, the
  // representation and the record, and the extra attributes; the handler is handed the
  // event (naming the node) and the item.
  Status Drop(const std::vector<std::string>& buffers, int64_t operation, const std::string& representation,
              void* record, void* node, const Handler& handler, std::vector<ControlAttribute> extra = {}) {
    std::vector<DndBuffer> list;
    for (const std::string& b : buffers) list.push_back(DndBuffer{0, b.size(), const_cast<char*>(b.data())});
    if (item_) ControlDeleteItem(list_, item_);
    std::vector<ControlAttribute> attrs = {
        ControlAttribute{ItemDragData, 0, AttrBufferList, 0, 0, static_cast<int64_t>(list.size()), list.data()},
        ControlAttribute{ItemDropOperation, 0, AttrMask, 0, 0, operation, nullptr},
        AttrStr(ItemDropRepresentation, representation.c_str())};
    if (record) attrs.push_back(AttrPtr(zolzu2::item::Record, record));
    attrs.insert(attrs.end(), extra.begin(), extra.end());
    EXPECT_EQ(ControlAddItem(list_, &item_, attrs.data(), static_cast<int32_t>(attrs.size())), 0);
    NodeEvent event{TreeEventDrop, 0, nullptr, 0, 0, reinterpret_cast<uintptr_t>(node), 0, nullptr};
    ControlAttribute arg = AttrPtr(0, item_);
    return handler(&handle_, &event, &arg);
  }

  static constexpr const char* kStatusBefore = "Ready";
  std::string status_ = kStatusBefore;
  std::vector<std::string> shown_;  // every status text set
  bool windowMissing_ = false;
  ControlHandle* list_ = nullptr;
  void* item_ = nullptr;

 private:
  static Status Get(void* instance, ControlAttribute* list, int32_t count) {
    auto* self = static_cast<DropSceneTest*>(instance);
    for (int32_t i = 0; i < count; ++i) {
      ControlAttribute& a = list[i];
      switch (a.code) {
        case attr::NodeListWindow:
          a.value = self->windowMissing_ ? 0 : reinterpret_cast<intptr_t>(self->frame());
          break;
        case attr::NodeListView:
        case attr::NodeListTree: a.value = reinterpret_cast<intptr_t>(self->list_); break;
        case attr::NodeListText3:
          a.value = static_cast<int64_t>(self->status_.size());
          a.pointer = self->status_.data();
          break;
        default: a.status = static_cast<uint32_t>(StatusFailed);
      }
    }
    return 0;
  }
  static Status Set(void* instance, ControlAttribute* list, int32_t count) {
    auto* self = static_cast<DropSceneTest*>(instance);
    for (int32_t i = 0; i < count; ++i)
      if (list[i].code == attr::NodeListText3) {
        self->status_.assign(static_cast<const char*>(list[i].pointer), static_cast<size_t>(list[i].value));
        self->shown_.push_back(self->status_);
      }
    return 0;
  }
  static Status Cleanup(ControlHandle*, ControlAttribute*, int32_t) { return 0; }

  ControlHandle handle_{};
  ControlMethodTable methods_{};
};

}  // namespace zoltest
