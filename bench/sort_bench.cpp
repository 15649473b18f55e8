// The name sorts against std::stable_sort doing the same job: the same names, the same
// comparison, the parallel values carried along.  Each benchmark reports the module's
// time and, as "ratio", the module's time over the reference's.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "host/image.h"
#include "module/routines.h"
#include "module/text.h"
#include "simhost/core/sim.h"

// Times four name sorts and one blank-padded comparison against standard library code given the
// same input. Each job type owns the parallel arrays that a module sort takes, and its Prepare
// fills position i of them and returns the same data as one struct for std::stable_sort.
// SortBenchmark calls mcn_main on a fresh simulated host before any sort runs, then passes the job
// to Measure, which refills the data before each timed side. The cells borrow their text from the
// vector of names, so that vector must outlive the job and stay unchanged.
extern "C" const ImageInformationBlock* mcn_main(HostContext* context, HostModuleToken* module);

namespace {

using Clock = std::chrono::steady_clock;

// Member-like names: mixed case, some shared prefixes, some repeated.
std::vector<std::string> Names(size_t count) { return zolbench::ShuffledNames(count, "SALES_", "q"); }

// A strict order, as std::stable_sort requires: names that compare equal give false both ways and
// so keep their input order.
bool PaddedLess(const NameCell& a, const NameCell& b) {
  return zolzu2::CompareBlankPadded(a.text, a.length, b.text, b.length) < 0;
}
// Only the common length is compared, and on a tie the shorter name goes first: "SALES" against
// "SALES_1" ties over 5 characters, then 5 < 7 makes it less.
bool CollationLess(const char* a, uint32_t la, const char* b, uint32_t lb) {
  int32_t c = HostCompareText(a, b, static_cast<int32_t>(std::min(la, lb)));
  return c < 0 || (c == 0 && la < lb);
}

// Runs the module's sort and the reference on fresh copies of the data each iteration.
template <class Prepare, class Module, class Reference>
void Measure(benchmark::State& state, Prepare prepare, Module module, Reference reference) {
  double moduleSeconds = 0, referenceSeconds = 0;
  for (auto _ : state) {
    // Without this refill, every iteration after the first would sort data already in order.
    prepare();
    auto t0 = Clock::now();
    module();
    auto t1 = Clock::now();
    // The refill also matters to the reference: CollationJob's elements point into the job's own
    // cells, which the module's sort has just been given. It stays outside both timed spans.
    prepare();
    auto t2 = Clock::now();
    reference();
    auto t3 = Clock::now();
    double m = std::chrono::duration<double>(t1 - t0).count();
    moduleSeconds += m;
    referenceSeconds += std::chrono::duration<double>(t3 - t2).count();
    // Only the module's span is reported, so a benchmark using this must be registered with
    // UseManualTime.
    state.SetIterationTime(m);
  }
  // A ratio of totals, not a mean of ratios: module times of 1 and 9 ms against 1 and 3 ms give 10
  // / 4 = 2.5, not 2.
  state.counters["ratio"] = referenceSeconds > 0 ? moduleSeconds / referenceSeconds : 0;
}

// Each job holds the module's arrays, fills position i of them, and gives the reference
// the same element as one struct.
struct NameListJob {
  // The carried values sit beside the key, so std::stable_sort moves them with it and needs no
  // separate permutation step.
  struct Element {
    NameCell cell;
    uint32_t v1, v2;
  };
  explicit NameListJob(size_t n) : cells(n), v1(n), v2(n) {}
  Element Prepare(uint32_t i, const std::string& name) {
    cells[i] = {static_cast<uint32_t>(name.size()), 0, name.data()};
    v1[i] = v2[i] = i;
    return {cells[i], i, i};
  }
  void Sort() { zolzu2::SortNameList(cells.data(), v1.data(), v2.data(), static_cast<int32_t>(cells.size())); }
  static bool Less(const Element& a, const Element& b) { return PaddedLess(a.cell, b.cell); }
  std::vector<NameCell> cells;
  std::vector<uint32_t> v1, v2;
};

// The module gets an array of row pointers, while the reference moves whole rows of three cells.
struct NameRowsJob {
  struct Row {
    NameCell cells[3];
  };
  struct Element {
    Row row;
    uint32_t v32;
    uint64_t v64;
  };
  explicit NameRowsJob(size_t n) : rows(n), rowPointers(n), v32(n), v64(n) {}
  Element Prepare(uint32_t i, const std::string& name) {
    rows[i] = Row{{{static_cast<uint32_t>(name.size()), 0, name.data()}, {1, 0, "a"}, {1, 0, "b"}}};
    // These pointers stay valid because rows gets its full size in the constructor and is never
    // resized.
    rowPointers[i] = rows[i].cells;
    v32[i] = i;
    v64[i] = i;
    return {rows[i], i, i};
  }
  void Sort() {
    zolzu2::SortNameRows(rowPointers.data(), v32.data(), v64.data(), static_cast<int32_t>(rows.size()), 3);
  }
  // The first cell alone decides; the other two hold the same text in every row and could not
  // break a tie.
  static bool Less(const Element& a, const Element& b) { return PaddedLess(a.row.cells[0], b.row.cells[0]); }
  std::vector<Row> rows;
  std::vector<NameCell*> rowPointers;
  std::vector<uint32_t> v32;
  std::vector<uint64_t> v64;
};

struct RecordsJob {
  struct Element {
    NamedRecord record;
    uint64_t v64;
    uint32_t v32;
  };
  explicit RecordsJob(size_t n) : records(n), v64(n), v32(n) {}
  Element Prepare(uint32_t i, const std::string& name) {
    // Resetting the whole record clears whatever an earlier sort may have left in the fields not
    // set below.
    records[i] = NamedRecord{};
    records[i].text = name.data();
    records[i].length = static_cast<int32_t>(name.size());
    v64[i] = i;
    v32[i] = i;
    return {records[i], i, i};
  }
  void Sort() {
    zolzu2::SortRecordsByName(records.data(), v64.data(), v32.data(), static_cast<int32_t>(records.size()));
  }
  static bool Less(const Element& a, const Element& b) {
    return CollationLess(a.record.text, static_cast<uint32_t>(a.record.length), b.record.text,
                         static_cast<uint32_t>(b.record.length));
  }
  std::vector<NamedRecord> records;
  std::vector<uint64_t> v64;
  std::vector<uint32_t> v32;
};

struct CollationJob {
  struct Element {
    // Points into the job's cells, so the reference moves a pointer and reads the text through it.
    NameCell* name;
    int32_t vi32;
    uint64_t v64;
    uint16_t v16;
  };
  explicit CollationJob(size_t n) : cells(n), pointers(n), vi32(n), v64(n), v16(n) {}
  Element Prepare(uint32_t i, const std::string& name) {
    cells[i] = {static_cast<uint32_t>(name.size()), 0, name.data()};
    pointers[i] = &cells[i];
    vi32[i] = static_cast<int32_t>(i);
    v64[i] = i;
    // Wraps above 65535, so index 70000 is stored as 4464; the reference only carries this value
    // and never compares it.
    v16[i] = static_cast<uint16_t>(i);
    return {pointers[i], vi32[i], i, v16[i]};
  }
  void Sort() {
    zolzu2::SortNamesByCollation(pointers.data(), vi32.data(), v64.data(), v16.data(),
                                 static_cast<int32_t>(cells.size()));
  }
  static bool Less(const Element& a, const Element& b) {
    return CollationLess(a.name->text, a.name->length, b.name->text, b.name->length);
  }
  std::vector<NameCell> cells;
  std::vector<NameCell*> pointers;
  std::vector<int32_t> vi32;
  std::vector<uint64_t> v64;
  std::vector<uint16_t> v16;
};

template <class Job>
void SortBenchmark(benchmark::State& state) {
  sim::Sim host;
  mcn_main(host.Context(), host.HostModuleHandle());
  const auto names = Names(static_cast<size_t>(state.range(0)));
  Job job(names.size());
  std::vector<typename Job::Element> elements(names.size());
  Measure(
      state,
      [&] {
        for (uint32_t i = 0; i < names.size(); ++i) elements[i] = job.Prepare(i, names[i]);
      },
      [&] { job.Sort(); }, [&] { std::stable_sort(elements.begin(), elements.end(), &Job::Less); });
}

// The hot compare of blank-padded 32-byte names against memcmp and a trailing-blank scan.
void CompareBlankPaddedNames(benchmark::State& state) {
  // The count must stay a power of two, since the loops below pick a field with & 1023.
  const auto names = Names(1024);
  std::vector<std::array<char, 32>> fields(names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    fields[i].fill(' ');
    // Longer names are cut at 32 characters and shorter ones keep the blanks of the fill; no field
    // has a terminator.
    std::memcpy(fields[i].data(), names[i].data(), std::min<size_t>(names[i].size(), 32));
  }
  auto reference = [](const char* a, const char* b) {
    // Ends as the length without trailing blanks: 2 for "q1" and 30 blanks, 0 for a field that is
    // all blanks.
    size_t n = 32;
    while (n > 0 && a[n - 1] == ' ') --n;
    return static_cast<int64_t>(std::memcmp(a, b, 32)) + static_cast<int64_t>(n);
  };
  const size_t rounds = 1 << 16;
  double moduleSeconds = 0, referenceSeconds = 0;
  for (auto _ : state) {
    int64_t sum = 0;
    auto t0 = Clock::now();
    for (size_t r = 0; r < rounds; ++r) {
      const char* a = fields[r & 1023].data();
      // The two indexes differ by 6r + 1, which is odd, so a field is never compared with itself.
      // Round 200 pairs field 200 with 1401 & 1023 = 377.
      const char* b = fields[(r * 7 + 1) & 1023].data();
      sum += zolzu2::CompareBlankPadded(a, 32, b, 32) + zolzu2::TrimmedLength(a, 32);
    }
    auto t1 = Clock::now();
    // Takes the same pairs in the same order; nothing is refilled because neither loop writes to
    // the fields.
    for (size_t r = 0; r < rounds; ++r) sum += reference(fields[r & 1023].data(), fields[(r * 7 + 1) & 1023].data());
    auto t2 = Clock::now();
    // Both loops add to this sum, so using it keeps the compiler from dropping their calls.
    benchmark::DoNotOptimize(sum);
    double m = std::chrono::duration<double>(t1 - t0).count();
    moduleSeconds += m;
    referenceSeconds += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(m);
  }
  state.counters["ratio"] = referenceSeconds > 0 ? moduleSeconds / referenceSeconds : 0;
}

}  // namespace

// Leaves out the final semicolon, which each use supplies. UseManualTime is needed because Measure
// sets the iteration time itself.
#define ZOL_SORT_BENCHMARK(job, name) \
  BENCHMARK_TEMPLATE(SortBenchmark, job)   \
      ->Name(name)                         \
      ->Arg(1000)                          \
      ->Arg(10000)                         \
      ->Arg(100000)                        \
      ->UseManualTime()                    \
      ->Unit(benchmark::kMillisecond)
ZOL_SORT_BENCHMARK(NameListJob, "SortNameList");
ZOL_SORT_BENCHMARK(NameRowsJob, "SortNameRows");
ZOL_SORT_BENCHMARK(RecordsJob, "SortRecordsByName");
ZOL_SORT_BENCHMARK(CollationJob, "SortNamesByCollation");
// The time shown covers all 65,536 rounds of an iteration, not one comparison.
BENCHMARK(CompareBlankPaddedNames)->UseManualTime()->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
