#include "simhost/commands/tokenizer.h"

#include <utility>

#include "host/records.h"
#include "simhost/core/sim.h"

namespace sim {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsQuote(char c) { return c == '\'' || c == '"'; }

uint32_t SpecialKind(char c) {
  switch (c) {
    case '=': return TokenEquals;
    case '.': return TokenPeriod;
    case '(': case ')': case ',': return TokenSpecial;
    default: return 0;
  }
}

}  // namespace

// Both scans move from quote to quote with memchr, so a long text costs one pass of it
// and no work per character beyond the search.
bool ReadQuoted(std::string_view text, size_t& pos, std::string& out) {
  const char quote = text[pos++];
  out.clear();
  for (;;) {
    const size_t close = text.find(quote, pos);
    if (close == std::string_view::npos) {
      out.append(text.substr(pos));
      pos = text.size();
      return false;
    }
    out.append(text.substr(pos, close - pos));
    pos = close + 1;
    if (pos >= text.size() || text[pos] != quote) return true;
    out += quote;  // a doubled quote stands for one
    ++pos;
  }
}

size_t CommandEnd(std::string_view text, size_t* resume) {
  // A doubled quote inside a quoted text reads as the text closed and opened again: the
  // ';' that ends the command is outside either way.
  for (size_t pos = 0;;) {
    const size_t at = text.find_first_of(";'\"", pos);
    if (at == std::string_view::npos) break;
    if (text[at] == ';') return at;
    const size_t close = text.find(text[at], at + 1);
    if (close == std::string_view::npos) {
      if (resume) *resume = at;
      return std::string_view::npos;
    }
    pos = close + 1;
  }
  if (resume) *resume = text.size();
  return std::string_view::npos;
}

std::vector<Token> Tokenize(std::string_view command) {
  std::vector<Token> tokens;
  size_t pos = 0;
  bool spaced = false;
  while (pos < command.size()) {
    char c = command[pos];
    if (IsBlank(c)) {
      ++pos;
      spaced = true;
      continue;
    }
    const size_t before = tokens.size();
    if (IsQuote(c)) {
      const size_t start = pos;
      Token t{TokenString, {}};
      ReadQuoted(command, pos, t.text);
      // A quoted text run on into a name ('my-file'*, a pattern) is one name token that
      // keeps its quotes: the pattern language reads them.
      size_t end = pos;
      while (end < command.size() && !IsBlank(command[end]) && !IsQuote(command[end]) && !SpecialKind(command[end]))
        ++end;
      if (end > pos) {
        t = Token{TokenName, std::string(command.substr(start, end - start))};
        pos = end;
      }
      tokens.push_back(std::move(t));
    } else if (uint32_t kind = SpecialKind(c)) {
      tokens.push_back(Token{kind, std::string(1, c)});
      ++pos;
    } else {
      size_t start = pos;
      while (pos < command.size() && !IsBlank(command[pos]) && !IsQuote(command[pos]) && !SpecialKind(command[pos]))
        ++pos;
      tokens.push_back(Token{TokenName, std::string(command.substr(start, pos - start))});
    }
    tokens[before].spaced = spaced;
    spaced = false;
  }
  tokens.push_back(Token{TokenEndOfCommand, ";"});
  return tokens;
}

int32_t CommandNumber(const std::vector<Token>& tokens) {
  if (tokens.empty() || tokens[0].kind != TokenName) return 0;
  const std::string& w = tokens[0].text;
  if (SameIgnoringCase(w, "END")) return ::CommandEnd;
  if (SameIgnoringCase(w, "SAVE")) return CommandSave;
  if (SameIgnoringCase(w, "CANCEL")) return CommandCancel;
  static constexpr std::pair<const char*, int32_t> kHostWords[] = {
      {"EXPROOT", HostWordExproot},         {"EXPLORER", HostWordExplorer},    {"DLGENDR", HostWordDlgendr},
      {"DMPROPSHEET", HostWordPropertySheet}, {"LIBASSIGN", HostWordLibAssign}, {"DMFILEASS", HostWordFileAssign},
      {"DMEXPOPT", HostWordExplorerOptions}, {"XWA", HostWordXwa},
      {"REGEDIT", HostWordRegedit},
      {"OPTIONS", HostWordOptions},         {"SHOWTABLE", HostWordShowTable},  {"JOTTER", HostWordJotter},
      {"PERUSE", HostWordPeruse},           {"SPLICE", HostWordSplice},        {"HARDCOPY", HostWordHardcopy},
  };
  for (const auto& [word, number] : kHostWords)
    if (SameIgnoringCase(w, word)) return number;
  return 0;
}

}  // namespace sim
