// SELECT and the clipboard copy over a content list of 100,000 rows of 5 cells, each
// against a reference doing the same job without the host list in between, reported as
// "ratio" (the module's time over the reference's):
//  - Select: SELECT "abc*" in column 0 (one list read and one match per row, then the
//    selection set) against a loop calling zrxmatch on the same cells.
//  - CopyCsv: routine 114 as CSV (a list read per row, $QUOTE per cell, one clipboard
//    line per row) against a plain RFC 4180 writer into a string.
// The clipboard's per-line transcript is off: it is the host's bookkeeping, not the copy.
#include <benchmark/benchmark.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_session.h"
#include "explorer/selection_workers.h"
#include "module/host_calls.h"
#include "module/routines.h"
#include "simhost/clipboard/clipboard.h"
#include "simhost/commands/commands.h"
#include "simhost/core/sim.h"
#include "zrx/zrx.h"

namespace {

constexpr int kRows = 100000, kColumns = 5;

struct Bench {
  sim::Sim host;
  HostFrame* frame = nullptr;
  ControlHandle* list = nullptr;
  std::vector<std::vector<std::string>> rows;

  Bench() {
    frame = zolbench::StartWithFrame(host, "Bench");
    HostCreateControl(&list, frame->client, frame->client, ClassList, nullptr, 0, nullptr);
    for (const char* t : {"Name", "Size", "Type", "Path", "Date"}) {
      ControlAttribute column[] = {AttrInt(0, -1), AttrInt(0, 10), AttrStr(0, t)};
      ControlMethods(list, ListAddColumn, column, 3);
    }
    std::mt19937 rng(20261214);
    static const char kChars[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_., \"";
    auto text = [&](size_t n) {
      std::string s;
      while (s.size() < n) s += kChars[rng() % (sizeof kChars - 1)];
      return s;
    };
    rows.resize(kRows);
    for (auto& r : rows) {
      r = {(rng() % 4 == 0 ? "abc" : "") + text(4 + rng() % 20), std::to_string(rng() % 100000), "DATA",
           "/data/" + text(10 + rng() % 40), "2026-12-14 12:00:00"};
    }
    std::vector<std::vector<TextItem>> cells;
    std::vector<TextItem*> pointers;
    for (auto& r : rows) {
      std::vector<TextItem> c;
      for (auto& s : r) c.push_back(TextItem{static_cast<uint32_t>(s.size()), 0, s.c_str()});
      cells.push_back(std::move(c));
    }
    for (auto& c : cells) pointers.push_back(c.data());
    ControlAttribute add[] = {AttrInt(0, -1), AttrArray(0, AttrIntArray, 0, nullptr),
                              AttrRowList(0, kRows, kColumns, pointers.data())};
    ControlMethods(list, ListAddRows, add, 3);
    host.area<sim::Clipboard>().SetShowLines(false);
  }
};

Bench& B() {
  static Bench* b = new Bench();
  return *b;
}

// Times the module's job and the reference's, each iteration after `prepare`; the
// benchmark's time is the module's, "ratio" the module's over the reference's.

void Select(benchmark::State& state) {
  Bench& b = B();
  zolbench::MeasureAgainst(
      state, [] {}, [&] { zolzu2::SelectMatchingRows(b.frame, b.list, "abc*", 0); },
      [&] {
        MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
        zolzu2::ZrxPattern* handle = nullptr;
        zolzu2::zrxcomp("abc:", nullptr, "oe", pool, &handle);
        int matched = 0;
        for (auto& r : b.rows)
          matched += zolzu2::zrxmatch(handle, r[0].data(), static_cast<int32_t>(r[0].size()), 1, -1) > 0;
        HostPoolDestroy(pool);
        benchmark::DoNotOptimize(matched);
      });
}

std::string Rfc4180(const std::vector<std::vector<std::string>>& rows) {
  std::string out;
  out.reserve(rows.size() * 128);
  for (auto& r : rows) {
    for (size_t k = 0; k < r.size(); ++k) {
      if (k) out += ',';
      out += '"';
      for (char c : r[k]) {
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

void CopyCsv(benchmark::State& state) {
  Bench& b = B();
  zolbench::MeasureAgainst(
      state,
      [&] {
        auto& commands = b.host.area<sim::Commands>();
        commands.Submit("DMCOPYLSV;");
        commands.TakeNext();
      },
      [&] { zolzu2::CopySelectionTable(b.list); },
      [&] {
        std::string text = Rfc4180(b.rows);
        benchmark::DoNotOptimize(text.data());
      });
}

BENCHMARK(Select)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(CopyCsv)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
