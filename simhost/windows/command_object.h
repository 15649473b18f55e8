// What follows the word of a host command of the display manager: the object it names
// (DMPROPSHEET), or its operands word by word (SHOWTABLE and the words that open or print).
#pragma once
#include <string>
#include <vector>

#include "simhost/commands/commands.h"

namespace sim {

struct CommandObject {
  std::string text;   // the names with their dots, each without its quotes
  std::string type;   // the word after TYPE=, upper case; empty without one
  std::string stray;  // the first other word after the object
};

// Reads the object from the token after the command's word to the end of the command:
// its names joined by their dots, one word on the host's command line however its parts
// are quoted.
CommandObject ReadCommandObject(Commands& commands);
// The object's names, split at its dots.
std::vector<std::string> CommandObjectParts(const std::string& text);

// One word after the command's own, as the host's command line cuts words at blanks: its
// parts between dots, each a name or a quoted text, and the key before its '=' when it
// has one.  FILE='a.b c' is the key FILE and one quoted part; WORK.'x'.DATA three parts.
struct CommandOperand {
  std::string key;                 // upper case; empty without one
  std::vector<std::string> parts;  // each without its quotes
  bool quoted = false;             // one part, and that a quoted text
  bool wellFormed = true;          // each part there, one dot between two
  // The parts joined by their dots, as the transcript names the operand.
  std::string Dotted() const;
};
// Reads the operands from the token after the command's word to the end of the command.
std::vector<CommandOperand> ReadCommandOperands(Commands& commands);

}  // namespace sim
