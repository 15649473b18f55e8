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

void Registry::ReadWhole(SortedRows* w) const {
  size_t keys = 0, values = 0;
  int64_t bytes = 0;
  {
    db::Use q(q_->wholeCounts);
    if (q->Step()) {
      keys = static_cast<size_t>(q->Int(0));
      values = static_cast<size_t>(q->Int(2));
      bytes = q->Int(3);
    }
  }
  // Every name and datum is in the store's pages, so their size bounds the text.
  RowsBuilder rows(w, kSystemRoot, kUserRoot, keys, values, static_cast<size_t>(std::max<int64_t>(bytes, 0)));
  // One scan of the index of places hands over every key with its name, each parent's
  // subkeys together in their list's order, rather than a step and three reads of a
  // column for each; keys that come out of that order (nothing promises it) are read
  // again a step at a time, ordered.
  const KeySink takeKey = [&](int64_t parent, int64_t seq, int64_t row, std::string_view name) {
    rows.Key(parent, seq, row, name);
  };
  q_->keySink = &takeKey;
  {
    db::Use q(q_->wholeKeysTaken);
    q->Step();
  }
  q_->keySink = nullptr;
  if (!rows.EndKeys()) {
    rows.RestartKeys();
    db::Use q(q_->wholeKeys);
    while (q->Step()) rows.Key(q->Int(0), q->Int(1), q->Int(2), q->Blob(3));
    rows.EndKeys();
  }
  // One scan of the values the same way.
  const ValueSink takeValue = [&](int64_t key, int64_t seq, std::string_view name, int32_t type,
                                  std::string_view data) { rows.Value(key, seq, name, type, data); };
  q_->valueSink = &takeValue;
  {
    db::Use q(q_->wholeValuesTaken);
    q->Step();
  }
  q_->valueSink = nullptr;
  if (!rows.EndValues()) {
    rows.RestartValues();
    db::Use q(q_->wholeValues);
    while (q->Step()) rows.Value(q->Int(0), q->Int(1), q->Blob(2), static_cast<int32_t>(q->Int(3)), q->Blob(4));
    rows.EndValues();
  }
  w->version = db_->CurrentVersion();
  w->epoch = db_->Epoch();
  w->stamp = stamp_;
  w->valid = true;
}

const Registry::SortedRows* Registry::CurrentWhole(bool read) const {
  if (!db_->InTransaction() || db_->Writing()) return nullptr;
  if (const SortedRows* w = WholeForLookups()) return w;
  if (!read) return nullptr;
  if (!whole_) whole_ = std::make_unique<SortedRows>();
  ReadWhole(whole_.get());
  return whole_.get();
}

const Registry::SortedRows* Registry::WholeForLookups() const { return Current(whole_.get()) ? whole_.get() : nullptr; }

bool Registry::Current(SortedRows* w) const {
  if (!w || !w->valid || w->stamp != stamp_ || !db_->InTransaction() || db_->Writing()) return false;
  const uint64_t epoch = db_->Epoch();
  if (w->epoch == epoch) return true;
  // Checked against the store once in each read.
  if (w->checkedAt == epoch) return false;
  w->checkedAt = epoch;
  if (!(db_->CurrentVersion() == w->version)) return false;
  w->epoch = epoch;
  return true;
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

void Registry::MergedFromWhole(const SortedRows& w, int64_t system, int64_t user, bool values, List* out) const {
  out->Clear();
  auto& items = out->items;
  const RegistryRows::Parts& whole = *w.parts;
  if (!values) {
    const uint32_t s = system == 0 ? SortedRows::kNone : w.At(system);
    const uint32_t u = user == 0 ? SortedRows::kNone : w.At(user);
    if ((s == SortedRows::kNone) != (u == SortedRows::kNone)) {
      // One layer's subkeys: the store's keys serve as they are, in the list's order.
      const RegistryRows::Key& k = whole.keys[u != SortedRows::kNone ? u : s];
      const auto listed = std::span(w.listed).subspan(k.subkeys, k.subkeyCount);
      out->store = w.parts;
      out->storeUser = u != SortedRows::kNone;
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
    const uint32_t at = key == 0 ? SortedRows::kNone : w.At(key);
    if (at == SortedRows::kNone) return;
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
    }
  };
  read(user, &Item::user);
  const size_t own = items.size();
  read(system, &Item::system);
  MergeLayers(own, values, out);
}

}  // namespace sim
