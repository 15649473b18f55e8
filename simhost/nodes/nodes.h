// Routines of sibling modules reached by name, and the host's own node classes as the
// node-list control calls them.  The stand-ins record each call; a test may put a routine
// of its own under a name, or an answer under a node message.
#pragma once
#include <cstdint>
#include <map>
#include <string>

#include "host/nodes.h"
#include "simhost/core/sim.h"

namespace sim {

class Nodes : public Area {
 public:
  explicit Nodes(Sim& sim);

  // A routine loadable by its 8-byte blank-padded name (shorter names are padded).
  void DefineRoutine(const std::string& name, SiblingRoutine* routine) {
    DefineRoutine(name, reinterpret_cast<RoutineEntry>(routine));
  }
  // A routine of another shape (the icon routine's), called as its caller knows it.
  void DefineRoutine(const std::string& name, RoutineEntry routine);
  // The name loads nothing from now on.
  void RemoveRoutine(const std::string& name);
  Status Load(void** routine, const char* name8);
  Status Entry(void* routine, RoutineEntry* entry);

  // What the host node service for that node message answers (0 unless set).
  void SetAnswer(int32_t message, int64_t answer) { answers_[message] = answer; }
  int64_t NodeMessage(int32_t message, ControlHandle* control, ControlAttribute* list, int32_t count);

 private:
  struct Loadable {
    std::string name8;
    RoutineEntry routine;
  };
  Sim& sim_;
  std::map<std::string, Loadable> routines_;  // by name8
  std::map<int32_t, int64_t> answers_;
};

void BindNodeServices(Sim& sim);

}  // namespace sim
