// Holds of registry key paths (HostRegistryHold): one session at a time holds a path, and
// a hold never outlives the session that took it.
//
// With a data folder, a hold is a lock on one byte of the folder's registry.zolhold, at
// a place the path gives (its folded names hashed to 62 bits), taken through the
// session's own open of the file: the system lets the lock go when the session ends,
// however it ends, so a session that finds a path held knows that its holder still runs.
// The file holds no bytes and is never read.  Without a data folder the registry is the
// session's alone: a hold is only noted.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/registry.h"
#include "simhost/core/sim.h"

namespace sim {

inline constexpr char kRegistryHoldFile[] = "registry.zolhold";

class RegistryHolds : public Area {
 public:
  explicit RegistryHolds(Sim& sim) : sim_(sim) {}
  ~RegistryHolds() override;
  RegistryHolds(const RegistryHolds&) = delete;
  RegistryHolds& operator=(const RegistryHolds&) = delete;

  // 0 and the hold's number; StatusRegistryBusy when another session held the path past
  // the busy time, or this one holds it; StatusFailed when the hold file cannot be used
  // (named as a data problem).
  Status Hold(RegistryKey root, std::string_view path, uint32_t* hold);
  Status Release(uint32_t hold);
  void Account(std::vector<std::string>& problems) const override;

 private:
  // The session's open of the hold file; -1, with the problem reported, when it cannot be
  // had.
  int File();

  Sim& sim_;
  int fd_ = -1;
  bool fileRefused_ = false;
  struct Held {
    std::string label;  // the path as a person reads it
    std::string folded;
    off_t at = 0;
  };
  std::map<uint32_t, Held> held_;
  uint32_t next_ = 1;
};

void BindRegistryHoldServices(Sim& sim);

}  // namespace sim
