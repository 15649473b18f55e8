// The fault sweep's rows: a routine's (or a worker's) main path, driven so that each host
// service it calls can be made to fail (tests/module/fault_sweep_test.cpp runs them).
#pragma once
#include <cstdint>
#include <functional>
#include <ostream>
#include <set>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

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

// The calls of a service a sweep fails, from how often a clean run made it: the first,
// the last and one between.
inline std::set<int64_t> CallsToFail(int64_t calls) {
  std::set<int64_t> nths = {1, calls};
  if (calls > 2) nths.insert(calls / 2 + 1);
  return nths;
}

// A service failing on its n-th call, counted over every armed stretch of a run, on that
// call only or from it on: Arm() and Disarm() are what a Drive calls around the routine.
class ServiceFault {
 public:
  ServiceFault(sim::Sim& host, host::ServiceIndex service, int64_t nth, bool lasting)
      : host_(host), service_(service), nth_(nth), lasting_(lasting) {}
  void Arm() {
    before_ = host_.CallCount(service_);
    if (nth_ > done_) host_.FailServiceAt(service_, static_cast<int>(nth_ - done_), lasting_);
    else if (lasting_) host_.FailServiceAt(service_, 1, true);
  }
  void Disarm() {
    done_ += host_.CallCount(service_) - before_;
    host_.ClearServiceFaults();
  }

 private:
  sim::Sim& host_;
  host::ServiceIndex service_;
  int64_t nth_;
  bool lasting_;
  int64_t done_ = 0, before_ = 0;
};

// The services called while armed, over every armed stretch of a clean run.
class ServiceCalls {
 public:
  explicit ServiceCalls(sim::Sim& host) : host_(host), armed_(host::kServiceCount, 0) {}
  void Arm() { before_ = host_.CallCounts(); }
  void Disarm() {
    for (size_t i = 0; i < armed_.size(); ++i) armed_[i] += host_.CallCounts()[i] - before_[i];
  }
  // By their place in the service list, with how often each was called.
  std::vector<std::pair<int, int64_t>> Called() const {
    std::vector<std::pair<int, int64_t>> called;
    for (size_t i = 0; i < armed_.size(); ++i)
      if (armed_[i] > 0) called.emplace_back(static_cast<int>(i), armed_[i]);
    return called;
  }

 private:
  sim::Sim& host_;
  std::vector<int64_t> armed_, before_;
};

}  // namespace sweep
