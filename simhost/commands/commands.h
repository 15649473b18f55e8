// The host's command processor: a stream of submitted text cut into commands, handed one
// at a time to the window whose loop waits, and walked token by token by the module.
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "host/records.h"
#include "simhost/commands/tokenizer.h"
#include "simhost/core/sim.h"

namespace sim {

class Commands : public Area {
 public:
  explicit Commands(Sim& sim) : sim_(sim) {}

  // Appends submitted text; every command it completes joins the queue.
  void Submit(std::string_view text);
  // The text after the last ';' becomes a command too.  With no window open the host runs
  // the queue itself: it records each command, opens an Explorer for EXPROOT and
  // EXPLORER, and drops the others.  While a window waits, its loop takes the queue.
  void Run();
  // While a window waits: the host's own words of the text run now, one after the other
  // (a window one opens runs beside those open).  A text holding a word the host does not
  // take runs nothing: the answer says why, naming the word; empty when all ran.
  std::string RunNow(std::string_view text);
  // Whether a window is open whose loop takes the queue (the windows above say so).
  void SetWindowWaits(std::function<bool()> waits) { windowWaits_ = std::move(waits); }
  // What runs one of the host's words that opens a window of the host's own (the areas
  // above say so).
  void SetHostWindow(int32_t word, std::function<void()> open) { hostWindows_[word] = std::move(open); }
  // Makes the next queued command current (finishing the one before); false when none.
  // The transcript says where a word the host has no number for goes: to the window
  // named, or, with none, nowhere (no one knows it).
  bool TakeNext(std::string_view window = {});
  // Makes the next queued command that is not the host's own word current, running the
  // host's words on the way (a waiting window's loop takes commands this way).
  bool TakeNextForWindow(std::string_view window);
  // A word handed to a window whose loop waits again without having read past it, upper-
  // cased it or ended it: the window took no such word.  Answers the word once, when
  // `window` is the one it went to; empty otherwise.
  std::string LeftUntaken(std::string_view window);
  // Makes the host's own closing command (CommandHostClose) current.
  void MakeClosing();

  CommandRecord* Current() { return &record_; }
  // Upper-cases the current token when it is a name, as the windows that take command
  // words read them.
  void UpperCaseWord();
  CommandRecord* NextToken();
  // Whether a blank stands before the current token, as the host's own words read it.
  bool TokenSpaced() const { return token_ < current_.tokens.size() && current_.tokens[token_].spaced; }
  void EndCommand();

  // What is queued, taken out of the queue (tests and the runner drain it this way).
  std::vector<std::string> TakeQueued();
  bool Pending() const { return !queue_.empty(); }

  void Account(std::vector<std::string>& problems) const override;

 private:
  struct Command {
    std::string text;
    std::vector<Token> tokens;
    int32_t number = 0;
  };
  void Cut(bool all);
  void RunHostWord();
  void MakeCurrent(Command command);
  void Point(size_t index);

  Sim& sim_;
  std::string stream_;  // submitted text not yet cut into commands
  size_t scanned_ = 0;  // how far it is known to hold no command's end
  std::deque<Command> queue_;
  Command current_;
  size_t token_ = 0;
  CommandRecord record_{0, TokenEndOfInput, 0, 0, ""};
  std::function<bool()> windowWaits_;
  std::map<int32_t, std::function<void()>> hostWindows_;
  std::string handedTo_;  // the window the current word went to, until it reads it
};

}  // namespace sim
