// A catalog's entries in its database (NAME.zolcatdb in its library's folder, or held in
// memory): one row per entry with its name, type, description, dates, its tree of named
// lists and the fields of its seed the host does not use, and one row per line.  An
// entry is read and written whole, each write one transaction, so a change to one entry
// never touches another's rows.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/status.h"
#include "simhost/store/sqlite.h"

namespace sim {

struct StoredListItem;
using StoredList = std::vector<StoredListItem>;
struct CatalogEntry;

// An entry's line records, kept in one block: a read holds the entry as it was when it
// was opened at little more than its own size.
class EntryLines {
 public:
  size_t size() const { return ends_.size(); }
  bool empty() const { return ends_.empty(); }
  std::string_view operator[](size_t i) const {
    const size_t begin = i ? ends_[i - 1] : 0;
    return std::string_view(bytes_).substr(begin, ends_[i] - begin);
  }
  void push_back(std::string_view line) {
    bytes_.append(line);
    ends_.push_back(bytes_.size());
  }
  std::vector<std::string> ToVector() const;

 private:
  std::string bytes_;
  std::vector<size_t> ends_;
};

// An entry as a read hands it over.
struct EntryContent {
  EntryLines lines;
  std::string description;
  std::optional<StoredList> lists;
  std::optional<std::string> extra;
  int64_t created = 0, modified = 0;
};

// An entry whole, as a copy takes it: its lists and the seed's extra fields in their
// stored forms, untouched.
struct StoredEntry {
  std::string name, type, description;
  std::optional<std::string> lists, extra;
  EntryLines lines;
  int64_t created = 0, modified = 0;  // as read; a copy is made now
};

class CatalogStore {
 public:
  // The catalog's database file, made (empty) when `create` and it is missing; null with
  // the reason when it is no catalog database of the host's.
  static std::unique_ptr<CatalogStore> Open(const std::filesystem::path& file, bool create, int busyMillis,
                                            std::string* problem);
  static std::unique_ptr<CatalogStore> InMemory(std::string* problem);
  // A copy held in memory of another store's Image().
  static std::unique_ptr<CatalogStore> FromImage(std::string_view image, std::string* problem);
  // The same, of an image many stores share, each copying it when first used.
  static std::unique_ptr<CatalogStore> FromSharedImage(std::shared_ptr<const std::string> image);
  // The same, of an image made when the store is first used (db::Database::FromImageMaker).
  static std::unique_ptr<CatalogStore> FromImageMaker(db::Database::ImageMaker make);
  // The whole database as bytes, its changes all in.
  std::string Image() { return db_->Image(); }
  // How many changes other sessions committed to it, as this connection has counted them
  // since it opened: the same number later says no other session changed it meanwhile.
  int64_t CommittedVersion() { return db_->CurrentVersion().committed; }
  // What an Image() holds (db::ContentDigest), to compare with a held catalog's.
  static uint64_t ImageContent(std::string_view image);
  ~CatalogStore();

  // Takes in a JSON catalog, the form seeds and fixtures are written in, once: a store
  // filled before keeps what it holds, and `open` is not called.  False with the reason
  // when the seed cannot be opened (`open` answers null) or is no catalog; nothing of it
  // is kept then.
  using SeedOpener = std::function<std::unique_ptr<std::istream>(std::string* reason)>;
  bool Seed(const SeedOpener& open, std::string* reason);
  // The same, dating `now` the entries whose seed gives them no date.
  bool Seed(const SeedOpener& open, std::string* reason, int64_t now);
  // A date no seed can give (its years have four digits): what a store made ahead of its
  // use dates entries with, for its first use to date them (EmbeddedImage).
  static constexpr int64_t kUndated = INT64_MIN;
  // The bytes of a store in memory filled from a seed's text, dated `now`; empty with the
  // reason where the seed is no catalog.
  static std::string SeedImage(std::string_view text, int64_t now, std::string* reason);
  // The bytes of a store of an embedded seed as a session that fills it now has it: of
  // `made`, the build's store of it (SeedImage dated kUndated), dated now; of `text` where
  // the build made none.  Empty with the reason where it cannot be had.
  static std::string EmbeddedImage(std::string_view made, std::string_view text, std::string* reason);
  // The bytes of a catalog's database, as they are, when they are one of the host's (its
  // schema and version); empty with the reason when not.
  static std::string CheckedImage(std::string_view bytes, std::string* reason);
  // Marks an empty store filled, for a catalog made without a seed.
  bool SeedEmpty(std::string* reason);
  // A store in memory of no entries, marked filled: what a catalog made without a seed
  // starts as.  Each starts as the same bytes, the build's where it made them (under
  // kEmptyCatalogImage); null with the reason where they cannot be had.
  static std::unique_ptr<CatalogStore> Empty(std::string* reason);
  // Those bytes, made now.
  static std::string MakeEmptyImage(std::string* reason);

  // Every entry, in the order they were made: names, types and descriptions, and their
  // content when `withContent`.
  Status List(std::vector<CatalogEntry>* out, bool withContent);
  // How many entries it holds; -1 when it cannot be read.
  int64_t Count();
  // StatusEntryNotFound when there is no such entry.
  Status Read(std::string_view name, std::string_view type, EntryContent* out);
  // Replaces the entry's content (or makes the entry); its description, its making date
  // and the fields the host does not use stay as they were.
  Status Write(std::string_view name, std::string_view type, const EntryLines& lines,
               const std::optional<StoredList>& lists);

  // The entry with everything it holds; StatusEntryNotFound when there is none.
  Status Get(std::string_view name, std::string_view type, StoredEntry* out);
  // Adds the entry; StatusEntryExists, with nothing changed, when one of its name and
  // type is there.
  Status Insert(const StoredEntry& entry);
  // StatusEntryNotFound when there is no such entry.
  Status Remove(std::string_view name, std::string_view type);
  // Never onto another entry: StatusEntryExists then.
  Status Rename(std::string_view name, std::string_view type, std::string_view newName);
  Status SetDescription(std::string_view name, std::string_view type, std::string_view description);
  // The names of up to `limit` entries of the type, in the order they were made, whose
  // first `n` bytes of name are `head` (the whole name, when `head` is shorter): how
  // graphics entries are found by 8 bytes.  Empty too when the store cannot be read.
  std::vector<std::string> NamesByHead(std::string_view type, std::string_view head, int64_t n, int64_t limit);

  // The catalog's named values, as pairs in their order; empty when it has none.
  Status NamedValues(std::vector<std::pair<std::string, std::string>>* out);
  Status SetNamedValues(const std::vector<std::pair<std::string, std::string>>& values);

  const std::string& Problem() const { return db_->Problem(); }

 private:
  struct Statements;
  // The entry's row id, 0 when there is none; inside the caller's transaction.
  int64_t IdOf(std::string_view name, std::string_view type);
  // One change of the entry's row: StatusEntryNotFound without one; a nonzero answer of
  // `change` rolls it back.
  Status ChangeEntry(std::string_view name, std::string_view type, const std::function<Status(int64_t id)>& change);
  explicit CatalogStore(std::unique_ptr<db::Database> db);

  std::unique_ptr<db::Database> db_;
  std::unique_ptr<Statements> q_;
};

// A catalog's database held alone, for its files to be moved, replaced or removed: no
// other connection is on it (one that comes waits, up to its busy time, until the hold
// ends), and its log is folded into it and gone, so that nothing of it stays behind at
// the old name or is written after its files moved.  The file is left in rollback mode
// (its next open turns the log on again).
class CatalogHold {
 public:
  // Null with the reason: `*busy` when another connection kept it past `busyMillis`.
  static std::unique_ptr<CatalogHold> Take(const std::filesystem::path& file, int busyMillis, bool* busy,
                                           std::string* problem);
  ~CatalogHold();
  // What it holds now (db::ContentDigest), its log folded in.
  uint64_t Content() { return db::ContentDigest(db_); }
  CatalogHold(const CatalogHold&) = delete;
  CatalogHold& operator=(const CatalogHold&) = delete;

 private:
  explicit CatalogHold(sqlite3* db) : db_(db) {}
  sqlite3* db_;
};

// The name the build keeps its store of no entries under (no embedded file has it).
inline constexpr char kEmptyCatalogImage[] = "(a catalog without a seed)";

// The most the host reads of a catalog's seed (as a stream, an entry at a time) or of a
// file dropped in a catalog's place (whole): more than any made by hand or by the host.
inline constexpr size_t kCatalogFileLimit = size_t{1} << 30;

// A catalog database's file name ("name.zolcatdb"), and whether a file name is one.
inline constexpr char kCatalogStoreExtension[] = "zolcatdb";

}  // namespace sim
