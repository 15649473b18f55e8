// The module's side of the host: its kept context and module handle, and typed helpers
// over the services that take callback functions or inserts.
#pragma once
#include <algorithm>
#include <array>
#include <cstdint>

#include "host/messages.h"
#include "host/services.h"

namespace zolzu2 {

HostContext* Context();
ModuleHandle Module();

inline HostSession* Session() { return Context()->session; }
inline HostOwner* HostOwnerOf() { return Context()->owner; }

// The owner word of the session that work is done for: the alternate session record's,
// or the current session's when there is no alternate one.
inline void* SessionOwnerWord() {
  HostSession* s = Context()->alternateSession ? Context()->alternateSession : Context()->session;
  return &s->owner;
}
// The session that the owner word names (the host answers 1 for the current one); null
// when it names none.
inline HostSession* OwnerSession() {
  HostSession* found = HostFindSession(SessionOwnerWord());
  return found == reinterpret_cast<HostSession*>(1) ? Session() : found;
}

// Wraps a function of the module as a callback handle; the signature goes with it.
template <class F>
Status MakeCallback(F* function, CallbackHandle* out, void* owner) {
  return HostCreateCallbackHandle(reinterpret_cast<RoutineEntry>(function), host::SignatureTag<F>(), out, owner,
                                  Module());
}

// Wraps a method that takes any arguments and ignores them.
inline Status MakeAnyArgumentsCallback(Status (*function)(), CallbackHandle* out, void* owner) {
  return HostCreateCallbackHandle(reinterpret_cast<RoutineEntry>(function), host::AnyArgumentsTag, out, owner,
                                  Module());
}

template <class... I>
Status LogLine(const char* format, I... inserts) {
  std::array<Insert, sizeof...(I)> list{inserts...};
  return HostLogLine(format, list.data(), static_cast<int32_t>(list.size()));
}

// A catalog text put into the buffer without a terminator; answers its length, which
// is never below 0 nor above the capacity, so that callers can use it as it comes.
template <class... I>
int32_t MessageText(char* buffer, int32_t capacity, int32_t set, int32_t id, I... inserts) {
  std::array<Insert, sizeof...(I)> list{inserts...};
  const int32_t n = HostMessageText(buffer, capacity, set, id, list.data(), static_cast<int32_t>(list.size()));
  return std::clamp(n, 0, std::max(capacity, 0));
}

template <class... I>
int32_t MessageText(char* buffer, int32_t capacity, msg::MessageId id, I... inserts) {
  return MessageText(buffer, capacity, id.set, id.number, inserts...);
}

// Reads the request's number through HostReadNumber: the text's first textLength bytes
// into the 8-byte result.  A request the service cannot take is refused.
inline Status HostReadNumberRequest(const NumberReadRequest& request) {
  if (request.text == nullptr || request.result == nullptr || request.resultSize != sizeof(double) ||
      request.textLength > static_cast<uint32_t>(INT32_MAX))
    return StatusFailed;
  return HostReadNumber(request.text, static_cast<int32_t>(request.textLength), request.result);
}

template <class... I>
Status IssueMessage(int32_t set, int32_t id, I... inserts) {
  std::array<Insert, sizeof...(I)> list{inserts...};
  return HostIssueMessage(set, id, list.data(), static_cast<int32_t>(list.size()));
}
template <class... I>
Status IssueMessage(msg::MessageId id, I... inserts) {
  return IssueMessage(id.set, id.number, inserts...);
}

// A catalog text in a window's message line.
template <class... I>
Status WindowMessage(HostFrame* window, msg::MessageId id, I... inserts) {
  std::array<Insert, sizeof...(I)> list{inserts...};
  return HostWindowMessage(window, 0, 1, id.set, id.number, list.data(), static_cast<int32_t>(list.size()));
}
// The same for a notice that work was done (the host's other pair of flags).
template <class... I>
Status WindowNotice(HostFrame* window, msg::MessageId id, I... inserts) {
  std::array<Insert, sizeof...(I)> list{inserts...};
  return HostWindowMessage(window, 1, 0, id.set, id.number, list.data(), static_cast<int32_t>(list.size()));
}

}  // namespace zolzu2
