// Snapshots of a key, and a key's subtree read into sorted rows of its own: what an
// export or a copy of a key below a root walks; and the kept snapshot of a subtree that a
// search walks again.
//
// Cost: a subtree is read level by level, one statement for each run of keys numbered one
// after another at a level (keys made together are numbered so), and its values the same
// way: O(k + v) rows for k keys and v values, and nothing outside the subtree.  Placing
// them sorts each parent's subkeys, O(k log k) (sorted_rows.cpp).
#include "simhost/registry/registry_store.h"

namespace sim {


namespace {

// A value of a snapshot: its name and data appended to the snapshot's text.
void AppendValue(RegistryRows::Parts* out, std::string_view name, int32_t type, std::string_view data) {
  RegistryRows::Value& value = out->values.emplace_back();
  value.name = out->text.size();
  value.nameSize = static_cast<uint32_t>(name.size());
  out->text.append(name);
  value.type = type;
  value.data = out->text.size();
  value.dataSize = data.size();
  out->text.append(data);
}

}  // namespace



void Registry::NameTops(SortedRows* rows, std::string_view name) {
  RegistryRows::Parts& parts = *rows->parts;
  const std::string_view text(parts.text);
  if (parts.keys[0].nameSize == name.size() && text.substr(parts.keys[0].name, name.size()) == name) return;
  for (RegistryRows::Key& top : {std::ref(parts.keys[0]), std::ref(parts.keys[1])}) {
    top.name = parts.text.size();
    top.nameSize = static_cast<uint32_t>(name.size());
  }
  parts.text.append(name);
}

void Registry::ReadSubtree(int64_t system, int64_t user, std::string_view name, SortedRows* out) const {
  RowsBuilder rows(out, system, user);
  // Level by level.  Keys made together are numbered one after another, and so are most
  // of a subtree's keys: the subkeys of a run of such keys, and their values, are read in
  // one statement.  A run holds only keys of the subtree, so nothing else is read.
  std::vector<int64_t> level, next;
  TakeRows(
      rows, false, q_->subkeyRunTaken, q_->subkeyRun,
      [&](const RangeReader& read) {
        next.clear();
        for (const int64_t top : {system, user})
          if (top) next.push_back(top);
        while (!next.empty()) {
          level.swap(next);
          next.clear();
          reg::Runs(level, read);
        }
      },
      [&](int64_t row) { next.push_back(row); });
  std::vector<int64_t> owners(out->rows.begin(), out->rows.end());
  std::erase(owners, 0);
  TakeRows(rows, true, q_->valueRunTaken, q_->valueRun, [&](const RangeReader& read) { reg::Runs(owners, read); });
  NameTops(out, name);
}

void Registry::SnapshotNodes(int64_t system, int64_t user, std::string_view name, bool subtree, bool root,
                             bool sorted, RegistryRows* out) const {
  if (!subtree) {
    // The key's own lists, without a subtree to read.
    std::shared_ptr<RegistryRows::Parts> own = OwnParts(out);
    RegistryRows::Parts& parts = *own;
    List list;
    Merged(system, user, true, &list);
    RegistryRows::Key& key = parts.keys.emplace_back();
    key.valueCount = static_cast<uint32_t>(list.items.size());
    for (const Item& v : list.items) AppendValue(&parts, list.Name(v), v.type, list.Data(v));
    key.name = parts.text.size();
    key.nameSize = static_cast<uint32_t>(name.size());
    parts.text.append(name);
    out->rows = own;
    out->texts = std::move(own);
    out->top = 0;
    return;
  }
  // A root's subtree is the whole store, read as such (kept where it may be); another
  // key's is its own subtree, unless the whole store is read already.
  const SortedRows* rows = CurrentWhole(root);
  if (!rows && !root) rows = ListedSubtree(system, user, name);
  if (!rows) {
    if (!subtree_) subtree_ = std::make_unique<SortedRows>();
    // The rows these rows were taken from may be filled again in place.
    if (out->texts == subtree_->parts) out->rows.reset(), out->texts.reset();
    if (root) ReadWhole(subtree_.get());
    else ReadSubtree(system, user, name, subtree_.get());
    rows = subtree_.get();
  }
  SnapshotFromRows(*rows, system, user, sorted, out);
}

Status Registry::Snapshot(const RegistryKeyPath& key, bool subtree, RegistryRows* out, bool sorted) const {
  if (Status s = CheckKeyPath(key)) return s;
  return Reading([&]() -> Status {
    Nodes n = Find(key);
    if (!n.Exists()) return StatusKeyNotFound;
    // Named as stored, as the whole store names every key.
    RegistryKeyPath spelled;
    if (!key.names.empty()) Spelled(key, &spelled);
    SnapshotNodes(n.system, n.user, key.names.empty() ? std::string_view() : spelled.names.back(), subtree,
                  key.names.empty(), sorted, out);
    return 0;
  });
}

namespace {

void TreeOf(const RegistryRows& rows, size_t at, RegistryTree* out) {
  const RegistryRows::Key& key = rows.KeyAt(at);
  out->name = rows.Name(key);
  out->values.reserve(key.valueCount);
  for (size_t i = key.values; i < key.values + key.valueCount; ++i) {
    const RegistryRows::Value& v = rows.ValueAt(i);
    out->values.push_back(RegistryValueData{std::string(rows.Name(v)), v.type, std::string(rows.Data(v))});
  }
  out->subkeys.resize(key.subkeyCount);
  for (size_t i = 0; i < key.subkeyCount; ++i) TreeOf(rows, key.subkeys + i, &out->subkeys[i]);
}

}  // namespace

Status Registry::Snapshot(const RegistryKeyPath& key, bool subtree, RegistryTree* out) const {
  RegistryRows rows;
  const Status s = Snapshot(key, subtree, &rows, false);
  if (s == 0) {
    *out = RegistryTree{};
    TreeOf(rows, rows.top, out);
  }
  return s;
}

Status Registry::LentSnapshot(const RegistryKeyPath& key, bool subtree, bool sorted, const RegistryRows** out) const {
  *out = &lent_;
  return Snapshot(key, subtree, &lent_, sorted);
}

bool Registry::Kept::Of(const RegistryKeyPath& path) const {
  return valid && key.view == path.view && key.names.size() == path.names.size() &&
         std::equal(path.names.begin(), path.names.end(), key.names.begin(), reg::SameName);
}

Registry::Kept* Registry::CurrentKept(const RegistryKeyPath& key) const {
  // Inside a change the store holds what is not committed yet: read it as it is.
  if (db_->Writing()) return nullptr;
  for (Kept& kept : kept_)
    if (kept.Of(key) && Reading([&] { return db_->CurrentVersion() == kept.version ? 0 : StatusFailed; }) == 0)
      return &kept;
  return nullptr;
}

Status Registry::KeptSnapshot(const RegistryKeyPath& key, const RegistryRows** out) const {
  if (Kept* kept = CurrentKept(key)) {
    keptLast_ = static_cast<size_t>(kept - kept_);
    *out = &kept->rows;
    return 0;
  }
  // The other one is the one to replace, so that two subtrees read in turn both stay.
  if (!kept_[keptLast_].Of(key)) keptLast_ = 1 - keptLast_;
  Kept& kept = kept_[keptLast_];
  kept.valid = false;
  db::Database::Version version;
  Status s = Reading([&]() -> Status {
    version = db_->CurrentVersion();
    return Snapshot(key, true, &kept.rows, true);
  });
  if (s != 0) return s;
  kept.key = key;
  kept.version = version;
  kept.valid = !db_->Writing();
  *out = &kept.rows;
  return 0;
}

Status Registry::KeptSnapshot(const RegistryKeyPath& key, const RowTest& test, const RegistryRows** out) const {
  if (!CurrentKept(key)) {
    bool any = false;
    if (Status s = Reading([&] {
          any = AnyRowPasses(test);
          return 0;
        }))
      return s;
    if (!any) {
      *out = nullptr;
      return 0;
    }
  }
  return KeptSnapshot(key, out);
}
}  // namespace sim
