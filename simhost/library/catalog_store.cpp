/*
 * Keeps a catalog's entries in an SQLite database, whether in a file, in memory or opened from an
 * image of its bytes. An entry is one row of `entries` plus a numbered row of `lines` for each of
 * its text lines, tied together by the entry's id. Methods that touch entries run in one
 * transaction and use statements prepared once per store; database outcomes become host statuses
 * at the end. Seeding fills a store from catalog JSON, and images of seeded stores can be made,
 * checked and dated. CatalogHold works apart from the stores, on a connection of its own that
 * keeps others out of the file.
 */
#include "simhost/library/catalog_store.h"

#include <ctime>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>

#include "host/entries.h"
#include "host/library.h"
#include "simhost/core/data.h"
#include "simhost/library/libraries.h"

namespace sim {

namespace {

// CheckedImage compares the text of these statements with what a database says of itself, so even
// a change of spacing makes existing databases unknown. `id` is SQLite's own row id, which is how
// sqlite3_last_insert_rowid finds a new entry; `lines` has no row ids, so adding lines does not
// disturb that value. Nothing in the schema ties lines to their entry, so whoever deletes an entry
// must delete its lines as well.
const db::Schema kSchema{
    0x5a4f4c43,  // "ZOLC"
    1,
    {
        "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID",
        // `lists`: the entry's tree of named lists as JSON, or NULL; `extra`: the fields of
        // the seed's entry that the host does not use, as a JSON object, or NULL.
        "CREATE TABLE entries(id INTEGER PRIMARY KEY, name TEXT NOT NULL, type TEXT NOT NULL, "
        "description BLOB NOT NULL, created INTEGER NOT NULL, modified INTEGER NOT NULL, lists TEXT, extra TEXT, "
        "UNIQUE(name, type))",
        "CREATE TABLE lines(entry INTEGER NOT NULL, n INTEGER NOT NULL, text BLOB NOT NULL, PRIMARY KEY(entry, n)) "
        "WITHOUT ROWID",
    }};

// Busy is kept apart from other failures so that a caller can tell a catalog in use from one that
// cannot be read. WriteStatus differs only in its status for the other failures.
Status ReadStatus(db::Outcome outcome) {
  return outcome == db::Outcome::Ok ? 0 : outcome == db::Outcome::Busy ? StatusMemberBusy : StatusMemberUnreadable;
}

Status WriteStatus(db::Outcome outcome) {
  return outcome == db::Outcome::Ok ? 0 : outcome == db::Outcome::Busy ? StatusMemberBusy : StatusMemberWriteFailed;
}

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

}  // namespace

std::vector<std::string> EntryLines::ToVector() const {
  std::vector<std::string> out;
  out.reserve(size());
  for (size_t i = 0; i < size(); ++i) out.emplace_back((*this)[i]);
  return out;
}

// The numbers in the SQL are the positions the methods bind, and the order of the selected columns
// is the order they read. In `add`, a NULL ?7 makes `modified` the same as `created`: with ?4 at
// 1000 both become 1000, and with ?7 at 1500 `modified` is 1500. `prefix` compares with substr and
// not LIKE, so % and _ in a name are ordinary characters.
struct CatalogStore::Statements {
  explicit Statements(db::Database& d)
      : find(d, "SELECT id, lists, description FROM entries WHERE name = ?1 AND type = ?2"),
        add(d,
            "INSERT INTO entries(name, type, description, created, modified, lists, extra) "
            "VALUES(?1, ?2, ?3, ?4, coalesce(?7, ?4), ?5, ?6)"),
        update(d, "UPDATE entries SET modified = ?2, lists = ?3 WHERE id = ?1"),
        clearLines(d, "DELETE FROM lines WHERE entry = ?1"),
        addLine(d, "INSERT INTO lines(entry, n, text) VALUES(?1, ?2, ?3)"),
        lines(d, "SELECT text FROM lines WHERE entry = ?1 ORDER BY n"),
        list(d, "SELECT id, name, type, description, lists FROM entries ORDER BY id"),
        whole(d,
              "SELECT id, description, lists, extra, created, modified FROM entries WHERE name = ?1 AND type = ?2"),
        count(d, "SELECT count(*) FROM entries"),
        remove(d, "DELETE FROM entries WHERE id = ?1"),
        rename(d, "UPDATE entries SET name = ?2, modified = ?3 WHERE id = ?1"),
        describe(d, "UPDATE entries SET description = ?2, modified = ?3 WHERE id = ?1"),
        prefix(d,
               "SELECT name FROM entries WHERE type = ?1 AND substr(name, 1, ?3) = ?2 ORDER BY id LIMIT ?4") {}
  db::Statement find, add, update, clearLines, addLine, lines, list, whole, count, remove, rename, describe, prefix;
};

// The statements are prepared on the database, so `db_` must be declared ahead of `q_`: it is then
// made first and destroyed last.
CatalogStore::CatalogStore(std::unique_ptr<db::Database> db)
    : db_(std::move(db)), q_(std::make_unique<Statements>(*db_)) {}

// Defined here because Statements is an incomplete type outside this file, and the unique_ptr
// needs the whole type to delete it.
CatalogStore::~CatalogStore() = default;

std::unique_ptr<CatalogStore> CatalogStore::Open(const std::filesystem::path& file, bool create, int busyMillis,
                                                 std::string* problem) {
  auto db = db::Database::Open(file, kSchema, create, busyMillis, problem);
  return db ? std::unique_ptr<CatalogStore>(new CatalogStore(std::move(db))) : nullptr;
}

std::unique_ptr<CatalogStore> CatalogStore::InMemory(std::string* problem) {
  auto db = db::Database::InMemory(kSchema, problem);
  return db ? std::unique_ptr<CatalogStore>(new CatalogStore(std::move(db))) : nullptr;
}

std::unique_ptr<CatalogStore> CatalogStore::FromImage(std::string_view image, std::string* problem) {
  auto db = db::Database::FromImage(image, problem);
  return db ? std::unique_ptr<CatalogStore>(new CatalogStore(std::move(db))) : nullptr;
}

// Digests the content and not the bytes of the image. An image that cannot be opened gives 0, and
// the reason is dropped.
uint64_t CatalogStore::ImageContent(std::string_view image) {
  // The image of a database with a log says so in its header (bytes 18 and 19), which a
  // database in memory cannot open: read as one without.
  std::string copy(image);
  if (copy.size() >= 100 && copy[18] == 2 && copy[19] == 2) copy[18] = copy[19] = 1;
  std::string problem;
  auto db = db::Database::FromImage(copy, &problem);
  return db ? db::ContentDigest(db->handle()) : 0;
}

std::unique_ptr<CatalogStore> CatalogStore::FromSharedImage(std::shared_ptr<const std::string> image) {
  return std::unique_ptr<CatalogStore>(new CatalogStore(db::Database::FromSharedImage(std::move(image))));
}

std::unique_ptr<CatalogStore> CatalogStore::FromImageMaker(db::Database::ImageMaker make) {
  return std::unique_ptr<CatalogStore>(new CatalogStore(db::Database::FromImageMaker(std::move(make))));
}

// Returns the bytes as they came, with their log mark, when they are a database of exactly this
// schema, and an empty string with `reason` set otherwise. The changed copy serves the check
// alone.
std::string CatalogStore::CheckedImage(std::string_view bytes, std::string* reason) {
  // The length is given as 16 because the mark at the head of a database is 15 characters and a
  // null, which a plain literal would lose. The test for 100 bytes, the size of the header, also
  // makes the writes to bytes 18 and 19 below stay in range.
  if (bytes.size() < 100 || bytes.substr(0, 16) != std::string_view("SQLite format 3", 16)) {
    *reason = "not a database";
    return {};
  }
  // A copy in memory reads no log: the file's mark that it keeps one is taken off there.
  std::string copy(bytes);
  copy[18] = copy[19] = 1;
  auto db = db::Database::FromImage(copy, reason);
  if (!db) return {};
  // A set, so the order in which the tables were made does not count. The index SQLite makes by
  // itself for UNIQUE has a NULL sql and is left out by the query.
  std::set<std::string> statements;
  int64_t application = 0, version = 0;
  {
    db::Statement a(*db, "PRAGMA application_id"), v(*db, "PRAGMA user_version"),
        s(*db, "SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL");
    if (a.Step()) application = a.Int(0);
    if (v.Step()) version = v.Int(0);
    while (s.Step()) statements.emplace(s.Blob(0));
  }
  // SQLite gives the application id as a signed number of 32 bits; the cast lets an id with its
  // top bit set compare equal to the unsigned one in the schema.
  if (static_cast<uint32_t>(application) != kSchema.application || version != kSchema.version ||
      statements != std::set<std::string>(kSchema.statements.begin(), kSchema.statements.end())) {
    *reason = "a database the host does not know (another schema or version)";
    return {};
  }
  return std::string(bytes);
}

// The filler adds nothing and reports success, so the store counts as seeded though it has no
// entries.
bool CatalogStore::SeedEmpty(std::string* reason) {
  return db_->Seed([](std::string*) { return true; }, reason);
}

bool CatalogStore::Seed(const SeedOpener& open, std::string* reason) { return Seed(open, reason, Now()); }

// An empty string is the sign of failure here and in SeedImage; the image of a store is never
// taken unless seeding succeeded.
std::string CatalogStore::MakeEmptyImage(std::string* reason) {
  std::unique_ptr<CatalogStore> store = InMemory(reason);
  return store && store->SeedEmpty(reason) ? store->Image() : std::string();
}

// Prefers the image embedded in the program and otherwise makes one on the first call and shares
// it among the stores that follow. A failure is not remembered, so the next call tries again.
std::unique_ptr<CatalogStore> CatalogStore::Empty(std::string* reason) {
  if (const EmbeddedStore* made = EmbeddedStoreOf(kEmptyCatalogImage))
    return std::unique_ptr<CatalogStore>(new CatalogStore(db::Database::FromFixedImage(made->image)));
  static std::shared_ptr<const std::string> image;
  if (!image) {
    std::string made = MakeEmptyImage(reason);
    if (made.empty()) return nullptr;
    image = std::make_shared<const std::string>(std::move(made));
  }
  return FromSharedImage(image);
}

// `now` becomes the creation time of entries whose JSON gives none, so the caller decides what
// such entries are dated with.
std::string CatalogStore::SeedImage(std::string_view text, int64_t now, std::string* reason) {
  std::unique_ptr<CatalogStore> store = InMemory(reason);
  const bool seeded =
      store && store->Seed([&](std::string*) { return std::make_unique<std::istringstream>(std::string(text)); },
                           reason, now);
  return seeded ? store->Image() : std::string();
}

// Without a ready image the text is seeded on the spot. With one the text is not used: entries
// dated kUndated get the present time instead.
std::string CatalogStore::EmbeddedImage(std::string_view made, std::string_view text, std::string* reason) {
  if (made.empty()) return SeedImage(text, Now(), reason);
  std::unique_ptr<CatalogStore> store = FromImage(made, reason);
  if (!store) return {};
  db::Transaction t(*store->db_, db::Transaction::Write);
  {
    // Each column is judged by itself: an entry created at kUndated but modified at 500 gets a new
    // creation time and keeps 500. The time is bound once, so all entries dated here get the same
    // one. The block ends the statement before the commit.
    db::Statement date(*store->db_,
                       "UPDATE entries SET created = CASE created WHEN ?1 THEN ?2 ELSE created END, "
                       "modified = CASE modified WHEN ?1 THEN ?2 ELSE modified END WHERE created = ?1 OR modified = ?1");
    date.Bind(1, kUndated).Bind(2, Now()).Step();
  }
  if (t.Commit() != db::Outcome::Ok) {
    *reason = store->db_->Problem();
    return {};
  }
  return store->Image();
}

// Stores entries one at a time as ReadCatalog hands them over, so the catalog is never held whole.
// The second callback empties both tables, for a reader that has to start again from the
// beginning.
bool CatalogStore::Seed(const SeedOpener& open, std::string* reason, int64_t now) {
  return db_->Seed(
      [&](std::string* problem) {
        std::unique_ptr<std::istream> seed = open(problem);
        if (!seed) return false;
        std::istream& json = *seed;
        // Kept apart from `read` because the two failures are explained by different sides: the
        // reader fills in `problem` for bad JSON, the database for an entry that could not be
        // stored.
        bool stored = true;
        bool read = ReadCatalog(
            json,
            [&](CatalogEntry&& e) {
              // Of two entries of one name and type, the first is the one readers met.
              {
                db::Use q(q_->find);
                q->BindText(1, e.name).BindText(2, e.type);
                if (q->Step()) return true;
              }
              {
                db::Use q(q_->add);
                // An entry without a creation time gets `now`. One without a modification time
                // binds NULL at 7 below, and the statement then repeats the creation time.
                q->BindText(1, e.name).BindText(2, e.type).BindBlob(3, e.description).Bind(4, e.created.value_or(now));
                if (e.modified) {
                  q->Bind(7, *e.modified);
                } else {
                  q->BindNull(7);
                }
                if (e.lists) {
                  q->BindText(5, StoredListToJson(*e.lists).dump());
                } else {
                  q->BindNull(5);
                }
                if (e.extra.empty()) {
                  q->BindNull(6);
                } else {
                  q->BindText(6, e.extra);
                }
                q->Step();
              }
              // Taken after the entry's row is in and before its lines, which carry this id.
              const int64_t id = sqlite3_last_insert_rowid(db_->handle());
              for (size_t n = 0; n < e.lines.size(); ++n) {
                db::Use q(q_->addLine);
                q->Bind(1, id).Bind(2, static_cast<int64_t>(n)).BindBlob(3, e.lines[n]);
                q->Step();
              }
              stored = db_->OutcomeOf() == db::Outcome::Ok;
              return stored;
            },
            [&] { db_->Exec("DELETE FROM lines; DELETE FROM entries"); }, problem);
        if (read && !stored) *problem = db_->Problem();
        return read && stored;
      },
      reason);
}

// The entries and their lines are read in one transaction, so both show the same state of the
// catalog. Without `withContent` the lines and lists stay empty, which a caller must not take for
// an entry that has none.
Status CatalogStore::List(std::vector<CatalogEntry>* out, bool withContent) {
  out->clear();
  db::Transaction read(*db_, db::Transaction::Read);
  if (!read.ok()) return ReadStatus(read.Begun());
  // Runs parallel to `out`: ids[i] belongs to (*out)[i]. The lines are read in a second pass, once
  // the query over the entries has ended.
  std::vector<int64_t> ids;
  {
    db::Use q(q_->list);
    while (q->Step()) {
      CatalogEntry& e = out->emplace_back();
      ids.push_back(q->Int(0));
      e.name.assign(q->Blob(1));
      e.type.assign(q->Blob(2));
      e.description.assign(q->Blob(3));
      if (withContent && !q->IsNull(4)) {
        StoredList tree;
        std::string why;
        // The parser is told not to throw, and lists that cannot be read are left unset here so
        // that one bad entry does not stop the listing. Read answers StatusMemberUnreadable for
        // the same entry.
        if (StoredListFromJson(nlohmann::json::parse(q->Blob(4), nullptr, false), &tree, &why)) e.lists = std::move(tree);
      }
    }
  }
  for (size_t i = 0; withContent && i < ids.size(); ++i) {
    db::Use q(q_->lines);
    q->Bind(1, ids[i]);
    while (q->Step()) (*out)[i].lines.emplace_back(q->Blob(0));
  }
  return ReadStatus(read.Commit());
}

// Builds on Get and parses the lists it returns as text. They are parsed before anything is moved
// into `out`, so an entry whose lists cannot be read leaves `out` empty and not half filled.
Status CatalogStore::Read(std::string_view name, std::string_view type, EntryContent* out) {
  *out = EntryContent{};
  StoredEntry whole;
  if (Status s = Get(name, type, &whole)) return s;
  if (whole.lists) {
    StoredList tree;
    std::string why;
    if (!StoredListFromJson(nlohmann::json::parse(*whole.lists, nullptr, false), &tree, &why))
      return StatusMemberUnreadable;
    out->lists = std::move(tree);
  }
  out->lines = std::move(whole.lines);
  out->description = std::move(whole.description);
  out->extra = std::move(whole.extra);
  out->created = whole.created;
  out->modified = whole.modified;
  return 0;
}

// Answers -1 for any failure, which keeps an empty catalog's 0 distinct from one that could not be
// counted.
int64_t CatalogStore::Count() {
  db::Transaction read(*db_, db::Transaction::Read);
  if (!read.ok()) return -1;
  int64_t n = -1;
  {
    db::Use q(q_->count);
    if (q->Step()) n = q->Int(0);
  }
  return read.Commit() == db::Outcome::Ok ? n : -1;
}

// Adds the entry or replaces its content. An existing one keeps its id, and with it its place in
// listings, and also its description, extra fields and creation time; its lists and all of its
// lines are replaced, and null `lists` clears the stored ones.
Status CatalogStore::Write(std::string_view name, std::string_view type, const EntryLines& lines,
                           const std::optional<StoredList>& lists) {
  // What the lists column cannot hold (a text that is not UTF-8, a number that is not
  // finite, a tree too deep) is refused before anything is written.
  std::string listsJson;
  if (lists) {
    if (!StoredListFits(*lists)) return StatusMemberWriteFailed;
    try {
      listsJson = StoredListToJson(*lists).dump();
    } catch (const nlohmann::json::exception&) {
      return StatusMemberWriteFailed;
    }
  }
  // Begun before the entry is looked up, so that no other writer can add or remove it between the
  // lookup and the change.
  db::Transaction change(*db_, db::Transaction::Write);
  if (!change.ok()) return WriteStatus(change.Begun());
  const int64_t now = Now();
  int64_t id = 0;
  {
    db::Use q(q_->find);
    q->BindText(1, name).BindText(2, type);
    if (q->Step()) id = q->Int(0);
  }
  // The lists are parameter 3 of `update` and 5 of `add`, hence the position as an argument.
  auto bindLists = [&](db::Statement& s, int at) {
    if (lists) {
      s.BindText(at, listsJson);
    } else {
      s.BindNull(at);
    }
  };
  // SQLite numbers new rows from 1, so 0 is free to mean that no entry was found.
  if (id != 0) {
    db::Use u(q_->update);
    u->Bind(1, id).Bind(2, now);
    bindLists(*u, 3);
    u->Step();
    db::Use c(q_->clearLines);
    c->Bind(1, id);
    c->Step();
  } else {
    db::Use q(q_->add);
    q->BindText(1, name).BindText(2, type).BindBlob(3, "").Bind(4, now);
    bindLists(*q, 5);
    q->BindNull(6);
    q->Step();
    id = sqlite3_last_insert_rowid(db_->handle());
  }
  for (size_t n = 0; n < lines.size(); ++n) {
    db::Use q(q_->addLine);
    q->Bind(1, id).Bind(2, static_cast<int64_t>(n)).BindBlob(3, lines[n]);
    q->Step();
  }
  return WriteStatus(change.Commit());
}

// Answers 0 when there is no such entry. Its use of `find` is over when it returns, so Rename can
// ask again inside a change. The answer holds only as long as the caller's transaction does.
int64_t CatalogStore::IdOf(std::string_view name, std::string_view type) {
  db::Use q(q_->find);
  q->BindText(1, name).BindText(2, type);
  return q->Step() ? q->Int(0) : 0;
}

// Leaves the lists and extra fields as the text that is stored, so an entry can be handed to
// Insert without being parsed and written anew. Row and lines come from one transaction.
Status CatalogStore::Get(std::string_view name, std::string_view type, StoredEntry* out) {
  *out = StoredEntry{};
  db::Transaction read(*db_, db::Transaction::Read);
  if (!read.ok()) return ReadStatus(read.Begun());
  int64_t id = 0;
  {
    db::Use q(q_->whole);
    q->BindText(1, name).BindText(2, type);
    if (q->Step()) {
      id = q->Int(0);
      out->description.assign(q->Blob(1));
      // A NULL column leaves the optional unset, which is different from an empty text.
      if (!q->IsNull(2)) out->lists.emplace(q->Blob(2));
      if (!q->IsNull(3)) out->extra.emplace(q->Blob(3));
      out->created = q->Int(4);
      out->modified = q->Int(5);
    }
  }
  // The entry is called missing only when the read itself ended well. Otherwise a read that failed
  // would look like an entry that does not exist.
  if (id == 0) return read.Commit() == db::Outcome::Ok ? StatusEntryNotFound : ReadStatus(db_->OutcomeOf());
  out->name.assign(name);
  out->type.assign(type);
  {
    db::Use q(q_->lines);
    q->Bind(1, id);
    while (q->Step()) out->lines.push_back(q->Blob(0));
  }
  return ReadStatus(read.Commit());
}

// Adds an entry and never replaces one, unlike Write. The lists and extra fields are stored as the
// text they come in, without being parsed.
Status CatalogStore::Insert(const StoredEntry& e) {
  db::Transaction change(*db_, db::Transaction::Write);
  if (!change.ok()) return WriteStatus(change.Begun());
  // Checked inside the write transaction, so the answer still holds when the row is added; nothing
  // has been written at this return.
  if (IdOf(e.name, e.type) != 0) return StatusEntryExists;
  {
    db::Use q(q_->add);
    // The creation time is the moment of the insert, not the one in `e`.
    q->BindText(1, e.name).BindText(2, e.type).BindBlob(3, e.description).Bind(4, Now());
    if (e.lists) {
      q->BindText(5, *e.lists);
    } else {
      q->BindNull(5);
    }
    if (e.extra) {
      q->BindText(6, *e.extra);
    } else {
      q->BindNull(6);
    }
    q->Step();
  }
  const int64_t id = sqlite3_last_insert_rowid(db_->handle());
  for (size_t n = 0; n < e.lines.size(); ++n) {
    db::Use q(q_->addLine);
    q->Bind(1, id).Bind(2, static_cast<int64_t>(n)).BindBlob(3, e.lines[n]);
    q->Step();
  }
  return WriteStatus(change.Commit());
}

// The common frame of Remove, Rename and SetDescription: the lookup and the change share one write
// transaction. The callback gets an id that is not 0 and answers 0 to have its work committed; any
// other status is passed on without a commit.
Status CatalogStore::ChangeEntry(std::string_view name, std::string_view type,
                                 const std::function<Status(int64_t id)>& change) {
  db::Transaction write(*db_, db::Transaction::Write);
  if (!write.ok()) return WriteStatus(write.Begun());
  const int64_t id = IdOf(name, type);
  if (id == 0) return StatusEntryNotFound;
  if (Status s = change(id)) return s;
  return WriteStatus(write.Commit());
}

// Both deletes are needed. Lines left behind would keep an id that SQLite may give to a later
// entry, whose own lines would then clash with them.
Status CatalogStore::Remove(std::string_view name, std::string_view type) {
  return ChangeEntry(name, type, [&](int64_t id) {
    db::Use c(q_->clearLines);
    c->Bind(1, id);
    c->Step();
    db::Use q(q_->remove);
    q->Bind(1, id);
    q->Step();
    return 0;
  });
}

Status CatalogStore::Rename(std::string_view name, std::string_view type, std::string_view newName) {
  return ChangeEntry(name, type, [&](int64_t id) -> Status {
    // Comes before the search for a clash, which would find the entry itself. The modification
    // time stays as it was, and a missing entry has already been answered by ChangeEntry.
    if (newName == name) return 0;
    // The same name is free to be used under another type; only the pair must be unique.
    if (IdOf(newName, type) != 0) return StatusEntryExists;
    db::Use q(q_->rename);
    q->Bind(1, id).BindText(2, newName).Bind(3, Now());
    q->Step();
    return 0;
  });
}

// Changes the description and the modification time and leaves lines and lists alone.
Status CatalogStore::SetDescription(std::string_view name, std::string_view type, std::string_view description) {
  return ChangeEntry(name, type, [&](int64_t id) {
    db::Use q(q_->describe);
    q->Bind(1, id).BindBlob(2, description).Bind(3, Now());
    q->Step();
    return 0;
  });
}

// `n` must be the length of `head` in characters: head "AB" with n 2 finds "ABC", but with n 3 it
// would be compared with all of "ABC" and miss. The oldest entries come first, and a negative
// `limit` sets none. A failed read gives an empty list, the same as no match.
std::vector<std::string> CatalogStore::NamesByHead(std::string_view type, std::string_view head, int64_t n,
                                                   int64_t limit) {
  db::Transaction read(*db_, db::Transaction::Read);
  if (!read.ok()) return {};
  std::vector<std::string> found;
  {
    db::Use q(q_->prefix);
    q->BindText(1, type).BindText(2, head).Bind(3, n).Bind(4, limit);
    while (q->Step()) found.emplace_back(q->Blob(0));
  }
  return read.Commit() == db::Outcome::Ok ? found : std::vector<std::string>();
}

// The named values are one row of the meta table: a JSON list of [name, value] pairs.
Status CatalogStore::NamedValues(std::vector<std::pair<std::string, std::string>>* out) {
  out->clear();
  db::Transaction read(*db_, db::Transaction::Read);
  if (!read.ok()) return ReadStatus(read.Begun());
  std::string text;
  {
    db::Statement q(*db_, "SELECT value FROM meta WHERE name = 'namedValues'");
    if (q.Step()) text.assign(q.Blob(0));
  }
  // The text is in hand by now, so the transaction ends before the parsing starts.
  if (const Status s = ReadStatus(read.Commit())) return s;
  // No row yet means that no values were ever set, which is a success with an empty list.
  if (text.empty()) return 0;
  const nlohmann::json list = nlohmann::json::parse(text, nullptr, false);
  if (!list.is_array()) return StatusMemberUnreadable;
  for (const auto& pair : list) {
    // Every element is checked for its shape before it is read, as taking a string from another
    // kind of value would throw. Pairs ahead of a bad one are already in `out` when this fails.
    if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string())
      return StatusMemberUnreadable;
    out->emplace_back(pair[0].get<std::string>(), pair[1].get<std::string>());
  }
  return 0;
}

// Replaces the whole list, so a value left out of `values` is gone afterwards. A list of pairs,
// and not a JSON object, keeps the order and any repeated names: A=1 and B=2 are stored as
// [["A","1"],["B","2"]].
Status CatalogStore::SetNamedValues(const std::vector<std::pair<std::string, std::string>>& values) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& [name, value] : values) list.push_back({name, value});
  db::Transaction change(*db_, db::Transaction::Write);
  if (!change.ok()) return WriteStatus(change.Begun());
  {
    db::Statement q(*db_, "INSERT OR REPLACE INTO meta(name, value) VALUES('namedValues', ?1)");
    q.BindText(1, list.dump());
    q.Step();
  }
  return WriteStatus(change.Commit());
}

std::unique_ptr<CatalogHold> CatalogHold::Take(const std::filesystem::path& file, int busyMillis, bool* busy,
                                               std::string* problem) {
  *busy = false;
  sqlite3* db = nullptr;
  // Never made here: a database that is gone has nothing to fold.
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
    *problem = db ? sqlite3_errmsg(db) : "out of memory";
    // SQLite can hand back a connection even when the open failed, and it must be closed. The
    // message belongs to that connection, so it is copied first; closing null does nothing.
    sqlite3_close_v2(db);
    return nullptr;
  }
  sqlite3_busy_timeout(db, busyMillis);
  // Set before the first read, the exclusive mode takes the file's own lock and keeps it:
  // another connection holds a shared lock as long as it is open, so it must have gone,
  // and none comes in until this one closes.  Leaving the log folds it in and removes it.
  std::string mode;
  int rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
  sqlite3_stmt* switched = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=DELETE", -1, &switched, nullptr);
  if (rc == SQLITE_OK) {
    rc = sqlite3_step(switched);
    if (rc == SQLITE_ROW) {
      const auto* text = sqlite3_column_text(switched, 0);
      mode = text ? reinterpret_cast<const char*>(text) : "";
      rc = SQLITE_OK;
    }
  }
  // Ends the statement, which was stepped only to its first row, before the transaction below.
  // Null is accepted when nothing was prepared.
  sqlite3_finalize(switched);
  // A database that kept no log has nothing to switch, so the lock might not be taken yet. The
  // empty exclusive transaction takes it, and in the exclusive locking mode the commit does not
  // give it back.
  if (rc == SQLITE_OK && mode == "delete") rc = sqlite3_exec(db, "BEGIN EXCLUSIVE; COMMIT", nullptr, nullptr, nullptr);
  // A mode still "wal" with no error counts as busy, like the two lock errors; other failures do
  // not, so a caller can tell when waiting may help. The message is again copied before the close.
  if (rc != SQLITE_OK || mode != "delete") {
    *busy = rc == SQLITE_BUSY || rc == SQLITE_LOCKED || (rc == SQLITE_OK && mode == "wal");
    *problem = rc != SQLITE_OK ? sqlite3_errmsg(db) : "its log cannot be folded in";
    sqlite3_close_v2(db);
    return nullptr;
  }
  return std::unique_ptr<CatalogHold>(new CatalogHold(db));
}

// Closing the connection is what gives up the lock, so the file is held exactly as long as this
// object lives.
CatalogHold::~CatalogHold() { sqlite3_close_v2(db_); }

}  // namespace sim
