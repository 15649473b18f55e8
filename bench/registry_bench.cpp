// The registry's store against SQLite itself on the same database:
// - reading a large key by index, as the registry editor and the Explorer options do: the
//   merged view over 100000 subkeys, against one plain SELECT of the same rows;
// - changing values of a registry of 100000 keys, each change one transaction, against
//   the sqlite3 command-line tool making the same changes, one transaction each.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "simhost/registry/registry.h"
#include "tests/support/programs.h"

namespace {

namespace fs = std::filesystem;

constexpr int kSubkeys = 100000;
constexpr int kChanges = 1000;

template <class F>
double Seconds(F&& f) {
  auto start = std::chrono::steady_clock::now();
  f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// A data folder whose registry holds BIG with 100000 subkeys: half the system's, half
// the user's, and every tenth in both.
class Folder {
 public:
  Folder() : path_(fs::temp_directory_path() / ("zol-registry-bench-" + std::to_string(::getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
    sim::Sim host(sim::SimOptions{path_.string()});
    sim::Registry& registry = host.area<sim::Registry>();
    registry.SetWritable(sim::RegistryView::System, true);
    registry.AsOneChange([&] {
      for (int i = 0; i < kSubkeys; ++i) {
        std::string name = "Key" + std::to_string(i);
        if (i % 2 == 0 || i % 10 == 1)
          registry.CreatePath(sim::RegistryKeyPath{sim::RegistryView::System, {"Big", name}}, nullptr);
        if (i % 2 == 1) registry.CreatePath(sim::RegistryKeyPath{sim::RegistryView::User, {"Big", name}}, nullptr);
      }
      return Status{0};
    });
  }
  ~Folder() { fs::remove_all(path_); }
  std::string path() const { return path_.string(); }
  std::string store() const { return (path_ / sim::kRegistryStoreFile).string(); }

 private:
  fs::path path_;
};

// A value of the user's Big, written anew.
constexpr char kTouch[] =
    "INSERT INTO vals(key, fold, seq, name, type, data) VALUES((SELECT id FROM keys WHERE parent = -2 AND "
    "fold = CAST('BIG' AS BLOB)), CAST('TOUCHED' AS BLOB), 1, CAST('touched' AS BLOB), 3, randomblob(4)) "
    "ON CONFLICT(key, fold) DO UPDATE SET data = excluded.data";

void MergedEnumKey(benchmark::State& state) {
  Folder folder;
  sim::Sim host(sim::SimOptions{folder.path()});
  sim::Registry& registry = host.area<sim::Registry>();
  RegistryKey big = 0;
  registry.Open(RegistryRootMerged, "Big", &big);
  sqlite3* db = nullptr;
  sqlite3_open(folder.store().c_str(), &db);
  sqlite3_stmt* select = nullptr;
  sqlite3_prepare_v2(db, "SELECT name FROM keys WHERE parent IN "
                     "(SELECT id FROM keys WHERE parent IN (-1, -2) AND fold = CAST('BIG' AS BLOB))", -1,
                     &select, nullptr);
  char buffer[256];
  double measured = 0, reference = 0;
  for (auto _ : state) {
    // A change committed by another session, so that each enumeration reads the store afresh.
    if (sqlite3_exec(db, kTouch, nullptr, nullptr, nullptr) != SQLITE_OK) std::abort();
    double t = Seconds([&] {
      for (int i = 0; i < kSubkeys; ++i) {
        std::string_view name;
        if (registry.EnumKey(big, i, &name) != 0) std::abort();
        std::memcpy(buffer, name.data(), name.size());
        benchmark::DoNotOptimize(buffer);
      }
    });
    state.SetIterationTime(t);
    measured += t;
    int rows = 0;
    reference += Seconds([&] {
      for (; sqlite3_step(select) == SQLITE_ROW; ++rows) {
        std::memcpy(buffer, sqlite3_column_blob(select, 0), static_cast<size_t>(sqlite3_column_bytes(select, 0)));
        benchmark::DoNotOptimize(buffer);
      }
      sqlite3_reset(select);
    });
    // Both layers' rows: a reference that reads fewer times nothing.
    if (rows < kSubkeys) std::abort();
  }
  state.counters["ratio"] = measured / reference;
  sqlite3_finalize(select);
  sqlite3_close(db);
  registry.Close(big);
}
BENCHMARK(MergedEnumKey)->UseManualTime()->Unit(benchmark::kMillisecond);

void ValueChanges(benchmark::State& state) {
  Folder folder;
  const std::string script = folder.path() + "/changes.sql";
  double measured = 0, reference = 0;
  int round = 0;
  for (auto _ : state) {
    // New data each round, so that every change is written.
    ++round;
    double t = Seconds([&] {
      sim::Sim host(sim::SimOptions{folder.path()});
      sim::Registry& registry = host.area<sim::Registry>();
      for (int i = 0; i < kChanges; ++i)
        if (registry.SetValueAt(sim::RegistryKeyPath{sim::RegistryView::User, {"Big", "Key" + std::to_string(2 * i + 1)}},
                                "V", RegistryString, "host " + std::to_string(round) + " " + std::to_string(i)) != 0)
          std::abort();
    });
    state.SetIterationTime(t);
    measured += t;
    // The same changes as the sqlite3 tool makes them: one transaction each.
    {
      std::ofstream out(script);
      out << "PRAGMA synchronous=FULL;\n";
      for (int i = 0; i < kChanges; ++i)
        out << "BEGIN IMMEDIATE;\nINSERT INTO vals(key, fold, seq, name, type, data) VALUES((SELECT id FROM keys "
               "WHERE parent = (SELECT id FROM keys WHERE parent = -2 AND fold = CAST('BIG' AS BLOB)) AND fold = "
               "CAST('KEY"
            << (2 * i + 1) << "' AS BLOB)), CAST('V' AS BLOB), 1, CAST('v' AS BLOB), 3, CAST('tool " << round << " "
            << i << "' AS BLOB)) ON CONFLICT(key, fold) DO UPDATE SET data = excluded.data;\nCOMMIT;\n";
    }
    reference += Seconds([&] {
      const zoltest::ProgramRun run = zoltest::RunProgram({"sqlite3", "-bail", folder.store(), ".read " + script});
      if (!run.error.empty() || run.status != 0) std::abort();
    });
  }
  state.counters["ratio"] = measured / reference;
}
BENCHMARK(ValueChanges)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
