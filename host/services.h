// Host services as the module calls them.  host/services/*.def is the one list of
// services (module number, routine number, name, signature); from it come
//  - host::svc::<Name>: a tag type carrying the numbers, the name and the signature;
//  - <Name>: a typed function that calls the routine through the context's table and
//    sets that module's used flag (the module's side);
//  - the host side's binding checks (simhost binds an implementation to each tag).
#pragma once
#include <cstdint>

#include "host/callbacks.h"
#include "host/context.h"
#include "host/entries.h"
#include "host/files.h"
#include "host/library.h"
#include "host/mddb.h"
#include "host/nodes.h"
#include "host/options.h"
#include "host/records.h"
#include "host/status.h"
#include "host/submit.h"
#include "host/tables.h"
#include "host/windows.h"

namespace host {

// The context that calls go through: the one the module was handed by mcn_main.
HostContext* CurrentContext();

template <class Tag, class Sig = typename Tag::Sig>
struct Caller;

template <class Tag, class R, class... A>
struct Caller<Tag, R(A...)> {
  static R Call(A... args) {
    HostModuleSlot& slot = CurrentContext()->modules[ModuleSlotIndex(Tag::module)];
    slot.used = 1;
    return reinterpret_cast<R (*)(A...)>(slot.routines[Tag::routine])(args...);
  }
};

struct ServiceId {
  uint32_t module;
  uint32_t routine;
  const char* name;
};

// Each service's place in the list, which the host's per-service counters use.
enum class ServiceIndex : int {
#define HOST_SERVICE(mod, rtn, name, ...) name,
#include "host/services/all.def"
#undef HOST_SERVICE
};

}  // namespace host

#define HOST_SERVICE(mod, rtn, name, ...)                     \
  namespace host::svc {                                       \
  struct name {                                               \
    static constexpr uint32_t module = mod;                   \
    static constexpr uint32_t routine = rtn;                  \
    static constexpr const char* text = #name;                \
    static constexpr ServiceIndex index = ServiceIndex::name; \
    using Sig = __VA_ARGS__;                                  \
  };                                                          \
  }                                                           \
  inline constexpr auto name = &host::Caller<host::svc::name>::Call;
#include "host/services/all.def"
#undef HOST_SERVICE

namespace host {

inline constexpr ServiceId kServices[] = {
#define HOST_SERVICE(mod, rtn, name, ...) {mod, rtn, #name},
#include "host/services/all.def"
#undef HOST_SERVICE
};

constexpr bool ServicesDistinct() {
  constexpr auto n = sizeof(kServices) / sizeof(kServices[0]);
  for (size_t i = 0; i < n; ++i)
    for (size_t j = i + 1; j < n; ++j)
      if (kServices[i].module == kServices[j].module && kServices[i].routine == kServices[j].routine) return false;
  return true;
}
static_assert(ServicesDistinct(), "two host services share a module and routine number");

inline constexpr int kServiceCount = static_cast<int>(sizeof(kServices) / sizeof(kServices[0]));

}  // namespace host
