#include "simhost/commands/commands.h"

#include "host/explorer.h"
#include "host/image.h"
#include "simhost/core/window_loops.h"

namespace sim {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace

void Commands::Submit(std::string_view text) {
  stream_.append(text);
  Cut(false);
}

// One pass over the stream however many commands it holds: the text is dropped once, at
// the end, and a scan resumes where the last one stopped.
void Commands::Cut(bool all) {
  size_t start = 0;
  for (;;) {
    if (scanned_ == start) {
      // Blanks and ';' alone make no command: a run of them is passed over in one sweep,
      // not piece by piece.
      const char* const text = stream_.data();
      const size_t size = stream_.size();
      for (size_t p = scanned_; p < size && (text[p] == ';' || IsBlank(text[p])); ++p)
        if (text[p] == ';') start = p + 1;
      scanned_ = start;
    }
    size_t resume = 0;
    const size_t found = CommandEnd(std::string_view(stream_).substr(scanned_), &resume);
    const size_t end = found == std::string::npos ? std::string::npos : scanned_ + found;
    if (end == std::string::npos && !all) {
      scanned_ += resume;
      break;
    }
    std::string_view piece = Trim(std::string_view(stream_).substr(start, end == std::string::npos ? end : end - start));
    if (!piece.empty()) {
      Command c{std::string(piece), Tokenize(piece), 0};
      c.number = CommandNumber(c.tokens);
      queue_.push_back(std::move(c));
    }
    if (end == std::string::npos) {
      stream_.clear();
      scanned_ = 0;
      return;
    }
    start = scanned_ = end + 1;
  }
  stream_.erase(0, start);
  scanned_ -= start;
}

void Commands::Run() {
  Cut(true);
  if (windowWaits_ && windowWaits_()) return;
  while (TakeNext()) RunHostWord();
}

std::string Commands::RunNow(std::string_view text) {
  Cut(true);
  const size_t before = queue_.size();
  Submit(text);
  Cut(true);
  std::deque<Command> mine(std::make_move_iterator(queue_.begin() + static_cast<long>(before)),
                           std::make_move_iterator(queue_.end()));
  queue_.resize(before);
  for (const Command& c : mine)
    if (!IsHostWord(c.number))
      return Quoted(c.text) + " is no command of the host's; a window's word goes to the window as command " +
             Quoted(c.text);
  for (Command& c : mine) {
    sim_.Record("command", c.text + " (" + std::to_string(c.number) + ")");
    MakeCurrent(std::move(c));
    RunHostWord();
  }
  return {};
}

// The host's own words that open an Explorer: EXPROOT with the words after it current,
// EXPLORER with itself current (it is also the option that asks for the Explorer root);
// EXPLORER NEW, as the selectors' Browse... asks, is a new Explorer: the word NEW is the
// host's, never an option of the window.  Words that open a window of the host's own run
// what the area of that window gave.  The other words of the host's are recorded as run
// (TakeNext records them).
void Commands::RunHostWord() {
  if (auto window = hostWindows_.find(current_.number); window != hostWindows_.end()) {
    window->second();
    return;
  }
  const bool exproot = current_.number == HostWordExproot;
  if (!exproot && current_.number != HostWordExplorer) return;
  auto* open = sim_.ModuleRoutine<routine::ExplorerRunWindow>();
  if (!open) return;
  if (exproot) Point(1);
  std::vector<Token>& tokens = current_.tokens;
  if (!exproot && tokens.size() == 3 && tokens[1].kind == TokenName && SameIgnoringCase(tokens[1].text, "NEW")) {
    tokens.erase(tokens.begin() + 1);
    Point(0);
  }
  // Modeless: the window's loop takes turns with the others the host opened.
  sim_.area<WindowLoops>().Begin([open] { open(nullptr, nullptr, nullptr, nullptr); });
}

bool Commands::TakeNext(std::string_view window) {
  // Control is back with the host: whatever was submitted is complete.
  Cut(true);
  if (queue_.empty()) {
    MakeCurrent(Command{});
    return false;
  }
  Command c = std::move(queue_.front());
  queue_.pop_front();
  sim_.Record("command", c.number          ? c.text + " (" + std::to_string(c.number) + ")"
                        : window.empty() ? c.text + " (unknown to the host)"
                                         : c.text + " (to " + Quoted(std::string(window)) + ")");
  MakeCurrent(std::move(c));
  return true;
}

bool Commands::TakeNextForWindow(std::string_view window) {
  while (TakeNext(window)) {
    if (!IsHostWord(current_.number)) {
      if (current_.number == 0) handedTo_ = window;
      return true;
    }
    RunHostWord();
  }
  return false;
}

std::string Commands::LeftUntaken(std::string_view window) {
  if (handedTo_.empty() || handedTo_ != window || token_ != 0 || current_.number != 0) return {};
  handedTo_.clear();
  return current_.text;
}

void Commands::MakeClosing() {
  sim_.Record("command", "host close (" + std::to_string(CommandHostClose) + ")");
  Command c{"", {Token{TokenEndOfCommand, ";"}}, CommandHostClose};
  MakeCurrent(std::move(c));
}

void Commands::MakeCurrent(Command command) {
  handedTo_.clear();
  current_ = std::move(command);
  Point(0);
}

// Points the record at token `index`; past the last token the command has ended.
void Commands::Point(size_t index) {
  token_ = index;
  record_.number = current_.number;
  if (index < current_.tokens.size()) {
    const Token& t = current_.tokens[index];
    record_.kind = t.kind;
    record_.length = static_cast<int32_t>(t.text.size());
    record_.text = t.text.c_str();
  } else {
    record_.kind = TokenEndOfInput;
    record_.length = 0;
    record_.text = "";
  }
}

CommandRecord* Commands::NextToken() {
  handedTo_.clear();
  if (token_ < current_.tokens.size()) Point(token_ + 1);
  return &record_;
}

void Commands::UpperCaseWord() {
  handedTo_.clear();
  if (token_ >= current_.tokens.size() || current_.tokens[token_].kind != TokenName) return;
  current_.tokens[token_].text = Upper(current_.tokens[token_].text);
  Point(token_);
}

void Commands::EndCommand() {
  handedTo_.clear();
  Point(current_.tokens.size());
}

std::vector<std::string> Commands::TakeQueued() {
  Cut(true);
  std::vector<std::string> out;
  for (auto& c : queue_) out.push_back(c.text);
  queue_.clear();
  return out;
}

void Commands::Account(std::vector<std::string>& problems) const {
  for (auto& c : queue_) problems.push_back("command never run: " + c.text);
  if (!Trim(stream_).empty()) problems.push_back("command text never run: " + stream_);
}

}  // namespace sim
