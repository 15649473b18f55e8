// Fuzz target: a member's description as a data folder may hold it, long and deeply
// nested.  Whatever the text, reading it as a table's or a database's must answer without
// a crash.  A table description that reads is written, and the writing reads back to the
// same description, keeps every key the host does not know, writes the same text again,
// and grows no faster than what it holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "simhost/library/table_description.h"

namespace {

bool SameKept(const sim::TableDescription& a, const sim::TableDescription& b) {
  if (a.extraTop != b.extraTop || a.extraTable != b.extraTable || a.columns.size() != b.columns.size() ||
      a.indexes != b.indexes || a.constraints != b.constraints || a.namedValues != b.namedValues)
    return false;
  for (size_t i = 0; i < a.columns.size(); ++i)
    if (a.columns[i].extra != b.columns[i].extra || a.columns[i].name != b.columns[i].name ||
        a.columns[i].label != b.columns[i].label)
      return false;
  return a.label == b.label && a.sort == b.sort;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::string reason;
  sim::MddbDescription mddb;
  (void)sim::ReadMddbDescription(text, &mddb, &reason);

  sim::TableDescription read;
  if (!sim::ReadTableDescription(text, &read, &reason)) return 0;
  // What was read is JSON, so UTF-8: it can always be written.
  const std::optional<std::string> written = sim::WriteTableDescription(read);
  if (!written) std::abort();
  // Each column and the table gain their known keys at most; no level adds an indent.
  if (written->size() > 16 * size + 1024) std::abort();
  sim::TableDescription again;
  if (!sim::ReadTableDescription(*written, &again, &reason) || !SameKept(read, again)) std::abort();
  const std::optional<std::string> twice = sim::WriteTableDescription(again);
  if (!twice || *twice != *written) std::abort();
  return 0;
}
