// Command-processor services.
#include <cstring>

#include "simhost/commands/commands.h"

namespace sim {

namespace {

// Looked up at each call, so the services below keep no state and act on whichever Sim is current.
Commands& K() { return Sim::Current().area<Commands>(); }

Status SubmitCommand(const char* text, int32_t length, int32_t, int32_t) {
  // A null text passes only with length 0, which submits nothing.
  if (length < 0 || (length > 0 && !text)) {
    Sim::Current().Fault("HostSubmitCommand with a bad text");
    return StatusFailed;
  }
  // A command text ends at a NUL, as the texts the module formats do.
  const void* nul = length ? std::memchr(text, '\0', static_cast<size_t>(length)) : nullptr;
  // Length 8 over "END;" and four NULs gives 4; with no NUL the full length counts.
  size_t n = nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : static_cast<size_t>(length);
  K().Submit(std::string_view(text ? text : "", n));
  return 0;
}

// Answers 0 even when a waiting window keeps the queue for its own loop.
Status RunCommands() {
  K().Run();
  return 0;
}

CommandRecord* CurrentCommandToken() { return K().Current(); }
// Returns the same record as CurrentCommandToken, overwritten in place: copy what must outlive the
// step.
CommandRecord* NextCommandToken() { return K().NextToken(); }

// Skips the command's remaining tokens without taking the next queued command.
Status EndCommand() {
  K().EndCommand();
  return 0;
}

}  // namespace

void BindCommandServices(Sim& sim) {
  sim.Bind<host::svc::HostSubmitCommand>(&SubmitCommand);
  sim.Bind<host::svc::HostRunCommands>(&RunCommands);
  sim.Bind<host::svc::HostCurrentCommandToken>(&CurrentCommandToken);
  sim.Bind<host::svc::HostNextCommandToken>(&NextCommandToken);
  sim.Bind<host::svc::HostEndCommand>(&EndCommand);
}

}  // namespace sim
