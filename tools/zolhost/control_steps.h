// Runner steps that drive a control as its owner does, in a plain frame of the runner's
// own (no loop waits in it):
//   frame "Title" [ROWS COLUMNS]   opens a shown frame with its client window; the
//                                  controls of later steps go into the newest one
//   control CLASS [CODE=VALUE]..   creates a control of the class with those attributes;
//                                  the n-th made is control#n
//   set control#N CODE=VALUE..     its SetAttributes
//   get control#N CODE..           its GetAttributes: each answer, by the type it came in
//   destroy control#N              its Destroy
// set, get and destroy also take a control that a call kept under a name (&nl: nl).
// A VALUE is an integer (decimal or 0x hex), a "text", or a list of texts {"a" "b"}
// (-{...} gives the list a negative count).  Each step prints the control's status and
// every entry's own status that is not 0; a notification the control gives its owner
// shows in the transcript.  A user step aimed at one of these frames by its title
// ("Title": press "Browse...") acts at once, as the user would on a frame that is shown.
#pragma once
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "host/records.h"
#include "simhost/core/sim.h"
#include "simhost/script/script.h"
#include "tools/zolhost/arguments.h"

namespace sim {
struct SimFrame;
}

namespace zolhost {

class ControlSteps {
 public:
  explicit ControlSteps(sim::Sim& host) : host_(host) {}
  ~ControlSteps() { CloseFrames(); }
  ControlSteps(const ControlSteps&) = delete;
  ControlSteps& operator=(const ControlSteps&) = delete;

  static bool Takes(const std::string& verb);
  // Runs the step; an empty answer, or why the line is not right.
  std::string Run(const std::vector<Word>& words);
  // Takes down the frames the steps opened, with the controls left in them, and the owner
  // callback the controls were given.
  void CloseFrames();
  // The runner's own frame that a user step is for: the one it names, or, for a step that
  // names none, the frame opened last when it is the runner's.  Null for any other step:
  // it waits for a window of the module.
  sim::SimFrame* FrameFor(const sim::Step& step) const;
  // A control a call made and kept under that name, which set, get and destroy then take.
  void Name(const std::string& name, ControlHandle* control) { named_[name] = control; }
  // The newest live frame of the steps with that title, or null.
  sim::SimFrame* Frame(const std::string& title) const;

 private:
  std::string OpenFrame(const std::vector<Word>& words);
  std::string Create(const std::vector<Word>& words);
  std::string SetOrGet(const std::vector<Word>& words, bool set);
  std::string Destroy(const std::vector<Word>& words);
  // The control a word names (control#N) that is still there; null, with why, otherwise.
  ControlHandle* Named(const Word& word, std::string* why);
  void PrintStatuses(const std::string& what, Status s, const std::vector<ControlAttribute>& list) const;

  sim::Sim& host_;
  std::vector<sim::SimFrame*> frames_;
  std::vector<ControlHandle*> controls_;  // by number; null once destroyed
  std::map<std::string, ControlHandle*> named_;  // kept by calls, by name
  CallbackHandle owner_ = nullptr;
  // What the attributes point to, kept for the session: a control may keep the pointers.
  std::deque<std::unique_ptr<char[]>> kept_;
  const Keep keep_ = [this](size_t size) -> void* {
    return kept_.emplace_back(std::make_unique<char[]>(size > 0 ? size : 1)).get();
  };
};

}  // namespace zolhost
