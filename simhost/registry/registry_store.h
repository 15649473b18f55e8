// The registry's store as the registry's files share it: the statements each way of
// reading runs, the rows that a subtree's read and the whole store's read keep, and what
// they have in common.  Private to simhost/registry.
#pragma once
#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "simhost/core/large_pages.h"
#include "simhost/core/name_index.h"
#include "simhost/core/name_sort.h"
#include "simhost/registry/registry.h"
#include "simhost/store/sqlite.h"

namespace sim {

namespace reg {

// Keys are rows below their parent's row; the two roots have no row, and their keys
// name them by these numbers as parent.  `seq` keeps the order in which a list got its
// items; `fold` is the name in upper case, which lookups use.
constexpr int64_t kSystemRoot = -1, kUserRoot = -2;

inline int64_t RootOf(RegistryView layer) { return layer == RegistryView::System ? kSystemRoot : kUserRoot; }

inline Status StoreStatus(db::Outcome outcome) {
  switch (outcome) {
    case db::Outcome::Ok: return 0;
    case db::Outcome::Busy: return StatusRegistryBusy;
    case db::Outcome::Failed: break;
  }
  return StatusFailed;
}

// What a pass over the values hands each row to: key, place, name, type, data.
using ValueSink = std::function<void(int64_t, int64_t, std::string_view, int32_t, std::string_view)>;
// What a pass over the keys hands each row to: parent, place, row, name.
using KeySink = std::function<void(int64_t, int64_t, int64_t, std::string_view)>;

// A blob (or text) a row function is called with.
inline std::string_view BlobOf(sqlite3_value* v) {
  const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
  return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

// Sorts `order` by the names `nameOf` gives, in NameLess's order: without regard to case,
// then by the bytes.
template <class NameOf>
void SortByName(std::vector<uint32_t>& order, const NameOf& nameOf) {
  SortByNameWords(order, nameOf, reg::Fold, [&](uint32_t a, uint32_t b) { return nameOf(a) < nameOf(b); });
}

}  // namespace reg

// The store's statements, prepared once for each store, by the reads they serve.
struct Registry::Statements {
  explicit Statements(db::Database& d);

  // The test the store's row function applies while a pass runs.
  const Registry::RowTest* rowTest = nullptr;
  // Where the store's row functions put each row while a pass runs.
  const reg::ValueSink* valueSink = nullptr;
  const reg::KeySink* keySink = nullptr;
  // A key's own reads: a lookup by name, its lists, a value, its count of subkeys.
  db::Statement findKey, listKeys, keptCount, countSubkeys, sharedSubkeys, parentOf, findValue, listValues, countKeyValues;
  // Changes.
  db::Statement addKey, countChange, respellKey, moveKey, hasSubkeys, removeValues, removeKeys, depth, putValue, deleteValue, respellValue, moveValue;
  // A subtree, level by level.
  db::Statement subtreeLevel, keyValues, valueRunTaken;
  // The whole store: its sorted read, a search's pass, and a change's index.
  db::Statement wholeCounts, wholeKeys, wholeValues, wholeKeysTaken, wholeValuesTaken, anyKeyPasses, anyValuePasses, lastKey, countKeys, countValues, allKeys, allValues;
};

// Rows of a subtree, each with its owner (a key's parent, a value's key) and its place in
// the owner's list.
struct Registry::LayerRows {
  struct Row {
    int64_t owner = 0, seq = 0;
    Item item;
  };
  // Where each owner's rows are: by the owner's row number where the owners lie close
  // together (the values of a store's keys mostly do), else through a table.
  class Ranges {
   public:
    using Range = std::pair<uint32_t, uint32_t>;
    void Clear() {
      dense_.clear();
      sparse_.clear();
    }
    // False when an owner's rows are not together.
    bool Build(const std::vector<Row>& rows) {
      Clear();
      if (rows.empty()) return true;
      int64_t low = rows[0].owner, high = low;
      size_t groups = 0;
      for (size_t i = 0; i < rows.size(); ++i) {
        low = std::min(low, rows[i].owner);
        high = std::max(high, rows[i].owner);
        if (i == 0 || rows[i].owner != rows[i - 1].owner) ++groups;
      }
      const bool dense = static_cast<uint64_t>(high - low) < 4 * groups + 1024;
      base_ = low;
      if (dense) dense_.assign(static_cast<size_t>(high - low) + 1, Range(0, 0));
      else sparse_.reserve(groups);
      for (size_t start = 0, end = 0; start < rows.size(); start = end) {
        for (end = start + 1; end < rows.size() && rows[end].owner == rows[start].owner;) ++end;
        const Range range(static_cast<uint32_t>(start), static_cast<uint32_t>(end));
        if (dense) {
          Range& slot = dense_[static_cast<size_t>(rows[start].owner - base_)];
          if (slot.second != 0) return false;
          slot = range;
        } else if (!sparse_.emplace(rows[start].owner, range).second) {
          return false;
        }
      }
      return true;
    }
    // Empty when the owner has no rows.
    Range Find(int64_t owner) const {
      if (!dense_.empty()) {
        const uint64_t at = static_cast<uint64_t>(owner - base_);
        return owner >= base_ && at < dense_.size() ? dense_[at] : Range(0, 0);
      }
      const auto it = sparse_.find(owner);
      return it == sparse_.end() ? Range(0, 0) : it->second;
    }

   private:
    int64_t base_ = 0;
    std::vector<Range> dense_;
    std::unordered_map<int64_t, Range> sparse_;
  };

  std::string text;
  std::vector<Row> keys, values;
  Ranges subkeysOf, valuesOf;

  void Clear();

  // The rows come grouped by owner as the statements walk the tree; sorted here only
  // when they do not.
  static void Group(std::vector<Row>& rows, Ranges& ranges) {
    auto bySeq = [](const Row& a, const Row& b) { return a.seq < b.seq; };
    if (!ranges.Build(rows)) {
      std::stable_sort(rows.begin(), rows.end(),
                       [](const Row& a, const Row& b) { return a.owner != b.owner ? a.owner < b.owner : a.seq < b.seq; });
      ranges.Build(rows);
    }
    for (size_t start = 0, end = 0; start < rows.size(); start = end) {
      for (end = start + 1; end < rows.size() && rows[end].owner == rows[start].owner;) ++end;
      auto first = rows.begin() + static_cast<std::ptrdiff_t>(start), last = rows.begin() + static_cast<std::ptrdiff_t>(end);
      if (!std::is_sorted(first, last, bySeq)) std::sort(first, last, bySeq);
    }
  }
  // Appends an owner's rows to a list, as a layer's read would.
  void AppendTo(int64_t owner, bool values, int64_t Item::*layer, List* out) const {
    if (owner == 0) return;
    const Ranges::Range range = (values ? valuesOf : subkeysOf).Find(owner);
    const std::vector<Row>& rows = values ? this->values : keys;
    for (uint32_t i = range.first; i < range.second; ++i) {
      const Item& from = rows[i].item;
      Item& item = out->items.emplace_back();
      item.name = out->text.size();
      item.nameSize = from.nameSize;
      out->text.append(text, from.name, from.nameSize);
      if (values) {
        item.type = from.type;
        item.data = out->text.size();
        item.dataSize = from.dataSize;
        out->text.append(text, from.data, from.dataSize);
      } else {
        item.*layer = from.user;
      }
    }
  }
};

inline void Registry::LayerRows::Clear() {
  text.clear();
  keys.clear();
  values.clear();
  subkeysOf.Clear();
  valuesOf.Clear();
}

struct Registry::WholeStore {
  static constexpr uint32_t kNone = UINT32_MAX;
  bool valid = false;
  uint64_t epoch = 0;       // the read it was last found current in
  uint64_t checkedAt = 0;   // the read whose version check found it stale
  uint64_t stamp = 0;       // this session's changes when it was read
  db::Database::Version version;
  // keys[0] and keys[1] are the system's root and the user's, then every key, each
  // parent's subkeys together and sorted by folded name.
  std::shared_ptr<RegistryRows::Parts> parts;
  LargeVector<int64_t> rows;  // the row of each key
  // Each parent's subkeys again in their list's order: listed[k.subkeys + i] is where the
  // i-th of the list is.
  LargeVector<uint32_t> listed;
  // Where a row's key is: by the row's number while the rows lie close together (they
  // are numbered as they are made), else through a table.
  LargeVector<uint32_t> byRow;
  std::unordered_map<int64_t, uint32_t> sparse;

  uint32_t At(int64_t row) const {
    if (row == reg::kSystemRoot || row == reg::kUserRoot) return row == reg::kSystemRoot ? 0 : 1;
    if (row > 0 && static_cast<uint64_t>(row) < byRow.size()) return byRow[static_cast<size_t>(row)];
    const auto it = sparse.find(row);
    return it == sparse.end() ? kNone : it->second;
  }
  std::string_view Text() const { return parts->text; }
  std::string_view Name(uint32_t at) const {
    const RegistryRows::Key& k = parts->keys[at];
    return Text().substr(k.name, k.nameSize);
  }
  // The subkey of the key at `at` by that name: its subkeys are sorted by folded name.
  uint32_t Subkey(uint32_t at, std::string_view name) const {
    const RegistryRows::Key& k = parts->keys[at];
    uint32_t low = static_cast<uint32_t>(k.subkeys), high = low + k.subkeyCount;
    while (low < high) {
      const uint32_t mid = low + (high - low) / 2;
      const int c = reg::FoldedCompare(Name(mid), name);
      if (c == 0) return mid;
      if (c < 0) low = mid + 1;
      else high = mid;
    }
    return kNone;
  }
  // The key at `row`, or null.
  const RegistryRows::Key* KeyOfRow(int64_t row) const {
    const uint32_t at = row == 0 ? kNone : At(row);
    return at < parts->keys.size() ? &parts->keys[at] : nullptr;
  }
  const RegistryRows::Value* Value(uint32_t at, std::string_view name) const {
    const RegistryRows::Key& k = parts->keys[at];
    for (size_t i = k.values; i < k.values + k.valueCount; ++i) {
      const RegistryRows::Value& v = parts->values[i];
      if (reg::SameName(Text().substr(v.name, v.nameSize), name)) return &v;
    }
    return nullptr;
  }
};

struct Registry::StoreIndex {
  uint64_t epoch = 0;
  bool built = false;
  uint64_t lookups = 0;    // lookups this epoch that it did not answer
  uint64_t threshold = 0;  // how many of them build the index; 0 until the store is measured
  struct Row {
    int64_t owner = 0;  // a key's parent, a value's key
    int64_t id = 0;     // a key's row; a value's type
    size_t name = 0, data = 0, dataSize = 0;
    uint32_t nameSize = 0;
  };
  std::string text;
  std::vector<Row> keys, values;
  NameIndex keyNames, valueNames;
  std::unordered_set<int64_t> changed;  // keys whose lists this change altered

  std::string_view Name(const Row& r) const { return std::string_view(text).substr(r.name, r.nameSize); }
  // The row of `owner`'s item by that name, or null; `known` is false where the index
  // cannot tell.
  const Row* Find(const std::vector<Row>& rows, const NameIndex& names, int64_t owner, std::string_view name,
                  bool* known) const {
    *known = built && !changed.count(owner);
    if (!*known) return nullptr;
    const int64_t at = names.Find(name, owner, [&](uint32_t i) {
      return rows[i].owner == owner && reg::SameName(Name(rows[i]), name);
    });
    return at < 0 ? nullptr : &rows[static_cast<size_t>(at)];
  }
};

template <class F>
Status Registry::Reading(F&& f) const {
  db::Transaction read(*db_, db::Transaction::Read);
  if (!read.ok()) return reg::StoreStatus(read.Begun());
  Status s = f();
  Status stored = reg::StoreStatus(read.Commit());
  return stored ? stored : s;
}

template <class F>
Status Registry::Changing(F&& f, db::Transaction::Kind kind) {
  db::Transaction change(*db_, kind);
  if (!change.ok()) return reg::StoreStatus(change.Begun());
  if (Status s = f()) return s;  // nothing of it is kept
  Status stored = reg::StoreStatus(change.Commit());
  if (stored) sim_.Record("registry", "change not kept: " + db_->Problem());
  return stored;
}

}  // namespace sim
