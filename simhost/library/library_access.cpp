// Whether a library may be changed, as callers ask before they write into it.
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

}  // namespace

void BindLibraryAccessServices(Sim& sim) { sim.Bind<host::svc::HostLibraryIsWritable>(&LibraryIsWritable); }

}  // namespace sim
