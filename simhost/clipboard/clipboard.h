// The host's clipboard: one text of lines.  An open starts a new text under the capacity
// and line count the caller gives; each write adds a line; the close makes it the
// clipboard's text.  Every open, line and close is in the transcript.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "simhost/core/sim.h"

namespace sim {

class Clipboard : public Area {
 public:
  explicit Clipboard(Sim& sim) : sim_(sim) {}

  Status Open(const char* target8, int32_t mode, uint32_t* capacity, uint32_t* word, uint32_t* lineCount,
              SessionHandle session);
  Status Write(int32_t kind, int32_t length, const char* text, char* work, SessionHandle session);
  Status Close(SessionHandle session);

  // The clipboard's text: the lines of the last closed open, or of the open in progress.
  std::vector<std::string> Lines() const;
  bool IsOpen() const { return open_; }
  // The next opens answer this status instead of opening (0: open again).
  void RefuseOpen(Status status) { refusal_ = status; }
  // Whether lines are shown in the transcript one by one (a run of many rows turns it off).
  void SetShowLines(bool on) { showLines_ = on; }

  void Account(std::vector<std::string>& problems) const override;

 private:
  Sim& sim_;
  bool open_ = false;
  bool showLines_ = true;
  Status refusal_ = 0;
  uint32_t capacity_ = 0;
  uint32_t lineLimit_ = 0;
  // The lines in blocks that never move: a copy of many rows holds its text once, grown by
  // a block at a time rather than by doubling and copying, and a line never lies across two
  // blocks.  A line is kept as how much of the line before it begins and ends with, and
  // the rest (each length 7 bits a byte, one byte for a short line's).
  struct Block {
    std::unique_ptr<char[]> bytes;
    size_t size = 0, used = 0;
  };
  static constexpr size_t kBlockBytes = 64 * 1024;
  std::vector<Block> blocks_;
  std::string last_;  // the line written last, while open
  size_t lines_ = 0;
};

// Per-type command texts of library members and catalog entries, from a small seed that
// tests may change: type (blank padded or not, any case) -> format.
class TypeCommands : public Area {
 public:
  explicit TypeCommands(Sim& sim);
  // An empty text removes the type's command.
  void SetMemberCommand(const std::string& type, const std::string& text);
  void SetEntryCommand(const std::string& type, const std::string& text);
  Status Query(bool member, const char* type8, char* buffer, int32_t capacity) const;

 private:
  std::vector<std::pair<std::string, std::string>> member_, entry_;
};

void BindClipboardServices(Sim& sim);

}  // namespace sim
