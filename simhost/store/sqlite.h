// The host's store files: SQLite databases reached through the C interface with prepared
// statements.  A database is opened once per file and kept for the session; every change
// is one transaction, so another session that opens the same file sees it whole or not at
// all, and a killed process leaves the file as it was before the change or after it.
//
// A statement that fails (a busy lock past its wait, a full disk, a damaged page) marks
// the transaction around it failed: nothing of that change is committed.
#pragma once
#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sim::db {

// What a store file holds: its tables and indexes as the host makes them, marked with an
// application number and a version, so that a file of another kind or version is told
// apart from one the host made.
struct Schema {
  uint32_t application = 0;
  int version = 0;
  std::vector<const char*> statements;  // CREATE TABLE / CREATE INDEX, as stored
  // The version this one follows, and the statements that bring a file of it to this
  // one: such a file is brought up to date, in one change, when it is opened.
  const Schema* previous = nullptr;
  std::vector<const char*> upgrade = {};
};

class Database;

// One prepared statement.  Each use binds, steps and resets; a Use() resets on every
// way out, so a statement never holds its read lock longer than its caller needs it.
class Statement {
 public:
  Statement() = default;
  // Prepared when first used; `sql` must outlive the statement.
  Statement(Database& db, const char* sql) : db_(&db), sql_(sql) {}
  ~Statement();
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, int64_t value);
  Statement& BindBlob(int index, std::string_view bytes);  // copied by SQLite before Step
  Statement& BindText(int index, std::string_view text);
  Statement& BindNull(int index);
  // True while there is a row; false at the end or on an error (which fails the
  // transaction and is kept by the database).
  bool Step();
  void Reset();

  int64_t Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  std::string_view Blob(int column) const;
  bool IsNull(int column) const { return sqlite3_column_type(stmt_, column) == SQLITE_NULL; }

 private:
  sqlite3_stmt* Prepared();

  Database* db_ = nullptr;
  const char* sql_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

// A statement's use: resets it when it goes out of scope.
class Use {
 public:
  explicit Use(Statement& s) : s_(s) {}
  ~Use() { s_.Reset(); }
  Use(const Use&) = delete;
  Use& operator=(const Use&) = delete;
  Statement* operator->() { return &s_; }
  Statement& operator*() { return s_; }

 private:
  Statement& s_;
};

enum class Outcome {
  Ok,
  Busy,    // another session held a lock past the wait
  Failed,  // anything else; the database's Problem() says what
};

class Database {
 public:
  ~Database();
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  // A database held in memory, for data that has no folder.
  static std::unique_ptr<Database> InMemory(const Schema& schema, std::string* problem);
  // A database in memory as a copy of another's bytes (Image()), cheaper than filling
  // it again.
  static std::unique_ptr<Database> FromImage(std::string_view image, std::string* problem);
  // The same, made when first used: a session that never reads it pays nothing for it.
  static std::unique_ptr<Database> FromSharedImage(std::shared_ptr<const std::string> image);
  // The same, of an image that `make` gives when the database is first used (and may
  // share with other databases); a session that never uses it never makes it.  `make`
  // answers null only where the image cannot be had, which the first use throws.
  using ImageMaker = std::function<std::shared_ptr<const std::string>()>;
  static std::unique_ptr<Database> FromImageMaker(ImageMaker make);
  // The same, of bytes that outlive every database (the program's own).
  static std::unique_ptr<Database> FromFixedImage(std::string_view image);
  // The whole database as bytes, its changes all in, marked to keep no log: a file made
  // of them needs no room beside it to be read, and its first open turns the log on.
  std::string Image();
  // The same of the database file at `file` as it is with its log beside it (a live
  // session's, or a killed one's), read without a change to either; empty with the
  // reason when it cannot be read whole.
  static std::string ImageOfFile(const std::filesystem::path& file, int busyMillis, std::string* problem);
  // The bytes of a database of `schema` with its tables made and nothing in them, made
  // once per process (schemas are constants that outlive it).
  static std::shared_ptr<const std::string> EmptyImage(const Schema& schema, std::string* problem);
  // The file must be a database of `schema` made by the host, or one without tables yet
  // (they are made), or absent when `create` (it is then made: of `made`, the Image() of
  // a database of `schema` filled in memory, or else of its tables alone).  Null with
  // the reason when the file is no such database: not a database, cut short, or of a
  // schema the host does not know; such a file is left as it is.
  static std::unique_ptr<Database> Open(const std::filesystem::path& file, const Schema& schema, bool create,
                                        int busyMillis, std::string* problem,
                                        const std::string* made = nullptr);
  // What Open would refuse the file for without opening it (an open leaves the traces
  // of its log beside the file): a link, not a database, empty or cut short, not to be
  // written; empty when none of these.
  static std::string CheckFile(const std::filesystem::path& file);

  // Fills a database from its seed once: `fill` runs in one change with the mark that it
  // ran, so a killed fill leaves the database unfilled, and another session that fills
  // it at the same time waits and then finds it filled.  Every schema has the table
  // meta(name, value) that holds the mark.
  using Fill = std::function<bool(std::string* problem)>;
  bool Seed(const Fill& fill, std::string* problem);

  sqlite3* handle() { return Connection(); }
  // Runs `setup` on the connection (functions the statements call) once it is open: at
  // once, or when a deferred database is first used.
  void WhenOpen(std::function<void(sqlite3*)> setup);
  // Runs statements with no parameters; false with the problem kept.
  bool Exec(const char* sql);

  // The last failure, for a message; cleared when a transaction begins.
  const std::string& Problem() const { return problem_; }
  void Failed(int code);
  Outcome OutcomeOf() const;

  // Changes with every change committed to the file, by this session or another: what
  // a cache of read results is kept under.  Costs a statement: a cache is checked when
  // its use begins, not at every read of it.
  struct Version {
    int64_t committed = -1;  // changes committed by other sessions, as SQLite counts them
    uint64_t local = 0;      // changes this session committed
    bool operator==(const Version&) const = default;
  };
  Version CurrentVersion();

  // Whether a transaction is open, and a number that changes whenever one begins or any
  // of its work is rolled back: what this session read inside one change stays true
  // while the number stays.
  bool InTransaction() const { return depth_ > 0; }
  // Whether the open transaction is a change: what it reads may change under it.
  bool Writing() const { return depth_ > 0 && writing_; }
  uint64_t Epoch() const { return epoch_; }

  // Reads that follow one another with no change between them share one read
  // transaction: the first keeps it open, the next join it, until EndHeldRead() or a
  // change, which begins afresh and so sees what every session committed.  The owner
  // ends it where what other sessions commit must show (the user's next event); a
  // transaction costs its locks and checks, a hundred thousand small reads as many.
  void HoldReads() { holdReads_ = true; }
  void EndHeldRead();

 private:
  friend class Transaction;
  explicit Database(sqlite3* db) : db_(db) {}
  // The connection, opened on the image first where it was deferred.
  sqlite3* Connection() {
    if (!db_) OpenImage();
    return db_;
  }
  void OpenImage();
  // The deferred image, made now where it was not yet.
  std::string_view DeferredImage();
  // Checks the tables against the schema, and makes them (with the seed) when there are
  // none.
  bool Prepare(const Schema& schema, bool inMemory, int busyMillis, std::string* problem);
  bool Seeded();
  // The statements of a change inside a change, prepared once: such a change is often a
  // single row, which costs less than parsing them again.
  enum Nested { kSavepoint, kRelease, kRollbackTo, kNestedCount };
  int RunNested(Nested which);

  sqlite3* db_ = nullptr;
  std::string_view image_;                   // what a deferred database is opened on
  std::shared_ptr<const std::string> kept_;  // what holds image_'s bytes, unless they are fixed
  ImageMaker make_;                          // what gives image_, until it is asked for
  std::function<void(sqlite3*)> setup_;       // run when it is
  sqlite3_stmt* nested_[kNestedCount] = {};
  uint64_t epoch_ = 0;
  std::unique_ptr<Statement> dataVersion_;
  uint64_t localChanges_ = 0;
  int depth_ = 0;       // transactions open, the outermost one real
  bool holdReads_ = false;
  bool held_ = false;   // a read transaction is open that no scope holds
  bool writing_ = false;  // the outermost transaction is a change
  bool failed_ = false;  // a statement failed inside the open transaction
  int code_ = SQLITE_OK;
  std::string problem_;
};

// One change, or one consistent read: the outermost scope begins and ends the real
// transaction, inner ones join it.  A change begins with the write lock (waiting for it
// up to the busy time), so two sessions' changes never interleave; it is committed by
// Commit(), and rolled back when the scope ends without it or a statement failed.
class Transaction {
 public:
  // Step: a change that is one step of a larger one where there is one, and joins it
  // without a savepoint: a step that refuses has written nothing, and a statement that
  // fails fails the whole change anyway.
  enum Kind { Read, Write, Step };
  Transaction(Database& db, Kind kind);
  ~Transaction();
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  // Whether the transaction began (the lock was had).
  bool ok() const { return began_; }
  Outcome Begun() const;
  // Commits the outermost scope; an inner scope only reports how things stand.
  Outcome Commit();

 private:
  Database& db_;
  bool began_ = false;
  bool done_ = false;
  bool write_ = false;
  bool nested_ = false;  // a savepoint inside the outer change
};

// The file's first bytes say it is a database, and it is as long as its header says
// (a file cut short is found before anything reads it).  Empty when it is.
std::string CheckDatabaseFile(const std::filesystem::path& file);

// Whether a file name is one SQLite keeps beside a database (its write-ahead log, shared
// index or journal): folders that list members skip them.
bool IsDatabaseCompanion(std::string_view fileName);

// What a database holds, as one number: every table's rows, whatever pages or log hold
// them, so that two connections (or a copy in memory) tell whether they read the same.
// 0 when it cannot be read whole.
uint64_t ContentDigest(sqlite3* db);

// What lies at those names while no database is at its own belongs to none (a killed
// session's log, a database removed under them), and a database made there would replay
// it as its own.  Each is removed, within the open `folder`, before one is made at the
// name `database`; nothing is done while the database is there.  False, with nothing
// more removed and `problem` naming the file, where one is no regular file, is the index
// of a database another process still has open, or cannot be removed.
bool ClearOrphanCompanions(int folder, const std::string& database, std::string* problem);
// The same by the database's path; `problem` then says it cannot be made, naming the file.
bool ClearOrphanCompanions(const std::filesystem::path& file, std::string* problem);

}  // namespace sim::db
