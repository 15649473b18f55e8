// Modeless windows: each Explorer window the host opens runs its loop in an execution
// context of its own, so that a step aimed at any open window is taken by that window,
// whatever opened it, and a window can close while one it opened stays open.
//
// Only one context runs at a time and the host decides every switch, so a run stays as
// deterministic as with one stack: a loop hands over only where it waits for a step, to
// the loop of the window the next step is aimed at, or when it ends.  The switches all go
// through the host's own context, which runs the loops begun from it until every one has
// ended.
#pragma once
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

#include "simhost/core/sim.h"

namespace sim {

struct SimFrame;

class WindowLoops : public Area {
  struct Loop;

 public:
  explicit WindowLoops(Sim& sim);
  ~WindowLoops() override;

  // Runs `loop` in a context of its own.  From the host's context: runs it, and every loop
  // begun meanwhile, until all have ended.  From a loop: the new loop runs at once, and the
  // caller goes on when a step is aimed at its window again or the new loop ends.  Nothing
  // begins in a stopped session.  `loop` must not throw: it runs the module's code.
  void Begin(std::function<void()> loop);

  // Marks `frame` as waiting in the running context while it lives.
  class Waiting {
   public:
    Waiting(WindowLoops& loops, SimFrame& frame);
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;

   private:
    std::vector<SimFrame*>& waiting_;  // of the stack it waits on
  };

  // Whether `frame` waits, innermost, in a loop other than the running one: that loop can
  // take a step aimed at it.
  bool CanTake(const SimFrame& frame) const;
  // Hands over to the loop where `frame` waits (CanTake); comes back when a step is aimed at
  // the running loop's window again, or when the session stopped.
  void HandTo(const SimFrame& frame);
  // Whether the innermost wait of some stack, the running one's and the host's own
  // included, is `frame`'s: its loop is in no command, so what it shows may change under it.
  bool AtRest(const SimFrame& frame) const;
  // Whether some loop waits, on any stack.
  bool Waits() const;

 private:
  friend class Waiting;
  static void Entry(unsigned high, unsigned low);
  void Run(Loop& loop);
  void Schedule(Loop* first);
  void Yield(Loop& from);
  void Resume(Loop& loop);
  Loop* Newest() const;

  Sim& sim_;
  std::vector<std::unique_ptr<Loop>> loops_;  // not ended, in the order begun
  Loop* running_ = nullptr;                   // null: the host's own context
  std::vector<SimFrame*> hostWaiting_;        // the frames whose waits are on the host's stack
  Loop* next_ = nullptr;                      // whom the running loop hands over to
  struct HostContext;
  std::unique_ptr<HostContext> host_;
};

}  // namespace sim
