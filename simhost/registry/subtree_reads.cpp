// A key's subtree read into rows of its own: what an export, a copy or a snapshot of a
// key below a root walks, and the kept snapshot of a root's subtree a search walks again.
//
// Cost: one statement for each key that has subkeys (its row counts them, so a leaf costs
// nothing), and the values of keys numbered one after another (a subtree made at once is
// numbered so) in one statement for each run: O(k + v) rows for k keys and v values, and a
// sort of each key's subkeys by name when asked, O(k log k).  Nothing outside the subtree
// is read.
#include "simhost/registry/registry_store.h"

namespace sim {

using reg::SortByName;
using reg::ValueSink;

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

void Registry::ReadLayer(int64_t key, LayerRows* out) const {
  out->Clear();
  if (key == 0) return;
  // Level by level: a key is listed for its subkeys only where its row counts some (a
  // root has no row and is always listed), so the leaves, most of a subtree, cost nothing
  // here.  Each parent's subkeys come together.
  std::vector<int64_t> level{key}, next;
  while (!level.empty()) {
    next.clear();
    for (const int64_t parent : level) {
      db::Use q(q_->subtreeLevel);
      q->Bind(1, parent);
      while (q->Step()) {
        LayerRows::Row& row = out->keys.emplace_back();
        row.owner = parent;
        row.seq = q->Int(0);
        row.item.user = q->Int(1);  // the key's row, whichever layer
        const std::string_view name = q->Blob(2);
        row.item.name = out->text.size();
        row.item.nameSize = static_cast<uint32_t>(name.size());
        out->text.append(name);
        if (q->Int(3) > 0) next.push_back(row.item.user);
      }
    }
    level.swap(next);
  }
  // The values: a run of keys numbered one after another (a subtree made at once is
  // numbered so) in one statement that hands each row over, other keys one by one.
  std::vector<int64_t> owners(out->keys.size() + 1);
  owners[0] = key;
  for (size_t i = 0; i < out->keys.size(); ++i) owners[i + 1] = out->keys[i].item.user;
  std::sort(owners.begin(), owners.end());
  const ValueSink take = [&](int64_t owner, int64_t seq, std::string_view name, int32_t type, std::string_view data) {
    LayerRows::Row& row = out->values.emplace_back();
    row.owner = owner;
    row.seq = seq;
    row.item.name = out->text.size();
    row.item.nameSize = static_cast<uint32_t>(name.size());
    out->text.append(name);
    row.item.type = type;
    row.item.data = out->text.size();
    row.item.dataSize = data.size();
    out->text.append(data);
  };
  constexpr size_t kRun = 8;
  q_->valueSink = &take;
  for (size_t i = 0, end = 0; i < owners.size(); i = end) {
    for (end = i + 1; end < owners.size() && owners[end] == owners[end - 1] + 1;) ++end;
    if (end - i >= kRun) {
      db::Use q(q_->valueRunTaken);
      q->Bind(1, owners[i]).Bind(2, owners[end - 1]);
      q->Step();
      continue;
    }
    for (size_t k = i; k < end; ++k) {
      db::Use q(q_->keyValues);
      q->Bind(1, owners[k]);
      while (q->Step()) take(owners[k], q->Int(0), q->Blob(1), static_cast<int32_t>(q->Int(2)), q->Blob(3));
    }
  }
  q_->valueSink = nullptr;
  LayerRows::Group(out->keys, out->subkeysOf);
  LayerRows::Group(out->values, out->valuesOf);
}

void Registry::SnapshotRows(const LayerRows& systemRows, const LayerRows& userRows, List& list, size_t at,
                            bool sorted, Build& out) const {
  const Nodes n = out.nodes[at];
  if (n.system == 0 || n.user == 0) {
    SnapshotLayerRows(n.user ? userRows : systemRows, at, sorted, out);
    return;
  }
  RegistryRows::Parts& parts = out.parts;
  auto read = [&](bool values) {
    list.text.clear();
    list.items.clear();
    userRows.AppendTo(n.user, values, &Item::user, &list);
    const size_t own = list.items.size();
    systemRows.AppendTo(n.system, values, &Item::system, &list);
    MergeLayers(own, values, &list);
  };
  read(true);
  parts.keys[at].values = parts.values.size();
  parts.keys[at].valueCount = static_cast<uint32_t>(list.items.size());
  for (const Item& v : list.items) AppendValue(&parts, list.Name(v), v.type, list.Data(v));
  read(false);
  if (sorted) {
    std::vector<uint32_t> order(list.items.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    SortByName(order, [&](uint32_t i) { return list.Name(list.items[i]); });
    std::vector<Item> items(list.items.size());
    for (size_t i = 0; i < order.size(); ++i) items[i] = list.items[order[i]];
    std::copy(items.begin(), items.end(), list.items.begin());
  }
  // The list is reused below: the subkeys go in first, together.
  const size_t first = parts.keys.size(), count = list.items.size();
  parts.keys[at].subkeys = first;
  parts.keys[at].subkeyCount = static_cast<uint32_t>(count);
  for (const Item& k : list.items) {
    RegistryRows::Key& key = parts.keys.emplace_back();
    key.name = parts.text.size();
    key.nameSize = k.nameSize;
    parts.text.append(list.Name(k));
    out.nodes.push_back({k.system, k.user});
  }
  for (size_t i = first; i < first + count; ++i) SnapshotRows(systemRows, userRows, list, i, sorted, out);
}

void Registry::SnapshotLayerRows(const LayerRows& rows, size_t at, bool sorted, Build& out) const {
  RegistryRows::Parts& parts = out.parts;
  const bool user = out.nodes[at].user != 0;
  const int64_t owner = user ? out.nodes[at].user : out.nodes[at].system;
  const LayerRows::Ranges::Range values = rows.valuesOf.Find(owner), subkeys = rows.subkeysOf.Find(owner);
  parts.keys[at].values = parts.values.size();
  parts.keys[at].valueCount = values.second - values.first;
  for (uint32_t i = values.first; i < values.second; ++i) {
    const Item& v = rows.values[i].item;
    const std::string_view text(rows.text);
    AppendValue(&parts, text.substr(v.name, v.nameSize), v.type, text.substr(v.data, v.dataSize));
  }
  std::vector<uint32_t> order;
  order.reserve(subkeys.second - subkeys.first);
  for (uint32_t i = subkeys.first; i < subkeys.second; ++i) order.push_back(i);
  auto name = [&](uint32_t i) { return std::string_view(rows.text).substr(rows.keys[i].item.name, rows.keys[i].item.nameSize); };
  if (sorted) SortByName(order, name);
  const size_t first = parts.keys.size();
  parts.keys[at].subkeys = first;
  parts.keys[at].subkeyCount = static_cast<uint32_t>(order.size());
  for (uint32_t i : order) {
    RegistryRows::Key& key = parts.keys.emplace_back();
    key.name = parts.text.size();
    key.nameSize = rows.keys[i].item.nameSize;
    parts.text.append(name(i));
    const int64_t row = rows.keys[i].item.user;  // the key's row, whichever layer
    out.nodes.push_back(user ? Nodes{0, row} : Nodes{row, 0});
  }
  for (size_t i = first; i < first + order.size(); ++i) SnapshotLayerRows(rows, i, sorted, out);
}

std::shared_ptr<RegistryRows::Parts> Registry::OwnParts(RegistryRows* out) {
  // The rows' own parts keep their capacity from one snapshot to the next, while no other
  // rows share them.
  std::shared_ptr<const RegistryRows::Parts> was = std::move(out->rows);
  out->texts.reset();
  std::shared_ptr<RegistryRows::Parts> own = was && was.use_count() == 1
                                                 ? std::const_pointer_cast<RegistryRows::Parts>(was)
                                                 : std::make_shared<RegistryRows::Parts>();
  own->text.clear();
  own->keys.clear();
  own->values.clear();
  return own;
}

bool Registry::SnapshotNodes(int64_t system, int64_t user, bool subtree, bool root, bool sorted,
                             RegistryRows* out) const {
  // A root's sorted subtree is the whole store, read as such (a search, an export of a
  // root); another key's comes from the whole store only where that is read already.
  if (subtree && sorted) {
    if (const WholeStore* w = CurrentWhole(root)) {
      SnapshotFromWhole(*w, system, user, out);
      return true;
    }
  }
  std::shared_ptr<RegistryRows::Parts> own = OwnParts(out);
  Build build{*own, {}};
  RegistryRows::Parts& parts = *own;
  parts.keys.emplace_back();
  build.nodes.push_back({system, user});
  List list;
  if (!subtree) {
    // The key's own lists, without a subtree to read.
    Merged(system, user, true, &list);
    parts.keys[0].valueCount = static_cast<uint32_t>(list.items.size());
    for (const Item& v : list.items) AppendValue(&parts, list.Name(v), v.type, list.Data(v));
  } else {
    for (auto& rows : rows_)
      if (!rows) rows = std::make_unique<LayerRows>();
    LayerRows &systemRows = *rows_[0], &userRows = *rows_[1];
    ReadLayer(system, &systemRows);
    ReadLayer(user, &userRows);
    // At most what was read: one allocation each.
    parts.keys.reserve(1 + systemRows.keys.size() + userRows.keys.size());
    parts.values.reserve(systemRows.values.size() + userRows.values.size());
    parts.text.reserve(systemRows.text.size() + userRows.text.size());
    SnapshotRows(systemRows, userRows, list, 0, sorted, build);
  }
  out->rows = own;
  out->texts = std::move(own);
  out->top = 0;
  return false;
}

Status Registry::Snapshot(const RegistryKeyPath& key, bool subtree, RegistryRows* out, bool sorted) const {
  if (Status s = CheckKeyPath(key)) return s;
  return Reading([&]() -> Status {
    Nodes n = Find(key);
    if (!n.Exists()) return StatusKeyNotFound;
    const bool fromWhole = SnapshotNodes(n.system, n.user, subtree, key.names.empty(), sorted, out);
    // The whole store names every key as stored; rows of their own name the key as the
    // path is spelled.
    if (!key.names.empty() && !fromWhole) {
      RegistryKeyPath spelled;
      Spelled(key, &spelled);
      auto& parts = const_cast<RegistryRows::Parts&>(*out->rows);
      parts.keys[0].name = parts.text.size();
      parts.keys[0].nameSize = static_cast<uint32_t>(spelled.names.back().size());
      parts.text.append(spelled.names.back());
    }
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
