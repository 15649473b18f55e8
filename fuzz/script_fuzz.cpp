// Fuzz target: session scripts, read line by line as the runner and the tests read them.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "simhost/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int number = 0;
  for (std::string_view rest = text; !rest.empty();) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    sim::ParseStep(line, ++number);
    sim::ParseControlRef(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
