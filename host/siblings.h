// Sibling modules as the module calls them.  host/siblings.def is the one list; from it
// come
//  - host::sib::module::<Module>: the module's id and its 8-byte blank-padded name;
//  - host::sib::<CallName>: a tag with the module, the routine number and the signature;
//  - <CallName>: a typed call through the sibling's routine table, which answers
//    StatusFailed (or null) while the sibling is not loaded instead of jumping nowhere;
//  - the stand-ins' binding checks (simhost/siblings/).
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "host/entries.h"
#include "host/folders.h"
#include "host/services.h"

namespace host {

// The mode of HostLoadModule in which the module loads a sibling.
inline constexpr int32_t SiblingLoadMode = 2;

template <class Tag, class Sig = typename Tag::Sig>
struct SiblingCaller;

template <class Tag, class R, class... A>
struct SiblingCaller<Tag, R(A...)> {
  static R Call(A... args) {
    HostModuleSlot& slot = CurrentContext()->modules[ModuleSlotIndex(Tag::Module::id)];
    if (!slot.routines || slot.count <= static_cast<int32_t>(Tag::routine) || !slot.routines[Tag::routine])
      return RefusedCall<R>();
    slot.used = 1;
    return reinterpret_cast<R (*)(A...)>(slot.routines[Tag::routine])(args...);
  }
};

// A module name blank padded to 8 bytes.
template <size_t N>
constexpr std::array<char, 8> ModuleName8(const char (&name)[N]) {
  static_assert(N - 1 <= 8, "module names have at most 8 characters");
  std::array<char, 8> out{' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
  for (size_t i = 0; i + 1 < N; ++i) out[i] = name[i];
  return out;
}

}  // namespace host

#define SIBLING_MODULE(mod, number)                                         \
  namespace host::sib::module {                                             \
  struct mod {                                                              \
    static constexpr uint32_t id = number;                                  \
    static constexpr std::array<char, 8> name8 = host::ModuleName8(#mod);  \
  };                                                                        \
  }
#include "host/siblings.def"
#undef SIBLING_MODULE

namespace host {
// Loads a sibling so that its routines can be called; a negative answer means it cannot be.
template <class Module>
Status LoadSibling() {
  return HostLoadModule(Module::id, Module::name8.data(), SiblingLoadMode);
}
}  // namespace host

#define SIBLING_ROUTINE(mod, rtn, name, ...)        \
  namespace host::sib {                             \
  struct name {                                     \
    using Module = module::mod;                     \
    static constexpr uint32_t routine = rtn;        \
    static constexpr const char* text = #name;      \
    using Sig = __VA_ARGS__;                        \
  };                                                \
  }                                                 \
  inline constexpr auto name = &host::SiblingCaller<host::sib::name>::Call;
#include "host/siblings.def"
#undef SIBLING_ROUTINE
