// The store sweep: a change a user saves through a window, rerun with each host call it
// makes refused in turn (tests/module/store_sweep_test.cpp).  Each run must leave the
// store as it was before the change or as the clean run left it, never between, and when
// the store is not as after a change the user made whole, the window must have said so.
//
// A row for another window goes into a file of its own (store_sweep_<part>_rows.cpp) that
// answers its rows, named in AllStoreRows() of store_sweep_test.cpp and in the module
// tests' list in CMakeLists.txt.  A row is
//   - its name;
//   - setup: on a fresh host, makes what the change starts from (a library in the scene's
//     folder, registry values) and names the parts of the store the change may touch:
//     scene.Files, scene.Catalog, scene.Registry, scene.Options;
//   - change: the change as a user makes it, the steps of its windows (d.steps) and the
//     routine that opens the first, all of it armed; it answers the routine's status;
//   - answersRefusal: the routine also answers a failure whenever the store is not as
//     after (a window-state check, for windows whose routine reports the save);
//   - savingOnly: for a change of several edits that each ask the host at once: a
//     refused edit is told and leaves the others to be saved, so that only the runs whose
//     failures come after the user's last step (the saving) are held to before or after.
#pragma once
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "host/status.h"
#include "simhost/core/sim.h"
#include "simhost/registry/type_icons.h"
#include "tests/module/fault_sweep.h"
#include "tests/support/temp_folder.h"

namespace storesweep {

// What the store holds, part by part: a part's name and what a reader found in it.
using Store = std::map<std::string, std::string>;

// What a row's change starts from, and the readers of the parts it compares.
class Scene {
 public:
  explicit Scene(sim::Sim& host) : host_(host) {}
  sim::Sim& host() const { return host_; }
  // A folder of the real file system that lives as long as the scene.
  const zoltest::TempFolder& folder() const { return folder_; }

  // Every file below the folder, by its path below it, byte for byte; SQLite's logs and
  // catalog databases aside (their bytes change with no change of what they hold: a
  // catalog is compared by its entries).
  void Files(const std::string& folder);
  // The entries of the catalog libref.name, whole but for their dates.
  void Catalog(const std::string& libref, const std::string& name);
  // Both layers of the registry, as an export writes them.
  void Registry();
  // The system options and their values.
  void Options();
  // A type's pop-up menu as the Explorer reads it from the merged registry (the values
  // with data, in the merged order) and the icon the host answers for the type.
  void Type(sim::TypeIconKind kind, const std::string& type);

  Store Read() const;

 private:
  sim::Sim& host_;
  zoltest::TempFolder folder_;
  std::vector<std::function<void(Store&)>> readers_;
};

struct Row {
  const char* name;
  std::function<void(Scene&)> setup;
  std::function<Status(sweep::Drive&)> change;
  bool answersRefusal = false;
  bool savingOnly = false;
};
inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Rows kept by the part of the module whose windows save.
std::span<const Row> PropertySheetRows();
std::span<const Row> SettingRows();

}  // namespace storesweep
