// The selector dialog's main list on large places: a member dialog opening a library of n
// members and a file dialog opening a folder of n files, each listing, typing and sorting
// the rows, against std::filesystem::directory_iterator plus std::stable_sort of the same
// number of names ("ratio": the dialog's time over the reference's).  Choosing a member
// type lists the library again under the filter: its time per member should not grow
// with n (the fitted complexity).  OK with every row of the library selected builds the
// result table, against copying the same cells into a std::vector.  A member dialog
// started with 1,000 initial names selects them, against a std::unordered_map lookup of
// them, and reading back n chosen names grows linearly.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/bench_session.h"
#include "host/selectors.h"
#include "module/host_calls.h"
#include "selectors/selector_record.h"
#include "simhost/controls/controls.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kTypes[] = {"DATA", "VIEW", "TABLE", "MDDB"};

struct Dialog {
  sim::Sim host;
  HostFrame* frame = nullptr;
  ControlHandle* selector = nullptr;
  ControlHandle* tree = nullptr;

  explicit Dialog(int32_t cls, int32_t count = 1) {
    frame = zolbench::StartWithFrame(host, "Selector");
    ControlAttribute create[] = {AttrInt(zolzu2::attr::SelectorMode, SelectorModeOpen),
                                 AttrInt(zolzu2::attr::SelectorCount, count)};
    HostCreateControl(&selector, frame->client, frame->client, cls, create, 2, nullptr);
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
  ControlHandle* Inner() {
    ControlAttribute inner = AttrQuery(zolzu2::attr::BrowseInnerList, AttrPointer);
    ControlGetAttributes(MainList(), &inner, 1);
    return static_cast<ControlHandle*>(AttrValuePointer(inner));
  }
  size_t Rows() { return host.area<sim::Controls>().Find(Inner())->rows.size(); }
  // Rows 1 to n of the inner list selected.
  void SelectAll(int64_t n) {
    std::vector<int32_t> all(static_cast<size_t>(n));
    for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int32_t>(i + 1);
    ControlAttribute selection = AttrArray(zolzu2::attr::Selection, AttrIntArray, n, all.data());
    ControlSetAttributes(Inner(), &selection, 1);
  }
};

// A library of n members of four types, held in memory.
void* MemberLibrary(Dialog& d, int64_t n) {
  sim::Libraries& libraries = d.host.area<sim::Libraries>();
  sim::Library& big = libraries.Assign("BIG");
  for (int64_t i = 0; i < n; ++i) {
    sim::Member m;
    m.name = "M" + std::to_string((i * 7919) % n);
    m.type = kTypes[i % 4];
    libraries.PutMember(big, std::move(m));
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

void OkOnAllRows(benchmark::State& state) {
  const int64_t n = state.range(0);
  Dialog d(ClassMemberSelector, static_cast<int32_t>(n));
  d.Show(MemberLibrary(d, n));
  d.SelectAll(n);
  zolzu2::SelectorDialogRecord& record = d.Record();
  const sim::ListRows& rows = d.host.area<sim::Controls>().Find(d.Inner())->rows;
  ControlEvent ok{8195, 0, &record, 0};
  zolbench::MeasureAgainst(
      state, [&] { zolzu2::SelectorFreeResultRows(&record); },
      [&] { zolzu2::SelectorButtonAction(record.ok, &ok, nullptr, 0); },
      [&] {
        std::vector<std::vector<std::string>> copied;
        copied.reserve(rows.size());
        for (const sim::ListRow& r : rows) copied.push_back(r.cells.Texts());
        benchmark::DoNotOptimize(copied.data());
      });
  if (record.resultRowCount != n) state.SkipWithError("the result is not every row");
}


// A member dialog started at a library of n members with 1,000 initial names: the
// library opened and the names selected, against indexing the same n names in a
// std::unordered_map and looking the 1,000 up.
void PreselectMembers(benchmark::State& state) {
  const int64_t n = state.range(0);
  constexpr int32_t kInitial = 1000;
  Dialog d(ClassMemberSelector, kInitial);
  MemberLibrary(d, n);
  std::vector<std::string> names, initial;
  for (const sim::Member& member : d.host.area<sim::Libraries>().Find("BIG")->Members()) names.push_back(member.name);
  for (int64_t i = 0; i < kInitial; ++i) initial.push_back("BIG.M" + std::to_string((i * 7) % n));
  std::vector<TextItem> items;
  for (const std::string& s : initial) items.push_back(TextItem{static_cast<uint32_t>(s.size()), 0, s.data()});
  ControlAttribute given[] = {AttrArray(zolzu2::attr::SelectorInitialMembers, AttrTextList, kInitial, items.data()),
                              AttrStr(zolzu2::attr::SelectorDefaultLibrary, "BIG")};
  ControlSetAttributes(d.selector, given, 2);
  zolbench::MeasureAgainst(
      state, [&] { ControlMethods(d.Inner(), ListClearSelection, nullptr, 0); },
      [&] { zolzu2::SelectorPreselect(&d.Record()); },
      [&] {
        std::unordered_map<std::string, int32_t> index;
        index.reserve(names.size());
        for (size_t i = 0; i < names.size(); ++i) index.emplace(names[i], static_cast<int32_t>(i + 1));
        std::vector<int32_t> found;
        for (const std::string& s : initial)
          if (auto it = index.find(s.substr(4)); it != index.end()) found.push_back(it->second);
        benchmark::DoNotOptimize(found.data());
      });
  size_t selected = 0;
  for (const sim::ListRow& r : d.host.area<sim::Controls>().Find(d.Inner())->rows) selected += r.selected ? 1 : 0;
  if (selected != static_cast<size_t>(kInitial)) state.SkipWithError("the initial names are not all selected");
}

// The chosen names read back (8211) after OK on all n rows: linear in n.
void ReadBackNames(benchmark::State& state) {
  const int64_t n = state.range(0);
  Dialog d(ClassMemberSelector, static_cast<int32_t>(n));
  d.Show(MemberLibrary(d, n));
  d.SelectAll(n);
  ControlEvent ok{8195, 0, &d.Record(), 0};
  zolzu2::SelectorButtonAction(d.Record().ok, &ok, nullptr, 0);
  for (auto _ : state) {
    ControlAttribute names = AttrQuery(zolzu2::attr::SelectorChosenMembers);
    ControlGetAttributes(d.selector, &names, 1);
    if (names.value != n) state.SkipWithError("not every name was read back");
    ControlCleanupResources(d.selector, &names, 1);
  }
  state.SetComplexityN(n);
}

}  // namespace

BENCHMARK(PreselectMembers)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ReadBackNames)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(OkOnAllRows)->Arg(1000)->Arg(10000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(MemberDialog)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(FileDialog)->Arg(1000)->Arg(100000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(ChooseType)->RangeMultiplier(10)->Range(1000, 100000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

BENCHMARK_MAIN();
