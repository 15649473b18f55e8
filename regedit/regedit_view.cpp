// The editor's start: the view's options, and the root items it plants in the node-list
// control (routine 101 for the two-root view, routine 99 for a key given by its path or
// for the merged registry).
#include <cstring>

#include "host/messages.h"
#include "module/message_boxes.h"
#include "module/routines.h"
#include "regedit/regedit.h"

namespace zolzu2 {

namespace {

// How the options are read: 4 bytes each.
constexpr uint32_t kOptionReadFlags = 288;
constexpr int32_t kOpenTitleCapacity = 30;
constexpr int32_t kKeyTitleCapacity = 60;

constexpr int32_t Length(const char* text) { return static_cast<int32_t>(std::char_traits<char>::length(text)); }

}  // namespace

bool RegeditReadOption(SessionHandle caller, uint32_t key, const char* name, uint32_t* value) {
  int32_t type = 0;
  int32_t read = 0;
  int32_t length = sizeof read;
  if (HostRegistryQueryValue(caller, key, name, Length(name), &type, &read, &length, kOptionReadFlags, 0) != 0 ||
      length != sizeof read)
    return false;
  *value = static_cast<uint32_t>(read);
  return true;
}

namespace {

bool KnownViewType(uint32_t viewType) { return viewType == RegeditTwoRoots || viewType == RegeditMergedView; }

// Each start sets the option words afresh; the search and the copy buffer stay.
void StartView(RegeditView* view, ControlHandle* control, uint32_t viewType) {
  view->ownerControl = control;
  view->systemWritable = 0;
  view->fullStatus = 0;
  view->viewHex = 0;
  view->viewType = viewType;
  RegeditReadViewOptions(view);
}

void SetTitle(ControlHandle* control, int32_t capacity) {
  char title[kKeyTitleCapacity];
  const int32_t n = MessageText(title, capacity, msg::RegistryTitle);
  ControlAttribute set = AttrStr(attr::NodeListText1, title, n);
  ControlSetAttributes(control, &set, 1);
}

bool UsableView(const RegeditView* view) { return view != nullptr && view->registryHandle != nullptr; }

// Starts the view and makes its first node; a pool without room is reported.
RegeditKeyNode* StartWithNode(RegeditView* view, ControlHandle* control, uint32_t viewType) {
  StartView(view, control, viewType);
  RegeditKeyNode* node = RegeditNewNode(view);
  // The report's context is a number the registry handle is not: 0 names none.
  if (!node) HostReportReturnCode(0, StatusOutOfMemory);
  return node;
}

// Hands the node over as an item, titles the control and shows the item, expanded.
Status Plant(ControlHandle* control, const RegeditScene& scene, const RegeditNewItem& made, NodeRecord* parent,
             int32_t closedIcon, int32_t openIcon, int32_t titleCapacity) {
  NodeRecord* item = nullptr;
  if (Status s = RegeditAddItems(control, scene.view(), parent, &made, 1, closedIcon, openIcon, &item); s != 0)
    return s;
  SetTitle(control, titleCapacity);
  RegeditSelectAndExpand(scene.tree(), item);
  return 0;
}

}  // namespace

void RegeditReadViewOptions(RegeditView* view) {
  OpenKey init(view->registryHandle);
  if (HostRegistryOpenKey(view->registryHandle, RegistryRootMerged, RegeditInitKey, Length(RegeditInitKey),
                          init.out()) != 0)
    return;
  uint32_t viewType = 0;
  if (!RegeditReadOption(view->registryHandle, init.get(), "Viewtype", &viewType)) return;
  // A view there is none of keeps the view's own; the other options are read all the same.
  if (KnownViewType(viewType)) view->viewType = viewType;
  if (!RegeditReadOption(view->registryHandle, init.get(), "Viewhex", &view->viewHex)) return;
  RegeditReadOption(view->registryHandle, init.get(), "Fullstatus", &view->fullStatus);
}

Status RegeditOpen(ControlHandle* control, ControlAttribute*, int32_t) {
  SessionHandle session = Session();
  uint32_t stored = RegeditTwoRoots;
  {
    OpenKey init(session);
    if (Status s = HostRegistryOpenKey(session, RegistryRootMerged, RegeditInitKey, Length(RegeditInitKey),
                                       init.out());
        s != 0) {
      // There is no window to speak from yet.
      MessageBoxStatus(nullptr, s);
      return StatusFailed;
    }
    if (!RegeditReadOption(session, init.get(), "Viewtype", &stored)) stored = RegeditTwoRoots;
  }
  if (stored == RegeditMergedView) {
    // The merged registry is a key node without a path; its start answers for itself.
    ControlAttribute records[] = {AttrStr(0, nullptr, 0), AttrStr(0, RegeditTopLabel), ItemArg(nullptr),
                                  AttrInt(0, RegeditClosedIcon), AttrInt(0, RegeditOpenIcon)};
    RegeditOpenKeyNode(control, records, static_cast<int32_t>(std::size(records)));
    return 0;
  }
  RegeditScene scene(control);
  RegeditView* view = scene.view();
  if (!UsableView(view)) return StatusFailed;
  RegeditKeyNode* node = StartWithNode(view, control, RegeditTwoRoots);
  if (!node) return StatusOutOfMemory;
  node->nodeFlags = RegeditNodeTop;
  node->keyPathLength = static_cast<uint32_t>(Length(RegeditTopLabel));
  std::memcpy(node->keyPath, RegeditTopLabel, node->keyPathLength);
  node->hasSubkeys = 1;
  const RegeditNewItem made{node, TextPiece{RegeditTopLabel, Length(RegeditTopLabel)}};
  if (Status s = Plant(control, scene, made, nullptr, RegeditClosedIcon, RegeditOpenIcon, kOpenTitleCapacity); s != 0) {
    if (s == StatusOutOfMemory) HostReportReturnCode(0, s);
    RegeditDropNode(node);
    return s;
  }
  return 0;
}

Status RegeditOpenKeyNode(ControlHandle* control, ControlAttribute* records, int32_t count) {
  if (!records || count < 5) return StatusFailed;
  const auto* path = static_cast<const char*>(records[0].pointer);
  const int64_t pathLength = records[0].value;
  const TextPiece label{static_cast<const char*>(records[1].pointer), static_cast<int32_t>(records[1].value)};
  // A path that does not fit the node's field names no key of this node: refused whole.
  if (path && (pathLength < 0 || pathLength > RegistryPathMax)) return StatusFailed;
  if (records[1].value < 0 || records[1].value > RegistryNameMax || (label.length > 0 && !label.text))
    return StatusFailed;
  RegeditScene scene(control);
  RegeditView* view = scene.view();
  if (!UsableView(view)) return StatusFailed;
  RegeditKeyNode* node = StartWithNode(view, control, RegeditMergedView);
  if (!node) return StatusOutOfMemory;
  auto fail = [&](Status s) {
    if (s == StatusOutOfMemory) HostReportReturnCode(0, s);
    else MessageBoxStatus(scene.window(), s);
    RegeditDropNode(node);
    return s == StatusOutOfMemory ? s : StatusFailed;
  };
  if (path) {
    node->keyPathLength = static_cast<uint32_t>(pathLength);
    std::memcpy(node->keyPath, path, node->keyPathLength);
    if (Status s = HostRegistryOpenKey(view->registryHandle, RegistryRootMerged, node->keyPath,
                                       static_cast<int32_t>(node->keyPathLength), &node->openKey);
        s != 0) {
      node->openKey = 0;
      return fail(s);
    }
  } else {
    node->keyPathLength = static_cast<uint32_t>(Length(RegistrySystemLabel));
    std::memcpy(node->keyPath, RegistrySystemLabel, node->keyPathLength);
    node->nodeFlags |= RegeditNodeMerged;
  }
  int32_t subkeys = 0;
  if (Status s = HostRegistryQueryKeyInfo(view->registryHandle, node->openKey, &subkeys, nullptr, nullptr, nullptr,
                                          nullptr, RegistryReadFlags);
      s != 0)
    return fail(s);
  node->hasSubkeys = subkeys > 0 ? 1 : 0;
  node->rootKey = RegistryRootMerged;
  node->rootFlags |= RegistryWritable;
  auto* parent = path ? static_cast<NodeRecord*>(AttrValuePointer(records[2])) : nullptr;
  const auto closed = static_cast<int32_t>(records[3].value);
  const auto open = static_cast<int32_t>(records[4].value);
  const RegeditNewItem made{node, label};
  if (Status s = Plant(control, scene, made, parent, closed ? closed : RegeditClosedIcon,
                       open ? open : RegeditOpenIcon, kKeyTitleCapacity);
      s != 0)
    return fail(s);
  return 0;
}

}  // namespace zolzu2
