/*
 * Reads what follows a command's word from the token stream of Commands, either as one object with
 * an optional TYPE= or as operands cut at blanks. The command's own word must already be taken,
 * since both readers start at the next token. ReadCommandObject stops early at TYPE or at a stray
 * word, while ReadCommandOperands runs to the end and marks a bad operand instead of failing.
 */
#include "simhost/windows/command_object.h"

#include "simhost/commands/tokenizer.h"
#include "simhost/core/sim.h"

namespace sim {

CommandObject ReadCommandObject(Commands& commands) {
  CommandObject named;
  bool first = true;
  for (CommandRecord* t = commands.NextToken(); t->kind != TokenEndOfCommand && t->kind != TokenEndOfInput;
       t = commands.NextToken(), first = false) {
    const std::string word(t->text, static_cast<size_t>(t->length));
    if (t->kind == TokenName && SameIgnoringCase(word, "TYPE")) {
      // Without the '=' the type stays empty, and reading ends all the same.
      if (commands.NextToken()->kind == TokenEquals) {
        const CommandRecord* value = commands.NextToken();
        named.type = Upper(std::string(value->text, static_cast<size_t>(value->length)));
      }
      break;
    }
    // A blank ends the object, as it ends a word on the host's command line.
    if (!first && commands.TokenSpaced()) {
      named.stray = word;
      break;
    }
    named.text += t->kind == TokenString ? Trimmed(word.data(), word.size()) : word;
  }
  return named;
}

// Empty parts are kept: "A..B" gives three parts, and an empty text gives one empty part.
std::vector<std::string> CommandObjectParts(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t dot = text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string::npos ? dot : dot - from));
    if (dot == std::string::npos) return parts;
    from = dot + 1;
  }
}

std::string CommandOperand::Dotted() const {
  std::string text;
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "." : "") + parts[i];
  return text;
}

std::vector<CommandOperand> ReadCommandOperands(Commands& commands) {
  std::vector<CommandOperand> operands;
  bool partDue = true;  // at a word's start, after a dot or after '='
  bool first = true;
  auto finish = [&] {
    if (operands.empty()) return;
    CommandOperand& o = operands.back();
    // A word that ends while a part is due, such as "WORK." or "FILE=", is not well formed.
    if (partDue) o.wellFormed = false;
  };
  for (CommandRecord* t = commands.NextToken(); t->kind != TokenEndOfCommand && t->kind != TokenEndOfInput;
       t = commands.NextToken(), first = false) {
    const std::string text(t->text, static_cast<size_t>(t->length));
    // The first token opens an operand whatever its spacing, so back() below has one to return.
    if (first || commands.TokenSpaced()) {
      finish();
      operands.emplace_back();
      partDue = true;
    }
    CommandOperand& o = operands.back();
    const bool part = t->kind == TokenName || t->kind == TokenString;
    if (part && partDue) {
      o.parts.push_back(text);
      // Holds for a single quoted part only; a dot after it clears the mark again.
      o.quoted = t->kind == TokenString && o.parts.size() == 1;
      partDue = false;
    } else if (t->kind == TokenPeriod && !partDue) {
      o.quoted = false;
      partDue = true;
    } else if (t->kind == TokenEquals && !partDue && o.key.empty() && o.parts.size() == 1 && !o.quoted) {
      // The part read so far turns out to be the key, so the parts start afresh for the value.
      o.key = Upper(o.parts[0]);
      o.parts.clear();
      partDue = true;
    } else {
      // Two parts without a dot between, a dot or '=' out of place, a parenthesis or comma.
      o.wellFormed = false;
      o.parts.push_back(text);
      partDue = false;
    }
  }
  finish();
  return operands;
}

}  // namespace sim
