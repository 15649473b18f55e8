#include "simhost/windows/command_object.h"

#include "simhost/commands/tokenizer.h"

namespace sim {

CommandObject ReadCommandObject(Commands& commands) {
  CommandObject named;
  bool first = true;
  for (CommandRecord* t = commands.NextToken(); t->kind != TokenEndOfCommand && t->kind != TokenEndOfInput;
       t = commands.NextToken(), first = false) {
    const std::string word(t->text, static_cast<size_t>(t->length));
    if (t->kind == TokenName && SameIgnoringCase(word, "TYPE")) {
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

std::vector<std::string> CommandObjectParts(const std::string& text) {
  std::vector<std::string> parts;
  for (size_t from = 0;;) {
    const size_t dot = text.find('.', from);
    parts.push_back(text.substr(from, dot == std::string::npos ? dot : dot - from));
    if (dot == std::string::npos) return parts;
    from = dot + 1;
  }
}

}  // namespace sim
