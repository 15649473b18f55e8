// The selector dialog's main list on large places: a member dialog opening a library of n
// members and a file dialog opening a folder of n files, each listing, typing and sorting
// the rows, against std::filesystem::directory_iterator plus std::stable_sort of the same
// number of names ("ratio": the dialog's time over the reference's).  Choosing a member
// type lists the library again under the filter: its time per member should not grow
// with n (the fitted complexity).
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "bench/bench_session.h"
#include "host/selectors.h"
#include "module/host_calls.h"
#include "selectors/selector_record.h"
#include "simhost/controls/controls.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTypes[] = {"DATA", "VIEW", "TABLE", "PROGRAM"};

struct Dialog {
  sim::Sim host;
  HostFrame* frame = nullptr;
  ControlHandle* selector = nullptr;
  ControlHandle* tree = nullptr;

  explicit Dialog(int32_t cls) {
    frame = zolbench::StartWithFrame(host, "Selector");
    ControlAttribute mode = AttrInt(zolzu2::attr::SelectorMode, SelectorModeOpen);
    HostCreateControl(&selector, frame->client, frame->client, cls, &mode, 1, nullptr);
    ControlAttribute places = AttrQuery(zolzu2::attr::BrowsePlaces, AttrPointer);
    ControlGetAttributes(MainList(), &places, 1);
    tree = static_cast<ControlHandle*>(AttrValuePointer(places));
  }
  ~Dialog() { ControlDestroy(selector); }

  zolzu2::SelectorDialogRecord& Record() {
    return *static_cast<zolzu2::SelectorControlRecord*>(selector->instance)->dialog;
  }
  ControlHandle* MainList() { return Record().mainList; }
  // The place of that name inside the parent (null: the top).
  void* Find(void* parent, const std::string& name) {
    ControlAttribute find[] = {AttrPtr(0, parent), AttrStr(0, name.data(), static_cast<int64_t>(name.size())),
                               AttrInt(0, 2), AttrPtr(0, nullptr), AttrQuery(0, AttrPointer)};
    ControlMethods(tree, parent != nullptr ? BrowseFindInside : BrowseFindPlace, find, 5);
    return AttrValuePointer(find[4]);
  }
  void Show(void* place) {
    ControlAttribute current = AttrPtr(zolzu2::attr::BrowsePlace, place);
    ControlMethods(tree, BrowseMakeCurrent, &current, 1);
  }
  size_t Rows() {
    ControlAttribute inner = AttrQuery(zolzu2::attr::BrowseInnerList, AttrPointer);
    ControlGetAttributes(MainList(), &inner, 1);
    return host.area<sim::Controls>().Find(static_cast<ControlHandle*>(AttrValuePointer(inner)))->rows.size();
  }
};

// A library of n members of four types, held in memory.
void* MemberLibrary(Dialog& d, int64_t n) {
  sim::Library& big = d.host.area<sim::Libraries>().Assign("BIG");
  for (int64_t i = 0; i < n; ++i) {
    sim::Member m;
    m.name = "M" + std::to_string((i * 7919) % n);
    m.type = kTypes[i % 4];
    big.members[{m.type, m.name}] = std::move(m);
  }
  return d.Find(d.Find(nullptr, "Libraries"), "BIG");
}

void MemberDialog(benchmark::State& state) {
  const int64_t n = state.range(0);
  const auto& folder = zolbench::NumberedFolder(n);
  Dialog d(ClassMemberSelector);
  void* big = MemberLibrary(d, n);
  void* top = d.Find(nullptr, "Libraries");
  zolbench::MeasureAgainst(
      state, [&] { d.Show(top); }, [&] { d.Show(big); }, [&] { zolbench::ListAndSort(folder); });
  if (d.Rows() != static_cast<size_t>(n)) state.SkipWithError("the library is not listed whole");
}

void FileDialog(benchmark::State& state) {
  const int64_t n = state.range(0);
  const auto& folder = zolbench::NumberedFolder(n);
  Dialog d(ClassFileSelector);
  char name[FilerefNameLength + 1] = "BIGDIR  ";
  d.host.area<sim::Files>().Assign(name, folder.string());
  void* shortcuts = d.Find(nullptr, "File Shortcuts");
  void* place = d.Find(shortcuts, "BIGDIR");
  zolbench::MeasureAgainst(
      state, [&] { d.Show(shortcuts); }, [&] { d.Show(place); }, [&] { zolbench::ListAndSort(folder); });
  if (d.Rows() < static_cast<size_t>(n)) state.SkipWithError("the folder is not listed whole");
}

// The type chosen each round: the library listed again and kept to DATA.
void ChooseType(benchmark::State& state) {
  const int64_t n = state.range(0);
  Dialog d(ClassMemberSelector);
  d.Show(MemberLibrary(d, n));
  sim::SimControl& types = *d.host.area<sim::Controls>().Find(d.Record().typeList);
  for (auto _ : state) d.host.area<sim::Controls>().Select(types, {1});  // Data table (DATA)
  if (d.Rows() != static_cast<size_t>(n / 4 + (n % 4 != 0))) state.SkipWithError("the filter kept other types");
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(MemberDialog)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FileDialog)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ChooseType)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
