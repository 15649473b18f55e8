/*
 * Builds, runs and takes down the one simulated host a process may have at a time. The constructor
 * maps the module slot table, points the slots at the service entry points, makes the pools and
 * the context, loads the messages and has the services bound last. While the host runs, modules
 * register routine tables in the same slots, callback handles are made and released by number, and
 * errors go through Fault into the transcript and a list. Accounting gathers what is left over
 * from that list, the pools, the handles and the areas, and the destructor clears the slots for
 * the next host.
 */
#include "simhost/core/sim.h"

#include <sys/mman.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <new>
#include <utility>
#include <stdexcept>

#include "simhost/core/data.h"
#include "simhost/io/read_file.h"

namespace sim {

namespace {

Sim* g_current = nullptr;

// Anonymous pages read as zero: every slot starts unbound and unused.
constexpr size_t kSlotTableBytes = sizeof(HostModuleSlot) * HostModuleSlotCount;
// The table a host that ended left all zero, for the next host of the process: giving
// pages back and mapping them again costs more than clearing the slots it used.
HostModuleSlot* g_spareSlots = nullptr;

// Serial 0 marks the dead record the constructor gives callbacks_, which has no number to report.
// A handle that is still live is reported for its tag, with both tags shown.
void CallbackFaultHook(const HostCallback* h, uint64_t expectedTag) {
  if (!Sim::Exists()) return;
  char buf[160];
  if (!h->live && h->serial == 0) {
    std::snprintf(buf, sizeof buf, "call of released callback handle, long gone");
  } else if (!h->live) {
    std::snprintf(buf, sizeof buf, "call of released callback handle #%d", h->serial);
  } else {
    std::snprintf(buf, sizeof buf, "callback handle #%d called with another signature (tag %016llx, made for %016llx)",
                  h->serial, static_cast<unsigned long long>(expectedTag), static_cast<unsigned long long>(h->tag));
  }
  Sim::Current().Fault(buf);
}

// Every service's entry point in its module's table, each unbound until an area binds it.
void InstallServiceTables(std::map<uint32_t, std::vector<RoutineEntry>>& tables) {
  // Built once per process and copied for each host, because a host may replace tables in its
  // copy. A table grows to its highest routine number, with null in the gaps: routine 5 placed
  // first makes six entries, 0 to 4 null.
  static const std::map<uint32_t, std::vector<RoutineEntry>> made = [] {
    std::map<uint32_t, std::vector<RoutineEntry>> out;
    auto place = [&out](uint32_t mod, uint32_t rtn, RoutineEntry e) {
      auto& t = out[ModuleSlotIndex(mod)];
      if (t.size() <= rtn) t.resize(rtn + 1, nullptr);
      t[rtn] = e;
    };
#define HOST_SERVICE(mod, rtn, name, ...) place(mod, rtn, reinterpret_cast<RoutineEntry>(&Trampoline<host::svc::name>::Call));
#include "host/services/all.def"
#undef HOST_SERVICE
    return out;
  }();
  tables = made;
// The impl pointers are static and outlive a host: without this reset, a service the new host does
// not bind would still run what the last host bound.
#define HOST_SERVICE(mod, rtn, name, ...) Trampoline<host::svc::name>::impl = nullptr;
#include "host/services/all.def"
#undef HOST_SERVICE
}

}  // namespace

void BindCoreServices(Sim& sim);
void BindAllAreas(Sim& sim);

// Strips blanks and zero bytes from the end only, so that a blank-padded name equals its short
// form: "AB      " gives "AB".
std::string Trimmed(const char* p, size_t n) {
  while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0')) --n;
  return std::string(p, n);
}

std::string Upper(std::string_view s) {
  // The host's names are upper-cased in the "C" locale, as toupper would, without a call a
  // character: every fileref service upper-cases its name.
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  // Must come first: the loop indexes b with a's length.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

Sim::Sim(SimOptions options)
    : options_(std::move(options)),
      pools_(*this),
      callbacks_(HostCallback{nullptr, 0, nullptr, 0, 0, &CallbackFaultHook}) {
  if (g_current) throw std::logic_error("only one simulated host may exist at a time");
  if (g_spareSlots) {
    slots_.reset(std::exchange(g_spareSlots, nullptr));
  } else {
    void* mapped = ::mmap(nullptr, kSlotTableBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) throw std::bad_alloc();
    slots_.reset(static_cast<HostModuleSlot*>(mapped));
  }
  // Set only once the table is there: a failed mmap throws with no host current, so another can
  // still be tried.
  g_current = this;

  InstallServiceTables(hostTables_);
  callCounts_.assign(host::kServiceCount, 0);
  faultPlans_.resize(host::kServiceCount);
  // The slots point into the vectors of hostTables_; a table that is replaced or resized must have
  // its slot set again, as RegisterHostModule does.
  for (auto& [mod, table] : hostTables_) {
    slots_[mod].routines = table.data();
    slots_[mod].count = static_cast<int32_t>(table.size());
  }

  for (int c = 0; c < 256; ++c) {
    upcase_[c] = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 32 : c);
    lowcase_[c] = static_cast<uint8_t>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    uint16_t cls = 0;
    if (c == ' ' || (c >= 8 && c <= 13)) cls |= CharClassBlank;
    if (std::isalnum(c)) cls |= CharClassAlnum;
    if (c >= '0' && c <= '9') cls |= CharClassDigit;
    charClass_[c] = cls;
  }

  hostOwner_.kind = OwnerHost;
  hostOwner_.pool = pools_.Create("host", &hostOwner_, false)->face;
  session_.owner.kind = OwnerSession;
  session_.owner.pool = pools_.Create("session", &session_, false)->face;
  session_.number = 1;
  // The first pool labelled "scratch" becomes the scratch pool, so it is made before any area is
  // bound.
  pools_.Create("scratch", nullptr, false);

  ctx_.modules = slots_.get();
  ctx_.session = &session_;
  ctx_.upcaseTable = upcase_;
  ctx_.lowcaseTable = lowcase_;
  ctx_.charClassTable = charClass_;
  ctx_.dm = &dm_;
  ctx_.owner = &hostOwner_;

  std::string catalog;
  if (ReadDataFile("messages.txt", &catalog)) {
    MessagesError error;
    // The embedded catalog is never empty: an empty one is the folder's, and every text
    // of the host would be missing.
    if (catalog.empty()) {
      ReportDataProblem({DataFilePath("messages.txt"), 0, "is empty: it holds none of the host's messages", true});
    } else if (catalog == EmbeddedDataFile("messages.txt")) {
      // Read once per process, where it lies; each session changes its own copy.
      static const Messages embedded = [] {
        Messages loaded;
        if (!loaded.Load(EmbeddedDataFile("messages.txt"), nullptr, true))
          throw std::logic_error("the embedded message catalog cannot be read");
        return loaded;
      }();
      messages_ = embedded;
    } else if (!messages_.Load(catalog, &error)) {
      ReportDataProblem({DataFilePath("messages.txt"), error.line, error.reason, true});
    }
  }

  // Binding comes last: InstallServiceTables sets every impl to null and would undo any binding
  // made before it.
  BindCoreServices(*this);
  BindAllAreas(*this);
}

void Sim::SlotTableRelease::operator()(HostModuleSlot* slots) const { ::munmap(slots, kSlotTableBytes); }

Sim::~Sim() {
  areas_.clear();
  areaBySlot_.clear();
  // The module reaches only the slots of the modules the host installed, and marks them
  // used there: cleared, the table is as a new mapping is.
  for (const auto& [slot, table] : hostTables_) slots_[slot] = HostModuleSlot{};
  for (const auto& [moduleId, vector] : registered_) slots_[ModuleSlotIndex(moduleId)] = HostModuleSlot{};
  if (!g_spareSlots) g_spareSlots = slots_.release();
  g_current = nullptr;
}

size_t Sim::NextAreaSlot() {
  static size_t next = 0;
  return next++;
}

Sim& Sim::Current() {
  if (!g_current) {
    std::fputs("simulated host: a service was called with no host running\n", stderr);
    std::abort();
  }
  return *g_current;
}

bool Sim::Exists() { return g_current != nullptr; }

std::string Sim::DataFilePath(const std::string& name) const {
  return options_.dataDir.empty() ? name : (std::filesystem::path(options_.dataDir) / name).string();
}

bool Sim::DataRefused() const {
  return std::any_of(dataProblems_.begin(), dataProblems_.end(), [](const DataProblem& p) { return p.fatal; });
}

// Before the check a write is queued; after it, the write runs at once, or is dropped when a fatal
// problem was found.
void Sim::AfterDataChecked(std::function<void()> write) {
  if (!dataChecked_) heldWrites_.push_back(std::move(write));
  else if (!DataRefused()) write();
}

void Sim::DataChecked() {
  // Set before the held writes run, so that one which calls AfterDataChecked itself has its write
  // run at once instead of queued with nothing left to start it.
  dataChecked_ = true;
  std::vector<std::function<void()>> held;
  held.swap(heldWrites_);
  // Asked again for each write: one that reports a fatal problem stops those after it.
  for (auto& write : held)
    if (!DataRefused()) write();
}

bool Sim::ReadDataFile(const std::string& name, std::string* content) {
  std::string problem;
  // Without a data folder the embedded file serves, as it does when the folder's file is missing.
  // Only a failed read returns false, and it leaves a fatal problem behind.
  switch (options_.dataDir.empty() ? ReadOutcome::Missing
                                   : ReadOwnFile(DataFilePath(name), content, &problem, kDataTextLimit)) {
    case ReadOutcome::Read:
      return true;
    case ReadOutcome::Missing:
      *content = std::string(EmbeddedDataFile(name));
      return true;
    case ReadOutcome::Failed:
      break;
  }
  ReportDataProblem({DataFilePath(name), 0, "cannot be read: " + problem, true});
  return false;
}

// ---- services ----

bool Sim::PlannedFailure(host::ServiceIndex service, int64_t count, int64_t* injected) {
  const auto i = static_cast<size_t>(service);
  auto& plans = faultPlans_[i];
  for (auto it = plans.begin(); it != plans.end(); ++it) {
    // A lasting plan fires from its call on, a single one at that call alone: with nth 5, calls 5,
    // 6, 7 and so on against call 5. The first plan that fits decides.
    if (it->lasting ? count < it->nth : count != it->nth) continue;
    *injected = it->status;
    Record("fault-injected", std::string(host::kServices[i].name) + " call " + std::to_string(count));
    if (!it->lasting) {
      plans.erase(it);
      --plannedFaults_;
    }
    return true;
  }
  return false;
}

void Sim::FailServiceAt(host::ServiceIndex service, int nthCall, bool lasting, int64_t status) {
  const auto i = static_cast<size_t>(service);
  // nthCall counts from now: with 3 calls made, nthCall 1 is stored as 4 and means the next call.
  faultPlans_[i].push_back(FaultPlan{callCounts_[i] + nthCall, status, lasting});
  ++plannedFaults_;
}

void Sim::ClearServiceFaults() {
  for (auto& plans : faultPlans_) plans.clear();
  plannedFaults_ = 0;
}

void Sim::Unimplemented(const char* service) { Fault(std::string("unimplemented service ") + service); }

// Call it only from a catch handler: the bare throw raises the current exception again to learn
// its type, and with none it ends the program.
void Sim::Thrown(const char* service) {
  std::string what = "an exception";
  try {
    throw;
  } catch (const std::exception& e) {
    what = e.what();
  } catch (...) {
  }
  Fault(std::string(service) + " failed in the host: " + what);
}

int64_t Sim::CallCount(const std::string& service) const {
  static const std::map<std::string, host::ServiceIndex> byName = [] {
    std::map<std::string, host::ServiceIndex> names;
    for (int i = 0; i < host::kServiceCount; ++i) names[host::kServices[i].name] = static_cast<host::ServiceIndex>(i);
    return names;
  }();
  auto it = byName.find(service);
  // A misspelt name throws rather than reading as a service never called.
  if (it == byName.end()) throw std::invalid_argument("no host service named " + service);
  return CallCount(it->second);
}

// ---- modules ----

void Sim::RegisterHostModule(uint32_t moduleId, std::vector<RoutineEntry> routines) {
  uint32_t slot = ModuleSlotIndex(moduleId);
  // Assigning drops the slot's former table, so the slot must be pointed at the new one at once.
  hostTables_[slot] = std::move(routines);
  slots_[slot].routines = hostTables_[slot].data();
  slots_[slot].count = static_cast<int32_t>(hostTables_[slot].size());
}

void Sim::AddSibling(SiblingModule sibling) { siblings_.push_back(std::move(sibling)); }

Status Sim::RegisterModule(uint32_t moduleId, const RoutineVector* vector, ModuleHandle module) {
  if (!vector) return StatusFailed;
  uint32_t slot = ModuleSlotIndex(moduleId);
  // Only the pointer is kept and the slot uses vector->entries directly, so the vector must
  // outlive the registration.
  registered_[moduleId] = vector;
  registeredHandles_[moduleId] = module;
  slots_[slot].routines = vector->entries;
  slots_[slot].count = RoutineCount;
  Record("module", "registered " + [&] {
    char b[16];
    std::snprintf(b, sizeof b, "0x%x", moduleId);
    return std::string(b);
  }());
  return 0;
}

Status Sim::DeregisterModule(uint32_t moduleId) {
  auto it = registered_.find(moduleId);
  if (it == registered_.end()) return StatusFailed;
  registered_.erase(it);
  registeredHandles_.erase(moduleId);
  uint32_t slot = ModuleSlotIndex(moduleId);
  slots_[slot].routines = nullptr;
  slots_[slot].count = 0;
  char b[16];
  std::snprintf(b, sizeof b, "0x%x", moduleId);
  Record("module", std::string("deregistered ") + b);
  return 0;
}

const RoutineVector* Sim::RegisteredVector(uint32_t moduleId) const {
  auto it = registered_.find(moduleId);
  return it == registered_.end() ? nullptr : it->second;
}

ModuleHandle Sim::RegisteredHandle(uint32_t moduleId) const {
  auto it = registeredHandles_.find(moduleId);
  return it == registeredHandles_.end() ? nullptr : it->second;
}

Status Sim::LoadModule(uint32_t moduleId, std::string_view name8, int32_t mode) {
  if (mode < 0 || mode > 2) return StatusFailed;
  std::string wanted = Trimmed(name8.data(), name8.size());
  for (auto& s : siblings_) {
    if (Trimmed(s.name8.data(), s.name8.size()) != wanted) continue;
    // The right name under an id of another slot is refused: its routines would land where the
    // caller does not look.
    if (ModuleSlotIndex(s.id) != ModuleSlotIndex(moduleId)) break;
    RegisterHostModule(s.id, s.routines);
    return 0;
  }
  Record("module", "cannot load " + wanted);
  return StatusFailed;
}

// ---- callback handles ----

CallbackHandle Sim::MakeCallback(RoutineEntry fn, uint64_t tag, void* owner, std::string label, bool pinned) {
  HostCallback& record = callbacks_.Make();
  size_t i = 0;
  CallbackNumber(&record, &i);
  record = HostCallback{fn, tag, owner, 1, ++callbackSerial_, &CallbackFaultHook};
  // Entered even when 0: the counts and Accounting find the handles by walking callbackFlags_.
  callbackFlags_[i] = pinned ? CallbackPinned : 0;
  if (!label.empty()) callbackLabels_[i] = std::move(label);
  callbacksByOwner_[owner].insert(i);
  return &record;
}

// Callers have already taken the number out of callbacksByOwner_; this does the rest.
void Sim::Release(size_t number) {
  callbacks_.At(number).live = 0;
  callbackLabels_.erase(number);  // only a live handle is reported by it
  // A pinned one stays its record's until the record gives it up.
  if (auto it = callbackFlags_.find(number); it != callbackFlags_.end() && (it->second & CallbackPinned)) return;
  callbackFlags_.erase(number);
  callbacks_.Bury(callbacks_.At(number));
}

Status Sim::FreeCallback(CallbackHandle h) {
  if (h == nullptr) return 0;
  size_t i = 0;
  if (!CallbackNumber(h, &i)) {
    Fault("release of something that is not a callback handle");
    return StatusFailed;
  }
  if (!h->live) {
    Fault("callback handle #" + std::to_string(h->serial) + " released twice");
    return StatusFailed;
  }
  // Left in the set, the number would be released again by a later FreeCallbacksOf. This comes
  // before Release, which may bury the record whose owner is read here.
  if (auto owned = callbacksByOwner_.find(h->owner); owned != callbacksByOwner_.end()) {
    owned->second.erase(i);
  }
  Release(i);
  return 0;
}

void Sim::FreeCallbacksOf(const void* owner) {
  auto it = callbacksByOwner_.find(owner);
  if (it == callbacksByOwner_.end()) return;
  const std::unordered_set<size_t> numbers = std::move(it->second);
  callbacksByOwner_.erase(it);
  for (size_t i : numbers) Release(i);
}

void Sim::GiveUp(CallbackHandle h) {
  size_t i = 0;
  // Meant for a released pinned handle. A live one is left alone, and the erase tells whether the
  // flags were still there, so a record is not buried twice.
  if (!h || !CallbackNumber(h, &i) || h->live) return;
  if (callbackFlags_.erase(i)) callbacks_.Bury(*h);
}

void Sim::AllowLiveCallback(CallbackHandle h) {
  size_t i = 0;
  if (!h || !CallbackNumber(h, &i) || !h->live) return;
  // The handle stays live and HeldCallbacks still counts it; LiveCallbacks and Accounting pass
  // over it.
  if (auto it = callbackFlags_.find(i); it != callbackFlags_.end()) it->second |= CallbackAllowedLive;
}

int Sim::LiveCallbacks() const {
  int n = 0;
  for (const auto& [i, flags] : callbackFlags_)
    if (callbacks_.At(i).live && !(flags & CallbackAllowedLive)) ++n;
  return n;
}

int Sim::HeldCallbacks() const {
  int n = 0;
  // Released pinned handles keep their flags, hence the test for live. With three live handles,
  // one of them allowed, this gives 3 and LiveCallbacks 2.
  for (const auto& [i, flags] : callbackFlags_) n += callbacks_.At(i).live ? 1 : 0;
  return n;
}

// ---- transcript ----

bool Sim::Format(const char* what, const char* format, std::span<const Insert> inserts, Formatted* out) {
  *out = FormatWithInserts(format, inserts);
  if (out->ok) return true;
  Fault(std::string(what) + " \"" + format + "\" refused: " + out->problem);
  return false;
}

bool Sim::CatalogText(int32_t set, int32_t id, std::span<const Insert> inserts, std::string* out) {
  std::string key = std::to_string(set) + "/" + std::to_string(id);
  auto text = messages_.Text(set, id);
  // A text the catalog lacks is no failure: set 20, id 7 gives "[20/7]". Only a refused format
  // returns false, leaving *out as it was.
  if (!text) {
    *out = "[" + key + "]";
    return true;
  }
  Formatted f = FormatWithInserts(*text, inserts);
  if (!f.ok) {
    Fault("message " + key + " refused: " + f.problem);
    return false;
  }
  *out = std::move(f.text);
  return true;
}

void Sim::Record(std::string kind, std::string text) {
  if (!options_.keepTranscript) {
    if (echo_) echo_(TranscriptLine{std::move(kind), std::move(text)});
    return;
  }
  transcript_.push_back(TranscriptLine{std::move(kind), std::move(text)});
  if (echo_) echo_(transcript_.back());
}

std::vector<std::string> Sim::TranscriptOf(const std::string& kind) const {
  std::vector<std::string> out;
  for (auto& l : transcript_)
    if (l.kind == kind) out.push_back(l.text);
  return out;
}

bool Sim::TranscriptHas(const std::string& kind, const std::string& fragment) const {
  for (auto& l : transcript_)
    if (l.kind == kind && l.text.find(fragment) != std::string::npos) return true;
  return false;
}

void Sim::Fault(std::string text) {
  // Takes a copy, since the text is moved away below. A fault does not stop the caller, which goes
  // on and returns its own status.
  Record("fault", text);
  faults_.push_back(std::move(text));
}

std::vector<std::string> Sim::TakeFaults() {
  std::vector<std::string> out;
  out.swap(faults_);
  return out;
}

void Sim::StopSession(std::string why) {
  if (stopReason_.empty()) stopReason_ = std::move(why);
}

void Sim::Abandon(const std::string& why) {
  if (abandon_) abandon_(why);
  // _Exit runs no destructors and need not flush streams, so stdout is flushed by hand.
  std::fflush(stdout);
  std::fprintf(stderr, "%s; the session ends\n", why.c_str());
  std::_Exit(8);
}

void Sim::BetweenEvents() {
  for (auto& area : areas_) area->BetweenEvents();
}

std::vector<std::string> Sim::Accounting() const {
  std::vector<std::string> problems;
  for (auto& f : faults_) problems.push_back("fault: " + f);
  // The block the module hangs on the display-manager state lives as long as the session,
  // and so does what it holds, two levels down (the paste buffer's array and the texts of
  // its paths): found by their addresses in the blocks, whatever their layout.
  // Only a word within the span of the blocks and callback records can be one of them:
  // texts and counts (most of a long paste buffer) are passed over unlooked.
  auto [low, high] = pools_.Span();
  // Span gives {0, 0} when no block is live; kept as it is, the range would start at 0 instead of
  // at the callback records.
  if (low == high) low = high = callbacks_.Low();
  low = std::min(low, callbacks_.Low());
  high = std::max(high, callbacks_.High());
  std::set<const void*> sessionHeld;
  std::vector<const void*> kept;
  if (dm_.explorerRecord) kept.push_back(dm_.explorerRecord);
  // Level 0 reads the record, level 1 the blocks it points to, level 2 the blocks those point to.
  // Level 2 adds no more blocks, but its words still enter sessionHeld, so callback handles found
  // there are known. `to` is fixed before the scan because kept grows during it.
  for (size_t level = 0, from = 0; level < 3; ++level) {
    const size_t to = kept.size();
    for (size_t i = from; i < to; ++i) {
      const std::span<const std::byte> bytes = pools_.BlockBytes(kept[i]);
      // Only whole words at pointer alignment are read: with 8-byte pointers a 20-byte block gives
      // those at 0 and 8.
      for (size_t at = 0; at + sizeof(void*) <= bytes.size(); at += alignof(void*)) {
        const void* word = nullptr;
        std::memcpy(&word, bytes.data() + at, sizeof word);
        const auto address = reinterpret_cast<uintptr_t>(word);
        // insert fails for a word already seen, so blocks that point at each other are not
        // followed in circles.
        if (address < low || address >= high || !sessionHeld.insert(word).second) continue;
        if (level < 2 && word && !pools_.BlockBytes(word).empty()) kept.push_back(word);
      }
    }
    from = to;
  }
  pools_.Account(problems, kept);
  std::vector<size_t> live;
  for (const auto& [i, flags] : callbackFlags_)
    if (callbacks_.At(i).live && !(flags & CallbackAllowedLive)) live.push_back(i);
  std::sort(live.begin(), live.end());
  for (size_t i : live) {
    const HostCallback& c = callbacks_.At(i);
    // Passed over only when both hold: the host owner owns it and a kept block points to it.
    if (c.owner == &hostOwner_ && sessionHeld.count(&c)) continue;
    auto label = callbackLabels_.find(i);
    problems.push_back("callback handle #" + std::to_string(c.serial) +
                       (label == callbackLabels_.end() ? std::string() : " (" + label->second + ")") +
                       " never released");
  }
  for (auto& a : areas_) a->Account(problems);
  return problems;
}

}  // namespace sim
