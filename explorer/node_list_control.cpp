// The node-list control's creation, attributes, layout, children's events and Destroy.
// Its messages are in node_list_messages.cpp.
#include <algorithm>
#include <cstring>
#include <type_traits>

#include "explorer/node_list.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/item_state.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "host/explorer_menu.h"

namespace zolzu2 {

namespace {

// Builds one composite control out of a label, an outline list, a tree and an optional view, and
// keeps them in step. Attributes set on the control are stored in its record, and Layout then
// pushes position and state down to the children. Events come back through the children's
// callbacks, which find the record again, fill in the node data and pass the event to the handler
// of the node concerned. The tree's selection decides which node is current, and that node's view
// handler receives the view's events. Outline positions start at 1 and are kept either in the
// outline model, while it is valid, or in each node's extension. Creation applies attributes
// before the children are made, and teardown removes the nodes before the parts.
constexpr int32_t kMenuItemLayout = MenuLayout;
constexpr int32_t kMenuItemUp = MenuUp;
constexpr int32_t kOutlineMode = 17;  // what the children get as attribute 93
// Share of the width the tree gets while no split has been set: a width of 101 gives 39.39, stored
// as 39.
constexpr double kSplitShare = 0.39;
// A dragged tree width counts only if it stays more than this far from both 0 and the control's
// full width.
constexpr int32_t kResizeMargin = 20;
// Space left below the outline; together with the outline's height it makes up bandHeight.
constexpr int32_t kBandGap = 10;
constexpr char kDragMark[] = "*";

// For the methods that receive the record itself; those that receive a control handle go through
// NodeListOf instead.
NodeListControl* Self(void* instance) { return static_cast<NodeListControl*>(instance); }
MemoryPool* Pool(NodeListControl* self) { return self->core.pool; }

void* Alloc(NodeListControl* self, int64_t size, uint32_t flags) { return AllocatorAlloc(Pool(self), size, flags); }
// Accepts null, so callers can release a block that was never allocated without testing it first.
void Free(NodeListControl* self, void* block) {
  if (block) PoolFree(Pool(self), block);
}

// The control's record as its children carry it in attribute 26.
NodeListControl* FromChild(ControlHandle* child) {
  // A failed query gives null, and so does a child that carries no record; NodeListViewEvent tests
  // for this before using the result.
  ControlAttribute a = AttrQuery(attr::CallbackData, AttrPointer);
  if (ControlGetAttributes(child, &a, 1) != 0) return nullptr;
  return static_cast<NodeListControl*>(AttrValuePointer(a));
}

Status SendNode(CallbackHandle handler, ControlHandle* control, NodeEvent* event, ControlAttribute* list,
                int32_t count) {
  return InvokeCallback<NodeHandler>(handler, control, event, list, count);
}

// An event the control makes itself: zero-filled, with kind, parent, node data and handle.
Status Notify(NodeListControl* self, NodeExtension* ext, uint32_t kind) {
  // A node without an extension or handler has nobody to tell, which counts as success.
  if (!ext || !ext->nodeHandler) return 0;
  NodeEvent event{};
  event.kind = kind;
  event.parent = self->parent;
  event.nodeData = ext->nodeData;
  event.control = self->core.handle;
  return SendNode(ext->nodeHandler, self->core.handle, &event, nullptr, 0);
}

void ClearMessageLine(NodeListControl* self) { HostSetMessageLine(self->window, " ", 1, 0); }

void SetOutlineSelection(NodeListControl* self, int64_t position) {
  // The outline is missing during creation and after ReleaseParts, and then there is nothing to
  // mark.
  if (!self->outline) return;
  ControlAttribute a = AttrInt(attr::Selected, position);
  ControlSetAttributes(self->outline, &a, 1);
}

// A text of the caller's, copied into the pool; false when the copy cannot be had.
bool KeepText(NodeListControl* self, PoolText& place, const ControlAttribute& a) {
  Free(self, place.text);
  place = PoolText{};
  const auto* text = static_cast<const char*>(a.pointer);
  int64_t length = a.value;
  if (length <= 0 || !text) return true;
  // The length is stored in 32 bits, so a longer text is refused rather than cut.
  if (length > UINT32_MAX) return false;
  place.text = static_cast<char*>(Alloc(self, length, PoolFlagsText));
  if (!place.text) return false;
  std::memcpy(place.text, text, static_cast<size_t>(length));
  place.length = static_cast<uint32_t>(length);
  return true;
}

// Hands one of the caller's records to a child under the child's code, then gives the
// record its own code back.
void PassTo(ControlHandle* child, ControlAttribute& a, int16_t code, bool get) {
  // During creation the children do not exist yet. The caller's record then stays as it is, and
  // the stored value is what remains.
  if (!child) return;
  // The record belongs to the caller, who expects its own code in it afterwards; value, pointer
  // and status stay as the child left them.
  int16_t own = a.code;
  a.code = code;
  if (get) ControlGetAttributes(child, &a, 1);
  else ControlSetAttributes(child, &a, 1);
  a.code = own;
}

void FreeNameList(NodeListControl* self, NameList& list) {
  Free(self, list.names);
  list = NameList{};
}

// Replaces a list of names in fixed slots of 8 bytes, padded with blanks. The sign of the caller's
// count is a mark of its own and is kept: -3 names with one too long end up as a count of -2. The
// old list is dropped first, so a failure leaves the list empty.
Status SetNameList(NodeListControl* self, NameList& list, const ControlAttribute& a) {
  FreeNameList(self, list);
  int64_t given = a.value;
  if (given == 0) return 0;
  int64_t n = given < 0 ? -given : given;
  // Keeps the size n * 8 within 32 bits, and requires an array whenever the count is not zero.
  if (n > INT32_MAX / 8 || !a.pointer) return StatusFailed;
  list.names = static_cast<char (*)[8]>(Alloc(self, n * 8, PoolFlagsText));
  if (!list.names) return StatusFailed;
  const auto* entries = static_cast<const TextItem*>(a.pointer);
  int32_t kept = 0;
  for (int64_t i = 0; i < n; ++i) {
    // A name longer than a slot is skipped, not cut.
    const std::string_view name = entries[i].text ? std::string_view(entries[i].text, entries[i].length) : "";
    // kept does not advance for a skipped name, so the next one takes the same slot and the stored
    // names stay without gaps.
    if (!SetBlankPadded(list.names[kept], name)) continue;
    ++kept;
  }
  list.count = given < 0 ? -kept : kept;
  return 0;
}

// Copies records of 42 bytes each as one block. recordCount keeps the caller's sign, so the number
// of records is its absolute value. As with the name lists, the old records are gone even when the
// new ones are refused.
Status SetRecords(NodeListControl* self, const ControlAttribute& a) {
  Free(self, self->records);
  self->records = nullptr;
  self->recordCount = 0;
  int64_t given = a.value;
  if (given == 0) return 0;
  int64_t n = given < 0 ? -given : given;
  // At most 51130563 records pass, which keeps n * 42 within 32 bits.
  if (n > INT32_MAX / 42 || !a.pointer) return StatusFailed;
  self->records = static_cast<NodeListRecord42*>(Alloc(self, n * 42, PoolFlagsText));
  if (!self->records) return StatusFailed;
  std::memcpy(self->records, a.pointer, static_cast<size_t>(n * 42));
  self->recordCount = static_cast<int32_t>(given);
  return 0;
}

// Gives null for a code that is not a name list. NodeListSetAttributes dereferences the result at
// once, so a code added to its case labels has to be added here too.
NameList* NameListFor(NodeListControl* self, int16_t code) {
  switch (code) {
    case attr::NodeListNames8218: return &self->names[Names8218];
    case attr::NodeListNames8216: return &self->names[Names8216];
    case attr::NodeListNames8234: return &self->names[Names8234];
    case attr::NodeListNames8215: return &self->names[Names8215];
    case attr::NodeListNames8219: return &self->names[Names8219];
    case attr::NodeListNames8236: return &self->names[Names8236];
    default: return nullptr;
  }
}

void SelectNode(NodeListControl* self, NodeRecord* node) {
  // The record is built as a node argument and then given the CurrentNode code, because TreeSelect
  // is sent it in that form.
  ControlAttribute select = NodeArg(AttrNodeRecord, node);
  select.code = attr::CurrentNode;
  ControlMethods(self->tree, TreeSelect, &select, 1);
  // The outline is marked here as well, from the model or the stored position, so both children
  // show the same node.
  if (node && node->extension) SetOutlineSelection(self, NodeListOutlinePosition(self, node->extension));
}

// Sends state to the children each time, but geometry only when geometryChanged is set. The arrays
// start with the state entries, so passing a shorter count leaves the geometry out. With y 10,
// height 300 and a band of 30, the view goes to y 40 and both tree and view get height 270.
void Layout(NodeListControl* self) {
  YUSTITM(self->window, kMenuItemLayout, 0);
  const bool moved = self->geometryChanged != 0;
  const int64_t below = int64_t{self->at.height} - self->bandHeight;
  if (self->tree) {
    ControlAttribute tree[] = {AttrI16(attr::Shown, 0), AttrI16(attr::Enabled, static_cast<int16_t>(self->attr0)),
                               AttrInt(attr::Width, self->split), AttrInt(attr::X, self->at.x),
                               AttrInt(attr::Y, self->at.y), AttrInt(attr::Height, below)};
    // A tree that is not shown keeps its place out of the layout.
    ControlSetAttributes(self->tree, tree, moved && self->treeShown ? 6 : 2);
  }
  if (self->view) {
    ControlAttribute outline[] = {AttrI16(attr::Shown, static_cast<int16_t>(self->attr61)),
                                  AttrI16(attr::Enabled, static_cast<int16_t>(self->attr0)),
                                  AttrInt(attr::Width, self->at.width)};
    // The outline gets only a new width here; its x and y are those it was created with.
    ControlSetAttributes(self->outline, outline, moved ? 3 : 2);
    ControlAttribute view[] = {AttrI16(attr::Shown, static_cast<int16_t>(self->attr61)),
                               AttrI16(attr::Enabled, static_cast<int16_t>(self->attr0)),
                               AttrInt(attr::Width, self->at.width),
                               AttrInt(attr::X, self->at.x),
                               AttrInt(attr::Y, int64_t{self->at.y} + self->bandHeight),
                               AttrInt(attr::Height, below)};
    ControlSetAttributes(self->view, view, moved ? 6 : 2);
    ControlAttribute mode = AttrInt(attr::ViewMode, self->viewMode);
    ControlSetAttributes(self->view, &mode, 1);
  }
  // Cleared last, so that the next call sends only state unless a position, size, split or tree
  // visibility is set again.
  self->geometryChanged = 0;
}

// ---- methods ----

Status NodeListSetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  NodeListControl* self = Self(instance);
  for (int32_t i = 0; i < count; ++i) {
    ControlAttribute& a = list[i];
    a.status = 0;
    // The unsigned 32-bit form of the value. Cases that need the sign or the full width read
    // a.value instead.
    const auto v = static_cast<uint32_t>(a.value);
    bool known = true;
    switch (a.code) {
      case attr::X: case attr::Y: case attr::Width: case attr::Height: {
        ControlGeometry before = self->at;
        self->at.Set(a);
        // Setting the same value again leaves the flag alone, so the children are not moved for
        // nothing.
        if (std::memcmp(&before, &self->at, sizeof before) != 0) self->geometryChanged = 1;
        // Only a split of zero is derived from the width. Once it has a value, later widths leave
        // it unchanged.
        if (a.code == attr::Width && self->split == 0) self->split = static_cast<uint32_t>(v * kSplitShare);
        break;
      }
      case attr::Enabled: self->attr0 = static_cast<int16_t>(a.value); break;
      case attr::Shown: self->attr61 = static_cast<int16_t>(a.value); break;
      case attr::CallbackData: self->attr26 = AttrValuePointer(a); break;
      case attr::CurrentNode: SelectNode(self, NodeValue(a)); break;
      case attr::ViewMode: self->viewMode = v; break;
      case attr::NodeListViewClass:
        // The view is made once, in MakeChildren, from this class. A later change is ignored and
        // still reported with status 0.
        if (self->core.creating) self->viewClass = static_cast<int32_t>(a.value);
        break;
      case attr::NodeListTitleFlag: self->titleFlag = static_cast<uint16_t>(a.value); break;
      case attr::NodeListText1:
      case attr::NodeListText2:
        // Both titles are dropped unless the title flag is already on, so the flag has to come
        // before them in the list.
        if (self->titleFlag) {
          bool first = a.code == attr::NodeListText1;
          if (!KeepText(self, self->texts[first ? 0 : 1], a)) a.status = static_cast<uint32_t>(StatusOutOfMemory);
          PassTo(first ? self->tree : self->view, a, attr::TitleText, false);
        }
        break;
      case attr::NodeListText3: {
        // Unlike the two titles, this text is kept whatever the title flag says; the flag only
        // decides whether the label shows it.
        const bool kept = KeepText(self, self->texts[2], a);
        if (!kept) a.status = static_cast<uint32_t>(StatusOutOfMemory);
        if (self->titleFlag && self->label) PassTo(self->label, a, attr::Text, false);
        // An empty text clears the line: an operation's last status must not outlive it.
        if (kept && self->messageLineFlag)
          HostSetMessageLine(self->window, self->texts[2].text ? self->texts[2].text : "",
                             static_cast<int32_t>(self->texts[2].length), 0);
        break;
      }
      case attr::NodeListNames8215: case attr::NodeListNames8216: case attr::NodeListNames8218:
      case attr::NodeListNames8219: case attr::NodeListNames8234: case attr::NodeListNames8236:
        if (SetNameList(self, *NameListFor(self, a.code), a) != 0) a.status = static_cast<uint32_t>(StatusFailed);
        break;
      case attr::NodeListRecords:
        if (SetRecords(self, a) != 0) a.status = static_cast<uint32_t>(StatusFailed);
        break;
      case attr::NodeListSplit:
        // An explicit split bypasses the share of the width; the tree takes it over as its width
        // in the next Layout.
        self->split = v;
        self->geometryChanged = 1;
        break;
      case attr::NodeListMessageLine: self->messageLineFlag = static_cast<uint16_t>(a.value); break;
      case attr::NodeListKept8237: self->attr8237 = static_cast<uint16_t>(a.value); break;
      case attr::NodeListRefresh: self->refresh = static_cast<uint16_t>(a.value); break;
      case attr::NodeListTreeShown:
        self->treeShown = v != 0;
        self->geometryChanged = 1;
        break;
      case attr::NodeListChildShown: self->childShown = v != 0; break;
      default: known = false; break;
    }
    if (!known) a.status = static_cast<uint32_t>(StatusAttributeUnsupported);
  }
  // While the control is being created there are no children to arrange; MakeChildren places them
  // from the same stored values.
  if (!self->core.creating) Layout(self);
  return 0;
}

// The tree's current node, copied into the control's own record and name buffer.
NodeRecord* CurrentNodeCopy(NodeListControl* self) {
  if (!self->tree) return nullptr;
  ControlAttribute a = AttrQuery(attr::CurrentNode, AttrNodeRecord);
  HandedOut current(self->tree, &a, 1);
  ControlGetAttributes(self->tree, &a, 1);
  NodeRecord* answer = NodeValue(a);
  NodeRecord* copy = nullptr;
  if (answer) {
    self->currentCopy = *answer;
    int32_t n = std::clamp(answer->length, 0, kNodeNameBuffer);
    if (n > 0 && answer->name) std::memcpy(self->currentName, answer->name, static_cast<size_t>(n));
    // The copied record still points at the tree's own name text, so it is turned to the control's
    // buffer.
    self->currentCopy.name = self->currentName;
    self->currentCopy.length = n;
    copy = &self->currentCopy;
  }
  return copy;
}

// Pointers are answered as integers in the value field. As when setting, an unknown code marks
// only its own record and the rest are still answered.
Status NodeListGetAttributes(void* instance, ControlAttribute* list, int32_t count) {
  NodeListControl* self = Self(instance);
  auto pointer = [](ControlAttribute& a, const void* p) {
    a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(p));
  };
  for (int32_t i = 0; i < count; ++i) {
    ControlAttribute& a = list[i];
    a.status = 0;
    bool known = true;
    switch (a.code) {
      case attr::X: case attr::Y: case attr::Width: case attr::Height: self->at.Get(a); break;
      case attr::Enabled: a.value = self->attr0; break;
      case attr::Shown: a.value = self->attr61; break;
      case attr::CallbackData: pointer(a, self->attr26); break;
      case attr::CurrentNode: pointer(a, CurrentNodeCopy(self)); break;
      case attr::ViewMode: a.value = self->viewMode; break;
      case attr::NodeListParent: pointer(a, self->parent); break;
      case attr::NodeListWindow: pointer(a, self->window); break;
      case attr::NodeListViewClass: a.value = self->viewClass; break;
      case attr::NodeListView: pointer(a, self->view); break;
      case attr::NodeListTree: pointer(a, self->tree); break;
      case attr::NodeListTitleFlag: a.value = self->titleFlag; break;
      // Accepted without an error, but the caller's record gets no text.
      case attr::NodeListText1: case attr::NodeListText2: break;
      case attr::NodeListText3: PassTo(self->label, a, attr::Text, true); break;
      case attr::NodeListNames8219: {
        NameList& l = self->names[Names8219];
        // The count may be negative, as it was set. The first name is given only when the caller
        // supplies a TextItem to receive it.
        a.value = l.count;
        if (a.pointer) {
          auto* first = static_cast<TextItem*>(a.pointer);
          *first = l.count == 0 ? TextItem{} : TextItem{8, 0, l.names[0]};
        }
        break;
      }
      case attr::NodeListNames8236: {
        NameList& l = self->names[Names8236];
        int32_t n = l.count < 0 ? -l.count : l.count;
        // The answer array belongs to the control and lasts until the next such query or
        // ReleaseParts. Its entries point into the stored names, so setting the list anew makes
        // them stale as well.
        Free(self, self->nameAnswer);
        self->nameAnswer = n ? static_cast<TextItem*>(Alloc(self, int64_t{n} * sizeof(TextItem), PoolFlagsText)) : nullptr;
        if (n && !self->nameAnswer) {
          a.status = static_cast<uint32_t>(StatusOutOfMemory);
          break;
        }
        // Each name is given with its full slot of 8 bytes, padding blanks included.
        for (int32_t k = 0; k < n; ++k) self->nameAnswer[k] = TextItem{8, 0, l.names[k]};
        a.value = l.count;
        a.pointer = self->nameAnswer;
        break;
      }
      case attr::NodeListSplit: a.value = self->split; break;
      case attr::NodeListMessageLine: a.value = self->messageLineFlag; break;
      case attr::NodeListListener: pointer(a, self->listener); break;
      case attr::NodeListRefresh: a.value = self->refresh; break;
      case attr::NodeListOutline: pointer(a, self->outline); break;
      // Without a current node the kind is -1.
      case attr::NodeListCurrentKind: a.value = self->current ? int64_t{self->current->nodeKind} : -1; break;
      case attr::NodeListTreeShown: a.value = self->treeShown; break;
      case attr::NodeListChildShown: a.value = self->childShown; break;
      default: known = false; break;
    }
    if (!known) a.status = static_cast<uint32_t>(StatusAttributeUnsupported);
  }
  return 0;
}

// The view gets the opposite of what the tree gets. Only the tree's status is returned; the view's
// is dropped.
Status NodeListSetState(void* instance, int32_t flag) {
  NodeListControl* self = Self(instance);
  Status s = ControlSetState(self->tree, flag);
  if (self->view) ControlSetState(self->view, !flag);
  return s;
}

// All children that are greyed get the same flag, but the answer is the tree's alone. The outline
// is left as it is.
Status NodeListSetGreyed(void* instance, int32_t flag) {
  NodeListControl* self = Self(instance);
  Status s = ControlSetGreyed(self->tree, flag);
  if (self->view) ControlSetGreyed(self->view, flag);
  if (self->titleFlag && self->label) ControlSetGreyed(self->label, flag);
  return s;
}

Status NodeListGetState(void* instance) { return !ControlGetState(Self(instance)->tree); }

// Answers from the stored geometry without asking the children; a null pointer skips that value.
Status NodeListGetSize(ControlHandle* control, int32_t* x, int32_t* y, int32_t* width, int32_t* height) {
  NodeListControl* self = NodeListOf(control);
  if (x) *x = static_cast<int32_t>(self->at.x);
  if (y) *y = static_cast<int32_t>(self->at.y);
  if (width) *width = static_cast<int32_t>(self->at.width);
  if (height) *height = static_cast<int32_t>(self->at.height);
  return 0;
}

// A value of -1 leaves that side as it is, so (-1, -1, 400, -1) sends a width alone. Going through
// the attributes keeps the change detection and the default split in one place and arranges the
// children once.
Status NodeListSetSize(ControlHandle* control, int32_t x, int32_t y, int32_t width, int32_t height) {
  ControlAttribute list[4];
  int32_t n = 0;
  const int16_t codes[] = {attr::X, attr::Y, attr::Width, attr::Height};
  const int32_t values[] = {x, y, width, height};
  for (int k = 0; k < 4; ++k)
    if (values[k] != -1) list[n++] = AttrInt(codes[k], values[k]);
  return ControlSetAttributes(control, list, n);
}

Status NodeListCleanupResources(ControlHandle* control, ControlAttribute* list, int32_t count) {
  NodeListControl* self = NodeListOf(control);
  return self->tree ? ControlCleanupResources(self->tree, list, count) : 0;
}

// Everything but the core: children, subscriptions, listener, lists, texts, callbacks.
void ReleaseParts(NodeListControl* self) {
  DestroyChildren({&self->tree, &self->label, &self->view, &self->outline});
  for (NameList& l : self->names) FreeNameList(self, l);
  Free(self, self->records);
  self->records = nullptr;
  Free(self, self->nameAnswer);
  self->nameAnswer = nullptr;
  for (PoolText& t : self->texts) {
    Free(self, t.text);
    t = PoolText{};
  }
  for (NodeSubscription* s = self->subscriptions; s;) {
    // Read before the entry is freed, since the link is part of it.
    NodeSubscription* next = s->next;
    Free(self, s);
    s = next;
  }
  self->subscriptions = nullptr;
  if (self->listener) HostEventUnsubscribe(self->listener);
  self->listener = nullptr;
  ReleaseCallbacks({&self->viewEvents, &self->treeEvents, &self->outlineEvents});
  delete self->outlineModel;
  self->outlineModel = nullptr;
}

}  // namespace

Status NodeListDestroy(ControlHandle* control) {
  NodeListControl* self = NodeListOf(control);
  // The pump walks the subscription list: the control goes once it is done.
  if (self->dispatching) {
    // Only noted for now: the success answer means the request was accepted, not that the control
    // is gone.
    self->destroyPending = 1;
    return 0;
  }
  // The current node is told while its extension still exists; deleting the nodes below may free
  // it.
  if (self->current) Notify(self, self->current, NodeLeftCurrent);
  while (self->tree) {
    // With a null node in the first record the second one comes back as a top node. Taking one top
    // at a time empties the tree while the control is still whole, so TreeEvent can handle each
    // removal and free the extension.
    ControlAttribute ask[] = {NodeArg(AttrNodeRecord, nullptr), NodeArg(AttrNodeRecord, nullptr)};
    HandedOut found(self->tree, ask, 2);
    if (ControlMethods(self->tree, TreeParentOrTop, ask, 2) != 0) break;
    NodeRecord* top = NodeValue(ask[1]);
    if (!top) break;
    ControlAttribute gone = NodeArg(AttrNodeRecord, top);
    Status deleted = ControlMethods(self->tree, TreeDelete, &gone, 1);
    found.GiveBack();
    // A tree that refuses a delete would be asked for the same node for ever.
    if (deleted != 0) break;
  }
  ReleaseParts(self);
  return ReleaseComposite(self->core);
}

// ---- outline ----

int64_t NodeListOutlineText(char* out, int32_t depth, const NodeRecord* node) {
  int64_t blanks = std::min<int64_t>(int64_t{depth} * 4, kOutlineTextBuffer);
  std::memset(out, ' ', static_cast<size_t>(blanks));
  int64_t n = std::clamp<int64_t>(node->length, 0, kOutlineTextBuffer - blanks);
  if (n > 0 && node->name) std::memcpy(out + blanks, node->name, static_cast<size_t>(n));
  return blanks + n;
}

// A valid model that holds the node is the newer source, and its answer is saved in the extension.
// Otherwise the last saved position is used. Null gives 0, which is never a real row because rows
// count from 1.
uint32_t NodeListOutlinePosition(NodeListControl* self, NodeExtension* node) {
  if (!node) return 0;
  OutlineModel* model = self->outlineModel;
  if (model && model->Valid() && model->Holds(node)) node->outlinePosition = model->Position(node);
  return node->outlinePosition;
}

void NodeListForgetOutline(NodeListControl* self) {
  if (!self->outlineModel || !self->outlineModel->Valid()) return;
  // Must come before Invalidate: once the model is invalid, lookups rely on the positions saved in
  // the extensions.
  self->outlineModel->WritePositions();
  self->outlineModel->Invalidate();
}

namespace {

// Working state shared by the recursive FillLevel calls. Each entry points into texts, so the two
// blocks have to live equally long, until the rows have been added.
struct OutlineFill {
  NodeListControl* self;
  char text[kOutlineTextBuffer];
  // Entries and their texts, appended with one message at the end.
  TextItem* entries;
  char* texts;
  int64_t entryCount;
  int64_t textUsed;
  uint32_t next;  // outline position of the next entry
};

// Adds up the rows and text bytes that FillLevel will write. The two must visit the same nodes and
// cut at the same length, or the blocks sized from here no longer fit. The totals are added to, so
// the caller starts them at zero, and the chain must not be null.
void CountChain(NodeRecord* chain, int32_t depth, int64_t& count, int64_t& bytes) {
  auto one = [&](NodeRecord* n) {
    ++count;
    bytes += std::min<int64_t>(int64_t{depth} * 4 + std::max(n->length, 0), kOutlineTextBuffer);
    if (n->firstChild) CountChain(n->firstChild, depth + 1, count, bytes);
  };
  for (NodeRecord* n = chain; n; n = n->next) one(n);
  // The chain may be entered in its middle, so the siblings before the given node are walked as
  // well.
  for (NodeRecord* n = chain->prev; n; n = n->prev) one(n);
}

// Writes each node and then all that lies below it before going on to the next sibling. The texts
// lie end to end in one block without terminators, and every entry carries its own length.
void FillLevel(OutlineFill& f, NodeRecord* chain, int32_t depth) {
  auto one = [&](NodeRecord* n) {
    int64_t len = NodeListOutlineText(f.texts + f.textUsed, depth, n);
    f.entries[f.entryCount++] = TextItem{static_cast<uint32_t>(len), 0, f.texts + f.textUsed};
    f.textUsed += len;
    // A node without an extension still takes up a row, so the counter advances for it too.
    if (n->extension) n->extension->outlinePosition = f.next;
    ++f.next;
    if (n->firstChild) FillLevel(f, n->firstChild, depth + 1);
  };
  for (NodeRecord* n = chain; n; n = n->next) one(n);
  for (NodeRecord* n = chain->prev; n; n = n->prev) one(n);
}

}  // namespace

// Adds a chain with everything below it to the rows the outline already has. It counts first, so
// that two allocations and one message do for the whole chain however many nodes there are.
Status NodeListFillOutline(NodeListControl* self, NodeRecord* chain, int32_t depth) {
  if (!chain) return StatusFailed;
  ControlAttribute names = AttrQuery(attr::Names, AttrTextList);
  HandedOut shown(self->outline, &names, 1);
  ControlGetAttributes(self->outline, &names, 1);
  // The row count is read before the answer is given back.
  const int64_t already = names.value;
  shown.GiveBack();
  int64_t count = 0, bytes = 0;
  CountChain(chain, depth, count, bytes);
  OutlineFill f{};
  f.self = self;
  f.entries = static_cast<TextItem*>(Alloc(self, count * int64_t{sizeof(TextItem)}, PoolFlagsText));
  // Empty names at depth 0 add up to no bytes at all; asking for at least one avoids a request of
  // size zero.
  f.texts = static_cast<char*>(Alloc(self, std::max<int64_t>(bytes, 1), PoolFlagsText));
  if (!f.entries || !f.texts) {
    Free(self, f.entries);
    Free(self, f.texts);
    return StatusOutOfMemory;
  }
  // Numbering continues after the existing rows: with 5 of them and 3 new nodes, the new ones
  // become 6, 7 and 8.
  f.next = static_cast<uint32_t>(already + 1);
  FillLevel(f, chain, depth);
  ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrTextList, f.entryCount, f.entries)};
  ControlMethods(self->outline, ListAddRows, add, 2);
  Free(self, f.entries);
  Free(self, f.texts);
  return 0;
}

// ---- events of the children ----

namespace {

// Finds the node an event is about, puts its data into the event and passes it to that node's
// handler. Where the node is found depends on the kind: most have it in the first record, while
// removal, drop and key each carry something else. An event that needs a node but has none is
// answered with StatusFailed.
Status TreeEvent(NodeListControl* self, int64_t treeWidth, NodeEvent* event, ControlAttribute* list, int32_t count) {
  ControlHandle* me = self->core.handle;
  const uint32_t kind = event->kind;
  NodeExtension* ext = nullptr;
  NodeRecord* node = nullptr;
  if (kind == TreeEventRemoved) {
    // Here the first record carries the extension itself, not the node.
    ext = count > 0 ? static_cast<NodeExtension*>(AttrValuePointer(list[0])) : nullptr;
    if (!ext) return StatusFailed;
  } else if (kind != TreeEventResized && kind != TreeEventDrop && kind != TreeEventKey) {
    node = count > 0 ? NodeValue(list[0]) : nullptr;
    if (!node || !node->extension) return StatusFailed;
    ext = node->extension;
    // Keeps the extension pointing at the node record this event came with.
    ext->node = node;
  }
  // Handlers reach the frame through the parent; the host's word there is attribute 26.
  event->parent = self->parent;
  event->control = me;
  switch (kind) {
    case TreeEventSelected: {
      SetOutlineSelection(self, NodeListOutlinePosition(self, ext));
      ControlAttribute up[] = {NodeArg(AttrNodeRecord, node), NodeArg(AttrNodeRecord, nullptr)};
      HandedOut parent(self->tree, up, 2);
      ControlMethods(self->tree, TreeParentOrTop, up, 2);
      // The second record is null for a node at the top, which gives 1 here; with a parent it is
      // 0.
      YUGRITM(self->window, kMenuItemUp, NodeValue(up[1]) ? 0 : 1);
      parent.GiveBack();
      // The left and became messages mark a change of node kind, not of node. Moving between two
      // nodes of kind 3 sends neither, though the current node still changes below.
      if (!(self->current && self->current->nodeKind == ext->nodeKind)) {
        if (self->current) Notify(self, self->current, NodeLeftCurrent);
        ClearMessageLine(self);
        Notify(self, ext, NodeBecameCurrent);
      }
      // Set after the left message, which needs the old node, and before the handler runs, so the
      // handler finds the new node as current.
      self->current = ext;
      event->kind = TreeEventSelected;
      event->nodeData = ext->nodeData;
      if (ext->nodeHandler) SendNode(ext->nodeHandler, me, event, list, count);
      return 0;
    }
    case TreeEventExpanded: case TreeEventMenu: case TreeEventNode7: case TreeEventLabelEdit:
    case TreeEventRenamed: case TreeEventProperties:
      event->nodeData = ext->nodeData;
      if (ext->nodeHandler) SendNode(ext->nodeHandler, me, event, list, count);
      return 0;
    case TreeEventRemoved: {
      // The outline is refilled once the change is over, before the window waits.
      NodeListForgetOutline(self);
      self->outlineStale = true;
      event->nodeData = ext->nodeData;
      Status answer = ext->nodeHandler ? SendNode(ext->nodeHandler, me, event, list, count) : 0;
      // Without an owner pool the extension is not freed here, and the cleanup that goes with
      // freeing it is passed over.
      if (!ext->ownerPool) return 0;
      // The handler decides by its answer whether its callback handles are given up too; the same
      // choice is passed on for the subscriptions.
      const bool release = answer == NodeReleaseHandles;
      if (release && ext->nodeHandler) {
        // Node and view handler may be one handle.
        if (ext->viewHandler == ext->nodeHandler) ext->viewHandler = nullptr;
        ReleaseCallbacks({&ext->nodeHandler, &ext->viewHandler});
      }
      for (NodeSubscription* s = self->subscriptions; s;) {
        NodeSubscription* next = s->next;
        // Subscriptions name their owner by pointer, so those of this node have to go before its
        // memory does.
        if (s->owner == ext) NodeListRemoveSubscription(self, s, release);
        s = next;
      }
      // The view's events check current for null, so it must not keep pointing at freed memory.
      if (self->current == ext) self->current = nullptr;
      PoolFree(ext->ownerPool, ext);
      return 0;
    }
    case TreeEventResized:
      // At a width of 600 a tree width from 21 to 579 is accepted; anything else leaves the split
      // as it was.
      if (treeWidth > kResizeMargin && treeWidth < int64_t{self->at.width} - kResizeMargin) {
        self->split = static_cast<uint32_t>(treeWidth);
        ControlAttribute split = AttrInt(attr::NodeListSplit, self->split);
        // Sent to the control itself, because setting the attribute marks the geometry as changed
        // and arranges the children anew.
        ControlSetAttributes(me, &split, 1);
      }
      return 0;
    case TreeEventDrop: {
      if (count < 1) return StatusFailed;
      // A drop names an item of the tree, which TreeItemNode turns into a node. The handler is
      // given this pair of item and node instead of the original list.
      ControlAttribute find[] = {AttrPtr(0, AttrValuePointer(list[0])), NodeArg(AttrNodeRecord, nullptr)};
      HandedOut found(self->tree, find, 2);
      ControlMethods(self->tree, TreeItemNode, find, 2);
      NodeRecord* target = NodeValue(find[1]);
      NodeExtension* to = target ? target->extension : nullptr;
      if (!to) return StatusFailed;
      event->nodeData = to->nodeData;
      if (to->nodeHandler) SendNode(to->nodeHandler, me, event, find, 2);
      return 0;
    }
    case TreeEventKey: {
      // A key gives its character first and the node second.
      NodeRecord* target = count > 1 ? NodeValue(list[1]) : nullptr;
      if (!target || !target->extension) return StatusFailed;
      event->nodeData = target->extension->nodeData;
      if (target->extension->nodeHandler) SendNode(target->extension->nodeHandler, me, event, list, count);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

Status NodeListTreeEvent(ControlHandle* child, ControlEvent* raw, ControlAttribute* list, int32_t count) {
  // The width is asked for together with the record because a resize event is judged by the tree's
  // width at that moment.
  ControlAttribute ask[] = {AttrQuery(attr::Width), AttrQuery(attr::CallbackData, AttrPointer)};
  ControlGetAttributes(child, ask, 2);
  auto* self = static_cast<NodeListControl*>(AttrValuePointer(ask[1]));
  if (!self) return StatusFailed;
  // Read before the event is handled, as handlers receive the same event record and could change
  // it.
  const uint32_t kind = raw->kind;
  const Status answer = TreeEvent(self, ask[0].value, AsNodeEvent(raw), list, count);
  // A node that leaves the tree does so inside another event or message, which settles;
  // or, while the window waits, by the host alone.
  if (kind != TreeEventRemoved || self->waiting) NodeListSettleOutline(self->core.handle);
  return answer;
}

namespace {

// The client given at creation sees the event first. Failing that, going up is handled here, and
// anything else goes to the current node's view handler. The caller has already made sure that
// there is a current node.
Status ViewEvent(NodeListControl* self, ControlEvent* raw, ControlAttribute* list, int32_t count) {
  NodeEvent* event = AsNodeEvent(raw);
  ControlHandle* me = self->core.handle;
  // For the client the event carries the control's record; it is replaced by the node's own data
  // before the view handler sees it.
  event->nodeData = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(self));
  ClearMessageLine(self);
  // An answer of 0 means the client has dealt with the event, and nothing further happens.
  if (self->client && InvokeCallback<ControlEventCallback>(self->client, me, raw, list, count) == 0) return 0;
  if (event->kind == ListEventUp) {
    ControlAttribute current = AttrQuery(attr::CurrentNode, AttrNodeRecord);
    HandedOut currentNode(self->tree, &current, 1);
    ControlGetAttributes(self->tree, &current, 1);
    ControlAttribute up[] = {NodeArg(AttrNodeRecord, NodeValue(current)), NodeArg(AttrNodeRecord, nullptr)};
    HandedOut parent(self->tree, up, 2);
    // The parent is asked for only when there is a node, since a null node makes the same call
    // look for a top node instead.
    if (NodeValue(current)) ControlMethods(self->tree, TreeParentOrTop, up, 2);
    if (NodeValue(current) && NodeValue(up[1])) {
      SelectNode(self, NodeValue(up[1]));
    } else {
      // With no parent to go up to, the event is handed on to the window through its state flag.
      self->window->state |= FrameStateEvent;
      HostWindowUpdate(self->window);
    }
    parent.GiveBack();
    currentNode.GiveBack();
    // Selecting the parent may have replaced the view the event came from.
    if (self->view) ControlSetFocus(self->view);
    return StatusCancelled;
  }
  event->parent = self->parent;
  event->control = me;
  event->nodeData = self->current->nodeData;
  Status answer = self->current->viewHandler ? SendNode(self->current->viewHandler, me, event, list, count) : 0;
  if (event->kind == EventActivated && self->view) ControlSetFocus(self->view);
  return answer;
}

}  // namespace

Status NodeListViewEvent(ControlHandle* child, ControlEvent* raw, ControlAttribute* list, int32_t count) {
  NodeListControl* self = FromChild(child);
  if (!self || !self->current) return StatusFailed;
  const Status answer = ViewEvent(self, raw, list, count);
  NodeListSettleOutline(self->core.handle);
  return answer;
}

namespace {

// Searches a level and everything below it, depth first. It only follows next, so the caller has
// to pass the first sibling or earlier ones are missed.
NodeRecord* FindByPosition(NodeRecord* node, uint32_t position) {
  for (; node; node = node->next) {
    if (node->extension && node->extension->outlinePosition == position) return node;
    if (NodeRecord* below = FindByPosition(node->firstChild, position)) return below;
  }
  return nullptr;
}

}  // namespace

// A valid model answers directly and first is not used; otherwise the tree is searched by the
// positions saved in the extensions.
NodeRecord* NodeListNodeAt(NodeListControl* self, NodeRecord* first, uint32_t position) {
  OutlineModel* model = self->outlineModel;
  if (model && model->Valid()) return model->At(position);
  return FindByPosition(first, position);
}

Status NodeListOutlineEvent(ControlHandle*, ControlEvent* raw, ControlAttribute* list, int32_t count) {
  NodeEvent* event = AsNodeEvent(raw);
  if (event->kind != EventPressed) return StatusFailed;
  // The outline's event carries the control in its data field, so the child need not be asked as
  // in the other two callbacks.
  auto* self = reinterpret_cast<NodeListControl*>(static_cast<uintptr_t>(event->nodeData));
  if (!self) return StatusFailed;
  const int64_t position = count > 0 ? list[0].value : 0;
  ControlAttribute top = AttrQuery(attr::TopNode, AttrNodeRecord);
  HandedOut topNode(self->tree, &top, 1);
  ControlGetAttributes(self->tree, &top, 1);
  NodeRecord* first = NodeValue(top);
  while (first && first->prev) first = first->prev;
  // The given top node may have siblings before it, so first has been moved back to the start.
  // Positions count from 1; an empty list or a position of 0 selects nothing.
  if (NodeRecord* found = position > 0 ? NodeListNodeAt(self, first, static_cast<uint32_t>(position)) : nullptr) {
    ControlAttribute select = NodeArg(AttrNodeRecord, found);
    select.code = attr::CurrentNode;
    ControlMethods(self->tree, TreeSelect, &select, 1);
  }
  return StatusFailed;
}

// ---- create ----

namespace {

// The entries are matched to the slots of CompositeMethodSet by order alone, so a new one has to
// go in its exact place.
constexpr CompositeMethodSet kNodeListMethods = {
    &NodeListSetAttributes, &NodeListGetAttributes, &NodeListSetState,         &NodeListSetGreyed,
    &NodeListGetState,      &NodeListDestroy,       &NodeListControlMethods,   &NodeListGetSize,
    &NodeListSetSize,       &NodeListCleanupResources, nullptr,  // SetFocus: DefaultMethodFail
};

// Makes label, outline, tree and view in that order, because the height of the outline decides
// where the others end. On failure it leaves behind what it has made so far, and the caller
// releases it. The number passed with each attribute array must match its length.
Status MakeChildren(NodeListControl* self) {
  HostWindow* w = self->parent;
  const int64_t x = self->at.x, y = self->at.y;
  ControlAttribute outlineMode = AttrArray(attr::FieldMode, AttrIntArray, 1, &kOutlineMode);
  if (MakeCallback(&NodeListOutlineEvent, &self->outlineEvents, HostOwnerOf()) != 0) return StatusFailed;
  ControlAttribute label[] = {AttrInt(attr::X, x + 4), AttrInt(attr::Y, y), AttrInt(attr::Width, self->split),
                              AttrPtr(attr::CallbackData, self), AttrI16(attr::Shown, 0),
                              AttrI16(attr::Enabled, static_cast<int16_t>(self->attr0))};
  // A positive answer is a warning; a child that did not come back is a failure all the same.
  if (HostCreateControl(&self->label, w, w, ClassText, label, 6, self->outlineEvents) < 0 || !self->label)
    return StatusFailed;
  ControlAttribute outline[] = {AttrInt(attr::X, x), AttrInt(attr::Y, y), AttrInt(attr::Width, self->at.width),
                                AttrPtr(attr::CallbackData, self),
                                AttrI16(attr::Shown, static_cast<int16_t>(self->attr61)),
                                AttrI16(attr::Enabled, static_cast<int16_t>(self->attr0)),
                                AttrI16(attr::ListValue, 0), outlineMode};
  if (HostCreateControl(&self->outline, w, w, ClassChoice, outline, 8, self->outlineEvents) < 0 || !self->outline)
    return StatusFailed;
  int32_t outlineHeight = 0;
  ControlGetSize(self->outline, nullptr, nullptr, nullptr, &outlineHeight);
  // An outline 25 high gives a band of 35; a control 400 high then leaves 365 for tree and view.
  self->bandHeight = static_cast<uint32_t>(outlineHeight + kBandGap);
  if (MakeCallback(&NodeListTreeEvent, &self->treeEvents, HostOwnerOf()) != 0) return StatusFailed;
  const int64_t below = int64_t{self->at.height} - self->bandHeight;
  ControlAttribute tree[] = {AttrInt(attr::X, x), AttrInt(attr::Y, y), AttrInt(attr::Width, self->split),
                             AttrInt(attr::Height, below), AttrI16(attr::TreeLines, 1), AttrPtr(attr::CallbackData, self),
                             AttrI16(attr::Shown, 0), AttrI16(attr::Enabled, static_cast<int16_t>(self->attr0)),
                             outlineMode, AttrI16(attr::TreeButtons, 1),
                             AttrArray(attr::DragText, AttrFlags16, 1, kDragMark)};
  if (HostCreateControl(&self->tree, w, w, ClassTree, tree, 11, self->treeEvents) < 0 || !self->tree)
    return StatusFailed;
  int32_t treeWidth = 0;
  ControlGetSize(self->tree, nullptr, nullptr, &treeWidth, nullptr);
  // Taken back from the tree, so the stored split is the width it really has and not the one asked
  // for.
  self->split = static_cast<uint32_t>(treeWidth);
  if (self->titleFlag && self->texts[0].text) {
    // The title was stored before the tree existed, so it is handed over now.
    ControlAttribute title = AttrStr(attr::TitleText, self->texts[0].text, self->texts[0].length);
    ControlSetAttributes(self->tree, &title, 1);
  }
  // A class of -1 means a control without a view; the other methods therefore test view before
  // using it.
  if (self->viewClass == -1) return 0;
  if (MakeCallback(&NodeListViewEvent, &self->viewEvents, HostOwnerOf()) != 0) return StatusFailed;
  ControlAttribute view[] = {AttrInt(attr::Width, self->at.width), AttrInt(attr::X, x),
                             AttrInt(attr::Y, y + self->bandHeight), AttrInt(attr::Height, below),
                             AttrPtr(attr::CallbackData, self),
                             AttrI16(attr::Shown, static_cast<int16_t>(self->attr61)),
                             AttrI16(attr::Enabled, static_cast<int16_t>(self->attr0)), outlineMode};
  const Status made = HostCreateControl(&self->view, w, w, self->viewClass, view, 8, self->viewEvents);
  return made < 0 || !self->view ? StatusFailed : 0;
}

}  // namespace

// Stops the build if the declared routine no longer has the signature of a control's create
// routine.
static_assert(std::is_same_v<routine::NodeListControlCreate::Sig, ControlCreateRoutine>);

// The third argument is the host's; the control does not read it.
Status NodeListControlCreate(ControlHandle** out, HostWindow* parent, void*, uint32_t word, ControlAttribute* list,
                             int32_t count, CallbackHandle client) {
  if (!out || !parent || !parent->frame) return StatusFailed;
  NodeListControl* self = NewComposite<NodeListControl>(parent, word, kNodeListMethods);
  if (!self) return StatusFailed;
  // Defaults come before the caller's attributes so that the caller can override them; -1 stands
  // for no view.
  self->attr0 = 1;
  self->attr61 = 1;
  self->viewClass = -1;
  self->attr8237 = 1;
  self->viewMode = 3;
  self->treeShown = 1;
  self->childShown = 1;
  self->parent = parent;
  self->window = parent->frame;
  self->client = client;
  // Has to run before MakeChildren, which reads the geometry, flags, texts and view class stored
  // here.
  ApplyCreationAttributes(self->core, list, count);
  HostSession* session = Context()->noSession ? nullptr : Session();
  // A failed create gives back all it made: nothing of it can be reached afterwards.
  if (HostEventSubscribe(parent->frame->owner, session, &self->listener, self) != 0 || MakeChildren(self) != 0) {
    ReleaseParts(self);
    AbandonComposite(self->core);
    return StatusFailed;
  }
  // The creation attributes have set this flag, but the children were already placed from those
  // values.
  self->geometryChanged = 0;
  *out = self->core.handle;
  return 0;
}

}  // namespace zolzu2
