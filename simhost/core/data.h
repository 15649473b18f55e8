// The default host data, embedded in the binary at build time.
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace sim {
// Empty when no such file was embedded.
std::string_view EmbeddedDataFile(const std::string& name);
std::vector<std::string> EmbeddedDataFiles();
}  // namespace sim
