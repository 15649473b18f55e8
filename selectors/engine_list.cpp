// The library engines the host knows: the ENGINE entries of the help catalog, each
// entry's first record holding the engine's name (bytes 0 to 7) and its flag byte.
#include <algorithm>
#include <cstring>

#include "module/host_resources.h"
#include "module/pool_memory.h"
#include "module/routines.h"

namespace zolzu2 {

namespace {

constexpr char kHelpLibrary[] = "ZOLHELP ";
constexpr char kHelpCatalog[] = "CORE";
constexpr char kEngineType[] = "ENGINE  ";
constexpr int32_t kSlotsPerBlock = 75;
constexpr int32_t kEntryRecordLength = 256;
constexpr size_t kFlagByte = 24;
constexpr uint8_t kOffered = 0x1, kHidden = 0x2;

bool Passes(uint8_t flag, int32_t mode) {
  if ((flag & kHidden) != 0) return false;
  return mode == 1 || (mode == 0 && (flag & kOffered) != 0);
}

// A blank array of `slots` names from the pool.
Name8* BlankNames(MemoryPool* pool, int64_t slots) {
  auto* names = static_cast<Name8*>(AllocatorAlloc(pool, slots * int64_t{sizeof(Name8)}, PoolFlagsText));
  if (names != nullptr) std::memset(names, ' ', static_cast<size_t>(slots) * sizeof(Name8));
  return names;
}

// The flag byte of the engine's first record, and its name; false when the entry has no
// record or cannot be read.
bool ReadEngine(CatalogHandle catalog, const CatalogDirRecord& listed, Name8* name, uint8_t* flag) {
  EntryRequest request{};
  request.catalog = catalog;
  request.name.length = std::clamp<int16_t>(listed.nameLength, 0, NameLength);
  std::memcpy(request.name.text, listed.name, sizeof listed.name);
  std::memcpy(request.type, kEngineType, TypeLength);
  request.recordLength = kEntryRecordLength;
  request.mode = EntryRead;
  OpenEntry entry;
  if (entry.Open(&request) != 0) return false;
  char buffer[kEntryRecordLength + 15] = {};
  LineRecord line{buffer, sizeof buffer, LineRecordKind, 0};
  if (HostCatalogEntryRead(entry.get(), &line) != 0) return false;
  // A short record reads as blanks past its end: no flag.
  std::memset(buffer + std::min<size_t>(line.length, sizeof buffer), ' ',
              sizeof buffer - std::min<size_t>(line.length, sizeof buffer));
  std::memcpy(name->text, buffer, sizeof name->text);
  *flag = line.length > kFlagByte ? static_cast<uint8_t>(buffer[kFlagByte]) : 0;
  return true;
}

// A listing of the catalog's entries of a type, closed when this goes.
class CatalogListing {
 public:
  CatalogListing() = default;
  ~CatalogListing() {
    if (dir_ != nullptr) HostCatalogDirClose(dir_);
  }
  CatalogListing(const CatalogListing&) = delete;
  CatalogListing& operator=(const CatalogListing&) = delete;
  bool Open(CatalogHandle catalog, const char* type8) {
    return HostCatalogDirOpen(catalog, type8, &dir_) == 0 && dir_ != nullptr;
  }
  bool Next(CatalogDirRecord* record) { return HostCatalogDirNext(dir_, record) == 0; }

 private:
  CatalogDirHandle dir_ = nullptr;
};

}  // namespace

int32_t EngineListRead(MemoryPool* pool, Name8** out, int32_t mode) {
  if (pool == nullptr || out == nullptr) return 0;
  CatalogOpenRequest request{};
  std::memcpy(request.libref, kHelpLibrary, LibrefLength);
  request.name.length = static_cast<int16_t>(sizeof kHelpCatalog - 1);
  std::memcpy(request.name.text, kHelpCatalog, sizeof kHelpCatalog - 1);
  request.mode = CatalogRead;
  OpenCatalog catalog;
  if (catalog.Open(&request) != 0 || !catalog) return 0;
  CatalogListing listing;
  if (!listing.Open(catalog.get(), kEngineType)) return 0;
  Name8* names = BlankNames(pool, kSlotsPerBlock);
  if (names == nullptr) return 0;
  *out = names;
  int32_t count = 0;
  CatalogDirRecord listed{};
  for (bool more = listing.Next(&listed); more;) {
    Name8 name;
    uint8_t flag = 0;
    if (!ReadEngine(catalog.get(), listed, &name, &flag)) return count;
    if (Passes(flag, mode)) names[count++] = name;
    more = listing.Next(&listed);
    if (more && count > 0 && count % kSlotsPerBlock == 0) {
      // The array is full: a larger one replaces it, or the names so far are the answer.
      Name8* larger = BlankNames(pool, int64_t{count} + kSlotsPerBlock);
      if (larger == nullptr) return count;
      std::memcpy(larger, names, static_cast<size_t>(count) * sizeof(Name8));
      AllocatorFree(pool, names, -1, PoolFlagsFree);
      names = larger;
      *out = names;
    }
  }
  return count;
}

}  // namespace zolzu2
