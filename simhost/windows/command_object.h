// The object a host command of the display manager names (DMPROPSHEET, SHOWTABLE): its
// names joined by their dots, one word on the host's command line however its parts are
// quoted.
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

// Reads the object from the token after the command's word to the end of the command.
CommandObject ReadCommandObject(Commands& commands);
// The object's names, split at its dots.
std::vector<std::string> CommandObjectParts(const std::string& text);

}  // namespace sim
