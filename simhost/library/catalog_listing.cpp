// Listings of a catalog's entries of one type: the directory services that read them one
// record at a time, and the lookup that hands them over at once as a chain of names.
#include <algorithm>
#include <cstring>

#include "simhost/core/pools.h"
#include "simhost/library/libraries.h"

namespace sim {

HostCatalog* Libraries::LiveCatalog(HostCatalog* catalog, const char* service) {
  auto found = std::find_if(catalogs_.begin(), catalogs_.end(), [catalog](auto& c) { return c.get() == catalog; });
  if (found == catalogs_.end() || catalog->closed) {
    sim_.Fault(std::string(service) + " of something that is not an open catalog");
    return nullptr;
  }
  return catalog;
}

Status Libraries::EntryNames(Library& library, const std::string& catalog, const std::string& type,
                             std::vector<std::string>* names) {
  Member* member = FindMember(library, "CATALOG", catalog);
  if (!member) return StatusMemberNotFound;
  CatalogStore* store = Catalog(*member);
  if (!store) return StatusMemberUnreadable;
  std::vector<CatalogEntry> entries;
  if (Status s = store->List(&entries, false)) return s;
  for (CatalogEntry& e : entries)
    if (e.type == type) names->push_back(std::move(e.name));
  return 0;
}

Status Libraries::OpenDir(HostCatalog* catalog, const std::string& type, HostCatalogDir** out) {
  *out = nullptr;
  if (!LiveCatalog(catalog, "HostCatalogDirOpen")) return StatusFailed;
  Library* library = Find(catalog->libref);
  if (!library) return StatusLibraryNotAssigned;
  auto dir = std::make_unique<HostCatalogDir>();
  dir->catalog = catalog->libref + "." + catalog->name;
  if (Status s = EntryNames(*library, catalog->name, type, &dir->names)) return s;
  dirs_.push_back(std::move(dir));
  *out = dirs_.back().get();
  return 0;
}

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
  const size_t n = std::min(name.size(), sizeof record->name);
  std::memcpy(record->name, name.data(), n);
  record->nameLength = static_cast<int16_t>(n);
  return 0;
}

Status Libraries::CloseDir(HostCatalogDir* dir) {
  auto found = std::find_if(dirs_.begin(), dirs_.end(), [dir](auto& d) { return d.get() == dir; });
  if (found == dirs_.end() || dir->closed) {
    sim_.Fault("HostCatalogDirClose of something that is not an open listing");
    return StatusFailed;
  }
  dir->closed = true;
  return 0;
}

namespace {

Libraries& L() { return Sim::Current().area<Libraries>(); }

Status DirOpen(CatalogHandle catalog, const char* type8, CatalogDirHandle* dir) {
  if (!type8 || !dir) return StatusFailed;
  return L().OpenDir(catalog, Upper(Trimmed(type8, 8)), dir);
}

Status DirNext(CatalogDirHandle dir, CatalogDirRecord* record) { return L().NextDir(dir, record); }
Status DirClose(CatalogDirHandle dir) { return L().CloseDir(dir); }

Status MemberLookup(MemoryPool* pool, const char* libref8, const CountedName* catalog, const char* type8, int32_t,
                    LookupName** list) {
  Sim& sim = Sim::Current();
  if (!list || !libref8 || !catalog || !type8 || catalog->length < 0 || catalog->length > NameLength) {
    sim.Fault("HostMemberLookup without a libref, a catalog, a type or a place for the list");
    return StatusFailed;
  }
  *list = nullptr;
  SimPool* p = sim.pools().Find(pool);
  if (!p) {
    sim.Fault("HostMemberLookup into something that is not a pool");
    return StatusFailed;
  }
  Library* library = L().Find(Trimmed(libref8, 8));
  if (!library) return StatusLibraryNotAssigned;
  std::vector<std::string> names;
  const std::string name = Upper(std::string_view(catalog->text, static_cast<size_t>(catalog->length)));
  if (Status s = L().EntryNames(*library, name, Upper(Trimmed(type8, 8)), &names)) return s;
  LookupName** tail = list;
  for (const std::string& n : names) {
    auto* node = static_cast<LookupName*>(sim.pools().Allocate(p, sizeof(LookupName), PoolFlagZeroFill));
    if (!node) return StatusFailed;
    node->name.length = static_cast<int16_t>(std::min<size_t>(n.size(), NameLength));
    std::memcpy(node->name.text, n.data(), static_cast<size_t>(node->name.length));
    *tail = node;
    tail = &node->next;
  }
  return 0;
}

}  // namespace

void BindCatalogListingServices(Sim& sim) {
  sim.Bind<host::svc::HostCatalogDirOpen>(&DirOpen);
  sim.Bind<host::svc::HostCatalogDirNext>(&DirNext);
  sim.Bind<host::svc::HostCatalogDirClose>(&DirClose);
  // A close the host refused still ends the caller's hold on the listing.
  sim.OnRefused<host::svc::HostCatalogDirClose>(&DirClose);
  sim.Bind<host::svc::HostMemberLookup>(&MemberLookup);
}

}  // namespace sim
