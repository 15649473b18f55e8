// Named values as the host hands them out: a chain of blocks that lives until the caller
// hands it back, which writes it only when it differs from what was handed out.
#pragma once
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/tables.h"
#include "simhost/core/sim.h"

namespace sim {

using NamedValueList = std::vector<std::pair<std::string, std::string>>;

class NamedValueLists : public Area {
 public:
  explicit NamedValueLists(Sim&) {}
  // Entries in one block; a longer list is a chain of blocks.
  size_t blockSize = 16;
  // The chain of the values, null for none; it lives until Take is given it.
  NamedValueBlock* Give(const NamedValueList& values, const std::string& owner);
  // The values of a chain Give made, which ends it; false (and a fault naming the
  // service) for anything else.  A null list is an empty one.
  bool Take(NamedValueBlock* list, const char* service, NamedValueList* values, NamedValueList* given);
  void Account(std::vector<std::string>& problems) const override;

 private:
  struct Chain {
    std::string owner;
    NamedValueList values;  // as handed out
    std::vector<std::unique_ptr<uint64_t[]>> blocks;
  };
  std::unordered_map<NamedValueBlock*, Chain> live_;
};

void BindNamedValueServices(Sim& sim);

}  // namespace sim
