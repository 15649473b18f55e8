// Fuzzes the pattern engine.  An input is "options\0pattern\0text": the options are the
// letters of zrxcomp, then optionally ";start;end" for zrxmatch, and N to compile with a
// name list (templates) or X to export every name into the symbol table.  The text is
// the rest of the input and may hold any bytes.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/module_host.h"
#include "zrx/machine.h"
#include "zrx/zrx.h"

namespace {

// Long enough for a word list of thousands of words.
constexpr size_t kMaxPattern = 60000;
constexpr size_t kMaxText = 4096;
// A match costs up to text length x states x registers: past this, an input is slow by
// that bound, not hung, and is only compiled.  The target matches up to three times, and
// the sanitizers and the coverage make each step many times slower than it is.
constexpr int64_t kMatchBudget = int64_t{1} << 25;

std::string Part(const uint8_t*& p, const uint8_t* end) {
  std::string part;
  while (p < end && *p != 0) part += static_cast<char>(*p++);
  if (p < end) ++p;
  return part;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  sim::Sim& host = zolfuzz::ModuleHost();
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  std::string options = Part(p, end);
  std::string pattern = Part(p, end);
  std::string text(reinterpret_cast<const char*>(p), static_cast<size_t>(end - p));
  if (pattern.size() > kMaxPattern || text.size() > kMaxText) return -1;

  int32_t start = 1, last = -1;
  if (size_t semi = options.find(';'); semi != std::string::npos) {
    char* next = nullptr;
    start = static_cast<int32_t>(std::strtol(options.c_str() + semi + 1, &next, 10));
    if (*next == ';') last = static_cast<int32_t>(std::strtol(next + 1, nullptr, 10));
    options.resize(semi);
  }
  static const Name8 kNames[] = {{{'F', 'I', 'R', 'S', 'T', ' ', ' ', ' '}}, {{'S', 'E', 'C', 'O', 'N', 'D', ' ', ' '}},
                                 {{'\0'}}};
  bool names = options.find('N') != std::string::npos;
  bool exportNames = options.find('X') != std::string::npos;

  MemoryPool* pool = HostPoolCreate(nullptr, 1024, 0);
  zolzu2::ZrxPattern* h = nullptr;
  int32_t result = zolzu2::zrxcomp(pattern.c_str(), names ? kNames : nullptr, options.c_str(), pool, &h);
  if (h && exportNames) {
    for (int32_t i = 0; i < h->symbolCount; ++i) h->symbols[i].binding = h->symbols[i].name;
    h->exportMode = 'x';
    h->exportSwitch = 1;
  }
  const zolzu2::ZrxMachine* m = h ? h->machine : nullptr;
  if (!m || int64_t{m->count} * m->registers * static_cast<int64_t>(text.size() + 1) <= kMatchBudget) {
    // In a block of exactly its size, so that a byte read past the text is seen.
    std::unique_ptr<char[]> exact(new char[text.size()]);
    std::copy(text.begin(), text.end(), exact.get());
    int32_t answer = zolzu2::zrxmatch(h, exact.get(), static_cast<int32_t>(text.size()), start, last);
    // The automaton and its checks must answer as the machine alone does, registers and all.
    if (m && m->automaton && result == 0) {
      int32_t kept = answer != 0 ? h->registerCount : 3;
      std::vector<int32_t> registers(zolzu2::zrxregisters(h), zolzu2::zrxregisters(h) + kept);
      zolzu2::ZrxPattern* plain = nullptr;
      if (zolzu2::zrxcomp(pattern.c_str(), names ? kNames : nullptr, options.c_str(), pool, &plain) == 0 && plain &&
          plain->machine) {
        plain->machine->automaton = nullptr;
        int32_t expected = zolzu2::zrxmatch(plain, exact.get(), static_cast<int32_t>(text.size()), start, last);
        const int32_t* r = zolzu2::zrxregisters(plain);
        if (expected != answer || !std::equal(registers.begin(), registers.end(), r)) std::abort();
      }
    }
    zolzu2::zrxmatch(h, text.c_str(), -1, 1, -1);
  }
  if (result == 0 && !h) std::abort();
  HostPoolDestroy(pool);
  host.SetErrorPending(false);
  host.ClearTranscript();
  host.TakeFaults();
  return 0;
}
