// Fuzz target: command text as a script or a user submits it, cut at ';' and tokenized.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "simhost/commands/tokenizer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  for (std::string_view rest = text; !rest.empty();) {
    size_t end = sim::CommandEnd(rest);
    sim::Tokenize(rest.substr(0, end));
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
