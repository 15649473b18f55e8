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

// Calls `run(begin, end)` for each run of numbers one after another among the sorted
// `rows`, [begin, end) in it: keys made together are numbered so, and a run of keys is
// read in one statement.
template <class Run>
void ForEachRun(const std::vector<int64_t>& rows, const Run& run) {
  for (size_t i = 0, end = 0; i < rows.size(); i = end) {
    for (end = i + 1; end < rows.size() && rows[end] == rows[end - 1] + 1;) ++end;
    run(i, end);
  }
}

// The same for `rows` in any order (sorted here): `read(first, last)` for each run.
template <class Read>
void Runs(std::vector<int64_t>& rows, const Read& read) {
  if (!std::is_sorted(rows.begin(), rows.end())) std::sort(rows.begin(), rows.end());
  ForEachRun(rows, [&](size_t begin, size_t end) { read(rows[begin], rows[end - 1]); });
}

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
  db::Statement findKey, listKeys, keptCount, countRun, countSubkeys, sharedSubkeys, findValue,
      anySubkeyInRun, listValues, countKeyValues;
  // Changes.
  db::Statement addKey, respellKey, moveKey, hasSubkeys, removeValues, removeKeys, depth, putValue, deleteValue, respellValue, moveValue;
  // A subtree, level by level: the subkeys and the values of a run of keys, handed over,
  // and again in order.
  db::Statement subkeyRunTaken, valueRunTaken, subkeyRun, valueRun;
  // The whole store: its sorted read, a search's pass, and a change's index.
  db::Statement wholeCounts, wholeKeys, wholeValues, wholeKeysTaken, wholeValuesTaken, anyKeyPasses, anyValuePasses, lastKey, countKeys, countValues, allKeys, allValues;
};

// Keys and values read from the store at once (the whole store, a key's subtree, or the
// keys of a long list), each parent's subkeys together and sorted by folded name, and
// again in their list's order.
struct Registry::SortedRows {
  static constexpr uint32_t kNone = UINT32_MAX;
  bool valid = false;
  uint64_t epoch = 0;       // the read it was last found current in
  uint64_t checkedAt = 0;   // the read whose version check found it stale
  uint64_t stamp = 0;       // this session's changes when it was read
  db::Database::Version version;
  // keys[0] and keys[1] are the keys the read began at (the system's root and the
  // user's, or one key's rows in the two layers), then every key below them.
  std::shared_ptr<RegistryRows::Parts> parts;
  LargeVector<int64_t> rows;  // the row of each key; 0 for a key a layer lacks
  // Each parent's subkeys again in their list's order: listed[k.subkeys + i] is where the
  // i-th of the list is.
  LargeVector<uint32_t> listed;
  // Where a row's key is: by the row's number from `base` while the rows lie close
  // together (they are numbered as they are made), else through a table.
  int64_t base = 0;
  LargeVector<uint32_t> byRow;
  std::unordered_map<int64_t, uint32_t> sparse;
  // Whether the keys' values were read (the keys of a list are read without them first).
  bool valuesRead = true;

  uint32_t At(int64_t row) const {
    if (row == 0) return kNone;
    if (row == rows[0]) return 0;
    if (row == rows[1]) return 1;
    if (row >= base && static_cast<uint64_t>(row - base) < byRow.size()) return byRow[static_cast<size_t>(row - base)];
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
    const uint32_t at = At(row);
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

// Places what a read of the store hands over into sorted rows (sorted_rows.cpp): the keys,
// each parent's subkeys together in their list's order, then the values, each key's
// together and the keys in the order of their rows.  A read whose rows come otherwise
// (nothing promises the order of a scan) is told so, and reads them again in order.
class Registry::RowsBuilder {
 public:
  // `top0` and `top1`: the rows of the keys at places 0 and 1.  The counts, where known,
  // size the room once.
  RowsBuilder(SortedRows* out, int64_t top0, int64_t top1, size_t keys = 0, size_t values = 0, size_t bytes = 0);
  // The values of rows whose keys are placed already, added to them in place.
  explicit RowsBuilder(SortedRows* keys);
  void Key(int64_t parent, int64_t seq, int64_t row, std::string_view name);
  // Whether the keys came as they must; if not, RestartKeys() forgets them.
  bool EndKeys();
  void RestartKeys();
  void Value(int64_t key, int64_t seq, std::string_view name, int32_t type, std::string_view data);
  bool EndValues();
  void RestartValues();

 private:
  void PlaceRun();
  void CloseValues();

  SortedRows& w_;
  RegistryRows::Parts& parts_;
  int64_t parent_ = 0, seq_ = 0;
  bool anyKey_ = false, keysInOrder_ = true;
  uint32_t first_ = 2;
  std::vector<uint32_t> order_;
  std::vector<std::pair<int64_t, std::pair<uint32_t, uint32_t>>> runs_;  // parent, first, count
  int64_t key_ = 0;
  bool anyValue_ = false, valuesInOrder_ = true;
  uint32_t firstValue_ = 0;
  size_t keysText_ = 0;  // the text's size once the keys are in
  std::vector<int64_t> seqs_;
  std::vector<uint32_t> place_;
  std::vector<RegistryRows::Value> run_;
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
