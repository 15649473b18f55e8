// Stand-ins for sibling modules: each binds its routines by the tags of
// host/siblings.def, so that a routine of the wrong signature does not compile.
#pragma once
#include <cstdint>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/siblings.h"
#include "simhost/core/sim.h"

namespace sim {

template <class Module>
SiblingModule NewSibling() {
  return SiblingModule{Module::id, std::string(Module::name8.data(), Module::name8.size()), {}};
}

template <class Tag>
void BindSiblingRoutine(SiblingModule& sibling, typename Tag::Sig* impl) {
  if (sibling.routines.size() <= Tag::routine) sibling.routines.resize(Tag::routine + 1, nullptr);
  sibling.routines[Tag::routine] = reinterpret_cast<RoutineEntry>(impl);
}

// The printing module ZOLZPRNT: routines 9 and 10 record the argument they get and
// answer `answer`.  Absent unless a test installs it.
class PrintModule : public Area {
 public:
  explicit PrintModule(Sim&) {}
  struct Call {
    uint32_t routine;
    void* argument;
  };
  std::vector<Call> calls;
  Status answer = 0;
};
void InstallPrintModule(Sim& sim);

}  // namespace sim

namespace sim {

// The folder manager ZOLFM: takes the commands whose first word is one of `words` (the
// current command's, compared ignoring case) and answers 0 for them, 1 for others.
// Absent unless a test installs it.
class FolderManager : public Area {
 public:
  explicit FolderManager(Sim&) {}
  std::vector<std::string> words;
};
void InstallFolderManager(Sim& sim, std::vector<std::string> words);

}  // namespace sim
