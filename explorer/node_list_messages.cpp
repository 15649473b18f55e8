// The node-list control's messages: node messages by which node classes add nodes and
// subscribe to the host's event bus, the event pump, routines by name, the routes to the
// node classes and the host's node services, and the control messages it handles itself.
#include <algorithm>
#include <cstring>
#include <memory>
#include <type_traits>
#include <new>
#include <vector>

#include "explorer/node_list.h"
#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/pool_memory.h"
#include "module/routine_vector.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// AddNodes reads entries 0 to 6: the parent, the count with the kinds array, the records, the node
// data, the node handler, the view handler and the sort flag. A shorter list is refused before an
// entry is touched.
constexpr int32_t kAddRecords = 7;
// Caps what SiblingOfControl takes from its caller. With 40 entries, entry 0 becomes the node
// argument and 39 follow it; the routine name in front makes 41, the size of its call array.
constexpr int32_t kMaxRoutineRecords = 40;
// The trailing blank counts: SiblingOfControl passes this with a fixed length of 8, seven letters
// and one blank.
constexpr char kSiblingListRoutine[] = "ZOLZSLN ";
constexpr int32_t kLoadCapacity = 256;
constexpr char kViewTitle[] = "Title";

MemoryPool* Pool(NodeListControl* self) { return self->core.pool; }
void* Alloc(NodeListControl* self, int64_t size, uint32_t flags) { return AllocatorAlloc(Pool(self), size, flags); }
// A null block is skipped, so callers can release two blocks together after only one of them was
// allocated.
void Free(NodeListControl* self, void* block) {
  if (block) PoolFree(Pool(self), block);
}

// A node-class routine of the module's vector, reached the way the host reaches it; one
// not built yet answers what its placeholder answers, which the control ignores.
template <class R>
void CallNodeClass(ControlHandle* control, ControlAttribute* list, int32_t count) {
  // The entry is looked up by number at each call, so a routine placed in the vector later is
  // picked up without a change here.
  RoutineEntry entry = g_routineVector.entries[R::number];
  // A placeholder with a different signature must be called through its own type, without
  // arguments, since calling a function through a mismatched type is undefined in C++. The test is
  // made at compile time, so each instantiation holds just one of the two calls.
  if constexpr (R::placeholder && !std::is_same_v<typename R::Sig, NodeClassRoutine>) {
    reinterpret_cast<Status (*)()>(entry)();
  } else {
    reinterpret_cast<NodeClassRoutine*>(entry)(control, list, count);
  }
}

// Sends a message straight to the inner tree. It bypasses NodeListControlMethods, which is why
// InsertChain can use TreeInsert although the control itself refuses that message from outside.
Status Tree(NodeListControl* self, int32_t message, ControlAttribute* list, int32_t count) {
  return ControlMethods(self->tree, message, list, count);
}

// ---- add nodes ----

// A name as the sort compares it: the whole name without trailing blanks.
int64_t CompareNames(const NodeRecord* a, const char* bText, int32_t bLength) {
  // Both lengths are trimmed first, so "AB" with length 2 and "AB  " with length 4 compare as
  // equal. AddNodes relies on this for equal names to stay in order of arrival.
  return CompareBlankPadded(a->name, TrimmedLength(a->name, a->length), bText, TrimmedLength(bText, bLength));
}

// One existing child as ReadChildren reports it. The name points into the character vector passed
// along with the list, so it holds only while that vector lives and does not grow.
struct ChildName {
  NodeRecord* item;  // the child's item, which names it to the tree
  NodeExtension* ext;
  char* name;
  int32_t length;
};

// The children already under the parent, in order.  Each answer is given back before the
// next message; its name is copied first, and the copy names its node by its item word.
bool ReadChildren(NodeListControl* self, NodeRecord* parent, std::vector<ChildName>& out, std::vector<char>& names) {
  // Names are held as offsets while the walk runs, because appending to the character vector may
  // move its storage. They become pointers once the last name is in.
  struct Found {
    NodeRecord* item;
    NodeExtension* ext;
    size_t offset;
    int32_t length;
  };
  std::vector<Found> found;
  NodeRecord at{};
  // Takes the answer of entry 1: keeps its item (and, walking forward, its name), gives it back.
  auto take = [&](ControlAttribute* ask, bool keepName) {
    // Gives the answer back when the lambda ends, on the empty path as well. Whatever is needed
    // later must therefore be copied out before the return.
    HandedOut answered(self->tree, ask, 2);
    const NodeRecord* answer = NodeValue(ask[1]);
    if (!answer) return false;
    at = *answer;
    // The name belongs to the answer about to be given back, so the copy used for the next message
    // must not keep pointing at it.
    at.name = nullptr;
    if (keepName) {
      const int32_t length = std::max(answer->length, 0);
      const size_t offset = names.size();
      if (length > 0 && answer->name) names.insert(names.end(), answer->name, answer->name + length);
      found.push_back({static_cast<NodeRecord*>(answer->item), answer->extension, offset, length});
    }
    return true;
  };
  ControlAttribute first[] = {NodeArg(AttrNodeRecord, parent), NodeArg(AttrNodeRecord, nullptr)};
  if (Tree(self, TreeFirstChild, first, 2) != 0) return false;
  // No first child means the parent has no children: that is success with an empty list, not a
  // failure.
  if (!take(first, false)) return true;
  // Back to the first child, then forward over all of them.
  for (;;) {
    ControlAttribute prev[] = {NodeArg(AttrNodeRecord, &at), NodeArg(AttrNodeRecord, nullptr)};
    if (Tree(self, TreePrevSibling, prev, 2) != 0) return false;
    // An empty answer leaves the copy at the last node reached, so after this loop it stands on
    // the first child.
    if (!take(prev, false)) break;
  }
  {
    // The first child itself, named through a fresh answer.
    ControlAttribute item[] = {AttrPtr(0, at.item), NodeArg(AttrNodeRecord, nullptr)};
    if (Tree(self, TreeItemNode, item, 2) != 0 || !take(item, true)) return false;
  }
  for (;;) {
    ControlAttribute next[] = {NodeArg(AttrNodeRecord, &at), NodeArg(AttrNodeRecord, nullptr)};
    if (Tree(self, TreeNextSibling, next, 2) != 0) return false;
    if (!take(next, true)) break;
  }
  // The character vector has stopped growing here, so its address is final and the offsets can
  // become pointers.
  for (const Found& f : found) out.push_back({f.item, f.ext, names.data() + f.offset, f.length});
  return true;
}

// The mode decides what the second argument means: with TreeInsertBefore it is the sibling the
// chain goes in front of, with TreeInsertLast the parent it goes under, null for the top level.
Status InsertChain(NodeListControl* self, NodeRecord* where, NodeRecord* first, int64_t mode) {
  ControlAttribute insert[] = {NodeArg(AttrNodeRecord, where), NodeArg(AttrNodeRecord, first), AttrInt(0, mode)};
  return Tree(self, TreeInsert, insert, 3);
}

// The outline model, while it follows the tree; null otherwise.
OutlineModel* Model(NodeListControl* self) {
  return self->outlineModel && self->outlineModel->Valid() ? self->outlineModel : nullptr;
}

// Puts the entries of a chain of new children into the outline list at their place and
// tells the model; false when the list refuses them.
bool PlaceInOutline(NodeListControl* self, NodeExtension* parent, NodeRecord* const* chain, size_t n, bool inNameOrder) {
  OutlineModel* model = Model(self);
  // An empty chain needs no work and succeeds if there is a model. Without a model the answer is
  // false, which makes AddNodes rebuild the outline.
  if (!model || n == 0) return model != nullptr;
  // The chain must already be in the tree: the link after its last record is read to find the
  // entry that follows. If there is none, the place is the end of what the model holds under the
  // parent.
  NodeExtension* before = chain[n - 1]->next ? chain[n - 1]->next->extension : nullptr;
  const uint32_t position = before ? model->Position(before) : model->EndOf(parent);
  // Positions count from 1, so 0 means the model has no place to offer.
  if (position == 0) return false;
  const int32_t depth = model->ChildDepth(parent);
  std::vector<TextItem> entries(n);
  std::vector<char> texts;
  texts.reserve(n * 16);
  std::vector<size_t> offsets(n);
  char buffer[kOutlineTextBuffer];
  for (size_t i = 0; i < n; ++i) {
    const int64_t length = NodeListOutlineText(buffer, depth, chain[i]);
    offsets[i] = texts.size();
    texts.insert(texts.end(), buffer, buffer + length);
    entries[i].length = static_cast<uint32_t>(length);
    // The new nodes take consecutive positions: two nodes placed at 3 get 3 and 4. If the list
    // then refuses the rows, the false answer leads AddNodes to rebuild the outline.
    chain[i]->extension->outlinePosition = position + static_cast<uint32_t>(i);
  }
  // Text pointers are set in a second pass because the buffer may have moved while texts were
  // appended; a pointer taken in the first pass could dangle.
  for (size_t i = 0; i < n; ++i) entries[i].text = texts.data() + offsets[i];
  // A place past the last row is sent as -1. With 5 rows in the model, position 6 becomes -1,
  // while position 3 is sent as 3.
  const int64_t at = position > model->Count() ? -1 : position;
  ControlAttribute add[] = {AttrInt(0, at), AttrArray(0, AttrTextList, static_cast<int64_t>(n), entries.data())};
  if (ControlMethods(self->outline, ListAddRows, add, 2) != 0) return false;
  // The model learns of the entries only after the list has accepted them, so a refusal does not
  // leave the model counting rows that are not there.
  model->Insert(parent, chain, n, position, inNameOrder);
  return true;
}

// Records i to j-1 of the order, linked as one chain.
NodeRecord* LinkRun(std::vector<NodeRecord*>& order, size_t i, size_t j) {
  // Overwrites the links AddNodes set in array order. The run's ends get null links, so each run
  // is a separate chain; the run must hold at least one record, as the first is returned.
  for (size_t k = i; k < j; ++k) {
    order[k]->prev = k > i ? order[k - 1] : nullptr;
    order[k]->next = k + 1 < j ? order[k + 1] : nullptr;
    order[k]->firstChild = nullptr;
  }
  return order[i];
}

// The sorted insertion: the new records in name order, each before the first child whose
// name sorts after its own; equal names keep their order of arrival.  One stable sort of
// the records; the children come from the outline model while it knows them in name
// order, otherwise from one walk over them.  Runs that go before the same child are
// inserted as one chain.  *placed tells whether the outline list got the new entries.
Status InsertSorted(NodeListControl* self, NodeRecord* parent, NodeRecord* records, int32_t n, bool* placed) {
  std::vector<NodeRecord*> order(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) order[i] = &records[i];
  std::stable_sort(order.begin(), order.end(), [](const NodeRecord* a, const NodeRecord* b) {
    return CompareNames(a, b->name, b->length) < 0;
  });
  NodeExtension* parentExt = parent ? parent->extension : nullptr;
  OutlineModel* model = Model(self);
  *placed = model && model->Holds(parentExt);
  struct Run {
    size_t from, to;
    NodeRecord* before;  // null: last children
  };
  std::vector<Run> runs;
  if (*placed && model->Sorted(parentExt)) {
    // Neighbours in name order that go before the same child share a run. The runs are complete
    // before the first insertion, and they name their targets by record, so rows shifted by
    // earlier runs do not disturb later ones.
    for (size_t i = 0; i < order.size();) {
      NodeRecord* before = model->FirstAfter(parentExt, order[i]->name, order[i]->length);
      size_t j = i + 1;
      while (j < order.size() && model->FirstAfter(parentExt, order[j]->name, order[j]->length) == before) ++j;
      runs.push_back({i, j, before});
      i = j;
    }
  } else {
    std::vector<ChildName> children;
    std::vector<char> names;
    if (!ReadChildren(self, parent, children, names)) return StatusFailed;
    // This index only moves forward, as both sides are in name order, so the children are passed
    // over once. With children A, C, E and new records B, C, D, the runs are B before the old C,
    // then C and D together before E.
    size_t c = 0;
    for (size_t i = 0; i < order.size();) {
      // Children that sort before or equal to the next record stay in front of it.
      while (c < children.size() && CompareNames(order[i], children[c].name, children[c].length) >= 0) ++c;
      size_t j = i + 1;
      while (j < order.size() &&
             (c == children.size() || CompareNames(order[j], children[c].name, children[c].length) < 0))
        ++j;
      // A target child the model does not know gives no place in the outline. The tree insertion
      // still goes ahead, and the outline is rebuilt afterwards.
      if (c < children.size() && !(model && model->Holds(children[c].ext))) *placed = false;
      runs.push_back({i, j, c < children.size() ? children[c].item : nullptr});
      i = j;
    }
  }
  // A failed insertion stops the loop, but runs inserted before it stay in the tree. Clearing the
  // placed flag makes AddNodes rebuild the outline from what the tree then holds.
  for (const Run& run : runs) {
    NodeRecord* first = LinkRun(order, run.from, run.to);
    Status s = run.before ? InsertChain(self, run.before, first, TreeInsertBefore)
                          : InsertChain(self, parent, first, TreeInsertLast);
    if (s != 0) {
      *placed = false;
      return StatusFailed;
    }
    // The tree links the run to its neighbours: the entry after it is that of run.before.
    if (*placed) *placed = PlaceInOutline(self, parentExt, &order[run.from], run.to - run.from, true);
  }
  return 0;
}

// Refills the outline list and its model from the tree's top node, so both describe the same
// chain. The selected row number is read before the rows are cleared and set again at the end; it
// is a number, so it may then name a different node.
void RebuildOutline(NodeListControl* self) {
  ControlAttribute top = AttrQuery(attr::TopNode, AttrNodeRecord);
  HandedOut topNode(self->tree, &top, 1);
  ControlGetAttributes(self->tree, &top, 1);
  ControlAttribute selected = AttrQuery(attr::Selected);
  ControlGetAttributes(self->outline, &selected, 1);
  ControlMethods(self->outline, ListClearRows, nullptr, 0);
  NodeRecord* chain = NodeValue(top);
  if (chain) NodeListFillOutline(self, chain, 0);
  // If the model cannot be allocated the list is still filled. Model then answers null, and later
  // additions go through this full rebuild.
  if (!self->outlineModel) self->outlineModel = new (std::nothrow) OutlineModel;
  if (self->outlineModel) self->outlineModel->Rebuild(chain);
  // Both the fill and the model's rebuild read the handed-out chain, so it cannot be given back
  // before this point.
  topNode.GiveBack();
  ControlSetAttributes(self->outline, &selected, 1);
  self->outlineStale = false;
}

// Adds an array of records under a parent, or at the top level when the parent is null. Each
// record gets an extension, the records go into the tree as one chain or as sorted runs, and the
// outline follows by a partial insertion or, failing that, a full rebuild.
Status AddNodes(NodeListControl* self, ControlAttribute* list, int32_t count) {
  if (count < kAddRecords || list[1].value < 1 || list[1].value > INT32_MAX / 128 || !list[1].pointer ||
      !list[2].pointer || !list[3].pointer)
    return StatusFailed;
  const auto n = static_cast<int32_t>(list[1].value);
  NodeRecord* parent = NodeValue(list[0]);
  const auto* kinds = static_cast<const uint32_t*>(list[1].pointer);
  auto* records = static_cast<NodeRecord*>(list[2].pointer);
  const auto* data = static_cast<const uint64_t*>(list[3].pointer);
  auto nodeHandler = static_cast<CallbackHandle>(AttrValuePointer(list[4]));
  auto viewHandler = static_cast<CallbackHandle>(AttrValuePointer(list[5]));
  // Only the low 16 bits of the value count, so 1 asks for sorting while 65536 reads as zero and
  // does not.
  const bool sorted = static_cast<int16_t>(list[6].value) != 0;
  for (int32_t i = 0; i < n; ++i) {
    NodeRecord& r = records[i];
    r.prev = r.next = r.firstChild = nullptr;
    auto* ext = static_cast<NodeExtension*>(Alloc(self, sizeof(NodeExtension), PoolFlagsRecord));
    if (!ext) return StatusFailed;
    *ext = NodeExtension{};
    r.extension = ext;
    if (r.name && r.length > 0) r.length = JustifiedLength(r.name, r.length, 'l');
    ext->nodeData = data[i];
    ext->nodeHandler = nodeHandler;
    ext->viewHandler = viewHandler;
    ext->nodeKind = kinds[i];
    ext->ownerPool = Pool(self);
    ext->outlinePosition = static_cast<uint32_t>(i);
    // The extension points into the caller's array and the records are linked in place, so the
    // array must neither move nor be released while the nodes are in use.
    ext->node = &r;
    if (i > 0) {
      r.prev = &records[i - 1];
      records[i - 1].next = &r;
    }
  }
  // The outline list keeps its selection by number, as a refill leaves it.
  ControlAttribute selected = AttrQuery(attr::Selected);
  ControlGetAttributes(self->outline, &selected, 1);
  bool placed = false;
  Status s;
  if (sorted) {
    s = InsertSorted(self, parent, records, n, &placed);
  } else {
    s = InsertChain(self, parent, records, TreeInsertLast);
    NodeExtension* parentExt = parent ? parent->extension : nullptr;
    if (s == 0 && Model(self) && Model(self)->Holds(parentExt)) {
      // The records are already chained in array order, so this pointer list only gives
      // PlaceInOutline the form it expects. Name order is passed as false because arrival order
      // proves nothing about the names.
      std::vector<NodeRecord*> chain(static_cast<size_t>(n));
      for (int32_t i = 0; i < n; ++i) chain[i] = &records[i];
      placed = PlaceInOutline(self, parentExt, chain.data(), chain.size(), false);
    }
  }
  if (placed) {
    ControlSetAttributes(self->outline, &selected, 1);
  } else {
    // Something the model does not follow: the whole outline anew, and the model with it.
    if (self->outlineModel) self->outlineModel->Invalidate();
    RebuildOutline(self);
  }
  return s == 0 ? 0 : StatusFailed;
}

// ---- view ----

Status ReplaceView(NodeListControl* self, ControlAttribute* list, int32_t count) {
  if (count < 2) return StatusFailed;
  // The old view goes first, so a failure further down leaves the control without its previous
  // view. Class -1 stops right after this and thus serves to remove the view.
  DestroyChildren({&self->view});
  self->viewClass = static_cast<int32_t>(list[0].value);
  if (self->viewClass == -1) return 0;
  if (!self->viewEvents && MakeCallback(&NodeListViewEvent, &self->viewEvents, HostOwnerOf()) != 0)
    return StatusFailed;
  // Entry 1 becomes a Shown attribute of 0, so the view is created hidden, with the caller's
  // further entries as its other attributes. It receives its real Shown value together with its
  // position, and on success entry 1 carries the handle back.
  list[1] = ControlAttribute{attr::Shown, 0, AttrShort, 0, 0, 0, nullptr};
  if (HostCreateControl(&self->view, self->parent, self->parent, self->viewClass, &list[1], count - 1,
                        self->viewEvents) != 0)
    return StatusFailed;
  static const int32_t mode[] = {17};
  // The view fills the area under the band. With a y of 10, a height of 300 and a band of 20, it
  // starts at y 30 and is 280 high.
  const int64_t below = int64_t{self->at.height} - self->bandHeight;
  ControlAttribute set[] = {AttrInt(attr::X, self->at.x),
                            AttrInt(attr::Y, int64_t{self->at.y} + self->bandHeight),
                            AttrInt(attr::Width, self->at.width),
                            AttrInt(attr::Height, below),
                            AttrPtr(attr::CallbackData, self),
                            AttrArray(attr::FieldMode, AttrIntArray, 1, mode),
                            AttrInt(attr::ViewMode, self->viewMode),
                            AttrI16(attr::Shown, static_cast<int16_t>(self->attr61)),
                            AttrStr(attr::TitleText, kViewTitle)};
  // The title must stay last in the array: passing 8 instead of 9 is what leaves it out.
  if (ControlSetAttributes(self->view, set, self->titleFlag ? 9 : 8) < 0) return StatusFailed;
  list[1].value = static_cast<int64_t>(reinterpret_cast<intptr_t>(self->view));
  return 0;
}

// ---- subscriptions and the pump ----

Status RebuildInterests(NodeListControl* self) {
  int32_t n = 0;
  for (NodeSubscription* s = self->subscriptions; s; s = s->next) ++n;
  // Sized for at least one record, so an empty subscription list does not ask for a block of zero
  // bytes; the host is still told the true count of 0.
  auto* records = static_cast<InterestRecord*>(Alloc(self, std::max(n, 1) * int64_t{sizeof(InterestRecord)}, PoolFlagsText));
  auto** pointers = static_cast<InterestRecord**>(Alloc(self, std::max(n, 1) * int64_t{sizeof(void*)}, PoolFlagsText));
  if (!records || !pointers) {
    Free(self, records);
    Free(self, pointers);
    return StatusFailed;
  }
  int32_t i = 0;
  for (NodeSubscription* s = self->subscriptions; s; s = s->next, ++i) {
    records[i] = InterestRecord{{s->mask[0], s->mask[1], s->mask[2]}};
    pointers[i] = &records[i];
  }
  Status st = HostEventInterests(self->listener, pointers, n);
  Free(self, records);
  Free(self, pointers);
  return st;
}

Status Subscribe(NodeListControl* self, ControlAttribute* list, int32_t count) {
  if (count < 4) return StatusFailed;
  auto* s = static_cast<NodeSubscription*>(Alloc(self, sizeof(NodeSubscription), PoolFlagsRecord));
  if (!s) return StatusFailed;
  *s = NodeSubscription{};
  s->function = static_cast<CallbackHandle>(AttrValuePointer(list[2]));
  s->userData = static_cast<uint64_t>(list[3].value);
  s->mask[0] = static_cast<uint32_t>(list[1].value);
  s->mask[1] = count >= 5 ? static_cast<uint32_t>(list[4].value) : 0;
  s->mask[2] = count >= 6 ? static_cast<uint32_t>(list[5].value) : 0;
  // New entries go in front of the head. Pump depends on this to find subscriptions made while it
  // is delivering an event.
  s->next = self->subscriptions;
  if (self->subscriptions) self->subscriptions->prev = s;
  self->subscriptions = s;
  if (NodeRecord* owner = NodeValue(list[0]); owner && owner->extension) {
    // The node remembers just its latest subscription. An earlier one stays in the list and keeps
    // its owner, which is why removal clears the node's link only if it still points to the entry
    // being removed.
    owner->extension->subscription = s;
    s->owner = owner->extension;
  }
  RebuildInterests(self);
  return 0;
}

Status Pump(NodeListControl* self) {
  // A pump inside a subscription function would free entries the outer pump still walks.
  if (self->dispatching) return 0;
  self->dispatching = 1;
  BusEvent event{};
  const InterestRecord* header = nullptr;
  int64_t a = 0, b = 0;
  while (HostEventNext(self->listener, &event, &header, &a, &b) == 0 && header) {
    // The words are copied before the first call, so all subscriptions are tested against the same
    // values. Each function also gets its own copy of the event, and its changes to that copy do
    // not reach the next one.
    const InterestRecord words = *header;
    auto call = [&](NodeSubscription* s) {
      // A subscription removed during delivery has a null function, which is how it is passed over
      // while its entry remains in the list.
      if (!s->function || !InterestPasses(words, s->mask)) return;
      BusEvent copy = event;
      InvokeCallback<SubscriptionFunction>(s->function, self->core.handle, &copy, header, a,
                                           static_cast<int64_t>(static_cast<int32_t>(b)), s->userData);
    };
    NodeSubscription* head = self->subscriptions;
    for (NodeSubscription* s = head; s; s = s->next) call(s);
    // Reaches entries put in front of the old head by the functions just called. If the list is C,
    // B, A and B subscribes D, the first walk calls C, B, A and this one calls D, so D sees the
    // current event too.
    for (NodeSubscription* s = head ? head->prev : nullptr; s; s = s->prev) call(s);
  }
  // Must be cleared before the sweep: while it is set, NodeListRemoveSubscription only marks an
  // entry and would not free it.
  self->dispatching = 0;
  for (NodeSubscription* s = self->subscriptions; s;) {
    NodeSubscription* next = s->next;
    if (s->deleted) NodeListRemoveSubscription(self, s, false);
    s = next;
  }
  // Destruction was put off while functions were running. Nothing may use the control's data after
  // this call, so it returns at once and skips the refresh.
  if (self->destroyPending) return ControlDestroy(self->core.handle);
  if (self->refresh) {
    ControlMethods(self->core.handle, TreeRefresh, nullptr, 0);
    // Cleared after the message, because Refresh puts back the value it found and would otherwise
    // leave the request standing.
    self->refresh = 0;
  }
  return 0;
}

// ---- routines by name ----

Status RoutineByName(NodeListControl* self, ControlAttribute* list, int32_t count) {
  if (count < 2) return StatusFailed;
  // A routine's name is a blank-padded 8-byte field, as a module's is.
  char name[8];
  const auto* text = static_cast<const char*>(list[0].pointer);
  // Lengths outside 0 to 8 are brought into range: -3 becomes 0, and 12 becomes 8, which cuts the
  // name to the field.
  const auto length = static_cast<size_t>(std::clamp<int64_t>(list[0].value, 0, sizeof name));
  SetBlankPadded(name, text ? std::string_view(text, length) : std::string_view());
  void* routine = nullptr;
  if (Status s = HostLoadRoutine(&routine, name, kLoadCapacity, 1, 0, 1); s != 0) {
    HostReportReturnCode(0, s);
    return s;
  }
  RoutineEntry entry = nullptr;
  if (Status s = HostRoutineEntry(routine, &entry); s != 0 || !entry) {
    // A zero status with a null entry becomes StatusFailed, so the caller cannot take a missing
    // entry for success.
    s = s != 0 ? s : StatusFailed;
    HostReportReturnCode(0, s);
    return s;
  }
  return reinterpret_cast<SiblingRoutine*>(entry)(self->core.handle, list[1].value, count > 2 ? &list[2] : nullptr,
                                                  count - 2);
}

Status SiblingOfControl(NodeListControl* self, ControlAttribute* list, int32_t count) {
  if (count < 1) return StatusFailed;
  const int32_t rest = std::min(count, kMaxRoutineRecords) - 1;
  ControlAttribute call[kMaxRoutineRecords + 1];
  call[0] = AttrArray(0, AttrTextAlt, 8, kSiblingListRoutine);
  call[1] = NodeArg(AttrNodeRecord, AttrValuePointer(list[0]));
  for (int32_t i = 0; i < rest; ++i) call[2 + i] = list[1 + i];
  return NodeListControlMethods(self->core.handle, NodeRoutineByName, call, 2 + rest);
}

// ---- control messages ----

Status Refresh(NodeListControl* self) {
  if (!self->current) return 0;
  // The flag is raised for the reselection and then put back, so a request that was already
  // pending is not lost.
  const uint16_t kept = self->refresh;
  self->refresh = 1;
  ControlAttribute current = AttrQuery(attr::CurrentNode, AttrNodeRecord);
  ControlGetAttributes(self->core.handle, &current, 1);
  if (NodeRecord* node = NodeValue(current)) {
    ControlAttribute select = NodeArg(AttrNodeRecord, node);
    Tree(self, TreeSelect, &select, 1);
    ControlAttribute set = NodeArg(AttrNodeRecord, node);
    set.code = attr::CurrentNode;
    ControlSetAttributes(self->tree, &set, 1);
  }
  self->refresh = kept;
  return 0;
}

// Renames the node's own outline entry, keeping its indentation.
Status Rename(NodeListControl* self, int32_t message, ControlAttribute* list, int32_t count) {
  if (count < 1) return StatusFailed;
  const NodeRecord* node = NodeValue(list[0]);
  if (!node) return StatusFailed;
  if (Tree(self, message, list, count) != 0) return StatusFailed;
  NodeExtension* ext = node->extension;
  // The position is asked for before the outline is forgotten on the next line, and 0 stands for a
  // node without a row.
  const uint32_t at = ext ? NodeListOutlinePosition(self, ext) : 0;
  // A new name may break the name order the model keeps.
  NodeListForgetOutline(self);
  if (at == 0) return StatusFailed;
  ControlAttribute read[] = {AttrQuery(attr::Selected), AttrQuery(attr::Names, AttrTextList)};
  HandedOut names(self->outline, &read[1], 1);
  ControlGetAttributes(self->outline, read, 2);
  const int64_t n = read[1].value;
  const auto* entries = static_cast<const TextItem*>(read[1].pointer);
  if (at > n || !entries) return StatusFailed;
  const TextItem& old = entries[at - 1];
  // The indentation is measured from the old row, not worked out from the depth. A row with 4
  // leading blanks and a new name of 5 characters gives a text of length 9.
  uint32_t blanks = 0;
  while (blanks < old.length && old.text[blanks] == ' ') ++blanks;
  const int64_t newLength = std::max(node->length, 0);
  auto* fresh = static_cast<TextItem*>(Alloc(self, n * int64_t{sizeof(TextItem)}, PoolFlagsText));
  auto* text = static_cast<char*>(Alloc(self, blanks + newLength + 1, PoolFlagsText));
  if (fresh && text) {
    // Copies the table of entries but not their texts, which still belong to the list's answer.
    // Only the renamed row points to new text, so the answer must be given back after the write,
    // not before it.
    std::memcpy(fresh, entries, static_cast<size_t>(n) * sizeof(TextItem));
    std::memset(text, ' ', blanks);
    if (newLength > 0) std::memcpy(text + blanks, node->name, static_cast<size_t>(newLength));
    fresh[at - 1] = TextItem{static_cast<uint32_t>(blanks + newLength), 0, text};
    ControlAttribute write[] = {AttrArray(attr::Names, AttrTextList, n, fresh), AttrInt(attr::Selected, read[0].value)};
    ControlSetAttributes(self->outline, write, 2);
  }
  names.GiveBack();
  Free(self, fresh);
  Free(self, text);
  return StatusFailed;
}

Status Select(NodeListControl* self, ControlAttribute* list, int32_t count) {
  if (Status s = Tree(self, TreeSelect, list, count); s != 0) return s;
  if (count > 0)
    if (const NodeRecord* node = NodeValue(list[0]); node && node->extension)
      if (self->outline) {
        ControlAttribute a = AttrInt(attr::Selected, NodeListOutlinePosition(self, node->extension));
        ControlSetAttributes(self->outline, &a, 1);
      }
  return StatusFailed;
}

}  // namespace

void NodeListSettleOutline(ControlHandle* control) {
  NodeListControl* self = control ? NodeListOf(control) : nullptr;
  if (!self || !self->outlineStale || !self->outline || !self->tree) return;
  RebuildOutline(self);
  // The rebuild restores the old row number, which may belong to another node by now, so the
  // selection is set again from the current node's new position, or to 0 if there is no current
  // node.
  ControlAttribute selected = AttrInt(attr::Selected, self->current ? self->current->outlinePosition : 0);
  ControlSetAttributes(self->outline, &selected, 1);
}

void NodeListWaits(ControlHandle* control, bool waiting) {
  if (NodeListControl* self = control ? NodeListOf(control) : nullptr) self->waiting = waiting;
}

// Looks the entry up by address before reading it, so a pointer that is no longer in the list
// answers StatusFailed without being followed. During delivery the entry is only marked and
// emptied; Pump calls again later to unlink and free it.
Status NodeListRemoveSubscription(NodeListControl* self, NodeSubscription* entry, bool releaseFunction) {
  bool found = false;
  for (NodeSubscription* s = self->subscriptions; s && !found; s = s->next) found = s == entry;
  for (NodeSubscription* s = self->subscriptions ? self->subscriptions->prev : nullptr; s && !found; s = s->prev)
    found = s == entry;
  if (!found) return StatusFailed;
  if (releaseFunction && entry->function) ReleaseCallbacks({&entry->function});
  if (self->dispatching) {
    entry->deleted = 1;
    entry->function = nullptr;
    entry->userData = 0;
    entry->mask[0] = 0;
    // The owner may be freed before the pump frees the entry: they part now.
    if (entry->owner && entry->owner->subscription == entry) entry->owner->subscription = nullptr;
    entry->owner = nullptr;
    return 0;
  }
  if (entry->prev) entry->prev->next = entry->next;
  else self->subscriptions = entry->next;
  if (entry->next) entry->next->prev = entry->prev;
  if (entry->owner && entry->owner->subscription == entry) entry->owner->subscription = nullptr;
  Free(self, entry);
  // Done after unlinking, so the host is no longer asked for events that only this subscription
  // wanted.
  RebuildInterests(self);
  return 0;
}

// Entry point for the control's messages. Those that concern nodes, events or the outline are
// handled here or passed to a node class or the host; the rest go to the tree unchanged.
Status NodeListControlMethods(ControlHandle* control, int32_t message, ControlAttribute* list, int32_t count) {
  NodeListControl* self = NodeListOf(control);
  if (count < 0 || (count > 0 && !list)) return StatusFailed;
  switch (message) {
    case NodeAdd: return AddNodes(self, list, count);
    case NodeReplaceView: return ReplaceView(self, list, count);
    case NodeNotifyCurrent: {
      if (!self->current || !self->current->nodeHandler) return 0;
      NodeEvent event{};
      event.kind = NodeNotified;
      event.parent = self->parent;
      event.nodeData = self->current->nodeData;
      event.control = control;
      const Status answer = InvokeCallback<NodeHandler>(self->current->nodeHandler, control, &event, nullptr, 0);
      // The handler may have left the outline stale, so it is brought up to date before the answer
      // goes back.
      NodeListSettleOutline(control);
      return answer;
    }
    case NodeDataOf:
      if (count < 2) return StatusFailed;
      if (const NodeRecord* node = NodeValue(list[0]); node && node->extension)
        list[1].value = static_cast<int64_t>(node->extension->nodeData);
      return 0;
    // The host's status is kept in the control, and the message itself answers 0 whatever that
    // status was.
    case NodeRootLibraries: self->hostNodeResult = HostNodeMessage2004(control, list, count); return 0;
    case NodeSiblingOfControl: return SiblingOfControl(self, list, count);
    case NodeCurrentData: {
      if (count < 1) return StatusFailed;
      ControlAttribute current = AttrQuery(attr::CurrentNode, AttrNodeRecord);
      // Holds the tree's answer until the case ends, so the node's data is read before the record
      // is given back.
      HandedOut currentNode(self->tree, &current, 1);
      ControlGetAttributes(self->tree, &current, 1);
      if (const NodeRecord* node = NodeValue(current); node && node->extension)
        list[0].value = static_cast<int64_t>(node->extension->nodeData);
      return 0;
    }
    case NodeRegistryOpen: CallNodeClass<routine::RegeditOpen>(control, list, count); return 0;
    case NodeHost2009: HostNodeMessage2009(control, list, count); return 0;
    case NodeSubscribe: return Subscribe(self, list, count);
    case NodePumpEvents: return Pump(self);
    case NodeRootFilerefs: HostNodeMessage200D(control, list, count); return 0;
    case NodeHost200E: HostNodeMessage200E(control, list, count); return 0;
    case NodeHostFolderInit: CallNodeClass<routine::HostFolderNodeInit>(control, list, count); return 0;
    case NodeFavoriteInit: CallNodeClass<routine::FavoriteNodeInit>(control, list, count); return 0;
    case NodeRegistryKey: CallNodeClass<routine::RegeditOpenKeyNode>(control, list, count); return 0;
    case NodeRootLibrary: HostNodeMessage2013(control, list, count); return 0;
    case NodeRoutineByName: return RoutineByName(self, list, count);
    case NodeRootExplorer: return HostNodeMessage2015(control, list, count);
    case NodeRootFiles: return HostNodeMessage2017(control, list, count);
    case NodeHostFolderInitKeepCase:
      CallNodeClass<routine::HostFolderNodeInitKeepCase>(control, list, count);
      return 0;
    // Refused from outside because a bare record has no extension; NodeAdd is the way in, since it
    // builds the extension and keeps the outline in step.
    case TreeInsert: return StatusFailed;
    case TreeRefresh: return Refresh(self);
    case TreeRename: return Rename(self, message, list, count);
    case TreeSelect: return Select(self, list, count);
    case TreeClear:
    case TreeChange:
      NodeListForgetOutline(self);
      return Tree(self, message, list, count);
    default: return Tree(self, message, list, count);
  }
}

}  // namespace zolzu2
