// The host's tree control (class 6): chains of the callers' NodeRecords, the messages that
// insert, find, walk, rename, select, expand and delete them, its item slots, and the
// events it raises, each a NodeEvent-sized record.
#include "simhost/controls/tree.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "host/attributes.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/item_texts.h"
#include "simhost/windows/frames.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
Controls& C() { return S().area<Controls>(); }

constexpr size_t kMaxChain = 1 << 20;  // a chain longer than this is a loop

// Item codes the tree keeps for an item.
constexpr int16_t kItemCodes[] = {0, 4, 5, 6, 7, 8, 13, 14, 15, 16, 21, 22, 24, 26, 31, 32, 106};
// A plain linear search is enough for so short a list. StoreItemAttributes marks a code that is
// not in it as unsupported.
bool ItemCode(int16_t code) { return std::find(std::begin(kItemCodes), std::end(kItemCodes), code) != std::end(kItemCodes); }
// Codes that hold an item callback, called with the drag-and-drop message numbers.
constexpr int16_t kItemCallbackCodes[] = {7, 8, 16, 31, 32};

// The length decides, not a terminator, so the name need not end in a zero byte. A null record, a
// null name or a length of zero or less gives an empty label. A length above 65536 is cut to
// 65536.
std::string NameOf(const NodeRecord* r) {
  if (!r || !r->name || r->length <= 0) return {};
  return std::string(r->name, static_cast<size_t>(std::min<int32_t>(r->length, 1 << 16)));
}

std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

void* Value(const ControlAttribute& a) { return AttrValuePointer(a); }

// Descendants first, then the node.
void PostOrder(NodeRecord* node, std::vector<NodeRecord*>& out) {
  // Recursion goes down by level only, while siblings are taken in the loop. A node A with
  // children B and C comes out as B, C, A, so no parent is listed before its descendants.
  for (NodeRecord* c = node->firstChild; c; c = c->next) PostOrder(c, out);
  out.push_back(node);
}

// Nodes taken out of the tree: no longer its, then each told to its handler, which may
// free the record.
void Forget(SimControl& c, const std::vector<NodeRecord*>& gone) {
  TreeState& t = *c.tree;
  std::vector<NodeExtension*> extensions;
  for (NodeRecord* r : gone) {
    // The extension is read before the item is erased, because erasing an item the host made also
    // frees its record.
    extensions.push_back(r->extension);
    if (t.current == r) t.current = nullptr;
    t.items.erase(r);
  }
  // Runs only once every node is out of the items, so a handler that sends messages back finds
  // none of the removed nodes. From here on only the collected extension pointers are used, not
  // the records.
  for (NodeExtension* e : extensions)
    Sim::Current().area<Controls>().FireNode(c, TreeEventRemoved, 0,
                                             {AttrArray(0, AttrPointer, reinterpret_cast<intptr_t>(e), nullptr)});
}

// The sibling from `first` on whose text matches: through the compare an entry gives (a
// callback handle, or the address of the host's own compare routine), else by text,
// ignoring case and trailing blanks.  The first match, unless a later one has the text
// exactly: "b" finds b before B.
NodeRecord* FindAmong(TreeState& t, NodeRecord* first, const std::string& wanted, void* given) {
  // An entry can hold either a routine address or a callback handle, and the two are called
  // differently. Only the address of the host's own compare is recognised as a routine; another
  // non-null value is taken as a handle, and null leaves both unset, which selects the compare by
  // text.
  auto* routine = given == reinterpret_cast<void*>(&Trampoline<svc::HostItemTextCompare>::Call)
                      ? &Trampoline<svc::HostItemTextCompare>::Call
                      : nullptr;
  auto compare = routine ? nullptr : reinterpret_cast<CallbackHandle>(given);
  // The chain is copied first because a compare callback may relink or remove nodes while the
  // search runs.
  std::vector<NodeRecord*> candidates;
  for (NodeRecord* r = first; r; r = r->next) candidates.push_back(r);
  const auto length = static_cast<int32_t>(wanted.size());
  NodeRecord* found = nullptr;
  for (NodeRecord* r : candidates) {
    // A compare callback may have taken nodes out.
    if (!t.items.count(r)) continue;
    // Only an answer of exactly 1 counts as a match, for the routine and for the callback alike.
    bool match = routine   ? routine(static_cast<void*>(r), wanted.data(), length) == 1
                 : compare ? InvokeCallback<TreeFindCompare>(compare, static_cast<void*>(r), wanted.data(), length) == 1
                           : SameIgnoringCase(TrimRight(t.items.at(r)->text), TrimRight(wanted));
    if (!match) continue;
    // The first match is kept while the loop goes on looking for an exact one. With the siblings
    // "B" and "b" and the wanted text "b", "B" is kept here and "b" is then returned by the next
    // test.
    if (!found) found = r;
    // Exactness is judged by the label even when a compare was given. The node is looked up again
    // because the compare just called may have removed it.
    if (t.items.count(r) && TrimRight(t.items.at(r)->text) == TrimRight(wanted)) return r;
  }
  // A compare made for a later sibling may have removed the node kept earlier, so it is checked
  // once more before it is answered.
  return found && t.items.count(found) ? found : nullptr;
}

Status ItemAdd(ControlHandle* h, void** item, ControlAttribute* list, int32_t count);
Status ItemSet(ControlHandle* h, void* item, ControlAttribute* list, int32_t count);
Status ItemGet(ControlHandle* h, void* item, ControlAttribute* list, int32_t count);
Status ItemDelete(ControlHandle* h, void* item);
Status ItemRelease(ControlHandle* h, void* item, ControlAttribute* list, int32_t count);

}  // namespace

void Controls::MakeTree(SimControl& c) { c.tree = std::make_shared<TreeState>(); }

void Controls::MakeItemMethods(SimControl& c) {
  // Trees and lists share these five methods, and each of them branches on whether the control has
  // a tree. Controls of other classes keep their slots as they are.
  if (!c.tree && c.cls != ClassList) return;
  std::string label = "item method of control #" + std::to_string(c.serial);
  auto& slot = c.methods.slot;
  constexpr bool pinned = true;  // as the control's other methods
  slot[SlotAddItem] = sim_.MakeHostCallback(&ItemAdd, &c, label, pinned);
  slot[SlotSetItemAttributes] = sim_.MakeHostCallback(&ItemSet, &c, label, pinned);
  slot[SlotGetItemAttributes] = sim_.MakeHostCallback(&ItemGet, &c, label, pinned);
  slot[SlotDeleteItem] = sim_.MakeHostCallback(&ItemDelete, &c, label, pinned);
  slot[SlotReleaseItemAttributes] = sim_.MakeHostCallback(&ItemRelease, &c, label, pinned);
  // The loop goes by slot number, so the five slots filled above must stay within the range from
  // SlotAddItem to SlotReleaseItemAttributes.
  for (int s = SlotAddItem; s <= SlotReleaseItemAttributes; ++s) sim_.AllowLiveCallback(slot[s]);
}

// Without a callback the event counts as answered with 0. Otherwise the callback's own status is
// returned. The event and the entries live only for the length of the call.
Status Controls::FireNode(SimControl& c, uint32_t kind, int64_t value, std::vector<ControlAttribute> entries) {
  if (!c.callback) return 0;
  // The control's data word goes in twice, once as it is and once as an integer. The record is
  // passed under the type ControlEvent because that is what the callback's signature takes.
  NodeEvent event{kind, 0, c.data, value, 0, reinterpret_cast<uintptr_t>(c.data), 0, nullptr};
  return InvokeCallback<ControlEventCallback>(c.callback, c.Handle(), reinterpret_cast<ControlEvent*>(&event),
                                              entries.empty() ? nullptr : entries.data(),
                                              static_cast<int32_t>(entries.size()));
}

// An answer node: a copy of the record with its label behind it, given back with method 10.
void* Controls::TreeAnswer(SimControl& c, NodeRecord* node, const char* what) {
  // No node gives a null answer and hands out no block, so callers can pass an end of chain or an
  // empty tree's top directly.
  if (!node) return nullptr;
  // The node must be one the tree holds, since at() throws otherwise. The label comes from the
  // item, not from the record's name.
  const std::string& text = c.tree->items.at(node)->text;
  // Record and label share one block, so one release gives back both. A label "abc" takes
  // sizeof(NodeRecord) + 4 bytes.
  char* block = static_cast<char*>(HandOut(c, sizeof(NodeRecord) + text.size() + 1, what));
  // The copy carries the item word, which names the original record. That is how Resolve finds the
  // tree's own node when a caller later passes this copy back.
  std::memcpy(block, node, sizeof(NodeRecord));
  std::memcpy(block + sizeof(NodeRecord), text.data(), text.size());
  auto* copy = reinterpret_cast<NodeRecord*>(block);
  // The copied name still points at the original's text, so it is turned to the label inside the
  // block. The copy then stays readable after the node is renamed or removed.
  copy->name = block + sizeof(NodeRecord);
  copy->length = static_cast<int32_t>(text.size());
  return block;
}

// True means the code was one the tree handles, even if setting it failed; the failure is then in
// the entry's status. False leaves the code to the caller.
bool Controls::TreeSetAttribute(SimControl& c, ControlAttribute& a) {
  TreeState& t = *c.tree;
  switch (a.code) {
    case zolzu2::attr::TitleText: {
      std::string text;
      // The text is read into a local string first, so a failed read leaves the old title in
      // place.
      if (!ReadText(static_cast<uint64_t>(a.value), static_cast<const char*>(a.pointer), text)) {
        a.status = static_cast<uint32_t>(StatusFailed);
        return true;
      }
      t.title = std::move(text);
      return true;
    }
    case zolzu2::attr::Shown:
      // The tree's 61 is a word of its own, not whether it is shown.
      c.other[a.code] = a;
      return true;
    case zolzu2::attr::CurrentNode: {
      // The current node without a selection event.
      NodeRecord* node = t.Resolve(Value(a));
      // A null value clears the current node. A value that is not null but names no node of the
      // tree is a failure and leaves the current node alone.
      if (!node && Value(a)) a.status = static_cast<uint32_t>(StatusFailed);
      else t.current = node;
      return true;
    }
    default:
      return false;
  }
}

bool Controls::TreeGetAttribute(SimControl& c, ControlAttribute& a) {
  TreeState& t = *c.tree;
  void* answer = nullptr;
  switch (a.code) {
    case zolzu2::attr::TitleText: {
      char* block = static_cast<char*>(HandOut(c, t.title.size() + 1, "title (44)"));
      std::memcpy(block, t.title.data(), t.title.size());
      // The length answered leaves out the extra byte the block was given.
      a.value = static_cast<int64_t>(t.title.size());
      a.pointer = block;
      return true;
    }
    case zolzu2::attr::TopNode: answer = TreeAnswer(c, t.top, "top node (86)"); break;
    case zolzu2::attr::CurrentNode: answer = TreeAnswer(c, t.current, "current node (88)"); break;
    default: return false;
  }
  // The address goes into both words of the entry, so a caller may read either. Both are null when
  // there is no such node.
  a.value = static_cast<int64_t>(reinterpret_cast<intptr_t>(answer));
  a.pointer = answer;
  return true;
}

bool Controls::TreeSelect(SimControl& c, NodeRecord* node) {
  node = c.tree->Resolve(node);
  if (!node) return false;
  // Set before the event, so a handler that asks for the current node already gets the new one.
  // The event is raised even if the node was current before.
  c.tree->current = node;
  // The event carries the tree's own record, not a copy, even if the caller named the node by a
  // copy.
  FireNode(c, TreeEventSelected, 0, {AttrArray(0, AttrNodeRecord, reinterpret_cast<intptr_t>(node), nullptr)});
  return true;
}

bool Controls::TreeExpand(SimControl& c, NodeRecord* node) {
  node = c.tree->Resolve(node);
  if (!node) return false;
  TreeItem& item = *c.tree->items.at(node);
  // Expanding an expanded node succeeds without an event. Since the flag is set before the event
  // is raised, a handler that expands the same node again stops here instead of recursing.
  if (item.expanded) return true;
  item.expanded = true;
  // The state is kept both in the item and in the record, and the two must change together.
  // TreeRemoveChildren resets both.
  node->expanded = 1;
  FireNode(c, TreeEventExpanded, 0, {AttrArray(0, AttrNodeRecord, reinterpret_cast<intptr_t>(node), nullptr)});
  return true;
}

// Each name is looked for among the children of the node found for the name before it, and the
// first among the top-level nodes. The path {"A", "B"} thus gives the child B of the top-level
// node A.
NodeRecord* Controls::NodeByPath(SimControl& c, const std::vector<std::string>& path) {
  if (!c.tree || path.empty()) return nullptr;
  NodeRecord* found = nullptr;
  for (const std::string& name : path) {
    NodeRecord* parent = found;
    found = nullptr;
    for (NodeRecord* r = c.tree->FirstOf(parent); r; r = r->next) {
      if (!NodeShows(c, r, name)) continue;
      // Two siblings that show the same name make the path ambiguous, which gives null instead of
      // the first one.
      if (found) return nullptr;
      found = r;
    }
    if (!found) return nullptr;
  }
  return found;
}

std::vector<NodeRecord*> Controls::TreeLevel(SimControl& c, NodeRecord* parent) {
  // The result is a list of its own, so later relinking of the chain does not change it. A null
  // parent gives the top level.
  std::vector<NodeRecord*> level;
  for (NodeRecord* r = c.tree->FirstOf(parent); r; r = r->next) level.push_back(r);
  return level;
}

bool Controls::NodeShows(const SimControl& c, NodeRecord* node, std::string_view text) const {
  const std::string_view shown = c.tree->items.at(node)->text;
  // The compare heeds case, unlike the search in FindAmong. A label "abc" followed by two blanks
  // is shown by "abc" and by its full text, but not by "abc" with one blank.
  if (shown == text) return true;
  // Less its trailing blanks, which a text that ends in a blank cannot be.
  return (text.empty() || text.back() != ' ') && shown.substr(0, text.size()) == text &&
         shown.find_first_not_of(' ', text.size()) == std::string_view::npos;
}

std::vector<std::string> Controls::DrawTree(const SimControl& c) const {
  std::vector<std::string> lines;
  const TreeState& t = *c.tree;
  // Held in a std::function so that the lambda can call itself for the next level down.
  std::function<void(NodeRecord*, int)> walk = [&](NodeRecord* first, int depth) {
    for (NodeRecord* r = first; r; r = r->next) {
      const TreeItem& item = *t.items.at(r);
      std::string mark = r == t.current ? "*" : " ";
      mark += r->firstChild ? (item.expanded ? "-" : "+") : " ";
      // Each level indents by two columns, then come the current mark and the expansion mark. A
      // collapsed current node "Docs" with children, one level down, gives "  *+ Docs".
      lines.push_back(std::string(2 * depth, ' ') + mark + " " + TrimRight(item.text));
      // A collapsed node hides its children, as the window does.
      if (item.expanded) walk(r->firstChild, depth + 1);
    }
  };
  walk(t.top, 0);
  return lines;
}

// Entries of the list carry the input, and answers are written back into the same list. A message
// that cannot be carried out is recorded as a fault and returns StatusFailed. Some messages return
// a number of their own instead of a status, such as 1 for yes.
Status Controls::TreeMethods(SimControl& c, int32_t message, ControlAttribute* list, int32_t count) {
  TreeState& t = *c.tree;
  auto refuse = [&](const std::string& why) {
    sim_.Fault("tree message " + std::to_string(message) + " to " + Describe(c) + ": " + why);
    return StatusFailed;
  };
  auto need = [&](int32_t n) { return count >= n; };
  // The node an entry names; a named node the tree does not hold is refused.
  auto node = [&](int32_t i, NodeRecord** out) {
    *out = t.Resolve(Value(list[i]));
    // True with a null node means the entry named none, which several messages read as the top
    // level. Messages that need a node therefore also test for null after this.
    return *out || !Value(list[i]);
  };
  auto answer = [&](int32_t i, NodeRecord* n, const char* what) {
    void* block = TreeAnswer(c, n, what);
    list[i].value = static_cast<int64_t>(reinterpret_cast<intptr_t>(block));
    list[i].pointer = block;
    return Status{0};
  };
  NodeRecord* a = nullptr;
  switch (message) {
    case TreeClear:
      // Unlike TreeDelete this raises no removal events and leaves the callers' records untouched.
      // Records made by ItemAdd are owned by their items and go with them.
      t.items.clear();
      t.lastChild.clear();
      t.top = t.current = nullptr;
      return 0;
    // The entries are the target node, the first record of a chain, and the place. The whole chain
    // goes in as siblings, in its own order.
    case TreeInsert: {
      if (!need(3)) return refuse("fewer than three entries");
      auto* first = static_cast<NodeRecord*>(Value(list[1]));
      if (!first) return refuse("no chain");
      if (!node(0, &a)) return refuse("a target it does not hold");
      std::vector<NodeRecord*> chain;
      std::unordered_set<NodeRecord*> seen;
      for (NodeRecord* r = first; r; r = r->next) {
        // The chain is checked to its end before any link is written, so a refusal leaves both the
        // tree and the chain as they were.
        if (!seen.insert(r).second || chain.size() >= kMaxChain) return refuse("a chain that loops");
        // A record can stand in only one place, because its sibling links are in the record
        // itself.
        if (t.items.count(r)) return refuse("a node it holds already");
        chain.push_back(r);
      }
      NodeRecord* parent;
      NodeRecord* before;
      if (list[2].value == TreeInsertBefore) {
        if (!a) return refuse("no node to insert before");
        parent = a->parent;
        before = a;
      } else if (list[2].value == TreeInsertLast) {
        // A null target means the top level, so the chain then goes behind the last top-level
        // node.
        parent = a;
        before = nullptr;
      } else {
        return refuse("an unknown place");
      }
      // A reference to the parent's first-child word, or to the top of the tree, so that assigning
      // it below changes the tree itself.
      NodeRecord*& head = t.FirstOf(parent);
      NodeRecord* after = nullptr;
      if (before) {
        // Putting X, Y before B in the chain A, B, C makes A the node after which they go, giving
        // A, X, Y, B, C. The last child stays C, so the remembered one needs no update here.
        after = before->prev;
      } else {
        after = t.LastOf(parent);
        t.lastChild[parent] = chain.back();
      }
      chain.front()->prev = after;
      chain.back()->next = before;
      // With no node in front, the chain's first record becomes the new head of the level.
      if (after) after->next = chain.front();
      else head = chain.front();
      if (before) before->prev = chain.back();
      for (NodeRecord* r : chain) {
        r->parent = parent;
        // Lets Resolve lead any copy of the record back to this one.
        r->item = r;
        auto item = std::make_unique<TreeItem>();
        // The label is copied, so the tree reads its own text from now on, whatever becomes of the
        // caller's name buffer.
        item->text = NameOf(r);
        t.items[r] = std::move(item);
      }
      return 0;
    }
    case TreeDelete: {
      if (!need(1) || !node(0, &a) || !a) return refuse("no node it holds");
      // Unlinked before the handlers run: they may free the records.
      if (a->prev) a->prev->next = a->next;
      else t.FirstOf(a->parent) = a->next;
      if (a->next) a->next->prev = a->prev;
      // Only the sibling links are cleared. The children stay attached, since PostOrder needs them
      // to find the whole subtree.
      a->prev = a->next = nullptr;
      std::vector<NodeRecord*> gone;
      PostOrder(a, gone);
      Forget(c, gone);
      return 0;
    }
    case TreeRemoveChildren: {
      // The node stays without its children, collapsed when it had some (host folders send
      // it while they expand, when there are none yet).
      if (!need(1) || !node(0, &a)) return refuse("no node it holds");
      // No node, or one without children, is answered with success and changes nothing, not even
      // the expanded state.
      if (!a || !a->firstChild) return 0;
      std::vector<NodeRecord*> gone;
      for (NodeRecord* child = a->firstChild; child; child = child->next) PostOrder(child, gone);
      // Cut off before the handlers run, so the node no longer points at records they may free.
      a->firstChild = nullptr;
      t.items.at(a)->expanded = false;
      a->expanded = 0;
      Forget(c, gone);
      return 0;
    }
    case TreeChildByName: {
      // (parent, name, 0, compare or none, answer): the child answers in the fifth entry.
      if (!need(5) || !node(0, &a)) return refuse("five entries with a parent it holds");
      std::string wanted;
      if (!ReadText(static_cast<uint64_t>(list[1].value), static_cast<const char*>(list[1].pointer), wanted))
        return refuse("a name it cannot read");
      NodeRecord* found = FindAmong(t, t.FirstOf(a), wanted, Value(list[3]));
      // Finding no child is not a refusal: the message returns 0 and the answer entry is null.
      if (!found) {
        list[4].value = 0;
        list[4].pointer = nullptr;
        return 0;
      }
      answer(4, found, "child (22)");
      list[4].status = static_cast<uint32_t>(AnswerToRelease);
      return 0;
    }
    case TreeParentOrTop:
      if (!need(2) || !node(0, &a)) return refuse("no node it holds");
      // With a node this answers its parent, which is null for a top-level node. Without one it
      // answers the first top-level node.
      return answer(1, a ? a->parent : t.top, a ? "parent (23)" : "top node (23)");
    // The leading colons pick the message number; inside this class the plain name would mean the
    // method Controls::TreeExpand.
    case ::TreeExpand:
      if (!need(1) || !node(0, &a) || !a) return refuse("no node it holds");
      TreeExpand(c, a);
      return 0;
    case TreeItemNode:
      if (!need(2)) return refuse("fewer than two entries");
      // An item the tree does not hold gives a null answer with status 0, not a refusal.
      return answer(1, t.Resolve(Value(list[0])), "node of an item (26)");
    case TreeChange:
    case TreeRename: {
      if (!need(1) || !node(0, &a) || !a) return refuse("no node it holds");
      // The new values are read from the record the caller passed, which may be a copy, and
      // written to the tree's own record.
      const auto* given = static_cast<const NodeRecord*>(Value(list[0]));
      TreeItem& item = *t.items.at(a);
      // An empty name leaves the label alone, so a caller can change only the icons or flags.
      if (given->name && given->length > 0) {
        item.text.assign(given->name, static_cast<size_t>(given->length));
        // The record's name must follow the item's text, since assigning a new text may move its
        // buffer.
        a->name = item.text.data();
        a->length = static_cast<int32_t>(item.text.size());
      }
      // A word holding NodeWordUnchanged keeps the old value, so each word can be changed by
      // itself.
      if (given->openIcon != NodeWordUnchanged) a->openIcon = given->openIcon;
      if (given->closedIcon != NodeWordUnchanged) a->closedIcon = given->closedIcon;
      for (auto field : {&NodeRecord::flagA, &NodeRecord::state, &NodeRecord::overlayIcon, &NodeRecord::selectedIcon})
        if (given->*field != NodeWordUnchanged) a->*field = given->*field;
      return 0;
    }
    case TreeMayEditItem:
      // Any item the tree holds may have its label changed; what the change means is its
      // owner's to decide.
      if (!need(1)) return refuse("no entry");
      // This is a yes or no answer, so 0 here means no and not success.
      return t.Resolve(Value(list[0])) ? 1 : 0;
    case TreeMayEditLabels:
      return 1;
    case TreeFirstChild:
      if (!need(2) || !node(0, &a)) return refuse("no parent it holds");
      return answer(1, t.FirstOf(a), "first child (28)");
    case TreeNextSibling:
    case TreePrevSibling:
      if (!need(2) || !node(0, &a) || !a) return refuse("no node it holds");
      return answer(1, message == TreeNextSibling ? a->next : a->prev, "sibling");
    case TreeFind: {
      if (!need(5) || !node(0, &a)) return refuse("five entries with a parent it holds");
      std::string wanted;
      if (!ReadText(static_cast<uint64_t>(list[1].value), static_cast<const char*>(list[1].pointer), wanted))
        return refuse("a text it cannot read");
      // The scope is checked before the search, so an unknown one never reaches a compare
      // callback.
      if (list[2].value != TreeFindTop && list[2].value != TreeFindChildren) return refuse("an unknown scope");
      // Below no node is the top level.
      NodeRecord* first = list[2].value == TreeFindTop || !a ? t.top : a->firstChild;
      NodeRecord* found = FindAmong(t, first, wanted, Value(list[3]));
      if (!found || !t.items.count(found)) {
        list[4].value = 0;
        list[4].pointer = nullptr;
        return 0;
      }
      answer(4, found, "found node (38)");
      list[4].status = static_cast<uint32_t>(AnswerToRelease);
      // A hit returns TreeFoundNode and a miss 0, so the caller can tell them apart by the result
      // as well as by the entry.
      return TreeFoundNode;
    }
    case ::TreeSelect:
      if (!need(1) || !node(0, &a) || !a) return refuse("no node it holds");
      TreeSelect(c, a);
      return 0;
    case TreeRootDataSet: {
      sim_.Record("tree", Describe(c) + " message " + std::to_string(message));
      // The data set's node goes to the control whose window the tree is in.
      SimFrame* frame = c.Frame();
      HostWindow* window = frame ? frame->record.client : nullptr;
      // Without a frame, a client window, a control in it or a handler, the message still succeeds
      // and only the record of it remains.
      if (window && window->control && dataSetRoot_) dataSetRoot_(window->control, list, count);
      return 0;
    }
    case TreePopupMenu:
      return PopupMenu(c, list, count);
    case TreeRefresh:
    case TreeHost2025:
      sim_.Record("tree", Describe(c) + " message " + std::to_string(message));
      return 0;
    default:
      return refuse("not supported by the host");
  }
}

namespace {

SimControl* ItemControl(ControlHandle* h) {
  SimControl* c = C().Find(h);
  if (!c) S().Fault("item method of something that is not a live control");
  return c;
}

// The tree's record of an item, or null (with a fault).
TreeItem* TreeItemOf(SimControl& c, void* item) {
  // Resolve also takes a copy of a record, so an answer node serves as an item here.
  NodeRecord* r = c.tree->Resolve(item);
  if (!r) {
    S().Fault("item method of " + C().Describe(c) + " for an item it does not hold");
    return nullptr;
  }
  // The item is held through its own pointer, so this address stays good while others are added,
  // until the item itself is erased.
  return c.tree->items.at(r).get();
}

Status StoreItemAttributes(SimControl& c, void* item, TreeItem& t, ControlAttribute* list, int32_t count) {
  for (int32_t i = 0; i < count; ++i) {
    ControlAttribute& a = list[i];
    if (!ItemCode(a.code)) {
      // An unsupported code is marked in its own entry and the rest are still stored. The method
      // as a whole returns 0.
      a.status = static_cast<uint32_t>(StatusAttributeUnsupported);
      continue;
    }
    C().StoreItemAttributes(c, t.attrs, &a, 1);
  }
  // An item callback fills the item's information as soon as it is set.
  for (int16_t code : kItemCallbackCodes) {
    if (!t.attrs.Has(code)) continue;
    bool justSet = false;
    // A callback stored by an earlier call is not called again; its code must be in this list.
    for (int32_t i = 0; i < count; ++i) justSet |= list[i].code == code;
    if (!justSet) continue;
    InvokeCallback<ItemCallback>(reinterpret_cast<CallbackHandle>(t.attrs.Pointer(code)), 1, item, c.Handle());
    // At most one callback runs for each call, in the order of kItemCallbackCodes. If 16 and 7 are
    // set together, 7 is called.
    break;
  }
  return 0;
}

Status ItemAdd(ControlHandle* h, void** item, ControlAttribute* list, int32_t count) {
  SimControl* c = ItemControl(h);
  if (!c || !item || count < 0 || (count > 0 && !list)) return StatusFailed;
  *item = nullptr;
  if (!c->tree) return C().AddListItem(*c, item, list, count);
  // A top-level item of the host's own, named by its text (43).
  auto own = std::make_unique<NodeRecord>();
  NodeRecord* r = own.get();
  auto entry = std::make_unique<TreeItem>();
  for (int32_t i = 0; i < count; ++i)
    if (list[i].code == zolzu2::attr::Text)
      ReadText(static_cast<uint64_t>(list[i].value), static_cast<const char*>(list[i].pointer), entry->text);
  // The name points into the entry's text. The entry is moved below only by its pointer, so the
  // string stays where it is.
  r->name = entry->text.data();
  r->length = static_cast<int32_t>(entry->text.size());
  r->item = r;
  // The item owns the record, so erasing the item frees it.
  entry->own = std::move(own);
  NodeRecord*& head = c->tree->top;
  NodeRecord* last = c->tree->LastOf(nullptr);
  c->tree->lastChild[nullptr] = r;
  r->prev = last;
  if (last) last->next = r;
  else head = r;
  // Taken before the pointer moves into the map; the object itself does not move, so the reference
  // stays good.
  TreeItem& t = *entry;
  c->tree->items[r] = std::move(entry);
  *item = r;
  // The text is left out because it has become the label and is not among kItemCodes, so it would
  // be marked unsupported. The item is linked and answered before this, so a callback set here
  // finds it in the tree.
  std::vector<ControlAttribute> rest;
  for (int32_t i = 0; i < count; ++i)
    if (list[i].code != zolzu2::attr::Text) rest.push_back(list[i]);
  return StoreItemAttributes(*c, r, t, rest.data(), static_cast<int32_t>(rest.size()));
}

Status ItemSet(ControlHandle* h, void* item, ControlAttribute* list, int32_t count) {
  SimControl* c = ItemControl(h);
  if (!c || count < 0 || (count > 0 && !list)) return StatusFailed;
  if (!c->tree) return C().SetListItem(*c, item, list, count);
  TreeItem* t = TreeItemOf(*c, item);
  // The item is resolved again so that a callback gets the tree's own record even if the caller
  // passed a copy.
  return t ? StoreItemAttributes(*c, c->tree->Resolve(item), *t, list, count) : StatusFailed;
}

Status ItemGet(ControlHandle* h, void* item, ControlAttribute* list, int32_t count) {
  SimControl* c = ItemControl(h);
  if (!c || count < 0 || (count > 0 && !list)) return StatusFailed;
  if (!c->tree) return C().GetListItem(*c, item, list, count);
  TreeItem* t = TreeItemOf(*c, item);
  if (!t) return StatusFailed;
  C().AnswerItemAttributes(*c, t->attrs, list, count);
  return 0;
}

// Gives back what a get of the item's attributes handed out.
Status ItemRelease(ControlHandle* h, void*, ControlAttribute* list, int32_t count) {
  SimControl* c = ItemControl(h);
  if (!c || count < 0 || (count > 0 && !list)) return StatusFailed;
  return C().Cleanup(*c, list, count);
}

Status ItemDelete(ControlHandle* h, void* item) {
  SimControl* c = ItemControl(h);
  if (!c) return StatusFailed;
  if (!c->tree) return C().DeleteListItem(*c, item);
  NodeRecord* r = c->tree->Resolve(item);
  if (!r) return StatusFailed;
  // Deleting goes through TreeDelete with a list of one entry, so unlinking, descendants and
  // removal events are handled as for the message.
  ControlAttribute at = AttrArray(0, AttrNodeRecord, reinterpret_cast<intptr_t>(r), nullptr);
  return C().Methods(*c, TreeDelete, &at, 1);
}

}  // namespace

}  // namespace sim
