/*
 * Hands out and takes back the memory blocks of the host's pools and keeps account of what is
 * still held. A module holds only a face, whose two entry points look the pool up by the face's
 * address in the current Sim and pass the call on to Allocate or Free. Each pool lists its live
 * blocks with their sizes, and the checks, the reports and the final freeing work from that list.
 * Destroy empties a pool and must come before Forget, which removes its record.
 */
#include "simhost/core/pools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "simhost/core/sim.h"

namespace sim {

namespace {

void* PoolAllocateEntry(MemoryPool* pool, int64_t size, uint32_t flags) {
  Sim& s = Sim::Current();
  SimPool* p = s.pools().Find(pool);
  if (!p) {
    s.Fault("allocation from an unknown or destroyed pool");
    return nullptr;
  }
  return s.pools().Allocate(p, size, flags);
}

int32_t PoolFreeEntry(MemoryPool* pool, void* block, int64_t, uint32_t) {
  Sim& s = Sim::Current();
  SimPool* p = s.pools().Find(pool);
  if (!p) {
    s.Fault("free into an unknown or destroyed pool");
    return StatusFailed;
  }
  return s.pools().Free(p, block);
}

}  // namespace

MemoryPool* Pools::DeadFace() {
  // Live pools get a copy of these same two functions, so what tells one pool from another is the
  // address of its face.
  static MemoryPool dead{&PoolAllocateEntry, &PoolFreeEntry};
  return &dead;
}

// A pool's face long gone calls the entry points every pool has, which find no pool.
Pools::Pools(Sim& sim) : sim_(sim), faces_(*DeadFace()) {}

Pools::~Pools() {
  for (auto& p : pools_)
    for (auto& [block, size] : p->blocks) std::free(block);
}

SimPool* Pools::Create(std::string label, const void* owner, bool mustDestroy) {
  auto p = std::make_unique<SimPool>();
  p->face = &faces_.Make();
  *p->face = *DeadFace();
  p->label = std::move(label);
  p->owner = owner;
  p->created = mustDestroy;
  pools_.push_back(std::move(p));
  SimPool* made = pools_.back().get();
  // Calls come back with the face alone and are resolved here. The record stays put when pools_
  // grows, since the vector holds pointers.
  index_[made->face] = made;
  if (scratch_ == nullptr && made->label == "scratch") scratch_ = made;
  return made;
}

void Pools::Destroy(SimPool* pool) {
  if (!pool || pool->destroyed) return;
  for (auto& [block, size] : pool->blocks) std::free(block);
  pool->blocks.clear();
  pool->destroyed = true;
  if (pool->owner) sim_.FreeCallbacksOf(pool->owner);
  sim_.FreeCallbacksOf(pool->face);
  if (pool->created) {
    gone_.push_back(pool);
    if (gone_.size() > kGoneKept) {
      SimPool* oldest = gone_.front();
      gone_.pop_front();
      Forget(oldest);
    }
  }
}

void Pools::Forget(SimPool* pool) {
  if (!pool || !pool->destroyed) return;
  // gone_ and index_ hold bare pointers, so they let go before pools_ deletes the record; `pool`
  // dangles after the last line.
  std::erase(gone_, pool);
  index_.erase(pool->face);
  // Its face stays where a module may still call its entry points, which refuse.
  faces_.Bury(*pool->face);
  auto it = std::find_if(pools_.begin(), pools_.end(), [pool](const std::unique_ptr<SimPool>& p) { return p.get() == pool; });
  if (it != pools_.end()) pools_.erase(it);
}

void* Pools::Allocate(SimPool* pool, int64_t size, uint32_t flags) {
  if (pool->destroyed) {
    sim_.Fault("allocation from destroyed pool " + pool->label);
    return nullptr;
  }
  // A count of 0 stays 0: after FailAfter(pool, 2) two allocations succeed, and the third and
  // later ones return null with the error pending. Negative sizes and sizes over 2^36 bytes get
  // the same answer and use up none of the count.
  if (pool->failAfter == 0 || size < 0 || size > (int64_t{1} << 36)) {
    sim_.SetErrorPending(true);
    return nullptr;
  }
  if (pool->failAfter > 0) --pool->failAfter;
  // malloc may return null for 0 bytes, which would look like a failure; the list still records
  // size 0.
  size_t n = size == 0 ? 1 : static_cast<size_t>(size);
  void* block = std::malloc(n);
  if (!block) {
    sim_.SetErrorPending(true);
    return nullptr;
  }
  // Pool blocks are zeroed only on request; fill the rest so a missed zero-fill shows.
  std::memset(block, (flags & PoolFlagZeroFill) ? 0 : 0xA5, n);
  pool->blocks[block] = size;
  return block;
}

int32_t Pools::Free(SimPool* pool, void* block) {
  if (block == nullptr) return 0;
  auto it = pool->blocks.find(block);
  if (it == pool->blocks.end()) {
    sim_.Fault("free of a block that pool " + pool->label + " does not hold");
    return StatusFailed;
  }
  std::free(block);
  pool->blocks.erase(it);
  return 0;
}

void* Pools::Reallocate(SimPool* pool, void* block, int64_t size) {
  if (block == nullptr) return Allocate(pool, size, 0);
  auto it = pool->blocks.find(block);
  if (it == pool->blocks.end()) {
    sim_.Fault("reallocation of a block that pool " + pool->label + " does not hold");
    return nullptr;
  }
  int64_t old = it->second;
  // The new block comes first: when that fails, the old one stays valid and listed. The zero fill
  // serves the part past the old size: growing 8 bytes to 24 copies 8 and leaves 16 zero.
  void* grown = Allocate(pool, size, PoolFlagZeroFill);
  if (!grown) return nullptr;
  std::memcpy(grown, block, static_cast<size_t>(old < size ? old : size));
  Free(pool, block);
  return grown;
}

SimPool* Pools::Find(const MemoryPool* pool) {
  auto it = index_.find(pool);
  return it == index_.end() || it->second->destroyed ? nullptr : it->second;
}

void Pools::FailAfter(MemoryPool* pool, int64_t n) {
  if (SimPool* p = Find(pool)) p->failAfter = n;
}

int64_t Pools::LiveBlocks(const MemoryPool* pool) const {
  auto it = index_.find(pool);
  return it == index_.end() ? 0 : static_cast<int64_t>(it->second->blocks.size());
}

std::span<const std::byte> Pools::BlockBytes(const void* block) const {
  for (auto& p : pools_) {
    // Only a block's first address is found, not one inside it.
    auto it = p->blocks.find(const_cast<void*>(block));
    if (it != p->blocks.end()) return {static_cast<const std::byte*>(block), static_cast<size_t>(it->second)};
  }
  return {};
}

std::pair<uintptr_t, uintptr_t> Pools::Span() const {
  uintptr_t low = UINTPTR_MAX, high = 0;
  for (auto& p : pools_)
    for (auto& [block, size] : p->blocks) {
      const auto at = reinterpret_cast<uintptr_t>(block);
      low = std::min(low, at);
      high = std::max(high, at + static_cast<uintptr_t>(size));
    }
  // With no block, low is still UINTPTR_MAX, above high at 0.
  return low <= high ? std::pair{low, high} : std::pair<uintptr_t, uintptr_t>{0, 0};
}

void Pools::Account(std::vector<std::string>& problems, std::span<const void* const> kept) const {
  auto left = [&](const auto& p) {
    size_t n = 0;
    for (auto& [block, size] : p->blocks)
      if (std::find(kept.begin(), kept.end(), block) == kept.end()) ++n;
    return n;
  };
  for (auto& p : pools_) {
    if (p->created && !p->destroyed)
      problems.push_back("pool " + p->label + " was created and never destroyed (" +
                         std::to_string(p->blocks.size()) + " blocks)");
    if (p->label == "session" || p->label == "host")
      if (size_t n = left(p)) problems.push_back(std::to_string(n) + " block(s) of the " + p->label + " pool never freed");
    // Told by pointer, not by label: only the first pool labelled "scratch" is meant.
    if (p.get() == scratch_)
      if (size_t n = left(p)) problems.push_back(std::to_string(n) + " scratch block(s) from HostAllocate never freed");
  }
}

}  // namespace sim
