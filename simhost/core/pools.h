// Memory pools of the simulated host, with accounting and fault injection.
#pragma once
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <unordered_map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "host/records.h"
#include "simhost/core/faces.h"

namespace sim {

class Sim;

// What the host keeps about a pool; the module holds its face, the entry points.
struct SimPool {
  MemoryPool* face = nullptr;
  std::string label;
  const void* owner = nullptr;  // whose pool it is (a session, a window, a HostOwner)
  bool created = false;         // made by HostPoolCreate: must be destroyed
  bool destroyed = false;
  std::unordered_map<void*, int64_t> blocks;
  int64_t failAfter = -1;  // allocations left before they start failing; -1 never
};

class Pools {
 public:
  explicit Pools(Sim& sim);
  ~Pools();

  SimPool* Create(std::string label, const void* owner, bool mustDestroy);
  // Gives back every block of the pool and the callback handles its owner held.  A
  // destroyed pool that its owner made stays known until kGoneKept more have gone; a
  // window's goes with its window (Forget).  Its face stays, refusing every call.
  void Destroy(SimPool* pool);
  void Forget(SimPool* pool);
  // The entry points of no pool: what a pool's face long gone reads as.
  static MemoryPool* DeadFace();
  static constexpr size_t kGoneKept = 64;
  void* Allocate(SimPool* pool, int64_t size, uint32_t flags);
  int32_t Free(SimPool* pool, void* block);
  void* Reallocate(SimPool* pool, void* block, int64_t size);
  SimPool* Find(const MemoryPool* pool);
  // The pool's next n allocations succeed, later ones fail.
  void FailAfter(MemoryPool* pool, int64_t n);

  // Scratch memory of HostAllocate / HostFree.
  SimPool* Scratch() { return scratch_; }

  // The session's and the host owner's pools must be empty too, but for the blocks the
  // host keeps for the session by design.
  void Account(std::vector<std::string>& problems, std::span<const void* const> kept) const;
  int64_t LiveBlocks(const MemoryPool* pool) const;
  // The bytes of a live block of any pool; empty when no pool holds it.
  std::span<const std::byte> BlockBytes(const void* block) const;
  // The lowest address of a live block and the end of the highest; {0, 0} for none.
  std::pair<uintptr_t, uintptr_t> Span() const;

 private:
  Sim& sim_;
  Faces<MemoryPool> faces_;
  std::vector<std::unique_ptr<SimPool>> pools_;
  std::deque<SimPool*> gone_;  // destroyed pools their owners made, oldest first
  std::unordered_map<const MemoryPool*, SimPool*> index_;  // by face
  SimPool* scratch_ = nullptr;
};

}  // namespace sim
