// Every entry of a catalog of n entries copied into another catalog, one call of routine
// 62 per entry, against one pass of the JSON library over the same entries kept as two
// JSON files (both read, the source's entries appended to the target's, the target
// written to a temporary file and renamed over it), reported as "ratio" (the module's
// time over the reference's) at n = 100 and 1,000.  The module's own work per entry is
// constant; each copy is one change of the target catalog's store on disk, which the
// ratio shows beside the reference's single write.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "module/routines.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr int kLinesPerEntry = 20;

CountedName Name(const std::string& text) {
  CountedName n{};
  n.length = static_cast<int16_t>(text.size());
  std::memcpy(n.text, text.data(), text.size());
  return n;
}

std::string EntryName(int64_t i) { return "PROG" + std::to_string(i); }

std::string Line(int64_t entry, int line) {
  return "circle r=" + std::to_string(entry) + "; echo line " + std::to_string(line) + "; end;";
}

struct Bench {
  sim::Sim host;
  fs::path dir;
  std::map<int64_t, std::string> sources;  // catalog name by size

  Bench() {
    char pattern[] = "/tmp/zol-entry-bench-XXXXXX";
    dir = mkdtemp(pattern);
    fs::create_directories(dir / "lib");
    zolbench::StartWithFrame(host, "Bench");
    host.area<sim::Libraries>().Attach("LIB", dir / "lib");
  }
  ~Bench() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  sim::Libraries& libs() { return host.area<sim::Libraries>(); }

  sim::CatalogStore& Store(const std::string& name) {
    sim::Library& lib = *libs().Find("LIB");
    sim::Member* member = libs().FindMember(lib, "CATALOG", name);
    if (!member) libs().CreateCatalog(lib, name, &member);
    return *libs().Catalog(*member);
  }

  // The source catalog of n entries and its JSON twin.
  const std::string& Source(int64_t n) {
    std::string& name = sources[n];
    if (!name.empty()) return name;
    name = "SRC" + std::to_string(n);
    sim::CatalogStore& store = Store(name);
    json entries = json::array();
    for (int64_t i = 0; i < n; ++i) {
      sim::EntryLines lines;
      json textLines = json::array();
      for (int l = 0; l < kLinesPerEntry; ++l) {
        lines.push_back(Line(i, l));
        textLines.push_back(Line(i, l));
      }
      store.Write(EntryName(i), "SOURCE", lines, std::nullopt);
      entries.push_back({{"name", EntryName(i)}, {"type", "SOURCE"}, {"description", ""}, {"lines", textLines}});
    }
    std::ofstream(dir / (name + ".json")) << json{{"entries", entries}}.dump();
    return name;
  }

  // The target catalog and its JSON twin, empty.
  void EmptyTargets() {
    sim::CatalogStore& target = Store("DST");
    std::vector<sim::CatalogEntry> entries;
    target.List(&entries, false);
    for (const auto& e : entries) target.Remove(e.name, e.type);
    std::ofstream(dir / "dst.json", std::ios::trunc) << json{{"entries", json::array()}}.dump();
  }
};

Bench& B() {
  static Bench* b = new Bench();
  return *b;
}

json ReadJson(const fs::path& file) {
  std::ifstream in(file);
  return json::parse(in);
}

void CopyEveryEntry(benchmark::State& state) {
  Bench& b = B();
  const int64_t n = state.range(0);
  const CountedName source = Name(b.Source(n)), target = Name("DST");
  std::vector<CountedName> names;
  for (int64_t i = 0; i < n; ++i) names.push_back(Name(EntryName(i)));
  const fs::path sourceJson = b.dir / (b.Source(n) + ".json"), targetJson = b.dir / "dst.json";
  zolbench::MeasureAgainst(
      state, [&] { b.EmptyTargets(); },
      [&] {
        for (const CountedName& name : names)
          if (zolzu2::CopyCatalogEntries(nullptr, "LIB     ", &source, &name, "SOURCE  ", "LIB     ", &target, &name,
                                         "SOURCE  ", nullptr) != 0)
            state.SkipWithError("a copy failed");
      },
      [&] {
        const json from = ReadJson(sourceJson);
        json to = ReadJson(targetJson);
        for (const json& e : from["entries"]) to["entries"].push_back(e);
        const fs::path temporary = targetJson.string() + ".tmp";
        std::ofstream(temporary, std::ios::trunc) << to.dump();
        fs::rename(temporary, targetJson);
      });
  state.counters["per_entry_us"] = benchmark::Counter(
      static_cast<double>(n) * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(CopyEveryEntry)->Arg(100)->Arg(1000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
