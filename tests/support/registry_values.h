// Registry values a test starts from, written straight into the host's store: no key
// word is left open and no service call is counted.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "simhost/registry/registry.h"

namespace zoltest {

// Writes a value at a key path as the module names it ("CORE\\EXPLORER\\..."), making the
// keys that are missing.  Through the merged view, a value lands in the user layer.  A
// refusal fails the test and answers false.
bool SetRegistryValue(std::string_view path, std::string_view name, int32_t type, std::string_view data,
                      sim::RegistryView layer = sim::RegistryView::Merged);
bool SetRegistryText(std::string_view path, std::string_view name, std::string_view text,
                     sim::RegistryView layer = sim::RegistryView::Merged);
bool SetRegistryNumber(std::string_view path, std::string_view name, int32_t number,
                       sim::RegistryView layer = sim::RegistryView::Merged);
// The key whose Style value chooses the property sheets' style.
inline constexpr char kPropertySheetKey[] = "CORE\\EXPLORER\\CONFIGURATION\\PROPERTIES";

// The Explorer's initial roots as the site sets them: CORE\EXPLORER\INIT of the system
// layer made anew, key 1 holding the first root's name and its switch text, and so on.
void SetInitialRoots(const std::vector<std::pair<std::string, std::string>>& roots);

}  // namespace zoltest
