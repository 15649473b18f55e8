// Sessions, macro (session) variables and output destinations of the simulated host.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "simhost/core/sim.h"

// An output destination as the host hands it out.
struct HostStream {
  int32_t number;
};

namespace sim {

class SessionArea : public Area {
 public:
  explicit SessionArea(Sim& sim) : sim_(sim) {}

  // Sets a text variable of the session and puts it in force; a test may change the
  // entry it answers.
  MacroVarEntry& SetVariable(const std::string& name, std::string value);
  void RemoveVariable(const std::string& name);
  // The variable's entry, by name with case ignored; null when there is none.
  const MacroVarEntry* Variable(std::string_view name) const;

  HostStream* Destination(int32_t number);
  // Writes a line to a destination: it goes to the transcript as "output".
  void Write(const HostStream& stream, std::string_view text);

 private:
  struct Var {
    std::string value;
    MacroVarEntry entry{};
  };
  Sim& sim_;
  std::map<std::string, std::unique_ptr<Var>> variables_;  // by upper-cased name
  std::map<int32_t, std::unique_ptr<HostStream>> streams_;
};

void BindSessionServices(Sim& sim);

}  // namespace sim
