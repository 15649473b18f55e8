// Callback handles: a module (or host) function made callable by the host, with the
// signature it was made for, an owner and a live flag.  Every call goes through
// InvokeCallback, which refuses a dead handle or a signature that does not match.
#pragma once
#include <cstdint>
#include <string_view>
#include <type_traits>

#include "host/status.h"

struct HostContext;
using RoutineEntry = void (*)();

namespace host {

constexpr uint64_t Fnv1a(std::string_view s) {
  uint64_t h = 1469598103934665603ull;
  for (char c : s) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// A stable number for a function type, the same in every binary built from these headers.
// Computed by the compiler: every callback call compares it.
template <class Sig>
constexpr uint64_t SignatureTag() {
  constexpr uint64_t tag = Fnv1a(__PRETTY_FUNCTION__);
  return tag;
}

// Tag of a method that takes any arguments and ignores them (the spare control methods).
inline constexpr uint64_t AnyArgumentsTag = 0x414e59415247ull;

}  // namespace host

struct HostCallback {
  RoutineEntry entry;
  uint64_t tag;
  void* owner;
  int32_t live;
  int32_t serial;
  // The host's hook for a refused call; never null for a handle the host made.
  void (*fault)(const HostCallback* handle, uint64_t expectedTag);
};
using CallbackHandle = HostCallback*;

namespace host {

// What a refused call answers in place of its result: null for a pointer, else the status.
template <class R>
constexpr R RefusedCall(int64_t status = StatusFailed) {
  if constexpr (std::is_void_v<R>) {
    return;
  } else if constexpr (std::is_pointer_v<R>) {
    return nullptr;
  } else {
    return static_cast<R>(status);
  }
}

template <class Sig>
struct Invoker;

template <class R, class... A>
struct Invoker<R(A...)> {
  static R Call(CallbackHandle h, A... args) {
    if (h == nullptr) return RefusedCall<R>();
    if (!h->live || (h->tag != AnyArgumentsTag && h->tag != SignatureTag<R(A...)>())) {
      if (h->fault) h->fault(h, SignatureTag<R(A...)>());
      return RefusedCall<R>();
    }
    if (h->tag == AnyArgumentsTag) {
      // Such a method is defined without parameters, so it is called without them.
      if constexpr (std::is_void_v<R>) {
        reinterpret_cast<void (*)()>(h->entry)();
        return;
      } else {
        return static_cast<R>(reinterpret_cast<int32_t (*)()>(h->entry)());
      }
    }
    return reinterpret_cast<R (*)(A...)>(h->entry)(args...);
  }
};

}  // namespace host

// Calls a callback handle as a function of type Sig.
template <class Sig, class... Args>
auto InvokeCallback(CallbackHandle h, Args&&... args) {
  return host::Invoker<Sig>::Call(h, std::forward<Args>(args)...);
}
