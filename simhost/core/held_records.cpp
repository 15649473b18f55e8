#include "simhost/core/held_records.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <new>

#include "simhost/core/sanitizers.h"

namespace sim {

namespace {

// Records one after another, never at an address used before.  A page goes back to the
// system once every record on it went and no new one can come to it.
class HeldSpace {
 public:
  HeldSpace() : pageSize_(static_cast<size_t>(::sysconf(_SC_PAGESIZE))) {
    void* base = ::mmap(nullptr, kReserved, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    void* counts = ::mmap(nullptr, kReserved / pageSize_ * sizeof(uint32_t), PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED || counts == MAP_FAILED) throw std::bad_alloc();
    base_ = static_cast<char*>(base);
    counts_ = static_cast<uint32_t*>(counts);
  }

  void* Take(size_t bytes) {
    const size_t size = (std::max<size_t>(bytes, 1) + kAlign - 1) / kAlign * kAlign;
    if (size > kReserved - next_) throw std::bad_alloc();
    while (next_ + size > readable_) {
      const size_t grow = std::min(kGrow, kReserved - readable_);
      if (::mprotect(base_ + readable_, grow, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
      readable_ += grow;
    }
    char* record = base_ + next_;
    next_ += size;
    for (size_t page = PageOf(record), last = PageOf(record + size - 1); page <= last; ++page) ++counts_[page];
    return record;
  }

  void Give(void* record, size_t bytes) {
    auto* at = static_cast<char*>(record);
    const size_t size = (std::max<size_t>(bytes, 1) + kAlign - 1) / kAlign * kAlign;
    for (size_t page = PageOf(at), last = PageOf(at + size - 1); page <= last; ++page)
      if (--counts_[page] == 0 && (page + 1) * pageSize_ <= next_)
        ::madvise(base_ + page * pageSize_, pageSize_, MADV_DONTNEED);
  }

 private:
  static constexpr size_t kReserved = size_t{1} << 32;  // as a kind of faces has (faces.cpp)
  static constexpr size_t kGrow = size_t{64} << 10;
  static constexpr size_t kAlign = __STDCPP_DEFAULT_NEW_ALIGNMENT__;
  size_t PageOf(const char* at) const { return static_cast<size_t>(at - base_) / pageSize_; }

  size_t pageSize_;
  char* base_ = nullptr;
  uint32_t* counts_ = nullptr;  // per page: the records that lie on it
  size_t next_ = 0, readable_ = 0;
};

// Made at first use and kept for the process: a record may go after every static object.
HeldSpace& Space() {
  static HeldSpace* space = new HeldSpace;
  return *space;
}

}  // namespace

void* HeldAtOwnAddress::operator new(std::size_t bytes) {
  if (ZOL_ADDRESS_SANITIZER) return ::operator new(bytes);
  return Space().Take(bytes);
}

void HeldAtOwnAddress::operator delete(void* record, std::size_t bytes) noexcept {
  if (record == nullptr) return;
  if (ZOL_ADDRESS_SANITIZER) return ::operator delete(record);
  Space().Give(record, bytes);
}

}  // namespace sim
