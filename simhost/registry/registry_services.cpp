// The registry services: callers' buffers and lengths on one side, the registry on the
// other.
#include <cstring>

#include "host/host_folders.h"
#include "host/menu_items.h"
#include "simhost/registry/registry.h"
#include "simhost/registry/registry_file.h"
#include "simhost/registry/registry_holds.h"
#include "simhost/registry/type_icons.h"

namespace sim {

namespace {

// Looked up again at each call, so the handlers keep no state of their own; they leave their
// SessionHandle unused and act on the current session's registry.
Registry& R() { return Sim::Current().area<Registry>(); }

// A caller's text and its length; null is allowed only for an empty text.
bool Text(const char* p, int32_t n, std::string_view* out) {
  // A refusal leaves `out` as it was, so each handler returns before it uses the view.
  if (n < 0 || (n > 0 && !p)) return false;
  *out = n > 0 ? std::string_view(p, static_cast<size_t>(n)) : std::string_view();
  // With a length of 0 the pointer is not looked at: null and non-null both give the empty text.
  return true;
}

// Data follows the rule for texts. The length alone bounds it, so zero bytes inside it are kept.
bool Bytes(const void* p, int32_t n, std::string_view* out) { return Text(static_cast<const char*>(p), n, out); }

// A caller's buffer: its capacity comes in through the length word, the length goes out.
// A null buffer asks only for the length.
struct Out {
  void* buffer;
  int32_t* length;
  // Only a view: what it points at must live until HandOut returns.
  std::string_view bytes;

  // Writes nothing, so that HandOut can ask every buffer before it fills the first.
  Status Room() const {
    if (!buffer) return 0;
    // A buffer without a capacity cannot be filled within bounds. The test for a negative length
    // also makes the cast below sound.
    if (!length || *length < 0) return StatusRegistryInvalid;
    // An exact fit passes, since no terminator is added: 8 bytes go into a capacity of 8, while 9
    // answer StatusValueTooLarge.
    return bytes.size() > static_cast<size_t>(*length) ? StatusValueTooLarge : 0;
  }
  // Copies without a check of its own; call it only after Room() answered 0.
  void Give() const {
    // An empty view may have a null pointer, which memcpy must not be given even for a size of 0.
    if (buffer && !bytes.empty()) std::memcpy(buffer, bytes.data(), bytes.size());
    if (length) *length = static_cast<int32_t>(bytes.size());
  }
};

// Every buffer gets its bytes, or none does; a buffer that is too small learns the
// length it would need.
Status HandOut(std::initializer_list<Out> outs) {
  Status status = 0;
  for (const Out& o : outs) {
    Status s = o.Room();
    // Returned from the first pass, before any buffer or length has been written.
    if (s == StatusRegistryInvalid) return s;
    // Remembered rather than returned, so that an invalid buffer later in the list still wins over
    // one that is too small.
    if (s != 0) status = s;
  }
  // For a 5 byte name with room for 10 and 300 bytes of data with room for 100, neither is copied;
  // the lengths become 5 and 300 and the answer is StatusValueTooLarge.
  for (const Out& o : outs) {
    if (status == 0) {
      o.Give();
    } else if (o.length) {
      *o.length = static_cast<int32_t>(o.bytes.size());
    }
  }
  return status;
}

Status OpenKey(SessionHandle, uint32_t parent, const char* path, int32_t pathLength, uint32_t* key) {
  std::string_view p;
  // The key word is set to 0 before the path is checked, so a refused path does not leave an old
  // key number in it.
  if (!key) return StatusRegistryInvalid;
  *key = 0;
  if (!Text(path, pathLength, &p)) return StatusRegistryInvalid;
  return R().Open(parent, p, key);
}

Status CreateKey(SessionHandle, uint32_t parent, const char* path, int32_t pathLength, uint32_t* key,
                 double* disposition, int32_t) {
  std::string_view p;
  if (!key) return StatusRegistryInvalid;
  *key = 0;
  if (!Text(path, pathLength, &p)) return StatusRegistryInvalid;
  bool created = false;
  Status s = R().Create(parent, p, key, &created);
  // Written on success only; after a failure the caller's word keeps what it held.
  if (s == 0 && disposition) *disposition = created ? RegistryKeyCreated : RegistryKeyExisted;
  return s;
}

Status CloseKey(SessionHandle, uint32_t key) { return R().Close(key); }

Status QueryValue(SessionHandle, uint32_t key, const char* name, int32_t nameLength, int32_t* type, void* data,
                  int32_t* dataLength, uint32_t, int32_t) {
  std::string_view n;
  if (!Text(name, nameLength, &n)) return StatusRegistryInvalid;
  Registry::ValueRef v;
  // When the lookup fails, the type, the data and the length word stay untouched.
  if (Status s = R().QueryValue(key, n, &v)) return s;
  Status s = HandOut({{data, dataLength, v.data}});
  // The type is told even when the data did not fit, so one call with a null or short buffer
  // learns both the type and the length needed.
  if (type && s != StatusRegistryInvalid) *type = v.type;
  return s;
}

Status SetValue(SessionHandle, uint32_t key, const char* name, int32_t nameLength, int32_t type, const void* data,
                int32_t dataLength, int32_t) {
  std::string_view n, d;
  // Name and data are both checked before the registry is called, so a bad argument changes
  // nothing.
  if (!Text(name, nameLength, &n) || !Bytes(data, dataLength, &d)) return StatusRegistryInvalid;
  return R().SetValue(key, n, type, d);
}

Status EnumKey(SessionHandle, uint32_t key, int32_t index, char* name, int32_t* nameLength, uint32_t) {
  std::string_view n;
  if (Status s = R().EnumKey(key, index, &n)) return s;
  return HandOut({{name, nameLength, n}});
}

Status EnumValue(SessionHandle, uint32_t key, int32_t index, char* name, int32_t* nameLength, int32_t* type,
                 void* data, int32_t* dataLength, uint32_t) {
  Registry::ValueRef v;
  if (Status s = R().EnumValue(key, index, &v)) return s;
  // Name and data go out together: if either buffer is too small, both are withheld and both
  // lengths told, and the caller can ask again for the same index.
  Status s = HandOut({{name, nameLength, v.name}, {data, dataLength, v.data}});
  if (type && s != StatusRegistryInvalid) *type = v.type;
  return s;
}

Status QueryKeyInfo(SessionHandle, uint32_t key, int32_t* subkeys, int32_t* longestSubkey, int32_t* values,
                    int32_t* longestValueName, int32_t* longestData, uint32_t) {
  using Info = Registry::KeyInfo;
  // A null pointer means that figure is not wanted. With only `subkeys` and `longestData` given,
  // the mask is kSubkeys | kLongestData.
  const unsigned wants = (subkeys ? Info::kSubkeys : 0) | (longestSubkey ? Info::kLongestSubkey : 0) |
                         (values ? Info::kValues : 0) | (longestValueName ? Info::kLongestValueName : 0) |
                         (longestData ? Info::kLongestData : 0);
  Info info;
  if (Status s = R().QueryKeyInfo(key, wants, &info)) return s;
  // Only fields whose bit was set in `wants` are read from `info`.
  if (subkeys) *subkeys = info.subkeys;
  if (longestSubkey) *longestSubkey = info.longestSubkey;
  if (values) *values = info.values;
  if (longestValueName) *longestValueName = info.longestValueName;
  if (longestData) *longestData = info.longestData;
  return 0;
}

Status DeleteKey(SessionHandle, uint32_t parent, const char* path, int32_t pathLength, int32_t) {
  std::string_view p;
  if (!Text(path, pathLength, &p)) return StatusRegistryInvalid;
  // The last argument is all that sets this apart from RemoveKey, which passes true.
  return R().DeleteKey(parent, p, false);
}

Status DeleteValue(SessionHandle, uint32_t key, const char* name, int32_t nameLength, int32_t) {
  std::string_view n;
  if (!Text(name, nameLength, &n)) return StatusRegistryInvalid;
  return R().DeleteValue(key, n);
}

Status RemoveKey(SessionHandle, uint32_t parent, const char* path, int32_t pathLength, int32_t) {
  std::string_view p;
  if (!Text(path, pathLength, &p)) return StatusRegistryInvalid;
  return R().DeleteKey(parent, p, true);
}

Status KeyFlags(SessionHandle, uint32_t key, uint32_t* flags) {
  if (!flags) return StatusRegistryInvalid;
  return R().KeyFlags(key, flags);
}

Status SetKeyFlags(SessionHandle, uint32_t key, const char* name, int32_t nameLength, uint32_t flags, int32_t) {
  std::string_view n;
  // Access belongs to a whole registry, not to one of its keys.
  if (!Text(name, nameLength, &n) || !n.empty()) return StatusRegistryInvalid;
  return R().SetKeyFlags(key, flags);
}

Status QueryAttribute(SessionHandle, uint32_t key, const char* name, int32_t nameLength, int32_t selector,
                      void* buffer, int32_t* length) {
  std::string_view n;
  if (!Text(name, nameLength, &n)) return StatusRegistryInvalid;
  if (selector == RegistryAttributePath) {
    // The path belongs to the key itself, so a value's name is refused here, while the layers
    // below take one.
    if (!n.empty()) return StatusRegistryInvalid;
    std::string path;
    if (Status s = R().StoredPath(key, &path)) return s;
    // `path` is a local string; its bytes are copied out before it goes.
    return HandOut({{buffer, length, path}});
  }
  if (selector == RegistryAttributeLayers) {
    std::array<uint32_t, 2> words;
    // Asked before the buffer is checked, so a failed lookup is answered even when the buffer is
    // null.
    if (Status s = R().Holders(key, n, &words)) return s;
    // Unlike the path, the layers cannot be asked for their length alone with a null buffer.
    if (!buffer) return StatusRegistryInvalid;
    // The two words have a fixed size: a missing length word means room for them.
    int32_t room = static_cast<int32_t>(sizeof words);
    // The words go out as raw bytes in the machine's order, 2 * 4 = 8 of them. A length word below
    // 8 answers StatusValueTooLarge and is set to 8.
    return HandOut({{buffer, length ? length : &room, {reinterpret_cast<const char*>(words.data()), sizeof words}}});
  }
  return StatusRegistryInvalid;
}

Status RenameKey(SessionHandle, uint32_t root, const char* oldPath, int32_t oldLength, const char* newPath,
                 int32_t newLength, int32_t keep, int32_t) {
  std::string_view from, to;
  if (!Text(oldPath, oldLength, &from) || !Text(newPath, newLength, &to)) return StatusRegistryInvalid;
  // Both paths are taken from the same `root`. Any `keep` other than 0 counts as true, here and in
  // the handlers below.
  return R().RenameKey(root, from, to, keep != 0);
}

Status RenameValue(SessionHandle, uint32_t key, const char* oldName, int32_t oldLength, uint32_t targetKey,
                   const char* newName, int32_t newLength, int32_t keep, int32_t) {
  std::string_view from, to;
  if (!Text(oldName, oldLength, &from) || !Text(newName, newLength, &to)) return StatusRegistryInvalid;
  // Source and target have a key each, so the new name may lie under another key.
  return R().RenameValue(key, from, targetKey, to, keep != 0);
}

Status CopyEntry(SessionHandle, uint32_t sourceKey, const char* sourceName, int32_t sourceLength, uint32_t targetKey,
                 const char* targetName, int32_t targetLength, int32_t keep, int32_t) {
  std::string_view from, to;
  if (!Text(sourceName, sourceLength, &from) || !Text(targetName, targetLength, &to)) return StatusRegistryInvalid;
  return R().CopyValue(sourceKey, from, targetKey, to, keep != 0);
}

Status CopyKeyContents(SessionHandle, uint32_t sourceKey, uint32_t targetKey, int32_t keep, int32_t) {
  return R().CopyKey(sourceKey, targetKey, keep != 0);
}

Status ObjectMenuKey(void* root) {
  if (!root) return StatusFailed;
  const uint32_t key = R().StandingWord(FileMenusKey);
  // Copied bytewise because the place inside the caller's block need not be aligned for a
  // uint32_t. The block must reach at least four bytes past HostFolderRootMenuKeyAt.
  std::memcpy(static_cast<char*>(root) + HostFolderRootMenuKeyAt, &key, sizeof key);
  return 0;
}

}  // namespace

// Ties each service to its handler above. Parameters that a handler leaves unnamed are still part
// of the service's signature and must stay.
void BindRegistryServices(Sim& sim) {
  BindTypeIconServices(sim);
  BindRegistryHoldServices(sim);
  sim.area<Registry>();
  sim.Bind<host::svc::HostRegistryOpenKey>(&OpenKey);
  sim.Bind<host::svc::HostObjectMenuKey>(&ObjectMenuKey);
  sim.Bind<host::svc::HostRegistryCreateKey>(&CreateKey);
  sim.Bind<host::svc::HostRegistryCloseKey>(&CloseKey);
  sim.Bind<host::svc::HostRegistryQueryValue>(&QueryValue);
  sim.Bind<host::svc::HostRegistrySetValue>(&SetValue);
  sim.Bind<host::svc::HostRegistryEnumKey>(&EnumKey);
  sim.Bind<host::svc::HostRegistryEnumValue>(&EnumValue);
  sim.Bind<host::svc::HostRegistryQueryKeyInfo>(&QueryKeyInfo);
  sim.Bind<host::svc::HostRegistryDeleteKey>(&DeleteKey);
  sim.Bind<host::svc::HostRegistryDeleteValue>(&DeleteValue);
  sim.Bind<host::svc::HostRegistryRemoveKey>(&RemoveKey);
  sim.Bind<host::svc::HostRegistryKeyFlags>(&KeyFlags);
  sim.Bind<host::svc::HostRegistrySetKeyFlags>(&SetKeyFlags);
  sim.Bind<host::svc::HostRegistryQueryAttribute>(&QueryAttribute);
  sim.Bind<host::svc::HostRegistryRenameKey>(&RenameKey);
  sim.Bind<host::svc::HostRegistryRenameValue>(&RenameValue);
  sim.Bind<host::svc::HostRegistryCopyEntry>(&CopyEntry);
  sim.Bind<host::svc::HostRegistryCopyKeyContents>(&CopyKeyContents);
}

}  // namespace sim
