/*
 * Opens and closes MDDB members for callers that hold them by handle. An open checks the request,
 * finds the member through the libraries area, and puts a new handle in the session's Mddbs while
 * raising the member's table handle count. A close lowers that count and moves the handle to the
 * closed ones, so each successful open needs one close.
 */
#include "simhost/library/mddb.h"

#include <cstring>

#include "simhost/library/libraries.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
Libraries& L() { return S().area<Libraries>(); }
Mddbs& M() { return S().area<Mddbs>(); }

// The host's answers are negative for a failure: a positive status is only a warning.
Status Failure(Status s) { return s < 0 ? s : -s; }

Status MddbOpen(MddbHandle* mddb, MddbOpenRequest* request) {
  // The caller's handle is cleared before the request is looked at, so every later refusal leaves
  // it null.
  if (!mddb) return Failure(StatusFailed);
  *mddb = nullptr;
  if (!request) return Failure(StatusFailed);
  if (request->openWord != MddbOpenWord || request->one != 1 || request->four != 4) {
    S().Fault("HostMddbOpen with the words " + std::to_string(request->openWord) + ", " +
              std::to_string(request->one) + " and " + std::to_string(request->four));
    return Failure(StatusFailed);
  }
  const MemberRequest& r = request->member;
  if (Upper(Trimmed(r.type, TypeLength)) != "MDDB") return Failure(StatusMemberNotFound);
  // The name is read by its length alone, so the length must lie in 1 to NameLength before the
  // string is built.
  if (r.nameLength < 1 || r.nameLength > NameLength) return Failure(StatusMemberNameInvalid);
  Library* library = L().Find(Upper(Trimmed(r.libref, LibrefLength)));
  if (!library) return Failure(StatusLibraryNotAssigned);
  Member* m = L().FindMember(*library, "MDDB", std::string(r.name, static_cast<size_t>(r.nameLength)));
  if (!m) return Failure(StatusMemberNotFound);
  if (!m->Unreadable().empty()) return Failure(StatusMemberUnreadable);
  auto h = std::make_unique<HostMddb>();
  h->libref = library->libref;
  h->name = m->name;
  h->description = m->Mddb() ? m->Mddb() : std::make_shared<const MddbDescription>();
  m->SetHandles(m->TableHandles() + 1, m->UpdateHandle());
  *mddb = h.get();
  M().handles.push_back(std::move(h));
  S().Record("library", "mddb " + library->libref + "." + m->name + " opened");
  // A positive warning still comes with an open handle, which the caller has to close.
  return M().warning;
}

Status MddbClose(MddbHandle mddb, int32_t) {
  HostMddb* h = M().Live(mddb, "HostMddbClose");
  if (!h) return StatusFailed;
  h->closed = true;
  // Looked up again by name, since the handle keeps no pointer to either; if one is gone, no count
  // is lowered.
  if (Library* library = L().Find(h->libref))
    if (Member* m = L().FindMember(*library, "MDDB", h->name)) m->SetHandles(m->TableHandles() - 1, m->UpdateHandle());
  S().Record("library", "mddb " + h->libref + "." + h->name + " closed");
  Retire(M().handles, h, M().closed);
  return 0;
}

}  // namespace

HostMddb* Mddbs::Live(MddbHandle mddb, const char* service) {
  // The caller's pointer is only compared, not followed, so a stray value ends in the fault below.
  for (auto& h : handles)
    if (h.get() == mddb && !h->closed) return h.get();
  S().Fault(std::string(service) + " of something that is not an open MDDB");
  return nullptr;
}

void Mddbs::Account(std::vector<std::string>& problems) const {
  for (auto& h : handles)
    if (!h->closed) problems.push_back("mddb " + h->libref + "." + h->name + " never closed");
}

void BindMddbServices(Sim& sim) {
  sim.Bind<host::svc::HostMddbOpen>(&MddbOpen);
  sim.Bind<host::svc::HostMddbClose>(&MddbClose);
}

}  // namespace sim
