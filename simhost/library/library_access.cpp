// Whether a library may be changed, as callers ask before they write into it.
#include <algorithm>

#include "simhost/library/libraries.h"

namespace sim {

namespace {

int32_t LibraryIsWritable(const char* libref8) {
  if (!libref8) {
    Sim::Current().Fault("HostLibraryIsWritable without a libref");
    return 0;
  }
  const Library* library = Sim::Current().area<Libraries>().Find(Trimmed(libref8, 8));
  return library && library->writable ? 1 : 0;
}

// A member that cannot be read is never written, so it is not writable either.
int32_t MemberIsWritable(const char* libref8, const char* name, int32_t length) {
  if (!libref8 || (length > 0 && !name)) {
    Sim::Current().Fault("HostMemberIsWritable without a libref or a name");
    return 0;
  }
  const Library* library = Sim::Current().area<Libraries>().Find(Trimmed(libref8, 8));
  if (!library || !library->writable) return 0;
  const std::string wanted = Upper(std::string_view(name ? name : "", static_cast<size_t>(std::max(length, 0))));
  for (const auto& [key, member] : library->members)
    if (key.second == wanted && !member.unreadable.empty()) return 0;
  return 1;
}

}  // namespace

void BindLibraryAccessServices(Sim& sim) {
  sim.Bind<host::svc::HostLibraryIsWritable>(&LibraryIsWritable);
  sim.Bind<host::svc::HostMemberIsWritable>(&MemberIsWritable);
}

}  // namespace sim
