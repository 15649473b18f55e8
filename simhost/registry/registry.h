// The host registry: a system layer, a user layer and the merged view over both.
//
// Reads through the merged view see the union; a user value hides a system value of the
// same name, and lists show the system's order first, then what only the user holds.
// Writes through the merged view go to the user layer, which gets its copy of the key's
// path as needed; deletes and renames there act on the user layer only.  Key words hold
// a view and a path, so a word whose key was removed answers StatusKeyNotFound.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/registry.h"
#include "simhost/core/sim.h"
#include "simhost/registry/store.h"

namespace sim {

enum class RegistryView : uint8_t { Merged, System, User };

// A key named by its view and its names below that view's root (none: the root).
struct RegistryKeyPath {
  RegistryView view = RegistryView::Merged;
  std::vector<std::string> names;
};

struct RegistryValueData {
  std::string name;
  int32_t type = 0;
  std::string data;
  bool operator==(const RegistryValueData&) const = default;
};

// A key as one view shows it, with its subtree when asked.
struct RegistryTree {
  std::string name;
  std::vector<RegistryValueData> values;
  std::vector<RegistryTree> subkeys;
};

// Adds one name to a key path.  Directly below a root the two root labels are reserved:
// as the first name of a path below the merged root or below their own root they lead
// into that root, anywhere else at the top they are refused.
Status AppendKeyName(RegistryKeyPath& path, std::string_view name, bool mayBeRootLabel);
// Root names, the limits on names and on the whole path.
Status CheckKeyPath(const RegistryKeyPath& path);
// The label of the view's root; empty for the merged view.
const char* RootLabelOf(RegistryView view);
// The path as a person reads it: HKEY_SYSTEM_ROOT\..., HKEY_USER_ROOT\... or bare.
std::string KeyPathLabel(const RegistryKeyPath& path);
// Type and size: 8 bytes for doubles, 4 for integers.
Status CheckValue(std::string_view name, int32_t type, std::string_view data);

class Registry : public Area {
 public:
  explicit Registry(Sim& sim);
  void Account(std::vector<std::string>& problems) const override;

  // ---- key words ----
  Status Open(RegistryKey parent, std::string_view path, RegistryKey* key);
  Status Create(RegistryKey parent, std::string_view path, RegistryKey* key, bool* created);
  Status Close(RegistryKey key);
  // A key word the host keeps open for its own life (a seed key it hands to the module,
  // such as the file-type menus): made once per path, never counted, and a close of it
  // leaves it open.  0 when the key does not exist.
  RegistryKey StandingWord(std::string_view path);
  // The key a path given below a key word names.
  Status PathBelow(RegistryKey parent, std::string_view path, RegistryKeyPath* out);

  // ---- through key words ----
  struct ValueRef {
    std::string_view name;
    int32_t type = 0;
    std::string_view data;
  };
  // The views stay valid until the registry changes.
  Status QueryValue(RegistryKey key, std::string_view name, ValueRef* out);
  Status EnumKey(RegistryKey key, int64_t index, std::string_view* name);
  Status EnumValue(RegistryKey key, int64_t index, ValueRef* out);
  struct KeyInfo {
    int32_t subkeys = 0, longestSubkey = 0, values = 0, longestValueName = 0, longestData = 0;
  };
  Status QueryKeyInfo(RegistryKey key, KeyInfo* out);
  Status SetValue(RegistryKey key, std::string_view name, int32_t type, std::string_view data);
  Status DeleteValue(RegistryKey key, std::string_view name);
  Status DeleteKey(RegistryKey parent, std::string_view path, bool subtree);
  Status KeyFlags(RegistryKey key, uint32_t* flags);
  Status SetKeyFlags(RegistryKey key, uint32_t flags);
  // The key's names below its root as stored (in the merged view, the system's spelling).
  Status StoredPath(RegistryKey key, std::string* out);
  // {16001 or 0, 1 or 0}: the layers that hold the key, or its value when a name is given.
  Status Holders(RegistryKey key, std::string_view valueName, std::array<uint32_t, 2>* out);
  Status RenameKey(RegistryKey root, std::string_view oldPath, std::string_view newPath, bool keep);
  Status RenameValue(RegistryKey key, std::string_view oldName, RegistryKey target, std::string_view newName,
                     bool keep);
  Status CopyValue(RegistryKey source, std::string_view name, RegistryKey target, std::string_view targetName,
                   bool keep);
  Status CopyKey(RegistryKey source, RegistryKey target, bool keep);

  // ---- by path: registry files and fixtures ----
  Status CreatePath(const RegistryKeyPath& key, bool* created);
  Status SetValueAt(const RegistryKeyPath& key, std::string_view name, int32_t type, std::string_view data);
  Status DeleteValueAt(const RegistryKeyPath& key, std::string_view name);
  Status RemoveAt(const RegistryKeyPath& key, bool subtree);
  Status Snapshot(const RegistryKeyPath& key, bool subtree, RegistryTree* out) const;
  // The path with each name as stored (in the merged view, the system's spelling where
  // the system has the key).
  Status Spelled(const RegistryKeyPath& key, RegistryKeyPath* out) const;

  bool Writable(RegistryView layer) const { return Layer(layer).writable; }
  void SetWritable(RegistryView layer, bool writable) { Layer(layer).writable = writable; }
  // Empties both layers; key words stay open and find nothing.
  void Clear();

  // ---- breakage ----
  // The next operation on the key at `path` (names below any root, '\' between them)
  // answers `status`.
  void FailKeyPath(const std::string& path, Status status = StatusFailed);

 private:
  struct LayerState {
    std::unique_ptr<reg::Key> root;
    bool writable = true;
  };
  struct Nodes {
    reg::Key* system = nullptr;
    reg::Key* user = nullptr;
    bool Exists() const { return system || user; }
  };
  // What a key word lists, cached under the stamps of the lists it was built from.
  struct Listing {
    std::array<uint64_t, 4> stamps{};
    std::vector<std::pair<reg::Key*, reg::Key*>> subkeys;  // system, user
    std::vector<std::pair<reg::Value*, reg::Value*>> values;
    KeyInfo info;
  };
  struct Word {
    RegistryKeyPath path;
    Listing listing;
  };
  struct PlannedFailure {
    std::string path;
    Status status;
  };

  LayerState& Layer(RegistryView layer) { return layer == RegistryView::System ? system_ : user_; }
  const LayerState& Layer(RegistryView layer) const { return layer == RegistryView::System ? system_ : user_; }
  static RegistryView WriteLayer(RegistryView view) {
    return view == RegistryView::System ? RegistryView::System : RegistryView::User;
  }
  Word* Find(RegistryKey key);
  reg::Key* FindIn(RegistryView layer, const std::vector<std::string>& names) const;
  Nodes Find(const RegistryKeyPath& path) const;
  Status Injected(const RegistryKeyPath& path);
  // The words of a two-key operation, which counts as an operation on each key.
  Status Both(RegistryKey source, RegistryKey target, Word** from, Word** to);
  Status Listed(RegistryKey key, const Listing** out);
  static ValueRef Shown(const reg::Value* system, const reg::Value* user);
  // The key a write through `path` changes, made on the user side for the merged view.
  Status WriteTarget(const RegistryKeyPath& path, reg::Key** out);
  // The key a write to `path` lands on, made with its missing ancestors; the user's copy
  // of what the merged view shows is spelled as the system spells it.
  reg::Key* Ensure(const RegistryKeyPath& path, bool* created);
  RegistryKey NewWord(RegistryKeyPath path);
  void WriteTree(reg::Key* key, const RegistryTree& tree);

  Sim& sim_;
  LayerState system_;
  LayerState user_;
  std::unordered_map<RegistryKey, Word> words_;  // the three predefined keys, then opened ones
  std::unordered_map<std::string, RegistryKey> standing_;  // by path below the merged root
  RegistryKey nextWord_ = 0x10000;
  // Where Open resolves its path: a key that is not there costs no allocation.
  RegistryKeyPath openScratch_;
  std::vector<PlannedFailure> failures_;
};

void BindRegistryServices(Sim& sim);

}  // namespace sim
