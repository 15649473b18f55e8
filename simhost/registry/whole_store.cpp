// The whole store, both layers, read at once: where the work is the whole store (a
// search, an export of a root), and, inside a change that looks up many keys (a large
// import), as an index that answers the lookups instead of a statement each.
//
// Cost: the sorted read takes every key in one scan of the index of places and every value
// in one scan of their table, each row handed over by a row function rather than a step
// and a read of each column; each parent's run of subkeys is sorted in place by folded
// name, O(n log n) for n keys, and the text of names and data is sized once from the
// store's pages.  Kept while the store's version and this session's changes stay; while it
// is current it also answers a key's lookups and lists, at no cost to the store.
#include "simhost/registry/registry_store.h"

#include <span>

namespace sim {

using reg::kSystemRoot;
using reg::kUserRoot;
using reg::KeySink;
using reg::ValueSink;

bool Registry::AnyRowPasses(const RowTest& test) const {
  q_->rowTest = &test;
  bool found = false;
  for (db::Statement* pass : {&q_->anyKeyPasses, &q_->anyValuePasses}) {
    db::Use q(*pass);
    if ((found = q->Step())) break;
  }
  q_->rowTest = nullptr;
  return found;
}

void Registry::ReadWhole(WholeStore* w) const {
  constexpr uint32_t kNone = WholeStore::kNone;
  w->valid = false;
  size_t keyCount = 0, valueCount = 0;
  int64_t lastRow = 0, bytes = 0;
  {
    db::Use q(q_->wholeCounts);
    if (q->Step()) {
      keyCount = static_cast<size_t>(q->Int(0));
      lastRow = q->Int(1);
      valueCount = static_cast<size_t>(q->Int(2));
      bytes = q->Int(3);
    }
  }
  if (!w->parts || w->parts.use_count() > 1) w->parts = std::make_shared<RegistryRows::Parts>();
  RegistryRows::Parts& parts = *w->parts;
  // Every name and datum is in the store's pages, so their size bounds the text: reserved
  // once, and only what is written is touched.
  parts.text.clear();
  ReserveLarge(parts.text, static_cast<size_t>(std::max<int64_t>(bytes, 0)));
  parts.keys.clear();
  ReserveLarge(parts.keys, keyCount + 2);
  parts.keys.assign(2, RegistryRows::Key{});  // the roots
  w->rows.clear();
  ReserveLarge(w->rows, keyCount + 2);
  w->rows.assign({kSystemRoot, kUserRoot});
  w->listed.clear();
  ReserveLarge(w->listed, keyCount + 2);
  w->listed.assign({0, 1});
  w->sparse.clear();
  const bool dense = lastRow >= 0 && static_cast<uint64_t>(lastRow) <= 4 * keyCount + 1024;
  w->byRow.clear();
  ReserveLarge(w->byRow, dense ? static_cast<size_t>(lastRow) + 1 : 0);
  w->byRow.assign(dense ? static_cast<size_t>(lastRow) + 1 : 0, kNone);
  // One scan of the index of places gives every key with its name, each parent's subkeys
  // together in their list's order; each run goes in at the end of the keys as it comes
  // and is then sorted there by folded name.  A parent's own place may come after its
  // subkeys, so their run is noted by the parent's row until all are placed.
  std::vector<uint32_t> order;
  std::vector<std::pair<int64_t, std::pair<uint32_t, uint32_t>>> runs;
  auto placeRun = [&](int64_t parent, uint32_t first) {
    const auto count = static_cast<uint32_t>(parts.keys.size()) - first;
    RegistryRows::Key* keys = parts.keys.data() + first;
    int64_t* rows = w->rows.data() + first;
    order.resize(count);
    for (uint32_t i = 0; i < count; ++i) order[i] = i;
    // By folded name, as the store's index orders one parent's subkeys (which never tie).
    SortByNameWords(
        order, [&](uint32_t i) { return std::string_view(parts.text).substr(keys[i].name, keys[i].nameSize); },
        reg::Fold, [&](uint32_t a, uint32_t b) { return rows[a] < rows[b]; });
    // The run's keys in their list's order, by where each goes.
    w->listed.resize(first + count);
    for (uint32_t i = 0; i < count; ++i) w->listed[first + order[i]] = first + i;
    // Moved to their places a cycle of the order at a time (place i takes the key at
    // order[i]); a place filled is marked by order[place] = place.
    for (uint32_t i = 0; i < count; ++i) {
      if (order[i] == i) continue;
      const RegistryRows::Key key = keys[i];
      const int64_t row = rows[i];
      uint32_t to = i;
      while (order[to] != i) {
        const uint32_t from = order[to];
        keys[to] = keys[from];
        rows[to] = rows[from];
        order[to] = to;
        to = from;
      }
      keys[to] = key;
      rows[to] = row;
      order[to] = to;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const int64_t row = rows[i];
      if (row > 0 && static_cast<uint64_t>(row) < w->byRow.size()) w->byRow[static_cast<size_t>(row)] = first + i;
      else w->sparse.emplace(row, first + i);
    }
    runs.push_back({parent, {first, count}});
  };
  {
    int64_t parent = 0, seq = 0;
    bool any = false, ordered = true;
    auto first = static_cast<uint32_t>(parts.keys.size());
    const KeySink take = [&](int64_t owner, int64_t place, int64_t row, std::string_view name) {
      if (any && owner != parent) {
        if (owner < parent) ordered = false;
        placeRun(parent, first);
        first = static_cast<uint32_t>(parts.keys.size());
      } else if (any && place < seq) {
        ordered = false;
      }
      parent = owner;
      seq = place;
      any = true;
      parts.keys.push_back({parts.text.size(), static_cast<uint32_t>(name.size()), 0, 0, 0, 0});
      w->rows.push_back(row);
      parts.text.append(name);
    };
    // The store hands every key to `take` in one statement, in the order of the index of
    // places, rather than a step and three reads of a column for each; keys that come out
    // of that order (nothing promises it) are read again a step at a time, ordered.
    q_->keySink = &take;
    {
      db::Use q(q_->wholeKeysTaken);
      q->Step();
    }
    q_->keySink = nullptr;
    if (!ordered) {
      parts.keys.resize(2);
      parts.text.clear();
      w->rows.resize(2);
      w->listed.resize(2);
      std::fill(w->byRow.begin(), w->byRow.end(), kNone);
      w->sparse.clear();
      runs.clear();
      any = false;
      first = static_cast<uint32_t>(parts.keys.size());
      db::Use q(q_->wholeKeys);
      while (q->Step()) take(q->Int(0), q->Int(1), q->Int(2), q->Blob(3));
    }
    if (any) placeRun(parent, first);
  }
  for (const auto& [owner, span] : runs) {
    const uint32_t at = w->At(owner);
    if (at == kNone) continue;
    parts.keys[at].subkeys = span.first;
    parts.keys[at].subkeyCount = span.second;
  }
  {
    parts.values.clear();
    ReserveLarge(parts.values, valueCount);
    // A key's values come by folded name; its list's order is by place, a tie by folded
    // name as the store's index of places has it.
    std::vector<int64_t> seqs;
    std::vector<uint32_t> place;
    std::vector<RegistryRows::Value> run;
    int64_t key = 0;
    bool any = false;
    uint32_t first = 0;
    auto close = [&] {
      const auto count = static_cast<uint32_t>(parts.values.size()) - first;
      if (count <= 8) {
        // Most keys have a few values: put in place as they are.
        for (uint32_t i = 1; i < count; ++i)
          for (uint32_t j = i; j > 0 && seqs[j] < seqs[j - 1]; --j) {
            std::swap(seqs[j], seqs[j - 1]);
            std::swap(parts.values[first + j], parts.values[first + j - 1]);
          }
      } else if (!std::is_sorted(seqs.begin(), seqs.end())) {
        place.resize(count);
        for (uint32_t i = 0; i < count; ++i) place[i] = i;
        std::stable_sort(place.begin(), place.end(), [&](uint32_t a, uint32_t b) { return seqs[a] < seqs[b]; });
        run.assign(parts.values.begin() + first, parts.values.end());
        for (uint32_t i = 0; i < count; ++i) parts.values[first + i] = run[place[i]];
      }
      seqs.clear();
      const uint32_t at = w->At(key);
      if (at == kNone) return;
      parts.keys[at].values = first;
      parts.keys[at].valueCount = count;
    };
    // False when the rows come out of their keys' order, which the runs need.
    bool ordered = true;
    const ValueSink take = [&](int64_t owner, int64_t seq, std::string_view name, int32_t type,
                               std::string_view data) {
      if (!any || owner != key) {
        if (any && owner < key) ordered = false;
        if (any) close();
        key = owner;
        first = static_cast<uint32_t>(parts.values.size());
        any = true;
      }
      seqs.push_back(seq);
      RegistryRows::Value& v = parts.values.emplace_back();
      v.name = parts.text.size();
      v.nameSize = static_cast<uint32_t>(name.size());
      parts.text.append(name);
      v.type = type;
      v.data = parts.text.size();
      v.dataSize = data.size();
      parts.text.append(data);
    };
    // The store hands every row to `take` in one statement, rather than a statement's
    // step and five reads of a column for each.
    const size_t textBefore = parts.text.size();
    q_->valueSink = &take;
    {
      db::Use q(q_->wholeValuesTaken);
      q->Step();
    }
    q_->valueSink = nullptr;
    if (!ordered) {
      parts.values.clear();
      parts.text.resize(textBefore);
      seqs.clear();
      any = false;
      for (RegistryRows::Key& k : parts.keys) k.values = k.valueCount = 0;
      db::Use q(q_->wholeValues);
      while (q->Step()) take(q->Int(0), q->Int(1), q->Blob(2), static_cast<int32_t>(q->Int(3)), q->Blob(4));
    }
    if (any) close();
  }
  w->version = db_->CurrentVersion();
  w->epoch = db_->Epoch();
  w->stamp = stamp_;
  w->valid = true;
}

const Registry::WholeStore* Registry::CurrentWhole(bool read) const {
  if (!db_->InTransaction() || db_->Writing()) return nullptr;
  if (const WholeStore* w = WholeForLookups()) return w;
  if (!read) return nullptr;
  if (!whole_) whole_ = std::make_unique<WholeStore>();
  ReadWhole(whole_.get());
  return whole_.get();
}

const Registry::WholeStore* Registry::WholeForLookups() const {
  WholeStore* w = whole_.get();
  if (!w || !w->valid || w->stamp != stamp_ || !db_->InTransaction() || db_->Writing()) return nullptr;
  const uint64_t epoch = db_->Epoch();
  if (w->epoch == epoch) return w;
  // Checked against the store once in each read.
  if (w->checkedAt == epoch) return nullptr;
  w->checkedAt = epoch;
  if (!(db_->CurrentVersion() == w->version)) return nullptr;
  w->epoch = epoch;
  return w;
}

Registry::StoreIndex* Registry::CurrentIndex() const {
  if (!db_->InTransaction()) return nullptr;
  if (!index_) index_ = std::make_unique<StoreIndex>();
  StoreIndex& index = *index_;
  if (index.epoch != db_->Epoch()) {
    index.epoch = db_->Epoch();
    index.built = false;
    index.lookups = index.threshold = 0;
    index.changed.clear();
  }
  return &index;
}

void Registry::CountLookup(uint64_t count) const {
  StoreIndex* index = CurrentIndex();
  if (!index || index->built) return;
  // Reading the whole store costs about what looking up a sixteenth of its keys one by
  // one does.
  constexpr uint64_t kFirstMeasure = 64, kShare = 16;
  if ((index->lookups += count) < std::max(index->threshold, kFirstMeasure)) return;
  if (index->threshold == 0) {
    db::Use q(q_->lastKey);
    index->threshold = std::max<uint64_t>(kFirstMeasure, q->Step() ? static_cast<uint64_t>(q->Int(0)) / kShare : 0);
    if (index->lookups < index->threshold) return;
  }
  index->changed.clear();
  index->text.clear();
  index->keys.clear();
  index->values.clear();
  size_t keys = 0, values = 0;
  WholeStoreCounts(&keys, &values);
  index->keys.reserve(keys);
  index->values.reserve(values);
  {
    db::Use q(q_->allKeys);
    while (q->Step()) {
      const std::string_view name = q->Blob(3);
      index->keys.push_back({q->Int(0), q->Int(2), index->text.size(), 0, 0, static_cast<uint32_t>(name.size())});
      index->text.append(name);
    }
  }
  {
    db::Use q(q_->allValues);
    while (q->Step()) {
      const std::string_view name = q->Blob(2), data = q->Blob(4);
      const size_t at = index->text.size();
      index->values.push_back({q->Int(0), q->Int(3), at, at + name.size(), data.size(), static_cast<uint32_t>(name.size())});
      index->text.append(name);
      index->text.append(data);
    }
  }
  index->keyNames.Reset(index->keys.size());
  for (size_t i = 0; i < index->keys.size(); ++i)
    index->keyNames.Add(static_cast<uint32_t>(i), index->Name(index->keys[i]), index->keys[i].owner);
  index->valueNames.Reset(index->values.size());
  for (size_t i = 0; i < index->values.size(); ++i)
    index->valueNames.Add(static_cast<uint32_t>(i), index->Name(index->values[i]), index->values[i].owner);
  index->built = true;
}

void Registry::WholeStoreCounts(size_t* keys, size_t* values) const {
  db::Use k(q_->countKeys);
  *keys = k->Step() ? static_cast<size_t>(k->Int(0)) : 0;
  db::Use v(q_->countValues);
  *values = v->Step() ? static_cast<size_t>(v->Int(0)) : 0;
}

void Registry::ExpectLookups(uint64_t count) const {
  // Counted as done: the lookups themselves then go on counting, so that a change that
  // said too little still gets the index.
  if (db_->InTransaction()) CountLookup(count);
}

bool Registry::StoredAs(int64_t key, std::string_view name, int32_t type, std::string_view data) const {
  const StoreIndex* index = CurrentIndex();
  bool known = false;
  const StoreIndex::Row* v = index ? index->Find(index->values, index->valueNames, key, name, &known) : nullptr;
  return v && v->id == type && std::string_view(index->text).substr(v->data, v->dataSize) == data;
}

void Registry::MergedFromWhole(const WholeStore& w, int64_t system, int64_t user, bool values, List* out) const {
  out->Clear();
  auto& items = out->items;
  const RegistryRows::Parts& whole = *w.parts;
  if (!values) {
    const uint32_t s = system == 0 ? WholeStore::kNone : w.At(system);
    const uint32_t u = user == 0 ? WholeStore::kNone : w.At(user);
    if ((s == WholeStore::kNone) != (u == WholeStore::kNone)) {
      // One layer's subkeys: the store's keys serve as they are, in the list's order.
      const RegistryRows::Key& k = whole.keys[u != WholeStore::kNone ? u : s];
      const auto listed = std::span(w.listed).subspan(k.subkeys, k.subkeyCount);
      out->store = w.parts;
      out->storeUser = u != WholeStore::kNone;
      out->storeAt.assign(listed.begin(), listed.end());
      out->storeRows.resize(listed.size());
      for (size_t j = 0; j < listed.size(); ++j) out->storeRows[j] = w.rows[listed[j]];
      out->longestName = out->longestData = 0;
      for (size_t i = k.subkeys; i < k.subkeys + k.subkeyCount; ++i)
        out->longestName = std::max<size_t>(out->longestName, whole.keys[i].nameSize);
      return;
    }
  }
  auto read = [&](int64_t key, int64_t Item::*layer) {
    const uint32_t at = key == 0 ? WholeStore::kNone : w.At(key);
    if (at == WholeStore::kNone) return;
    const RegistryRows::Key& k = whole.keys[at];
    if (values) {
      // A key's values are in their list's order already.
      ReserveLarge(items, items.size() + k.valueCount);
      size_t bytes = 0;
      for (size_t i = k.values; i < k.values + k.valueCount; ++i) bytes += whole.values[i].nameSize + whole.values[i].dataSize;
      ReserveLarge(out->text, out->text.size() + bytes);
      for (size_t i = k.values; i < k.values + k.valueCount; ++i) {
        const RegistryRows::Value& v = whole.values[i];
        Item& item = items.emplace_back();
        item.name = out->text.size();
        item.nameSize = v.nameSize;
        out->text.append(w.Text().substr(v.name, v.nameSize));
        item.type = v.type;
        item.data = out->text.size();
        item.dataSize = v.dataSize;
        out->text.append(w.Text().substr(v.data, v.dataSize));
      }
      return;
    }
    // The subkeys, sorted by name in the whole store, in their list's order.
    const auto listed = std::span(w.listed).subspan(k.subkeys, k.subkeyCount);
    ReserveLarge(items, items.size() + listed.size());
    size_t bytes = 0;
    for (size_t i = k.subkeys; i < k.subkeys + k.subkeyCount; ++i) bytes += whole.keys[i].nameSize;
    ReserveLarge(out->text, out->text.size() + bytes);
    constexpr size_t kAhead = 8;
    for (size_t j = 0; j < listed.size(); ++j) {
      // The names lie in sorted order, the list goes in its own: what is read a few items
      // on is asked for now, so that the reads overlap rather than wait in turn.
      if (j + kAhead < listed.size()) __builtin_prefetch(&whole.keys[listed[j + kAhead]]);
      if (j + kAhead / 2 < listed.size()) __builtin_prefetch(w.Text().data() + whole.keys[listed[j + kAhead / 2]].name);
      const uint32_t i = listed[j];
      const std::string_view name = w.Name(i);
      Item& item = items.emplace_back();
      item.name = out->text.size();
      item.nameSize = static_cast<uint32_t>(name.size());
      out->text.append(name);
      item.*layer = w.rows[i];
      item.subkeys = whole.keys[i].subkeyCount;
    }
  };
  read(user, &Item::user);
  const size_t own = items.size();
  read(system, &Item::system);
  MergeLayers(own, values, out);
}


void Registry::SnapshotFromWhole(const WholeStore& w, int64_t system, int64_t user, RegistryRows* out) const {
  constexpr uint32_t kNone = WholeStore::kNone;
  out->texts = w.parts;
  // A key of one layer is a subtree of the whole store as it is.
  if (system == 0 || user == 0) {
    out->rows = w.parts;
    out->top = w.At(system ? system : user);
    return;
  }
  // Both layers: their lists merged, taking names and data from the whole store's text.
  std::shared_ptr<RegistryRows::Parts> own = OwnParts(out);
  RegistryRows::Parts& parts = *own;
  const RegistryRows::Parts& whole = *w.parts;
  // Where each key is in the whole store, in each layer.
  struct Pair {
    uint32_t system, user;
  };
  std::vector<Pair> at;
  auto add = [&](uint32_t s, uint32_t u) {
    const RegistryRows::Key& named = whole.keys[s != kNone ? s : u];
    RegistryRows::Key& key = parts.keys.emplace_back();
    key.name = named.name;
    key.nameSize = named.nameSize;
    at.push_back({s, u});
  };
  add(w.At(system), w.At(user));
  NameIndex byName;
  std::vector<bool> shown;
  auto name = [&](size_t v) { return w.Text().substr(whole.values[v].name, whole.values[v].nameSize); };
  for (size_t i = 0; i < parts.keys.size(); ++i) {
    const Pair p = at[i];
    const RegistryRows::Key* s = p.system != kNone ? &whole.keys[p.system] : nullptr;
    const RegistryRows::Key* u = p.user != kNone ? &whole.keys[p.user] : nullptr;
    // The values: the system's, with the user's data where the user holds the name, then
    // what only the user holds.
    parts.keys[i].values = parts.values.size();
    if (!s || !u || s->valueCount == 0 || u->valueCount == 0) {
      for (const RegistryRows::Key* k : {s, u})
        if (k) parts.values.insert(parts.values.end(), whole.values.begin() + static_cast<std::ptrdiff_t>(k->values),
                                   whole.values.begin() + static_cast<std::ptrdiff_t>(k->values + k->valueCount));
    } else {
      byName.Reset(u->valueCount);
      for (uint32_t j = 0; j < u->valueCount; ++j) byName.Add(j, name(u->values + j));
      shown.assign(u->valueCount, false);
      for (size_t v = s->values; v < s->values + s->valueCount; ++v) {
        RegistryRows::Value value = whole.values[v];
        const int64_t j = byName.Find(name(v), 0, [&](uint32_t k) { return reg::SameName(name(u->values + k), name(v)); });
        if (j >= 0) {
          const RegistryRows::Value& theirs = whole.values[u->values + static_cast<size_t>(j)];
          value.type = theirs.type;
          value.data = theirs.data;
          value.dataSize = theirs.dataSize;
          shown[static_cast<size_t>(j)] = true;
        }
        parts.values.push_back(value);
      }
      for (uint32_t j = 0; j < u->valueCount; ++j)
        if (!shown[j]) parts.values.push_back(whole.values[u->values + j]);
    }
    parts.keys[i].valueCount = static_cast<uint32_t>(parts.values.size() - parts.keys[i].values);
    // The subkeys: both layers' sorted lists merged, a name both hold once, as the system
    // spells it.
    parts.keys[i].subkeys = parts.keys.size();
    size_t a = s ? s->subkeys : 0, b = u ? u->subkeys : 0;
    const size_t aEnd = s ? a + s->subkeyCount : 0, bEnd = u ? b + u->subkeyCount : 0;
    while (a < aEnd || b < bEnd) {
      const int c = a == aEnd   ? 1
                    : b == bEnd ? -1
                                : reg::FoldedCompare(w.Name(static_cast<uint32_t>(a)), w.Name(static_cast<uint32_t>(b)));
      if (c < 0) add(static_cast<uint32_t>(a++), kNone);
      else if (c > 0) add(kNone, static_cast<uint32_t>(b++));
      else add(static_cast<uint32_t>(a++), static_cast<uint32_t>(b++));
    }
    parts.keys[i].subkeyCount = static_cast<uint32_t>(parts.keys.size() - parts.keys[i].subkeys);
  }
  out->rows = std::move(own);
  out->top = 0;
}
}  // namespace sim
