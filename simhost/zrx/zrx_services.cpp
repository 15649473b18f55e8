/*
 * Adapts the pattern engine's host calls to the simulation that is current when the call arrives.
 * The free functions check raw pointers and lengths, turn counted text into strings, and hand the
 * work to the pools, the formatter or the simulation's ZrxArea. Symbols, return codes and
 * diagnostics also go to the simulation's record, where a test can read them. BindZrxServices ties
 * the host services to these functions.
 */
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "simhost/zrx/zrx_area.h"

namespace sim {

int32_t ZrxArea::SymbolSet(void* table, std::string name, std::string value) {
  // The table must be the very address StepSymbolTable hands out, so the null it gives when the
  // host has no table faults here as well.
  if (table != &symbols_) {
    sim_.Fault("HostSymbolSet on something that is not a symbol table");
    return -3;
  }
  // Refusals come before the record and the store, so a refused name leaves no trace in either.
  if (auto it = refusals_.find(name); it != refusals_.end()) return it->second;
  sim_.Record("symbol", name + "=" + value);
  symbols_[std::move(name)] = std::move(value);
  return 0;
}

void ZrxArea::ReportReturnCode(Status status) {
  lastReturnCode_ = status;
  char b[16];
  // The unsigned cast shows a negative status by its bits: -1 becomes 0xffffffff.
  std::snprintf(b, sizeof b, "0x%08x", static_cast<uint32_t>(status));
  sim_.Record("return-code", b);
}

namespace {

Sim& S() { return Sim::Current(); }

void* PoolRealloc(MemoryPool* pool, void* block, int64_t size, uint32_t) {
  SimPool* p = S().pools().Find(pool);
  if (!p) {
    S().Fault("HostPoolRealloc on an unknown or destroyed pool");
    return nullptr;
  }
  return S().pools().Reallocate(p, block, size);
}

Status MakeNumberedName(int32_t form, const char* prefix, int32_t prefixLength, int32_t number, int32_t,
                        char* name, int32_t capacity) {
  if (form != 2 || !name || capacity <= 0 || prefixLength < 0 || (prefixLength > 0 && !prefix)) return StatusFailed;
  std::string text(prefix ? prefix : "", static_cast<size_t>(prefixLength));
  text += std::to_string(number);
  // An exact fit is accepted because the field is padded with blanks and carries no terminator:
  // prefix "AB", number 12 and capacity 6 give "AB12  ". On overflow the caller's field is left as
  // it was.
  if (text.size() > static_cast<size_t>(capacity)) return StatusFieldOverflow;
  std::memset(name, ' ', static_cast<size_t>(capacity));
  std::memcpy(name, text.data(), text.size());
  return 0;
}

Status DiagnosticPrintf(const char* format, const Insert* inserts, int32_t count) {
  if (!format) return StatusFailed;
  Formatted f;
  if (!S().Format("diagnostic", format, InsertList(inserts, count), &f)) return StatusFailed;
  S().Record("diagnostic", f.text);
  return 0;
}

Status ReadNumber(const char* text, int32_t length, double* value) {
  if (!text || length < 0 || !value) return StatusFailed;
  // strtod needs a terminator, which counted text may lack.
  std::string copy(text, static_cast<size_t>(length));
  size_t first = copy.find_first_not_of(' ');
  if (first == std::string::npos) return StatusFailed;
  const char* begin = copy.c_str() + first;
  char* end = nullptr;
  // strtod sets errno on a range error but does not clear it on success.
  errno = 0;
  double v = std::strtod(begin, &end);
  // Underflow is reported for every subnormal, which is a number all the same; only an
  // overflow, or a text whose digits all vanished, holds none.
  if (end == begin || (errno == ERANGE && (std::isinf(v) || v == 0))) return StatusFailed;
  while (*end == ' ') ++end;
  // Trailing blanks are accepted, other trailing text is not: "12 " is 12, "12x" fails and leaves
  // *value alone.
  if (*end != '\0') return StatusFailed;
  *value = v;
  return 0;
}

Status ReportReturnCode(int32_t, Status status) {
  S().area<ZrxArea>().ReportReturnCode(status);
  return 0;
}

void* StepSymbolTable(HostContext* context) {
  if (context != S().Context()) return nullptr;
  return S().area<ZrxArea>().StepSymbolTable();
}

int32_t SymbolSet(void* table, const char* name, int32_t nameLength, const char* value, int32_t valueLength,
                  int32_t type, int32_t) {
  if (!name || nameLength <= 0 || valueLength < 0 || (valueLength > 0 && !value)) return -1;
  if (type != 'S') return -1;
  return S().area<ZrxArea>().SymbolSet(table, std::string(name, static_cast<size_t>(nameLength)),
                                       std::string(value ? value : "", static_cast<size_t>(valueLength)));
}

}  // namespace

void BindZrxServices(Sim& sim) {
  sim.Bind<host::svc::HostPoolRealloc>(&PoolRealloc);
  sim.Bind<host::svc::HostMakeNumberedName>(&MakeNumberedName);
  sim.Bind<host::svc::HostDiagnosticPrintf>(&DiagnosticPrintf);
  sim.Bind<host::svc::HostReadNumber>(&ReadNumber);
  sim.Bind<host::svc::HostReportReturnCode>(&ReportReturnCode);
  sim.Bind<host::svc::HostStepSymbolTable>(&StepSymbolTable);
  sim.Bind<host::svc::HostSymbolSet>(&SymbolSet);
}

}  // namespace sim
