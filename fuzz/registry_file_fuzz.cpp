// Registry files come from users: reading one must never crash, and what the writer
// makes of a file it read must read back to the same text.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "simhost/registry/registry_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static auto host = std::make_unique<sim::Sim>();
  std::string_view text(reinterpret_cast<const char*>(data), size);
  sim::RegistryFile file;
  sim::RegistryFileError error;
  if (!sim::ParseRegistryFile(text, &file, &error)) return 0;
  std::string written = sim::WriteRegistryFile(file);
  sim::RegistryFile again;
  if (!sim::ParseRegistryFile(written, &again, &error) || sim::WriteRegistryFile(again) != written) std::abort();
  sim::ResetRegistry(host->area<sim::Registry>(), text, &error);
  return 0;
}
