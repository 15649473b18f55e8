// The module's routines as a caller sees them: number, name, result and each parameter
// with its type and kind, all taken from host/routines.def.  An argument travels as a
// 64-bit word; a routine's invoker turns each word into its parameter's type and calls the
// entry through its own signature, so no routine is ever called with a guessed list.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "host/entries.h"
#include "host/favorites.h"
#include "host/fields.h"
#include "host/files.h"
#include "host/key_events.h"
#include "host/library.h"
#include "host/record_layouts.h"
#include "host/registry.h"
#include "host/routines.h"
#include "host/selectors.h"
#include "host/status.h"

namespace calls {

enum class Kind { Integer, Length, TextIn, TextOut, LengthOut, Handle, HandleOut, Path, Records, Callback, Unused };

// What a parameter's word stands for: an integer of `size` bytes, or a pointer `depth`
// levels deep to values of `size` bytes (a record's size; 1 for void and char).
struct Type {
  int depth = 0;
  int size = 0;
  bool isSigned = false;
};

template <class T>
constexpr Type TypeOf() {
  using U = std::remove_cv_t<T>;
  if constexpr (std::is_pointer_v<U>) {
    Type t = TypeOf<std::remove_pointer_t<U>>();
    ++t.depth;
    return t;
  } else if constexpr (std::is_void_v<U> || std::is_function_v<U>) {
    return Type{0, 1, false};  // what a byte pointer would see
  } else {
    return Type{0, static_cast<int>(sizeof(U)), std::is_signed_v<U>};
  }
}

// What a pointer parameter points to, at its last level.
template <class T>
struct Pointee {
  using type = std::remove_cv_t<T>;
};
template <class T>
struct Pointee<T*> : Pointee<T> {};
template <class T>
struct Pointee<T* const> : Pointee<T> {};
template <class T>
constexpr const host::RecordLayout* RecordOf() {
  return host::RecordLayoutOf<typename Pointee<T>::type>::value;
}
template <class T>
constexpr bool PointsToVoid() {
  return std::is_pointer_v<T> && std::is_void_v<typename Pointee<T>::type>;
}

// Host objects that are entry points a routine calls, not records it reads: a pool.
template <class T>
inline constexpr bool kCallsEntries = false;
template <>
inline constexpr bool kCallsEntries<MemoryPool> = true;
template <class T>
constexpr bool CallsEntries() {
  return kCallsEntries<typename Pointee<T>::type>;
}

// How a parameter is tied to others it speaks of (host/routines.def): the names of those
// others, comma separated, and in `value` what a 0 stands for (Capacity; 0 when nothing
// does) or the integer's value that makes the other a list (ListWhen).
enum class TieKind { None, Length, Capacity, Count, ListWhen };
struct Tie {
  TieKind kind = TieKind::None;
  const char* names = nullptr;
  int64_t value = 0;
};

struct Param {
  const char* name = nullptr;
  const char* typeName = nullptr;  // as the list writes it: "HostWindow*"
  Kind kind = Kind::Unused;
  Type type;
  // The record of host/record_layouts.def it points to, or null; `opaque` for a pointer
  // to void, which may be given any record of the table.
  const host::RecordLayout* record = nullptr;
  bool opaque = false;
  // A handle whose own entries the routine calls: no buffer of zeros stands in for it.
  bool callsEntries = false;
  // A text read or written as a field of this many bytes (a libref, a type), or records
  // read as that many; 0 for a text that is counted or terminated.
  int width = 0;
  Tie tie = {};
};

// A parameter with what follows its kind in the list: a field's width, or a tie.
constexpr Param With(Param p) { return p; }
constexpr Param With(Param p, int64_t width) {
  p.width = static_cast<int>(width);
  return p;
}
constexpr Param With(Param p, Tie tie) {
  p.tie = tie;
  return p;
}

using Invoker = int64_t (*)(RoutineEntry entry, const uint64_t* words);

struct Routine {
  int number;
  const char* name;  // null for the empty entry
  bool placeholder;
  const char* result;  // "Status", "int32_t", "void", ...
  std::span<const Param> params;
  Invoker invoke;
};

// A record handed over whole travels as the address of a copy.
template <class T>
T FromWord(uint64_t word) {
  if constexpr (std::is_pointer_v<T>)
    return reinterpret_cast<T>(static_cast<uintptr_t>(word));
  else if constexpr (std::is_class_v<T>)
    return *reinterpret_cast<const T*>(static_cast<uintptr_t>(word));
  else
    return static_cast<T>(word);
}

template <class Sig>
struct Invoke;
template <class R, class... A>
struct Invoke<R(A...)> {
  static int64_t Run(RoutineEntry entry, const uint64_t* words) {
    return Call(entry, words, std::index_sequence_for<A...>{});
  }
  template <size_t... I>
  static int64_t Call(RoutineEntry entry, [[maybe_unused]] const uint64_t* words, std::index_sequence<I...>) {
    auto f = reinterpret_cast<R (*)(A...)>(entry);
    if constexpr (std::is_void_v<R>) {
      f(FromWord<A>(words[I])...);
      return 0;
    } else if constexpr (std::is_floating_point_v<R>) {
      const double value = f(FromWord<A>(words[I])...);
      return std::bit_cast<int64_t>(value);  // the result's bits; `result` says it is a double
    } else if constexpr (std::is_pointer_v<R>) {
      return static_cast<int64_t>(reinterpret_cast<intptr_t>(f(FromWord<A>(words[I])...)));
    } else {
      return static_cast<int64_t>(f(FromWord<A>(words[I])...));
    }
  }
};

namespace detail {
#define P(type, name, kind, ...)                                                                   \
  With(Param{#name, #type, Kind::kind, TypeOf<type>(), RecordOf<type>(), PointsToVoid<type>(),     \
             CallsEntries<type>()} __VA_OPT__(, __VA_ARGS__)),
#define LengthOf(text) Tie{TieKind::Length, #text}
#define CapacityOf(buffer, ...) Tie{TieKind::Capacity, #buffer __VA_OPT__(, __VA_ARGS__)}
#define CountOf(...) Tie{TieKind::Count, #__VA_ARGS__}
#define ListWhen(integer, value) Tie{TieKind::ListWhen, #integer, value}
#define ROUTINE(n, name, result, ...) inline constexpr Param name[] = {__VA_ARGS__ Param{}};
#define PLACEHOLDER ROUTINE
#define EMPTY(n)
#include "host/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY
#undef P
#undef LengthOf
#undef CapacityOf
#undef CountOf
#undef ListWhen
}  // namespace detail

inline constexpr Routine kRoutines[] = {
#define ROUTINE(n, name, result, ...) \
  Routine{n, #name, false, #result, {detail::name, std::size(detail::name) - 1}, &Invoke<routine::name::Sig>::Run},
#define PLACEHOLDER(n, name, result, ...) \
  Routine{n, #name, true, #result, {detail::name, std::size(detail::name) - 1}, &Invoke<routine::name::Sig>::Run},
#define EMPTY(n) Routine{n, nullptr, false, "", {}, nullptr},
#include "host/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY
};
static_assert(std::size(kRoutines) == RoutineCount);

// The words a call may carry at most (the longest parameter list).
inline constexpr size_t kMaxParams = [] {
  size_t most = 0;
  for (const Routine& r : kRoutines) most = r.params.size() > most ? r.params.size() : most;
  return most;
}();

// "integer", "text in", ... as help texts and messages name a kind.
constexpr const char* KindName(Kind k) {
  switch (k) {
    case Kind::Integer: return "integer";
    case Kind::Length: return "length";
    case Kind::TextIn: return "text in";
    case Kind::TextOut: return "text buffer out";
    case Kind::LengthOut: return "length out";
    case Kind::Handle: return "handle";
    case Kind::HandleOut: return "handle out";
    case Kind::Path: return "path";
    case Kind::Records: return "records";
    case Kind::Callback: return "callback";
    case Kind::Unused: return "unused";
  }
  return "?";
}

constexpr bool IsPointer(const Param& p) { return p.type.depth > 0; }

// Calls f(index) for each parameter that p's tie names, in the tie's order; -1 for a name
// the routine has no parameter of.
template <class F>
constexpr void ForEachTied(const Routine& r, const Param& p, F f) {
  std::string_view names = p.tie.names ? p.tie.names : "";
  while (!names.empty()) {
    const size_t comma = names.find(',');
    std::string_view one = names.substr(0, comma);
    while (!one.empty() && one.front() == ' ') one.remove_prefix(1);
    while (!one.empty() && one.back() == ' ') one.remove_suffix(1);
    int index = -1;
    for (size_t i = 0; i < r.params.size(); ++i)
      if (std::string_view(r.params[i].name) == one) index = static_cast<int>(i);
    f(index);
    names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
  }
}

// The bytes one element of an array that a count speaks of takes.
constexpr int64_t ElementBytes(const Param& array) {
  return array.type.depth > 1 ? static_cast<int64_t>(sizeof(void*)) : array.type.size;
}

// Every tie names parameters of its own routine, of kinds it can speak of: a length or a
// capacity one text or buffer, a count one array or more, a list choice an integer.
constexpr bool TiesHold() {
  for (const Routine& r : kRoutines) {
    for (const Param& p : r.params) {
      if (p.tie.kind == TieKind::None) continue;
      const bool length = p.kind == Kind::Length || p.kind == Kind::LengthOut;
      bool ok = true;
      int named = 0;
      ForEachTied(r, p, [&](int i) {
        ++named;
        if (i < 0) {
          ok = false;
          return;
        }
        const Param& t = r.params[static_cast<size_t>(i)];
        switch (p.tie.kind) {
          case TieKind::Length:
            ok = ok && length && (t.kind == Kind::TextIn || t.kind == Kind::TextOut || t.kind == Kind::Records);
            break;
          case TieKind::Capacity: ok = ok && length && t.kind == Kind::TextOut; break;
          case TieKind::Count: ok = ok && p.kind == Kind::Length && t.kind == Kind::Records && IsPointer(t); break;
          case TieKind::ListWhen: ok = ok && p.kind == Kind::TextIn && t.kind == Kind::Integer; break;
          case TieKind::None: break;
        }
      });
      if (!ok || named == 0 || (p.tie.kind != TieKind::Count && named != 1)) return false;
    }
  }
  return true;
}
static_assert(TiesHold(), "routines.def: each tie names parameters of its routine of a kind it can speak of");

// A tie as help shows it: "the length of title".
inline std::string TieText(const Param& p) {
  const std::string names = p.tie.names ? p.tie.names : "";
  switch (p.tie.kind) {
    case TieKind::Length: return "the length of " + names;
    case TieKind::Capacity:
      return "the bytes " + names + " holds" + (p.tie.value ? " (0: " + std::to_string(p.tie.value) + ")" : "");
    case TieKind::Count: return "how many " + names + " hold";
    case TieKind::ListWhen: return "a list when " + names + " is " + std::to_string(p.tie.value);
    case TieKind::None: break;
  }
  return {};
}

// The bytes the routine reads or writes through what is handed over for a pointer
// parameter, at the least: its field, or the record (for a pointer to a pointer, the
// pointer) it points to; 1 where it points to bytes or to any record.
constexpr int64_t LeastBytes(const Param& p) {
  if (p.width > 0) return p.width;
  if (p.type.depth > 1) return static_cast<int64_t>(sizeof(void*));
  return p.type.depth == 1 ? p.type.size : 1;
}

// The name of a status word the host interface defines, or null.
inline const char* StatusName(int32_t s) {
  static constexpr std::pair<Status, const char*> kNames[] = {
      {StatusAccessDenied, "StatusAccessDenied"},
      {StatusAttributeUnsupported, "StatusAttributeUnsupported"},
      {StatusAttributesIgnored, "StatusAttributesIgnored"},
      {StatusCallbackFailed, "StatusCallbackFailed"},
      {StatusCancelled, "StatusCancelled"},
      {StatusEndOfEntry, "StatusEndOfEntry"},
      {StatusEntryNotFound, "StatusEntryNotFound"},
      {StatusEntryNotReplaced, "StatusEntryNotReplaced"},
      {StatusFailed, "StatusFailed"},
      {StatusFieldOverflow, "StatusFieldOverflow"},
      {StatusFilerefUnassigned, "StatusFilerefUnassigned"},
      {StatusFolderExists, "StatusFolderExists"},
      {StatusFolderNotEmpty, "StatusFolderNotEmpty"},
      {StatusFormatUnreadable, "StatusFormatUnreadable"},
      {StatusHostFileError, "StatusHostFileError"},
      {StatusKeyHasSubkeys, "StatusKeyHasSubkeys"},
      {StatusKeyNotFound, "StatusKeyNotFound"},
      {StatusLibraryNotAssigned, "StatusLibraryNotAssigned"},
      {StatusLibraryReadOnly, "StatusLibraryReadOnly"},
      {StatusListReturned, "StatusListReturned"},
      {StatusMemberExists, "StatusMemberExists"},
      {StatusMemberNameInvalid, "StatusMemberNameInvalid"},
      {StatusMemberNotFound, "StatusMemberNotFound"},
      {StatusMemberUnreadable, "StatusMemberUnreadable"},
      {StatusMemberWriteFailed, "StatusMemberWriteFailed"},
      {StatusNoFavoriteNumber, "StatusNoFavoriteNumber"},
      {StatusNoMemberMatched, "StatusNoMemberMatched"},
      {StatusNoMoreEntries, "StatusNoMoreEntries"},
      {StatusNotAFolder, "StatusNotAFolder"},
      {StatusNotSupported, "StatusNotSupported"},
      {StatusOk, "StatusOk"},
      {StatusOutOfMemory, "StatusOutOfMemory"},
      {StatusPartialCopy, "StatusPartialCopy"},
      {StatusPathExists, "StatusPathExists"},
      {StatusPathInvalid, "StatusPathInvalid"},
      {StatusPathNotFound, "StatusPathNotFound"},
      {StatusPathTooLong, "StatusPathTooLong"},
      {StatusRecordTooLong, "StatusRecordTooLong"},
      {StatusRegistryBadKey, "StatusRegistryBadKey"},
      {StatusRegistryInvalid, "StatusRegistryInvalid"},
      {StatusRegistryReadOnly, "StatusRegistryReadOnly"},
      {StatusRegistryRefused, "StatusRegistryRefused"},
      {StatusRemoveFailed, "StatusRemoveFailed"},
      {StatusRenameTargetExists, "StatusRenameTargetExists"},
      {StatusRoutineFailed, "StatusRoutineFailed"},
      {StatusSameFile, "StatusSameFile"},
      {StatusTargetExists, "StatusTargetExists"},
      {StatusUnknownFormat, "StatusUnknownFormat"},
      {StatusValueNotFound, "StatusValueNotFound"},
      {StatusValueTooLarge, "StatusValueTooLarge"},
  };
  for (const auto& [status, name] : kNames)
    if (status == s) return name;
  return nullptr;
}

// A word that reads as a status: success, a failure, or a status with a name.
inline bool IsStatus(int32_t s) { return s == 0 || s < 0 || StatusName(s) != nullptr; }

}  // namespace calls
