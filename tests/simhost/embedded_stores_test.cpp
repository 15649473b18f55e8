// The stores that the build makes of the embedded seeds are the ones a session would
// fill from them.
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "simhost/core/data.h"
#include "simhost/core/sim.h"
#include "simhost/io/read_file.h"
#include "simhost/library/catalog_store.h"
#include "simhost/registry/registry_file.h"
#include "simhost/store/sqlite.h"

namespace {

namespace fs = std::filesystem;

// Every row of every table of a store, each cell with its type, table by table in the
// order of their keys; and the tables' and indexes' statements.
std::map<std::string, std::vector<std::string>> Rows(std::string_view image) {
  std::string problem;
  std::unique_ptr<sim::db::Database> db = sim::db::Database::FromImage(image, &problem);
  EXPECT_NE(db, nullptr) << problem;
  if (!db) return {};
  std::map<std::string, std::vector<std::string>> out;
  std::vector<std::string> tables;
  {
    sim::db::Statement schema(*db, "SELECT type, name, sql FROM sqlite_schema ORDER BY name");
    while (schema.Step()) {
      out["schema"].push_back(std::string(schema.Blob(1)) + ": " + std::string(schema.Blob(2)));
      if (schema.Blob(0) == "table") tables.emplace_back(schema.Blob(1));
    }
  }
  for (const std::string& table : tables) {
    const std::string sql = "SELECT * FROM " + table;
    sqlite3_stmt* rows = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db->handle(), sql.c_str(), -1, &rows, nullptr), SQLITE_OK) << sql;
    while (rows && sqlite3_step(rows) == SQLITE_ROW) {
      std::string row;
      for (int c = 0; c < sqlite3_column_count(rows); ++c) {
        row += std::to_string(sqlite3_column_type(rows, c)) + ":";
        row.append(static_cast<const char*>(sqlite3_column_blob(rows, c)) ?: "",
                   static_cast<size_t>(sqlite3_column_bytes(rows, c)));
        row += '|';
      }
      out[table].push_back(row);
    }
    sqlite3_finalize(rows);
  }
  return out;
}

TEST(EmbeddedStores, TheRegistrysIsTheStoreASessionFillsFromTheSameSeed) {
  const std::string_view seed = sim::EmbeddedDataFile("registry.zolxreg");
  const sim::EmbeddedStore* made = sim::EmbeddedStoreOf("registry.zolxreg");
  ASSERT_NE(made, nullptr);
  const auto built = Rows(made->image);
  ASSERT_GT(built.at("keys").size(), 10u);
  ASSERT_GT(built.at("vals").size(), 10u);

  // Filled now, as a session without the build's store fills it; what reading the seed
  // tells is kept with the store, and told at a session's start.
  sim::RegistryFile parsed;
  sim::RegistryFileError error;
  ASSERT_TRUE(sim::ParseRegistryFile(seed, &parsed, &error)) << error.message;
  std::vector<std::string> expected;
  ASSERT_EQ(made->warnings.size(), parsed.warnings.size());
  for (size_t i = 0; i < parsed.warnings.size(); ++i) {
    EXPECT_EQ(made->warnings[i].line, parsed.warnings[i].line);
    EXPECT_EQ(made->warnings[i].message, parsed.warnings[i].message);
    expected.push_back(std::to_string(parsed.warnings[i].line) + " " + parsed.warnings[i].message);
  }
  {
    sim::Sim host;
    std::string image, problem;
    std::vector<sim::RegistryFileError> warnings;
    ASSERT_TRUE(sim::MakeRegistryImage(host, seed, &image, &warnings, &problem)) << problem;
    EXPECT_EQ(Rows(image), built);
    std::vector<std::string> told;
    for (const sim::DataProblem& p : host.DataProblems())
      if (p.file == "registry.zolxreg") told.push_back(std::to_string(p.line) + " " + p.reason);
    EXPECT_EQ(told, expected);
  }
  // A new data folder's store: the build's where the folder has no seed or the very same
  // one, filled now from a seed of other bytes; and a store there but never filled,
  // filled in place from the embedded seed.
  const fs::path dir = fs::temp_directory_path() / ("zol-embedded-stores-" + std::to_string(getpid()));
  const fs::path store = dir / "registry.zoldb";
  auto stored = [&] {
    std::string file, reason;
    EXPECT_EQ(sim::ReadWholeFile(store, &file, &reason, SIZE_MAX), sim::ReadOutcome::Read) << reason;
    // Read in memory, without the log its header asks for.
    if (file.size() > 20) file[18] = file[19] = 1;
    return Rows(file);
  };
  const std::string unfilled = "unfilled";
  for (const std::string& folderSeed : {std::string(), std::string(seed), std::string(seed) + "# more\n", unfilled}) {
    fs::remove_all(dir);
    fs::create_directories(dir);
    if (folderSeed == unfilled) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(store.c_str(), &db), SQLITE_OK);
      EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE t(x); DROP TABLE t", nullptr, nullptr, nullptr), SQLITE_OK);
      sqlite3_close(db);
    } else if (!folderSeed.empty()) {
      std::ofstream(dir / "registry.zolxreg", std::ios::binary) << folderSeed;
    }
    {
      sim::Sim folder(sim::SimOptions{dir.string()});
      EXPECT_TRUE(folder.DataProblems().empty()) << folderSeed.size();
    }
    EXPECT_EQ(stored(), built) << folderSeed.size();
  }
  fs::remove_all(dir);
}

TEST(EmbeddedStores, ARegistryImageCarriesItsSeedsWarningsAndRefusesASeedThatDoesNotRead) {
  sim::Sim host;
  std::string image, problem;
  std::vector<sim::RegistryFileError> warnings;
  ASSERT_TRUE(sim::MakeRegistryImage(host, "ZOLXREG 1\n# probe\n[HKEY_NOWHERE\\PROBE]\n\"v\"=signed:1\n", &image,
                                     &warnings, &problem))
      << problem;
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].line, 3);
  EXPECT_EQ(Rows(image).at("keys").size(), 2u);  // HKEY_NOWHERE and PROBE, under the system root
  EXPECT_FALSE(sim::MakeRegistryImage(host, "ZOLXREG 1\n[K]\n\"v\"=signed:x\n", &image, &warnings, &problem));
  EXPECT_EQ(problem.rfind("line 3: ", 0), 0u) << problem;
}

TEST(EmbeddedStores, EachCatalogsIsItsSeedFilledUndatedAndTheEmptyOneIsEmpty) {
  int catalogs = 0;
  for (const std::string& file : sim::EmbeddedDataFiles()) {
    if (!file.starts_with("libraries/") || !file.ends_with(".zolcat")) continue;
    ++catalogs;
    const sim::EmbeddedStore* made = sim::EmbeddedStoreOf(file);
    ASSERT_NE(made, nullptr) << file;
    EXPECT_TRUE(made->warnings.empty()) << file;
    std::string reason;
    const std::string now = sim::CatalogStore::SeedImage(sim::EmbeddedDataFile(file), sim::CatalogStore::kUndated,
                                                          &reason);
    ASSERT_FALSE(now.empty()) << file << ": " << reason;
    EXPECT_EQ(Rows(now), Rows(made->image)) << file;
  }
  EXPECT_GT(catalogs, 0);
  // And the one a catalog made without a seed starts as.
  const sim::EmbeddedStore* empty = sim::EmbeddedStoreOf(sim::kEmptyCatalogImage);
  ASSERT_NE(empty, nullptr);
  std::string reason;
  const std::string now = sim::CatalogStore::MakeEmptyImage(&reason);
  ASSERT_FALSE(now.empty()) << reason;
  EXPECT_EQ(Rows(now), Rows(empty->image));
  EXPECT_EQ(Rows(now).at("meta"), std::vector<std::string>{"3:seeded|1:1|"});
}

// Entries whose seed gives no date are dated when the process first uses the store, as
// a store filled then dates them; dates the seed gives stay.
TEST(EmbeddedStores, ACatalogMadeAheadIsDatedAtItsFirstUse) {
  const std::string seed = R"({"entries": [
    {"name": "NONE", "type": "KEYS", "description": "", "lines": []},
    {"name": "MADE", "type": "KEYS", "description": "", "lines": [], "created": "2001-02-03 04:05:06"},
    {"name": "BOTH", "type": "KEYS", "description": "", "lines": [],
     "created": "2001-02-03 04:05:06", "modified": "2002-02-03 04:05:06"},
    {"name": "CHANGED", "type": "KEYS", "description": "", "lines": [], "modified": "2002-02-03 04:05:06"}]})";
  std::string reason;
  const std::string ahead = sim::CatalogStore::SeedImage(seed, sim::CatalogStore::kUndated, &reason);
  ASSERT_FALSE(ahead.empty()) << reason;
  const std::string dated = sim::CatalogStore::SeedImage(seed, 0, &reason);
  const int64_t before = std::time(nullptr);
  const std::string image = sim::CatalogStore::EmbeddedImage(ahead, seed, &reason);
  const int64_t after = std::time(nullptr);
  ASSERT_FALSE(image.empty()) << reason;
  std::unique_ptr<sim::CatalogStore> store = sim::CatalogStore::FromImage(image, &reason);
  std::unique_ptr<sim::CatalogStore> reference = sim::CatalogStore::FromImage(dated, &reason);
  ASSERT_TRUE(store && reference) << reason;
  for (const char* name : {"NONE", "MADE", "BOTH", "CHANGED"}) {
    sim::StoredEntry got, expected;
    ASSERT_EQ(store->Get(name, "KEYS", &got), 0) << name;
    ASSERT_EQ(reference->Get(name, "KEYS", &expected), 0) << name;
    // The reference was dated 0 where the seed gave no date.
    for (auto [date, seeded] : {std::pair{got.created, expected.created}, std::pair{got.modified, expected.modified}}) {
      if (seeded == 0) {
        EXPECT_GE(date, before) << name;
        EXPECT_LE(date, after) << name;
      } else {
        EXPECT_EQ(date, seeded) << name;
      }
    }
  }
}

}  // namespace
