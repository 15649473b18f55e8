/*
 * Simulates a host's condition handling and supplies sample routines for filling option lists.
 * Push and Pop keep a stack of handlers. Raise calls the top one, which may call LongJump to
 * choose the status that the interrupted call ends with. The bound services are plain functions
 * without an object argument, so they reach the shared Conditions area through the current Sim,
 * and BindConditionServices must run before they can be called through it.
 */
#include "simhost/nodes/conditions.h"

#include <cstring>

#include "host/library_options.h"
#include "simhost/nodes/nodes.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
Conditions& C() { return S().area<Conditions>(); }

// The cast prints the status as its bit pattern, so a negative value shows as plain hex digits
// without a sign.
std::string Hex(Status s) {
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", static_cast<unsigned>(s));
  return b;
}

Status PushHandler(int32_t kind, int32_t flags, CallbackHandle handler) { return C().Push(kind, flags, handler); }
Status PopHandler(int32_t kind, int32_t flags) { return C().Pop(kind, flags); }
Status LongJump(void* resumption, Status status) { return C().LongJump(resumption, status); }

// ---- the routines of other modules ----

// An engine's own options control: the module's sample composite stands in for the one
// another module would build.
Status ExternalOptions(ControlHandle** out, HostWindow* window, void* parent, uint32_t word, ControlAttribute* list,
                       int32_t count, CallbackHandle callback) {
  S().Record("routine", "BRIDGE builds the options from " + std::to_string(count) + " attributes");
  auto* create = S().ModuleRoutine<routine::CompositeCreate>();
  return create != nullptr ? create(out, window, parent, word, list, count, callback) : StatusFailed;
}

// Copies the texts one after another, each ended by a zero byte, into the pool.
Status ListInPool(MemoryPool* pool, const char** first, int32_t* last, const std::vector<std::string>& values) {
  // Sizing comes first so that one allocation holds all the texts. For UTF-8, LATIN1 and ASCII
  // that is 6 + 7 + 6 = 19 bytes, and the last index reported is 2, not the count 3.
  size_t bytes = 0;
  for (const std::string& v : values) bytes += v.size() + 1;
  char* block = static_cast<char*>(pool->allocate(pool, static_cast<int64_t>(bytes), PoolFlagsText));
  if (block == nullptr) return StatusOutOfMemory;
  char* at = block;
  for (const std::string& v : values) {
    std::memcpy(at, v.c_str(), v.size() + 1);
    at += v.size() + 1;
  }
  *first = block;
  *last = static_cast<int32_t>(values.size()) - 1;
  return 0;
}

// The text is measured by its length, not by a closing zero byte. Null text or a length of zero or
// less gives an empty string.
std::string Arguments(const char* text, int32_t length) {
  return text != nullptr && length > 0 ? std::string(text, static_cast<size_t>(length)) : std::string();
}

Status EncodingList(MemoryPool* pool, const char** first, int32_t* last, const char* arguments, int32_t length) {
  S().Record("routine", "TEXTSET lists encodings" +
                            (length > 0 ? " for " + Quoted(Arguments(arguments, length)) : std::string()));
  return ListInPool(pool, first, last, {"UTF-8", "LATIN1", "ASCII"});
}

Status NoList(MemoryPool*, const char**, int32_t* last, const char*, int32_t) {
  // An index of -1 marks an empty list, in line with ListInPool, which reports the count less one.
  S().Record("routine", "TEXTONLY offers no list");
  *last = -1;
  return 0;
}

Status FailingList(MemoryPool*, const char**, int32_t*, const char*, int32_t) {
  S().Record("routine", "BADLIST fails inside a host service");
  return C().Raise(StatusFailed);
}

}  // namespace

Status Conditions::Push(int32_t kind, int32_t flags, CallbackHandle handler) {
  if (handler == nullptr) {
    sim_.Fault("HostPushConditionHandler without a handler");
    return StatusFailed;
  }
  stack_.push_back(Handler{kind, flags, handler});
  ++pushes_;
  return 0;
}

// Handlers leave in reverse order of pushing. Kind and flags must both match the top entry, and
// the empty test has to come first because back() needs an element. On a mismatch the stack stays
// as it was.
Status Conditions::Pop(int32_t kind, int32_t flags) {
  if (stack_.empty() || stack_.back().kind != kind || stack_.back().flags != flags) {
    sim_.Fault("HostPopConditionHandler of a handler that is not the last pushed");
    return StatusFailed;
  }
  stack_.pop_back();
  return 0;
}

// Nothing is unwound here: the call returns to the handler after noting the status, and Raise acts
// on it once the handler itself returns. A second call in the same handler replaces the first
// status.
Status Conditions::LongJump(void* resumption, Status status) {
  if (!handling_ || resumption == nullptr) {
    sim_.Fault("HostLongJump outside a condition handler or without a resumption point");
    return StatusFailed;
  }
  jumped_ = true;
  jumpStatus_ = status;
  return 0;
}

Status Conditions::Raise(Status condition) {
  if (stack_.empty()) {
    sim_.Record("condition", Hex(condition) + " with no handler");
    return condition;
  }
  sim_.Record("condition", Hex(condition) + " goes to the handler");
  handling_ = true;
  // Cleared before the handler runs so that only a jump made during this call counts. The handler
  // stays on the stack afterwards, and its owner still has to pop it.
  jumped_ = false;
  InvokeCallback<ConditionHandler>(stack_.back().handler, condition);
  handling_ = false;
  // A handler that returns without jumping leaves the original condition as the result.
  if (!jumped_) return condition;
  jumped_ = false;
  sim_.Record("condition", "the call in progress ends with " + Hex(jumpStatus_));
  return jumpStatus_;
}

void Conditions::Account(std::vector<std::string>& problems) const {
  if (!stack_.empty())
    problems.push_back(std::to_string(stack_.size()) + " condition handlers pushed and never popped");
}

void DefineOptionRoutines(Sim& sim) {
  Nodes& nodes = sim.area<Nodes>();
  // The casts drop the signatures, so a caller must cast each entry back to its exact type before
  // calling it.
  nodes.DefineRoutine("BRIDGE", reinterpret_cast<RoutineEntry>(&ExternalOptions));
  nodes.DefineRoutine("TEXTSET", reinterpret_cast<RoutineEntry>(&EncodingList));
  nodes.DefineRoutine("TEXTONLY", reinterpret_cast<RoutineEntry>(&NoList));
  nodes.DefineRoutine("BADLIST", reinterpret_cast<RoutineEntry>(&FailingList));
  nodes.DefineRoutine("NOENTRY", RoutineEntry{nullptr});
}

void BindConditionServices(Sim& sim) {
  sim.Bind<host::svc::HostPushConditionHandler>(&PushHandler);
  sim.Bind<host::svc::HostPopConditionHandler>(&PopHandler);
  sim.Bind<host::svc::HostLongJump>(&LongJump);
  DefineOptionRoutines(sim);
}

}  // namespace sim
