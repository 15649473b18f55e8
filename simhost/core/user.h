// The person at the host's screen, as the windows and controls ask for them: what they
// do next in a frame whose loop waits, the button they press in a message box, the item
// they pick from a pop-up menu.  The script is the user of a test or a run; it sits above
// the windows, controls and commands it drives, and they reach it only through this.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct SimFrame;

// An answer as the user gave it: numbers, words, or none.
struct Reply {
  std::vector<int64_t> numbers;
  std::vector<std::string> texts;
  bool none = false;
  std::string origin;  // where it was written, for a fault about it
};

class User {
 public:
  virtual ~User() = default;
  // Does the user's next thing in the frame and answers the frame event it makes; none
  // when the user has nothing more for this frame.
  virtual std::optional<int32_t> Act(SimFrame& frame) = 0;
  // The button pressed in the message box with that title; none when unanswered.
  virtual std::optional<Reply> Answer(const std::string& boxTitle) = 0;
  // The item picked from a pop-up menu of a control of the frame; none when unanswered.
  virtual std::optional<Reply> Pick(const SimFrame& frame) = 0;
  // The path chosen in the host's Open dialog (its title given); none when unanswered.
  virtual std::optional<Reply> Choose(const std::string& dialog) { return std::nullopt; }
  // The line (numbered from 1) chosen in the host's list chooser of that title; none
  // when unanswered.
  virtual std::optional<Reply> ChooseFromList(const std::string& title) { return std::nullopt; }
  // What the user answers when an object of that name (a button's label, a page's
  // module) asks whether it may go on, when their next step is that answer; none
  // otherwise, which lets it go on.
  virtual std::optional<Reply> ObjectAnswer(const std::string& asker) { return std::nullopt; }
};

}  // namespace sim
