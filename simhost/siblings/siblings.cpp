#include "simhost/siblings/siblings.h"

#include <algorithm>

#include "host/icons.h"

namespace sim {

namespace {

// A module's name without the blanks that pad it to 8.
constexpr std::string_view Unpadded(std::string_view name8) { return name8.substr(0, name8.find(' ')); }

// Each name is a view into its constant's characters, not a copy. An eight-letter name such as
// ZOLZPRNT has no blank, so find gives npos and substr keeps it whole.
const SiblingStandIn kStandIns[] = {
#define SIBLING_MODULE(mod, id) {Unpadded({host::sib::module::mod::name8.data(), 8}), &standins::Install##mod},
#include "host/siblings.def"
#undef SIBLING_MODULE
    {Unpadded(IconRoutineName), &standins::InstallZOLZGRP},
};

}  // namespace

std::span<const SiblingStandIn> SiblingStandIns() { return kStandIns; }

bool IsSiblingStandIn(std::string_view name) {
  return std::any_of(std::begin(kStandIns), std::end(kStandIns), [&](const SiblingStandIn& s) { return s.name == name; });
}

void InstallSiblings(Sim& sim, std::span<const std::string> without) {
  // Runs in table order, the icon routine's module last. Names must match exactly, so "ZOLZGRP "
  // with its padding blank would exclude nothing.
  for (const SiblingStandIn& s : kStandIns)
    if (std::find(without.begin(), without.end(), s.name) == without.end()) s.install(sim);
}

}  // namespace sim
