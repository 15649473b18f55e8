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

bool ReadQuoted(std::string_view text, size_t& pos, std::string& out) {
  const char quote = text[pos++];
  out.clear();
  while (pos < text.size()) {
    char c = text[pos++];
    if (c != quote) {
      out += c;
    } else if (pos < text.size() && text[pos] == quote) {
      out += quote;
      ++pos;
    } else {
      return true;
    }
  }
  return false;
}

size_t CommandEnd(std::string_view text, size_t* resume) {
  std::string ignored;
  for (size_t pos = 0; pos < text.size();) {
    if (text[pos] == ';') return pos;
    if (IsQuote(text[pos])) {
      const size_t open = pos;
      if (!ReadQuoted(text, pos, ignored)) {
        if (resume) *resume = open;
        return std::string_view::npos;
      }
    } else {
      ++pos;
    }
  }
  if (resume) *resume = text.size();
  return std::string_view::npos;
}

std::vector<Token> Tokenize(std::string_view command) {
  std::vector<Token> tokens;
  size_t pos = 0;
  while (pos < command.size()) {
    char c = command[pos];
    if (IsBlank(c)) {
      ++pos;
    } else if (IsQuote(c)) {
      Token t{TokenString, {}};
      ReadQuoted(command, pos, t.text);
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
  };
  for (const auto& [word, number] : kHostWords)
    if (SameIgnoringCase(w, word)) return number;
  return 0;
}

}  // namespace sim
