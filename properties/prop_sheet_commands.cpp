/*
 * Builds the DMPROPSHEET command lines for libraries, file references, catalog entries and
 * members, and submits them to the host. Each builder chains its pieces onto a SheetCommand, which
 * remembers a refusal and carries on; only the last step, Into, reports it or copies the finished
 * text out. The answer, a length or a negative code, is what QueueSheetCommand expects: it tells
 * the user about a negative one and submits the command otherwise.
 */
#include "properties/prop_sheet_commands.h"

#include <cstring>
#include <string>
#include <string_view>

#include "module/command_text.h"
#include "module/host_calls.h"
#include "module/modal_frame.h"
#include "module/prop_sheet_style.h"
#include "module/routines.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

constexpr char kCommand[] = ";DMPROPSHEET ";

// The ranges are fixed and do not follow the locale: a dot, a quote, a semicolon or an accented
// letter fails.
bool NameCharacter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// A command under construction: each piece is refused rather than cut.
class SheetCommand {
 public:
  SheetCommand() : text_(kCommand) {}
  // A name printed as it stands, without the blanks that pad its field: inside a dotted
  // name they would split it into two words.
  SheetCommand& Plain(const char* name, int32_t length) {
    if (length < 0 || (length > 0 && !name) || !PlainSheetName(name, length))
      refused_ = true;
    else
      text_.append(name, static_cast<size_t>(TrimmedLength(name, length)));
    return *this;
  }
  SheetCommand& Counted(const CountedName& name) {
    return name.length < 0 || name.length > NameLength ? Refuse() : Plain(name.text, name.length);
  }
  // A name printed as one quoted token.
  SheetCommand& Quoted(const char* name, int32_t length, char quote) {
    // Leaves room for a name of NameLength characters, each doubled, and the two quote marks.
    char quoted[2 * NameLength + 2];
    const int32_t n = QuoteCommandText(name, length, quote, quoted, sizeof quoted);
    if (n < 0) return Refuse();
    text_.append(quoted, static_cast<size_t>(n));
    return *this;
  }
  SheetCommand& Literal(std::string_view s) {
    text_ += s;
    return *this;
  }
  int32_t Into(char* out, int32_t capacity) const {
    // A refusal is answered before the size is looked at. For the libref WORK the library command
    // has 13 + 4 + 14 = 31 characters and needs a capacity of 32, because the terminator must fit
    // too.
    if (refused_) return SheetNameRefused;
    const auto n = static_cast<int32_t>(text_.size());
    if (!out || n > PropSheetCommandMax || n + 1 > capacity) return SheetCommandTooLong;
    std::memcpy(out, text_.data(), text_.size());
    out[n] = '\0';
    return n;
  }

 private:
  SheetCommand& Refuse() {
    refused_ = true;
    return *this;
  }
  std::string text_;
  bool refused_ = false;
};

}  // namespace

bool PlainSheetName(const char* text, int32_t length) {
  if (length <= 0) return true;
  if (!text) return false;
  // Two runs must cover the whole length. "WORK    " stops at 4, and the blanks carry it to 8, so
  // it passes; "MY LIB  " stops at 2, its blank leads to 3, and the L ends it short of 8.
  int32_t i = 0;
  while (i < length && NameCharacter(text[i])) ++i;
  while (i < length && text[i] == ' ') ++i;
  return i == length;
}

int32_t LibrarySheetCommand(const char* libref8, char* out, int32_t capacity) {
  return SheetCommand().Plain(libref8, LibrefLength).Literal(" TYPE=LIBRARY;").Into(out, capacity);
}

int32_t FilerefSheetCommand(const char* fileref8, char* out, int32_t capacity) {
  return SheetCommand()
      .Quoted(fileref8, fileref8 ? static_cast<int32_t>(TrimmedLength(fileref8, FilerefNameLength)) : -1, '\'')
      .Literal(" TYPE=FILEREF;")
      .Into(out, capacity);
}

int32_t EntrySheetCommand(const char* libref8, const CountedName& catalog, const CountedName& entry,
                          const char* type8, char* out, int32_t capacity) {
  return SheetCommand()
      .Plain(libref8, LibrefLength)
      .Literal(".")
      .Counted(catalog)
      .Literal(".")
      .Counted(entry)
      .Literal(".")
      .Plain(type8, TypeLength)
      .Literal(";")
      .Into(out, capacity);
}

int32_t MemberSheetCommand(const char* libref8, const char* member, int32_t length, const char* type8, char* out,
                           int32_t capacity) {
  SheetCommand c;
  c.Plain(libref8, LibrefLength).Literal(".");
  if (length < 0 || (length > 0 && !member))
    c.Plain(nullptr, -1);
  else
    c.Quoted(member, length, '"');
  return c.Literal(".").Plain(type8, TypeLength).Literal(";").Into(out, capacity);
}

Status QueueSheetCommand(HostFrame* window, const char* command, int32_t length) {
  // The length doubles as an error code, so the command text is not read when it is negative.
  if (length < 0) {
    MessageBoxStatus(window, length == SheetNameRefused ? StatusPathInvalid : StatusFieldOverflow);
    return StatusFailed;
  }
  // The command runs when control is back in the host's command loop.
  HostSubmitCommand(command, length, 0, 0);
  return 0;
}

Status EndButtonCallback(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return SubmitOnPress(event, ";END;");
}

Status CancelButtonCallback(ControlHandle*, ControlEvent* event, ControlAttribute*, int32_t) {
  return SubmitOnPress(event, ";CANCEL;");
}

bool QueuedSheetStyle(const char* style8, bool ignoreCase) {
  char style[StyleLength];
  // Reads StyleLength bytes, so style8 must have that many. Upper-casing the copy leaves the
  // caller's text as it was.
  std::memcpy(style, style8, StyleLength);
  if (ignoreCase) UpcaseInPlace(style, StyleLength);
  return std::memcmp(style, QueuedPropSheetStyle, StyleLength) == 0;
}

}  // namespace zolzu2
