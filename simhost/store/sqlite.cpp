#include "simhost/store/sqlite.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <map>
#include <new>
#include <set>
#include <stdexcept>
#include <thread>
#include <utility>

#include "simhost/io/safe_writer.h"

namespace sim::db {

namespace {

constexpr char kMagic[] = "SQLite format 3";  // with its NUL: 16 bytes

uint32_t BigEndian(const unsigned char* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = v << 8 | p[i];
  return v;
}

off_t SizeOf(const std::filesystem::path& file) {
  struct stat st{};
  return ::stat(file.c_str(), &st) == 0 ? st.st_size : -1;
}

}  // namespace

std::string CheckDatabaseFile(const std::filesystem::path& file) {
  // By its path (the data folder's store, or a catalog's in its library's folder): a link
  // put at its name since the caller looked is not followed.
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::string("cannot be opened: ") + std::strerror(errno);
  struct stat st{};
  unsigned char header[100];
  ssize_t n = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? ::pread(fd, header, sizeof header, 0) : -1;
  ::close(fd);
  if (n < 0) return S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
  // The host never shows a store file before it holds its tables, so an empty one was
  // cut: SQLite would take it as a new database and the store would be made again.
  if (st.st_size == 0) return "is empty (0 bytes)";
  if (n < static_cast<ssize_t>(sizeof header) || std::memcmp(header, kMagic, sizeof kMagic) != 0)
    return "is not a database";
  uint32_t pageSize = BigEndian(header + 16, 2);
  if (pageSize == 1) pageSize = 65536;
  if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0) return "is not a database: its page size is damaged";
  // A log beside the file holds pages not yet copied back; SQLite completes the file
  // from it, so only a file without one must be whole.
  std::filesystem::path wal = file;
  wal += "-wal";
  if (SizeOf(wal) > 0) return {};
  // The page count in the header holds when its change counter matches.
  const uint32_t pages = BigEndian(header + 28, 4);
  const bool counted = pages != 0 && BigEndian(header + 24, 4) == BigEndian(header + 92, 4);
  if (st.st_size % pageSize != 0 || (counted && static_cast<uint64_t>(st.st_size) < uint64_t{pages} * pageSize))
    return "is cut short: it holds " + std::to_string(st.st_size) + " bytes of the " +
           std::to_string(uint64_t{pages} * pageSize) + " its header counts";
  return {};
}

namespace {

constexpr std::string_view kCompanions[] = {"-wal", "-shm", "-journal"};

// SQLite opens the journal and the log beside a database by name, a journal to read with
// a blocking open that a fifo would never answer, and follows a link at their names: what
// is there must be a regular file.  Looked at within the folder, the names not followed.
// Empty when they are; else which is not, and what it is.
std::string CheckCompanions(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return {};  // the database's own open says why
  std::string problem;
  for (std::string_view suffix : kCompanions) {
    const std::string name = file.filename().string() + std::string(suffix);
    struct stat st{};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISREG(st.st_mode)) continue;
    const char* what = S_ISLNK(st.st_mode)    ? "a symbolic link, which is not followed"
                       : S_ISFIFO(st.st_mode) ? "a fifo"
                       : S_ISDIR(st.st_mode)  ? "a folder"
                                              : "not a regular file";
    problem = "cannot be used: " + (folder / name).string() + " beside it is " + what +
              ", where only its own journal or log may be";
    break;
  }
  ::close(dir);
  return problem;
}

// Whether another process has the index `fd` open as SQLite does: each connection holds a
// shared lock on its bytes from 120 on (its locks, then the one it keeps while open).
bool IndexHeld(int fd) {
  struct flock lock{};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = 120;
  lock.l_len = 9;
  return ::fcntl(fd, F_GETLK, &lock) != 0 || lock.l_type != F_UNLCK;
}

}  // namespace

bool ClearOrphanCompanions(int folder, const std::string& database, std::string* problem) {
  problem->clear();
  struct stat st{};
  if (::fstatat(folder, database.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 || errno != ENOENT) return true;
  // All looked at before any goes: a log is removed only with its index.
  std::vector<std::string> found;
  for (std::string_view suffix : kCompanions) {
    const std::string name = database + std::string(suffix);
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode)) {
      *problem = name + " beside it is no regular file, where only a database's own journal or log may be";
      return false;
    }
    if (suffix == "-shm") {
      const int fd = ::openat(folder, name.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
      const bool held = fd >= 0 && IndexHeld(fd);
      if (fd >= 0) ::close(fd);
      if (held) {
        *problem = name + " beside it is the index of a database another session still has open";
        return false;
      }
    }
    found.push_back(name);
  }
  for (const std::string& name : found)
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT) {
      *problem = name + " beside it cannot be removed: " + std::strerror(errno);
      return false;
    }
  return true;
}

bool ClearOrphanCompanions(const std::filesystem::path& file, std::string* problem) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return problem->clear(), true;  // the database's own making says why
  const bool cleared = ClearOrphanCompanions(dir, file.filename().string(), problem);
  ::close(dir);
  if (!cleared) *problem = "cannot be made: " + (folder / *problem).string();
  return cleared;
}

uint64_t ContentDigest(sqlite3* db) {
  // FNV-1a over each table's name and rows, the tables by name and each one's rows in its
  // key's order: the same content gives the same number whatever pages or log hold it.
  uint64_t h = 14695981039346656037ull;
  auto mix = [&h](const void* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) h = (h ^ static_cast<const unsigned char*>(bytes)[i]) * 1099511628211ull;
  };
  auto run = [&](const std::string& sql, const std::function<void(sqlite3_stmt*)>& row) {
    sqlite3_stmt* q = nullptr;
    int rc = sqlite3_prepare_v2(db, sql.c_str(), -1, &q, nullptr);
    while (rc == SQLITE_OK && (rc = sqlite3_step(q)) == SQLITE_ROW) {
      row(q);
      rc = SQLITE_OK;
    }
    sqlite3_finalize(q);
    return rc == SQLITE_DONE;
  };
  std::vector<std::string> tables;
  if (!run("SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' "
           "ORDER BY name",
           [&](sqlite3_stmt* q) { tables.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(q, 0))); }))
    return 0;
  for (const std::string& table : tables) {
    mix(table.c_str(), table.size() + 1);
    std::string quoted = "\"";
    for (char c : table) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    const bool read = run("SELECT * FROM " + quoted + "\"", [&](sqlite3_stmt* q) {
      for (int c = 0, n = sqlite3_column_count(q); c < n; ++c) {
        const int type = sqlite3_column_type(q, c);
        mix(&type, sizeof type);
        if (type == SQLITE_INTEGER) {
          const sqlite3_int64 v = sqlite3_column_int64(q, c);
          mix(&v, sizeof v);
        } else if (type == SQLITE_FLOAT) {
          const double v = sqlite3_column_double(q, c);
          mix(&v, sizeof v);
        } else if (type != SQLITE_NULL) {
          const void* bytes = sqlite3_column_blob(q, c);
          const int64_t n = sqlite3_column_bytes(q, c);
          mix(&n, sizeof n);
          if (bytes) mix(bytes, static_cast<size_t>(n));
        }
      }
      mix("\n", 1);
    });
    if (!read) return 0;
  }
  return h ? h : 1;
}

bool IsDatabaseCompanion(std::string_view fileName) {
  for (std::string_view suffix : kCompanions)
    if (fileName.size() > suffix.size() && fileName.ends_with(suffix)) return true;
  return false;
}

// ---- statements ----

Statement::~Statement() { sqlite3_finalize(stmt_); }

sqlite3_stmt* Statement::Prepared() {
  if (!stmt_ && sql_) {
    int rc = sqlite3_prepare_v3(db_->handle(), sql_, -1, SQLITE_PREPARE_PERSISTENT, &stmt_, nullptr);
    if (rc != SQLITE_OK) db_->Failed(rc);
  }
  return stmt_;
}

Statement& Statement::Bind(int index, int64_t value) {
  if (int rc = sqlite3_bind_int64(Prepared(), index, value)) db_->Failed(rc);
  return *this;
}

Statement& Statement::BindBlob(int index, std::string_view bytes) {
  // A zero-length blob, not NULL, for an empty text.
  int rc = sqlite3_bind_blob64(Prepared(), index, bytes.data() ? bytes.data() : "", bytes.size(), SQLITE_TRANSIENT);
  if (rc) db_->Failed(rc);
  return *this;
}

Statement& Statement::BindText(int index, std::string_view text) {
  int rc = sqlite3_bind_text64(Prepared(), index, text.data() ? text.data() : "", text.size(), SQLITE_TRANSIENT,
                               SQLITE_UTF8);
  if (rc) db_->Failed(rc);
  return *this;
}

Statement& Statement::BindNull(int index) {
  if (int rc = sqlite3_bind_null(Prepared(), index)) db_->Failed(rc);
  return *this;
}

bool Statement::Step() {
  if (!Prepared()) return false;
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc != SQLITE_DONE) db_->Failed(rc);
  return false;
}

void Statement::Reset() {
  if (!stmt_) return;
  sqlite3_reset(stmt_);
  sqlite3_clear_bindings(stmt_);
}

std::string_view Statement::Blob(int column) const {
  const void* p = sqlite3_column_blob(stmt_, column);
  int n = sqlite3_column_bytes(stmt_, column);
  return p ? std::string_view(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string_view();
}

// ---- databases ----

// The host runs on one thread: no locking between threads on the connection.
constexpr int kInMemoryFlags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;

Database::~Database() {
  EndHeldRead();
  dataVersion_.reset();
  for (sqlite3_stmt* s : nested_) sqlite3_finalize(s);
  // Closing the last connection copies the log back into the file and removes it.
  sqlite3_close_v2(db_);
}

void Database::Failed(int code) {
  if (depth_ > 0) failed_ = true;
  code_ = code;
  problem_ = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(code);
}

Outcome Database::OutcomeOf() const {
  const int primary = code_ & 0xff;
  if (primary == SQLITE_OK) return Outcome::Ok;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED ? Outcome::Busy : Outcome::Failed;
}

bool Database::Exec(const char* sql) {
  int rc = sqlite3_exec(Connection(), sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) Failed(rc);
  return rc == SQLITE_OK;
}

int Database::RunNested(Nested which) {
  static constexpr const char* kSql[kNestedCount] = {"SAVEPOINT inner", "RELEASE inner", "ROLLBACK TO inner"};
  sqlite3_stmt*& s = nested_[which];
  if (!s) {
    if (int rc = sqlite3_prepare_v3(Connection(), kSql[which], -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr)) return rc;
  }
  const int rc = sqlite3_step(s);
  sqlite3_reset(s);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

Database::Version Database::CurrentVersion() {
  if (!dataVersion_) dataVersion_ = std::make_unique<Statement>(*this, "PRAGMA data_version");
  Use q(*dataVersion_);
  return Version{q->Step() ? q->Int(0) : -1, localChanges_};
}

namespace {

// Whether a log can be turned on for the database `file`: its index beside the file takes
// 32 KB, which a file in the log's mode cannot be read without.  Where there is no room
// for it (a full disk, a file size limit), the file stays in rollback mode, read as it
// is, and a change waits for room to write its journal.
bool RoomForLogIndex(const char* file) {
  constexpr uint64_t kIndex = 32768;
  if (!file || !*file) return true;
  struct stat st{};
  const std::string index = std::string(file) + "-shm";
  if (::stat(index.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) >= kIndex) return true;
  struct rlimit limit{};
  if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && limit.rlim_cur < kIndex)
    return false;
  struct statvfs fs{};
  return ::statvfs(file, &fs) != 0 || static_cast<uint64_t>(fs.f_bavail) * fs.f_frsize >= kIndex + fs.f_frsize;
}

}  // namespace

bool Database::Prepare(const Schema& schema, bool inMemory, int busyMillis, std::string* problem) {
  // What the file holds now: its mark and its tables.
  auto read = [&](uint32_t* application, int* version, std::set<std::string>* statements) {
    Statement a(*this, "PRAGMA application_id"), v(*this, "PRAGMA user_version"),
        s(*this, "SELECT sql FROM sqlite_schema WHERE sql IS NOT NULL");
    *application = a.Step() ? static_cast<uint32_t>(a.Int(0)) : 0;
    *version = v.Step() ? static_cast<int>(v.Int(0)) : 0;
    statements->clear();
    while (s.Step()) statements->emplace(s.Blob(0));
    return code_ == SQLITE_OK;
  };
  auto holds = [](const Schema& s, uint32_t application, int version, const std::set<std::string>& statements) {
    return application == s.application && version == s.version &&
           statements == std::set<std::string>(s.statements.begin(), s.statements.end());
  };
  auto known = [&](uint32_t application, int version, const std::set<std::string>& statements) {
    if (statements.empty() && application == 0) return true;
    if (!holds(schema, application, version, statements)) {
      *problem = "holds a database the host does not know (another schema or version)";
      return false;
    }
    return true;
  };
  // The earlier version the file holds, if it holds one.
  auto earlier = [&](uint32_t application, int version, const std::set<std::string>& statements) {
    const Schema* s = schema.previous;
    while (s && !holds(*s, application, version, statements)) s = s->previous;
    return s;
  };
  uint32_t application = 0;
  int version = 0;
  std::set<std::string> statements;
  if (!read(&application, &version, &statements)) {
    *problem = "is not a database the host can read: " + problem_;
    return false;
  }
  if (earlier(application, version, statements)) {
    // Brought up in one change; another session that does it at the same time waits,
    // then finds it done.
    Transaction up(*this, Transaction::Write);
    if (!up.ok() || !read(&application, &version, &statements)) {
      *problem = "cannot be brought up to date: " + problem_;
      return false;
    }
    if (const Schema* from = earlier(application, version, statements)) {
      std::vector<const Schema*> steps;
      for (const Schema* s = &schema; s != from; s = s->previous) steps.insert(steps.begin(), s);
      for (const Schema* s : steps)
        for (const char* sql : s->upgrade) Exec(sql);
      Exec(("PRAGMA user_version=" + std::to_string(schema.version)).c_str());
      if (up.Commit() != Outcome::Ok || !read(&application, &version, &statements)) {
        *problem = "cannot be brought up to date: " + problem_;
        return false;
      }
    }
  }
  if (!known(application, version, statements)) return false;
  // Readers go on while a change is written, and a change waits for no reader.
  if (!inMemory && RoomForLogIndex(sqlite3_db_filename(db_, "main"))) {
    // Switching a new file to the log needs it alone; SQLite refuses at once, without the
    // busy wait, while another session makes the same file. So wait here, as long.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(busyMillis);
    for (;;) {
      code_ = SQLITE_OK;
      Statement wal(*this, "PRAGMA journal_mode=WAL");
      const bool on = wal.Step() && wal.Blob(0) == "wal";
      if (on) break;
      if (OutcomeOf() != Outcome::Busy || std::chrono::steady_clock::now() >= until) {
        *problem = "cannot be used: its log cannot be set up: " + problem_;
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  Exec("PRAGMA synchronous=FULL");
  if (!statements.empty()) return true;

  // No tables yet: made in one change; another session that makes them at the same time
  // waits, then finds them made.
  Transaction made(*this, Transaction::Write);
  if (!made.ok()) {
    *problem = "cannot be made: " + problem_;
    return false;
  }
  if (!read(&application, &version, &statements) || !known(application, version, statements)) {
    if (problem->empty()) *problem = "is not a database the host can read: " + problem_;
    return false;
  }
  if (!statements.empty()) return made.Commit() == Outcome::Ok;
  for (const char* sql : schema.statements) Exec(sql);
  Exec(("PRAGMA application_id=" + std::to_string(static_cast<int32_t>(schema.application))).c_str());
  Exec(("PRAGMA user_version=" + std::to_string(schema.version)).c_str());
  if (made.Commit() != Outcome::Ok) {
    *problem = "cannot be made: " + problem_;
    return false;
  }
  return true;
}

std::unique_ptr<Database> Database::InMemory(const Schema& schema, std::string* problem) {
  std::shared_ptr<const std::string> image = EmptyImage(schema, problem);
  return image ? FromSharedImage(std::move(image)) : nullptr;
}

namespace {

// A connection to a database in memory that holds a copy of `image`; null with the
// problem when it cannot be had.
sqlite3* OpenCopy(std::string_view image, std::string* problem) {
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(":memory:", &handle, kInMemoryFlags, nullptr) != SQLITE_OK) {
    *problem = handle ? sqlite3_errmsg(handle) : "out of memory";
    sqlite3_close_v2(handle);
    return nullptr;
  }
  auto* bytes = static_cast<unsigned char*>(sqlite3_malloc64(image.size()));
  if (!bytes) {
    *problem = "out of memory";
    sqlite3_close_v2(handle);
    return nullptr;
  }
  std::memcpy(bytes, image.data(), image.size());
  if (int rc = sqlite3_deserialize(handle, "main", bytes, static_cast<sqlite3_int64>(image.size()),
                                   static_cast<sqlite3_int64>(image.size()),
                                   SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_RESIZEABLE)) {
    *problem = sqlite3_errstr(rc);
    sqlite3_close_v2(handle);
    return nullptr;
  }
  return handle;
}

}  // namespace

std::unique_ptr<Database> Database::FromImage(std::string_view image, std::string* problem) {
  sqlite3* handle = OpenCopy(image, problem);
  return handle ? std::unique_ptr<Database>(new Database(handle)) : nullptr;
}

std::unique_ptr<Database> Database::FromSharedImage(std::shared_ptr<const std::string> image) {
  std::unique_ptr<Database> db(new Database(nullptr));
  db->image_ = *image;
  db->kept_ = std::move(image);
  return db;
}

std::unique_ptr<Database> Database::FromImageMaker(ImageMaker make) {
  std::unique_ptr<Database> db(new Database(nullptr));
  db->make_ = std::move(make);
  return db;
}

std::unique_ptr<Database> Database::FromFixedImage(std::string_view image) {
  std::unique_ptr<Database> db(new Database(nullptr));
  db->image_ = image;
  return db;
}

std::string_view Database::DeferredImage() {
  if (make_) {
    kept_ = std::exchange(make_, nullptr)();
    if (!kept_) throw std::runtime_error("a store held in memory cannot be made");
    image_ = *kept_;
  }
  return image_;
}

void Database::OpenImage() {
  std::string problem;
  // Only memory can be missing here: the image was a database when it was taken.
  db_ = OpenCopy(DeferredImage(), &problem);
  if (!db_) throw std::bad_alloc();
  image_ = {};
  kept_.reset();
  if (setup_) std::exchange(setup_, nullptr)(db_);
}

void Database::WhenOpen(std::function<void(sqlite3*)> setup) {
  if (db_) setup(db_);
  else setup_ = std::move(setup);
}

std::shared_ptr<const std::string> Database::EmptyImage(const Schema& schema, std::string* problem) {
  static std::map<const Schema*, std::shared_ptr<const std::string>> images;
  std::shared_ptr<const std::string>& image = images[&schema];
  if (image) return image;
  sqlite3* handle = nullptr;
  if (sqlite3_open_v2(":memory:", &handle, kInMemoryFlags, nullptr) != SQLITE_OK) {
    *problem = handle ? sqlite3_errmsg(handle) : "out of memory";
    sqlite3_close_v2(handle);
    return nullptr;
  }
  Database made(handle);
  if (!made.Prepare(schema, true, 0, problem)) return nullptr;
  image = std::make_shared<const std::string>(made.Image());
  return image;
}

namespace {

// The main database of `handle` as bytes, marked to keep no log (the header's read and
// write versions: 1, a rollback journal, where 2 is the log).
std::string Serialized(sqlite3* handle) {
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(handle, "main", &size, 0);
  std::string out(reinterpret_cast<const char*>(bytes), bytes ? static_cast<size_t>(size) : 0);
  sqlite3_free(bytes);
  if (out.size() >= 100 && out[18] == 2 && out[19] == 2) out[18] = out[19] = 1;
  return out;
}

}  // namespace

std::string Database::Image() {
  // Untouched, it is still the image it was made from.
  if (!db_) return std::string(DeferredImage());
  return Serialized(db_);
}

namespace {

// A store changes in place and keeps its log beside it: both must be writable.
std::string Unwritable(const std::filesystem::path& file) {
  const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
  if (::access(folder.c_str(), W_OK | X_OK) != 0)
    return "cannot be used: its folder " + folder.string() + " cannot be written (" + std::strerror(errno) + ")";
  if (::access(file.c_str(), R_OK | W_OK) != 0 && errno != ENOENT)
    return std::string("cannot be used: it cannot be written (") + std::strerror(errno) + ")";
  return {};
}

// A new store file shows up whole, its tables made (and filled, when `filled` is
// given): written under a temporary name and put in place only where nothing is, so that
// a killed session leaves no empty file and two sessions that make one at once both open
// the one that won.
std::string MakeFile(const std::filesystem::path& file, const Schema& schema, const std::string* filled) {
  std::string problem;
  std::shared_ptr<const std::string> empty;
  if (!filled) {
    empty = Database::EmptyImage(schema, &problem);
    if (!empty) return "cannot be made: " + problem;
  }
  // Marked in its header as kept with a log (read and write versions 2), as the switch to
  // the log would mark it: the file is not written and synced again to switch.
  std::string image = filled ? *filled : *empty;
  constexpr size_t kVersions = 18;
  if (image.size() > kVersions + 1) image[kVersions] = image[kVersions + 1] = 2;
  const WriteOutcome written = WriteFileSafely(
      file,
      [&image](int fd) -> int {
        for (std::string_view rest = image; !rest.empty();) {
          const ssize_t n = ::write(fd, rest.data(), rest.size());
          if (n < 0 && errno == EINTR) continue;
          if (n <= 0) return n < 0 ? errno : EIO;
          rest.remove_prefix(static_cast<size_t>(n));
        }
        // Flushed before it is put in place: a store that appears is never empty.
        return ::fsync(fd) == 0 ? 0 : errno;
      },
      WriteMode::Create);
  if (written.ok) {
    // Its name, too, outlasts a crash: the changes made in it from now on are the user's.
    const std::filesystem::path folder = file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
    const int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      ::fsync(dir);
      ::close(dir);
    }
  }
  if (written.ok || written.existed) return {};
  const std::string unwritable = Unwritable(file);
  return unwritable.empty() ? "cannot be made: " + written.problem : unwritable;
}

}  // namespace

std::string Database::CheckFile(const std::filesystem::path& file) {
  struct stat st{};
  if (::lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) return "is a symbolic link, which is not followed";
  std::string problem = CheckDatabaseFile(file);
  if (problem.empty()) problem = CheckCompanions(file);
  return problem.empty() ? Unwritable(file) : problem;
}

std::string Database::ImageOfFile(const std::filesystem::path& file, int busyMillis, std::string* problem) {
  problem->clear();
  if (*problem = CheckCompanions(file); !problem->empty()) return {};
  sqlite3* handle = nullptr;
  // A reader never writes the file back: the log stays where it is, for its own session.
  const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  std::string image;
  if (const int rc = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr); rc == SQLITE_OK) {
    sqlite3_busy_timeout(handle, busyMillis);
    image = Serialized(handle);
    if (image.empty()) *problem = std::string("it cannot be read with its log: ") + sqlite3_errmsg(handle);
  } else {
    *problem = std::string("it cannot be opened: ") + (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
  }
  sqlite3_close_v2(handle);
  return image;
}

std::unique_ptr<Database> Database::Open(const std::filesystem::path& file, const Schema& schema, bool create,
                                         int busyMillis, std::string* problem, const std::string* made) {
  problem->clear();
  struct stat st{};
  if (::lstat(file.c_str(), &st) != 0) {
    if (!create) {
      *problem = "does not exist";
      return nullptr;
    }
    // What lies at its journal's or log's names refuses a store before one is made: a
    // folder refused for it is left as it was.  A log of no database is none of this one's.
    *problem = CheckCompanions(file);
    if (problem->empty() && !ClearOrphanCompanions(file, problem)) return nullptr;
    if (problem->empty()) *problem = MakeFile(file, schema, made);
    if (!problem->empty()) return nullptr;
  }
  *problem = CheckFile(file);
  if (!problem->empty()) return nullptr;
  sqlite3* handle = nullptr;
  // The host runs on one thread: no locking between threads on the connection.
  int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOFOLLOW | SQLITE_OPEN_NOMUTEX;
  if (int rc = sqlite3_open_v2(file.c_str(), &handle, flags, nullptr); rc != SQLITE_OK) {
    *problem = std::string("cannot be opened: ") + (handle ? sqlite3_errmsg(handle) : sqlite3_errstr(rc));
    sqlite3_close_v2(handle);
    return nullptr;
  }
  std::unique_ptr<Database> db(new Database(handle));
  sqlite3_busy_timeout(handle, busyMillis);
  sqlite3_extended_result_codes(handle, 1);
  if (!db->Prepare(schema, false, busyMillis, problem)) return nullptr;
  return db;
}

bool Database::Seeded() {
  Statement q(*this, "SELECT 1 FROM meta WHERE name = 'seeded'");
  return q.Step();
}

bool Database::Seed(const Fill& fill, std::string* problem) {
  if (Seeded()) return true;
  Transaction t(*this, Transaction::Write);
  if (!t.ok()) {
    *problem = "cannot be filled: " + problem_;
    return false;
  }
  if (Seeded()) return true;
  if (!fill(problem)) return false;
  Exec("INSERT INTO meta(name, value) VALUES('seeded', 1)");
  if (t.Commit() != Outcome::Ok) {
    if (problem->empty()) *problem = "cannot be filled: " + problem_;
    return false;
  }
  return true;
}

// ---- transactions ----

void Database::EndHeldRead() {
  if (!held_ || depth_ > 0) return;
  held_ = false;
  ++epoch_;
  sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
}

Transaction::Transaction(Database& db, Kind kind) : db_(db), write_(kind != Read) {
  if (db_.depth_ == 0) {
    db_.failed_ = false;
    db_.code_ = SQLITE_OK;
    db_.problem_.clear();
    db_.writing_ = write_;
    if (db_.held_ && !write_) {
      ++db_.depth_;
      began_ = true;
      return;
    }
    // A change begins afresh: a read transaction cannot become one once another session
    // has committed since it began.
    db_.EndHeldRead();
    if (!db_.Exec(write_ ? "BEGIN IMMEDIATE" : "BEGIN")) return;
    ++db_.epoch_;
  } else if (write_) {
    // A change inside a read: what that read holds may change under it from here on.
    db_.writing_ = true;
  }
  if (db_.depth_ > 0 && kind == Write) {
    // A change inside a change: what it did goes back by itself when it is refused.
    if (int rc = db_.RunNested(Database::kSavepoint)) {
      db_.Failed(rc);
      return;
    }
    nested_ = true;
  }
  ++db_.depth_;
  began_ = true;
}

Transaction::~Transaction() {
  if (!began_ || done_) return;
  --db_.depth_;
  if (nested_) {
    ++db_.epoch_;
    db_.RunNested(Database::kRollbackTo);
    db_.RunNested(Database::kRelease);
    return;
  }
  if (db_.depth_ == 0) {
    ++db_.epoch_;
    db_.held_ = false;
    sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
  }
}

Outcome Transaction::Begun() const { return began_ ? Outcome::Ok : db_.OutcomeOf(); }

Outcome Transaction::Commit() {
  if (!began_) return db_.OutcomeOf();
  if (done_) return db_.failed_ ? db_.OutcomeOf() : Outcome::Ok;
  done_ = true;
  if (--db_.depth_ > 0) {
    if (nested_ && !db_.failed_) {
      if (int rc = db_.RunNested(Database::kRelease)) db_.Failed(rc);
    }
    return db_.failed_ ? db_.OutcomeOf() : Outcome::Ok;
  }
  if (db_.failed_) {
    ++db_.epoch_;
    db_.held_ = false;
    sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return db_.OutcomeOf();
  }
  // A read that a change inside it wrote in is committed, not held.
  if (!write_ && db_.holdReads_ && !db_.writing_) {
    db_.held_ = true;
    return Outcome::Ok;
  }
  db_.held_ = false;
  int rc = sqlite3_exec(db_.db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    db_.Failed(rc);
    ++db_.epoch_;
    sqlite3_exec(db_.db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return db_.OutcomeOf();
  }
  if (write_) ++db_.localChanges_;
  return Outcome::Ok;
}

}  // namespace sim::db
