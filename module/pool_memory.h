// Blocks of a host memory pool, taken and given back through the pool's own entries.
#pragma once
#include <cstdint>

#include "module/host_calls.h"

namespace zolzu2 {

inline void* AllocatorAlloc(MemoryPool* pool, int64_t size, uint32_t flags) { return pool->allocate(pool, size, flags); }

inline Status AllocatorFree(MemoryPool* pool, void* block, int64_t size, uint32_t flags) {
  pool->free(pool, block, size, flags);
  return 0;
}

// Gives a block back without naming its size, as most callers do.
inline void PoolFree(MemoryPool* pool, void* block) { AllocatorFree(pool, block, 0, PoolFlagsFree); }

// A zero-filled record of the pool, and its return.
inline void* AllocatorAllocDefault(MemoryPool* pool, int64_t size) { return AllocatorAlloc(pool, size, PoolFlagsRecord); }
inline Status AllocatorFreeDefault(MemoryPool* pool, void* block) { return AllocatorFree(pool, block, 0, PoolFlagsFree); }

inline MemoryPool* SessionPool() { return Session()->owner.pool; }

}  // namespace zolzu2
