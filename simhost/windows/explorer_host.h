// What the host offers the Explorer window beyond frames and controls: the windowing
// query, panes, function keys, library and table checks, name services, and its own
// Explorer actions (recorded).
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "simhost/core/sim.h"

namespace sim {

struct SimFrame;

class ExplorerHost : public Area {
 public:
  explicit ExplorerHost(Sim&) {}
  // What HostWindowingQuery(-9999) answers: 1 keeps a window open on END-type requests.
  int32_t windowingAnswer = 0;
  // The executive windows' check, their numbers as published, and the windows brought
  // forward.
  std::vector<CallbackHandle> windowChecks;  // as installed; the newest live one is asked
  std::vector<const uint32_t*> published;
  // A host command aimed at executive windows, its argument current: the check decides
  // (2 opens one through routine 54, 0 brings window m forward, 1 ends there).  Answers
  // what the check answered, -1 without a check.
  int32_t ExecutiveCommand(Sim& sim, const std::string& argument);
};

// The rules that the frame's self-drawing panes draw when asked, as `show` asks them:
// each live pane's drawing callback runs with its data.
std::vector<std::string> DrawPanes(Sim& sim, const SimFrame& frame);

// The valid name that HostMakeValidName makes of a text: at most `limit` characters (8
// for a libref, 32 for a member), letters, digits and '_', upper case unless asked to
// keep the case; a leading digit gets a '_' before it; trailing blanks dropped; blanks
// when none is left.
std::string MakeValidName(const std::string& text, size_t limit, bool upper = true);

}  // namespace sim
