#include "simhost/core/faces.h"

#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include <valgrind/valgrind.h>

#include "simhost/core/sanitizers.h"
#if ZOL_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

namespace sim {

namespace {

// Address space, not memory: only the pages made readable cost anything.  Four gigabytes
// hold some five million frames or a hundred million callback records; tools that run the
// host under watch (valgrind) allow a process some tens of gigabytes in all.
constexpr size_t kReserved = size_t{1} << 32;
// Made readable this many pages at a time.
constexpr size_t kGrowPages = 16;

void* Reserve(size_t bytes, int protection) {
  void* at = ::mmap(nullptr, bytes, protection, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (at == MAP_FAILED) throw std::bad_alloc();
  return at;
}

void Poison([[maybe_unused]] const void* at, [[maybe_unused]] size_t bytes) {
#if ZOL_ADDRESS_SANITIZER
  ASAN_POISON_MEMORY_REGION(at, bytes);
#endif
}

void Unpoison([[maybe_unused]] const void* at, [[maybe_unused]] size_t bytes) {
#if ZOL_ADDRESS_SANITIZER
  ASAN_UNPOISON_MEMORY_REGION(at, bytes);
#endif
}

// No page is given back under the address sanitizer, which must see every block, nor under
// valgrind, which goes on from a fault with registers as they stood before the access.
bool GivesPagesBack() {
  static const bool gives = !ZOL_ADDRESS_SANITIZER && !RUNNING_ON_VALGRIND;
  return gives;
}

// The spaces the fault handler looks in, and what it found before it: one host exists at a
// time, with a handful of spaces.
constexpr int kSpaces = 32;
FaceSpace* g_spaces[kSpaces] = {};
struct sigaction g_before {};
bool g_installed = false;

void OnFault(int number, siginfo_t* info, void* context) {
  // Only the system's report of an access is one: a signal another process sent (a code of
  // 0 or less) names no address.
  const bool access = info->si_code > 0;
  if (access) {
    const auto at = reinterpret_cast<uintptr_t>(info->si_addr);
    for (FaceSpace* space : g_spaces)
      if (space && space->Revive(at)) return;
  }
  // Not a face given back: as the process would have taken it without this handler.
  if ((g_before.sa_flags & SA_SIGINFO) && g_before.sa_sigaction) {
    g_before.sa_sigaction(number, info, context);
  } else if (g_before.sa_handler != SIG_DFL && g_before.sa_handler != SIG_IGN) {
    g_before.sa_handler(number);
  } else if (access) {
    // The access faults again, and the default action ends the process there (an ignored
    // fault ends it all the same).
    ::signal(SIGSEGV, SIG_DFL);
  } else if (g_before.sa_handler == SIG_DFL) {
    ::signal(SIGSEGV, SIG_DFL);
    ::raise(SIGSEGV);
  }
}

void InstallHandler() {
  if (g_installed) return;
  struct sigaction action {};
  action.sa_sigaction = &OnFault;
  action.sa_flags = SA_SIGINFO | SA_NODEFER;
  sigemptyset(&action.sa_mask);
  if (sigaction(SIGSEGV, &action, &g_before) == 0) g_installed = true;
}

}  // namespace

FaceSpace::FaceSpace(size_t size, size_t align, const void* dead)
    : size_(size),
      stride_((size + align - 1) / align * align),
      pageSize_(static_cast<size_t>(::sysconf(_SC_PAGESIZE))),
      perPage_(pageSize_ / stride_),
      reserved_(kReserved) {
  if (perPage_ == 0) throw std::bad_alloc();
  base_ = static_cast<char*>(Reserve(reserved_, PROT_NONE));
  try {
    counts_ = static_cast<uint16_t*>(Reserve(reserved_ / pageSize_ * sizeof(uint16_t), PROT_READ | PROT_WRITE));
    image_ = std::make_unique<unsigned char[]>(pageSize_);
  } catch (...) {
    ::munmap(base_, reserved_);
    throw;
  }
  for (size_t i = 0; i < perPage_; ++i) std::memcpy(image_.get() + i * stride_, dead, size_);
  for (int i = 0; i < kSpaces && GivesPagesBack(); ++i)
    if (!g_spaces[i]) {
      g_spaces[i] = this;
      registered_ = i;
      break;
    }
}

FaceSpace::~FaceSpace() {
  if (registered_ >= 0) g_spaces[registered_] = nullptr;
  Unpoison(base_, readable_);
  ::munmap(counts_, reserved_ / pageSize_ * sizeof(uint16_t));
  ::munmap(base_, reserved_);
}

void* FaceSpace::Make() {
  const size_t page = made_ / perPage_, slot = made_ % perPage_;
  if (slot == 0) {
    if ((page + 1) * pageSize_ > reserved_) throw std::bad_alloc();
    if ((page + 1) * pageSize_ > readable_) {
      const size_t grow = std::min(kGrowPages * pageSize_, reserved_ - readable_);
      if (::mprotect(base_ + readable_, grow, PROT_READ | PROT_WRITE) != 0) throw std::bad_alloc();
      Poison(base_ + readable_, grow);
      readable_ += grow;
    }
  }
  char* face = Page(page) + slot * stride_;
  Unpoison(face, size_);
  ++counts_[page];
  ++made_;
  return face;
}

void FaceSpace::Bury(const void* face) {
  const size_t page = static_cast<size_t>(static_cast<const char*>(face) - base_) / pageSize_;
  // A page goes once it is full and all its faces are dead: its last face made lives
  // until then, so this is the one place that sees it.
  if (--counts_[page] == 0 && (page + 1) * perPage_ <= made_) Died(page);
}

bool FaceSpace::Number(const void* face, size_t* number) const {
  const auto at = reinterpret_cast<uintptr_t>(face), low = reinterpret_cast<uintptr_t>(base_);
  if (at < low || at - low >= reserved_) return false;
  const size_t page = (at - low) / pageSize_, within = (at - low) % pageSize_;
  if (within % stride_ != 0 || within / stride_ >= perPage_) return false;
  const size_t n = page * perPage_ + within / stride_;
  if (n >= made_) return false;
  *number = n;
  return true;
}

void FaceSpace::Died(size_t page) {
  if (registered_ < 0) return;
  dead_.push_back(page);
  while (dead_.size() > kKeptPages) {
    GiveBack(dead_.front());
    dead_.pop_front();
  }
}

void FaceSpace::GiveBack(size_t page) {
  InstallHandler();
  if (!g_installed) return;
  ::madvise(Page(page), pageSize_, MADV_DONTNEED);
  if (::mprotect(Page(page), pageSize_, PROT_NONE) == 0) counts_[page] = kGivenBack;
}

bool FaceSpace::Revive(uintptr_t at) {
  const auto low = reinterpret_cast<uintptr_t>(base_);
  if (at < low || at - low >= readable_) return false;
  const size_t page = (at - low) / pageSize_;
  if (counts_[page] != kGivenBack || ::mprotect(Page(page), pageSize_, PROT_READ | PROT_WRITE) != 0) return false;
  std::memcpy(Page(page), image_.get(), pageSize_);
  counts_[page] = kRevived;
  return true;
}

}  // namespace sim
