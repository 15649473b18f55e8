// The registry's key words, a key's own reads and the changes.
//
// Cost: a lookup is a statement per level of the path (within one change, only the levels
// that differ from the last path looked up); a key's list is one statement per layer and
// a merge of the two, linear in its items; a key's count of subkeys is one row.  A change
// costs the keys and values it writes, a removal the subtree it removes.
#include "simhost/registry/registry.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <stdexcept>

#include "simhost/core/large_pages.h"
#include "simhost/core/name_index.h"
#include "simhost/io/safe_writer.h"
#include "simhost/registry/registry_store.h"

namespace sim {

namespace reg {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Most names compared are spelled alike.
  if (a == b) return true;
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
// many it has (the two roots, which have no row, count theirs).  The store keeps it
// itself, whoever changes the keys.  The keys' statement is what SQLite makes of the
// earlier one as the column is added.
#define ZOL_COUNT_TRIGGERS                                                                                     \
  "CREATE TRIGGER keys_added AFTER INSERT ON keys BEGIN "                                                    \
  "UPDATE keys SET subkeys = subkeys + 1 WHERE id = NEW.parent; END",                                        \
      "CREATE TRIGGER keys_removed AFTER DELETE ON keys BEGIN "                                              \
      "UPDATE keys SET subkeys = subkeys - 1 WHERE id = OLD.parent; END",                                    \
      "CREATE TRIGGER keys_moved AFTER UPDATE OF parent ON keys WHEN OLD.parent != NEW.parent BEGIN "        \
      "UPDATE keys SET subkeys = subkeys - 1 WHERE id = OLD.parent; "                                        \
      "UPDATE keys SET subkeys = subkeys + 1 WHERE id = NEW.parent; END"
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
        ZOL_COUNT_TRIGGERS,
    },
    &kSchemaWithoutCounts,
    {
        "ALTER TABLE keys ADD COLUMN subkeys INTEGER NOT NULL DEFAULT 0",
        "UPDATE keys SET subkeys = (SELECT count(*) FROM keys c WHERE c.parent = keys.id) "
        "WHERE id IN (SELECT parent FROM keys)",
        ZOL_COUNT_TRIGGERS,
    }};
#undef ZOL_COUNT_TRIGGERS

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

using reg::BlobOf;
using reg::KeySink;
using reg::kSystemRoot;
using reg::kUserRoot;
using reg::RootOf;
using reg::StoreStatus;
using reg::ValueSink;

Registry::Statements::Statements(db::Database& d)
    : findKey(d, "SELECT id, name FROM keys WHERE parent = ?1 AND fold = ?2"),
        listKeys(d, "SELECT id, name FROM keys WHERE parent = ?1 ORDER BY seq"),
        keptCount(d, "SELECT subkeys FROM keys WHERE id = ?1"),
        countRun(d, "SELECT id, subkeys FROM keys WHERE id BETWEEN ?1 AND ?2"),
        countSubkeys(d, "SELECT count(*) FROM keys WHERE parent = ?1"),
        // The names two lists share: each of the first list's looked up in the second.
        sharedSubkeys(d,
                      "SELECT count(*) FROM keys a WHERE a.parent = ?1 AND "
                      "EXISTS (SELECT 1 FROM keys b WHERE b.parent = ?2 AND b.fold = a.fold)"),
        findValue(d, "SELECT name, type, data FROM vals WHERE key = ?1 AND fold = ?2"),
        anySubkeyInRun(d, "SELECT 1 FROM keys WHERE parent BETWEEN ?1 AND ?2 LIMIT 1"),
        listValues(d, "SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY seq"),
        countKeyValues(d, "SELECT count(*) FROM vals WHERE key = ?1"),
        addKey(d,
               "INSERT INTO keys(parent, seq, name, fold) "
               "VALUES(?1, (SELECT coalesce(max(seq), 0) + 1 FROM keys WHERE parent = ?1), ?2, ?3)"),
        respellKey(d, "UPDATE keys SET name = ?2, fold = ?3 WHERE id = ?1"),
        moveKey(d,
                "UPDATE keys SET parent = ?2, name = ?3, fold = ?4, seq = CASE WHEN parent = ?2 THEN seq "
                "ELSE (SELECT coalesce(max(seq), 0) + 1 FROM keys WHERE parent = ?2) END WHERE id = ?1"),
        hasSubkeys(d, "SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1"),
        removeValues(d,
                     "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id) "
                     "DELETE FROM vals WHERE key IN t"),
        removeKeys(d,
                   "WITH RECURSIVE t(id) AS (SELECT ?1 UNION ALL SELECT k.id FROM keys k JOIN t ON k.parent = t.id) "
                   "DELETE FROM keys WHERE id IN t"),
        depth(d,
              "WITH RECURSIVE t(id, n) AS (SELECT ?1, 0 UNION ALL "
              "SELECT k.id, t.n + 1 + length(k.name) FROM keys k JOIN t ON k.parent = t.id) SELECT max(n) FROM t"),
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
        subkeyRunTaken(d,
                       "SELECT count(*) FROM keys INDEXED BY keys_in_order WHERE parent BETWEEN ?1 AND ?2 AND "
                       "zol_take_key(parent, seq, id, name)"),
        valueRunTaken(d,
                      "SELECT count(*) FROM vals WHERE key BETWEEN ?1 AND ?2 AND "
                      "zol_take_value(key, seq, name, type, data)"),
        // Each count alone, so that SQLite counts a tree's entries rather than reading its rows.
        wholeCounts(d,
                    "SELECT (SELECT count(*) FROM keys), (SELECT coalesce(max(id), 0) FROM keys), "
                    "(SELECT count(*) FROM vals), (SELECT page_count * page_size FROM pragma_page_count, pragma_page_size)"),
        // The index of places holds every column read: its order is each list's.
        wholeKeys(d, "SELECT parent, seq, id, name FROM keys ORDER BY parent, seq, name, fold"),
        wholeValues(d, "SELECT key, seq, name, type, data FROM vals ORDER BY key"),
        wholeKeysTaken(d, "SELECT count(*) FROM keys INDEXED BY keys_in_order WHERE zol_take_key(parent, seq, id, name)"),
        wholeValuesTaken(d, "SELECT count(*) FROM vals WHERE zol_take_value(key, seq, name, type, data)"),
        // The folded names: their index is the narrowest that holds every key.
        anyKeyPasses(d, "SELECT 1 FROM keys WHERE zol_row_test(fold) LIMIT 1"),
        anyValuePasses(d, "SELECT 1 FROM vals WHERE zol_row_test(name, type, data) LIMIT 1"),
        lastKey(d, "SELECT max(id) FROM keys"),
        countKeys(d, "SELECT count(*) FROM keys"),
        countValues(d, "SELECT count(*) FROM vals"),
        allKeys(d, "SELECT parent, seq, id, name FROM keys ORDER BY parent, seq"),
        allValues(d, "SELECT key, seq, name, type, data FROM vals") {}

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
    // Each key before its subkeys, which count themselves in its row.
    db::Statement addKey(*db_, "INSERT INTO keys(id, parent, seq, name, fold) VALUES(?1, ?2, ?3, ?4, ?5)");
    for (size_t i = 0; i < rows.size(); ++i) {
      const KeyRow& r = rows[i];
      db::Use q(addKey);
      q->Bind(1, static_cast<int64_t>(i) + 1).Bind(2, r.parent).Bind(3, r.seq).BindBlob(4, r.name).BindBlob(5, r.fold);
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
    // What a killed session left half written in the data folder (a store it was making):
    // by their paths, which are the data folder's own names.
    sim_.AfterDataChecked([dataDir] { RemoveOrphanTemporaries(dataDir); });
    struct stat st{};
    const bool present = ::lstat(file.c_str(), &st) == 0;
    if (sim_.DataRefused()) {
      // A folder the host refuses for another file gets no store, and its store is not
      // opened; the store or the seed is read all the same, so that what it holds wrong
      // is told too.
      if (!present) readSeed();
      else if (std::string wrong = db::Database::CheckFile(file); !wrong.empty())
        sim_.ReportDataProblem({file.string(), 0, wrong, true});
    } else if (present || readSeed()) {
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

Status Registry::AsOneChange(const std::function<Status()>& change) {
  // What `change` wrote before it refused goes back, even inside a larger change.
  return Changing(change, db::Transaction::Write);
}

// ---- a key's own reads ----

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

int64_t Registry::FindIn(RegistryView layer, const std::vector<std::string>& names) const {
  if (const SortedRows* w = WholeForLookups()) {
    uint32_t at = w->At(RootOf(layer));
    for (const auto& name : names)
      if ((at = w->Subkey(at, name)) == SortedRows::kNone) return 0;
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
    word.listedIn.reset();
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


void Registry::CountListed(const List& list) const {
  if ((list.store && list.storeCounted) || list.counts.size() == list.Size()) return;
  list.counts.assign(list.Size(), -1);
  // Each key one layer holds, by its row; the rows of a run of them in one statement.
  std::vector<std::pair<int64_t, size_t>> held;
  for (size_t i = 0; i < list.Size(); ++i) {
    const Nodes n = list.NodesAt(i);
    if (!n.system != !n.user) held.emplace_back(n.system ? n.system : n.user, i);
  }
  if (!std::is_sorted(held.begin(), held.end())) std::sort(held.begin(), held.end());
  std::vector<int64_t> rows(held.size());
  for (size_t i = 0; i < held.size(); ++i) rows[i] = held[i].first;
  reg::ForEachRun(rows, [&](size_t begin, size_t end) {
    db::Use q(q_->countRun);
    q->Bind(1, rows[begin]).Bind(2, rows[end - 1]);
    while (q->Step()) {
      const int64_t row = q->Int(0);
      if (row >= rows[begin] && row <= rows[end - 1]) list.counts[held[begin + static_cast<size_t>(row - rows[begin])].second] = q->Int(1);
    }
  });
}

const Registry::SortedRows* Registry::ListedKeys(Nodes n) const {
  // A list this long is read as rows: a large share of it is asked for values, as a rule.
  constexpr int64_t kLong = 1024;
  if (!ReadKeeps() || !n.system == !n.user) return nullptr;
  SortedRows* rows = listed_.get();
  if (Current(rows) && rows->rows[0] == n.system && rows->rows[1] == n.user) return rows;
  const int64_t key = n.system ? n.system : n.user;
  if (CountOf(key) < kLong) return nullptr;
  if (!rows) (listed_ = std::make_unique<SortedRows>()), rows = listed_.get();
  RowsBuilder builder(rows, n.system, n.user);
  TakeRows(builder, false, q_->subkeyRunTaken, q_->subkeyRun, [&](const RangeReader& read) { read(key, key); });
  rows->valuesRead = false;
  rows->version = db_->CurrentVersion();
  rows->epoch = db_->Epoch();
  rows->stamp = stamp_;
  rows->valid = true;
  listedAsked_ = 0;
  return rows;
}

const Registry::SortedRows* Registry::ListedRows(const Word& word) {
  // Asked this many times of keys of the list before their values are read.
  constexpr size_t kAsked = 64;
  SortedRows* rows = listed_.get();
  const List* list = word.listedIn.get();
  if (!ReadKeeps() || !list || !rows || list->store != rows->parts || !Current(rows)) return nullptr;
  if (rows->valuesRead) return rows;
  if (++listedAsked_ < kAsked) return nullptr;
  // The values of the listed keys and of the key itself, a run of rows at a time, added to
  // the rows in place: what the lists hold of them stays where it is.
  std::vector<int64_t> owners(rows->rows.begin(), rows->rows.end());
  std::erase(owners, 0);
  RowsBuilder values(rows);
  TakeRows(values, true, q_->valueRunTaken, q_->valueRun, [&](const RangeReader& read) { reg::Runs(owners, read); });
  rows->valuesRead = true;
  return rows;
}

const Registry::SortedRows* Registry::ListedSubtree(int64_t system, int64_t user, std::string_view name) const {
  SortedRows* rows = listed_.get();
  if (!Current(rows) || !rows->valuesRead || rows->rows[0] != system || rows->rows[1] != user) return nullptr;
  // The listed keys' own subkeys were not read: there must be none.  Asked of the rows
  // from the lowest of them to the highest, which may hold other keys too (then the
  // subtree is read after all).
  const auto [low, high] = std::minmax_element(rows->rows.begin() + 2, rows->rows.end());
  if (low != rows->rows.end()) {
    db::Use q(q_->anySubkeyInRun);
    q->Bind(1, *low).Bind(2, *high);
    if (q->Step()) return nullptr;
  }
  NameTops(rows, name);
  return rows;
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
        if (const SortedRows* whole = WholeForLookups()) {
          ListFromRows(*whole, n.system, n.user, values, list.get());
        } else if (const SortedRows* rows = values ? nullptr : ListedKeys(n)) {
          ListFromRows(*rows, n.system, n.user, false, list.get());
          list->storeCounted = false;
        } else {
          Merged(n.system, n.user, values, list.get());
        }
        list->key = n;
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

bool Registry::FindValue(int64_t key, std::string_view name, RegistryValueData* out) const {
  if (key == 0) return false;
  if (const SortedRows* w = WholeForLookups()) {
    const uint32_t at = w->At(key);
    const RegistryRows::Value* v = at == SortedRows::kNone ? nullptr : w->Value(at, name);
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

// ---- changes ----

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

int64_t Registry::AddKey(int64_t parent, std::string_view name) {
  {
    db::Use q(q_->addKey);
    q->Bind(1, parent).BindBlob(2, name).BindBlob(3, reg::Folded(name));
    q->Step();
  }
  const int64_t key = sqlite3_last_insert_rowid(db_->handle());
  ListChanged(parent);
  createdAt_ = stamp_;
  TrailsKeyAdded(parent, name, key);
  return key;
}

void Registry::RemoveKey(int64_t key) {
  for (db::Statement* s : {&q_->removeValues, &q_->removeKeys}) {
    db::Use q(*s);
    q->Bind(1, key);
    q->Step();
  }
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
  std::shared_ptr<const List> listedIn;
  size_t listedAt = 0;
  if (Status s = Reading([&] {
        // The subkey just listed, in the read that listed it: its rows are in the list.
        const Word* above = !db_->Writing() && path.find('\\') == std::string_view::npos ? Find(parent) : nullptr;
        if (above && (above->path.view != target.view || above->path.names.size() + 1 != target.names.size()))
          above = nullptr;  // the name led into a root
        const Listing* l = above ? &above->subkeys : nullptr;
        if (l && l->valid && l->epoch == db_->Epoch() && l->next > 0 && LocallyCurrent(*l)) {
          const size_t at = static_cast<size_t>(l->next - 1);
          if (reg::SameName(l->list->NameAt(at), path)) {
            found = l->list->NodesAt(at);
            listedIn = l->list;
            listedAt = at;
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
    w->count = -1;
    w->listedIn = std::move(listedIn);
    w->listedAt = listedAt;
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
    w.listedIn.reset();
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
    if (const SortedRows* rows = ListedRows(*w)) {
      const RegistryRows::Value* v = rows->Value(rows->At(n.system ? n.system : n.user), name);
      if (!v) return StatusValueNotFound;
      valueName_ = rows->Text().substr(v->name, v->nameSize);
      valueData_ = rows->Text().substr(v->data, v->dataSize);
      *out = ValueRef{valueName_, v->type, valueData_};
      return 0;
    }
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
    // Known already once asked, or read with the counts of the list the word was opened
    // from in this read.
    int64_t count = ReadKeeps() ? w->count : -1;
    if (count < 0 && ReadKeeps() && w->listedIn) {
      CountListed(*w->listedIn);
      count = w->listedIn->SubkeysAt(w->listedAt);
    }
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
    const int64_t newParent = Ensure(parent, nullptr);
    db::Use q(q_->moveKey);
    q->Bind(1, key).Bind(2, newParent).BindBlob(3, newName).BindBlob(4, reg::Folded(newName));
    q->Step();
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
