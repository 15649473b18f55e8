// The request records of the host's library and member services, built the one way the
// host expects them: zero-filled, libref and type upper-cased, a TABLE member sent as
// DATA, and a name longer than a name field carried in the long-name fields.
#pragma once
#include <cstdint>

#include "host/library.h"

namespace zolzu2 {

inline constexpr char kDataType[TypeLength + 1] = "DATA    ";
inline constexpr char kCatalogType[TypeLength + 1] = "CATALOG ";

// The type in `out`, upper-cased; TABLE becomes DATA.
void MemberTypeOf(const char* type8, char* out);
// A request for the member; the name is used as it is, from `name` over `length` bytes
// (a longer name than NameLength goes in the long-name fields and must outlive the
// request).
MemberRequest MakeMemberRequest(const char* libref8, const char* name, int32_t length, const char* type8);
// The table-open form, with the open flags and the host's constant words.
MemberOpenRequest MakeMemberOpenRequest(const char* libref8, const char* name, int32_t length, const char* type8,
                                        uint32_t openFlags);
// Whether the library keeps the case of member names: a name is then the member of
// exactly that name, and is handed on in the case the user chose.
bool KeepsNameCase(const char* libref8);
// A member (or catalog) name as the library takes it: upper-cased in place where names do
// not keep their case, left as chosen where they do.
void CaseMemberName(const char* libref8, char* name, int32_t length);
// Whether two names name one member of the library: byte for byte where names keep their
// case, else case ignored.
bool SameMemberName(const char* libref8, const char* a, int32_t aLength, const char* b, int32_t bLength);
// HostLibraryCheck of the libref, the record filled into `info` (a scratch one when null).
Status CheckLibrary(const char* libref8, LibraryInfo* info = nullptr);

}  // namespace zolzu2
