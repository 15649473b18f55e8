// What the member copies share with the member operations: name resolution as a caller
// with its own log type runs it, the profile catalog's guard, and the status words.
#pragma once
#include <cstdint>

#include "host/library.h"
#include "host/messages.h"
#include "host/windows.h"

namespace zolzu2 {

inline constexpr Status kNoMemberMatched = StatusNoMemberMatched;
// No memory for the choice list.
inline constexpr Status StatusNoChoiceMemory = static_cast<Status>(0x80004829u);
// MemberOpData found no usable name.
inline constexpr Status StatusNameNotResolved = static_cast<Status>(0x80403809u);

// ResolveMemberName, with the type the log line names given apart.
Status ResolveName(const char* libref8, char* name, int32_t length, const char* type8, const char* logType8);

// Whether the name is ZOLUSER.PROFILE of type CATALOG, in any case.
bool NamesProfileCatalog(const char* libref8, const CountedName& name, const char* type8);
// Tells the user (when there is a window) that the profile catalog stays; StatusFailed.
Status RefuseProfileCatalog(HostFrame* window, msg::MessageId text);

// A copy's library as the host knows it: the libref upper-cased and, once checked, what
// HostLibraryCheck told of it.
struct LibrarySide {
  explicit LibrarySide(const char* libref8);
  void Check();
  char libref[LibrefLength];
  LibraryInfo info{};
  bool known = false;  // the host knows the libref
};
// One library: the same libref, or two librefs on one folder as the host identifies it.
bool SameLibrary(const LibrarySide& a, const LibrarySide& b);

// The replace question by the caller's run state (TransferConfirmState): 0 to replace,
// StatusFailed not to.  Without a state it asks OK/Cancel and writes no state; with a
// state other than TransferAsk it replaces without asking.  Without a window it asks
// without a parent.  `question` is needed only when it asks.
Status AskReplace(HostFrame* window, const char* question, int32_t* state);

}  // namespace zolzu2
