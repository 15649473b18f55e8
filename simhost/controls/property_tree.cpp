// The host's property tree (class 8206): nodes added with their pages' callbacks, the
// events raised when the user selects, expands or acts on rows, and the list panes.
#include "simhost/controls/property_tree.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <set>

#include "host/attributes.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/item_texts.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace attr = zolzu2::attr;
namespace prop = zolzu2::prop;

namespace {

void* Pointer(const ControlAttribute& a) { return AttrValuePointer(a); }

bool IsText(uint32_t type) { return type == AttrText || type == AttrTextAlt; }

// Collects the nodes below this one, children before their parent, without the node itself: for A
// with children B and C, and D under B, the result is D, B, C. DropNodes tells the nodes in this
// order, so a page hears of a child's end before its parent's.
void Descendants(PropertyNode* node, std::vector<PropertyNode*>& out) {
  for (PropertyNode* child : node->children) {
    Descendants(child, out);
    out.push_back(child);
  }
}

}  // namespace

// The property tree, its tree of nodes and later its list panes hold one shared state. Only the
// control that the state names in `control` is the property tree itself; the other methods compare
// against it to tell which of them they were called for.
void Controls::MakePropertyTree(SimControl& c) {
  auto state = std::make_shared<PropertyTreeState>();
  state->control = &c;
  c.props = state;
  SimControl& tree = Make(*c.window, ClassPropertyTree, false);
  tree.shown = false;  // drawn with the property tree
  MakeMethods(tree);
  tree.props = state;
  state->tree = &tree;
}

// Calls one of the node's two callbacks and returns its answer, or 0 when the node has no such
// callback. The event and its data live on this stack, so they hold only during the call;
// data.node is the host's descriptor, the reference Resolve knows the node by.
Status Controls::RaiseNodeEvent(SimControl& c, PropertyNode* node, uint32_t code, bool second, uint32_t key) {
  CallbackHandle h = second ? node->second : node->page;
  if (!h) return 0;
  PageEvent event{};
  event.code = code;
  event.key = key;
  event.userData = node->userData;
  PageEventData data{};
  data.node = &node->descriptor;
  // A row's act comes with the host's record of it, which a page may mark as not taken.
  uint8_t act[RowActMarkOffset + 64]{};
  // For other events the record stays unset and `act` stays zero, so the mark read below is 0 and
  // nothing is recorded.
  if (code == prop::RowAct) event.record = act;
  const Status answer = InvokeCallback<PropertyNodeCallback>(h, c.Handle(), &event, &data);
  uint32_t mark = 0;
  // Copied bytewise because a byte array need not be aligned for a uint32_t.
  std::memcpy(&mark, act + RowActMarkOffset, sizeof mark);
  if (mark & 1) sim_.Record("event", Describe(c) + ": the act is marked as not taken");
  return answer;
}

// Makes the node current and shows its pane. The first selection makes the pane and raises
// NodeSetUp before NodeFill; later ones raise NodeFill alone. Selecting the current node returns
// true without an event, and false is returned only for a null or gone node.
bool Controls::PropertySelect(SimControl& c, PropertyNode* node) {
  PropertyTreeState& t = *c.props;
  if (!node || node->gone) return false;
  if (t.current == node) return true;
  if (t.current && t.current->pane) t.current->pane->shown = false;
  // Set before the events, so that a callback asking for the current node or its pane during them
  // is answered with the new one.
  t.current = node;
  if (!node->pane) {
    SimControl& pane = Make(*c.window, ClassList, false);
    MakeMethods(pane);
    pane.props = c.props;
    pane.paneOf = node;
    pane.width = c.width;
    pane.height = c.height;
    pane.sized = c.sized;
    // The pane must be in place before NodeSetUp runs: ListPaneOf, which a page can send from that
    // event, fails for a node without one.
    node->pane = &pane;
    t.settingUp = node;
    RaiseNodeEvent(c, node, prop::NodeSetUp, false);
    t.settingUp = nullptr;
  }
  // The set-up callback may have dropped this very node, which destroys its pane and leaves
  // node->pane null. The node can still be read here, since dropped nodes stay owned by t.nodes.
  if (node->gone) return true;
  node->pane->shown = true;
  RaiseNodeEvent(c, node, prop::NodeFill, false);
  return true;
}

bool Controls::PropertyExpand(SimControl& c, PropertyNode* node) {
  if (!node || node->gone) return false;
  node->expanded = true;
  RaiseNodeEvent(c, node, prop::NodeExpand, false);
  return true;
}

// Selects a row of the current node's pane, counted from 1, then raises the event on the node's
// second callback. Event 0 only selects. False, with a fault, means no pane or no such row; a key
// the pane does not pass on still returns true, because the row was selected.
bool Controls::PropertyRowAction(SimControl& c, int32_t row, uint32_t event, uint32_t key) {
  PropertyNode* node = c.props->current;
  if (!node || !node->pane) {
    sim_.Fault(Describe(c) + " shows no rows");
    return false;
  }
  SimControl& pane = *node->pane;
  if (row < 1 || row > static_cast<int32_t>(pane.rows.size())) {
    sim_.Fault(Describe(c) + " has no row " + std::to_string(row));
    return false;
  }
  // The event carries no row number, only code, key and user data, so the selection has to be
  // right before the callback runs: this row and no other.
  for (auto& r : pane.rows) r.selected = false;
  pane.rows[row - 1].selected = true;
  if (event == 0) return true;
  // A letter key is passed on in either case.
  auto same = [key](uint16_t k) { return k == key || (std::isalpha(static_cast<int>(key)) && std::toupper(static_cast<int>(key)) == k); };
  // The keys were gathered by ListPaneOf. With 65 ('A') among them, a pressed 97 ('a') matches
  // through toupper(97) = 65, while a digit matches only its own code.
  if (event == prop::RowKey && std::none_of(node->keys.begin(), node->keys.end(), same)) {
    sim_.Record("event", Describe(c) + ": the list does not pass key " + std::to_string(key) + " on");
    return true;
  }
  RaiseNodeEvent(c, node, event, true, key);
  return true;
}

// Walks down from the top nodes, matching one text per level exactly. The answer is null when a
// level has no such text, when two siblings show it and the path is therefore ambiguous, or when
// the path is empty.
PropertyNode* Controls::PropertyNodeByPath(SimControl& c, const std::vector<std::string>& path) {
  const std::vector<PropertyNode*>* level = &c.props->top;
  PropertyNode* found = nullptr;
  for (const std::string& text : path) {
    auto shows = [&](PropertyNode* n) { return n->text == text; };
    auto it = std::find_if(level->begin(), level->end(), shows);
    if (it == level->end() || std::find_if(it + 1, level->end(), shows) != level->end()) return nullptr;
    found = *it;
    level = &found->children;
  }
  return found;
}

std::vector<std::string> Controls::DrawPropertyTree(const SimControl& c) const {
  std::vector<std::string> lines;
  const PropertyTreeState& t = *c.props;
  // The lambda is handed to itself as `self`, since it cannot call itself by name. A node comes
  // before its children, which are drawn whether or not it is expanded. At depth 1 the text starts
  // after four characters: two of indent and two for the current mark.
  auto draw = [&](auto&& self, const std::vector<PropertyNode*>& level, size_t depth) -> void {
    for (PropertyNode* n : level) {
      lines.push_back(std::string(2 * depth, ' ') + (t.current == n ? "* " : "  ") + Quoted(n->text));
      self(self, n->children, depth + 1);
    }
  };
  draw(draw, t.top, 0);
  return lines;
}

// Nodes taken out: each told, then its pane destroyed.  A page handed its nodes'
// callbacks over to the tree, which gives them back with the last node that holds them.
void Controls::DropNodes(SimControl& c, const std::vector<PropertyNode*>& gone) {
  PropertyTreeState& t = *c.props;
  // A set, because nodes added together share their callbacks and a callback may be freed only
  // once.
  std::set<CallbackHandle> handedOver;
  for (PropertyNode* n : gone) {
    // A NodeGone callback may itself drop nodes that come later in this list; those have been told
    // already and are passed over.
    if (n->gone) continue;
    // Raised while the node is not yet marked gone and its pane still exists, so that its
    // reference still resolves during the callback.
    RaiseNodeEvent(c, n, prop::NodeGone, false);
    n->gone = true;
    if (t.current == n) t.current = nullptr;
    if (n->pane) Destroy(*n->pane);
    n->pane = nullptr;
    handedOver.insert({n->page, n->second});
  }
  // Callbacks that a remaining node holds are taken off the list. If N1 and N2 share one, dropping
  // N1 keeps it and dropping N2 later frees it. This has to follow the loop above, or the nodes
  // being dropped would count as holders themselves.
  for (const auto& n : t.nodes)
    if (!n->gone) handedOver.erase(n->page), handedOver.erase(n->second);
  // A node made by ChildByText has null callbacks, so the set can hold null.
  for (CallbackHandle h : handedOver)
    if (h && h->live) sim_.FreeCallback(h);
  auto alive = [](PropertyNode* n) { return !n->gone; };
  // Only the lists of top nodes and children lose the dropped nodes. The nodes stay in t.nodes and
  // byReference, so old pointers to them remain readable and Resolve answers null for them by
  // their gone mark.
  auto prune = [&](std::vector<PropertyNode*>& level) {
    std::vector<PropertyNode*> kept;
    std::copy_if(level.begin(), level.end(), std::back_inserter(kept), alive);
    level = std::move(kept);
  };
  prune(t.top);
  for (auto& n : t.nodes)
    if (!n->gone) prune(n->children);
}

void Controls::DestroyPropertyTree(SimControl& c) {
  // The tree of nodes and the panes carry the same state, so destroying one of them must not take
  // the whole property tree down.
  if (!c.props || c.props->control != &c) return;
  std::vector<PropertyNode*> all;
  for (PropertyNode* n : c.props->top) {
    Descendants(n, all);
    all.push_back(n);
  }
  // The nodes go before the tree control, as their NodeGone callbacks may still ask for it or send
  // it messages.
  DropNodes(c, all);
  if (c.callback) sim_.AllowLiveCallback(c.callback);
  Destroy(*c.props->tree);
}

// True means the attribute was dealt with, even when it failed and a.status says so; false means
// it is not one of those handled here. On a pane only the top row is handled, and on the tree of
// nodes nothing is.
bool Controls::PropertySetAttribute(SimControl& c, ControlAttribute& a) {
  if (c.props->control != &c) {
    if (c.paneOf && a.code == prop::PaneTopRow) {
      c.topRow = static_cast<int32_t>(a.value);
      return true;
    }
    return false;
  }
  PropertyTreeState& t = *c.props;
  switch (a.code) {
    case attr::Width:
    case attr::Height:
      (a.code == attr::Width ? c.width : c.height) = static_cast<int32_t>(a.value);
      // Panes that exist are resized in the loop below; a pane made later copies the size and this
      // mark in PropertySelect.
      c.sized = true;
      for (auto& n : t.nodes)
        if (n->pane) {
          n->pane->width = c.width;
          n->pane->height = c.height;
          n->pane->sized = true;
        }
      return true;
    case prop::PaneTitle:
    case prop::PaneTitleAlt: {
      std::string text;
      // The text is read into a local first, so a failed read leaves the old title standing.
      if (!IsText(a.valueType) || !ReadText(static_cast<uint64_t>(a.value), static_cast<const char*>(a.pointer), text)) {
        a.status = static_cast<uint32_t>(StatusFailed);
        return true;
      }
      t.paneTitle = text;
      return true;
    }
    default:
      return false;
  }
}

// Answers with addresses of the host's own objects, passed as integers in a.value. A missing
// current node or pane gives 0 and still counts as answered. As in PropertySetAttribute, a pane
// knows only its top row here.
bool Controls::PropertyGetAttribute(SimControl& c, ControlAttribute& a) {
  if (c.props->control != &c) {
    if (c.paneOf && a.code == prop::PaneTopRow) {
      a.value = c.topRow;
      return true;
    }
    return false;
  }
  PropertyTreeState& t = *c.props;
  auto pointer = [&a](const void* p) { a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(p)); };
  switch (a.code) {
    case prop::ListPane: pointer(t.current && t.current->pane ? &t.current->pane->handle : nullptr); return true;
    case prop::Window: pointer(&c.Frame()->record); return true;
    case prop::Tree:
    case prop::FirstControl: pointer(&t.tree->handle); return true;
    case prop::NotifyObject: pointer(&c.window->record); return true;
    case prop::CurrentNode: pointer(t.current ? &t.current->descriptor : nullptr); return true;
    default: return false;
  }
}

// Takes the messages sent to the property tree, to its tree of nodes and to its panes. A message
// that reaches the wrong one of the first two breaks out of the switch and is refused at the end.
// `handled` stays true even for a refusal; only PaneMethods can clear it.
Status Controls::PropertyMethods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count,
                                 bool* handled) {
  *handled = true;
  PropertyTreeState& t = *c.props;
  // Events go out under the property tree's handle, also when the message was sent to its tree of
  // nodes.
  SimControl& control = *t.control;
  auto refuse = [&](const std::string& why) {
    sim_.Fault("message " + std::to_string(message) + " to " + Describe(c) + ": " + why);
    return StatusFailed;
  };
  auto record = [&](const std::string& what) {
    sim_.Record("control", Describe(control) + ": " + what);
    return 0;
  };
  // Pane messages leave here, before the log of received messages, which covers the property tree
  // and its tree of nodes only.
  if (c.paneOf) return PaneMethods(c, message, list, count, handled);
  t.received.push_back({&c, message});
  const bool isTree = &c == t.tree;
  switch (message) {
    case prop::AddNodes: {
      if (isTree) break;
      if (count < 6) return refuse("fewer than six attributes");
      // Entries 1 to 3 are parallel arrays of ids, descriptors and user data, so their counts must
      // agree; with a count of 0 their pointers may be null. Entry 0 names the parent, and entries
      // 4 and 5 give the callbacks shared by the nodes of this message.
      const int64_t n = list[1].value;
      if (n < 0 || n > kMaxRows || list[2].value != n || list[3].value != n || (n > 0 && (!list[1].pointer ||
          !list[2].pointer || !list[3].pointer)))
        return refuse("the counts differ");
      // A null reference puts the nodes at the top, while one that names no live node is refused.
      PropertyNode* parent = Pointer(list[0]) ? t.Resolve(Pointer(list[0])) : nullptr;
      if (Pointer(list[0]) && !parent) return refuse("no such parent node");
      auto* ids = static_cast<const uint32_t*>(list[1].pointer);
      auto* given = static_cast<PropertyNodeDescriptor*>(list[2].pointer);
      auto* data = static_cast<void* const*>(list[3].pointer);
      for (int64_t i = 0; i < n; ++i) {
        auto node = std::make_unique<PropertyNode>();
        if (!ReadText(given[i].textLength, given[i].text, node->text)) return refuse("a node text it cannot read");
        node->id = ids[i];
        node->descriptor = given[i];
        // The host's copy refers to itself and to the node's own text, not to the caller's. Both
        // addresses hold because the node is allocated on its own and only its owning pointer
        // moves.
        node->descriptor.node = &node->descriptor;
        node->descriptor.text = node->text.c_str();
        node->userData = data[i];
        node->page = reinterpret_cast<CallbackHandle>(Pointer(list[4]));
        node->second = reinterpret_cast<CallbackHandle>(Pointer(list[5]));
        node->parent = parent;
        // Written back into the caller's descriptor, which lets Resolve accept that descriptor as
        // a reference too.
        given[i].node = &node->descriptor;
        // The raw pointers are stored first, since `node` is empty once it has been moved into
        // t.nodes.
        t.byReference[&node->descriptor] = node.get();
        (parent ? parent->children : t.top).push_back(node.get());
        t.nodes.push_back(std::move(node));
      }
      return 0;
    }
    case prop::SelectNode: {
      PropertyNode* node = count >= 1 ? t.Resolve(Pointer(list[0])) : nullptr;
      if (!node) return refuse("no such node");
      // The current node selected again is shown again, its rows filled anew.
      if (node == t.current) return RaiseNodeEvent(control, node, prop::NodeFill, false);
      PropertySelect(control, node);
      return 0;
    }
    case prop::ShowNode: {
      PropertyNode* node = count >= 1 ? t.Resolve(Pointer(list[0])) : nullptr;
      return record("shows " + (node ? Quoted(node->text) : std::string("no node")));
    }
    case prop::Header: {
      // The heading, then the names it is shown with, as they were given.
      std::string text, names;
      if (count >= 2) ReadText(static_cast<uint64_t>(list[1].value), static_cast<const char*>(list[1].pointer), text);
      // Names are read from entries 3 and 4 at most; a null entry is left out.
      for (int32_t i = 3; i < count && i < 5; ++i) {
        std::string name;
        if (list[i].pointer) ReadText(static_cast<uint64_t>(list[i].value), static_cast<const char*>(list[i].pointer), name);
        names += " " + Quoted(name);
      }
      return isTree ? StatusFailed : record("header " + Quoted(text) + names);
    }
    case prop::ListPaneOf: {
      if (isTree) break;
      if (count < 2) return refuse("no answer entry");
      // While a NodeSetUp callback runs, its node's pane is the answer, whatever node is current.
      PropertyNode* node = t.settingUp ? t.settingUp : t.current;
      if (!node || !node->pane) {
        list[1].value = 0;
        return StatusFailed;
      }
      // Keys are added to those the node has already, at most 16 from one entry: a count of 20
      // takes the first 16, and a negative count takes none.
      for (int32_t i = 0; i < count; ++i)
        if (list[i].code == prop::PaneKey && list[i].pointer)
          for (int64_t k = 0; k < list[i].value && k < 16; ++k)
            node->keys.push_back(static_cast<const uint16_t*>(list[i].pointer)[k]);
      list[1].value = static_cast<int64_t>(reinterpret_cast<intptr_t>(&node->pane->handle));
      return 0;
    }
    case prop::Refill:
      if (isTree || !t.current) break;
      return RaiseNodeEvent(control, t.current, prop::NodeFill, false);
    case prop::Command:
    case prop::FileChange:
      if (isTree) break;
      return record("message " + std::to_string(message));
    case prop::DropChildren: {
      if (!isTree) break;
      PropertyNode* node = count >= 1 ? t.Resolve(Pointer(list[0])) : nullptr;
      if (!node) return refuse("no such node");
      std::vector<PropertyNode*> gone;
      // The list is complete before any callback runs, so changes to the children lists during the
      // drop do not disturb it. The node itself stays.
      Descendants(node, gone);
      DropNodes(control, gone);
      node->children.clear();
      return 0;
    }
    case prop::ChildByText: {
      if (!isTree) break;
      if (count < 5) return refuse("fewer than five attributes");
      std::string text;
      if (!ReadText(static_cast<uint64_t>(list[1].value), static_cast<const char*>(list[1].pointer), text))
        return refuse("a text it cannot read");
      PropertyNode* parent = Pointer(list[0]) ? t.Resolve(Pointer(list[0])) : nullptr;
      const std::vector<PropertyNode*>& level = parent ? parent->children : t.top;
      auto it = std::find_if(level.begin(), level.end(), [&](PropertyNode* n) { return n->text == text; });
      PropertyNode* found = it == level.end() ? nullptr : *it;
      // A text missing at the top makes a node there, without callbacks, so events raised for it
      // answer 0. Under a parent nothing is made, and the answer is a null reference with status
      // 0.
      if (!found && !parent) {
        auto node = std::make_unique<PropertyNode>();
        node->text = text;
        node->descriptor.node = &node->descriptor;
        node->descriptor.text = node->text.c_str();
        node->descriptor.textLength = static_cast<uint32_t>(node->text.size());
        found = node.get();
        t.byReference[&node->descriptor] = found;
        t.top.push_back(found);
        t.nodes.push_back(std::move(node));
      }
      list[4].value = static_cast<int64_t>(reinterpret_cast<intptr_t>(found ? &found->descriptor : nullptr));
      return 0;
    }
    default:
      break;
  }
  return refuse("not a message of the property tree");
}

// Takes the messages a list pane answers in its own way. For others it clears `handled` and
// returns 0, which tells the caller that the message was not taken here.
Status Controls::PaneMethods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count, bool* handled) {
  auto refuse = [&](const std::string& why) {
    sim_.Fault("message " + std::to_string(message) + " to " + Describe(c) + ": " + why);
    return StatusFailed;
  };
  switch (message) {
    case prop::PaneFind: {
      if (count < 3) return refuse("fewer than three attributes");
      std::string text;
      if (!ReadText(static_cast<uint64_t>(list[2].value), static_cast<const char*>(list[2].pointer), text))
        return refuse("a text it cannot read");
      list[0].value = RowByText(c, text);
      return 0;
    }
    case prop::PaneReadColumn:
    case prop::PaneSetColumn: {
      // Columns count from 1: with three columns, 1 to 3 are accepted and 3 is columns[2].
      if (count < 3 || list[0].value < 1 || list[0].value > static_cast<int64_t>(c.columns.size()))
        return refuse("no such column");
      ListColumn& column = c.columns[static_cast<size_t>(list[0].value - 1)];
      if (message == prop::PaneReadColumn) {
        list[1].value = column.width;
        return 0;
      }
      // A width of -1 keeps the present one, and a null or unreadable heading keeps the present
      // heading.
      if (list[1].value != -1) column.width = static_cast<int32_t>(list[1].value);
      std::string heading;
      if (list[2].pointer && ReadText(static_cast<uint64_t>(list[2].value), static_cast<const char*>(list[2].pointer), heading))
        column.heading = heading;
      return 0;
    }
    case ListReplaceSelectedRow: {
      if (count < 3 || list[2].valueType != AttrList || list[2].value != 1 || !list[2].pointer)
        return refuse("not one row");
      // A usable row number in the first entry wins; otherwise the first selected row is taken.
      // With no number given and rows[2] selected, the row is 3.
      int64_t row = list[0].pointer && list[0].value >= 1 ? static_cast<const int32_t*>(list[0].pointer)[0] : 0;
      if (row < 1 || row > static_cast<int64_t>(c.rows.size())) {
        auto selected = std::find_if(c.rows.begin(), c.rows.end(), [](const ListRow& r) { return r.selected; });
        row = selected == c.rows.end() ? 0 : (selected - c.rows.begin()) + 1;
      }
      if (row == 0) return refuse("no row is selected");
      const TextItem* cells = static_cast<TextItem* const*>(list[2].pointer)[0];
      // The row's cell count is taken from the entry when it gives one, else from the columns; the
      // caller's array must hold that many cells.
      const size_t n = list[2].reserved1 ? list[2].reserved1 : c.columns.size();
      std::vector<std::string_view> made(n);
      for (size_t k = 0; k < n; ++k)
        if (!cells || !ReadView(cells[k].length, cells[k].text, made[k])) return refuse("a cell it cannot read");
      // Reached only when the cells could all be read, so a refusal leaves the row as it was. The
      // views point into the caller's texts, which RowCells copies.
      c.rows[static_cast<size_t>(row - 1)].cells = RowCells(made);
      return 0;
    }
    default:
      *handled = false;
      return 0;
  }
}

}  // namespace sim
