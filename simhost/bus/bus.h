// The host's event bus: listeners with interests, posts copied to every listener of the
// session whose interests pass them, delivered one at a time in the order of posting.
#pragma once
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "host/nodes.h"
#include "simhost/core/held_records.h"
#include "simhost/core/retired.h"
#include "simhost/core/sim.h"

namespace sim {

struct BusPost {
  uint32_t serial = 0;
  InterestRecord header{};
  std::vector<uint8_t> data;
};

struct SimListener : HeldAtOwnAddress {
  HostOwner* owner = nullptr;
  void* session = nullptr;
  void* user = nullptr;
  std::vector<InterestRecord> interests;
  std::deque<BusPost> pending;
  size_t announced = 0;  // of the pending posts, how many the frame's loop was told of
  BusPost current;  // the one HostEventNext handed out last; its bytes stay until the next
  bool live = true;
};

class Bus : public Area {
 public:
  explicit Bus(Sim& sim) : sim_(sim) {}

  Status Subscribe(HostOwner* owner, void* session, HostListener** out, void* user);
  Status Interests(HostListener* listener, InterestRecord* const* interests, int32_t count);
  Status Next(HostListener* listener, BusEvent* event, const InterestRecord** header, int64_t* a, int64_t* b);
  // Copies the post to every listener whose interests pass it (only to the one whose user
  // data is `onlyFor`, when given); answers how many took it.
  int Post(const InterestRecord& header, const void* data, int64_t length, const void* onlyFor = nullptr);
  Status Unsubscribe(HostListener* listener);
  // Whether a live listener of the owner holds posts not announced yet; marks them.
  bool Announce(const HostOwner* owner);
  // The same for one listener (a frame's event queue).
  bool AnnounceTo(HostListener* listener);

  SimListener* Find(HostListener* listener);
  int Live() const;
  void Account(std::vector<std::string>& problems) const override;

 private:
  Sim& sim_;
  std::deque<std::unique_ptr<SimListener>> listeners_;  // live, oldest first
  // Unsubscribed ones stay a while, so that a late use is still told from a new listener;
  // their addresses are never another's (simhost/core/held_records.h).
  Retired<SimListener> gone_{64, {}};
  uint32_t serial_ = 0;
  // The last post's transcript line, and what it was made of.
  struct PostKey {
    uint32_t words[3] = {};
    int64_t length = -1;
    int taken = -1;
    bool operator==(const PostKey&) const = default;
  };
  PostKey lastKey_;
  std::string lastLine_;
};

// Refuses what no post may be: a negative length, or data without bytes behind it.
inline constexpr int64_t kMaxPostBytes = 1 << 20;
inline constexpr Status StatusBusEmpty = 1;

void BindBusServices(Sim& sim);

}  // namespace sim
