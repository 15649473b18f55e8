// The library page (class 8200): a library node whose rows give the libref and its
// number of levels, and, once expanded, one node per level with the host's facts on it.
// The page changes nothing and keeps nothing of the library: every fill asks the host
// again, so it shows the library as it is at that moment.
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "host/sheet_messages.h"
#include "host/library.h"
#include "module/host_calls.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "properties/property_page.h"
#include "properties/property_tree.h"

namespace zolzu2 {

Status LibraryNodeCallback(ControlHandle* control, PageEvent* event, PageEventData* data);
Status LibraryLevelCallback(ControlHandle* control, PageEvent* event, PageEventData* data);

namespace {

constexpr int32_t kLabelCapacity = 200;
constexpr int32_t kTitleCapacity = 500;
constexpr int32_t kHeaderCapacity = 256;
constexpr uint32_t kLibraryIcon = 327, kLibraryIcon2 = 328, kLevelIcon = 331, kLevelIcon2 = 19;
constexpr uint32_t kOneLevelNode = 2;  // the level of the one child of a library of one level
constexpr std::string_view kLevelIndent = "    ";
constexpr msg::MessageId kNotAssigned = msg::LibraryNotAssigned, kNotAssignedTitle = msg::LibraryNotAssignedTitle,
    kEngineLabel = msg::EngineLabel, kHeader = msg::LibraryLabel, kLevelTitle = msg::LevelTitle,
    kLibrefLabel = msg::LibraryLibrefLabel, kLevelsLabel = msg::LevelsLabel, kGeneral = msg::GeneralTab,
    kLibraryTitle = msg::FolderLabel, kAccessLabel = msg::AccessLabel, kReadOnly = msg::ReadOnlyAccess,
    kWritable = msg::ReadWriteAccess;
// The busy state the page ends when it gives up.
constexpr int32_t kBusyKind = 4;

struct LibraryPage {
  PageHead head;  // names.libref: upper case at creation, then as shown (Work)
  uint32_t levelCount;
  uint32_t hasLevels;
};

// The user data of each node: which level it shows (0 the library node) and whether
// its rows or children are there.
struct NodeBlock {
  LibraryPage* page;
  uint32_t level;
  uint32_t filled;
};

std::string_view View(const char* text, int32_t length) { return {text, static_cast<size_t>(length)}; }

void ShowNotAssigned(HostFrame* window) {
  MessageBoxCatalog(window, kNotAssigned.set, kNotAssigned.number, 1, kNotAssignedTitle.number, BoxIconStop);
  HostSetBusy(kBusyKind, 0);
}

// A fresh request for the page's libref, upper-cased as the host knows it.
LibraryInfo RequestOf(const LibraryPage& p) {
  LibraryInfo request{};
  std::memcpy(request.libref, p.head.names.libref, LibrefLength);
  UpcaseInPlace(request.libref, LibrefLength);
  return request;
}

NodeBlock* NewBlock(LibraryPage& p, uint32_t level) {
  auto* block = static_cast<NodeBlock*>(AllocatorAlloc(p.head.core.pool, sizeof(NodeBlock), PoolFlagsRecord));
  if (block) *block = NodeBlock{&p, level, 0};
  return block;
}

void FreeBlock(NodeBlock* block) {
  if (block) PoolFree(block->page->head.core.pool, block);
}

// Sets the pane's title (both attributes) to the text.
void SetPaneTitle(ControlHandle* control, const char* text, int32_t length) {
  ControlAttribute title[] = {AttrStr(prop::PaneTitle, text, length), AttrStr(prop::PaneTitleAlt, text, length)};
  ControlSetAttributes(control, title, 2);
}

// The library node's rows take every event they are given.
Status RowsAnswerOk(ControlHandle*, PageEvent*, PageEventData*) { return 0; }

Status CommonEvents(PageEvent* event) {
  auto* block = static_cast<NodeBlock*>(event->userData);
  if (event->code == prop::NodeGone) FreeBlock(block);
  if (event->code == prop::NodeReset && block) block->filled = 0;
  return StatusFailed;
}

Status FillLibraryNode(ControlHandle* control, NodeBlock& block) {
  LibraryPage& p = *block.page;
  const PaneOfEvent at = PaneOf(control);
  // Cleared first: a fill that fails leaves no rows of an earlier one beside its message.
  if (at.pane) ControlMethods(at.pane, ListClearRows, nullptr, 0);
  LibraryInfo request = RequestOf(p);
  if (HostLibraryCheck(Session(), &request) != 0) {
    ShowNotAssigned(at.window);
    return StatusFailed;
  }
  if (!at.pane) return 0;
  char labels[2][kLabelCapacity];
  char count[kLabelCapacity];
  const int64_t levels = (request.levelFlags & LibraryLevels) ? request.levelCount : 1;
  const Insert number = ins::Int(levels);
  const int32_t n = HostSessionFormatSized(Session(), count, kLabelCapacity, "%d", 2, &number, 1);
  ShowRows(at.pane, {{View(labels[0], MessageText(labels[0], kLabelCapacity, kLibrefLabel)),
                      View(request.libref, LibrefLength)},
                     {View(labels[1], MessageText(labels[1], kLabelCapacity, kLevelsLabel)), View(count, std::max(n, 0))}},
           false);
  return 0;
}

// Adds the library node's children, one per level with a path; a failure tells the user
// and adds none.
Status ExpandLibraryNode(ControlHandle* control, NodeBlock& block, PageEventData* data) {
  if (block.filled) return 0;
  LibraryPage& p = *block.page;
  ControlAttribute ask[] = {AttrQuery(prop::Tree, AttrPointer), AttrQuery(prop::Window, AttrPointer)};
  ControlGetAttributes(control, ask, 2);
  auto* tree = ask[0].status == 0 ? static_cast<ControlHandle*>(AttrValuePointer(ask[0])) : nullptr;
  auto* window = ask[1].status == 0 ? static_cast<HostFrame*>(AttrValuePointer(ask[1])) : nullptr;
  if (!tree || !window) return 0;
  void* expanded = data ? data->node : nullptr;
  ControlAttribute drop = AttrPtr(0, expanded);
  drop.valueType = AttrNodeRecord;
  ControlMethods(tree, prop::DropChildren, &drop, 1);

  struct Level {
    uint32_t number;
    std::string text;
  };
  std::vector<Level> levels;
  levels.reserve(p.levelCount);
  LibraryInfo request = RequestOf(p);
  auto fail = [&] {
    ShowNotAssigned(window);
    return 0;
  };
  auto add = [&](uint32_t number) {
    if (request.pathLength > 0 && request.path)
      levels.push_back({number, std::string(kLevelIndent).append(request.path, request.pathLength)});
  };
  if (p.hasLevels) {
    void* context = nullptr;
    for (uint32_t level = 1; level <= p.levelCount; ++level) {
      const Status s = HostLibraryLevelNext(Session(), &context, &request);
      if (StatusCode(s) == LibraryNoMoreLevels) break;
      if (s != 0) return fail();
      add(level);
    }
  } else {
    if (HostLibraryCheck(Session(), &request) != 0) return fail();
    add(kOneLevelNode);
  }

  std::vector<PropertyNodeSpec> nodes;
  nodes.reserve(levels.size());
  auto freeBlocks = [&nodes] {
    for (PropertyNodeSpec& n : nodes) FreeBlock(static_cast<NodeBlock*>(n.userData));
  };
  for (const Level& level : levels) {
    NodeBlock* made = NewBlock(p, level.number);
    if (!made) {
      freeBlocks();
      return 0;
    }
    const auto id = static_cast<uint32_t>(NextUniqueNumber() + nodes.size());
    nodes.push_back(PropertyNodeSpec{id, {}, kLevelIcon, kLevelIcon2, 0, made, level.text});
  }
  if (AddPropertyNodes(control, expanded, nodes.data(), static_cast<int32_t>(nodes.size()),
                       &LibraryLevelCallback, nullptr, Session(), false) != 0) {
    freeBlocks();
    return 0;
  }
  block.filled = 1;
  return 0;
}

// The level's rows: its name and access, then every fact the host gives, in order.
Status FillLevelNode(ControlHandle* control, NodeBlock& block) {
  if (block.filled) return 0;
  LibraryPage& p = *block.page;
  const PaneOfEvent at = PaneOf(control);
  LibraryInfo request = RequestOf(p);
  void* context = nullptr;
  bool found = true;
  if (p.hasLevels) {
    for (uint32_t steps = 0; steps < block.level && found; ++steps) {
      const Status s = HostLibraryLevelNext(Session(), &context, &request);
      // A walk that ends early shows the last level it reached.
      if (StatusCode(s) == LibraryNoMoreLevels) {
        found = steps > 0;
        break;
      }
      found = s == 0;
    }
  } else {
    found = HostLibraryCheck(Session(), &request) == 0;
  }
  LibraryInfoNode* list = nullptr;
  if (found) {
    const Status s = HostLibraryInfoGet(Session(), &request, &list, context);
    if (s != 0) list = nullptr;
    found = s == 0 || s == StatusLibraryNoInfo;
    if (!found) HostLibraryInfoFree(Session(), &request, list, context);
  }
  if (!found) {
    ShowNotAssigned(at.window);
    return StatusFailed;
  }
  char labels[2][kLabelCapacity];
  char access[kLabelCapacity];
  const msg::MessageId accessText = (request.levelFlags & LibraryLevelReadOnly) ? kReadOnly : kWritable;
  std::vector<PaneRow> rows = {
      {View(labels[0], MessageText(labels[0], kLabelCapacity, kEngineLabel)), View(request.engine, sizeof request.engine)},
      {View(labels[1], MessageText(labels[1], kLabelCapacity, kAccessLabel)),
       View(access, MessageText(access, kLabelCapacity, accessText))}};
  for (const LibraryInfoNode* node = list; node; node = node->next) {
    const LibraryInfoItem* items = LibraryInfoItems(node);
    for (int32_t i = 0; i < node->count; ++i)
      rows.push_back({{items[i].label, items[i].labelLength}, {items[i].value, items[i].valueLength}});
  }
  // Replaces what the pane holds: after event 8193 the level fills again, and added rows
  // would show twice.
  if (at.pane) ShowRows(at.pane, rows);
  HostLibraryInfoFree(Session(), &request, list, context);
  block.filled = 1;
  return 0;
}

// The libref must name a library before anything is made.
Status CheckLibrary(PageHead& head, HostWindow* parent) {
  LibraryPage& p = reinterpret_cast<LibraryPage&>(head);
  LibraryInfo request{};
  std::memcpy(request.libref, head.names.libref, LibrefLength);
  if (HostLibraryCheck(Session(), &request) != 0) {
    ShowNotAssigned(parent ? parent->frame : nullptr);
    return StatusFailed;
  }
  p.hasLevels = (request.levelFlags & LibraryLevels) ? 1 : 0;
  p.levelCount = p.hasLevels ? request.levelCount : 1;
  return 0;
}

Status BuildLibraryPage(PageHead& head, HostWindow*, const ControlAttribute*, int32_t) {
  LibraryPage& p = reinterpret_cast<LibraryPage&>(head);
  // Shown as a name: WORK reads Work.
  HostLowerCaseTail(head.names.libref, LibrefLength);
  NodeBlock* block = NewBlock(p, 0);
  if (!block) return StatusFailed;
  const PropertyNodeSpec node{NextUniqueNumber(), kGeneral, kLibraryIcon, kLibraryIcon2, 1, block};
  if (AddPropertyNodes(head.inner, nullptr, &node, 1, &LibraryNodeCallback, &RowsAnswerOk, Session(), true,
                       true) != 0) {
    FreeBlock(block);
    return StatusFailed;
  }
  char header[kHeaderCapacity];
  const int32_t n = MessageText(header, kHeaderCapacity - 1, kHeader);
  header[n] = '\0';
  ControlAttribute a[] = {AttrPtr(0, nullptr), AttrStr(0, header, n), AttrInt(0, 2),
                          AttrStr(0, head.names.libref, LibrefLength), AttrStr(0, nullptr, 0)};
  a[0].valueType = AttrNodeRecord;
  ControlMethods(head.inner, prop::Header, a, 5);
  return 0;
}

constexpr CompositeMethodSet kLibraryMethods = PageMethodSet(&PageDestroy);

// The member, entry and type a creator may give are kept, though the page shows only the
// library.
constexpr PageClass kLibraryPage{sizeof(LibraryPage), PageTakesLibref | PageTakesName | PageTakesEntry | PageTakesType,
                                 2, &CheckLibrary, &BuildLibraryPage, &kLibraryMethods, nullptr};

}  // namespace

Status LibraryNodeCallback(ControlHandle* control, PageEvent* event, PageEventData* data) {
  if (!event || !event->userData) return StatusFailed;
  auto& block = *static_cast<NodeBlock*>(event->userData);
  switch (event->code) {
    case prop::NodeSetUp: {
      char title[kLabelCapacity];
      SetPaneTitle(control, title, MessageText(title, kLabelCapacity, kLibraryTitle));
      return SetUpListPane(control, kLabelCapacity);
    }
    case prop::NodeFill: return FillLibraryNode(control, block);
    case prop::NodeExpand: return ExpandLibraryNode(control, block, data);
    default: return CommonEvents(event);
  }
}

Status LibraryLevelCallback(ControlHandle* control, PageEvent* event, PageEventData*) {
  if (!event || !event->userData) return StatusFailed;
  auto& block = *static_cast<NodeBlock*>(event->userData);
  switch (event->code) {
    case prop::NodeSetUp: {
      ControlAttribute current = AttrQuery(prop::CurrentNode, AttrNodeRecord);
      ControlGetAttributes(control, &current, 1);
      const auto* node = static_cast<const PropertyNodeDescriptor*>(AttrValuePointer(current));
      char title[kTitleCapacity];
      const int32_t n = node && node->text ? MessageText(title, kTitleCapacity, kLevelTitle, ins::Text(node->text, node->textLength))
                                           : 0;
      SetPaneTitle(control, title, n);
      return SetUpListPane(control, kLabelCapacity);
    }
    case prop::NodeFill: return FillLevelNode(control, block);
    default: return CommonEvents(event);
  }
}

Status LibraryPropertiesCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                               int32_t count, CallbackHandle) {
  return CreatePage(kLibraryPage, out, parent, word, list, count);
}

}  // namespace zolzu2
