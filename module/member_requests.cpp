/*
 * Builds the host's requests for library members and applies each library's own rule on name case.
 * The builders upper-case librefs and types but leave the member name's case as given.
 */
#include "module/member_requests.h"

#include <algorithm>
#include <cstring>

#include "module/host_calls.h"
#include "module/text.h"

namespace zolzu2 {

void MemberTypeOf(const char* type8, char* out) {
  // Allows out to be type8 itself or overlap it.
  std::memmove(out, type8, TypeLength);
  UpcaseInPlace(out, TypeLength);
  // Compared after upper-casing, so "table   " becomes kDataType too.
  if (std::memcmp(out, "TABLE   ", TypeLength) == 0) std::memcpy(out, kDataType, TypeLength);
}

MemberRequest MakeMemberRequest(const char* libref8, const char* name, int32_t length, const char* type8) {
  MemberRequest r{};
  std::memcpy(r.libref, libref8, LibrefLength);
  UpcaseInPlace(r.libref, LibrefLength);
  if (length > NameLength) {
    r.longNameLength = static_cast<int16_t>(length);
    // Only the pointer is kept, so the caller's name must outlive the request; a shorter name is
    // copied.
    r.longName = name;
    r.flags = MemberLongName;
  } else if (length > 0) {
    r.nameLength = static_cast<int16_t>(length);
    std::memcpy(r.name, name, static_cast<size_t>(length));
  }
  MemberTypeOf(type8, r.type);
  return r;
}

MemberOpenRequest MakeMemberOpenRequest(const char* libref8, const char* name, int32_t length, const char* type8,
                                        uint32_t openFlags) {
  MemberOpenRequest r{};
  r.member = MakeMemberRequest(libref8, name, length, type8);
  r.openFlags = openFlags;
  r.position = -1;
  r.one = 1;
  return r;
}

bool KeepsNameCase(const char* libref8) { return HostLibraryKeepsNameCase(libref8) != 0; }

void CaseMemberName(const char* libref8, char* name, int32_t length) {
  if (!KeepsNameCase(libref8)) UpcaseInPlace(name, length);
}

bool SameMemberName(const char* libref8, const char* a, int32_t aLength, const char* b, int32_t bLength) {
  if (!KeepsNameCase(libref8)) return EqualIgnoreCase(a, aLength, b, bLength);
  // Lengths must match before any bytes are compared; the clamp keeps a negative length from
  // becoming a huge size.
  return aLength == bLength && std::memcmp(a, b, static_cast<size_t>(std::max(aLength, 0))) == 0;
}

Status CheckLibrary(const char* libref8, LibraryInfo* info) {
  LibraryInfo scratch{};
  // A caller wanting only the status passes null.
  LibraryInfo* record = info ? info : &scratch;
  *record = LibraryInfo{};
  std::memcpy(record->libref, libref8, LibrefLength);
  return HostLibraryCheck(Session(), record);
}

}  // namespace zolzu2
