// Bad data folders: what cannot be used is reported by file (and line), never replaced
// by a default, and nothing of the user's is written over.
#include <gtest/gtest.h>
#include <grp.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/options/option_store.h"
#include "simhost/registry/registry.h"
#include "simhost/registry/registry_holds.h"
#include "tests/support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// As HostCatalogOpen and HostCatalogClose do it.
int32_t OpenAndClose(const char* libref8, const std::string& name, uint32_t mode) {
  sim::Libraries& libraries = sim::Sim::Current().area<sim::Libraries>();
  CatalogOpenRequest request{};
  std::memcpy(request.libref, libref8, 8);
  request.name.length = static_cast<int16_t>(name.size());
  std::memcpy(request.name.text, name.data(), name.size());
  request.mode = mode;
  CatalogHandle handle = nullptr;
  int32_t answer = libraries.OpenCatalog(request, &handle);
  if (handle) libraries.CloseCatalog(handle);
  return answer;
}

class DataFolderTest : public ::testing::Test {
 public:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("zol-data-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  void Write(const std::string& name, const std::string& text) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
  }
  // A database of a table the host does not know, cut short when asked.
  void Database(const std::string& name, bool cut) {
    fs::create_directories((dir_ / name).parent_path());
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / name).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); INSERT INTO t VALUES(zeroblob(20000))", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    if (cut) fs::resize_file(dir_ / name, fs::file_size(dir_ / name) / 2);
  }
  // An options file of `count` options in groups of 100, each with a value of its own.
  std::string ManyOptions(int count) {
    std::string text = R"({"groups": [{"name": "MANY", "groups": [)";
    for (int g = 0; g * 100 < count; ++g) {
      text += std::string(g ? "," : "") + R"({"name": "G)" + std::to_string(g) + R"(", "options": [)";
      for (int i = g * 100; i < std::min(count, g * 100 + 100); ++i)
        text += std::string(i % 100 ? "," : "") + R"({"name": "OPT)" + std::to_string(i) +
                R"(", "type": "number", "max": 100000, "default": 1, "value": )" + std::to_string(i) + "}";
      text += "]}";
    }
    return text + "]}]}";
  }
  std::unique_ptr<sim::Sim> Start() { return std::make_unique<sim::Sim>(sim::SimOptions{dir_.string()}); }
  fs::path dir_;
};

TEST_F(DataFolderTest, FilesThatCannotBeUsedStopTheHostNamingFileAndLine) {
  struct Case {
    const char* what;
    std::function<void(DataFolderTest&)> make;
    const char* file;
    int line;
    const char* reason;
  } cases[] = {
      {"registry folder", [](DataFolderTest& t) { fs::create_directories(t.dir_ / "registry.zolxreg"); },
       "registry.zolxreg", 0, "a folder"},
      {"registry link loop",
       [](DataFolderTest& t) { fs::create_symlink(t.dir_ / "registry.zolxreg", t.dir_ / "registry.zolxreg"); },
       "registry.zolxreg", 0, "a symbolic link, which is not followed"},
      {"registry a link to a file",
       [](DataFolderTest& t) {
         t.Write("elsewhere.zolxreg", "ZOLXREG 1\n[K]\n");
         fs::create_symlink(t.dir_ / "elsewhere.zolxreg", t.dir_ / "registry.zolxreg");
       },
       "registry.zolxreg", 0, "a symbolic link, which is not followed"},
      {"registry bad line", [](DataFolderTest& t) { t.Write("registry.zolxreg", "ZOLXREG 1\n[K]\n\"v\"=nonsense\n"); },
       "registry.zolxreg", 3, ""},
      {"registry empty", [](DataFolderTest& t) { t.Write("registry.zolxreg", ""); }, "registry.zolxreg", 1,
       "registry file"},
      {"messages folder", [](DataFolderTest& t) { fs::create_directories(t.dir_ / "messages.txt"); }, "messages.txt",
       0, "a folder"},
      {"messages bad line", [](DataFolderTest& t) { t.Write("messages.txt", "# texts\n614 90 Title\nhello world\n"); },
       "messages.txt", 3, "not a message line"},
      {"messages bad status", [](DataFolderTest& t) { t.Write("messages.txt", "status 12 ERROR: x\n"); },
       "messages.txt", 1, "hexadecimal"},
      {"messages empty", [](DataFolderTest& t) { t.Write("messages.txt", ""); }, "messages.txt", 0, "is empty"},
      {"libraries a file", [](DataFolderTest& t) { t.Write("libraries", "x"); }, "libraries", 0, "not a folder"},
      {"registry store no database", [](DataFolderTest& t) { t.Write("registry.zoldb", "ZOLXREG 1\n"); },
       "registry.zoldb", 0, "is not a database"},
      {"registry store cut short", [](DataFolderTest& t) { t.Database("registry.zoldb", true); },
       "registry.zoldb", 0, "cut short"},
      {"registry store of another schema", [](DataFolderTest& t) { t.Database("registry.zoldb", false); },
       "registry.zoldb", 0, "does not know"},
      {"catalog store no database",
       [](DataFolderTest& t) { t.Write("libraries/sales/q1.zolcatdb", std::string(4096, 'x')); },
       "libraries/sales/q1.zolcatdb", 0, "is not a database"},
      {"catalog store of another schema",
       [](DataFolderTest& t) { t.Database("libraries/sales/q1.zolcatdb", false); },
       "libraries/sales/q1.zolcatdb", 0, "does not know"},
      // An empty store was cut to nothing: it is not made again from its seed.
      {"registry store empty",
       [](DataFolderTest& t) {
         t.Write("registry.zolxreg", "ZOLXREG 1\n[K]\n");
         t.Write("registry.zoldb", "");
       },
       "registry.zoldb", 0, "is empty"},
      {"catalog store empty",
       [](DataFolderTest& t) {
         t.Write("libraries/sales/q1.zolcat", R"({"entries": []})");
         t.Write("libraries/sales/q1.zolcatdb", "");
       },
       "libraries/sales/q1.zolcatdb", 0, "is empty"},
      {"options folder", [](DataFolderTest& t) { fs::create_directories(t.dir_ / "options.json"); }, "options.json",
       0, "a folder"},
      // Cut short past the first block the reader takes.
      {"options cut short",
       [](DataFolderTest& t) { t.Write("options.json", t.ManyOptions(3000).substr(0, 100000)); }, "options.json", 0,
       "is no JSON object with a list of groups"},
      {"registry store a link",
       [](DataFolderTest& t) {
         t.Database("elsewhere.db", false);
         fs::create_symlink(t.dir_ / "elsewhere.db", t.dir_ / "registry.zoldb");
       },
       "registry.zoldb", 0, "is a symbolic link"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(*this);
    auto host = Start();
    host->area<sim::Libraries>().Find("SALES");  // a library's files are read on its first use
    ASSERT_EQ(host->DataProblems().size(), 1u);
    const sim::DataProblem& p = host->DataProblems()[0];
    EXPECT_EQ(p.file, (dir_ / c.file).string());
    EXPECT_EQ(p.line, c.line);
    EXPECT_NE(p.reason.find(c.reason), std::string::npos) << p.reason;
    EXPECT_TRUE(p.fatal);
    // Left as it was found.
    if (fs::is_regular_file(fs::symlink_status(p.file)) && std::string(c.reason) == "is empty") {
      EXPECT_EQ(fs::file_size(p.file), 0u);
    }
  }
}

TEST_F(DataFolderTest, AFolderThatCannotBeWrittenIsNamedNotTheDatabasesReadOnlyState) {
  Start().reset();
  const fs::perms readable = fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                             fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;
  fs::permissions(dir_, readable);
  // Started by a user who may not write there (the superuser may write anywhere).
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(out[0]);
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) _exit(2);
    std::string told;
    {
      sim::Sim host(sim::SimOptions{dir_.string()});
      for (const sim::DataProblem& p : host.DataProblems())
        told += p.file + ": " + p.reason + (p.fatal ? " (fatal)" : "") + "\n";
    }
    _exit(::write(out[1], told.data(), told.size()) == static_cast<ssize_t>(told.size()) ? 0 : 3);
  }
  ::close(out[1]);
  std::string told;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) told.append(buffer, static_cast<size_t>(n));
  ::close(out[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(told, (dir_ / sim::kRegistryStoreFile).string() + ": cannot be used: its folder " + dir_.string() +
                      " cannot be written (Permission denied) (fatal)\n");
}

// What orders two sessions' saves of the user's settings is a regular file of the folder
// or nothing: a link there is not followed (its target stays as it was), a fifo is not
// waited on, a folder is not taken; each is named, and no path can be held.  A path is
// held once at a time, in the session too, and free again once let go.
TEST_F(DataFolderTest, TheHoldFileIsARegularFileOfTheFolderOrNoHoldIsTaken) {
  struct Case {
    const char* what;
    std::function<void(DataFolderTest&)> make;
  } cases[] = {
      {"none yet", [](DataFolderTest&) {}},
      {"a link", [](DataFolderTest& t) {
         t.Write("outside", "the user's");
         fs::create_symlink(t.dir_ / "outside", t.dir_ / sim::kRegistryHoldFile);
       }},
      {"a fifo", [](DataFolderTest& t) { ASSERT_EQ(::mkfifo((t.dir_ / sim::kRegistryHoldFile).c_str(), 0600), 0); }},
      {"a folder", [](DataFolderTest& t) { fs::create_directories(t.dir_ / sim::kRegistryHoldFile); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    c.make(*this);
    sim::Sim host(sim::SimOptions{dir_.string()});
    sim::RegistryHolds& holds = host.area<sim::RegistryHolds>();
    uint32_t first = 0, again = 0, other = 0;
    const Status held = holds.Hold(RegistryRootUser, "ZOLZU2.KEPT", &first);
    if (std::string(c.what) != "none yet") {
      EXPECT_EQ(held, StatusFailed);
      ASSERT_EQ(host.DataProblems().size(), 1u);
      EXPECT_EQ(host.DataProblems()[0].file, (dir_ / sim::kRegistryHoldFile).string());
      if (fs::exists(dir_ / "outside")) {
        std::ifstream in(dir_ / "outside");
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "the user's");
      }
      continue;
    }
    ASSERT_EQ(held, 0);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dir_ / sim::kRegistryHoldFile)));
    EXPECT_EQ(holds.Hold(RegistryRootUser, "zolzu2.kept", &again), StatusRegistryBusy);
    EXPECT_EQ(holds.Hold(RegistryRootUser, "ZOLZU2.OTHER", &other), 0);
    EXPECT_EQ(holds.Release(first), 0);
    EXPECT_EQ(holds.Hold(RegistryRootUser, "ZOLZU2.KEPT", &again), 0);
    EXPECT_EQ(holds.Release(again), 0);
    EXPECT_EQ(holds.Release(other), 0);
    EXPECT_TRUE(host.Accounting().empty());
  }
}

TEST_F(DataFolderTest, AnEmptyFolderAndTheEmbeddedDataHaveNoProblems) {
  EXPECT_TRUE(Start()->DataProblems().empty());
  EXPECT_TRUE(sim::Sim().DataProblems().empty());
}


// A new store shows up filled from its seed and kept with its log: the file alone, as a
// session killed at once would leave it, holds the seed.
TEST_F(DataFolderTest, ANewStoreIsMadeFilledFromItsSeed) {
  Write("registry.zolxreg", "ZOLXREG 1\n[HKEY_SYSTEM_ROOT\\A\\B]\n\"v\"=string:\"seed\"\n");
  auto host = Start();
  EXPECT_TRUE(host->DataProblems().empty());
  const fs::path alone = dir_ / "alone" / "copy.db";
  fs::create_directories(alone.parent_path());
  fs::copy_file(dir_ / sim::kRegistryStoreFile, alone);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(alone.c_str(), &other), SQLITE_OK);
  std::vector<std::string> rows;
  auto collect = [](void* out, int n, char** values, char**) {
    for (int i = 0; i < n; ++i) static_cast<std::vector<std::string>*>(out)->push_back(values[i] ? values[i] : "");
    return 0;
  };
  EXPECT_EQ(sqlite3_exec(other,
                         "PRAGMA journal_mode; SELECT count(*) FROM meta WHERE name = 'seeded'; "
                         "SELECT k.name, v.name, v.data FROM keys k JOIN vals v ON v.key = k.id",
                         collect, &rows, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  EXPECT_EQ(rows, (std::vector<std::string>{"wal", "1", "B", "v", "seed"}));
  host.reset();
  // The next session takes the store as it is.
  host = Start();
  EXPECT_TRUE(host->DataProblems().empty());
  sim::RegistryTree tree;
  ASSERT_EQ(host->area<sim::Registry>().Snapshot({sim::RegistryView::System, {"A", "B"}}, false, &tree), 0);
  ASSERT_EQ(tree.values.size(), 1u);
  EXPECT_EQ(tree.values[0].data, "seed");
}
// The options file is read as a stream, a block at a time: a file of many blocks, after a
// byte-order mark, is the whole table.
TEST_F(DataFolderTest, ALargeOptionsFileIsReadWhole) {
  Write("options.json", "\xEF\xBB\xBF" + ManyOptions(3000));
  auto host = Start();
  EXPECT_TRUE(host->DataProblems().empty());
  sim::OptionStore& options = host->area<sim::OptionStore>();
  for (int i : {0, 99, 100, 1777, 2999}) {
    const std::string name = "opt" + std::to_string(i);
    const int32_t at = options.IndexOf(name);
    ASSERT_GE(at, 0) << name;
    EXPECT_EQ(options.Text(options.OptionAt(at).value), std::to_string(i));
    EXPECT_EQ(options.Group(options.OptionAt(at).group)->name, "G" + std::to_string(i / 100));
  }
  EXPECT_EQ(options.IndexOf("OPT3000"), -1);
}

// A large options file's table is kept beside it and taken by the next session, but only
// while the file holds the same bytes and the table the bytes it was written with: a
// change that keeps the file's size and date is read anew, a table edited by hand is
// ignored and made again, a bad file is reported as ever, and a table that is not whole
// is made again.
TEST_F(DataFolderTest, AnOptionsTableServesOnlyTheFileItWasMadeFrom) {
  const fs::path table = dir_ / "options.zoltable";
  auto read = [&] {
    std::ifstream in(table, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  auto identity = [&] {
    struct stat st {};
    EXPECT_EQ(::stat(table.c_str(), &st), 0);
    return st.st_ino;
  };
  auto option = [](sim::Sim& host, const std::string& name) {
    sim::OptionStore& options = host.area<sim::OptionStore>();
    const int32_t at = options.IndexOf(name);
    return at < 0 ? nullptr : &options.OptionAt(at);
  };
  auto text = [&](sim::Sim& host, sim::OptionText t) { return std::string(host.area<sim::OptionStore>().Text(t)); };
  auto value = [&](sim::Sim& host, const std::string& name) {
    const sim::StoredOption* o = option(host, name);
    return o ? text(host, o->value) : std::string("absent");
  };
  std::string json = ManyOptions(3000);
  Write("options.json", json);
  EXPECT_EQ(value(*Start(), "OPT1777"), "1777");
  ASSERT_TRUE(fs::is_regular_file(table));
  const std::string made = read();
  const auto first = identity();
  EXPECT_EQ(value(*Start(), "OPT1777"), "1777");
  EXPECT_EQ(identity(), first) << "the table is taken as it is";
  // Edited in place, each a table a session would take but for its digest: the texts of
  // an option are its name, its default and its value; a number is kept as it lies in memory.
  std::string marked = made;
  const size_t texts = marked.find("OPT299912999");
  ASSERT_NE(texts, std::string::npos);
  marked.replace(texts, 12, "OPT299912998");
  const int64_t range = 100000;
  const size_t maximum = made.find(std::string_view(reinterpret_cast<const char*>(&range), sizeof range));
  ASSERT_NE(maximum, std::string::npos);
  const std::string edits[] = {
      marked,
      std::string(made).replace(texts + 7, 1, "7"),
      std::string(made).replace(maximum, 1, "\x05"),
  };
  for (const std::string& edited : edits) {
    std::ofstream(table, std::ios::binary | std::ios::trunc) << edited;
    {
      auto host = Start();
      EXPECT_TRUE(host->DataProblems().empty());
      const sim::StoredOption* o = option(*host, "OPT2999");
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(text(*host, o->value), "2999");
      EXPECT_EQ(text(*host, o->defaultText), "1");
      for (int i = 0; i < 3000; ++i) ASSERT_EQ(option(*host, "OPT" + std::to_string(i))->maximum, range) << i;
    }
    EXPECT_TRUE(read() == made) << "the table is made again";
  }
  // The same size and modification time, another value.
  const auto written = fs::last_write_time(dir_ / "options.json");
  const std::string before = "\"value\": 1777";
  json.replace(json.find(before), before.size(), "\"value\": 1778");
  Write("options.json", json);
  fs::last_write_time(dir_ / "options.json", written);
  {
    auto host = Start();
    EXPECT_EQ(value(*host, "OPT1777"), "1778");
    EXPECT_EQ(value(*host, "OPT2999"), "2999");
  }
  std::ofstream(table, std::ios::binary | std::ios::trunc) << marked;
  Write("options.json", json.substr(0, json.size() - 1) + "]");
  {
    auto host = Start();
    ASSERT_EQ(host->DataProblems().size(), 1u);
    EXPECT_EQ(host->DataProblems()[0].file, (dir_ / "options.json").string());
    EXPECT_EQ(host->DataProblems()[0].reason, "is no JSON object with a list of groups");
  }
  Write("options.json", json);
  Start().reset();
  const std::string whole = read();
  const std::function<void()> spoiled[] = {
      [&] { fs::resize_file(table, whole.size() / 2); },
      [&] {
        std::ofstream(table, std::ios::binary | std::ios::trunc)
            << whole.substr(0, 200) << std::string(whole.size() - 200, '\xff');
      },
      [&] { std::ofstream(table, std::ios::binary | std::ios::trunc) << whole << "x"; },
      [&] { fs::remove(table), fs::create_directories(table / "inside"); },
  };
  for (const auto& spoil : spoiled) {
    spoil();
    auto host = Start();
    EXPECT_TRUE(host->DataProblems().empty());
    EXPECT_EQ(value(*host, "OPT1777"), "1778");
    EXPECT_EQ(value(*host, "OPT2999"), "2999");
    host.reset();
    if (fs::is_directory(table)) continue;
    EXPECT_TRUE(read() == whole) << "the table is made again";
  }
}

TEST_F(DataFolderTest, ACatalogThatCannotBeReadIsKeptListedAndNeverWritten) {
  struct Case {
    const char* what;
    std::string text;
    const char* reason;
  } cases[] = {
      {"not JSON", "{not json", "parse error"},
      {"a byte that is not UTF-8", "{\"entries\": [{\"name\": \"A\xff\", \"type\": \"SOURCE\"}]}", "UTF-8"},
      {"a bad entry name", R"({"entries": [{"name": "../x", "type": "SOURCE"}]})", "entry 1 has a name"},
      {"an entry without a type", R"({"entries": [{"name": "A", "type": "S"}, {"name": "B"}]})", "entry 2 has no type"},
      {"an entry that is no object", R"({"entries": [7]})", "entry 1 is not an object"},
      {"entries not a list", R"({"entries": {"name": "A"}})", "not a list"},
      {"a list at the top", R"([{"entries": []}])", "not a JSON object"},
      {"an empty file", "", "empty"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    Write("libraries/sales/good.zolcat", R"({"entries": [{"name": "report", "type": "source"}]})");
    Write("libraries/sales/bad.zolcat", c.text);
    auto host = Start();
    host->area<sim::Libraries>().Find("SALES");
    ASSERT_EQ(host->DataProblems().size(), 1u);
    const sim::DataProblem& p = host->DataProblems()[0];
    EXPECT_EQ(p.file, (dir_ / "libraries/sales/bad.zolcat").string());
    EXPECT_NE(p.reason.find(c.reason), std::string::npos) << p.reason;
    EXPECT_NE(p.reason.find("SALES.BAD"), std::string::npos) << p.reason;
    EXPECT_FALSE(p.fatal);

    sim::Libraries& libraries = host->area<sim::Libraries>();
    sim::Library& sales = *libraries.Find("SALES");
    sim::Member* bad = libraries.FindMember(sales, "CATALOG", "BAD");
    ASSERT_NE(bad, nullptr);
    EXPECT_FALSE(bad->Unreadable().empty());
    EXPECT_EQ(bad->size, c.text.size());
    EXPECT_FALSE(libraries.Entries(*bad));
    ASSERT_TRUE(libraries.Entries(*libraries.FindMember(sales, "CATALOG", "GOOD")));
    for (uint32_t mode : {CatalogUpdate, CatalogRead})
      EXPECT_EQ(OpenAndClose("SALES   ", "bad", mode), StatusMemberUnreadable);
    EXPECT_EQ(zoltest::ReadFile(dir_ / "libraries/sales/bad.zolcat"), c.text);
    EXPECT_FALSE(fs::exists(dir_ / "libraries/sales/bad.zolcatdb"));
    EXPECT_TRUE(host->Accounting().empty());
  }
}

// A library's members are read on its first use, whatever that use is, and the library
// is then what a read at the start would have made of the folder, with what the use added:
// each member's name, type, size and the paths of its files as the folder spells them.
TEST_F(DataFolderTest, ALibraryReadOnItsFirstUseIsTheWholeLibrary) {
  struct Case {
    const char* use;
    std::function<void(sim::Libraries&)> first;
    std::vector<std::string> members;
  } cases[] = {
      {"looked up", [](sim::Libraries& l) { l.Find("SALES"); }, {"CATALOG BAD", "CATALOG Q1", "DATA Q2", "DATA Q3"}},
      {"listed among all", [](sim::Libraries& l) { l.All().at("SALES").Members(); },
       {"CATALOG BAD", "CATALOG Q1", "DATA Q2", "DATA Q3"}},
      {"a catalog made in it",
       [](sim::Libraries&) { EXPECT_EQ(OpenAndClose("SALES   ", "made", CatalogUpdate), CatalogCreated); },
       {"CATALOG BAD", "CATALOG MADE", "CATALOG Q1", "DATA Q2", "DATA Q3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.use);
    fs::remove_all(dir_);
    Write("libraries/sales/q1.zolcat", R"({"entries": [{"name": "a", "type": "source"}]})");
    Write("libraries/sales/q2.zoldat", "12345");
    Write("libraries/sales/q2.zoldat.json", R"({"table": {"label": "Sales", "columns": []}})");
    Write("libraries/sales/bad.zolcat", "{not json");
    Write("libraries/sales/Q3.ZolDat", "ab");
    auto host = Start();
    EXPECT_TRUE(host->DataProblems().empty());
    EXPECT_FALSE(fs::exists(dir_ / "libraries/sales/q1.zolcatdb"));
    sim::Libraries& libraries = host->area<sim::Libraries>();
    c.first(libraries);
    sim::Library& sales = libraries.All().at("SALES");
    std::vector<std::string> members;
    for (const sim::Member& m : sales.Members()) members.push_back(m.type + " " + m.name);
    EXPECT_EQ(members, c.members);
    ASSERT_EQ(host->DataProblems().size(), 1u);
    EXPECT_NE(host->DataProblems()[0].reason.find("SALES.BAD"), std::string::npos);
    const sim::Member* q2 = libraries.FindMember(sales, "DATA", "Q2");
    EXPECT_EQ(q2->size, 5u);
    ASSERT_NE(q2->Description(), nullptr);
    EXPECT_EQ(q2->Description()->label, "Sales");
    ASSERT_TRUE(libraries.Entries(*libraries.FindMember(sales, "CATALOG", "Q1")));
    EXPECT_EQ(libraries.Entries(*libraries.FindMember(sales, "CATALOG", "Q1"))->size(), 1u);
    const fs::path folder = dir_ / "libraries/sales";
    EXPECT_EQ(sim::MemberFile(sales, *q2), (folder / "q2.zoldat").string());
    EXPECT_EQ(sim::DescriptionFile(sales, *q2), folder / "q2.zoldat.json");
    EXPECT_EQ(sim::SeedFile(sales, *q2), "");
    const sim::Member* q1 = libraries.FindMember(sales, "CATALOG", "Q1");
    EXPECT_EQ(sim::MemberFile(sales, *q1), (folder / "q1.zolcatdb").string());
    EXPECT_EQ(sim::SeedFile(sales, *q1), (folder / "q1.zolcat").string());
    const sim::Member* q3 = libraries.FindMember(sales, "DATA", "Q3");
    EXPECT_EQ(q3->size, 2u);
    EXPECT_EQ(sim::MemberFile(sales, *q3), (folder / "Q3.ZolDat").string());
    EXPECT_EQ(q3->Description(), nullptr);
    EXPECT_TRUE(sales.writable);
  }
}

TEST_F(DataFolderTest, WhatIsAtAMembersNameButNoFileIsListedAndLeftAlone) {
  Write("outside.zolcat", R"({"entries": []})");
  fs::create_directories(dir_ / "libraries/sales/folder.zolcat");
  fs::create_symlink(dir_ / "outside.zolcat", dir_ / "libraries/sales/linked.zolcat");
  Database("outside.zolcatdb", false);
  fs::create_symlink(dir_ / "outside.zolcatdb", dir_ / "libraries/sales/linkdb.zolcatdb");
  Write("libraries/sales/.q1.zolcat.0123456789abcdef.zoltmp", "half a cat");
  Write("libraries/sales/notes.txt", "not a member");
  auto host = Start();
  EXPECT_TRUE(host->DataProblems().empty());
  sim::Libraries& libraries = host->area<sim::Libraries>();
  sim::Library& sales = *libraries.Find("SALES");
  // Each catalog that cannot be opened is told when its library is read, as a warning
  // naming its file.
  std::map<std::string, std::string> told;
  for (const sim::DataProblem& p : host->DataProblems()) {
    EXPECT_FALSE(p.fatal) << p.file;
    told[fs::path(p.file).filename().string()] = p.reason;
  }
  // So is a file that makes no member, the writer's temporary aside.
  ASSERT_EQ(told.size(), 4u);
  EXPECT_NE(told["notes.txt"].find("(.txt) that gives no member type"), std::string::npos);
  EXPECT_NE(told["linked.zolcat"].find("a symbolic link"), std::string::npos);
  EXPECT_NE(told["linkdb.zolcatdb"].find("a symbolic link"), std::string::npos);
  EXPECT_NE(told["folder.zolcat"].find("not a regular file"), std::string::npos);
  ASSERT_EQ(sales.Members().size(), 3u);
  for (const char* name : {"FOLDER", "LINKED", "LINKDB"}) {
    EXPECT_FALSE(libraries.FindMember(sales, "CATALOG", name)->Unreadable().empty()) << name;
    EXPECT_EQ(OpenAndClose("SALES   ", name, CatalogUpdate), StatusMemberUnreadable) << name;
  }
  EXPECT_TRUE(fs::is_symlink(dir_ / "libraries/sales/linked.zolcat"));
  EXPECT_TRUE(fs::is_symlink(dir_ / "libraries/sales/linkdb.zolcatdb"));
  // A catalog made outside the host since it started is not written over either.
  Write("libraries/sales/late.zolcat", "user text");
  EXPECT_EQ(OpenAndClose("SALES   ", "late", CatalogUpdate), StatusMemberUnreadable);
  EXPECT_EQ(zoltest::ReadFile(dir_ / "libraries/sales/late.zolcat"), "user text");
  EXPECT_EQ(OpenAndClose("SALES   ", "q1", CatalogUpdate), CatalogCreated);
}

TEST_F(DataFolderTest, ASeedIsTakenInOnceAndOtherMembersAreNotRead) {
  Write("libraries/sales/q1.zolcat",
        R"({"other": [[[[1]]]], "entries": [{"name": "a", "type": "source", "lines": ["x", 2, ["y"]],
            "extra": {"deep": [[[[[]]]]]}}]})");
  Write("libraries/sales/big.zoldat", std::string(4096, 'd'));
  {
    auto host = Start();
    sim::Libraries& libraries = host->area<sim::Libraries>();
    sim::Library& sales = *libraries.Find("SALES");
    // What the database does not take from the seed is told when it is made, by entry.
    std::vector<std::string> told;
    for (const sim::DataProblem& p : host->DataProblems()) {
      EXPECT_EQ(p.file, (dir_ / "libraries/sales/q1.zolcat").string());
      EXPECT_FALSE(p.fatal);
      told.push_back(p.reason);
    }
    EXPECT_EQ(told, (std::vector<std::string>{"the key \"other\" is no part of a catalog and is not kept",
                                              "entry 1 (A.SOURCE): 2 lines are not a text and not kept"}));
    EXPECT_EQ(libraries.FindMember(sales, "DATA", "BIG")->size, 4096u);
    auto entries = libraries.Entries(*libraries.FindMember(sales, "CATALOG", "Q1"));
    ASSERT_TRUE(entries);
    ASSERT_EQ(entries->size(), 1u);
    EXPECT_EQ(entries->at(0).lines, std::vector<std::string>{"x"});
  }
  // The database made from the seed is the catalog from then on: the seed, spoilt or
  // not, is neither read again nor written.
  Write("libraries/sales/q1.zolcat", "{");
  auto host = Start();
  EXPECT_TRUE(host->DataProblems().empty());
  sim::Libraries& libraries = host->area<sim::Libraries>();
  auto entries = libraries.Entries(*libraries.FindMember(*libraries.Find("SALES"), "CATALOG", "Q1"));
  ASSERT_TRUE(entries);
  EXPECT_EQ(entries->size(), 1u);
  EXPECT_EQ(zoltest::ReadFile(dir_ / "libraries/sales/q1.zolcat"), "{");
}

}  // namespace

namespace {

// An entry's row, every column and line, as the catalog's database holds it.
std::string RawEntry(const fs::path& db, const std::string& name) {
  sqlite3* handle = nullptr;
  std::string out;
  if (sqlite3_open(db.c_str(), &handle) != SQLITE_OK) return "<no database>";
  sqlite3_stmt* q = nullptr;
  sqlite3_prepare_v2(handle,
                     "SELECT e.name, e.type, e.description, e.created, e.lists, e.extra, l.n, l.text "
                     "FROM entries e LEFT JOIN lines l ON l.entry = e.id WHERE e.name = ?1 ORDER BY l.n",
                     -1, &q, nullptr);
  sqlite3_bind_text(q, 1, name.c_str(), -1, SQLITE_TRANSIENT);
  while (sqlite3_step(q) == SQLITE_ROW)
    for (int i = 0; i < sqlite3_column_count(q); ++i) {
      const char* p = static_cast<const char*>(sqlite3_column_blob(q, i));
      out.append(p ? p : "<null>", p ? static_cast<size_t>(sqlite3_column_bytes(q, i)) : 6).append("|");
    }
  sqlite3_finalize(q);
  sqlite3_close(handle);
  return out;
}

TEST_F(DataFolderTest, AnEntryKeepsWhatTheHostDoesNotUseWhenAnotherIsWritten) {
  Write("libraries/sales/q1.zolcat",
        R"({"entries": [{"name": "a", "type": "source", "lines": ["x"], "note": {"by": "me", "n": [1, 2.5]}},
                        {"name": "b", "type": "source", "lines": ["y"]}]})");
  const fs::path db = dir_ / "libraries/sales/q1.zolcatdb";
  auto host = Start();
  host->area<sim::Libraries>().Find("SALES");
  ASSERT_TRUE(host->DataProblems().empty());
  const std::string before = RawEntry(db, "A");
  EXPECT_NE(before.find(R"({"by":"me","n":[1,2.5]})"), std::string::npos) << before;
  sim::Libraries& libraries = host->area<sim::Libraries>();
  sim::CatalogStore* store = libraries.Catalog(*libraries.FindMember(*libraries.Find("SALES"), "CATALOG", "Q1"));
  sim::EntryLines lines;
  lines.push_back("z");
  ASSERT_EQ(store->Write("B", "SOURCE", lines, std::nullopt), 0);
  ASSERT_EQ(store->Write("C", "LOG", lines, std::nullopt), 0);
  EXPECT_EQ(RawEntry(db, "A"), before);
}

TEST_F(DataFolderTest, ACatalogIsOneWhateverTheCaseOfItsFilesNames) {
  Write("libraries/sales/Costs.zolcat", R"({"entries": [{"name": "a", "type": "source", "lines": ["x"]}]})");
  for (int run = 0; run < 2; ++run) {
    auto host = Start();
    EXPECT_TRUE(host->DataProblems().empty());
    sim::Libraries& libraries = host->area<sim::Libraries>();
    sim::Library& sales = *libraries.Find("SALES");
    EXPECT_EQ(sales.Members().size(), 1u);
    auto entries = libraries.Entries(*libraries.FindMember(sales, "CATALOG", "costs"));
    ASSERT_TRUE(entries);
    EXPECT_EQ(entries->size(), 1u);
  }
  EXPECT_TRUE(fs::exists(dir_ / "libraries/sales/costs.zolcatdb"));

  // Two seeds whose names differ only in case name one member: the one whose name the
  // host makes is it (here no catalog, so it is kept and refused), the other is named
  // once as skipped; nothing is written.
  Write("libraries/other/Q2.zolcat", R"({"entries": []})");
  Write("libraries/other/q2.zolcat", "not a catalog");
  auto host = Start();
  host->area<sim::Libraries>().Find("OTHER");
  ASSERT_EQ(host->DataProblems().size(), 2u);
  for (const sim::DataProblem& p : host->DataProblems()) EXPECT_FALSE(p.fatal);
  EXPECT_EQ(host->DataProblems()[0].file, (dir_ / "libraries/other/Q2.zolcat").string());
  EXPECT_NE(host->DataProblems()[0].reason.find("skipped: it names the member Q2, as q2.zolcat does"),
            std::string::npos)
      << host->DataProblems()[0].reason;
  EXPECT_EQ(host->DataProblems()[1].file, (dir_ / "libraries/other/q2.zolcat").string());
  EXPECT_EQ(OpenAndClose("OTHER   ", "q2", CatalogUpdate), StatusMemberUnreadable);
  EXPECT_EQ(zoltest::ReadFile(dir_ / "libraries/other/q2.zolcat"), "not a catalog");
  EXPECT_EQ(zoltest::ReadFile(dir_ / "libraries/other/Q2.zolcat"), R"({"entries": []})");
  EXPECT_FALSE(fs::exists(dir_ / "libraries/other/q2.zolcatdb"));
}

TEST_F(DataFolderTest, AListReadByAscendingIndexIsReadAsItWasAtItsFirstItem) {
  Write("registry.zolxreg",
        "ZOLXREG 1\n[HKEY_SYSTEM_ROOT\\K\\B]\n[HKEY_SYSTEM_ROOT\\K\\c]\n[HKEY_USER_ROOT\\K]\n\"v\"=signed:1\n"
        "[HKEY_USER_ROOT\\K\\a]\n[HKEY_USER_ROOT\\K\\b]\n");
  auto host = Start();
  sim::Registry& registry = host->area<sim::Registry>();
  RegistryKey k = 0;
  ASSERT_EQ(registry.Open(RegistryRootMerged, "K", &k), 0);
  auto name = [&](int64_t index) {
    std::string_view n;
    const Status s = registry.EnumKey(k, index, &n);
    return s ? "<" + std::to_string(s) + ">" : std::string(n);
  };
  EXPECT_EQ(name(0), "B");
  // Another session removes the system's c and adds the user's Z.
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / sim::kRegistryStoreFile).c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other,
                         "DELETE FROM keys WHERE fold = CAST('C' AS BLOB);"
                         "INSERT INTO keys(parent, seq, name, fold) SELECT id, 9, CAST('Z' AS BLOB), "
                         "CAST('Z' AS BLOB) FROM keys WHERE parent = -2 AND fold = CAST('K' AS BLOB)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(other);
  // The values, read meanwhile, are read afresh; the subkeys go on as they were.
  sim::Registry::ValueRef value;
  EXPECT_EQ(registry.EnumValue(k, 0, &value), 0);
  EXPECT_EQ(value.name, "v");
  EXPECT_EQ(name(1), "c");
  EXPECT_EQ(name(2), "a");
  EXPECT_EQ(name(3), "<" + std::to_string(StatusNoMoreEntries) + ">");
  // In the user's next event, a read from the start, or the key's information, sees the
  // commit.
  host->BetweenEvents();
  sim::Registry::KeyInfo info, alone;
  ASSERT_EQ(registry.QueryKeyInfo(k, sim::Registry::KeyInfo::kAll, &info), 0);
  EXPECT_EQ(info.subkeys, 3);
  // The count the store keeps followed the other session's change too.
  ASSERT_EQ(registry.QueryKeyInfo(k, sim::Registry::KeyInfo::kSubkeys, &alone), 0);
  EXPECT_EQ(alone.subkeys, 3);
  EXPECT_EQ(name(0) + name(1) + name(2), "BaZ");
  registry.Close(k);
}

// A store of the version before keys counted their subkeys is brought up to date as it
// is opened, once: its keys' counts, and the store is the current version after it.
TEST_F(DataFolderTest, AStoreOfTheEarlierVersionIsBroughtUpToDateWhenOpened) {
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / sim::kRegistryStoreFile).c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE meta(name TEXT PRIMARY KEY, value) WITHOUT ROWID;"
                           "CREATE TABLE keys(id INTEGER PRIMARY KEY, parent INTEGER NOT NULL, seq INTEGER NOT NULL, "
                           "name BLOB NOT NULL, fold BLOB NOT NULL);"
                           "CREATE UNIQUE INDEX keys_by_name ON keys(parent, fold);"
                           "CREATE INDEX keys_in_order ON keys(parent, seq, name, fold);"
                           "CREATE TABLE vals(key INTEGER NOT NULL, fold BLOB NOT NULL, seq INTEGER NOT NULL, "
                           "name BLOB NOT NULL, type INTEGER NOT NULL, data BLOB NOT NULL, PRIMARY KEY(key, fold)) "
                           "WITHOUT ROWID;"
                           "CREATE INDEX vals_in_order ON vals(key, seq);"
                           "PRAGMA application_id = 1515146322; PRAGMA user_version = 1;"
                           "INSERT INTO meta VALUES('seeded', 1);"
                           // Names as the host keeps them: blobs.
                           "INSERT INTO keys VALUES(1, -1, 1, x'41', x'41'), (2, 1, 1, x'42', x'42'), "
                           "(3, 1, 2, x'63', x'43'), (4, 2, 1, x'44', x'44'), (5, -2, 1, x'61', x'41'), "
                           "(6, 5, 1, x'45', x'45'), (7, 5, 2, x'62', x'42');"
                           "INSERT INTO vals VALUES(4, x'56', 1, x'76', 4, x'07000000');",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
  }
  for (int session = 0; session < 2; ++session) {
    auto host = Start();
    EXPECT_TRUE(host->DataProblems().empty());
    sim::Registry& registry = host->area<sim::Registry>();
    const std::pair<RegistryKey, const char*> keys[] = {
        {RegistryRootMerged, "A"}, {RegistryRootSystem, "A"}, {RegistryRootUser, "A"}, {RegistryRootSystem, "A\\b"}};
    std::vector<int32_t> counts;
    for (const auto& [root, path] : keys) {
      RegistryKey k = 0;
      ASSERT_EQ(registry.Open(root, path, &k), 0) << path;
      sim::Registry::KeyInfo info;
      ASSERT_EQ(registry.QueryKeyInfo(k, sim::Registry::KeyInfo::kSubkeys, &info), 0);
      counts.push_back(info.subkeys);
      registry.Close(k);
    }
    EXPECT_EQ(counts, (std::vector<int32_t>{3, 2, 2, 1}));
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / sim::kRegistryStoreFile).c_str(), &db), SQLITE_OK);
  sqlite3_stmt* version = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA user_version", -1, &version, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(version), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(version, 0), 2);
  sqlite3_finalize(version);
  sqlite3_close(db);
}

// The reads of one event see the store as it was at the first of them; the next event
// sees what another session committed meanwhile, and a change of this session is seen by
// the next read at once, with what others committed before it.
TEST_F(DataFolderTest, ReadsOfOneEventSeeOneStateAndAChangeOrTheNextEventReadsAfresh) {
  Write("registry.zolxreg", "ZOLXREG 1\n[HKEY_USER_ROOT\\K]\n\"v\"=signed:1\n");
  auto host = Start();
  sim::Registry& registry = host->area<sim::Registry>();
  RegistryKey k = 0;
  ASSERT_EQ(registry.Open(RegistryRootUser, "K", &k), 0);
  auto has = [&](const char* name) {
    sim::Registry::ValueRef value;
    return registry.QueryValue(k, name, &value) == 0;
  };
  auto otherSets = [&](const char* name) {
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open((dir_ / sim::kRegistryStoreFile).c_str(), &other), SQLITE_OK);
    const std::string sql = std::string("INSERT INTO vals(key, fold, seq, name, type, data) SELECT id, CAST(upper('") +
                            name + "') AS BLOB), 9, CAST('" + name + "' AS BLOB), 2, CAST('x' AS BLOB) FROM keys " +
                            "WHERE parent = -2 AND fold = CAST('K' AS BLOB)";
    ASSERT_EQ(sqlite3_exec(other, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(other);
  };
  EXPECT_TRUE(has("v"));
  otherSets("a");
  EXPECT_FALSE(has("a"));
  host->BetweenEvents();
  EXPECT_TRUE(has("a"));
  otherSets("b");
  EXPECT_FALSE(has("b"));
  ASSERT_EQ(registry.SetValue(k, "c", RegistryString, "y"), 0);
  EXPECT_TRUE(has("c"));
  EXPECT_TRUE(has("b"));
  registry.Close(k);
}

}  // namespace

namespace {

// A library's settings file and the folder's filerefs: what they say is what the host
// answers, and a file of another shape is reported and makes the library read-only.
TEST_F(DataFolderTest, AStoreAnotherSessionIsStillMakingIsWaitedForNotRefused) {
  // Another session has just put a new store in place and holds it for a change, before
  // its log is set up: setting up the log waits, as every other change does.
  Start().reset();
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / sim::kRegistryStoreFile).c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
  // Its commit waits for readers as a session does.
  sqlite3_busy_timeout(other, 5000);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  std::thread done([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  });
  auto host = Start();
  done.join();
  sqlite3_close(other);
  for (const sim::DataProblem& p : host->DataProblems()) ADD_FAILURE() << p.file << ": " << p.reason;
}

// The data folder's list of filerefs is read without waiting and never through a link:
// a fifo or a link at its name is named, and the session starts without its filerefs.
TEST_F(DataFolderTest, AFilerefListThatIsNoFileIsNamedAndLeftAside) {
  const std::pair<const char*, const char*> cases[] = {{"a fifo", "not a regular file"},
                                                      {"a link", "a symbolic link, which is not followed"}};
  for (const auto& [what, reason] : cases) {
    SCOPED_TRACE(what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Write("elsewhere.json", R"({"REPORT": "files/report.txt"})");
    if (std::string(what) == "a fifo") ASSERT_EQ(::mkfifo((dir_ / "filerefs.json").c_str(), 0600), 0);
    else fs::create_symlink(dir_ / "elsewhere.json", dir_ / "filerefs.json");
    sim::Sim host(sim::SimOptions{dir_.string()});
    ASSERT_EQ(host.DataProblems().size(), 1u);
    const sim::DataProblem& p = host.DataProblems()[0];
    EXPECT_EQ(p.file, (dir_ / "filerefs.json").string());
    EXPECT_NE(p.reason.find(reason), std::string::npos) << p.reason;
    EXPECT_FALSE(p.fatal);
    EXPECT_EQ(host.area<sim::Files>().AllFilerefs().count("REPORT"), 0u);
  }
}

TEST_F(DataFolderTest, LibrarySettingsAndFilerefsOfTheDataFolder) {
  Write("libraries/sales/q1.zoldat", "x");
  Write("libraries/sales/.library.json", R"({"readOnly": true, "engine": "v8", "levels": ["../../archive"]})");
  Write("archive/q4.zoldat", "x");
  Write("libraries/bad/.library.json", R"({"levels": "archive"})");
  Write("files/report.txt", "x");
  Write("filerefs.json", R"({"REPORT": "files/report.txt", "OTHER": {"path": "files", "engine": "zip",
                              "ownName": true}, "TOOLONGNAME": "x"})");
  sim::Sim host(sim::SimOptions{dir_.string()});
  auto& libraries = host.area<sim::Libraries>();
  const sim::Library& sales = *libraries.Find("SALES");
  EXPECT_FALSE(sales.writable);
  EXPECT_EQ(sales.traits.engine, "V8");
  ASSERT_EQ(sales.levelTexts.size(), 1u);
  EXPECT_EQ(sales.levelTexts[0], (dir_ / "archive").string());
  EXPECT_FALSE(libraries.Find("BAD")->writable);

  // The check fills the record for level 1, never past the bytes a page passes.
  LibraryInfo info{};
  std::memcpy(info.libref, "SALES   ", 8);
  std::memset(info.callerOnly, 0x5a, sizeof info.callerOnly);
  ASSERT_EQ(sim::FillLibraryCheck(&info), 0);
  EXPECT_EQ(info.levelFlags, LibraryLevels | LibraryLevelReadOnly);
  EXPECT_EQ(info.levelCount, 2u);
  for (uint8_t b : info.callerOnly) EXPECT_EQ(b, 0x5a);

  std::vector<std::string> problems;
  for (const sim::DataProblem& p : host.DataProblems()) problems.push_back(fs::path(p.file).filename().string());
  EXPECT_EQ(problems, (std::vector<std::string>{".library.json", "filerefs.json"}));
  const auto& filerefs = host.area<sim::Files>().AllFilerefs();
  ASSERT_EQ(filerefs.count("REPORT"), 1u);
  EXPECT_EQ(filerefs.at("REPORT").path, (dir_ / "files/report.txt").string());
  EXPECT_EQ(filerefs.at("OTHER").engine, "ZIP");
  EXPECT_TRUE(filerefs.at("OTHER").ownName);
  EXPECT_EQ(filerefs.count("TOOLONGNAME"), 0u);
}

}  // namespace
