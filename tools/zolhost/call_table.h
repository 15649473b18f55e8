// The module's routines as a caller sees them: number, name, result and each parameter
// with its type and kind, all taken from host/routines.def.  An argument travels as a
// 64-bit word; a routine's invoker turns each word into its parameter's type and calls the
// entry through its own signature, so no routine is ever called with a guessed list.
#pragma once
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>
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

struct Param {
  const char* name = nullptr;
  const char* typeName = nullptr;  // as the list writes it: "HostWindow*"
  Kind kind = Kind::Unused;
  Type type;
  // The record of host/record_layouts.def it points to, or null; `opaque` for a pointer
  // to void, which may be given any record of the table.
  const host::RecordLayout* record = nullptr;
  bool opaque = false;
  // A text read or written as a field of this many bytes (a libref, a type); 0 for one
  // that is counted or terminated.
  int width = 0;
};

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
#define P(type, name, kind, ...)                                                        \
  Param{#name, #type, Kind::kind, TypeOf<type>(), RecordOf<type>(), PointsToVoid<type>() \
            __VA_OPT__(, static_cast<int>(__VA_ARGS__))},
#define ROUTINE(n, name, result, ...) inline constexpr Param name[] = {__VA_ARGS__ Param{}};
#define PLACEHOLDER ROUTINE
#define EMPTY(n)
#include "host/routines.def"
#undef ROUTINE
#undef PLACEHOLDER
#undef EMPTY
#undef P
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
