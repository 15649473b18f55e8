// A catalog's facts and the listings of its entries: the query of an open catalog, the
// profile catalog the host keeps open, the directory services that read entries one
// record at a time, and the lookup that hands them over at once as a chain of names.
#include <algorithm>
#include <cstring>
#include <istream>
#include <memory>

#include "simhost/core/pools.h"
#include "simhost/files/files.h"
#include "simhost/library/libraries.h"
#include "simhost/library/catalog_json.h"

namespace sim {

// Finds the pointer among the catalogs the host holds before anything is read through it, so a
// stale or foreign pointer is refused without being followed. For that the search has to stay the
// first of the two tests. A refusal is reported as a fault that names `service`, and the caller
// gets null.
HostCatalog* Libraries::LiveCatalog(HostCatalog* catalog, const char* service) {
  auto found = std::find_if(catalogs_.begin(), catalogs_.end(), [catalog](auto& c) { return c.get() == catalog; });
  if (found == catalogs_.end() || catalog->closed) {
    sim_.Fault(std::string(service) + " of something that is not an open catalog");
    return nullptr;
  }
  return catalog;
}

// Appends to `out` without clearing it, in the order the store lists the entries, and an empty
// `type` lets every entry through. A catalog that is not there and one whose store cannot be had
// give different statuses, and on any failure nothing is appended.
Status Libraries::EntryNamesAndTypes(Library& library, const std::string& catalog, const std::string& type,
                                     std::vector<std::pair<std::string, std::string>>* out) {
  Member* member = FindMember(library, "CATALOG", catalog);
  if (!member) return StatusMemberNotFound;
  CatalogStore* store = Catalog(*member);
  if (!store) return StatusMemberUnreadable;
  std::vector<CatalogEntry> entries;
  // The false leaves each entry's lines and lists unread, as a listing needs only names and types.
  // Any status other than 0 is a failure and goes to the caller as it is.
  if (Status s = store->List(&entries, false)) return s;
  for (CatalogEntry& e : entries)
    if (type.empty() || e.type == type) out->emplace_back(std::move(e.name), std::move(e.type));
  return 0;
}

// Goes through EntryNamesAndTypes and drops the types, so filter, order and failures are the same
// there and here.
Status Libraries::EntryNames(Library& library, const std::string& catalog, const std::string& type,
                             std::vector<std::string>* names) {
  std::vector<std::pair<std::string, std::string>> found;
  if (Status s = EntryNamesAndTypes(library, catalog, type, &found)) return s;
  for (auto& f : found) names->push_back(std::move(f.first));
  return 0;
}

// Gives the same handle on each call: the first call makes it and marks it `hostsOwn`, and later
// calls find it by that mark. Null means that the library or its profile catalog is not there;
// nothing is kept of that, so a later call looks again.
HostCatalog* Libraries::ProfileCatalogHandle() {
  for (auto& c : catalogs_)
    if (c->hostsOwn) return c.get();
  Library* user = Find("ZOLUSER");
  Member* member = user ? FindMember(*user, "CATALOG", ProfileCatalog) : nullptr;
  if (!member) return nullptr;
  auto handle = std::make_unique<HostCatalog>();
  handle->libref = user->libref;
  handle->name = member->name;
  handle->mode = CatalogUpdate;
  handle->hostsOwn = true;
  handle->serial = ++catalogsMade_;
  catalogs_.push_back(std::move(handle));
  return catalogs_.back().get();
}

// The caller's `answer` has no type of its own: `mode` decides whether a CatalogInfoRecord, a
// uint32_t or a DescriptionRecord is written there, so the caller must pass room for the one that
// belongs to the mode. A mode not listed here fails and leaves `answer` untouched.
Status Libraries::QueryCatalog(HostCatalog* catalog, int32_t mode, void* answer) {
  if (!LiveCatalog(catalog, "HostCatalogQuery")) return StatusFailed;
  if (!answer) {
    sim_.Fault("HostCatalogQuery without a place for the answer");
    return StatusFailed;
  }
  Library* library = Find(catalog->libref);
  switch (mode) {
    case CatalogQueryInfo: {
      Member* member = library ? FindMember(*library, "CATALOG", catalog->name) : nullptr;
      CatalogStore* store = member ? Catalog(*member) : nullptr;
      // One negative count covers a library, a member or a store that could not be had as well as
      // a count that failed, and it is tested before the record is touched.
      const int64_t count = store ? store->Count() : -1;
      if (count < 0) return StatusMemberUnreadable;
      auto* info = static_cast<CatalogInfoRecord*>(answer);
      *info = CatalogInfoRecord{};
      // The libref is a fixed field padded with blanks and has no terminating null, while the name
      // below carries its length. Both copies are cut to the room there is.
      std::memset(info->libref, ' ', sizeof info->libref);
      std::memcpy(info->libref, catalog->libref.data(), std::min(catalog->libref.size(), sizeof info->libref));
      info->name.length = static_cast<int16_t>(std::min<size_t>(catalog->name.size(), NameLength));
      std::memcpy(info->name.text, catalog->name.data(), static_cast<size_t>(info->name.length));
      info->entryCount = static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
      return 0;
    }
    // A library that is no longer assigned answers EntryRead, just as one that is not writable
    // does.
    case CatalogQueryAccess:
      *static_cast<uint32_t*>(answer) = library && library->writable ? EntryUpdate : EntryRead;
      return 0;
    case CatalogQueryDescription: {
      // The catalog's own description, from its file; a catalog made without one, or
      // whose file cannot be read, has none.
      auto* record = static_cast<DescriptionRecord*>(answer);
      *record = DescriptionRecord{};
      Member* member = library ? FindMember(*library, "CATALOG", catalog->name) : nullptr;
      if (!member) return StatusMemberUnreadable;
      std::string text, problem;
      const std::unique_ptr<std::istream> in =
          member->SeedName().empty() ? nullptr : OpenSeed(*library, *member, &problem);
      if (!in && !problem.empty())
        sim_.ReportDataProblem(
            {SeedFile(*library, *member), 0, problem + "; the catalog's description is not read", false});
      // No description is still a success: the record was cleared above, so the caller reads a
      // length of 0. Only the description is wanted here, hence no callbacks for the entries.
      if (!in || !ReadCatalogWithDescription(*in, nullptr, nullptr, &problem, &text)) return 0;
      record->length = static_cast<int16_t>(std::min<size_t>(text.size(), DescriptionLength));
      std::memcpy(record->text, text.data(), static_cast<size_t>(record->length));
      return 0;
    }
    default:
      return StatusFailed;
  }
}

// The names are gathered once, at the open, so entries added or removed later do not change a
// listing under way. The caller's handle stays null unless everything succeeded.
Status Libraries::OpenDir(HostCatalog* catalog, const std::string& type, HostCatalogDir** out) {
  *out = nullptr;
  if (!LiveCatalog(catalog, "HostCatalogDirOpen")) return StatusFailed;
  Library* library = Find(catalog->libref);
  if (!library) return StatusLibraryNotAssigned;
  auto dir = std::make_unique<HostCatalogDir>();
  dir->catalog = catalog->libref + "." + catalog->name;
  if (Status s = EntryNames(*library, catalog->name, type, &dir->names)) return s;
  // The host owns the listing; the caller gets a plain pointer that is good until CloseDir.
  dirs_.push_back(std::move(dir));
  *out = dirs_.back().get();
  return 0;
}

// Hands out one name a call and moves on. With two names the first two calls succeed and the
// third, with `next` at 2, answers StatusEndOfListing and leaves the record alone; further calls
// answer the same.
Status Libraries::NextDir(HostCatalogDir* dir, CatalogDirRecord* record) {
  auto found = std::find_if(dirs_.begin(), dirs_.end(), [dir](auto& d) { return d.get() == dir; });
  if (found == dirs_.end() || dir->closed || !record) {
    sim_.Fault("HostCatalogDirNext of something that is not an open listing");
    return StatusFailed;
  }
  if (dir->next >= dir->names.size()) return StatusEndOfListing;
  const std::string& name = dir->names[dir->next++];
  *record = CatalogDirRecord{};
  std::memset(record->name, ' ', sizeof record->name);
  std::memset(record->type, ' ', sizeof record->type);
  // A name longer than the field is cut, and `nameLength` gives the length after the cut. A
  // shorter one keeps the blanks set above behind it.
  const size_t n = std::min(name.size(), sizeof record->name);
  std::memcpy(record->name, name.data(), n);
  record->nameLength = static_cast<int16_t>(n);
  return 0;
}

// Refuses a second close of the same listing as a fault, through the same search NextDir uses.
Status Libraries::CloseDir(HostCatalogDir* dir) {
  auto found = std::find_if(dirs_.begin(), dirs_.end(), [dir](auto& d) { return d.get() == dir; });
  if (found == dirs_.end() || dir->closed) {
    sim_.Fault("HostCatalogDirClose of something that is not an open listing");
    return StatusFailed;
  }
  dir->closed = true;
  Retire(dirs_, dir, closedDirs_);
  return 0;
}

namespace {

Libraries& L() { return Sim::Current().area<Libraries>(); }

// `type8` is a field of eight characters that need not end in a null, so its length is passed
// along. It is put in upper case because the filter compares types exactly.
Status DirOpen(CatalogHandle catalog, const char* type8, CatalogDirHandle* dir) {
  if (!type8 || !dir) return StatusFailed;
  return L().OpenDir(catalog, Upper(Trimmed(type8, 8)), dir);
}

Status DirNext(CatalogDirHandle dir, CatalogDirRecord* record) { return L().NextDir(dir, record); }
Status DirClose(CatalogDirHandle dir) { return L().CloseDir(dir); }

// `flag` chooses who owns the nodes. When it is set, `where` must be a pool and each node is
// allocated from it; when it is 0, `where` must be the session's directory object and the nodes go
// to Files.
Status MemberLookup(void* where, const char* libref8, const CountedName* catalog, const char* type8, int32_t flag,
                    LookupName** list) {
  Sim& sim = Sim::Current();
  // The type may be null only when `flag` is 0, and then entries of all types are listed. The
  // length is checked here because it is used as a size below.
  if (!list || !libref8 || !catalog || catalog->length < 0 || catalog->length > NameLength || (flag && !type8)) {
    sim.Fault("HostMemberLookup without a libref, a catalog, a type or a place for the list");
    return StatusFailed;
  }
  *list = nullptr;
  SimPool* p = flag ? sim.pools().Find(static_cast<MemoryPool*>(where)) : nullptr;
  if (flag ? !p : where != sim.area<Files>().Directory()) {
    sim.Fault(flag ? "HostMemberLookup into something that is not a pool"
                   : "HostMemberLookup with something that is not the session's directory object");
    return StatusFailed;
  }
  Library* library = L().Find(Trimmed(libref8, 8));
  if (!library) return StatusLibraryNotAssigned;
  std::vector<std::pair<std::string, std::string>> found;
  const std::string name = Upper(std::string_view(catalog->text, static_cast<size_t>(catalog->length)));
  if (Status s = L().EntryNamesAndTypes(*library, name, type8 ? Upper(Trimmed(type8, 8)) : std::string(), &found))
    return s;
  // Both branches fill their nodes through this, so they look alike to the caller: a counted name
  // cut to NameLength, and a type padded with blanks.
  auto fill = [](LookupName& node, const std::pair<std::string, std::string>& f) {
    node.name.length = static_cast<int16_t>(std::min<size_t>(f.first.size(), NameLength));
    std::memcpy(node.name.text, f.first.data(), static_cast<size_t>(node.name.length));
    std::memset(node.type, ' ', sizeof node.type);
    std::memcpy(node.type, f.second.data(), std::min(f.second.size(), sizeof node.type));
  };
  if (!flag) {
    std::vector<LookupName> nodes(found.size());
    for (size_t i = 0; i < found.size(); ++i) fill(nodes[i], found[i]);
    *list = sim.area<Files>().MakeLookupList(std::move(nodes));
    return 0;
  }
  // `tail` points at the place where the next node's address belongs: first the caller's `list`,
  // then the `next` of the node just added. So the chain keeps the order of the listing, and with
  // no entries `list` stays null and the answer is still 0.
  LookupName** tail = list;
  for (const auto& f : found) {
    // Asked for zeroed, so that the `next` of the last node ends the chain.
    auto* node = static_cast<LookupName*>(sim.pools().Allocate(p, sizeof(LookupName), PoolFlagZeroFill));
    if (!node) return StatusFailed;
    fill(*node, f);
    *tail = node;
    tail = &node->next;
  }
  return 0;
}

Status CatalogQuery(CatalogHandle catalog, int32_t mode, void* answer) {
  return L().QueryCatalog(catalog, mode, answer);
}

CatalogHandle ProfileCatalogService(SessionHandle) { return L().ProfileCatalogHandle(); }

}  // namespace

void BindCatalogListingServices(Sim& sim) {
  sim.Bind<host::svc::HostCatalogDirOpen>(&DirOpen);
  sim.Bind<host::svc::HostCatalogDirNext>(&DirNext);
  sim.Bind<host::svc::HostCatalogDirClose>(&DirClose);
  // A close the host refused still ends the caller's hold on the listing.
  sim.OnRefused<host::svc::HostCatalogDirClose>(&DirClose);
  sim.Bind<host::svc::HostMemberLookup>(&MemberLookup);
  sim.Bind<host::svc::HostCatalogQuery>(&CatalogQuery);
  sim.Bind<host::svc::HostProfileCatalog>(&ProfileCatalogService);
}

}  // namespace sim
