// The named-list module ZOLPLS: lists of named items kept by id, and their storage as
// the tree of a catalog entry through the entry service's handles.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "simhost/siblings/siblings.h"

namespace sim {

// Counts down to a planned failure: with 3 stored for a routine, two calls pass, the third fails,
// and the plan is then erased so that the fourth passes again.
bool NamedLists::Fails(uint32_t routine) {
  auto it = failAt_.find(routine);
  if (it == failAt_.end()) return false;
  if (--it->second > 0) return false;
  failAt_.erase(it);
  return true;
}

// Sublists count too: deleting a parent without recursion leaves its sublists live, and each is
// reported here.
void NamedLists::Account(std::vector<std::string>& problems) const {
  for (const auto& [id, list] : lists_) problems.push_back("named list #" + std::to_string(id) + " never deleted");
}

// The handle is the address of the record inside the heap-held List, so it stays good when lists_
// changes and until this list is deleted. The id is the other way to name the same list; sublist
// items and storage use it.
int32_t NamedLists::New(NamedList** handle) {
  if (!handle) {
    sim_.Fault("ZOLPLSNewList without a place for the handle");
    return 0;
  }
  auto list = std::make_unique<List>();
  list->id = nextId_++;
  *handle = &list->record;
  const int32_t id = list->id;
  lists_[id] = std::move(list);
  return id;
}

NamedLists::List* NamedLists::ById(int32_t id) {
  auto it = lists_.find(id);
  return it == lists_.end() ? nullptr : it->second.get();
}

// Looks for the address among the live lists instead of reading through it, so a handle of a
// deleted list faults here and is not followed.
NamedLists::List* NamedLists::ByHandle(const NamedList* handle) {
  for (auto& [id, list] : lists_)
    if (&list->record == handle) return list.get();
  sim_.Fault("a ZOLPLS call on something that is not a live list");
  return nullptr;
}

// items_ maps the address of each live item's record to its Item. Set and Delete must keep it in
// step with the lists, or a discarded item would still be found.
NamedLists::Item* NamedLists::ByItem(const NamedListItem* item) {
  auto it = items_.find(item);
  if (it != items_.end()) return it->second;
  sim_.Fault("a ZOLPLS call on something that is not an item of a live list");
  return nullptr;
}

// The vector owns the items and their order; the links, first pointer and count in the records are
// derived from it again after each change, since a replaced item has a new address.
void NamedLists::Relink(List& list) {
  for (size_t i = 0; i < list.items.size(); ++i)
    list.items[i]->record.next = i + 1 < list.items.size() ? &list.items[i + 1]->record : nullptr;
  list.record.first = list.items.empty() ? nullptr : &list.items.front()->record;
  list.record.count = static_cast<uint32_t>(list.items.size());
}

// Positions count from 1, and one past the end appends: in a list of three, 1 to 3 replace, 4
// appends and 5 fails. `value` fills in the new item before it is linked, so callers of the list
// never see it half made.
Status NamedLists::Set(NamedList* handle, int32_t position, const char* name, int32_t nameLength, char kind,
                       const std::function<void(Item&)>& value) {
  List* list = ByHandle(handle);
  if (!list) return StatusFailed;
  if (position < 1 || static_cast<size_t>(position) > list->items.size() + 1 || nameLength < 0 ||
      (nameLength > 0 && !name))
    return StatusFailed;
  auto item = std::make_unique<Item>();
  if (nameLength > 0) {
    // The name is kept behind NamedListNameOffset zero bytes, and the record points at the start
    // of those bytes, not at the name's first character. An item without a name keeps a null
    // pointer.
    item->nameRecord.assign(NamedListNameOffset, '\0');
    item->nameRecord.append(name, static_cast<size_t>(nameLength));
    item->record.name = item->nameRecord.c_str();
  }
  item->record.kind = kind;
  value(*item);
  const size_t at = static_cast<size_t>(position - 1);
  items_[&item->record] = item.get();
  if (at == list->items.size()) {
    list->items.push_back(std::move(item));
  } else {
    // The old item's address must leave items_ before the assignment destroys the item. If it held
    // a sublist, that list stays live under its own id.
    items_.erase(&list->items[at]->record);
    list->items[at] = std::move(item);
  }
  Relink(*list);
  // Moves the cursor to the item just set, which also keeps it from pointing at the one replaced.
  list->record.cursor = &list->items[at]->record;
  list->record.cursorIndex = static_cast<uint32_t>(position);
  return 0;
}

Status NamedLists::Delete(int32_t id, bool recursive) {
  if (!ById(id)) {
    sim_.Fault("ZOLPLSDeleteList of list #" + std::to_string(id) + ", which is not live");
    return StatusFailed;
  }
  // A work list takes the place of recursion, so deep nesting costs no stack and lists that
  // contain each other still come to an end.
  std::vector<int32_t> pending = {id};
  while (!pending.empty()) {
    const int32_t next = pending.back();
    pending.pop_back();
    List* list = ById(next);
    if (!list) continue;  // deleted already: reached twice
    for (auto& item : list->items) {
      if (recursive && item->record.kind == ListSublist) pending.push_back(item->record.value.list);
      // Forgotten before the list is erased, as erasing it destroys the items whose addresses are
      // the keys.
      items_.erase(&item->record);
    }
    lists_.erase(next);
  }
  return 0;
}

// `visiting` holds the ids on the path from the root, so a list inside itself fails, while one
// reached by two separate branches is stored twice. After a failure both `visiting` and `out` are
// left part filled and must be dropped, as Save does.
bool NamedLists::ToStored(int32_t id, int depth, std::set<int32_t>& visiting, std::vector<StoredListItem>* out) {
  List* list = ById(id);
  if (!list || depth > kMaxStoredListDepth || !visiting.insert(id).second) return false;
  for (const auto& item : list->items) {
    StoredListItem s;
    s.named = item->record.name != nullptr;
    if (s.named) s.name = item->nameRecord.substr(NamedListNameOffset);
    s.kind = item->record.kind;
    switch (s.kind) {
      case ListText: s.text = item->text; break;
      case ListNumber: s.number = item->record.value.number; break;
      case ListInteger: s.integer = item->record.value.integer; break;
      // Any kind other than text, number or integer is taken as a sublist.
      default:
        if (!ToStored(item->record.value.list, depth + 1, visiting, &s.items)) return false;
    }
    out->push_back(std::move(s));
  }
  visiting.erase(id);
  return true;
}

// Makes new lists with new ids; the stored tree holds no ids. The parent is created first and each
// sublist before the item that refers to it: if the root gets 5, its first sublist gets 6. A list
// stored twice comes back as two separate lists.
int32_t NamedLists::FromStored(const std::vector<StoredListItem>& stored) {
  NamedList* handle = nullptr;
  const int32_t id = New(&handle);
  int32_t position = 0;
  for (const StoredListItem& s : stored) {
    const int32_t nameLength = s.named ? static_cast<int32_t>(s.name.size()) : 0;
    const int32_t sublist = s.kind == ListSublist ? FromStored(s.items) : 0;
    Set(handle, ++position, s.name.data(), nameLength, s.kind, [&](Item& item) {
      switch (s.kind) {
        case ListText: item.text = s.text; break;
        case ListNumber: item.record.value.number = s.number; break;
        case ListInteger: item.record.value.integer = s.integer; break;
        default: item.record.value.list = sublist;
      }
    });
  }
  return id;
}

// The entry must be open for write and its type must match the given one, whose case is ignored.
// The tree is built aside and moved in only when complete, so a failed save leaves the entry's
// lists as they were.
Status NamedLists::Save(const char* type, int32_t typeLength, int32_t root, EntryHandle entry) {
  HostCatalogEntry* e = sim_.area<Libraries>().LiveEntry(entry, "ZOLPLSSaveEntry");
  if (!e) return StatusFailed;
  if (e->mode != EntryWrite) {
    sim_.Fault("ZOLPLSSaveEntry into an entry opened for read");
    return StatusFailed;
  }
  if (!type || typeLength < 0 || Upper(std::string_view(type, static_cast<size_t>(typeLength))) != e->type)
    return StatusFailed;
  std::set<int32_t> visiting;
  StoredList tree;
  if (!ToStored(root, 1, visiting, &tree)) return StatusFailed;
  e->lists = std::move(tree);
  return 0;
}

// Each load builds a fresh tree, even from the same entry. The caller owns it and has to delete it
// recursively, or its lists are reported as never deleted.
Status NamedLists::Load(int32_t* root, EntryHandle entry) {
  HostCatalogEntry* e = sim_.area<Libraries>().LiveEntry(entry, "ZOLPLSLoadEntry");
  if (!e || !root) return StatusFailed;
  if (e->mode != EntryRead) {
    sim_.Fault("ZOLPLSLoadEntry from an entry opened for write");
    return StatusFailed;
  }
  if (!e->lists) return StatusFailed;  // an entry of lines, not of lists
  *root = FromStored(*e->lists);
  return 0;
}

namespace {

// Looked up at each call, so the routines work on the lists of whichever Sim is current.
NamedLists& P() { return Sim::Current().area<NamedLists>(); }

// The routines that use this ask it before checking their arguments, so a call with bad arguments
// also counts toward a planned failure.
template <class Tag>
bool Failing() {
  return P().Fails(Tag::routine);
}

namespace sib = host::sib;

// A planned failure answers -1 and leaves the handle alone, while a missing place for the handle
// answers 0; live ids are neither.
int32_t NewList(NamedList** handle, void*, int32_t) {
  if (Failing<sib::ZOLPLSNewList>()) return -1;
  return P().New(handle);
}

// The length rules, not a terminator, so the text may hold null bytes. Null text is accepted with
// length 0 and stored as empty.
Status SetChar(NamedList* list, const char* text, int32_t length, int32_t position, const char* name,
               int32_t nameLength) {
  if (Failing<sib::ZOLPLSSetCharItem>() || length < 0 || (length > 0 && !text)) return StatusFailed;
  return P().Set(list, position, name, nameLength, ListText,
                 [&](NamedLists::Item& item) { item.text.assign(text ? text : "", static_cast<size_t>(length)); });
}

Status SetNum(NamedList* list, double value, int32_t position, const char* name, int32_t nameLength) {
  if (Failing<sib::ZOLPLSSetNumItem>()) return StatusFailed;
  return P().Set(list, position, name, nameLength, ListNumber,
                 [&](NamedLists::Item& item) { item.record.value.number = value; });
}

Status SetInt(NamedList* list, int32_t value, int32_t position, const char* name, int32_t nameLength) {
  if (Failing<sib::ZOLPLSSetIntItem>()) return StatusFailed;
  return P().Set(list, position, name, nameLength, ListInteger,
                 [&](NamedLists::Item& item) { item.record.value.integer = value; });
}

// The sublist must be live now, but nothing keeps it so: the item holds only its id, and the list
// can be deleted later on its own.
Status SetList(NamedList* list, int32_t sublist, int32_t position, const char* name, int32_t nameLength) {
  if (Failing<sib::ZOLPLSSetListItem>() || !P().ById(sublist)) return StatusFailed;
  return P().Set(list, position, name, nameLength, ListSublist,
                 [&](NamedLists::Item& item) { item.record.value.list = sublist; });
}

Status SaveEntry(const char* type, int32_t typeLength, int32_t root, EntryHandle entry, int32_t) {
  if (Failing<sib::ZOLPLSSaveEntry>()) return StatusFailed;
  return P().Save(type, typeLength, root, entry);
}

Status LoadEntry(const char*, int32_t, int32_t* root, EntryHandle entry, void*, int32_t, void*) {
  if (Failing<sib::ZOLPLSLoadEntry>()) return StatusFailed;
  return P().Load(root, entry);
}

// An unknown id answers null without a fault, unlike a bad handle.
NamedList* GetList(int32_t id, void*) {
  if (Failing<sib::ZOLPLSGetList>()) return nullptr;
  NamedLists::List* list = P().ById(id);
  return list ? &list->record : nullptr;
}

// The length is zeroed first, so every failure reports 0. The pointer leads into the item itself
// and lasts until that item is replaced or its list deleted.
const char* ItemText(const NamedListItem* item, int32_t* length) {
  if (length) *length = 0;
  NamedLists::Item* found = P().ByItem(item);
  if (!found || found->record.kind != ListText) return nullptr;
  if (length) *length = static_cast<int32_t>(found->text.size());
  return found->text.data();
}

double ItemNumber(const NamedListItem* item, int32_t) {
  NamedLists::Item* found = P().ByItem(item);
  if (!found) return 0;
  switch (found->record.kind) {
    case ListNumber: return found->record.value.number;
    case ListInteger: return found->record.value.integer;
    // strtod takes the leading number and ignores the rest: "12abc" gives 12 and "abc" gives 0.
    case ListText: return std::strtod(found->text.c_str(), nullptr);
    default: return 0;
  }
}

Status DeleteList(int32_t id, int32_t recursive, void*) {
  if (Failing<sib::ZOLPLSDeleteList>()) return StatusFailed;
  return P().Delete(id, recursive != 0);
}

}  // namespace

void standins::InstallZOLPLS(Sim& sim) {
  SiblingModule m = NewSibling<sib::module::ZOLPLS>();
  BindSiblingRoutine<sib::ZOLPLSNewList>(m, &NewList);
  BindSiblingRoutine<sib::ZOLPLSSetCharItem>(m, &SetChar);
  BindSiblingRoutine<sib::ZOLPLSSetNumItem>(m, &SetNum);
  BindSiblingRoutine<sib::ZOLPLSSetIntItem>(m, &SetInt);
  BindSiblingRoutine<sib::ZOLPLSSetListItem>(m, &SetList);
  BindSiblingRoutine<sib::ZOLPLSSaveEntry>(m, &SaveEntry);
  BindSiblingRoutine<sib::ZOLPLSLoadEntry>(m, &LoadEntry);
  BindSiblingRoutine<sib::ZOLPLSGetList>(m, &GetList);
  BindSiblingRoutine<sib::ZOLPLSItemText>(m, &ItemText);
  BindSiblingRoutine<sib::ZOLPLSItemNumber>(m, &ItemNumber);
  BindSiblingRoutine<sib::ZOLPLSDeleteList>(m, &DeleteList);
  sim.area<NamedLists>();
  sim.AddSibling(std::move(m));
}

}  // namespace sim
