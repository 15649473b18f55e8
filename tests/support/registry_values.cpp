/*
 * Writes registry values through the simulated host's own registry object, which it takes from the
 * current Sim, so a host must be running. The text and number forms only choose a type and hand
 * their bytes to SetRegistryValue, which splits the path, creates the key and then sets the value.
 */
#include "tests/support/registry_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "host/registry.h"
#include "simhost/core/sim.h"

namespace zoltest {

bool SetRegistryValue(std::string_view path, std::string_view name, int32_t type, std::string_view data,
                      sim::RegistryView layer) {
  sim::RegistryKeyPath key{layer, {}};
  // "CORE\EXPLORER" gives CORE (0 to 4) and EXPLORER (5 to 13); start is then 14, past the size of
  // 13, and the loop ends.
  for (size_t start = 0; start <= path.size();) {
    const size_t end = std::min(path.find('\\', start), path.size());
    if (sim::AppendKeyName(key, path.substr(start, end - start), true) != 0) {
      ADD_FAILURE() << "not a key path: " << path;
      return false;
    }
    start = end + 1;
  }
  auto& registry = sim::Sim::Current().area<sim::Registry>();
  const Status made = registry.CreatePath(key, nullptr);
  // A key that could not be made keeps its status, and no value is tried.
  const Status set = made != 0 ? made : registry.SetValueAt(key, name, type, data);
  if (set != 0) ADD_FAILURE() << "the registry refused " << path << " " << name << ": status " << set;
  return set == 0;
}

bool SetRegistryText(std::string_view path, std::string_view name, std::string_view text, sim::RegistryView layer) {
  return SetRegistryValue(path, name, RegistryString, text, layer);
}

bool SetRegistryNumber(std::string_view path, std::string_view name, int32_t number, sim::RegistryView layer) {
  // The value's data is the number's four bytes in the machine's own order.
  return SetRegistryValue(path, name, RegistrySigned,
                          std::string_view(reinterpret_cast<const char*>(&number), sizeof number), layer);
}

void SetInitialRoots(const std::vector<std::pair<std::string, std::string>>& roots) {
  auto& registry = sim::Sim::Current().area<sim::Registry>();
  registry.SetWritable(sim::RegistryView::System, true);
  // Removed first, so that a shorter list leaves no old roots behind: keys are numbered from 1,
  // and two new roots would not replace an old key 3.
  ASSERT_EQ(registry.RemoveAt({sim::RegistryView::System, {"CORE", "EXPLORER", "INIT"}}, true), 0);
  for (size_t i = 0; i < roots.size(); ++i) {
    const sim::RegistryKeyPath key{sim::RegistryView::System, {"CORE", "EXPLORER", "INIT", std::to_string(i + 1)}};
    ASSERT_EQ(registry.CreatePath(key, nullptr), 0);
    ASSERT_EQ(registry.SetValueAt(key, roots[i].first, RegistryString, roots[i].second), 0);
  }
  registry.SetWritable(sim::RegistryView::System, false);
}

}  // namespace zoltest
