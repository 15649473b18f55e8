// Fuzz target: session scripts, read line by line as the runner and the tests read them:
// user steps, and the words of runner lines with the records written by field and the
// control attributes in them.
// A record that is read prints, and its parts are found, without reading past what the
// reader kept.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "simhost/script/script.h"
#include "tools/zolhost/arguments.h"

namespace {

void RunnerLine(std::string_view line) {
  std::vector<zolhost::Word> words;
  if (!zolhost::SplitWords(line, words)) return;
  std::vector<std::unique_ptr<char[]>> kept;
  const zolhost::Keep keep = [&kept](size_t size) -> void* {
    kept.push_back(std::make_unique<char[]>(size));
    return kept.back().get();
  };
  // A control step's attributes, by value or by code alone.
  std::vector<ControlAttribute> attributes;
  for (bool codesOnly : {false, true}) zolhost::ParseAttributes(words, 1, codesOnly, keep, attributes);
  for (const zolhost::Word& w : words) {
    if (w.quoted || w.text.rfind("record:", 0) != 0) continue;
    std::string why;
    const zolhost::Record r = zolhost::ParseRecord(std::string_view(w.text).substr(7), nullptr, keep, &why);
    if (!r.layout) continue;
    zolhost::PrintRecord(*r.layout, r.at, 4);
    zolhost::ForEachPart(*r.layout, r.at, [](void*) {});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  int number = 0;
  for (std::string_view rest = text; !rest.empty();) {
    size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    sim::ParseStep(line, ++number);
    sim::ParseControlRef(line);
    RunnerLine(line);
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return 0;
}
