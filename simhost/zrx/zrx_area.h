// What the pattern engine needs of the host beyond pools: generated names, diagnostics,
// numbers in text, return codes, and a symbol table for exported captures.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "simhost/core/sim.h"

namespace sim {

class ZrxArea : public Area {
 public:
  explicit ZrxArea(Sim& sim) : sim_(sim) {}

  // The symbol table of the host context: name -> text.  Names are kept as given.
  const std::map<std::string, std::string>& Symbols() const { return symbols_; }
  // HostSymbolSet answers `answer` (negative) for this name instead of storing it.
  void RefuseSymbol(const std::string& name, int32_t answer) { refusals_[name] = answer; }
  // Without a table, HostStepSymbolTable answers null.
  void SetHasSymbolTable(bool on) { hasTable_ = on; }
  int32_t LastReturnCode() const { return lastReturnCode_; }

  void* StepSymbolTable() { return hasTable_ ? &symbols_ : nullptr; }
  int32_t SymbolSet(void* table, std::string name, std::string value);
  void ReportReturnCode(Status status);

 private:
  Sim& sim_;
  std::map<std::string, std::string> symbols_;
  std::map<std::string, int32_t> refusals_;
  bool hasTable_ = true;
  int32_t lastReturnCode_ = 0;
};

void BindZrxServices(Sim& sim);

}  // namespace sim
