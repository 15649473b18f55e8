// The default host data, embedded in the binary at build time.
#pragma once
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sim {
// Empty when no such file was embedded.
std::string_view EmbeddedDataFile(const std::string& name);
std::vector<std::string> EmbeddedDataFiles();

// A store that the build filled from an embedded seed with the host's own code, so that
// no session fills it again: its bytes, and what reading the seed told (line, text).
struct EmbeddedSeedWarning {
  int line = 0;
  std::string_view message;
};
struct EmbeddedStore {
  std::string_view image;
  std::span<const EmbeddedSeedWarning> warnings;
};
// The store made of the embedded file `name` (or, under a name no file has, one that the
// host makes without a seed); null where the build made none (in the program that makes
// them).
const EmbeddedStore* EmbeddedStoreOf(std::string_view name);
}  // namespace sim
