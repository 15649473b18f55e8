// Routines that the description lines name, found by their 8-character names: an engine's
// option routine, which builds the whole options control, and choice routines, which list
// a choice's values while the form is built.  A choice routine runs under the host's
// condition handler; the call in progress is known to the module alone, so that nothing a
// user can set decides where a failure comes back to.
#include <cstring>

#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/pool_memory.h"
#include "module/routines.h"
#include "module/text.h"
#include "selectors/lib_option.h"

namespace zolzu2 {

namespace {

constexpr int32_t kTitleCapacity = 128;
constexpr int32_t kStopStyle = 16;

// One choice routine call under the condition handler.  The handler finds the innermost
// call here; a call made while another runs (a routine that builds a form) stacks on it.
struct ChoiceCall {
  ChoiceCall* outer;
  bool aborted;
  Status status;
};
ChoiceCall* g_choiceCall = nullptr;

class CallInProgress {
 public:
  CallInProgress() : call_{g_choiceCall, false, 0} { g_choiceCall = &call_; }
  ~CallInProgress() { g_choiceCall = call_.outer; }
  CallInProgress(const CallInProgress&) = delete;
  CallInProgress& operator=(const CallInProgress&) = delete;
  const ChoiceCall& call() const { return call_; }

 private:
  ChoiceCall call_;
};

// Logs the notice and shows it in a box titled with the failure title.
void TellUser(HostWindow* parent, int32_t id, const char* name8) {
  char text[NoticeTextCapacity + 1];
  const int32_t n = MessageText(text, NoticeTextCapacity, LibraryTextSet, id, ins::Field(name8, 8));
  text[n] = '\0';
  char title[kTitleCapacity + 1];
  const int32_t t = MessageText(title, kTitleCapacity, LibraryTextSet, libopt::FailureTitle);
  title[t] = '\0';
  LogLine("%s", ins::CStr(text));
  MessageBoxText(parent != nullptr ? parent->frame : nullptr, text, kStopStyle, title);
}

int32_t NoticeFor(Status s) {
  if (StatusIs(s, StatusRoutineModuleMissing)) return libopt::ModuleMissing;
  if (StatusIs(s, StatusRoutineNotFound)) return libopt::NoSuchRoutine;
  return libopt::CannotLoad;
}

Status NoMemory() {
  IssueMessage(LibraryTextSet, libopt::NoMemory);
  return StatusFailed;
}

// Copies the routine's strings into the item as its choices.
Status KeepChoices(MemoryPool* itemPool, LibOptionItem& item, const char* first, int32_t last) {
  const int32_t count = last + 1;
  auto* choices = static_cast<TextItem*>(
      AllocatorAlloc(itemPool, static_cast<int64_t>(count) * sizeof(TextItem), PoolFlagsRecord));
  if (choices == nullptr) return NoMemory();
  item.choices = choices;
  const char* at = first;
  for (int32_t i = 0; i < count; ++i) {
    const auto length = static_cast<int32_t>(std::strlen(at));
    bool failed = false;
    char* copy = PoolCopy(itemPool, at, length, &failed);
    if (failed) return NoMemory();
    choices[i] = TextItem{static_cast<uint32_t>(length), 0, copy};
    item.choiceCount = i + 1;
    at += length + 1;
  }
  return 0;
}

}  // namespace

bool HandOffToEngineRoutine(const EngineLine& line, ControlHandle** out, HostWindow* parent, void* third,
                            uint32_t word, ControlAttribute* list, int32_t count, CallbackHandle callback,
                            Status* status) {
  void* routine = nullptr;
  if (line.routineTooLong) {
    TellUser(parent, libopt::CannotLoad, line.routineName);
    return false;
  }
  if (Status s = HostLoadRoutine(&routine, line.routineName, LoadRoutineCapacity, LoadRoutineMode, 0,
                                 LoadRoutineFlags);
      s != 0) {
    TellUser(parent, NoticeFor(s), line.routineName);
    return false;
  }
  RoutineEntry entry = nullptr;
  if (HostRoutineEntry(routine, &entry) != 0 || entry == nullptr) {
    TellUser(parent, libopt::NoEntry, line.routineName);
    return false;
  }
  *status = reinterpret_cast<ControlCreateRoutine*>(entry)(out, parent, third, word, list, count, callback);
  return true;
}

Status LibOptionFillChoices(MemoryPool* itemPool, LibOptionItem& item, const char* text, int32_t length) {
  const int32_t bar = FindSeparator(text, length, 0);
  const int32_t nameLength = bar < 0 ? length : bar;
  // A longer name is another routine's name cut short: it names none.
  if (nameLength > 8) return StatusRoutineNotFound;
  char name[8];
  CopyBlankPadded(text, nameLength, name, 8);
  const char* arguments = bar < 0 ? nullptr : text + bar + 1;
  const int32_t argumentLength = bar < 0 ? 0 : length - bar - 1;

  void* routine = nullptr;
  if (Status s = HostLoadRoutine(&routine, name, LoadRoutineCapacity, LoadRoutineMode, 0, LoadRoutineFlags); s != 0)
    return s;
  RoutineEntry entry = nullptr;
  if (Status s = HostRoutineEntry(routine, &entry); s != 0) return s;
  if (entry == nullptr) return 0;

  OwnedPool scratch(HostPoolCreate(nullptr, 1024, 0));
  if (!scratch) return NoMemory();
  OwnedCallback handler;
  if (Status s = MakeCallback(&LibOptionChoiceAbort, handler.out(), Session()); s != 0 || !handler)
    return s != 0 ? s : StatusFailed;
  const char* first = nullptr;
  int32_t last = 0;
  Status result = 0;
  bool aborted = false;
  {
    CallInProgress call;
    if (Status s = HostPushConditionHandler(ConditionKind, ConditionFlags, handler.get()); s != 0) return s;
    result = reinterpret_cast<ChoiceRoutine*>(entry)(scratch.get(), &first, &last, arguments, argumentLength);
    HostPopConditionHandler(ConditionKind, ConditionFlags);
    aborted = call.call().aborted;
  }
  handler.Free();
  if (aborted || result != 0) return StatusRoutineFailed;
  if (last < 0) {
    item.kind = OptionText;
    return 0;
  }
  if (first == nullptr) return StatusRoutineFailed;
  return KeepChoices(itemPool, item, first, last);
}

Status LibOptionChoiceAbort(Status) {
  ChoiceCall* call = g_choiceCall;
  if (call == nullptr) return StatusFailed;
  call->aborted = true;
  call->status = StatusRoutineFailed;
  return HostLongJump(call, StatusRoutineFailed);
}

}  // namespace zolzu2
