/*
 * Keeps the lines written between an open and a close in compact form, and answers which command
 * text belongs to a member or entry type. Open empties the store and sets the limits, Write
 * appends one record a line, coded against the line before it, and Close trims the storage but
 * leaves the text readable through Lines until the next successful open. Since a record leans on
 * its predecessor, decoding must start at the first one and keep their order. The type tables are
 * a separate area that shares no state with the clipboard.
 */
#include "simhost/clipboard/clipboard.h"

#include <algorithm>
#include <cstring>

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }

// Makes a blank-padded field and a plain name equal: "view    " and "VIEW" both give "VIEW".
std::string TypeKey(std::string_view type) {
  while (!type.empty() && type.back() == ' ') type.remove_suffix(1);
  return Upper(type);
}

// What the host opens for a type: the library and member, or the catalog, entry and type.
constexpr const char* kMemberSeed[][2] = {
    {"DATA", ";SHOWTABLE %8b.%*s.%8b;"},
    {"TABLE", ";SHOWTABLE %8b.%*s.%8b;"},
    {"VIEW", ";SHOWTABLE %8b.%*s.%8b;"},
};
// The seeds go into the tables as they stand, without TypeKey, so their types must be in upper
// case and without trailing blanks or Query will not find them.
constexpr const char* kEntrySeed[][2] = {
    {"SOURCE", ";JOTTER %8b.%*s.%*s.%8b;"},
};

// Numbers 7 bits a byte, the high bit set on all but the last: a short line's take one.
size_t NumberBytes(size_t n) {
  // Must agree with PutNumber, as Write reserves room by this count: 127 takes one byte, 128 takes
  // two.
  size_t bytes = 1;
  for (; n >= 0x80; n >>= 7) ++bytes;
  return bytes;
}
char* PutNumber(char* at, size_t n) {
  // The low 7 bits go first. 300 is written as 0xAC (its low bits 0x2C with the high bit set) and
  // then 0x02.
  for (;; n >>= 7) {
    *at++ = static_cast<char>(n < 0x80 ? n : (n & 0x7f) | 0x80);
    if (n < 0x80) return at;
  }
}
// Leaves `at` just past the number, so that successive calls read successive fields. There is no
// end check: `at` must stand at the start of a number written by PutNumber.
size_t GetNumber(const char* bytes, size_t& at) {
  size_t n = 0;
  for (int shift = 0;; shift += 7) {
    const auto byte = static_cast<unsigned char>(bytes[at++]);
    n |= static_cast<size_t>(byte & 0x7f) << shift;
    if (byte < 0x80) return n;
  }
}

}  // namespace

Status Clipboard::Open(const char* target8, int32_t mode, uint32_t* capacity, uint32_t* word, uint32_t* lineCount,
                       SessionHandle) {
  if (!target8 || !capacity || !word || !lineCount) {
    sim_.Fault("clipboard open without its target, capacity, word or line count");
    return StatusFailed;
  }
  const std::string target(target8, strnlen(target8, 8));
  // Tested before the state changes, so a refused open leaves the text of the previous copy in
  // place.
  if (refusal_ != 0) {
    sim_.Record("clipboard", "open of " + Quoted(target) + " refused");
    return refusal_;
  }
  if (open_) {
    sim_.Fault("clipboard opened while open");
    return StatusFailed;
  }
  open_ = true;
  // Both limits are read once, here: the most bytes in a line and the most lines until the next
  // open. `word` is only checked for null.
  capacity_ = *capacity;
  lineLimit_ = *lineCount;
  blocks_.clear();
  // The first line must be coded against an empty one, because Lines starts decoding from an empty
  // one. The swap also gives the string's memory back, which clear() need not do.
  std::string().swap(last_);
  lines_ = 0;
  sim_.Record("clipboard", "open " + Quoted(target) + " mode " + std::to_string(mode) + " capacity " +
                               std::to_string(capacity_) + " lines " + std::to_string(lineLimit_));
  return 0;
}

Status Clipboard::Write(int32_t kind, int32_t length, const char* text, char* work, SessionHandle) {
  if (!open_) {
    sim_.Fault("clipboard write while closed");
    return StatusFailed;
  }
  if (kind != 3 || length < 0 || (length > 0 && !text) || !work) {
    sim_.Fault("clipboard write of kind " + std::to_string(kind) + ", length " + std::to_string(length));
    return StatusFailed;
  }
  if (static_cast<uint32_t>(length) > capacity_) {
    sim_.Fault("clipboard line of " + std::to_string(length) + " bytes over the capacity " +
               std::to_string(capacity_));
    return StatusFailed;
  }
  // A full clipboard is an ordinary refusal, recorded but not a fault, and the lines already
  // stored stay. A limit of 0 refuses the first line.
  if (lines_ >= lineLimit_) {
    sim_.Record("clipboard", "line refused: " + std::to_string(lineLimit_) + " lines written already");
    return StatusFailed;
  }
  const std::string_view line(length > 0 ? text : "", static_cast<size_t>(length));
  // What the line shares with the one before at its start and at its end is kept as two
  // lengths: rows of one list mostly differ in a few characters of their names.
  const std::string_view before = last_;
  size_t prefix = 0, suffix = 0, most = std::min(line.size(), before.size());
  while (prefix < most && line[prefix] == before[prefix]) ++prefix;
  // Keeps the two shared parts from overlapping. For "AAA" after "AA" the prefix is 2 and nothing
  // is left for the suffix, so the middle is "A"; without this the suffix would also be 2 and the
  // middle's length would wrap below zero.
  most -= prefix;
  while (suffix < most && line[line.size() - 1 - suffix] == before[before.size() - 1 - suffix]) ++suffix;
  // For "WORK.A2.DATA" after "WORK.A1.DATA" the prefix is 6, the suffix 5 and the middle "2", so
  // the record takes 4 bytes instead of 12.
  const std::string_view middle = line.substr(prefix, line.size() - prefix - suffix);
  const size_t bytes = NumberBytes(prefix) + NumberBytes(suffix) + NumberBytes(middle.size()) + middle.size();
  // A record is never split between blocks. One that does not fit starts a new block, made larger
  // than kBlockBytes if the record needs it, and `used` tells Lines where the old block's records
  // end.
  if (blocks_.empty() || blocks_.back().size - blocks_.back().used < bytes) {
    const size_t size = std::max(kBlockBytes, bytes);
    blocks_.push_back({std::make_unique_for_overwrite<char[]>(size), size, 0});
  }
  Block& block = blocks_.back();
  // The innermost call runs first, so the order in the record is prefix, suffix, middle length,
  // then the middle's bytes. Lines reads them in that order.
  char* at = PutNumber(PutNumber(PutNumber(block.bytes.get() + block.used, prefix), suffix), middle.size());
  if (!middle.empty()) std::memcpy(at, middle.data(), middle.size());
  block.used += bytes;
  // Only now may `last_` change: `before` is a view of it, and the comparison above needed the old
  // text.
  last_.assign(line);
  ++lines_;
  if (showLines_) sim_.Record("clipboard", "line \"" + std::string(line) + "\"");
  return 0;
}

Status Clipboard::Close(SessionHandle) {
  if (!open_) {
    sim_.Fault("clipboard closed while closed");
    return StatusFailed;
  }
  open_ = false;
  std::string().swap(last_);
  // What the text holds now stays until the next open: no room kept for more.
  if (!blocks_.empty() && blocks_.back().used < blocks_.back().size) {
    // Only the last block can be trimmed to good effect here, as the next record would have gone
    // into it.
    Block& last = blocks_.back();
    auto fitted = std::make_unique_for_overwrite<char[]>(last.used);
    if (last.used > 0) std::memcpy(fitted.get(), last.bytes.get(), last.used);
    last.bytes = std::move(fitted);
    last.size = last.used;
  }
  blocks_.shrink_to_fit();
  sim_.Record("clipboard", "closed with " + std::to_string(lines_) + " line" + (lines_ == 1 ? "" : "s"));
  return 0;
}

std::vector<std::string> Clipboard::Lines() const {
  std::vector<std::string> lines;
  lines.reserve(lines_);
  for (const Block& block : blocks_)
    for (size_t at = 0; at < block.used;) {
      // The previous line is carried over from one block to the next, just as Write coded it.
      const std::string_view before = lines.empty() ? std::string_view() : std::string_view(lines.back());
      // The declarations are evaluated from left to right, so the prefix is read before the
      // suffix.
      const size_t prefix = GetNumber(block.bytes.get(), at), suffix = GetNumber(block.bytes.get(), at);
      const size_t middle = GetNumber(block.bytes.get(), at);
      std::string line;
      line.reserve(prefix + middle + suffix);
      line.append(before.substr(0, prefix)).append(block.bytes.get() + at, middle);
      // A suffix of 0 starts the substring at the very end of `before`, which is valid and adds
      // nothing, even when `before` is empty.
      line.append(before.substr(before.size() - suffix));
      at += middle;
      lines.push_back(std::move(line));
    }
  return lines;
}

void Clipboard::Account(std::vector<std::string>& problems) const {
  if (open_) problems.push_back("the clipboard was opened and never closed");
}

TypeCommands::TypeCommands(Sim&) {
  for (auto& [type, text] : kMemberSeed) member_.emplace_back(type, text);
  for (auto& [type, text] : kEntrySeed) entry_.emplace_back(type, text);
}

namespace {

void Put(std::vector<std::pair<std::string, std::string>>& table, const std::string& type, const std::string& text) {
  const std::string key = TypeKey(type);
  // The old entry goes first, so a type has at most one command after this call, and an empty text
  // simply removes it.
  std::erase_if(table, [&](const auto& e) { return e.first == key; });
  if (!text.empty()) table.emplace_back(key, text);
}

}  // namespace

void TypeCommands::SetMemberCommand(const std::string& type, const std::string& text) { Put(member_, type, text); }
void TypeCommands::SetEntryCommand(const std::string& type, const std::string& text) { Put(entry_, type, text); }

Status TypeCommands::Query(bool member, const char* type8, char* buffer, int32_t capacity) const {
  if (!type8 || !buffer || capacity <= 0) return StatusFailed;
  // The type is a field of up to 8 bytes that needs no terminator when it is full.
  const std::string key = TypeKey(std::string_view(type8, strnlen(type8, 8)));
  for (auto& [type, text] : member ? member_ : entry_) {
    if (type != key) continue;
    // The terminator counts: a text of 20 characters needs a capacity of 21. On overflow the
    // buffer is left untouched. The text is handed out with its % fields unfilled.
    if (text.size() + 1 > static_cast<size_t>(capacity)) return StatusFieldOverflow;
    std::memcpy(buffer, text.c_str(), text.size() + 1);
    return 0;
  }
  return StatusKeyNotFound;
}

namespace {

Clipboard& C() { return S().area<Clipboard>(); }

Status OpenClipboard(const char* target8, int32_t mode, uint32_t* capacity, uint32_t* word, uint32_t* lines,
                     SessionHandle session) {
  return C().Open(target8, mode, capacity, word, lines, session);
}
Status WriteClipboard(int32_t kind, int32_t length, const char* text, char* work, SessionHandle session) {
  return C().Write(kind, length, text, work, session);
}
Status CloseClipboard(SessionHandle session) { return C().Close(session); }
Status MemberTypeQuery(const char* type8, char* buffer, int32_t capacity) {
  return S().area<TypeCommands>().Query(true, type8, buffer, capacity);
}
Status EntryTypeQuery(const char* type8, char* buffer, int32_t capacity) {
  return S().area<TypeCommands>().Query(false, type8, buffer, capacity);
}

}  // namespace

void BindClipboardServices(Sim& sim) {
  sim.Bind<host::svc::HostClipboardOpen>(&OpenClipboard);
  sim.Bind<host::svc::HostClipboardWrite>(&WriteClipboard);
  sim.Bind<host::svc::HostClipboardClose>(&CloseClipboard);
  sim.Bind<host::svc::HostMemberTypeQuery>(&MemberTypeQuery);
  sim.Bind<host::svc::HostEntryTypeQuery>(&EntryTypeQuery);
  sim.area<Clipboard>();
  sim.area<TypeCommands>();
}

}  // namespace sim
