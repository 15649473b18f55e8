#include "simhost/core/window_loops.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include "simhost/core/sanitizers.h"
#if ZOL_ADDRESS_SANITIZER
#include <sanitizer/common_interface_defs.h>
#endif

namespace sim {

namespace {

// A window's loop runs the module's window code and the dialogs it opens on this stack;
// pages are only taken as they are touched.
constexpr size_t kStackSize = size_t{8} << 20;

// The address sanitizer is told of every switch, so that it follows the stacks.
void StartSwitch([[maybe_unused]] void** save, [[maybe_unused]] const void* bottom, [[maybe_unused]] size_t size) {
#if ZOL_ADDRESS_SANITIZER
  __sanitizer_start_switch_fiber(save, bottom, size);
#endif
}

void FinishSwitch([[maybe_unused]] void* save, [[maybe_unused]] const void** bottom, [[maybe_unused]] size_t* size) {
#if ZOL_ADDRESS_SANITIZER
  __sanitizer_finish_switch_fiber(save, bottom, size);
#endif
}

}  // namespace

struct WindowLoops::Loop {
  ucontext_t context{};
  void* mapping = nullptr;  // the stack with a guard page below it
  size_t mapped = 0;
  std::function<void()> body;
  std::vector<SimFrame*> waiting;  // the frames whose waits are on this stack, innermost last
  bool started = false;
  bool ended = false;
  void* fakeStack = nullptr;

  char* Stack() const { return static_cast<char*>(mapping) + Page(); }
  size_t StackSize() const { return mapped - Page(); }
  static size_t Page() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
  ~Loop() {
    if (mapping) munmap(mapping, mapped);
  }
};

struct WindowLoops::HostContext {
  ucontext_t context{};
  const void* bottom = nullptr;
  size_t size = 0;
  void* fakeStack = nullptr;
};

WindowLoops::WindowLoops(Sim& sim) : sim_(sim), host_(std::make_unique<HostContext>()) {}

WindowLoops::~WindowLoops() = default;

void WindowLoops::Entry(unsigned high, unsigned low) {
  auto* self = reinterpret_cast<WindowLoops*>((static_cast<uintptr_t>(high) << 32) | low);
  self->Run(*self->running_);
}

void WindowLoops::Run(Loop& loop) {
  FinishSwitch(nullptr, &host_->bottom, &host_->size);
  loop.body();
  loop.ended = true;
  // Back to the host for good: this stack is given back there.
  StartSwitch(nullptr, host_->bottom, host_->size);
  swapcontext(&loop.context, &host_->context);
  std::abort();  // an ended loop is never resumed
}

void WindowLoops::Begin(std::function<void()> body) {
  if (sim_.Stopped()) return;
  auto loop = std::make_unique<Loop>();
  loop->mapped = kStackSize + Loop::Page();
  loop->mapping = mmap(nullptr, loop->mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE | MAP_STACK,
                       -1, 0);
  if (loop->mapping == MAP_FAILED) {
    // No stack to be had: the window runs where it was opened, as a modal one would.
    loop->mapping = nullptr;
    body();
    return;
  }
  mprotect(loop->mapping, Loop::Page(), PROT_NONE);
  loop->body = std::move(body);
  getcontext(&loop->context);
  loop->context.uc_stack.ss_sp = loop->Stack();
  loop->context.uc_stack.ss_size = loop->StackSize();
  loop->context.uc_link = nullptr;
  const auto self = reinterpret_cast<uintptr_t>(this);
  makecontext(&loop->context, reinterpret_cast<void (*)()>(&Entry), 2, static_cast<unsigned>(self >> 32),
              static_cast<unsigned>(self & 0xffffffffu));
  Loop* begun = loop.get();
  loops_.push_back(std::move(loop));
  if (running_) {
    next_ = begun;
    Yield(*running_);
    return;
  }
  Schedule(begun);
}

void WindowLoops::Resume(Loop& loop) {
  running_ = &loop;
  loop.started = true;
  StartSwitch(&host_->fakeStack, loop.Stack(), loop.StackSize());
  swapcontext(&host_->context, &loop.context);
  FinishSwitch(host_->fakeStack, nullptr, nullptr);
  running_ = nullptr;
}

void WindowLoops::Yield(Loop& from) {
  StartSwitch(&from.fakeStack, host_->bottom, host_->size);
  swapcontext(&from.context, &host_->context);
  FinishSwitch(from.fakeStack, nullptr, nullptr);
}

WindowLoops::Loop* WindowLoops::Newest() const {
  for (auto it = loops_.rbegin(); it != loops_.rend(); ++it)
    if (!(*it)->ended) return it->get();
  return nullptr;
}

// Runs loops until none is left: the one a loop hands over to, else the newest (as the
// innermost of nested loops would go on).  Once the session is stopped, a loop not yet
// begun never runs, and the others go on only to meet their failed waits.
void WindowLoops::Schedule(Loop* first) {
  for (Loop* run = first; run != nullptr;) {
    if (sim_.Stopped() && !run->started) run->ended = true;
    else Resume(*run);
    if (run->ended)
      loops_.erase(std::find_if(loops_.begin(), loops_.end(), [run](const auto& l) { return l.get() == run; }));
    run = next_ && !next_->ended ? next_ : Newest();
    next_ = nullptr;
  }
}

WindowLoops::Waiting::Waiting(WindowLoops& loops, SimFrame& frame)
    : waiting_(loops.running_ ? loops.running_->waiting : loops.hostWaiting_) {
  waiting_.push_back(&frame);
}

WindowLoops::Waiting::~Waiting() { waiting_.pop_back(); }

bool WindowLoops::Waits() const {
  if (!hostWaiting_.empty()) return true;
  for (const auto& l : loops_)
    if (!l->ended && !l->waiting.empty()) return true;
  return false;
}

bool WindowLoops::AtRest(const SimFrame& frame) const {
  if (!hostWaiting_.empty() && hostWaiting_.back() == &frame) return true;
  for (const auto& l : loops_)
    if (!l->ended && !l->waiting.empty() && l->waiting.back() == &frame) return true;
  return false;
}

bool WindowLoops::CanTake(const SimFrame& frame) const {
  if (!running_) return false;
  for (const auto& l : loops_)
    if (l.get() != running_ && !l->ended && !l->waiting.empty() && l->waiting.back() == &frame) return true;
  return false;
}

void WindowLoops::HandTo(const SimFrame& frame) {
  for (const auto& l : loops_)
    if (l.get() != running_ && !l->ended && !l->waiting.empty() && l->waiting.back() == &frame) next_ = l.get();
  if (running_ && next_) Yield(*running_);
}

}  // namespace sim
