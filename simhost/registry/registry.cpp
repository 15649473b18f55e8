#include "simhost/registry/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <span>
#include <stdexcept>
#include <unordered_set>

#include "simhost/core/large_pages.h"
#include "simhost/core/name_index.h"
#include "simhost/core/name_sort.h"
#include "simhost/io/safe_writer.h"

namespace sim {

namespace reg {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

int FoldedCompare(std::string_view a, std::string_view b) {
  const size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    const unsigned char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : a.size() < b.size() ? -1 : 1;
}

bool NameLess(std::string_view a, std::string_view b) {
  const int c = FoldedCompare(a, b);
  return c != 0 ? c < 0 : a < b;
}

std::string Folded(std::string_view name) {
  std::string out(name);
  for (char& c : out) c = static_cast<char>(Fold(c));
  return out;
}

}  // namespace reg

namespace {

// Sorts `order` by the names `nameOf` gives, in NameLess's order: without regard to case,
// then by the bytes.
template <class NameOf>
void SortByName(std::vector<uint32_t>& order, const NameOf& nameOf) {
  SortByNameWords(order, nameOf, reg::Fold, [&](uint32_t a, uint32_t b) { return nameOf(a) < nameOf(b); });
}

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

// Keys are rows below their parent's row; the two roots have no row, and their keys
// name them by these numbers as parent.  `seq` keeps the order in which a list got its
// items; `fold` is the name in upper case, which lookups use.
constexpr int64_t kSystemRoot = -1, kUserRoot = -2;

const db::Schema kSchemaWithoutCounts{
    0x5a4f4c52,  // "ZOLR"
    1,
    {
        "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID",
        "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, seq INTEGER NOT NULL, "
        "name BLOB NOT NULL, fold BLOB NOT NULL)",
        "CREATE UNIQUE INDEX keys_by_name ON keys(parent, fold)",
        "CREATE INDEX keys_in_order ON keys(parent, seq, name, fold)",
        "CREATE TABLE vals(key INTEGER NOT NULL, fold BLOB NOT NULL, seq INTEGER NOT NULL, name BLOB NOT NULL, "
        "type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID",
        "CREATE INDEX vals_in_order ON vals(key, seq)",
    }};

// A key keeps the number of its subkeys, so that a key's count costs one row however
// many it has (the two roots, which have no row, count theirs).  The keys' statement is
// what SQLite makes of the earlier one as the column is added.
const db::Schema kSchema{
    0x5a4f4c52,  // "ZOLR"
    2,
    {
        "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID",
        "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, seq INTEGER NOT NULL, "
        "name BLOB NOT NULL, fold BLOB NOT NULL, subkeys INTEGER NOT NULL DEFAULT 0)",
        "CREATE UNIQUE INDEX keys_by_name ON keys(parent, fold)",
        "CREATE INDEX keys_in_order ON keys(parent, seq, name, fold)",
        "CREATE TABLE vals(key INTEGER NOT NULL, fold BLOB NOT NULL, seq INTEGER NOT NULL, name BLOB NOT NULL, "
        "type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) WITHOUT ROWID",
        "CREATE INDEX vals_in_order ON vals(key, seq)",
    },
    &kSchemaWithoutCounts,
    {
        "ALTER TABLE keys ADD COLUMN subkeys INTEGER NOT NULL DEFAULT 0",
        "UPDATE keys SET subkeys = (SELECT count(*) FROM keys c WHERE c.parent = keys.id) "
        "WHERE id IN (SELECT parent FROM keys)",
    }};

int64_t RootOf(RegistryView layer) { return layer == RegistryView::System ? kSystemRoot : kUserRoot; }

Status StoreStatus(db::Outcome outcome) {
  switch (outcome) {
    case db::Outcome::Ok: return 0;
    case db::Outcome::Busy: return StatusRegistryBusy;
    case db::Outcome::Failed: break;
  }
  return StatusFailed;
}

bool RootLabel(std::string_view name, RegistryView* view) {
  if (reg::SameName(name, RegistrySystemLabel)) {
    *view = RegistryView::System;
    return true;
  }
  if (reg::SameName(name, RegistryUserLabel)) {
    *view = RegistryView::User;
    return true;
  }
  return false;
}

bool ValidName(std::string_view name) {
  return !name.empty() && name.size() <= static_cast<size_t>(RegistryNameMax) &&
         name.find('\0') == std::string_view::npos;
}

// The names joined by the key separator, after `first` when that is not empty.
std::string Joined(std::string first, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (!first.empty()) first += '\\';
    first += name;
  }
  return first;
}

size_t JoinedLength(const std::vector<std::string>& names) {
  size_t n = names.empty() ? 0 : names.size() - 1;
  for (const auto& s : names) n += s.size();
  return n;
}

// Whether `inner` names the key `outer` names, or one below it.
bool AtOrBelow(const std::vector<std::string>& inner, const std::vector<std::string>& outer) {
  if (inner.size() < outer.size()) return false;
  for (size_t i = 0; i < outer.size(); ++i)
    if (!reg::SameName(inner[i], outer[i])) return false;
  return true;
}

size_t Depth(const RegistryTree& tree) {
  size_t d = 0;
  for (const auto& t : tree.subkeys) d = std::max(d, 1 + t.name.size() + Depth(t));
  return d;
}

}  // namespace

namespace {
// What a pass over the values hands each row to: key, place, name, type, data.
using ValueSink = std::function<void(int64_t, int64_t, std::string_view, int32_t, std::string_view)>;
// What a pass over the keys hands each row to: parent, place, row, name.
using KeySink = std::function<void(int64_t, int64_t, int64_t, std::string_view)>;
}  // namespace

struct Registry::Statements {
  explicit Statements(db::Database& d)
      : findKey(d, "SELECT id, name FROM keys WHERE parent = ?1 AND fold = ?2"),
        addKey(d,
               "INSERT INTO keys(parent, seq, name, fold) "
               "VALUES(?1, (SELECT coalesce(max(seq), 0) + 1 FROM keys WHERE parent = ?1), ?2, ?3)"),
        respellKey(d, "UPDATE keys SET name = ?2, fold = ?3 WHERE id = ?1"),
        moveKey(d,
                "UPDATE keys SET parent = ?2, name = ?3, fold = ?4, seq = CASE WHEN parent = ?2 THEN seq "
                "ELSE (SELECT coalesce(max(seq), 0) + 1 FROM keys WHERE parent = ?2) END WHERE id = ?1"),
        countChange(d, "UPDATE keys SET subkeys = subkeys + ?2 WHERE id = ?1"),
        parentOf(d, "SELECT parent FROM keys WHERE id = ?1"),
        keptCount(d, "SELECT subkeys FROM keys WHERE id = ?1"),
        // The names two lists share: each of the first list's looked up in the second.
        sharedSubkeys(d,
                      "SELECT count(*) FROM keys a WHERE a.parent = ?1 AND "
                      "EXISTS (SELECT 1 FROM keys b WHERE b.parent = ?2 AND b.fold = a.fold)"),
        hasSubkeys(d, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1"),
        // In the order of making, which is mostly the order of rows: each row's count is
        // read from the table close to the last.
        listKeys(d, "SELECT id, name, subkeys FROM keys INDEXED BY keys_in_order WHERE parent = ?1 ORDER BY seq"),
        removeValues(d,
                     "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id) "
                     "DELETE FROM vals WHERE key IN t"),
        removeKeys(d,
                   "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id) "
                   "DELETE FROM keys WHERE id IN t"),
        depth(d,
              "WITH RECURSIVE t(id, n) AS (SELECT ?1, 0 UNION ALL "
              "SELECT k.id, t.n + 1 + length(k.name) FROM keys k JOIN t ON k.parent = t.id) SELECT max(n) FROM t"),
        findValue(d, "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2"),
        putValue(d,
                 "INSERT INTO vals(key, fold, seq, name, type, data) "
                 "VALUES(?1, ?2, (SELECT coalesce(max(seq), 0) + 1 FROM vals WHERE key = ?1), ?3, ?4, ?5) "
                 "ON CONFLICT(key, fold) DO UPDATE SET type = excluded.type, data = excluded.data "
                 "WHERE type IS NOT excluded.type OR data IS NOT excluded.data"),
        deleteValue(d, "DELETE FROM vals WHERE key = ?1 AND fold = ?2"),
        respellValue(d, "UPDATE vals SET name = ?3, fold = ?4 WHERE key = ?1 AND fold = ?2"),
        moveValue(d,
                  "UPDATE vals SET key = ?3, name = ?4, fold = ?5, seq = CASE WHEN key = ?3 THEN seq "
                  "ELSE (SELECT coalesce(max(seq), 0) + 1 FROM vals WHERE key = ?3) END WHERE key = ?1 AND fold = ?2"),
        listValues(d, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq"),
        subtreeLevel(d, "SELECT seq, id, name, subkeys FROM keys INDEXED BY keys_in_order WHERE parent = ?1"),
        keyValues(d, "SELECT seq, name, type, data FROM vals WHERE key = ?1"),
        valueRunTaken(d,
                      "SELECT count(*) FROM vals WHERE key BETWEEN ?1 AND ?2 AND "
                      "zol_take_value(key, seq, name, type, data)"),
        allKeys(d, "SELECT parent, seq, id, name FROM keys ORDER BY parent, seq"),
        allValues(d, "SELECT key, seq, name, type, data FROM vals"),
        lastKey(d, "SELECT max(id) FROM keys"),
        countKeys(d, "SELECT count(*) FROM keys"),
        countValues(d, "SELECT count(*) FROM vals"),
        countSubkeys(d, "SELECT count(*) FROM keys WHERE parent = ?1"),
        countKeyValues(d, "SELECT count(*) FROM vals WHERE key = ?1"),
        // Each count alone, so that SQLite counts a tree's entries rather than reading its rows.
        wholeCounts(d,
                    "SELECT (SELECT count(*) FROM keys), (SELECT coalesce(max(id), 0) FROM keys), "
                    "(SELECT count(*) FROM vals), (SELECT page_count * page_size FROM pragma_page_count, pragma_page_size)"),
        // The index of places holds every column read: its order is each list's.
        wholeKeys(d, "SELECT parent, seq, id, name FROM keys ORDER BY parent, seq, name, fold"),
        wholeValues(d, "SELECT key, seq, name, type, data FROM vals ORDER BY key"),
        // The folded names: their index is the narrowest that holds every key.
        anyKeyPasses(d, "SELECT 1 FROM keys WHERE zol_row_test(fold) LIMIT 1"),
        anyValuePasses(d, "SELECT 1 FROM vals WHERE zol_row_test(name, type, data) LIMIT 1"),
        wholeValuesTaken(d, "SELECT count(*) FROM vals WHERE zol_take_value(key, seq, name, type, data)"),
        wholeKeysTaken(d, "SELECT count(*) FROM keys INDEXED BY keys_in_order WHERE zol_take_key(parent, seq, id, name)") {}

  // The test the store's row function applies while a pass runs.
  const Registry::RowTest* rowTest = nullptr;
  // Where the store's value function puts each row while a pass runs.
  const ValueSink* valueSink = nullptr;
  const KeySink* keySink = nullptr;
  db::Statement findKey, addKey, respellKey, moveKey, countChange, parentOf, keptCount, sharedSubkeys, hasSubkeys, listKeys, removeValues, removeKeys, depth,
      findValue, putValue, deleteValue, respellValue, moveValue, listValues, subtreeLevel, keyValues, valueRunTaken, allKeys,
      allValues, lastKey, countKeys, countValues, countSubkeys, countKeyValues, wholeCounts, wholeKeys,
      wholeValues, anyKeyPasses, anyValuePasses, wholeValuesTaken, wholeKeysTaken;
};

// ---- names and paths ----

Status AppendKeyName(RegistryKeyPath& path, std::string_view name, bool mayBeRootLabel) {
  if (!ValidName(name) || name.find('\\') != std::string_view::npos) return StatusRegistryInvalid;
  RegistryView root;
  if (path.names.empty() && RootLabel(name, &root)) {
    if (!mayBeRootLabel || (path.view != RegistryView::Merged && path.view != root)) return StatusRegistryInvalid;
    path.view = root;
    return 0;
  }
  path.names.emplace_back(name);
  return 0;
}

Status CheckKeyPath(const RegistryKeyPath& path) {
  RegistryView root;
  if (!path.names.empty() && RootLabel(path.names.front(), &root)) return StatusRegistryInvalid;
  for (const auto& name : path.names)
    if (!ValidName(name) || name.find('\\') != std::string::npos) return StatusRegistryInvalid;
  return JoinedLength(path.names) > static_cast<size_t>(RegistryPathMax) ? StatusRegistryInvalid : 0;
}

const char* RootLabelOf(RegistryView view) {
  return view == RegistryView::System ? RegistrySystemLabel : view == RegistryView::User ? RegistryUserLabel : "";
}

std::string KeyPathLabel(const RegistryKeyPath& path) { return Joined(RootLabelOf(path.view), path.names); }

Status CheckValue(std::string_view name, int32_t type, std::string_view data) {
  if (!ValidName(name)) return StatusRegistryInvalid;
  switch (type) {
    case RegistryBinary:
    case RegistryString:
    case RegistryLink:
      return data.size() > static_cast<size_t>(INT32_MAX) ? StatusRegistryInvalid : 0;
    case RegistryDouble:
      return data.size() == 8 ? 0 : StatusRegistryInvalid;
    case RegistryUnsigned:
    case RegistrySigned:
      return data.size() == 4 ? 0 : StatusRegistryInvalid;
    default:
      return StatusRegistryInvalid;
  }
}

// ---- the registry ----

Registry::Registry(Sim& sim) : sim_(sim) {
  words_[RegistryRootMerged].path.view = RegistryView::Merged;
  words_[RegistryRootSystem].path.view = RegistryView::System;
  words_[RegistryRootUser].path.view = RegistryView::User;
}

Registry::~Registry() = default;

void Registry::OpenStore(const Seed& seed) {
  OpenDatabase(seed);
  db_->HoldReads();
}

std::unique_ptr<db::Database> Registry::Filled(const Seed& seed, std::string* problem) {
  // The seed is the host's own: it goes in whatever the layers' access.
  Registry scratch(sim_);
  scratch.systemWritable_ = scratch.userWritable_ = true;
  scratch.db_ = db::Database::InMemory(kSchema, problem);
  if (!scratch.db_) return nullptr;
  scratch.PrepareStatements();
  if (!scratch.db_->Seed([&](std::string* p) { return seed.fill(scratch, p); }, problem)) return nullptr;
  scratch.q_.reset();
  return std::move(scratch.db_);
}

std::shared_ptr<const std::string> Registry::FilledImage(const Seed& seed, std::string* problem) {
  std::unique_ptr<db::Database> filled = Filled(seed, problem);
  return filled ? std::make_shared<const std::string>(filled->Image()) : nullptr;
}

Status Registry::FillEmpty(const std::vector<FillKey>& keys) {
  struct KeyRow {
    int64_t parent, seq;
    std::string_view name;
    std::string fold;
    int64_t subkeys = 0, values = 0;  // how many it has got so far
  };
  struct ValueRow {
    int64_t key, seq;
    std::string fold;
    const RegistryValueData* first;  // its spelling
    const RegistryValueData* last;   // its type and data: a later one overwrites them
  };
  // A new key's row is the next one, as the store numbers rows: keys[i] has id i + 1.
  std::vector<KeyRow> rows;
  std::vector<ValueRow> values;
  std::map<std::pair<int64_t, std::string>, int64_t> keyIds;
  std::map<std::pair<int64_t, std::string>, size_t> valueAt;
  int64_t rootSubkeys[2] = {0, 0}, rootValues[2] = {0, 0};
  for (const FillKey& k : keys) {
    int64_t key = RootOf(k.key->view);
    for (const std::string& name : k.key->names) {
      auto [it, made] = keyIds.try_emplace({key, reg::Folded(name)}, static_cast<int64_t>(rows.size()) + 1);
      if (made) {
        int64_t& seq = key < 0 ? rootSubkeys[key == kSystemRoot ? 0 : 1] : rows[static_cast<size_t>(key - 1)].subkeys;
        rows.push_back(KeyRow{key, ++seq, name, it->first.second});
      }
      key = it->second;
    }
    for (const RegistryValueData* v : k.values) {
      auto [it, made] = valueAt.try_emplace({key, reg::Folded(v->name)}, values.size());
      if (!made) {
        values[it->second].last = v;
        continue;
      }
      int64_t& seq = key < 0 ? rootValues[key == kSystemRoot ? 0 : 1] : rows[static_cast<size_t>(key - 1)].values;
      values.push_back(ValueRow{key, ++seq, it->first.second, v, v});
    }
  }
  return Changing([&]() -> Status {
    {
      db::Statement any(*db_, "SELECT EXISTS(SELECT 1 FROM keys) OR EXISTS(SELECT 1 FROM vals)");
      if (!any.Step() || any.Int(0) != 0) return StatusFailed;
    }
    db::Statement addKey(*db_,
                         "INSERT INTO keys(id, parent, seq, name, fold, subkeys) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    for (size_t i = 0; i < rows.size(); ++i) {
      const KeyRow& r = rows[i];
      db::Use q(addKey);
      q->Bind(1, static_cast<int64_t>(i) + 1).Bind(2, r.parent).Bind(3, r.seq).BindBlob(4, r.name).BindBlob(5, r.fold);
      q->Bind(6, r.subkeys);
      q->Step();
    }
    db::Statement addValue(*db_,
                           "INSERT INTO vals(key, fold, seq, name, type, data) VALUES(?1, ?2, ?3, ?4, ?5, ?6)");
    for (const ValueRow& r : values) {
      db::Use q(addValue);
      q->Bind(1, r.key).BindBlob(2, r.fold).Bind(3, r.seq).BindBlob(4, r.first->name).Bind(5, r.last->type);
      q->BindBlob(6, r.last->data);
      q->Step();
    }
    TrailsForget();
    for (const KeyRow& r : rows) ListChanged(r.parent);
    for (const ValueRow& r : values) ListChanged(r.key);
    createdAt_ = stamp_;
    return 0;
  });
}

void Registry::OpenDatabase(const Seed& seed) {
  // The seed is read only when the store is to be filled from it, and before a store
  // file is made, so that a seed that cannot be read leaves nothing behind.
  bool seedRead = false, seedFailed = false;
  auto readSeed = [&] {
    if (!seedRead) {
      seedRead = true;
      seedFailed = !seed.read();
    }
    return !seedFailed;
  };
  // A store file that is there but was never filled is filled in place.
  auto fill = [&](std::string* problem) {
    if (!readSeed()) return false;
    const bool system = systemWritable_, user = userWritable_;
    systemWritable_ = userWritable_ = true;
    const bool filled = seed.fill(*this, problem);
    systemWritable_ = system;
    userWritable_ = user;
    return filled;
  };
  // The store the build filled from what was read, if any.
  auto builtImage = [&] { return seed.built ? seed.built() : std::string_view(); };

  std::string problem;
  const std::string& dataDir = sim_.Options().dataDir;
  if (!dataDir.empty()) {
    const std::filesystem::path file = std::filesystem::path(dataDir) / kRegistryStoreFile;
    // What a killed session left half written in the data folder (a store it was making).
    RemoveOrphanTemporaries(dataDir);
    struct stat st{};
    const bool present = ::lstat(file.c_str(), &st) == 0;
    if (present || readSeed()) {
      // A new store is filled in memory (or is the build's, of the embedded seed) and
      // written once, filled: no change to log and sync after it is made.  Should that
      // fill fail, the store is made empty and the fill in place tells why, as it does for
      // a store that is there unfilled.
      std::string made;
      if (!present) {
        if (const std::string_view built = builtImage(); !built.empty()) made = built;
        else if (std::unique_ptr<db::Database> filled = Filled(seed, &problem)) made = filled->Image();
      }
      db_ = db::Database::Open(file, kSchema, true, sim_.Options().busyMillis, &problem,
                               made.empty() ? nullptr : &made);
      if (db_) {
        PrepareStatements();
        if (db_->Seed(fill, &problem)) return;
      }
      if (!seedFailed) sim_.ReportDataProblem({file.string(), 0, problem, true});
    }
  } else {
    // The embedded seed is the same for every host of the process, and the build put it
    // in a store: copied when a session first uses its registry.  Many never do.
    if (readSeed() && !builtImage().empty()) {
      db_ = db::Database::FromFixedImage(builtImage());
      PrepareStatements();
      return;
    }
    // Where the build did not (the program that makes them): read now (what it holds
    // wrong is told at the start), put in a store once, when a session first uses its
    // registry, and copied.
    static std::shared_ptr<const std::string> image;
    if (image) {
      db_ = db::Database::FromSharedImage(image);
      PrepareStatements();
      return;
    }
    if (readSeed()) {
      db_ = db::Database::FromImageMaker([this, fill = seed.fill]() -> std::shared_ptr<const std::string> {
        if (image) return image;
        std::string problem;
        if ((image = FilledImage(Seed{nullptr, fill, nullptr}, &problem))) return image;
        // The session goes on with an empty registry, as one whose seed cannot be read.
        sim_.ReportDataProblem({"registry", 0, problem, true});
        return db::Database::EmptyImage(kSchema, &problem);
      });
      PrepareStatements();
      return;
    }
  }
  // The host does not run on such data; what remains of the session sees an empty
  // registry held in memory.
  q_.reset();
  db_ = db::Database::InMemory(kSchema, &problem);
  if (!db_) throw std::runtime_error("the registry cannot be held in memory: " + problem);
  PrepareStatements();
}

namespace {

std::string_view BlobOf(sqlite3_value* v) {
  const auto* bytes = static_cast<const char*>(sqlite3_value_blob(v));
  return bytes ? std::string_view(bytes, static_cast<size_t>(sqlite3_value_bytes(v))) : std::string_view();
}

}  // namespace

void Registry::PrepareStatements() {
  q_ = std::make_unique<Statements>(*db_);
  // Called by the store with a key's name or a value's name, type and data; the store's
  // own statements alone may call it.
  auto rowTest = [](sqlite3_context* context, int count, sqlite3_value** args) {
    const RowTest* test = static_cast<const Statements*>(sqlite3_user_data(context))->rowTest;
    bool passes = false;
    if (test && count == 1) passes = test->key && test->key(BlobOf(args[0]));
    else if (test && count == 3)
      passes = test->value &&
               test->value(BlobOf(args[0]), static_cast<int32_t>(sqlite3_value_int64(args[1])), BlobOf(args[2]));
    sqlite3_result_int(context, passes ? 1 : 0);
  };
  // Called with a value's key, place, name, type and data: hands the row on, and answers
  // 0 so that nothing else is done with it.
  auto takeValue = [](sqlite3_context* context, int count, sqlite3_value** args) {
    const ValueSink* sink = static_cast<const Statements*>(sqlite3_user_data(context))->valueSink;
    if (sink && count == 5)
      (*sink)(sqlite3_value_int64(args[0]), sqlite3_value_int64(args[1]), BlobOf(args[2]),
              static_cast<int32_t>(sqlite3_value_int64(args[3])), BlobOf(args[4]));
    sqlite3_result_int(context, 0);
  };
  // Called with a key's parent, place, row and name, the same way.
  auto takeKey = [](sqlite3_context* context, int count, sqlite3_value** args) {
    const KeySink* sink = static_cast<const Statements*>(sqlite3_user_data(context))->keySink;
    if (sink && count == 4)
      (*sink)(sqlite3_value_int64(args[0]), sqlite3_value_int64(args[1]), sqlite3_value_int64(args[2]),
              BlobOf(args[3]));
    sqlite3_result_int(context, 0);
  };
  db_->WhenOpen([statements = q_.get(), rowTest, takeValue, takeKey](sqlite3* handle) {
    sqlite3_create_function_v2(handle, "zol_take_key", 4, SQLITE_UTF8 | SQLITE_DIRECTONLY, statements, takeKey,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "zol_row_test", -1, SQLITE_UTF8 | SQLITE_DIRECTONLY, statements, rowTest,
                               nullptr, nullptr, nullptr);
    sqlite3_create_function_v2(handle, "zol_take_value", 5, SQLITE_UTF8 | SQLITE_DIRECTONLY, statements, takeValue,
                               nullptr, nullptr, nullptr);
  });
}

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

void Registry::Account(std::vector<std::string>& problems) const {
  std::vector<std::pair<RegistryKey, std::string>> open;
  auto standing = [&](RegistryKey key) {
    for (const auto& [path, word] : standing_)
      if (word == key) return true;
    return false;
  };
  for (const auto& [key, word] : words_)
    if (key != RegistryRootMerged && key != RegistryRootSystem && key != RegistryRootUser && !standing(key))
      open.emplace_back(key, KeyPathLabel(word.path));
  std::sort(open.begin(), open.end());
  for (const auto& [key, label] : open)
    problems.push_back("registry key " + std::to_string(key) + " (" + label + ") never closed");
}

template <class F>
Status Registry::Reading(F&& f) const {
  db::Transaction read(*db_, db::Transaction::Read);
  if (!read.ok()) return StoreStatus(read.Begun());
  Status s = f();
  Status stored = StoreStatus(read.Commit());
  return stored ? stored : s;
}

template <class F>
Status Registry::Changing(F&& f, db::Transaction::Kind kind) {
  db::Transaction change(*db_, kind);
  if (!change.ok()) return StoreStatus(change.Begun());
  if (Status s = f()) return s;  // nothing of it is kept
  Status stored = StoreStatus(change.Commit());
  if (stored) sim_.Record("registry", "change not kept: " + db_->Problem());
  return stored;
}

Status Registry::AsOneChange(const std::function<Status()>& change) {
  // What `change` wrote before it refused goes back, even inside a larger change.
  return Changing(change, db::Transaction::Write);
}

Registry::Word* Registry::Find(RegistryKey key) {
  auto it = words_.find(key);
  if (it != words_.end()) return &it->second;
  sim_.Fault("registry key " + std::to_string(key) + " used but not open");
  return nullptr;
}

int64_t Registry::FindKey(int64_t parent, std::string_view name, std::string* spelling) const {
  db::Use q(q_->findKey);
  q->Bind(1, parent).BindBlob(2, reg::Folded(name));
  if (!q->Step()) return 0;
  if (spelling) spelling->assign(q->Blob(1));
  return q->Int(0);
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
    if (row == kSystemRoot || row == kUserRoot) return row == kSystemRoot ? 0 : 1;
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

int64_t Registry::FindIn(RegistryView layer, const std::vector<std::string>& names) const {
  if (const WholeStore* w = WholeForLookups()) {
    uint32_t at = w->At(RootOf(layer));
    for (const auto& name : names)
      if ((at = w->Subkey(at, name)) == WholeStore::kNone) return 0;
    return w->rows[at];
  }
  int64_t key = RootOf(layer);
  // Outside a change a path is looked up level by level: the trails serve a change, which
  // goes down the same paths again and again.
  if (!db_->Writing()) {
    for (const auto& name : names)
      if ((key = FindKey(key, name, nullptr)) == 0) return 0;
    return key;
  }
  Trail& trail = trails_[layer == RegistryView::System ? 0 : 1];
  if (trail.epoch != db_->Epoch()) {
    trail.Forget();
    trail.epoch = db_->Epoch();
  }
  auto& levels = trail.levels;
  size_t same = 0;
  while (same < names.size() && same < levels.size() && reg::SameName(levels[same].first, names[same])) {
    key = levels[same].second;
    if (key == 0) return 0;
    ++same;
  }
  levels.resize(same);
  for (size_t i = same; i < names.size(); ++i) {
    key = TrailStep(trail, key, names[i]);
    levels.emplace_back(names[i], key);
    if (key == 0) return 0;
  }
  return key;
}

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

int64_t Registry::TrailStep(Trail& trail, int64_t parent, std::string_view name) const {
  if (const StoreIndex* index = CurrentIndex()) {
    bool known = false;
    const StoreIndex::Row* k = index->Find(index->keys, index->keyNames, parent, name, &known);
    if (known) return k ? k->id : 0;
  }
  CountLookup();
  if (trail.subkeysOf != parent) {
    if (trail.lastParent != parent) {
      trail.lastParent = parent;
      return FindKey(parent, name, nullptr);
    }
    trail.subkeys.clear();
    db::Use q(q_->listKeys);
    q->Bind(1, parent);
    while (q->Step()) trail.subkeys.emplace(reg::Folded(q->Blob(1)), q->Int(0));
    trail.subkeysOf = parent;
  }
  const auto it = trail.subkeys.find(reg::Folded(name));
  return it == trail.subkeys.end() ? 0 : it->second;
}

void Registry::TrailsKeyAdded(int64_t parent, std::string_view name, int64_t key) const {
  for (Trail& trail : trails_) {
    if (!trail.levels.empty() && trail.levels.back().second == 0) trail.levels.pop_back();
    if (trail.subkeysOf == parent) trail.subkeys.emplace(reg::Folded(name), key);
  }
}

void Registry::TrailsForget() const {
  for (Trail& trail : trails_) trail.Forget();
  if (index_) {
    index_->built = false;
    index_->lookups = 0;
  }
}

Registry::Nodes Registry::Find(const RegistryKeyPath& path) const {
  Nodes n;
  if (path.view != RegistryView::User) n.system = FindIn(RegistryView::System, path.names);
  if (path.view != RegistryView::System) n.user = FindIn(RegistryView::User, path.names);
  return n;
}

Registry::Nodes Registry::NodesOf(Word& word) {
  if (!ReadKeeps()) return Find(word.path);
  if (word.nodesEpoch != db_->Epoch() || word.nodesStamp != stamp_) {
    word.nodes = Find(word.path);
    word.count = -1;
    word.nodesEpoch = db_->Epoch();
    word.nodesStamp = stamp_;
  }
  return word.nodes;
}

void Registry::FailKeyPath(const std::string& path, Status status) { failures_.push_back({path, status}); }

Status Registry::Injected(const RegistryKeyPath& path) {
  if (failures_.empty()) return 0;
  std::string joined = Joined("", path.names);
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (!reg::SameName(it->path, joined)) continue;
    Status status = it->status;
    failures_.erase(it);
    sim_.Record("fault-injected", "registry key " + KeyPathLabel(path));
    return status;
  }
  return 0;
}

Status Registry::Both(RegistryKey source, RegistryKey target, Word** from, Word** to) {
  *from = Find(source);
  *to = Find(target);
  if (!*from || !*to) return StatusRegistryBadKey;
  if (Status s = Injected((*from)->path)) return s;
  return Injected((*to)->path);
}

// ---- what this session changed, for the listings it keeps ----

void Registry::ListChanged(int64_t key) {
  listChanged_[key] = ++stamp_;
  if (index_ && index_->built) index_->changed.insert(key);
}

bool Registry::LocallyCurrent(const Listing& l) const {
  if (removedAt_ > l.builtAt) return false;
  if ((l.nodes.system == 0 || l.nodes.user == 0) && createdAt_ > l.builtAt) return false;
  for (int64_t id : {l.nodes.system, l.nodes.user}) {
    if (id == 0) continue;
    auto it = listChanged_.find(id);
    if (it != listChanged_.end() && it->second > l.builtAt) return false;
  }
  return true;
}

void Registry::Merged(int64_t system, int64_t user, bool values, List* out) const {
  out->Clear();
  auto& items = out->items;
  // Keys: id, name.  Values: name, type, data.
  db::Statement& rows = values ? q_->listValues : q_->listKeys;
  // A long list is sized from its count once it is seen to be long, rather than copied
  // again at each doubling.
  constexpr size_t kCounted = 4096;
  auto read = [&](int64_t key, int64_t Item::*layer) {
    if (key == 0) return;
    db::Use q(rows);
    q->Bind(1, key);
    const size_t first = items.size();
    while (q->Step()) {
      if (items.size() - first == kCounted) {
        size_t total = 0;
        if (values) {
          db::Use c(q_->countKeyValues);
          c->Bind(1, key);
          total = c->Step() ? static_cast<size_t>(c->Int(0)) : 0;
        } else {
          total = static_cast<size_t>(CountOf(key));
        }
        if (total > kCounted) {
          ReserveLarge(items, items.size() + (total - kCounted));
          ReserveLarge(out->text, out->text.size() + out->text.size() / kCounted * (total - kCounted) * 5 / 4);
        }
      }
      Item& item = items.emplace_back();
      const std::string_view name = q->Blob(values ? 0 : 1);
      item.name = out->text.size();
      item.nameSize = static_cast<uint32_t>(name.size());
      out->text.append(name);
      if (values) {
        const std::string_view data = q->Blob(2);
        item.type = static_cast<int32_t>(q->Int(1));
        item.data = out->text.size();
        item.dataSize = data.size();
        out->text.append(data);
      } else {
        item.*layer = q->Int(0);
        item.subkeys = q->Int(2);
      }
    }
  };
  // The user's items are read first, so that each of the system's finds its name among
  // them as it is read; the list is then turned so that the system's come first.
  read(user, &Item::user);
  const size_t own = items.size();
  read(system, &Item::system);
  MergeLayers(own, values, out);
}

int64_t Registry::CountOf(int64_t key) const {
  if (key == 0) return 0;
  db::Use q(key < 0 ? q_->countSubkeys : q_->keptCount);
  q->Bind(1, key);
  return q->Step() ? q->Int(0) : 0;
}

int64_t Registry::SubkeyCount(Nodes n) const {
  const int64_t system = CountOf(n.system), user = CountOf(n.user);
  if (system == 0 || user == 0) return system + user;
  // A name both layers hold is listed once: the shorter list's names are looked up in the
  // other's.
  db::Use q(q_->sharedSubkeys);
  q->Bind(1, system <= user ? n.system : n.user).Bind(2, system <= user ? n.user : n.system);
  return system + user - (q->Step() ? q->Int(0) : 0);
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

void Registry::MergeLayers(size_t own, bool values, List* out) {
  auto& items = out->items;
  // Items of one layer alone are in their order already.
  if (own > 0 && own < items.size()) {
  NameIndex byName(own);
  for (size_t i = 0; i < own; ++i) byName.Add(static_cast<uint32_t>(i), out->Name(items[i]));
  std::vector<bool> shown(own, false);
  for (size_t i = own; i < items.size(); ++i) {
    const std::string_view name = out->Name(items[i]);
    const int64_t at = byName.Find(name, 0, [&](uint32_t j) { return reg::SameName(out->Name(items[j]), name); });
    if (at < 0) continue;
    const Item& u = items[static_cast<size_t>(at)];
    shown[static_cast<size_t>(at)] = true;
    items[i].user = u.user;
    items[i].subkeys = -1;
    if (values) {
      items[i].type = u.type;
      items[i].data = u.data;
      items[i].dataSize = u.dataSize;
    }
  }
  std::rotate(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(own), items.end());
  size_t kept = items.size() - own;
  for (size_t i = 0; i < own; ++i)
    if (!shown[i]) items[kept++] = items[items.size() - own + i];
  items.resize(kept);
  }

  out->longestName = out->longestData = 0;
  for (const Item& item : items) {
    out->longestName = std::max<size_t>(out->longestName, item.nameSize);
    out->longestData = std::max(out->longestData, item.dataSize);
  }
}

Status Registry::Listed(RegistryKey key, Lists which, int64_t index, Word** out) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (Status s = Injected(w->path)) return s;
  *out = w;
  if (which != Lists::Both) {
    const Listing& l = which == Lists::Values ? w->values : w->subkeys;
    if (l.valid && index > 0 && index == l.next && LocallyCurrent(l)) return 0;
  }
  return Reading([&]() -> Status {
    const db::Database::Version version = db_->CurrentVersion();
    auto current = [&](const Listing& l) {
      return l.valid && version.committed == l.version.committed && LocallyCurrent(l);
    };
    for (const bool values : {false, true}) {
      if (which == (values ? Lists::Subkeys : Lists::Values)) continue;
      Listing& l = values ? w->values : w->subkeys;
      if (current(l)) {
        l.epoch = db_->Epoch();
        continue;
      }
      l.valid = false;
      const Nodes n = NodesOf(*w);
      if (!n.Exists()) return StatusKeyNotFound;
      Listing& recent = recent_[values ? 1 : 0];
      if (current(recent) && recent.nodes.system == n.system && recent.nodes.user == n.user) {
        l = recent;
        l.epoch = db_->Epoch();
      } else {
        auto list = std::make_shared<List>();
        if (const WholeStore* whole = WholeForLookups()) MergedFromWhole(*whole, n.system, n.user, values, list.get());
        else Merged(n.system, n.user, values, list.get());
        l.list = std::move(list);
        l.nodes = n;
        l.version = version;
        l.builtAt = stamp_;
        l.epoch = db_->Epoch();
        l.valid = true;
        recent = l;
      }
      l.next = -1;
    }
    return 0;
  });
}

struct Registry::SpareWord {
  std::unordered_map<RegistryKey, Word>::node_type node;
};

RegistryKey Registry::NewWord(const RegistryKeyPath& path) {
  if (path.names.empty()) {
    return path.view == RegistryView::System ? RegistryRootSystem
           : path.view == RegistryView::User ? RegistryRootUser
                                             : RegistryRootMerged;
  }
  RegistryKey key = nextWord_++;
  if (!spareWord_ || spareWord_->node.empty()) {
    words_[key].path = path;
    return key;
  }
  // The last closed word, its path's room used again.
  auto& node = spareWord_->node;
  node.key() = key;
  RegistryKeyPath& into = node.mapped().path;
  into.view = path.view;
  into.names.assign(path.names.begin(), path.names.end());
  words_.insert(std::move(node));
  return key;
}

int64_t Registry::Ensure(const RegistryKeyPath& path, bool* created) {
  int64_t key = RootOf(WriteLayer(path.view));
  int64_t spelling = path.view == RegistryView::Merged ? kSystemRoot : 0;
  std::string spelled;
  if (created) *created = false;
  for (const auto& name : path.names) {
    if (spelling) spelling = FindKey(spelling, name, &spelled);
    int64_t sub = FindKey(key, name, nullptr);
    if (sub == 0) {
      sub = AddKey(key, spelling ? std::string_view(spelled) : std::string_view(name));
      if (created) *created = true;
    }
    key = sub;
  }
  return key;
}

Status Registry::WriteTarget(const RegistryKeyPath& path, int64_t* out) {
  Nodes n = Find(path);
  if (!n.Exists()) return StatusKeyNotFound;
  RegistryView layer = WriteLayer(path.view);
  if (!Writable(layer)) return StatusRegistryReadOnly;
  int64_t key = layer == RegistryView::System ? n.system : n.user;
  *out = key ? key : Ensure(path, nullptr);
  return 0;
}

void Registry::Put(int64_t key, std::string_view name, int32_t type, std::string_view data) {
  if (StoredAs(key, name, type, data)) return;
  db::Use q(q_->putValue);
  q->Bind(1, key).BindBlob(2, reg::Folded(name)).BindBlob(3, name).Bind(4, type).BindBlob(5, data);
  q->Step();
  // A value written again as it was (a registry file imported twice) is not a change.
  if (sqlite3_changes(db_->handle()) > 0) ListChanged(key);
}

bool Registry::FindValue(int64_t key, std::string_view name, RegistryValueData* out) const {
  if (key == 0) return false;
  if (const WholeStore* w = WholeForLookups()) {
    const uint32_t at = w->At(key);
    const RegistryRows::Value* v = at == WholeStore::kNone ? nullptr : w->Value(at, name);
    if (v && out) {
      out->name.assign(w->Text().substr(v->name, v->nameSize));
      out->type = v->type;
      out->data.assign(w->Text().substr(v->data, v->dataSize));
    }
    return v != nullptr;
  }
  db::Use q(q_->findValue);
  q->Bind(1, key).BindBlob(2, reg::Folded(name));
  if (!q->Step()) return false;
  if (out) {
    out->name.assign(q->Blob(0));
    out->type = static_cast<int32_t>(q->Int(1));
    out->data.assign(q->Blob(2));
  }
  return true;
}

int64_t Registry::AddKey(int64_t parent, std::string_view name) {
  {
    db::Use q(q_->addKey);
    q->Bind(1, parent).BindBlob(2, name).BindBlob(3, reg::Folded(name));
    q->Step();
  }
  const int64_t key = sqlite3_last_insert_rowid(db_->handle());
  CountChange(parent, 1);
  ListChanged(parent);
  createdAt_ = stamp_;
  TrailsKeyAdded(parent, name, key);
  return key;
}

void Registry::CountChange(int64_t key, int64_t change) {
  if (key <= 0) return;  // a root counts its subkeys when asked
  db::Use q(q_->countChange);
  q->Bind(1, key).Bind(2, change);
  q->Step();
}

int64_t Registry::ParentOf(int64_t key) const {
  db::Use q(q_->parentOf);
  q->Bind(1, key);
  return q->Step() ? q->Int(0) : 0;
}

void Registry::RemoveKey(int64_t key) {
  const int64_t parent = ParentOf(key);
  for (db::Statement* s : {&q_->removeValues, &q_->removeKeys}) {
    db::Use q(*s);
    q->Bind(1, key);
    q->Step();
  }
  CountChange(parent, -1);
  removedAt_ = ++stamp_;
  TrailsForget();
}

// ---- key words ----

Status Registry::PathBelow(RegistryKey parent, std::string_view path, RegistryKeyPath* out) {
  Word* base = Find(parent);
  if (!base) return StatusRegistryBadKey;
  out->view = base->path.view;
  out->names = base->path.names;
  for (size_t start = 0; !path.empty();) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (Status s = AppendKeyName(*out, name, start == 0)) return s;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return JoinedLength(out->names) > static_cast<size_t>(RegistryPathMax) ? StatusRegistryInvalid : 0;
}

Status Registry::Open(RegistryKey parent, std::string_view path, RegistryKey* key) {
  *key = 0;
  RegistryKeyPath& target = openScratch_;
  if (Status s = PathBelow(parent, path, &target)) return s;
  if (Status s = Injected(target)) return s;
  Nodes found;
  int64_t subkeys = -1;
  if (Status s = Reading([&] {
        // The subkey just listed, in the read that listed it: its rows are in the list.
        const Word* from = !db_->Writing() && path.find('\\') == std::string_view::npos ? Find(parent) : nullptr;
        if (from && (from->path.view != target.view || from->path.names.size() + 1 != target.names.size()))
          from = nullptr;  // the name led into a root
        const Listing* l = from ? &from->subkeys : nullptr;
        if (l && l->valid && l->epoch == db_->Epoch() && l->next > 0 && LocallyCurrent(*l)) {
          const size_t listed = static_cast<size_t>(l->next - 1);
          if (reg::SameName(l->list->NameAt(listed), path)) {
            found = l->list->NodesAt(listed);
            subkeys = l->list->SubkeysAt(listed);
            return 0;
          }
        }
        return (found = Find(target)).Exists() ? 0 : StatusKeyNotFound;
      }))
    return s;
  *key = NewWord(target);
  // What the read found serves the word's first reads in it.
  if (Word* w = db_->Writing() ? nullptr : Find(*key); w && !target.names.empty()) {
    w->nodes = found;
    w->count = subkeys;
    w->nodesEpoch = db_->Epoch();
    w->nodesStamp = stamp_;
  }
  return 0;
}

Status Registry::Create(RegistryKey parent, std::string_view path, RegistryKey* key, bool* created) {
  *key = 0;
  RegistryKeyPath target;
  if (Status s = PathBelow(parent, path, &target)) return s;
  if (Status s = CreatePath(target, created)) return s;
  *key = NewWord(std::move(target));
  return 0;
}

RegistryKey Registry::StandingWord(std::string_view path) {
  RegistryKeyPath target;
  if (PathBelow(RegistryRootMerged, path, &target) != 0) return 0;
  if (Reading([&] { return Find(target).Exists() ? 0 : StatusKeyNotFound; }) != 0) return 0;
  auto it = standing_.find(std::string(path));
  if (it != standing_.end() && words_.count(it->second)) return it->second;
  const RegistryKey key = NewWord(std::move(target));
  standing_[std::string(path)] = key;
  return key;
}

Status Registry::Close(RegistryKey key) {
  if (key == RegistryRootMerged || key == RegistryRootSystem || key == RegistryRootUser) return 0;
  for (const auto& [path, word] : standing_)
    if (word == key) return 0;
  if (auto closed = words_.extract(key)) {
    // Kept for the next word: a list that opens and closes each of many subkeys in turn
    // then allocates nothing for them.  What it read goes now.
    Word& w = closed.mapped();
    w.subkeys = Listing{};
    w.values = Listing{};
    w.nodes = Nodes{};
    w.count = -1;
    w.nodesEpoch = w.nodesStamp = 0;
    if (!spareWord_) spareWord_ = std::make_unique<SpareWord>();
    spareWord_->node = std::move(closed);
    return 0;
  }
  sim_.Fault("registry key " + std::to_string(key) + " closed but not open");
  return StatusRegistryBadKey;
}

Status Registry::QueryValue(RegistryKey key, std::string_view name, ValueRef* out) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (!ValidName(name)) return StatusRegistryInvalid;
  if (Status s = Injected(w->path)) return s;
  return Reading([&]() -> Status {
    const Nodes n = NodesOf(*w);
    if (!n.Exists()) return StatusKeyNotFound;
    // A value as the merged view shows it: the user's data under the system's spelling.
    RegistryValueData system, user;
    const bool inSystem = FindValue(n.system, name, &system), inUser = FindValue(n.user, name, &user);
    if (!inSystem && !inUser) return StatusValueNotFound;
    const RegistryValueData& data = inUser ? user : system;
    valueName_ = (inSystem ? system : user).name;
    valueData_ = data.data;
    *out = ValueRef{valueName_, data.type, valueData_};
    return 0;
  });
}

Status Registry::EnumKey(RegistryKey key, int64_t index, std::string_view* name) {
  Word* w;
  if (Status s = Listed(key, Lists::Subkeys, index, &w)) return s;
  if (index < 0) return StatusRegistryInvalid;
  const List& list = *w->subkeys.list;
  const size_t at = static_cast<size_t>(index), size = list.Size();
  if (at >= size) return StatusNoMoreEntries;
  *name = list.NameAt(at);
  w->subkeys.next = index + 1;
  // A long list read in order is read for its subkeys' values too, item by item (the
  // editor's value list): what those reads take from the whole store, where the keys lie
  // sorted by name and so scattered for a walk in the list's order, is asked for a few
  // items on.  (The prefetch is made here: a function that only reads and prefetches
  // counts as pure, and a call to it whose answer is unused is dropped.)
  constexpr size_t kAhead = 8, kLong = 1024;
  if (size >= kLong && at + kAhead < size) {
    const RegistryRows::Key* ahead[2] = {};
    if (list.store) {
      ahead[0] = &list.store->keys[list.storeAt[at + kAhead]];
    } else if (whole_ && whole_->valid) {
      const Item& item = list.items[at + kAhead];
      ahead[0] = whole_->KeyOfRow(item.system);
      ahead[1] = whole_->KeyOfRow(item.user);
    }
    for (const RegistryRows::Key* k : ahead) {
      if (!k) continue;
      __builtin_prefetch(k);
      __builtin_prefetch(reinterpret_cast<const char*>(k + 1) - 1);
    }
  }
  return 0;
}

Status Registry::EnumValue(RegistryKey key, int64_t index, ValueRef* out) {
  Word* w;
  if (Status s = Listed(key, Lists::Values, index, &w)) return s;
  if (index < 0) return StatusRegistryInvalid;
  const List& list = *w->values.list;
  if (static_cast<size_t>(index) >= list.items.size()) return StatusNoMoreEntries;
  const Item& v = list.items[static_cast<size_t>(index)];
  *out = ValueRef{list.Name(v), v.type, list.Data(v)};
  w->values.next = index + 1;
  return 0;
}

Status Registry::QueryKeyInfo(RegistryKey key, unsigned wants, KeyInfo* out) {
  *out = KeyInfo{};
  const bool subkeyList = (wants & KeyInfo::kLongestSubkey) != 0;
  const bool valueList = (wants & (KeyInfo::kValues | KeyInfo::kLongestValueName | KeyInfo::kLongestData)) != 0;
  Word* w;
  if (subkeyList || valueList) {
    if (Status s = Listed(key, subkeyList && valueList ? Lists::Both : subkeyList ? Lists::Subkeys : Lists::Values,
                          -1, &w))
      return s;
    if (subkeyList) {
      out->subkeys = static_cast<int32_t>(w->subkeys.list->Size());
      out->longestSubkey = static_cast<int32_t>(w->subkeys.list->longestName);
    }
    if (valueList) {
      const List& values = *w->values.list;
      *out = KeyInfo{out->subkeys, out->longestSubkey, static_cast<int32_t>(values.items.size()),
                     static_cast<int32_t>(values.longestName), static_cast<int32_t>(values.longestData)};
    }
    if (subkeyList || !(wants & KeyInfo::kSubkeys)) return 0;
  } else {
    if (!(w = Find(key))) return StatusRegistryBadKey;
    if (Status s = Injected(w->path)) return s;
  }
  // The count alone is the key's own: no list is read for it.
  return Reading([&]() -> Status {
    const Nodes n = NodesOf(*w);
    if (!n.Exists()) return StatusKeyNotFound;
    if (!(wants & KeyInfo::kSubkeys)) return 0;
    // Known already where the word was opened from its parent's list in this read.
    int64_t count = ReadKeeps() ? w->count : -1;
    if (count < 0) count = SubkeyCount(n);
    if (ReadKeeps()) w->count = count;
    out->subkeys = static_cast<int32_t>(count);
    return 0;
  });
}

Status Registry::SetValue(RegistryKey key, std::string_view name, int32_t type, std::string_view data) {
  Word* w = Find(key);
  return w ? SetValueAt(w->path, name, type, data) : StatusRegistryBadKey;
}

Status Registry::DeleteValue(RegistryKey key, std::string_view name) {
  Word* w = Find(key);
  return w ? DeleteValueAt(w->path, name) : StatusRegistryBadKey;
}

Status Registry::DeleteKey(RegistryKey parent, std::string_view path, bool subtree) {
  RegistryKeyPath target;
  if (Status s = PathBelow(parent, path, &target)) return s;
  return RemoveAt(target, subtree);
}

Status Registry::KeyFlags(RegistryKey key, uint32_t* flags) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (Status s = Injected(w->path)) return s;
  if (Status s = Reading([&] { return NodesOf(*w).Exists() ? 0 : StatusKeyNotFound; })) return s;
  *flags = Writable(WriteLayer(w->path.view)) ? RegistryWritable : RegistryReadOnly;
  return 0;
}

Status Registry::SetKeyFlags(RegistryKey key, uint32_t flags) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (key != RegistryRootSystem && key != RegistryRootUser) return StatusRegistryRefused;
  if (flags != (RegistrySetAccess | RegistryReadOnly) && flags != (RegistrySetAccess | RegistryWritable))
    return StatusRegistryInvalid;
  if (Status s = Injected(w->path)) return s;
  SetWritable(w->path.view, (flags & RegistryWritable) != 0);
  return 0;
}

Status Registry::StoredPath(RegistryKey key, std::string* out) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (Status s = Injected(w->path)) return s;
  RegistryKeyPath spelled;
  if (Status s = Spelled(w->path, &spelled)) return s;
  *out = Joined("", spelled.names);
  return 0;
}

Status Registry::Holders(RegistryKey key, std::string_view valueName, std::array<uint32_t, 2>* out) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (!valueName.empty() && !ValidName(valueName)) return StatusRegistryInvalid;
  if (Status s = Injected(w->path)) return s;
  return Reading([&]() -> Status {
    const int64_t s = FindIn(RegistryView::System, w->path.names);
    const int64_t u = FindIn(RegistryView::User, w->path.names);
    if (!s && !u) return StatusKeyNotFound;
    bool inSystem = s != 0, inUser = u != 0;
    if (!valueName.empty()) {
      inSystem = FindValue(s, valueName, nullptr);
      inUser = FindValue(u, valueName, nullptr);
      if (!inSystem && !inUser) return StatusValueNotFound;
    }
    *out = {inUser ? RegistryRootUser : 0, inSystem ? RegistryRootSystem : 0};
    return 0;
  });
}

Status Registry::RenameKey(RegistryKey root, std::string_view oldPath, std::string_view newPath, bool keep) {
  RegistryKeyPath from, to;
  if (Status s = PathBelow(root, oldPath, &from)) return s;
  if (Status s = PathBelow(root, newPath, &to)) return s;
  RegistryView layer = WriteLayer(from.view);
  if (from.names.empty() || to.names.empty() || WriteLayer(to.view) != layer) return StatusRegistryRefused;
  if (Status s = Injected(from)) return s;
  if (Status s = Injected(to)) return s;
  return Changing([&]() -> Status {
    const int64_t key = FindIn(layer, from.names);
    if (!key) return StatusKeyNotFound;
    const std::string& newName = to.names.back();
    if (to.names.size() == from.names.size() && AtOrBelow(to.names, from.names)) {
      // The same key: at most a new spelling.
      std::string spelled;
      FindKey(FindIn(layer, {from.names.begin(), from.names.end() - 1}), from.names.back(), &spelled);
      if (spelled == newName) return 0;
      if (!Writable(layer)) return StatusRegistryReadOnly;
      db::Use q(q_->respellKey);
      q->Bind(1, key).BindBlob(2, newName).BindBlob(3, reg::Folded(newName));
      q->Step();
      removedAt_ = ++stamp_;
      TrailsForget();
      return 0;
    }
    if (AtOrBelow(to.names, from.names) || AtOrBelow(from.names, to.names)) return StatusRegistryRefused;
    RegistryKeyPath parent{to.view, {to.names.begin(), to.names.end() - 1}};
    if (!Find(parent).Exists()) return StatusKeyNotFound;
    // The subtree fits below a path no longer than its own: only a longer one has it measured.
    if (JoinedLength(to.names) > JoinedLength(from.names) &&
        JoinedLength(to.names) + SubtreeDepth(key) > static_cast<size_t>(RegistryPathMax))
      return StatusRegistryInvalid;
    if (keep && Find(to).Exists()) return StatusTargetExists;
    if (!Writable(layer)) return StatusRegistryReadOnly;

    if (int64_t replaced = FindIn(layer, to.names)) RemoveKey(replaced);
    const int64_t oldParent = ParentOf(key), newParent = Ensure(parent, nullptr);
    {
      db::Use q(q_->moveKey);
      q->Bind(1, key).Bind(2, newParent).BindBlob(3, newName).BindBlob(4, reg::Folded(newName));
      q->Step();
    }
    if (newParent != oldParent) {
      CountChange(oldParent, -1);
      CountChange(newParent, 1);
    }
    removedAt_ = ++stamp_;
    TrailsForget();
    return 0;
  });
}

size_t Registry::SubtreeDepth(int64_t key) const {
  db::Use q(q_->depth);
  q->Bind(1, key);
  return q->Step() ? static_cast<size_t>(q->Int(0)) : 0;
}

Status Registry::RenameValue(RegistryKey key, std::string_view oldName, RegistryKey target,
                             std::string_view newName, bool keep) {
  if (!ValidName(oldName) || !ValidName(newName)) return StatusRegistryInvalid;
  Word *from, *to;
  if (Status s = Both(key, target, &from, &to)) return s;
  return Changing([&]() -> Status {
    Nodes destination = Find(to->path);
    if (!Find(from->path).Exists() || !destination.Exists()) return StatusKeyNotFound;
    RegistryView sourceLayer = WriteLayer(from->path.view), targetLayer = WriteLayer(to->path.view);
    const int64_t source = FindIn(sourceLayer, from->path.names);
    RegistryValueData value;
    if (!FindValue(source, oldName, &value)) return StatusValueNotFound;

    bool sameKey = sourceLayer == targetLayer && from->path.names.size() == to->path.names.size() &&
                   AtOrBelow(from->path.names, to->path.names);
    if (sameKey && reg::SameName(oldName, newName)) {
      if (value.name == newName) return 0;
      if (!Writable(sourceLayer)) return StatusRegistryReadOnly;
      db::Use q(q_->respellValue);
      q->Bind(1, source).BindBlob(2, reg::Folded(oldName)).BindBlob(3, newName).BindBlob(4, reg::Folded(newName));
      q->Step();
      ListChanged(source);
      return 0;
    }
    bool exists = FindValue(destination.user, newName, nullptr) || FindValue(destination.system, newName, nullptr);
    if (keep && exists) return StatusTargetExists;
    if (!Writable(sourceLayer)) return StatusRegistryReadOnly;
    int64_t into;
    if (Status s = WriteTarget(to->path, &into)) return s;

    if (FindValue(into, newName, nullptr)) {
      // The value there keeps its place and spelling.
      Put(into, newName, value.type, value.data);
      db::Use q(q_->deleteValue);
      q->Bind(1, source).BindBlob(2, reg::Folded(oldName));
      q->Step();
    } else {
      db::Use q(q_->moveValue);
      q->Bind(1, source).BindBlob(2, reg::Folded(oldName)).Bind(3, into).BindBlob(4, newName);
      q->BindBlob(5, reg::Folded(newName));
      q->Step();
    }
    ListChanged(source);
    ListChanged(into);
    return 0;
  });
}

Status Registry::CopyValue(RegistryKey source, std::string_view name, RegistryKey target,
                           std::string_view targetName, bool keep) {
  return Changing([&]() -> Status {
    ValueRef value;
    if (Status s = QueryValue(source, name, &value)) return s;
    // The source may be the target itself: take the bytes before writing.
    const int32_t type = value.type;
    const std::string data(value.data);
    ValueRef existing;
    Status probe = QueryValue(target, targetName, &existing);
    if (probe == 0 && keep) return StatusTargetExists;
    if (probe != 0 && probe != StatusValueNotFound) return probe;
    return SetValue(target, targetName, type, data);
  });
}

Status Registry::CopyKey(RegistryKey source, RegistryKey target, bool keep) {
  Word *from, *to;
  if (Status s = Both(source, target, &from, &to)) return s;
  if (from->path.names.empty()) return StatusRegistryRefused;
  return Changing([&]() -> Status {
    if (!Find(to->path).Exists()) return StatusKeyNotFound;
    RegistryTree tree;
    if (Status s = Snapshot(from->path, true, &tree)) return s;

    RegistryKeyPath destination = to->path;
    destination.names.push_back(tree.name);
    RegistryView layer = WriteLayer(destination.view);
    bool sourceShowsLayer = from->path.view == RegistryView::Merged || from->path.view == layer;
    if (sourceShowsLayer && AtOrBelow(destination.names, from->path.names)) return StatusRegistryRefused;
    if (JoinedLength(destination.names) + Depth(tree) > static_cast<size_t>(RegistryPathMax))
      return StatusRegistryInvalid;
    if (keep && Find(destination).Exists()) return StatusTargetExists;
    if (!Writable(layer)) return StatusRegistryReadOnly;
    WriteTree(Ensure(destination, nullptr), tree);
    return 0;
  });
}

void Registry::WriteTree(int64_t key, const RegistryTree& tree) {
  for (const auto& v : tree.values) Put(key, v.name, v.type, v.data);
  for (const auto& sub : tree.subkeys) {
    int64_t child = FindKey(key, sub.name, nullptr);
    if (child == 0) child = AddKey(key, sub.name);
    WriteTree(child, sub);
  }
}

// ---- by path ----

Status Registry::CreatePath(const RegistryKeyPath& key, bool* created) {
  if (created) *created = false;
  if (Status s = CheckKeyPath(key)) return s;
  if (Status s = Injected(key)) return s;
  return Changing([&]() -> Status {
    if (Find(key).Exists()) return 0;
    if (!Writable(WriteLayer(key.view))) return StatusRegistryReadOnly;
    Ensure(key, created);
    return 0;
  });
}

Status Registry::SetValueAt(const RegistryKeyPath& key, std::string_view name, int32_t type,
                            std::string_view data) {
  if (Status s = CheckKeyPath(key)) return s;
  if (Status s = CheckValue(name, type, data)) return s;
  if (Status s = Injected(key)) return s;
  return Changing([&]() -> Status {
    int64_t into;
    if (Status s = WriteTarget(key, &into)) return s;
    Put(into, name, type, data);
    return 0;
  });
}

Status Registry::DeleteValueAt(const RegistryKeyPath& key, std::string_view name) {
  if (Status s = CheckKeyPath(key)) return s;
  if (!ValidName(name)) return StatusRegistryInvalid;
  if (Status s = Injected(key)) return s;
  return Changing([&]() -> Status {
    if (!Find(key).Exists()) return StatusKeyNotFound;
    RegistryView layer = WriteLayer(key.view);
    const int64_t from = FindIn(layer, key.names);
    if (!FindValue(from, name, nullptr)) return StatusValueNotFound;
    if (!Writable(layer)) return StatusRegistryReadOnly;
    db::Use q(q_->deleteValue);
    q->Bind(1, from).BindBlob(2, reg::Folded(name));
    q->Step();
    ListChanged(from);
    return 0;
  });
}

Status Registry::RemoveAt(const RegistryKeyPath& key, bool subtree) {
  if (Status s = CheckKeyPath(key)) return s;
  if (key.names.empty()) return StatusRegistryRefused;
  if (Status s = Injected(key)) return s;
  return Changing([&]() -> Status {
    RegistryView layer = WriteLayer(key.view);
    const int64_t gone = FindIn(layer, key.names);
    if (!gone) return StatusKeyNotFound;
    if (!subtree) {
      db::Use q(q_->hasSubkeys);
      q->Bind(1, gone);
      if (q->Step()) return StatusKeyHasSubkeys;
    }
    if (!Writable(layer)) return StatusRegistryReadOnly;
    RemoveKey(gone);
    return 0;
  });
}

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

void Registry::LayerRows::Clear() {
  text.clear();
  keys.clear();
  values.clear();
  subkeysOf.Clear();
  valuesOf.Clear();
}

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

Status Registry::Spelled(const RegistryKeyPath& key, RegistryKeyPath* out) const {
  return Reading([&]() -> Status {
    if (!Find(key).Exists()) return StatusKeyNotFound;
    // Level by level, as the merged lists spell them.
    int64_t s = key.view != RegistryView::User ? kSystemRoot : 0;
    int64_t u = key.view != RegistryView::System ? kUserRoot : 0;
    *out = RegistryKeyPath{key.view, {}};
    std::string systemName, userName;
    for (const auto& name : key.names) {
      if (s) s = FindKey(s, name, &systemName);
      if (u) u = FindKey(u, name, &userName);
      out->names.push_back(s ? systemName : userName);
    }
    return 0;
  });
}

Status Registry::Clear() {
  return Changing([&]() -> Status {
    db_->Exec("DELETE FROM vals");
    db_->Exec("DELETE FROM keys");
    removedAt_ = ++stamp_;
    TrailsForget();
    return 0;
  });
}

}  // namespace sim
