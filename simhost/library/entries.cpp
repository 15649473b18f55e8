// The catalog-entry service: entries opened in an open catalog, read and written a line
// record at a time.  A read takes the entry as it is when opened; a write gathers the
// new content in its handle, and closing the handle whole replaces the entry in one
// change of the catalog's store, so a failed or abandoned write keeps the old entry.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <nlohmann/json.hpp>
#include <optional>

#include "simhost/library/libraries.h"
#include "simhost/text/text_area.h"

namespace sim {

namespace {

std::string EntryName(const HostCatalogEntry& e) { return e.libref + "." + e.catalog + "." + e.name + "." + e.type; }

}  // namespace

// Upper-casing both halves makes the key independent of case: "report" and "REPORT" find the same
// entry. The name comes with a counted length, while the type is a fixed-width field whose padding
// is trimmed. Use the outputs only when the answer is 0, since they are already filled in when the
// validity check refuses them.
Status Libraries::EntryKey(const EntryRequest& request, std::string* name, std::string* type) {
  // Checked before the length is cast to size_t, where a negative one would turn into a huge
  // count; 1 and 32 are both accepted.
  if (request.name.length < 1 || request.name.length > 32) return StatusMemberNameInvalid;
  *name = Upper(std::string_view(request.name.text, static_cast<size_t>(request.name.length)));
  *type = Upper(Trimmed(request.type, sizeof request.type));
  if (!IsValidMemberName(name->data(), static_cast<int32_t>(name->size())) ||
      !IsValidMemberName(type->data(), static_cast<int32_t>(type->size())))
    return StatusMemberNameInvalid;
  return 0;
}

// Finds the store behind a catalog handle, for reading or, with `change`, for altering it. The
// returned pointer is what tells success: `*why` starts as StatusFailed and is left so when a
// store is returned, so callers must read it only after a null. StatusFailed with a null means the
// handle itself was bad, which OpenEntry relies on.
CatalogStore* Libraries::StoreOf(HostCatalog* catalog, const char* service, bool change, Status* why) {
  *why = StatusFailed;
  // The handle is looked up by address among the known catalogs before anything is read through
  // it, so a stray or null pointer ends in a fault and is not dereferenced.
  auto found = std::find_if(catalogs_.begin(), catalogs_.end(), [catalog](auto& c) { return c.get() == catalog; });
  if (found == catalogs_.end() || catalog->closed) {
    sim_.Fault(std::string(service) + " in something that is not an open catalog");
    return nullptr;
  }
  Library* library = Find(catalog->libref);
  // A change needs both a catalog opened for update and a library that can be written; either one
  // missing gives the same read-only status.
  if (change && (catalog->mode != CatalogUpdate || !library || !library->writable)) {
    *why = StatusLibraryReadOnly;
    return nullptr;
  }
  Member* member = library ? FindMember(*library, "CATALOG", catalog->name) : nullptr;
  CatalogStore* store = member ? Catalog(*member) : nullptr;
  if (!store) *why = StatusMemberUnreadable;
  return store;
}

// The checks have an order callers can see: a bad catalog handle first, then a bad name or type,
// and only then a catalog that cannot be read. `*out` stays null on every failure, and no handle
// is kept unless the whole open succeeds.
Status Libraries::OpenEntry(EntryRequest& request, HostCatalogEntry** out) {
  *out = nullptr;
  HostCatalog* catalog = request.catalog;
  Status why = 0;
  CatalogStore* store = StoreOf(catalog, "HostCatalogEntryOpen", false, &why);
  if (!store && why == StatusFailed) return why;
  std::string name, type;
  if (Status s = EntryKey(request, &name, &type)) return s;
  if (!store) return why;
  // Not null from here on: StoreOf answered a store, which it does only after finding the library
  // and the catalog's member in it.
  Library* library = Find(catalog->libref);
  // Written back into the caller's request, so a caller that left the length 0 sees the default
  // that was applied.
  if (request.recordLength == 0) request.recordLength = EntryRecordLength;

  auto handle = std::make_unique<HostCatalogEntry>();
  switch (request.mode) {
    case EntryUpdate:
      if (!library->writable) return StatusLibraryReadOnly;
      [[fallthrough]];
    // Update shares the read path, so both modes need an existing entry and work from the content
    // as it was at this moment; later changes to the store do not reach the handle.
    case EntryRead: {
      EntryContent content;
      if (Status s = store->Read(name, type, &content)) return s;
      handle->lines = std::move(content.lines);
      handle->description = std::move(content.description);
      handle->lists = std::move(content.lists);
      handle->extra = std::move(content.extra);
      handle->created = content.created;
      handle->modified = content.modified;
      break;
    }
    case EntryWrite:
      // Nothing is read from the store for a write: the handle begins with no lines, and whether
      // the entry exists already is not asked, because closing it either replaces the entry or
      // makes it.
      if (catalog->mode != CatalogUpdate || !library->writable) return StatusLibraryReadOnly;
      if (request.recordFormat != 0 && request.recordFormat != EntryRecordFormatLines) return StatusFailed;
      break;
    default:
      sim_.Fault("HostCatalogEntryOpen in mode " + std::to_string(request.mode));
      return StatusFailed;
  }
  handle->libref = catalog->libref;
  handle->catalog = catalog->name;
  handle->name = name;
  handle->type = type;
  handle->mode = request.mode;
  handle->recordLength = request.recordLength;
  handle->serial = ++entriesMade_;
  entries_.push_back(std::move(handle));
  *out = entries_.back().get();
  return 0;
}

// Every service that takes an entry handle comes through here before using it. The pointer is only
// compared with the live handles, not followed, so a closed or foreign one is reported as a fault.
// The retired handles are searched merely to word that fault better.
HostCatalogEntry* Libraries::LiveEntry(HostCatalogEntry* entry, const char* service) {
  for (auto& e : entries_)
    if (e.get() == entry) return e.get();
  if (const HostCatalogEntry* e = FindRetired(closedEntries_, entry))
    sim_.Fault(std::string(service) + " of entry " + EntryName(*e) + " closed already");
  else
    sim_.Fault(std::string(service) + " of something that is not an entry handle");
  return nullptr;
}

// The catalog is found again by the names kept in the handle, not through the catalog handle the
// entry was opened with. The store's own explanation is recorded only for a failure that left one.
Status Libraries::ReplaceEntry(HostCatalogEntry& written) {
  Library* library = Find(written.libref);
  Member* member = library ? FindMember(*library, "CATALOG", written.catalog) : nullptr;
  CatalogStore* store = member ? Catalog(*member) : nullptr;
  if (!store) return StatusMemberUnreadable;
  Status s = store->Write(written.name, written.type, written.lines, written.lists);
  if (s == 0) EntriesChanged(written.libref, written.catalog);
  if (s != 0 && !store->Problem().empty())
    sim_.Record("library", "catalog " + written.libref + "." + written.catalog + ": " + store->Problem());
  return s;
}

namespace {

// Names an entry for the log from a request's parts, for the services that work without an entry
// handle.
std::string Described(const HostCatalog& catalog, std::string_view name, std::string_view type) {
  return catalog.libref + "." + catalog.name + "." + std::string(name) + "." + std::string(type);
}

}  // namespace

Status Libraries::DeleteEntry(const EntryRequest& request) {
  Status why = 0;
  CatalogStore* store = StoreOf(request.catalog, "HostCatalogEntryDelete", true, &why);
  if (!store) return why;
  std::string name, type;
  if (Status s = EntryKey(request, &name, &type)) return s;
  const Status s = store->Remove(name, type);
  // The log line and the change notice follow only a removal that took place; deleting an entry
  // that is not there returns the store's status and leaves no trace.
  if (s == 0) {
    sim_.Record("library", "entry " + Described(*request.catalog, name, type) + " deleted");
    EntriesChanged(request.catalog->libref, request.catalog->name);
  }
  return s;
}

// The entry travels whole in its stored form, so its lists and extra fields go along without being
// interpreted. The source catalog may be open for reading only; the target must allow changes.
Status Libraries::CopyEntry(const EntryRequest& source, const EntryRequest& target) {
  if (target.mode != EntryCopyTarget) {
    sim_.Fault("HostCatalogEntryCopy to a target of mode " + std::to_string(target.mode));
    return StatusFailed;
  }
  Status why = 0;
  CatalogStore* from = StoreOf(source.catalog, "HostCatalogEntryCopy", false, &why);
  if (!from) return why;
  CatalogStore* to = StoreOf(target.catalog, "HostCatalogEntryCopy", true, &why);
  if (!to) return why;
  std::string name, type, targetName, targetType;
  if (Status s = EntryKey(source, &name, &type)) return s;
  if (Status s = EntryKey(target, &targetName, &targetType)) return s;
  StoredEntry entry;
  if (Status s = from->Get(name, type, &entry)) return s;
  // Only the key is replaced, and the type may differ from the source's. Insert refuses a key
  // already in use, so a copy does not overwrite an entry, and copying one onto itself is refused
  // too.
  entry.name = targetName;
  entry.type = targetType;
  const Status s = to->Insert(entry);
  if (s == 0) {
    sim_.Record("library", "entry " + Described(*source.catalog, name, type) + " copied to " +
                               Described(*target.catalog, targetName, targetType));
    EntriesChanged(target.catalog->libref, target.catalog->name);
  }
  return s;
}

Status Libraries::RenameEntry(const EntryRequest& from, const EntryRequest& to) {
  // Both requests must carry the very same handle; two handles opened on one catalog count as
  // different.
  if (from.catalog != to.catalog) {
    sim_.Fault("HostCatalogEntryRename across two catalog handles");
    return StatusFailed;
  }
  Status why = 0;
  CatalogStore* store = StoreOf(from.catalog, "HostCatalogEntryRename", true, &why);
  if (!store) return why;
  std::string name, type, newName, newType;
  if (Status s = EntryKey(from, &name, &type)) return s;
  if (Status s = EntryKey(to, &newName, &newType)) return s;
  // A rename keeps the type. Both types were upper-cased by EntryKey, so a difference in case
  // alone passes.
  if (newType != type) return StatusMemberNameInvalid;
  const Status s = store->Rename(name, type, newName);
  if (s == 0) {
    sim_.Record("library", "entry " + Described(*from.catalog, name, type) + " renamed to " + newName);
    EntriesChanged(from.catalog->libref, from.catalog->name);
  }
  return s;
}

Status Libraries::SetEntryDescription(HostCatalogEntry* entry, std::string_view description) {
  HostCatalogEntry* e = LiveEntry(entry, "HostCatalogEntrySetAttr");
  if (!e) return StatusFailed;
  if (e->mode != EntryUpdate) return StatusLibraryReadOnly;
  // Only held in the handle until CloseEntry stores it. A second call replaces the first, and
  // EntryItem goes on answering the description read at open.
  e->newDescription.emplace(description);
  return 0;
}

Status Libraries::AbandonEntry(HostCatalogEntry* entry) {
  HostCatalogEntry* e = LiveEntry(entry, "HostCatalogEntryClose");
  if (!e) return StatusFailed;
  e->closed = true;
  Retire(entries_, e, closedEntries_);
  // Logged only where something is lost: a write in progress or a description not yet stored. A
  // plain read is dropped silently.
  if (e->mode == EntryWrite || e->newDescription)
    sim_.Record("library", "entry " + EntryName(*e) + " not written: its close was refused");
  return 0;
}

// The status tells whether the content or description was stored, not whether the handle is
// closed: once LiveEntry accepts it, the handle is gone whatever follows, so a failed close cannot
// be tried again on it.
Status Libraries::CloseEntry(HostCatalogEntry* entry, int32_t flags) {
  HostCatalogEntry* e = LiveEntry(entry, "HostCatalogEntryClose");
  if (!e) return StatusFailed;
  e->closed = true;
  // `e` is still read after this call, so Retire has to keep the object alive while moving it to
  // the closed ones.
  Retire(entries_, e, closedEntries_);
  if (e->mode == EntryUpdate) {
    // An update handle can change nothing but the description, so without a new one there is
    // nothing to store.
    if (!e->newDescription || (flags & EntryCloseDiscard)) return 0;
    // The change goes in as one step of the catalog's store, or not at all.
    Library* library = Find(e->libref);
    Member* member = library ? FindMember(*library, "CATALOG", e->catalog) : nullptr;
    // Whether the library can be written is asked again here, since it may have changed since the
    // open. A member that was found implies a library, which is why `library` needs no check of
    // its own.
    CatalogStore* store = member && library->writable ? Catalog(*member) : nullptr;
    const Status s = store ? store->SetDescription(e->name, e->type, *e->newDescription) : StatusLibraryReadOnly;
    sim_.Record("library",
                "entry " + EntryName(*e) + (s ? " not described" : " described " + Quoted(*e->newDescription)));
    if (s == 0) EntriesChanged(e->libref, e->catalog);
    return s;
  }
  if (e->mode != EntryWrite) return 0;
  // Tested before `spoiled`, so a caller that discards its write gets 0 even after a record was
  // refused.
  if (flags & EntryCloseDiscard) {
    sim_.Record("library", "entry " + EntryName(*e) + " not replaced: the write was abandoned");
    return 0;
  }
  // One refused record blocks the whole replacement; otherwise the entry would be stored with a
  // line missing.
  if (e->spoiled) {
    sim_.Record("library", "entry " + EntryName(*e) + " not replaced: a record was refused");
    return StatusEntryNotReplaced;
  }
  Status s = ReplaceEntry(*e);
  sim_.Record("library", "entry " + EntryName(*e) + (s ? " not replaced" : " written"));
  return s;
}

namespace {

constexpr uint32_t kBlockSize = 4096;

// A number of the stored entry's facts, when it holds one in range.
std::optional<int64_t> Fact(const nlohmann::json& facts, const char* key, int64_t low, int64_t high) {
  auto it = facts.find(key);
  if (it == facts.end() || !it->is_number_integer()) return std::nullopt;
  const int64_t v = it->get<int64_t>();
  // Both bounds are inclusive. A value outside them counts as absent and is not clamped, so
  // callers fall back to their default.
  return v < low || v > high ? std::nullopt : std::optional<int64_t>(v);
}

// Sizes recorded in the entry's facts win over sizes worked out from its lines, because such an
// entry's content is not held as lines. Each missing or out-of-range number falls back on its own:
// 4096 for the block size, 0 for the others.
void SizeOf(const HostCatalogEntry& e, const nlohmann::json& facts, EntrySizeRecord* size) {
  *size = EntrySizeRecord{};
  auto blocks = facts.find("blocks");
  if (blocks != facts.end() && blocks->is_object()) {
    size->blockSize = static_cast<uint32_t>(Fact(*blocks, "size", 1, UINT32_MAX).value_or(kBlockSize));
    size->blockCount = static_cast<uint32_t>(Fact(*blocks, "count", 0, UINT32_MAX).value_or(0));
    size->lastBlockUsed = static_cast<uint32_t>(Fact(*blocks, "lastUsed", 0, size->blockSize).value_or(0));
    return;
  }
  uint64_t bytes = 0;
  for (size_t i = 0; i < e.lines.size(); ++i) bytes += e.lines[i].size();
  // Rounds up to whole blocks: 5000 bytes give (5000 + 4095) / 4096 = 2 blocks, with 5000 - 4096 =
  // 904 used in the last. Exactly 4096 bytes give 1 block, fully used. Only the lines' own bytes
  // count, with nothing added between them.
  const uint64_t count = (bytes + kBlockSize - 1) / kBlockSize;
  size->blockSize = kBlockSize;
  size->blockCount = static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
  // An entry without bytes has no last block; the test also keeps count - 1 from wrapping around
  // at 0.
  size->lastBlockUsed = count ? static_cast<uint32_t>(bytes - (count - 1) * kBlockSize) : 0;
}

}  // namespace

// `answer` is untyped, so the caller must pass the record that belongs to `item`: a text, a facts
// record, a double or a size record. Works in any open mode; on a write handle the computed size
// covers the lines gathered so far.
Status Libraries::EntryItem(HostCatalogEntry* entry, int32_t item, void* answer) {
  HostCatalogEntry* e = LiveEntry(entry, "HostCatalogEntryAttr");
  if (!e || !answer) return StatusFailed;
  // The further facts a seed gave the entry: "number" (item 8), and "blocks" {"size",
  // "count", "lastUsed"} for an entry whose content is not held as lines.
  nlohmann::json facts = e->extra ? nlohmann::json::parse(*e->extra, nullptr, false) : nlohmann::json::object();
  // The parse is told not to throw and yields a discarded value for bad text. That, like any JSON
  // that is not an object, becomes an empty object here, so the lookups below find nothing and
  // give defaults.
  if (!facts.is_object()) facts = nlohmann::json::object();
  switch (item) {
    case EntryItemDescription: {
      auto* text = static_cast<EntryItemText*>(answer);
      // Cut to what the answer's field holds. No terminator is added, so the length is the only
      // mark of the end.
      text->length = static_cast<uint16_t>(std::min<size_t>(e->description.size(), sizeof text->text));
      std::memcpy(text->text, e->description.data(), text->length);
      return 0;
    }
    case EntryItemFacts: {
      auto* record = static_cast<EntryFactsRecord*>(answer);
      *record = EntryFactsRecord{};
      // A number outside 16 bits is answered as 0, not cut down: 40000 exceeds 32767 and gives 0.
      record->number = static_cast<int16_t>(Fact(facts, "number", INT16_MIN, INT16_MAX).value_or(0));
      return 0;
    }
    case EntryItemCreated:
    case EntryItemModified:
      *static_cast<double*>(answer) = static_cast<double>(item == EntryItemCreated ? e->created : e->modified);
      return 0;
    case EntryItemSize:
      SizeOf(*e, facts, static_cast<EntrySizeRecord*>(answer));
      return 0;
    default:
      return StatusFailed;
  }
}

int Libraries::OpenEntries() const {
  int n = 0;
  for (auto& e : entries_) n += e->closed ? 0 : 1;
  return n;
}

namespace {

// The services are bound as plain functions with no object of their own, so they reach the library
// state through the current simulation.
Libraries& L() { return Sim::Current().area<Libraries>(); }

Status OpenService(EntryRequest* request, EntryHandle* entry) {
  if (!request || !entry) {
    Sim::Current().Fault("HostCatalogEntryOpen without a request or a place for the handle");
    return StatusFailed;
  }
  return L().OpenEntry(*request, entry);
}

Status CloseService(EntryHandle entry, int32_t flags) { return L().CloseEntry(entry, flags); }

// A null text is accepted only with length 0. Reads pass through here as well, so a caller must
// set the record's kind and length before reading, not just before writing.
bool CheckLine(const LineRecord* line, const char* service) {
  if (line && line->kind == LineRecordKind && (line->text || line->length == 0)) return true;
  Sim::Current().Fault(std::string(service) + " without a line record of kind 145");
  return false;
}

// `line->length` works both ways: the buffer's room going in, the record's size coming out. The
// caller must set it again before each read; with room for 80, a 12-byte line leaves 12, and a
// following 20-byte line would then be refused as too long.
Status ReadService(EntryHandle entry, LineRecord* line) {
  HostCatalogEntry* e = L().LiveEntry(entry, "HostCatalogEntryRead");
  if (!e || !CheckLine(line, "HostCatalogEntryRead")) return StatusFailed;
  if (e->mode != EntryRead) {
    Sim::Current().Fault("HostCatalogEntryRead of an entry opened for write");
    return StatusFailed;
  }
  if (e->next >= e->lines.size()) return StatusEndOfEntry;
  const std::string_view text = e->lines[e->next];
  // The smaller of the buffer and the open's record length decides. The position has not moved
  // yet, so after giving more room the caller can read the same line again, provided it fits the
  // record length.
  if (text.size() > std::min<uint64_t>(line->length, e->recordLength)) return StatusRecordTooLong;
  if (!text.empty()) std::memcpy(line->text, text.data(), text.size());
  line->length = static_cast<uint32_t>(text.size());
  ++e->next;
  return 0;
}

Status WriteService(EntryHandle entry, const LineRecord* line) {
  HostCatalogEntry* e = L().LiveEntry(entry, "HostCatalogEntryWrite");
  if (!e || !CheckLine(line, "HostCatalogEntryWrite")) return StatusFailed;
  if (e->mode != EntryWrite) {
    Sim::Current().Fault("HostCatalogEntryWrite of an entry opened for read");
    return StatusFailed;
  }
  if (line->length > e->recordLength) {
    // The mark stays for the life of the handle. Later records are still accepted, but CloseEntry
    // will refuse to replace the entry.
    e->spoiled = true;
    return StatusRecordTooLong;
  }
  e->lines.push_back(std::string_view(line->text ? line->text : "", line->length));
  return 0;
}

// `record` counts from 0, so 0 returns to the first line. A number past the end is cut to the line
// count: with 10 lines, 25 becomes 10, and the next read answers StatusEndOfEntry.
Status RewindService(EntryHandle entry, int32_t record, int32_t) {
  HostCatalogEntry* e = L().LiveEntry(entry, "HostCatalogEntryRewind");
  if (!e) return StatusFailed;
  if (e->mode != EntryRead || record < 0) return StatusFailed;
  e->next = std::min<size_t>(static_cast<size_t>(record), e->lines.size());
  return 0;
}

// The request a change service is given; a fault when there is none.
bool Given(const void* request, const char* service) {
  if (request) return true;
  Sim::Current().Fault(std::string(service) + " without a request");
  return false;
}

Status DeleteService(const EntryRequest* request, int32_t) {
  return Given(request, "HostCatalogEntryDelete") ? L().DeleteEntry(*request) : StatusFailed;
}

Status CopyService(const EntryRequest* source, const EntryRequest* target) {
  if (!Given(source, "HostCatalogEntryCopy") || !Given(target, "HostCatalogEntryCopy")) return StatusFailed;
  return L().CopyEntry(*source, *target);
}

Status RenameService(const EntryRequest* from, const EntryRequest* to, int32_t) {
  if (!Given(from, "HostCatalogEntryRename") || !Given(to, "HostCatalogEntryRename")) return StatusFailed;
  return L().RenameEntry(*from, *to);
}

Status SetAttrService(int32_t, EntryHandle entry, int32_t item, const void* value) {
  if (!Given(value, "HostCatalogEntrySetAttr")) return StatusFailed;
  if (item != EntryItemDescription) return StatusAttributeUnsupported;
  const auto* d = static_cast<const DescriptionRecord*>(value);
  // The length is checked before the text is viewed, so a negative one does not become a huge
  // size; exactly DescriptionLength is allowed. The entry handle is checked last, in
  // SetEntryDescription.
  if (d->length < 0 || d->length > DescriptionLength) return StatusFieldOverflow;
  return L().SetEntryDescription(entry, std::string_view(d->text, static_cast<size_t>(d->length)));
}

Status AttrService(EntryHandle entry, int32_t item, void* answer) { return L().EntryItem(entry, item, answer); }

Status AbandonService(EntryHandle entry, int32_t) { return L().AbandonEntry(entry); }

}  // namespace

// Connects the host's entry services to the functions above; a service left out here would not
// reach this code.
void BindEntryServices(Sim& sim) {
  sim.Bind<host::svc::HostCatalogEntryDelete>(&DeleteService);
  sim.Bind<host::svc::HostCatalogEntryCopy>(&CopyService);
  sim.Bind<host::svc::HostCatalogEntryRename>(&RenameService);
  sim.Bind<host::svc::HostCatalogEntrySetAttr>(&SetAttrService);
  sim.Bind<host::svc::HostCatalogEntryAttr>(&AttrService);
  sim.Bind<host::svc::HostCatalogEntryOpen>(&OpenService);
  sim.Bind<host::svc::HostCatalogEntryClose>(&CloseService);
  // A close the host refused ends the caller's hold; what was to be written is not.
  sim.OnRefused<host::svc::HostCatalogEntryClose>(&AbandonService);
  sim.Bind<host::svc::HostCatalogEntryRead>(&ReadService);
  sim.Bind<host::svc::HostCatalogEntryWrite>(&WriteService);
  sim.Bind<host::svc::HostCatalogEntryRewind>(&RewindService);
}

}  // namespace sim
