// The simulated host: the platform layer that stands in for the real host.  One Sim
// exists at a time; the service implementations reach it through Sim::Current().
#pragma once
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/image.h"
#include "host/routines.h"
#include "host/services.h"
#include "simhost/core/faces.h"
#include "simhost/core/messages.h"
#include "simhost/core/pools.h"
#include "simhost/core/user.h"

namespace sim {

struct SimOptions {
  std::string dataDir;  // empty: the embedded default data
  // How long a change waits for another session's lock on a store file before it
  // answers busy.
  int busyMillis = 5000;
  // The transcript's lines are kept to be read back (tests); a host that only streams
  // them as they come (EchoTranscript) keeps none, however long it runs.
  bool keepTranscript = true;
};

// A file of the data folder that could not be used as it is.  A fatal problem means the
// host does not run as the data says (the runner stops before the first step); the others
// leave the file aside, kept as it is, and the rest of the data loads.
struct DataProblem {
  std::string file;  // path of the file
  int line = 0;      // 0: the whole file
  std::string reason;
  bool fatal = false;
};

// One line of what a user or another module would see.
struct TranscriptLine {
  std::string kind;  // "log", "message", "box", "frame", "command", "event", "fault", ...
  std::string text;
};

// A host or sibling module that lives inside the simulated host.
struct SiblingModule {
  uint32_t id;
  std::string name8;  // blank padded
  std::vector<RoutineEntry> routines;
};

class Sim;
// Lets each host area add its own services, state and accounting to a Sim.
class Area {
 public:
  virtual ~Area() = default;
  // Problems that must not remain when a test ends.
  virtual void Account(std::vector<std::string>& problems) const { (void)problems; }
  // The user's turn comes: what the area kept for the reads of one event goes, so that
  // the next event reads what other sessions committed meanwhile.
  virtual void BetweenEvents() {}
};

class Sim {
 public:
  explicit Sim(SimOptions options = {});
  ~Sim();
  Sim(const Sim&) = delete;
  Sim& operator=(const Sim&) = delete;

  static Sim& Current();
  static bool Exists();

  HostContext* Context() { return &ctx_; }
  HostSession* Session() { return &session_; }
  HostOwner* HostOwnerRecord() { return &hostOwner_; }
  const SimOptions& Options() const { return options_; }
  // A file of the host's data: from the data folder when one was given and it holds the
  // file, else embedded.  False, with a fatal data problem, when the folder's file is
  // there but cannot be read.
  bool ReadDataFile(const std::string& name, std::string* content);
  // Where a file of the data folder is; the embedded name without a data folder.
  std::string DataFilePath(const std::string& name) const;
  void ReportDataProblem(DataProblem problem) { dataProblems_.push_back(std::move(problem)); }
  // Problems met while the data was read, in order; reported by the runner at start.
  const std::vector<DataProblem>& DataProblems() const { return dataProblems_; }
  // Whether a problem met so far refuses the data folder: the host does not run on it.
  bool DataRefused() const;
  // A data folder is checked whole before anything is written to it, so that a folder the
  // host refuses is left exactly as it was: what the start writes (a store made, a
  // table kept, a dead session's leftovers removed) waits until the folder is checked,
  // and is dropped when it is refused.  Once it is checked, a write runs at once.
  void AfterDataChecked(std::function<void()> write);
  // The folder is checked: the writes that waited run, unless it is refused.
  void DataChecked();

  // ---- services ----
  template <class Tag>
  void Bind(typename Tag::Sig* impl);
  // Told of each call of the service that an injected failure refused, with its arguments:
  // for services whose caller lets go of something even when the host refuses it.
  template <class Tag>
  void OnRefused(typename Tag::Sig* observer);
  // Counts a call of a service and answers whether an injected failure fires.
  bool CallFails(host::ServiceIndex service, int64_t* injected) {
    const int64_t count = ++callCounts_[static_cast<size_t>(service)];
    return plannedFaults_ != 0 && PlannedFailure(service, count, injected);
  }
  // The service's n-th call from now (1: the next) answers `status` instead of running.
  template <class Tag>
  void FailService(int nthCall, int64_t status = StatusFailed) {
    FailServiceAt(Tag::index, nthCall, false, status);
  }
  // Every call from the n-th on fails, as a host that has run out of something does.
  template <class Tag>
  void FailServiceFrom(int nthCall, int64_t status = StatusFailed) {
    FailServiceAt(Tag::index, nthCall, true, status);
  }
  void FailServiceAt(host::ServiceIndex service, int nthCall, bool lasting, int64_t status = StatusFailed);
  void ClearServiceFaults();
  void Unimplemented(const char* service);
  // Records, as a fault, what the host threw while it served a call (the exception being
  // handled); the call answers its failure.
  void Thrown(const char* service);
  template <class Tag>
  int64_t CallCount() const {
    return CallCount(Tag::index);
  }
  int64_t CallCount(host::ServiceIndex service) const { return callCounts_[static_cast<size_t>(service)]; }
  int64_t CallCount(const std::string& service) const;
  // Calls so far of every service, by its place in the service list.
  const std::vector<int64_t>& CallCounts() const { return callCounts_; }

  // ---- modules ----
  void RegisterHostModule(uint32_t moduleId, std::vector<RoutineEntry> routines);
  void AddSibling(SiblingModule sibling);  // loadable by HostLoadModule
  Status RegisterModule(uint32_t moduleId, const RoutineVector* vector, ModuleHandle module);
  Status DeregisterModule(uint32_t moduleId);
  Status LoadModule(uint32_t moduleId, std::string_view name8, int32_t mode);
  const RoutineVector* RegisteredVector(uint32_t moduleId) const;
  // Routine R of the module's registered vector, of R's signature; null when the module
  // registered none, or R's entry is empty.
  template <class R>
  typename R::Sig* ModuleRoutine() const {
    const RoutineVector* vector = RegisteredVector(ModuleNumber);
    return vector ? reinterpret_cast<typename R::Sig*>(vector->entries[R::number]) : nullptr;
  }
  ModuleHandle RegisteredHandle(uint32_t moduleId) const;
  ModuleHandle HostModuleHandle() const { return reinterpret_cast<ModuleHandle>(const_cast<Sim*>(this)); }

  // ---- memory ----
  Pools& pools() { return pools_; }
  bool ErrorPending() const { return errorPending_; }
  void SetErrorPending(bool on) { errorPending_ = on; }

  // ---- callback handles ----
  // A handle's record is a face (simhost/core/faces.h): once released it stays dead for
  // the session, since a module may still hold it and a call must find it dead rather
  // than another handle.  A handle `pinned` to a record of the host's own (a control's
  // methods), which that record hands out, is given up by it when it goes (GiveUp).
  CallbackHandle MakeCallback(RoutineEntry fn, uint64_t tag, void* owner, std::string label = {},
                              bool pinned = false);
  template <class F>
  CallbackHandle MakeHostCallback(F* fn, void* owner, std::string label = {}, bool pinned = false) {
    return MakeCallback(reinterpret_cast<RoutineEntry>(fn), host::SignatureTag<F>(), owner, std::move(label),
                        pinned);
  }
  Status FreeCallback(CallbackHandle h);
  void FreeCallbacksOf(const void* owner);
  // A pinned handle given up by the record it was made for, once dead.
  void GiveUp(CallbackHandle h);
  int LiveCallbacks() const;
  // Every live handle, those the host lets outlive a test included.
  int HeldCallbacks() const;
  // A handle that may outlive the test (cached for the process by design).
  void AllowLiveCallback(CallbackHandle h);

  // ---- messages, log, transcript ----
  Messages& messages() { return messages_; }
  // The catalog text of (set, id) with its inserts, "[set/id]" when the catalog has none;
  // false, with a fault, when the inserts do not fit its directives.
  bool CatalogText(int32_t set, int32_t id, std::span<const Insert> inserts, std::string* out);
  // Formats a caller's text with its inserts; false, with a fault naming `what`, when the
  // inserts do not fit its directives.
  bool Format(const char* what, const char* format, std::span<const Insert> inserts, Formatted* out);
  void Record(std::string kind, std::string text);
  const std::vector<TranscriptLine>& Transcript() const { return transcript_; }
  std::vector<std::string> TranscriptOf(const std::string& kind) const;
  bool TranscriptHas(const std::string& kind, const std::string& fragment) const;
  void ClearTranscript() { transcript_.clear(); }
  // Faults are module errors seen by the host: a refused format, a dead or mistyped
  // callback handle, a call of a service that the host does not implement.
  void Fault(std::string text);
  std::vector<std::string> TakeFaults();
  std::vector<std::string> Log() const { return TranscriptOf("log"); }
  // A service that fails names what it failed on: `texts` are the inserts of the next
  // text made of that status (HostReturnCodeText), unless the module sets its own first.
  void NameInStatus(Status status, std::vector<std::string> texts) {
    statusNames_ = {status, std::move(texts)};
  }
  // The texts named for the status, taken: empty when none were.
  std::vector<std::string> TakeStatusNames(Status status) {
    std::vector<std::string> out;
    if (statusNames_.status == status) out.swap(statusNames_.texts);
    statusNames_ = {};
    return out;
  }
  // Writes each transcript line as it is recorded (the runner's verbose mode).
  void EchoTranscript(std::function<void(const TranscriptLine&)> echo) { echo_ = std::move(echo); }

  // ---- a stopped session ----
  // A window's loop that ignored the host's closing command stops the session: from then
  // on every wait answers a failure, which ends each loop by its own return path, no step
  // is taken and no loop begins.  The host never unwinds the module's frames: a real host
  // is no C++, and the module may carry a runtime of its own.
  void StopSession(std::string why);
  bool Stopped() const { return !stopReason_.empty(); }
  const std::string& StopReason() const { return stopReason_; }
  // A loop that goes on waiting after the stop ignores its failures too: the host gives up
  // on the module there and ends the process from inside the wait, by `end` (the runner's,
  // which gives back what the process holds outside); by default it says why on standard
  // error and exits with 8.
  [[noreturn]] void Abandon(const std::string& why);
  void OnAbandon(std::function<void(const std::string& why)> end) { abandon_ = std::move(end); }

  // ---- the user ----
  // Who answers the windows' questions; null: nobody, every question goes unanswered.
  User* user() const { return user_; }
  void SetUser(User* user) { user_ = user; }
  // A message box a running command shows waits for its answer: that answer is a step of
  // the command, not a turn of the user's own (Area::BetweenEvents may tell them apart).
  class Asking {
   public:
    explicit Asking(Sim& sim) : sim_(sim) { ++sim_.questions_; }
    ~Asking() { --sim_.questions_; }
    Asking(const Asking&) = delete;
    Asking& operator=(const Asking&) = delete;

   private:
    Sim& sim_;
  };
  bool QuestionWaits() const { return questions_ > 0; }

  // ---- areas ----
  // Every service call looks its area up: by a number per area type, not by a search.
  template <class T>
  T& area() {
    const size_t slot = AreaSlot<T>();
    if (slot < areaBySlot_.size() && areaBySlot_[slot]) return *static_cast<T*>(areaBySlot_[slot]);
    auto made = std::make_unique<T>(*this);  // may make the areas it depends on first
    T* p = made.get();
    areas_.push_back(std::move(made));
    if (areaBySlot_.size() <= slot) areaBySlot_.resize(slot + 1, nullptr);
    areaBySlot_[slot] = p;
    return *p;
  }

  // Everything that must have been given back; empty when the module kept its contract.
  std::vector<std::string> Accounting() const;
  // Before the user's next step (Area::BetweenEvents of every area).
  void BetweenEvents();

 private:
  void BindCore();

  SimOptions options_;
  HostContext ctx_{};
  // The module table spans every module number, but a session binds a few dozen slots:
  // mapped untouched, it costs the pages those slots lie on instead of a megabyte's fill.
  struct SlotTableRelease {
    void operator()(HostModuleSlot* slots) const;
  };
  std::unique_ptr<HostModuleSlot[], SlotTableRelease> slots_;
  std::map<uint32_t, std::vector<RoutineEntry>> hostTables_;
  std::map<uint32_t, const RoutineVector*> registered_;
  std::map<uint32_t, ModuleHandle> registeredHandles_;
  std::vector<SiblingModule> siblings_;
  HostSession session_{};
  HostOwner hostOwner_{};
  DmState dm_{};
  uint8_t upcase_[256]{};
  uint8_t lowcase_[256]{};
  uint16_t charClass_[256]{};

  struct FaultPlan {
    int64_t nth;  // the call, counted from the host's start
    int64_t status;
    bool lasting;
  };
  // Per service, by its index in the service list: calls so far and planned failures.
  // The injected failure, if any, of the service's call numbered `count`.
  bool PlannedFailure(host::ServiceIndex service, int64_t count, int64_t* injected);
  std::vector<int64_t> callCounts_;
  std::vector<std::vector<FaultPlan>> faultPlans_;
  int plannedFaults_ = 0;
  bool errorPending_ = false;

  Pools pools_;
  // Callback records, numbered in the order made.
  Faces<HostCallback> callbacks_;
  enum CallbackFlag : uint8_t { CallbackAllowedLive = 1, CallbackPinned = 2 };
  // Live ones, and pinned ones their record has not given up yet, with their flags.
  std::unordered_map<size_t, uint8_t> callbackFlags_;
  std::unordered_map<size_t, std::string> callbackLabels_;  // of live ones
  // Live ones.  An owner keeps its set when it empties: a window makes and gives back a
  // handle for each event it handles.
  std::unordered_map<const void*, std::unordered_set<size_t>> callbacksByOwner_;
  int32_t callbackSerial_ = 0;
  // The number of a record the host made, or false for any other address.
  bool CallbackNumber(const HostCallback* h, size_t* number) const { return callbacks_.Number(h, number); }
  void Release(size_t number);

  Messages messages_;
  std::vector<TranscriptLine> transcript_;
  std::vector<std::string> faults_;
  struct StatusNames {
    Status status = 0;
    std::vector<std::string> texts;
  } statusNames_;
  std::function<void(const TranscriptLine&)> echo_;
  std::vector<std::unique_ptr<Area>> areas_;  // in the order made
  std::vector<Area*> areaBySlot_;

  static size_t NextAreaSlot();
  template <class T>
  static size_t AreaSlot() {
    static const size_t slot = NextAreaSlot();
    return slot;
  }
  std::vector<DataProblem> dataProblems_;
  std::vector<std::function<void()>> heldWrites_;
  bool dataChecked_ = false;
  User* user_ = nullptr;
  int questions_ = 0;
  std::string stopReason_;
  std::function<void(const std::string&)> abandon_;

  template <class Tag, class Sig>
  friend struct Trampoline;
};

// The service tags, so that a test names a service as `svc::HostFrameCheck`.
namespace svc = host::svc;

// ---- binding machinery ----

template <class Tag, class Sig = typename Tag::Sig>
struct Trampoline;

template <class Tag, class R, class... A>
struct Trampoline<Tag, R(A...)> {
  static inline R (*impl)(A...) = nullptr;
  static inline R (*refused)(A...) = nullptr;
  static R Call(A... args) {
    Sim& s = Sim::Current();
    int64_t injected = 0;
    if (s.CallFails(Tag::index, &injected)) {
      if (refused != nullptr) refused(args...);
      return host::RefusedCall<R>(injected);
    }
    if (impl == nullptr) {
      s.Unimplemented(Tag::text);
      return host::RefusedCall<R>(StatusNotSupported);
    }
    // What the host throws stops here: no exception crosses the module's frames.
    try {
      return impl(args...);
    } catch (...) {
      s.Thrown(Tag::text);
      return host::RefusedCall<R>();
    }
  }
};

template <class Tag>
void Sim::Bind(typename Tag::Sig* impl) {
  Trampoline<Tag>::impl = impl;
}

template <class Tag>
void Sim::OnRefused(typename Tag::Sig* observer) {
  Trampoline<Tag>::refused = observer;
}

// Text of a blank-padded field without its trailing blanks.
std::string Trimmed(const char* p, size_t n);
// Names, words and options compare without regard to case (ASCII letters).
std::string Upper(std::string_view s);
std::string Lower(std::string_view s);
bool SameIgnoringCase(std::string_view a, std::string_view b);
// The text in double quotes, as the transcript shows names and texts.
inline std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace sim
