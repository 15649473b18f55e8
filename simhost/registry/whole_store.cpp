// The whole store, both layers, read at once: where the work is the whole store (a
// search, an export of a root), and, inside a change that looks up many keys (a large
// import), as an index that answers the lookups instead of a statement each.
//
// Cost: the sorted read takes every key in one scan of the index of places and every value
// in one scan of their table, each row handed over by a row function rather than a step
// and a read of each column, placed as sorted_rows.cpp places rows; the text of names and
// data is sized once from the store's pages.  Kept while the store's version and this
// session's changes stay; while it is current it also answers a key's lookups and lists,
// at no cost to the store.
#include "simhost/registry/registry_store.h"

namespace sim {

using reg::kSystemRoot;
using reg::kUserRoot;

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
  // subkeys together in their list's order, and one scan of the values every value.
  TakeRows(rows, false, q_->wholeKeysTaken, q_->wholeKeys, nullptr);
  TakeRows(rows, true, q_->wholeValuesTaken, q_->wholeValues, nullptr);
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

}  // namespace sim
