// The CATALOG tab of a member's properties filled for a catalog of n entries, a tenth of
// them of a type without an icon, against reading the catalog's JSON file, parsing it with
// the JSON library and counting those entries with std::count_if ("ratio": the module's
// time over the reference's) at n = 1,000, 10,000 and 100,000.  The module's side asks
// the host for the catalog's facts and its entries (held in the host's store) and each
// type's icon once; its time per entry should not grow with n.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "host/properties.h"
#include "module/host_calls.h"
#include "properties/member_page.h"
#include "simhost/controls/controls.h"
#include "simhost/controls/property_tree.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"

namespace {

namespace fs = std::filesystem;
namespace prop = zolzu2::prop;
using nlohmann::json;

constexpr const char* kTypes[] = {"SOURCE", "FORMAT", "LOG", "KEYS", "OUTPUT", "FRAME", "GRSEG", "CLASS", "HELP"};
constexpr char kWithoutIcon[] = "ODDTYPE";
constexpr int kTypeCount = std::size(kTypes) + 1;

// The catalog's seed: every tenth entry of the type without an icon.
json Entries(int64_t n) {
  json entries = json::array();
  for (int64_t i = 0; i < n; ++i) {
    const int64_t t = i % kTypeCount;
    entries.push_back({{"name", "ENTRY" + std::to_string(i)},
                       {"type", t < kTypeCount - 1 ? kTypes[t] : kWithoutIcon},
                       {"description", "Entry " + std::to_string(i) + " of the catalog"},
                       {"lines", json::array({"line of entry " + std::to_string(i)})}});
  }
  return {{"entries", std::move(entries)}};
}

struct CatalogTab {
  sim::Sim host;
  fs::path dir, seed;
  ControlHandle* page = nullptr;
  sim::SimControl* tree = nullptr;

  explicit CatalogTab(int64_t n) {
    char pattern[] = "/tmp/zol-catalog-tab-bench-XXXXXX";
    dir = mkdtemp(pattern);
    seed = dir / "big.zolcat";
    std::ofstream(seed) << Entries(n).dump();
    HostFrame* frame = zolbench::StartWithFrame(host, "Bench");
    for (const char* type : kTypes) {
      char type8[9];
      std::snprintf(type8, sizeof type8, "%-8s", type);
      HostSetEntryTypeIcon(type8, 12, 0);
    }
    host.area<sim::Libraries>().Attach("BIG", dir);
    std::string libref = "BIG", name = "BIG", type = "CATALOG";
    std::vector<ControlAttribute> list = {AttrInt(zolzu2::attr::Width, 400), AttrInt(zolzu2::attr::Height, 200)};
    for (const std::string* text : {&libref, &name, &type}) {
      const int32_t code = text == &libref ? prop::Libref : text == &name ? prop::MemberName : prop::Type;
      list.push_back(AttrStr(code, text->data(), static_cast<int64_t>(text->size())));
      list.back().valueType = AttrTextAlt;
    }
    if (HostCreateControl(&page, frame->client, nullptr, ClassMemberProperties, list.data(),
                          static_cast<int32_t>(list.size()), nullptr) != 0)
      return;
    tree = Controls().Find(static_cast<zolzu2::MemberPage*>(page->instance)->head.inner);
    if (!Controls().PropertySelect(*tree, tree->props->top.at(0))) tree = nullptr;
  }
  ~CatalogTab() {
    if (page) ControlDestroy(page);
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  sim::Controls& Controls() { return host.area<sim::Controls>(); }

  void Fill() { Controls().PropertyNodeEvent(*tree, tree->props->current, prop::NodeFill); }
  // The tab's last row: the entries and those of types without an icon.
  std::string Counts() { return tree->props->current->pane->rows.back().cells.at(1); }

  // The reference: the file read and parsed, the entries of types without an icon counted.
  void Count() const {
    std::ifstream in(seed, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const json parsed = json::parse(text);
    const auto& entries = parsed["entries"];
    benchmark::DoNotOptimize(std::count_if(entries.begin(), entries.end(),
                                           [](const json& e) { return e["type"] == kWithoutIcon; }));
  }
};

void FillCatalogTab(benchmark::State& state) {
  const int64_t n = state.range(0);
  CatalogTab tab(n);
  if (!tab.tree) {
    state.SkipWithError("the member page did not open");
    return;
  }
  zolbench::MeasureAgainst(state, [] {}, [&] { tab.Fill(); }, [&] { tab.Count(); });
  const std::string want = std::to_string(n) + " in all, " + std::to_string(n / kTypeCount) + " of types";
  if (tab.Counts().find(want) != 0) state.SkipWithError(("the tab shows " + tab.Counts()).c_str());
  state.counters["per_entry_us"] = benchmark::Counter(
      static_cast<double>(n) * static_cast<double>(state.iterations()) / 1e6,
      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(FillCatalogTab)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

BENCHMARK_MAIN();
