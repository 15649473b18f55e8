// Open multidimensional databases (MDDB members): each handle holds its member's
// description for ZOLKRSB, and keeps the member busy until it is closed.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "host/mddb.h"
#include "simhost/core/held_records.h"
#include "simhost/core/retired.h"
#include "simhost/core/sim.h"
#include "simhost/library/table_description.h"

struct HostMddb : sim::HeldAtOwnAddress {
  std::string libref, name;  // upper case
  std::shared_ptr<const sim::MddbDescription> description;  // never null
  bool closed = false;
};

namespace sim {

class Mddbs : public Area {
 public:
  explicit Mddbs(Sim&) {}
  // The handle when it is open; a fault naming the service otherwise.
  HostMddb* Live(MddbHandle mddb, const char* service);
  // What HostMddbOpen answers for a member it opens (a positive warning), 0 by default.
  Status warning = 0;
  std::vector<std::unique_ptr<HostMddb>> handles;  // open ones
  Retired<HostMddb> closed{64, {}};  // kept readable a while
  void Account(std::vector<std::string>& problems) const override;
};

void BindMddbServices(Sim& sim);

}  // namespace sim
