// The classic property sheet of a wide data member (routine 16): opened, its General,
// Columns and Indexes tabs filled, closed with Cancel, against reading the member's
// description file and parsing it with the JSON library alone ("ratio": the module's time
// over the reference's).  A member of many constraints and named values fills those two
// tabs as well.
//
// OpenSheet starts from the library unassigned, so the host's load of the description
// is in the module's time, as in a session that opens the member for the first time;
// OpenLoadedSheet starts from the library assigned and times the sheet alone.  A member
// has one index for every 20 columns: 2,000 columns and 100 indexes are a wide table,
// 200 and 20,000 columns show how both grow (a ratio that stays flat is growth no worse
// than the parse's).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>

#include "bench/bench_session.h"
#include "host/routines.h"
#include "simhost/core/sim.h"
#include "simhost/library/libraries.h"
#include "simhost/script/script.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr char kLibref[] = "BENCH   ";
constexpr char kMember[] = "WIDE";
constexpr char kClose[] =
    "\"Bench.Wide Properties\": node select \"Columns\" in 8206#1\n"
    "\"Bench.Wide Properties\": node select \"Indexes\" in 8206#1\n"
    "\"Bench.Wide Properties\": press \"Cancel\"";

// A description of n columns, numeric and character by turns, each with a format and a
// label, sorted by three of them, with an index on two columns for every 20.
json Columns(int64_t n) {
  json columns = json::array();
  for (int64_t i = 0; i < n; ++i) {
    const bool numeric = i % 2 == 0;
    columns.push_back({{"name", "col_" + std::to_string(i)},
                       {"type", numeric ? "num" : "char"},
                       {"length", numeric ? 8 : 24},
                       {"format", numeric ? "AUTO12." : "$24."},
                       {"label", "Measure " + std::to_string(i) + " of the survey"}});
  }
  json indexes = json::array();
  for (int64_t i = 0; i < n / 20; ++i)
    indexes.push_back({{"name", "ix_" + std::to_string(i)},
                       {"columns", {"col_" + std::to_string(2 * i), "col_" + std::to_string(2 * i + 1)}}});
  return {{"label", "A wide survey table"},
          {"indexes", std::move(indexes)},
          {"rows", 100000},
          {"rowLength", n * 16},
          {"sort", {1, -2, n}},
          {"columns", std::move(columns)}};
}

// A table of n constraints (unique keys and, every fourth, a check of a long condition),
// each referred to by two foreign keys of the member REFS, and m named values.
json Rules(int64_t n, int64_t m) {
  json table = Columns(2);
  json constraints = json::array(), values = json::array();
  for (int64_t i = 0; i < n; ++i) {
    const std::string name = "rule_" + std::to_string(i);
    if (i % 4 == 3) {
      constraints.push_back({{"name", name}, {"kind", 2}, {"condition", "col_0 > " + std::to_string(i) + " and col_1 is not missing"}});
    } else {
      constraints.push_back({{"name", name}, {"kind", 4}, {"columns", {"col_0", "col_1"}}, {"flags", 4096}});
    }
  }
  for (int64_t i = 0; i < m; ++i)
    values.push_back({{"name", "value_" + std::to_string(i)}, {"value", "named value number " + std::to_string(i)}});
  table["constraints"] = std::move(constraints);
  table["namedValues"] = std::move(values);
  table["indexes"] = json::array({{{"name", "col_0"}, {"columns", {"col_0"}}}});
  return table;
}

json Referring(int64_t n) {
  json table = Columns(2);
  json constraints = json::array();
  for (int64_t i = 0; i < n; ++i)
    for (const char* side : {"a", "b"})
      constraints.push_back({{"name", "ref_" + std::to_string(i) + side},
                             {"kind", 16},
                             {"columns", {"col_0"}},
                             {"references", "BENCH.WIDE"},
                             {"key", "rule_" + std::to_string(i)},
                             {"actions", {1, 2}}});
  table["constraints"] = std::move(constraints);
  return table;
}

// A library folder holding the member WIDE with that table description, and a host whose
// script closes the sheet each round.
struct Sheet {
  sim::Sim host;
  fs::path folder;
  fs::path description;

  explicit Sheet(const json& table) {
    folder = fs::temp_directory_path() / ("zol-bench-sheet-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const std::string file = sim::MemberFileName(kMember, "DATA", false);
    std::ofstream(folder / file) << "rows";
    description = folder / (file + ".json");
    std::ofstream(description) << json{{"table", table}}.dump(1);
    zolbench::StartWithFrame(host, "Bench");
  }
  ~Sheet() {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }
  sim::Libraries& Libraries() { return host.area<sim::Libraries>(); }
  bool Assign() { return Libraries().Attach("BENCH", folder) != nullptr; }

  // Another member of the library, a table with that description.
  void Add(const char* name, const json& table) {
    const std::string file = sim::MemberFileName(name, "DATA", false);
    std::ofstream(folder / file) << "rows";
    std::ofstream(folder / (file + ".json")) << json{{"table", table}}.dump(1);
  }

  // The sheet opened and closed once, `steps` taken before the close; false when it failed
  // or its tabs were not filled (the Columns tab describes every column, the Indexes tab
  // lists the indexes).
  bool Open(const std::string& steps = {}) {
    const int64_t described = host.CallCount<sim::svc::HostColumnDescribe>();
    const int64_t listed = host.CallCount<sim::svc::HostTableIndexList>();
    host.area<sim::Script>().PushText(steps + kClose);
    CountedName member{};
    member.length = static_cast<int16_t>(std::strlen(kMember));
    std::memcpy(member.text, kMember, std::strlen(kMember));
    char libref[sizeof kLibref];
    std::memcpy(libref, kLibref, sizeof kLibref);
    const Status s = zolbench::Call<routine::PropSheetMember>(host, nullptr, libref, &member, "DATA    ", nullptr);
    host.ClearTranscript();
    return s == 0 && host.CallCount<sim::svc::HostColumnDescribe>() > described &&
           host.CallCount<sim::svc::HostTableIndexList>() > listed;
  }

  // The reference: the description read and parsed.
  void Parse() const { Parse(description); }
  static void Parse(const fs::path& description) {
    std::ifstream in(description, std::ios::binary);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    json parsed = json::parse(text);
    benchmark::DoNotOptimize(parsed["table"]["columns"].size());
  }
};

void OpenSheet(benchmark::State& state) {
  Sheet sheet(Columns(state.range(0)));
  bool failed = false;
  zolbench::MeasureAgainst(
      state, [&] { sheet.Libraries().Deassign("BENCH"); },
      [&] { failed |= !sheet.Assign() || !sheet.Open(); }, [&] { sheet.Parse(); });
  if (failed) state.SkipWithError("the sheet did not open");
}

void OpenLoadedSheet(benchmark::State& state) {
  Sheet sheet(Columns(state.range(0)));
  bool failed = !sheet.Assign();
  zolbench::MeasureAgainst(
      state, [] {}, [&] { failed |= !sheet.Open(); }, [&] { sheet.Parse(); });
  if (failed) state.SkipWithError("the sheet did not open");
}

// The constraints and named-values tabs of a member of 1,000 constraints, two referring
// entries each, and 10,000 named values, filled once each, against parsing the member's
// and the referring member's descriptions.
void FillConstraintsAndValues(benchmark::State& state) {
  Sheet sheet(Rules(state.range(0), state.range(1)));
  sheet.Add("REFS", Referring(state.range(0)));
  bool failed = !sheet.Assign();
  const std::string steps =
      "\"Bench.Wide Properties\": node select \"Integrity constraints\" in 8206#1\n"
      "\"Bench.Wide Properties\": node select \"Contents\" in 8206#1\n";
  const fs::path refs = sheet.folder / (sim::MemberFileName("REFS", "DATA", false) + ".json");
  zolbench::MeasureAgainst(
      state, [] {}, [&] { failed |= !sheet.Open(steps); },
      [&] {
        sheet.Parse();
        Sheet::Parse(refs);
      });
  if (failed) state.SkipWithError("the sheet did not open");
}

}  // namespace

BENCHMARK(FillConstraintsAndValues)
    ->Args({1000, 10000})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);
BENCHMARK(OpenSheet)->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(OpenLoadedSheet)->Arg(200)->Arg(2000)->Arg(20000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

BENCHMARK_MAIN();
