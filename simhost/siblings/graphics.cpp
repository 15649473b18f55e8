// The graphics module: GRSEG entries copied, deleted and renamed in the catalogs' stores,
// each found by the first 8 bytes of its name.  Those bytes are all it is handed, so it
// acts only where they name one entry alone: of two entries whose names begin alike, the
// first found may not be the one the user chose, and it is never taken for it.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "simhost/siblings/siblings.h"

namespace sim {

namespace {

constexpr char kGraphicsType[] = "GRSEG";
// Enough of the names that begin alike to show the user which they are.
constexpr int64_t kNamesShown = 4;

std::string Name8(const char* name8) { return Upper(Trimmed(name8, GraphicsNameLength)); }

std::string Where(CatalogHandle handle, const std::string& name) {
  return handle->libref + "." + handle->name + "." + name;
}

// StatusGraphicsNameShared, its text naming the catalog, the 8 bytes and the names.
Status Shared(CatalogHandle handle, const std::string& name8, const std::vector<std::string>& names,
              const std::string& made = {}) {
  std::string list;
  for (size_t i = 0; i < names.size(); ++i)
    (list += i == 0 ? "" : i + 1 == names.size() && made.empty() ? " and " : ", ") += names[i];
  if (!made.empty()) (list += " and the new ") += made;
  Sim::Current().NameInStatus(StatusGraphicsNameShared, {handle->libref + "." + handle->name, name8, list});
  return StatusGraphicsNameShared;
}

// The one entry the 8 bytes name; none with the status why.
std::optional<std::string> Find(CatalogStore& store, CatalogHandle handle, const std::string& name8, Status* why) {
  const std::vector<std::string> names = store.NamesByHead(kGraphicsType, name8, GraphicsNameLength, kNamesShown);
  if (names.size() == 1) return names[0];
  *why = names.empty() ? StatusEntryNotFound : Shared(handle, name8, names);
  return std::nullopt;
}

// Whether an entry of the name `made` can be made where `gone` (if any) makes way for it:
// 0, or StatusEntryExists, or StatusGraphicsNameShared where its 8 bytes would begin
// another entry's name too.
Status Free(CatalogStore& store, CatalogHandle handle, const std::string& made, const std::string& gone = {}) {
  std::vector<std::string> names = store.NamesByHead(kGraphicsType, made, GraphicsNameLength, kNamesShown);
  std::erase(names, gone);
  if (names.empty()) return 0;
  if (std::find(names.begin(), names.end(), made) != names.end()) return StatusEntryExists;
  return Shared(handle, made, names, made);
}

// The store of the catalog that the libref, the descriptor and the handle all name.
CatalogStore* StoreOf(const char* libref8, const GraphicsCatalog* catalog, CatalogHandle handle, const char* routine,
                      bool change, Status* why) {
  Sim& s = Sim::Current();
  CatalogStore* store = s.area<Libraries>().StoreOf(handle, routine, change, why);
  if (!store) return nullptr;
  if (!libref8 || !catalog || catalog->constant != GraphicsCatalogConstant || !catalog->name ||
      catalog->nameLength < 1 || catalog->nameLength > 32 ||
      !SameIgnoringCase(Trimmed(libref8, 8), handle->libref) ||
      !SameIgnoringCase(std::string_view(catalog->name, catalog->nameLength), handle->name)) {
    s.Fault(std::string(routine) + " with a catalog that is not the handle's");
    *why = StatusFailed;
    return nullptr;
  }
  return store;
}

Status Copy(const char* libref8, const GraphicsCatalog* catalog, CatalogHandle handle, const char* targetLibref8,
            const GraphicsCatalog* targetCatalog, CatalogHandle targetHandle, const char* name8,
            const char* targetName8, int32_t one) {
  Sim& s = Sim::Current();
  if (Status failed = s.area<GraphicsModule>().Fails(1)) return failed;
  if (one != 1) return StatusNotSupported;
  Status why = 0;
  CatalogStore* from = StoreOf(libref8, catalog, handle, "ZOLXGGXLCopyEntry", false, &why);
  if (!from) return why;
  CatalogStore* to = StoreOf(targetLibref8, targetCatalog, targetHandle, "ZOLXGGXLCopyEntry", true, &why);
  if (!to || !name8 || !targetName8) return to ? StatusFailed : why;
  const std::optional<std::string> source = Find(*from, handle, Name8(name8), &why);
  if (!source) return why;
  const std::string target = Name8(targetName8);
  if (target.empty()) return StatusMemberNameInvalid;
  if (Status taken = Free(*to, targetHandle, target)) return taken;
  StoredEntry entry;
  if (Status st = from->Get(*source, kGraphicsType, &entry)) return st;
  entry.name = target;
  const Status st = to->Insert(entry);
  if (st == 0) s.area<GraphicsModule>().copies.emplace_back(handle, targetHandle);
  if (st == 0) s.Record("sibling", "ZOLXGGXL copied " + Where(handle, *source) + " to " + Where(targetHandle, target));
  if (st == 0) s.area<Libraries>().EntriesChanged(targetHandle->libref, targetHandle->name);
  return st;
}

Status Delete(const char* libref8, const GraphicsCatalog* catalog, CatalogHandle handle, const char* name8) {
  Sim& s = Sim::Current();
  if (Status failed = s.area<GraphicsModule>().Fails(2)) return failed;
  Status why = 0;
  CatalogStore* store = StoreOf(libref8, catalog, handle, "ZOLXGGXLDeleteEntry", true, &why);
  if (!store || !name8) return store ? StatusFailed : why;
  const std::optional<std::string> found = Find(*store, handle, Name8(name8), &why);
  if (!found) return why;
  const Status st = store->Remove(*found, kGraphicsType);
  if (st == 0) s.Record("sibling", "ZOLXGGXL deleted " + Where(handle, *found));
  if (st == 0) s.area<Libraries>().EntriesChanged(handle->libref, handle->name);
  return st;
}

Status Rename(CatalogHandle handle, const char* name8, const char* newName8) {
  Sim& s = Sim::Current();
  if (Status failed = s.area<GraphicsModule>().Fails(3)) return failed;
  Status why = 0;
  CatalogStore* store = s.area<Libraries>().StoreOf(handle, "ZOLXGGXLRenameEntry", true, &why);
  if (!store || !name8 || !newName8) return store ? StatusFailed : why;
  const std::optional<std::string> found = Find(*store, handle, Name8(name8), &why);
  if (!found) return why;
  const std::string target = Name8(newName8);
  if (target.empty()) return StatusMemberNameInvalid;
  if (target == *found) return 0;
  if (Status taken = Free(*store, handle, target, *found)) return taken;
  const Status st = store->Rename(*found, kGraphicsType, target);
  if (st == 0) s.Record("sibling", "ZOLXGGXL renamed " + Where(handle, *found) + " to " + target);
  if (st == 0) s.area<Libraries>().EntriesChanged(handle->libref, handle->name);
  return st;
}

}  // namespace

Status GraphicsModule::Fails(uint32_t routine) {
  auto at = failAt_.find(routine);
  if (at == failAt_.end() || --at->second.first > 0) return 0;
  const Status status = at->second.second;
  failAt_.erase(at);
  return status;
}

void standins::InstallZOLXGGXL(Sim& sim) {
  namespace sib = host::sib;
  SiblingModule m = NewSibling<sib::module::ZOLXGGXL>();
  BindSiblingRoutine<sib::ZOLXGGXLCopyEntry>(m, &Copy);
  BindSiblingRoutine<sib::ZOLXGGXLDeleteEntry>(m, &Delete);
  BindSiblingRoutine<sib::ZOLXGGXLRenameEntry>(m, &Rename);
  sim.area<GraphicsModule>();
  sim.AddSibling(std::move(m));
}

}  // namespace sim
