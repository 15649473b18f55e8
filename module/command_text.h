// Command texts for the host's command processor.  Every name, path or text that goes
// into a command is quoted here, so that the host reads it back as one string token
// whatever it holds (';', quotes, blanks).
#pragma once
#include <cstdint>

#include "host/status.h"

namespace zolzu2 {

// Writes the text in quotes (' or "), each quote inside doubled, without a terminator;
// answers the length written, or -1 when it does not fit (nothing is cut).
int32_t QuoteCommandText(const char* text, int32_t length, char quote, char* out, int32_t capacity);

// The form for a value inside a format that already quotes its insert ('%s'): only each
// quote inside is doubled, no quotes around; the length written, or -1 when it does not
// fit.  A NUL-terminated result when capacity allows one more byte.
int32_t DoubleQuotesIn(const char* text, int32_t length, char quote, char* out, int32_t capacity);

// One insert of a command format: a text for %s (or %*s), a number for %d.
struct CommandInsert {
  bool text;
  const char* value;
  int32_t length;
  int64_t number;
};

// Fills a command format with its inserts, each text quoted by the one rule: inside the
// format's own quotes ('%s' or "%s") only that quote is doubled, elsewhere the text is
// quoted as a token.  "%%" is one "%".  Answers the length (a NUL follows), or -1 when the
// format's directives do not take exactly these inserts in order or the command would not
// fit in capacity - 1 bytes: nothing is cut.
int32_t FormatCommandText(const char* format, int32_t formatLength, const CommandInsert* inserts, int32_t count,
                          char* out, int32_t capacity);
// The same with a catalog text as the format.
int32_t FormatCatalogCommand(int32_t set, int32_t id, const CommandInsert* inserts, int32_t count, char* out,
                             int32_t capacity);
// A command from a user-configured format whose only insert is a path: the format may
// hold at most one "%s" ("%%" is a percent sign) and no other directive.  Inside the
// format's own quotes ('%s' or "%s") only that quote is doubled in the path, elsewhere the
// path goes in as one quoted token.  Answers the length written (no terminator), or
// CommandFormatRefused for any other format, CommandTooLong when it would not fit.
inline constexpr int32_t CommandFormatRefused = -1;
// Whether FormatPathCommand takes the format.
bool PathCommandFormatValid(const char* format, int32_t formatLength);
inline constexpr int32_t CommandTooLong = -2;
int32_t FormatPathCommand(const char* format, int32_t formatLength, const char* path, int32_t pathLength, char* out,
                          int32_t capacity);

// Queues the command and runs it at once, as a button does with ";END;".
Status SubmitAndRun(const char* command, int32_t length);

}  // namespace zolzu2
