// What the module takes from the host and must give back, each held by a guard that gives
// it back when the guard goes, on every path out of the function that took it.  A guard
// whose resource is handed on (to a record that outlives the function, to a caller, to a
// loop) lets go of it with Release().  New code gives nothing back by hand: the host's
// accounting sees only the paths a test takes, a guard covers the others.
#pragma once
#include <cstdint>
#include <type_traits>
#include <utility>

#include "module/host_calls.h"
#include "module/pool_memory.h"

namespace zolzu2 {

// A registry key from HostRegistryOpenKey or HostRegistryCreateKey, closed for the caller
// that opened it.
class OpenKey {
 public:
  explicit OpenKey(SessionHandle caller = Session()) : caller_(caller) {}
  ~OpenKey() { Close(); }
  OpenKey(const OpenKey&) = delete;
  OpenKey& operator=(const OpenKey&) = delete;

  // Where an open or a create writes the key; a key held before is closed first.
  uint32_t* out() {
    Close();
    return &key_;
  }
  uint32_t get() const { return key_; }
  explicit operator bool() const { return key_ != 0; }
  // The key goes to whoever closes it now.
  uint32_t Release() { return std::exchange(key_, 0); }
  // The host's answer to the close; 0 when no key is held.
  Status Close() { return key_ != 0 ? HostRegistryCloseKey(caller_, std::exchange(key_, 0)) : 0; }

 private:
  SessionHandle caller_;
  uint32_t key_ = 0;
};

// A key path held from HostRegistryHold, released for the caller that took it.
class RegistryHold {
 public:
  explicit RegistryHold(SessionHandle caller = Session()) : caller_(caller) {}
  ~RegistryHold() { Release(); }
  RegistryHold(const RegistryHold&) = delete;
  RegistryHold& operator=(const RegistryHold&) = delete;

  Status Take(uint32_t root, const char* path, int32_t length) {
    Release();
    return HostRegistryHold(caller_, root, path, length, &hold_);
  }
  explicit operator bool() const { return hold_ != 0; }
  Status Release() { return hold_ != 0 ? HostRegistryRelease(caller_, std::exchange(hold_, 0)) : 0; }

 private:
  SessionHandle caller_;
  uint32_t hold_ = 0;
};

// An open catalog, closed when this goes.
class OpenCatalog {
 public:
  OpenCatalog() = default;
  ~OpenCatalog() { Close(); }
  OpenCatalog(const OpenCatalog&) = delete;
  OpenCatalog& operator=(const OpenCatalog&) = delete;

  // HostCatalogOpen's answer: for an update, whether it made the catalog; the handle
  // stays null when the host gave none.
  int32_t Open(CatalogOpenRequest* request) {
    Close();
    return HostCatalogOpen(request, &catalog_);
  }
  CatalogHandle get() const { return catalog_; }
  explicit operator bool() const { return catalog_ != nullptr; }
  CatalogHandle Release() { return std::exchange(catalog_, nullptr); }
  // The host's answer to the close (an update is written then); 0 when none is open.
  Status Close() { return catalog_ != nullptr ? HostCatalogClose(std::exchange(catalog_, nullptr), 0) : 0; }

 private:
  CatalogHandle catalog_ = nullptr;
};

// An open catalog entry.  One opened for writing keeps what was written only when
// committed; when the guard goes first, the write is abandoned and the old entry stays.
class OpenEntry {
 public:
  OpenEntry() = default;
  ~OpenEntry() { Close(); }
  OpenEntry(const OpenEntry&) = delete;
  OpenEntry& operator=(const OpenEntry&) = delete;

  // HostCatalogEntryOpen's status; StatusFailed when the host answered 0 with no entry.
  Status Open(EntryRequest* request) {
    Close();
    write_ = request->mode == EntryWrite || request->mode == EntryUpdate;
    const Status s = HostCatalogEntryOpen(request, &entry_);
    if (s != 0) entry_ = nullptr;
    return s == 0 && entry_ == nullptr ? StatusFailed : s;
  }
  EntryHandle get() const { return entry_; }
  explicit operator bool() const { return entry_ != nullptr; }
  // Closes keeping what was written or set: the host's answer says whether the entry was
  // replaced.  0 when nothing is open.
  Status Commit() { return Close(0); }
  // Closes dropping what was written.
  void Discard() { Close(EntryCloseDiscard); }
  // Closes as the guard does when it goes: a write is abandoned.
  void Close() { Close(write_ ? EntryCloseDiscard : 0); }

 private:
  Status Close(int32_t flags) {
    return entry_ != nullptr ? HostCatalogEntryClose(std::exchange(entry_, nullptr), flags) : 0;
  }
  EntryHandle entry_ = nullptr;
  bool write_ = false;
};

// An open table (a DATA, TABLE or VIEW member from HostTableOpen), closed when this goes.
class OpenTable {
 public:
  OpenTable() = default;
  ~OpenTable() { Close(); }
  OpenTable(const OpenTable&) = delete;
  OpenTable& operator=(const OpenTable&) = delete;

  // Where an open writes the table; a table held before is closed first.
  void** out() {
    Close();
    return &table_;
  }
  void* get() const { return table_; }
  explicit operator bool() const { return table_ != nullptr; }
  // The table goes to whoever closes it now.
  void* Release() { return std::exchange(table_, nullptr); }
  // The host's answer to the close; 0 when none is open.
  Status Close() { return table_ != nullptr ? HostTableClose(std::exchange(table_, nullptr), 0) : 0; }

 private:
  void* table_ = nullptr;
};

// An open multidimensional database (HostMddbOpen), closed when this goes.
class OpenMddb {
 public:
  OpenMddb() = default;
  ~OpenMddb() { Close(); }
  OpenMddb(const OpenMddb&) = delete;
  OpenMddb& operator=(const OpenMddb&) = delete;

  // Where an open writes the database; one held before is closed first.
  MddbHandle* out() {
    Close();
    return &mddb_;
  }
  MddbHandle get() const { return mddb_; }
  explicit operator bool() const { return mddb_ != nullptr; }
  // The database goes to whoever closes it now.
  MddbHandle Release() { return std::exchange(mddb_, nullptr); }
  void Close() {
    if (mddb_ != nullptr) HostMddbClose(std::exchange(mddb_, nullptr), 0);
  }

 private:
  MddbHandle mddb_ = nullptr;
};

// The named values the host lends of an open catalog or table, handed back as they were
// lent when this goes: the host then writes nothing.
class LentNamedValues {
 public:
  // Borrows the list; status() is the host's answer, and nothing is held unless it is 0.
  explicit LentNamedValues(CatalogHandle catalog) : catalog_(catalog) {
    status_ = HostCatalogGetNamedValues(catalog, &list_);
  }
  explicit LentNamedValues(void* table) : table_(table) { status_ = HostTableGetNamedValues(table, &list_); }
  ~LentNamedValues() {
    if (status_ != 0) return;
    if (catalog_) HostCatalogPutNamedValues(catalog_, list_);
    else HostTablePutNamedValues(table_, list_);
  }
  LentNamedValues(const LentNamedValues&) = delete;
  LentNamedValues& operator=(const LentNamedValues&) = delete;

  Status status() const { return status_; }
  const NamedValueBlock* list() const { return list_; }

 private:
  CatalogHandle catalog_ = nullptr;
  void* table_ = nullptr;
  NamedValueBlock* list_ = nullptr;
  Status status_ = StatusFailed;
};

// A fileref the module assigned to a path, deassigned when this goes.  Its name is the
// one given, or, given blanks, the one the host chose.
class AssignedFileref {
 public:
  AssignedFileref();
  explicit AssignedFileref(const char* name8);
  ~AssignedFileref() { Deassign(); }
  AssignedFileref(const AssignedFileref&) = delete;
  AssignedFileref& operator=(const AssignedFileref&) = delete;

  Status Assign(const char* engine8, const char* path, int32_t length);
  const char* name() const { return name_; }
  bool assigned() const { return assigned_; }
  // The fileref stays assigned, kept by whoever copied its name.
  void Release() { assigned_ = false; }
  void Deassign();

 private:
  char name_[FilerefNameLength];
  bool assigned_ = false;
};

// A pool from HostPoolCreate, destroyed with its blocks when this goes.
class OwnedPool {
 public:
  explicit OwnedPool(MemoryPool* pool) : pool_(pool) {}
  ~OwnedPool() {
    if (pool_ != nullptr) HostPoolDestroy(pool_);
  }
  OwnedPool(const OwnedPool&) = delete;
  OwnedPool& operator=(const OwnedPool&) = delete;
  MemoryPool* get() const { return pool_; }
  explicit operator bool() const { return pool_ != nullptr; }

 private:
  MemoryPool* pool_;
};

// A block of the host's scratch memory (HostAllocate), freed when this goes.
template <class T = void>
class HostBlock {
 public:
  HostBlock() = default;
  explicit HostBlock(int64_t bytes) : block_(static_cast<T*>(HostAllocate(bytes))) {}
  // Takes over a block of the host's scratch memory made elsewhere.
  static HostBlock Adopt(T* block) {
    HostBlock held;
    held.block_ = block;
    return held;
  }
  ~HostBlock() { Free(); }
  HostBlock(HostBlock&& other) noexcept : block_(other.Release()) {}
  HostBlock& operator=(HostBlock&& other) noexcept {
    if (this != &other) {
      Free();
      block_ = other.Release();
    }
    return *this;
  }
  T* get() const { return block_; }
  T* operator->() const { return block_; }
  template <class U = T>
    requires(!std::is_void_v<U>)
  U& operator[](int64_t i) const {
    return block_[i];
  }
  explicit operator bool() const { return block_ != nullptr; }
  // The block goes to whoever frees it now.
  T* Release() { return std::exchange(block_, nullptr); }
  void Free() {
    if (block_ != nullptr) HostFree(std::exchange(block_, nullptr));
  }

 private:
  T* block_ = nullptr;
};

// A block of a memory pool, given back to the pool when this goes.
template <class T = void>
class PoolBlock {
 public:
  PoolBlock(MemoryPool* pool, int64_t bytes, uint32_t flags)
      : pool_(pool), block_(pool != nullptr ? static_cast<T*>(AllocatorAlloc(pool, bytes, flags)) : nullptr) {}
  // Takes over a block of the pool made elsewhere.
  PoolBlock(MemoryPool* pool, T* block) : pool_(pool), block_(block) {}
  ~PoolBlock() {
    if (block_ != nullptr) PoolFree(pool_, block_);
  }
  PoolBlock(const PoolBlock&) = delete;
  PoolBlock& operator=(const PoolBlock&) = delete;
  T* get() const { return block_; }
  T* operator->() const { return block_; }
  explicit operator bool() const { return block_ != nullptr; }
  T* Release() { return std::exchange(block_, nullptr); }

 private:
  MemoryPool* pool_;
  T* block_;
};

// A callback handle the module made (MakeCallback), freed when this goes.
class OwnedCallback {
 public:
  OwnedCallback() = default;
  ~OwnedCallback() { Free(); }
  OwnedCallback(const OwnedCallback&) = delete;
  OwnedCallback& operator=(const OwnedCallback&) = delete;

  // Where MakeCallback writes the handle; a handle held before is freed first.
  CallbackHandle* out() {
    Free();
    return &handle_;
  }
  CallbackHandle get() const { return handle_; }
  explicit operator bool() const { return handle_ != nullptr; }
  // The handle goes to whoever frees it now.
  CallbackHandle Release() { return std::exchange(handle_, nullptr); }
  void Free() {
    if (handle_ != nullptr) HostFreeCallbackHandle(std::exchange(handle_, nullptr));
  }

 private:
  CallbackHandle handle_ = nullptr;
};

// A list the host made (a folder listing, member matches), given back with HostListFree
// when this goes unless the records made from it keep it.
template <class T>
class HostList {
 public:
  explicit HostList(T* list) : list_(list) {}
  ~HostList() {
    if (list_ != nullptr) HostListFree(Session()->directory, list_);
  }
  HostList(const HostList&) = delete;
  HostList& operator=(const HostList&) = delete;
  T* get() const { return list_; }
  T* Release() { return std::exchange(list_, nullptr); }

 private:
  T* list_;
};
using FolderListing = HostList<HostFolderEntry>;

// What a control handed out in an attribute list (texts, lists, found items), whether
// through GetAttributes or one of its methods, given back through the control's
// CleanupResources when this goes.  The list is the caller's and must outlive this.
class HandedOut {
 public:
  HandedOut(ControlHandle* control, ControlAttribute* list, int32_t count)
      : control_(control), list_(list), count_(count) {}
  ~HandedOut() { GiveBack(); }
  HandedOut(const HandedOut&) = delete;
  HandedOut& operator=(const HandedOut&) = delete;
  // Gives back now what the list holds (it is read no more).
  void GiveBack();

 private:
  ControlHandle* control_;
  ControlAttribute* list_;
  int32_t count_;
};

// A frame the module made with HostFrameCreate, with the function keys and the saved-state
// block that hang on it, while it is being built: destroyed with them (and the session's
// windows refreshed) when this goes, unless Release() handed it to the loop that ends it.
class FrameUnderConstruction {
 public:
  FrameUnderConstruction() = default;
  ~FrameUnderConstruction();
  FrameUnderConstruction(const FrameUnderConstruction&) = delete;
  FrameUnderConstruction& operator=(const FrameUnderConstruction&) = delete;
  HostFrame** out() { return &frame_; }
  HostFrame* get() const { return frame_; }
  HostFrame* Release() { return std::exchange(frame_, nullptr); }

 private:
  HostFrame* frame_ = nullptr;
};

// Gives back a frame the module made, with its function keys and saved-state block.
void DestroyFrame(HostFrame* frame);

// The host's busy state of one kind, on while this lives, so that on and off balance.
class BusyWhile {
 public:
  explicit BusyWhile(int32_t kind) : kind_(kind) { HostSetBusy(kind_, 1); }
  ~BusyWhile() { HostSetBusy(kind_, 0); }
  BusyWhile(const BusyWhile&) = delete;
  BusyWhile& operator=(const BusyWhile&) = delete;

 private:
  int32_t kind_;
};

// A busy state the host switched on before calling, switched off once: when `Now` is
// called, or else however the caller returns.
class BusyEnds {
 public:
  explicit BusyEnds(int32_t kind) : kind_(kind) {}
  ~BusyEnds() { Now(); }
  BusyEnds(const BusyEnds&) = delete;
  BusyEnds& operator=(const BusyEnds&) = delete;
  void Now() {
    if (!ended_) HostSetBusy(kind_, 0);
    ended_ = true;
  }

 private:
  int32_t kind_;
  bool ended_ = false;
};

}  // namespace zolzu2
