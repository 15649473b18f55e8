// The fault sweep's rows: a routine's (or a worker's) main path, driven so that each host
// service it calls can be made to fail (tests/module/fault_sweep_test.cpp runs them).
#pragma once
#include <functional>
#include <ostream>
#include <span>
#include <string_view>

#include "simhost/core/sim.h"

namespace sweep {

// What a driver is handed.  A driver that sets things up first (a parent frame, a
// callback) calls Arm() right before the routine and Disarm() right after it, so that
// only the routine's own calls fail; the sweep arms around any other driver.
struct Drive {
  sim::Sim& host;
  std::function<void(std::string_view)> steps;
  std::function<void()> Arm, Disarm;
};

struct Row {
  const char* name;  // the routine, or the worker, driven; "Routine/how" when it has rows of its own
  std::function<void(Drive&)> drive;
  bool arms = false;  // the driver calls Arm() and Disarm() itself
};
inline void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// Rows kept beside the others, by the part of the module they drive.
std::span<const Row> PropertyRows();
std::span<const Row> SettingsRows();

}  // namespace sweep
