// The store sweep (tests/module/store_sweep.h): each row's change is run once clean, to
// learn the store after it and the host services it calls, and then once for each of
// those services failing on its first call, its last and one between, on that call only
// and from it on.  A run leaves the store as before or as after.  A run in which the user
// made the whole change (every step of the windows taken as the clean run took it) and a
// call of its saving failed (after the user's last step) and that does not leave the
// store as after shows a message the clean run did not.  An edit a failure kept from
// being made is the window's to show as it stands; the fault sweep looks after the rest.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "simhost/library/catalog_store.h"
#include "simhost/library/libraries.h"
#include "simhost/options/option_store.h"
#include "simhost/registry/registry.h"
#include "simhost/registry/registry_file.h"
#include "simhost/script/script.h"
#include "tests/module/store_sweep.h"
#include "tests/support/host_test.h"
#include "tests/support/registry_values.h"

namespace storesweep {

void Scene::Files(const std::string& folder) {
  readers_.push_back([folder](Store& store) {
    namespace fs = std::filesystem;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
      const std::string name = it->path().filename().string();
      const std::string extension = it->path().extension().string();
      if (!it->is_regular_file() || extension == std::string(".") + sim::kCatalogStoreExtension) continue;
      if (name.ends_with("-wal") || name.ends_with("-shm") || name.ends_with("-journal")) continue;
      store["file " + fs::relative(it->path(), folder).string()] = zoltest::ReadFile(it->path());
    }
  });
}

void Scene::Catalog(const std::string& libref, const std::string& name) {
  readers_.push_back([this, libref, name](Store& store) {
    sim::Libraries& libraries = host_.area<sim::Libraries>();
    sim::Library* library = libraries.Find(libref);
    sim::Member* member = library ? libraries.FindMember(*library, "CATALOG", name) : nullptr;
    sim::CatalogStore* catalog = member ? libraries.Catalog(*member) : nullptr;
    std::vector<sim::CatalogEntry> entries;
    std::string& into = store["catalog " + libref + "." + name];
    if (!catalog || catalog->List(&entries, true) != 0) {
      into = "(cannot be read)";
      return;
    }
    for (const sim::CatalogEntry& e : entries) {
      nlohmann::json j{{"name", e.name}, {"type", e.type}, {"description", e.description}, {"lines", e.lines}};
      if (e.lists) j["lists"] = sim::StoredListToJson(*e.lists);
      into += j.dump() + "\n";
    }
  });
}

void Scene::Registry() {
  readers_.push_back([this](Store& store) {
    for (const auto& [view, part] : {std::pair{sim::RegistryView::System, "registry system"},
                                     std::pair{sim::RegistryView::User, "registry user"}}) {
      std::string text;
      size_t sections = 0;
      if (sim::ExportRegistryText(host_.area<sim::Registry>(), sim::RegistryKeyPath{view, {}}, false, &text, &sections) != 0)
        text = "(cannot be read)";
      store[part] = std::move(text);
    }
  });
}

void Scene::Options() {
  readers_.push_back([this](Store& store) {
    const sim::OptionStore& options = host_.area<sim::OptionStore>();
    std::string& into = store["options"];
    for (int32_t i = 0; i < options.Count(); ++i) {
      const sim::StoredOption& o = options.OptionAt(i);
      into.append(options.Text(o.name)).append("=").append(options.Text(o.value)).append("\n");
    }
    for (const auto& [number, value] : options.NumberedOptions()) into += std::to_string(number) + "=" + value + "\n";
  });
}

void Scene::Type(sim::TypeIconKind kind, const std::string& type) {
  readers_.push_back([this, kind, type](Store& store) {
    const char* word = kind == sim::TypeIconKind::Members ? "MEMBERS" : kind == sim::TypeIconKind::Entries ? "ENTRIES" : "FILES";
    const std::string name = std::string(word) + "\\" + type;
    sim::Registry& registry = host_.area<sim::Registry>();
    sim::RegistryTree tree;
    std::string& menu = store["menu " + name];
    if (registry.Snapshot(sim::RegistryKeyPath{sim::RegistryView::Merged, {"CORE", "EXPLORER", "MENUS", word, type}},
                          false, &tree) != 0)
      menu = "(none)";
    for (const sim::RegistryValueData& v : tree.values)
      if (!v.data.empty()) menu += v.name + "=" + v.data + "\n";
    std::string type8 = type;
    type8.resize(8, ' ');
    store["icon " + name] = std::to_string(sim::LookupTypeIcon(registry, kind, type8));
  });
}

Store Scene::Read() const {
  Store store;
  for (const auto& read : readers_) read(store);
  return store;
}

namespace {

// Every row, of every part.
const std::vector<Row>& AllStoreRows() {
  static const std::vector<Row> all = [] {
    std::vector<Row> rows;
    for (std::span<const Row> part : {PropertySheetRows(), SettingRows()}) rows.insert(rows.end(), part.begin(), part.end());
    return rows;
  }();
  return all;
}

// The parts of `got` that differ from `want`, by name.
std::string Differing(const Store& got, const Store& want) {
  std::set<std::string> names;
  for (const auto& [name, content] : got) names.insert(name);
  for (const auto& [name, content] : want) names.insert(name);
  std::string out;
  for (const std::string& name : names) {
    auto a = got.find(name), b = want.find(name);
    if (a == got.end() || b == want.end() || a->second != b->second) out += (out.empty() ? "" : ", ") + name;
  }
  return out;
}

// One run of a row: the store before and after its change, and what the run showed.
struct Outcome {
  Store before, after;
  Status status = 0;
  bool whole = true;  // every step of the windows was taken, and no window waited for more
  bool failedSaving = false;  // the first refused call came after the user's last step
  std::set<std::string> told;  // the boxes and window messages shown
};

class StoreSweep : public zoltest::HostTest, public testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {}
  void TearDown() override { sim_.reset(); }

  // The row on a fresh host, with `arm` and `disarm` around its change.
  Outcome Run(const Row& row, bool failing, const std::function<void()>& arm, const std::function<void()>& disarm) {
    sim_.reset();
    HostTest::SetUp();
    if (failing) host().area<sim::Script>().Allow(sim::UnscriptedAny);
    Scene scene(host());
    row.setup(scene);
    Outcome out;
    out.before = scene.Read();
    host().ClearTranscript();
    // Steps a failure left for a window that never took them were not the user's: the
    // user never made that part of the change.
    sweep::Drive d{host(),
                   [this, &out](std::string_view text) {
                     if (!TakePendingSteps().empty()) out.whole = false;
                     Steps(text);
                   },
                   [] {}, [] {}};
    arm();
    out.status = row.change(d);
    disarm();
    if (!TakePendingSteps().empty()) out.whole = false;
    TakeQueuedCommands();
    out.after = scene.Read();
    // ZOL_SWEEP_DUMP=1 shows each run's transcript.
    if (std::getenv("ZOL_SWEEP_DUMP"))
      for (const auto& l : host().Transcript()) std::printf("  %s: %s\n", l.kind.c_str(), l.text.c_str());
    int64_t lastStep = -1, firstFailure = -1, at = 0;
    for (const sim::TranscriptLine& line : host().Transcript()) {
      if (line.kind == "box" || line.kind == "message") out.told.insert(line.text);
      // A step no window could take, or a window left waiting: the change was not made.
      if (line.kind == "fault" || (line.kind == "script" && line.text.starts_with("exhausted"))) out.whole = false;
      if (line.kind == "event") lastStep = at;
      if (line.kind == "fault-injected" && firstFailure < 0) firstFailure = at;
      ++at;
    }
    out.failedSaving = firstFailure > lastStep;
    return out;
  }
};

std::string TestName(const testing::TestParamInfo<Row>& info) {
  std::string name = info.param.name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
}

TEST_P(StoreSweep, EveryRefusalLeavesTheStoreBeforeOrAfterAndIsTold) {
  const Row& row = GetParam();
  std::optional<sweep::ServiceCalls> calls;
  const Outcome clean = Run(
      row, false, [&] { calls.emplace(host()).Arm(); }, [&] { calls->Disarm(); });
  ASSERT_TRUE(clean.whole) << row.name << ": the clean run left steps untaken";
  ASSERT_EQ(clean.status, 0) << row.name;
  ASSERT_NE(clean.before, clean.after) << row.name << ": the change changes nothing the row compares";
  const Store& before = clean.before;
  const Store& after = clean.after;
  // ZOL_SWEEP_SERVICE=name fails only that service.
  const char* only = std::getenv("ZOL_SWEEP_SERVICE");
  for (auto [service, count] : calls->Called()) {
    const char* name = host::kServices[service].name;
    const auto index = static_cast<host::ServiceIndex>(service);
    if (only && std::string_view(only) != name) continue;
    for (int64_t nth : sweep::CallsToFail(count)) {
      for (bool lasting : {false, true}) {
        std::optional<sweep::ServiceFault> fault;
        const Outcome run = Run(
            row, true,
            [&] { fault.emplace(host(), index, nth, lasting).Arm(); },
            [&] { fault->Disarm(); });
        const std::string where = std::string(row.name) + " with " + name + " failing " + (lasting ? "from" : "on") +
                                  " call " + std::to_string(nth);
        ASSERT_EQ(run.before, before) << where << ": the row's setup differs from the clean run's";
        if (run.after == after || (row.savingOnly && !run.failedSaving)) continue;
        if (run.after != before) {
          ADD_FAILURE() << where << ": the store is between: " << Differing(run.after, before)
                        << " changed, and " << Differing(run.after, after) << " not as after";
          continue;
        }
        // Not saved: the user who made the whole change is told, unless the telling
        // itself was refused.
        if (!run.whole || !run.failedSaving) continue;
        if (std::string_view(name) != "HostMessageBox") {
          bool told = false;
          for (const std::string& t : run.told) told = told || !clean.told.count(t);
          EXPECT_TRUE(told) << where << ": nothing was saved and nothing said so";
        }
        if (row.answersRefusal) {
          EXPECT_NE(run.status, 0) << where << ": nothing was saved and the routine answered 0";
        }
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, StoreSweep, testing::ValuesIn(AllStoreRows()), TestName);

// A save cut off before its end left its stage, the only copy of the keys as they were
// before it.  Each save of the user's keys that would stage them again is refused: the
// store (the stage with it) stays as it was, and one box names the stage.  What a stage
// holds is never acted on: one no save of this host writes (a slot naming a key outside
// what saves keep, or where nothing is; a huge one) is left as it is, and so is every key
// it names.
class StageLeft : public StoreSweep {};

TEST_P(StageLeft, TheSaveIsRefusedAndTheStageNamedOnce) {
  const Row& row = GetParam();
  const auto text = [](const std::string& path, const std::string& name, const std::string& data) {
    zoltest::SetRegistryText(path, name, data, sim::RegistryView::User);
  };
  struct Form {
    const char* what;
    std::function<void()> make;
  } forms[] = {
      {"a key's copy", [&] { text("ZOLZU2.KEPT\\1\\Txt", "1;&Edit", "EARLIER FILE='%s'"); }},
      {"a slot naming a key outside",
       [&] {
         text("CORE\\LIBRARIES\\KEPT", "PATH", "/data/kept");
         text("ZOLZU2.KEPT\\1", "Key", "CORE\\LIBRARIES\\KEPT");
         text("ZOLZU2.KEPT\\1\\KEPT", "PATH", "/elsewhere");
       }},
      {"a slot naming a key where nothing is", [&] { text("ZOLZU2.KEPT\\1", "Key", "CORE\\NOWHERE\\..\\X"); }},
      {"huge: many slots and a large value",
       [&] {
         for (int slot = 1; slot <= 2000; ++slot) text("ZOLZU2.KEPT\\" + std::to_string(slot), "Key", "CORE");
         text("ZOLZU2.KEPT\\1", "Copy", std::string(1 << 20, 'x'));
       }},
  };
  for (const Form& form : forms) {
    const Row staged{row.name, [&](Scene& scene) {
                       row.setup(scene);
                       scene.Registry();
                       form.make();
                     },
                     row.change};
    const Outcome run = Run(staged, false, [] {}, [] {});
    EXPECT_EQ(run.after, run.before) << form.what << ": " << Differing(run.after, run.before) << " changed";
    int64_t named = 0, stops = 0;
    for (const sim::TranscriptLine& line : host().Transcript()) {
      if (line.kind != "box") continue;
      named += line.text.find("HKEY_USER_ROOT\\ZOLZU2.KEPT") != std::string::npos;
      stops += line.text.find(" stop ") != std::string::npos;
    }
    EXPECT_EQ(named, 1) << form.what;
    EXPECT_EQ(stops, 1) << form.what << ": the stage's box is the only refusal told";
  }
}

// The three saves that stage the user's keys: the type editor's OK and Reset over a type
// of the user's own, and the registry editor's Options over the user's copy.
std::vector<Row> StagingRows() {
  std::vector<Row> rows;
  for (const char* name : {"TypeEditor/DefaultActionOfUsersType", "TypeEditor/ResetUsersType",
                           "RegeditOptions/OverUserCopy"}) {
    const auto named = [name](const Row& row) { return std::string_view(row.name) == name; };
    const auto at = std::find_if(AllStoreRows().begin(), AllStoreRows().end(), named);
    if (at == AllStoreRows().end()) {
      std::fprintf(stderr, "no store row %s\n", name);
      std::abort();
    }
    rows.push_back(*at);
  }
  return rows;
}

INSTANTIATE_TEST_SUITE_P(Saves, StageLeft, testing::ValuesIn(StagingRows()), TestName);

}  // namespace
}  // namespace storesweep
