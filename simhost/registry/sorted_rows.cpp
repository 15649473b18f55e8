// Sorted rows: what the whole store's read, a subtree's read and a long list's read make
// of the rows the store hands them, and the lists and snapshots taken from them.
//
// Cost: each key and value goes in once, at the end of its arrays, with its name and data
// at the end of one text; each parent's run of subkeys is then sorted in place by folded
// name, O(n log n) for n keys, and each key's values by place.  A list of one layer's
// subkeys, and a sorted snapshot of a key that one layer holds, are the rows themselves;
// other lists and snapshots copy the keys and values they show (not their text), O(k + v).
#include "simhost/registry/registry_store.h"

#include <functional>
#include <span>

namespace sim {

Registry::RowsBuilder::RowsBuilder(SortedRows* out, int64_t top0, int64_t top1, size_t keys, size_t values,
                                   size_t bytes)
    : w_(*out), parts_(*(out->parts && out->parts.use_count() == 1
                             ? out->parts
                             : (out->parts = std::make_shared<RegistryRows::Parts>()))) {
  w_.valid = false;
  // Reserved once where the counts are known, and only what is written is touched.
  parts_.text.clear();
  ReserveLarge(parts_.text, bytes);
  parts_.keys.clear();
  ReserveLarge(parts_.keys, keys + 2);
  parts_.keys.assign(2, RegistryRows::Key{});
  parts_.values.clear();
  ReserveLarge(parts_.values, values);
  w_.rows.clear();
  ReserveLarge(w_.rows, keys + 2);
  w_.rows.assign({top0, top1});
  w_.listed.clear();
  ReserveLarge(w_.listed, keys + 2);
  w_.listed.assign({0, 1});
  w_.byRow.clear();
  w_.sparse.clear();
}

Registry::RowsBuilder::RowsBuilder(SortedRows* keys) : w_(*keys), parts_(*keys->parts) {
  keysText_ = parts_.text.size();
  RestartValues();
}

void Registry::RowsBuilder::Key(int64_t parent, int64_t seq, int64_t row, std::string_view name) {
  if (anyKey_ && parent != parent_) {
    PlaceRun();
    first_ = static_cast<uint32_t>(parts_.keys.size());
  } else if (anyKey_ && seq < seq_) {
    keysInOrder_ = false;
  }
  parent_ = parent;
  seq_ = seq;
  anyKey_ = true;
  parts_.keys.push_back({parts_.text.size(), static_cast<uint32_t>(name.size()), 0, 0, 0, 0});
  w_.rows.push_back(row);
  parts_.text.append(name);
}

void Registry::RowsBuilder::PlaceRun() {
  // The run went in at the end of the keys as it came, in its list's order; it is sorted
  // there by folded name, as the store's index orders one parent's subkeys (which never
  // tie).
  const auto count = static_cast<uint32_t>(parts_.keys.size()) - first_;
  RegistryRows::Key* keys = parts_.keys.data() + first_;
  int64_t* rows = w_.rows.data() + first_;
  order_.resize(count);
  for (uint32_t i = 0; i < count; ++i) order_[i] = i;
  SortByNameWords(
      order_, [&](uint32_t i) { return std::string_view(parts_.text).substr(keys[i].name, keys[i].nameSize); },
      reg::Fold, [&](uint32_t a, uint32_t b) { return rows[a] < rows[b]; });
  // The run's keys in their list's order, by where each goes.
  w_.listed.resize(first_ + count);
  for (uint32_t i = 0; i < count; ++i) w_.listed[first_ + order_[i]] = first_ + i;
  // Moved to their places a cycle of the order at a time (place i takes the key at
  // order[i]); a place filled is marked by order[place] = place.
  for (uint32_t i = 0; i < count; ++i) {
    if (order_[i] == i) continue;
    const RegistryRows::Key key = keys[i];
    const int64_t row = rows[i];
    uint32_t to = i;
    while (order_[to] != i) {
      const uint32_t from = order_[to];
      keys[to] = keys[from];
      rows[to] = rows[from];
      order_[to] = to;
      to = from;
    }
    keys[to] = key;
    rows[to] = row;
    order_[to] = to;
  }
  runs_.push_back({parent_, {first_, count}});
}

bool Registry::RowsBuilder::EndKeys() {
  if (anyKey_) PlaceRun();
  anyKey_ = false;
  // Where each row's key is: rows made together lie close, and are then found by number.
  const size_t count = w_.rows.size();
  int64_t low = INT64_MAX, high = INT64_MIN;
  for (size_t i = 2; i < count; ++i) {
    low = std::min(low, w_.rows[i]);
    high = std::max(high, w_.rows[i]);
  }
  if (count > 2 && static_cast<uint64_t>(high - low) <= 4 * count + 1024) {
    w_.base = low;
    ReserveLarge(w_.byRow, static_cast<size_t>(high - low) + 1);
    w_.byRow.assign(static_cast<size_t>(high - low) + 1, SortedRows::kNone);
    for (size_t i = 2; i < count; ++i) w_.byRow[static_cast<size_t>(w_.rows[i] - low)] = static_cast<uint32_t>(i);
  } else {
    w_.sparse.reserve(count);
    for (size_t i = 2; i < count; ++i) w_.sparse.emplace(w_.rows[i], static_cast<uint32_t>(i));
  }
  // A parent's own place may come after its subkeys: their runs are placed now.
  for (const auto& [parent, span] : runs_) {
    const uint32_t at = w_.At(parent);
    if (at == SortedRows::kNone) continue;
    RegistryRows::Key& key = parts_.keys[at];
    if (key.subkeyCount != 0) keysInOrder_ = false;  // its subkeys came apart
    key.subkeys = span.first;
    key.subkeyCount = span.second;
  }
  keysText_ = parts_.text.size();
  return keysInOrder_;
}

void Registry::RowsBuilder::RestartKeys() {
  parts_.keys.resize(2);
  parts_.keys[0] = parts_.keys[1] = RegistryRows::Key{};
  parts_.text.clear();
  w_.rows.resize(2);
  w_.listed.resize(2);
  w_.byRow.clear();
  w_.sparse.clear();
  runs_.clear();
  anyKey_ = false;
  keysInOrder_ = true;
  first_ = 2;
}

void Registry::RowsBuilder::Value(int64_t key, int64_t seq, std::string_view name, int32_t type,
                                  std::string_view data) {
  if (!anyValue_ || key != key_) {
    if (anyValue_ && key < key_) valuesInOrder_ = false;
    if (anyValue_) CloseValues();
    key_ = key;
    firstValue_ = static_cast<uint32_t>(parts_.values.size());
    anyValue_ = true;
  }
  seqs_.push_back(seq);
  RegistryRows::Value& v = parts_.values.emplace_back();
  v.name = parts_.text.size();
  v.nameSize = static_cast<uint32_t>(name.size());
  parts_.text.append(name);
  v.type = type;
  v.data = parts_.text.size();
  v.dataSize = data.size();
  parts_.text.append(data);
}

void Registry::RowsBuilder::CloseValues() {
  // A key's values come by folded name; its list's order is by place.
  const auto count = static_cast<uint32_t>(parts_.values.size()) - firstValue_;
  if (count <= 8) {
    // Most keys have a few values: put in place as they are.
    for (uint32_t i = 1; i < count; ++i)
      for (uint32_t j = i; j > 0 && seqs_[j] < seqs_[j - 1]; --j) {
        std::swap(seqs_[j], seqs_[j - 1]);
        std::swap(parts_.values[firstValue_ + j], parts_.values[firstValue_ + j - 1]);
      }
  } else if (!std::is_sorted(seqs_.begin(), seqs_.end())) {
    place_.resize(count);
    for (uint32_t i = 0; i < count; ++i) place_[i] = i;
    std::stable_sort(place_.begin(), place_.end(), [&](uint32_t a, uint32_t b) { return seqs_[a] < seqs_[b]; });
    run_.assign(parts_.values.begin() + firstValue_, parts_.values.end());
    for (uint32_t i = 0; i < count; ++i) parts_.values[firstValue_ + i] = run_[place_[i]];
  }
  seqs_.clear();
  const uint32_t at = w_.At(key_);
  if (at == SortedRows::kNone) return;
  parts_.keys[at].values = firstValue_;
  parts_.keys[at].valueCount = count;
}

bool Registry::RowsBuilder::EndValues() {
  if (anyValue_) CloseValues();
  anyValue_ = false;
  return valuesInOrder_;
}

void Registry::RowsBuilder::RestartValues() {
  parts_.values.clear();
  parts_.text.resize(keysText_);
  seqs_.clear();
  for (RegistryRows::Key& k : parts_.keys) k.values = k.valueCount = 0;
  anyValue_ = false;
  valuesInOrder_ = true;
}

void Registry::TakeRows(RowsBuilder& rows, bool values, db::Statement& handed, db::Statement& ordered,
                        const Ranges& ranges, const std::function<void(int64_t)>& taken) const {
  auto pass = [&](bool inOrder) {
    auto read = [&](bool bound, int64_t first, int64_t last) {
      db::Use q(inOrder ? ordered : handed);
      if (bound) q->Bind(1, first).Bind(2, last);
      if (!inOrder) {
        q->Step();
        return;
      }
      while (q->Step()) {
        if (values) {
          rows.Value(q->Int(0), q->Int(1), q->Blob(2), static_cast<int32_t>(q->Int(3)), q->Blob(4));
          continue;
        }
        rows.Key(q->Int(0), q->Int(1), q->Int(2), q->Blob(3));
        if (taken) taken(q->Int(2));
      }
    };
    if (ranges) ranges([&](int64_t first, int64_t last) { read(true, first, last); });
    else read(false, 0, 0);
  };
  const reg::KeySink takeKey = [&](int64_t parent, int64_t seq, int64_t row, std::string_view name) {
    rows.Key(parent, seq, row, name);
    if (taken) taken(row);
  };
  const reg::ValueSink takeValue = [&](int64_t key, int64_t seq, std::string_view name, int32_t type,
                                       std::string_view data) { rows.Value(key, seq, name, type, data); };
  if (values) q_->valueSink = &takeValue;
  else q_->keySink = &takeKey;
  pass(false);
  q_->valueSink = nullptr;
  q_->keySink = nullptr;
  if (!(values ? rows.EndValues() : rows.EndKeys())) {
    if (values) rows.RestartValues();
    else rows.RestartKeys();
    pass(true);
    if (values) rows.EndValues();
    else rows.EndKeys();
  }
}

void Registry::SnapshotFromRows(const SortedRows& w, int64_t system, int64_t user, bool sorted,
                                RegistryRows* out) const {
  constexpr uint32_t kNone = SortedRows::kNone;
  const uint32_t s = w.At(system), u = w.At(user);
  // A key of one layer, sorted, is a subtree of the rows as they are.
  if ((s == kNone || u == kNone) && sorted) {
    out->rows = out->texts = w.parts;
    out->top = s != kNone ? s : u;
    return;
  }
  // Otherwise the keys and values shown are copied; their names and data stay where the
  // rows' text holds them.
  std::shared_ptr<RegistryRows::Parts> own = OwnParts(out);
  out->texts = w.parts;
  RegistryRows::Parts& parts = *own;
  const RegistryRows::Parts& rows = *w.parts;
  // Where each key is in the rows, in each layer.
  struct Pair {
    uint32_t system, user;
  };
  std::vector<Pair> at;
  auto add = [&](uint32_t s, uint32_t u) {
    const RegistryRows::Key& named = rows.keys[s != kNone ? s : u];
    RegistryRows::Key& key = parts.keys.emplace_back();
    key.name = named.name;
    key.nameSize = named.nameSize;
    at.push_back({s, u});
  };
  add(s, u);
  NameIndex byName;
  std::vector<bool> shown;
  auto name = [&](size_t v) { return w.Text().substr(rows.values[v].name, rows.values[v].nameSize); };
  for (size_t i = 0; i < parts.keys.size(); ++i) {
    const Pair p = at[i];
    const RegistryRows::Key* sk = p.system != kNone ? &rows.keys[p.system] : nullptr;
    const RegistryRows::Key* uk = p.user != kNone ? &rows.keys[p.user] : nullptr;
    // The values: the system's, with the user's data where the user holds the name, then
    // what only the user holds.
    parts.keys[i].values = parts.values.size();
    if (!sk || !uk || sk->valueCount == 0 || uk->valueCount == 0) {
      for (const RegistryRows::Key* k : {sk, uk})
        if (k) parts.values.insert(parts.values.end(), rows.values.begin() + static_cast<std::ptrdiff_t>(k->values),
                                   rows.values.begin() + static_cast<std::ptrdiff_t>(k->values + k->valueCount));
    } else {
      byName.Reset(uk->valueCount);
      for (uint32_t j = 0; j < uk->valueCount; ++j) byName.Add(j, name(uk->values + j));
      shown.assign(uk->valueCount, false);
      for (size_t v = sk->values; v < sk->values + sk->valueCount; ++v) {
        RegistryRows::Value value = rows.values[v];
        const int64_t j =
            byName.Find(name(v), 0, [&](uint32_t k) { return reg::SameName(name(uk->values + k), name(v)); });
        if (j >= 0) {
          const RegistryRows::Value& theirs = rows.values[uk->values + static_cast<size_t>(j)];
          value.type = theirs.type;
          value.data = theirs.data;
          value.dataSize = theirs.dataSize;
          shown[static_cast<size_t>(j)] = true;
        }
        parts.values.push_back(value);
      }
      for (uint32_t j = 0; j < uk->valueCount; ++j)
        if (!shown[j]) parts.values.push_back(rows.values[uk->values + j]);
    }
    parts.keys[i].valueCount = static_cast<uint32_t>(parts.values.size() - parts.keys[i].values);
    // The subkeys, a name both layers hold once, as the system spells it.
    parts.keys[i].subkeys = parts.keys.size();
    const size_t a0 = sk ? sk->subkeys : 0, aEnd = sk ? a0 + sk->subkeyCount : 0;
    const size_t b0 = uk ? uk->subkeys : 0, bEnd = uk ? b0 + uk->subkeyCount : 0;
    if (sorted) {
      // Both layers' sorted lists merged.
      size_t a = a0, b = b0;
      while (a < aEnd || b < bEnd) {
        const int c = a == aEnd   ? 1
                      : b == bEnd ? -1
                                  : reg::FoldedCompare(w.Name(static_cast<uint32_t>(a)), w.Name(static_cast<uint32_t>(b)));
        if (c < 0) add(static_cast<uint32_t>(a++), kNone);
        else if (c > 0) add(kNone, static_cast<uint32_t>(b++));
        else add(static_cast<uint32_t>(a++), static_cast<uint32_t>(b++));
      }
    } else {
      // The lists' order: the system's, then what only the user holds.
      for (size_t a = a0; a < aEnd; ++a) {
        const uint32_t from = w.listed[a];
        add(from, uk ? w.Subkey(p.user, w.Name(from)) : kNone);
      }
      for (size_t b = b0; b < bEnd; ++b) {
        const uint32_t from = w.listed[b];
        if (!sk || w.Subkey(p.system, w.Name(from)) == kNone) add(kNone, from);
      }
    }
    parts.keys[i].subkeyCount = static_cast<uint32_t>(parts.keys.size() - parts.keys[i].subkeys);
  }
  out->rows = std::move(own);
  out->top = 0;
}

void Registry::ListFromRows(const SortedRows& w, int64_t system, int64_t user, bool values, List* out) const {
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

}  // namespace sim
