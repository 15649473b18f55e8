#include "module/kept_keys.h"

#include <algorithm>

#include "host/registry.h"
#include "module/host_resources.h"

namespace zolzu2 {

namespace {

// A key of the user's root only the module's changes make, and only while one runs: a key
// one level below the root, so that removing it leaves no level it made.  The message
// KeptStageLeft names it to the user, and the value of each slot that names its key.
constexpr char kStage[] = "ZOLZU2.KEPT";
constexpr char kSlotKey[] = "Key";

int32_t Length(const std::string& text) { return static_cast<int32_t>(text.size()); }

Status Open(SessionHandle caller, const std::string& path, OpenKey& key) {
  return HostRegistryOpenKey(caller, RegistryRootUser, path.data(), Length(path), key.out());
}

Status Delete(SessionHandle caller, const std::string& path) {
  const Status s = HostRegistryDeleteKey(caller, RegistryRootUser, path.data(), Length(path), 0);
  return StatusIs(s, StatusKeyNotFound) ? 0 : s;
}

std::string ParentOf(const std::string& path) {
  const size_t at = path.rfind('\\');
  return at == std::string::npos ? std::string() : path.substr(0, at);
}

}  // namespace

KeptUserKeys::KeptUserKeys(SessionHandle caller) : caller_(caller), hold_(caller) {}

Status KeptUserKeys::Keep(std::span<const std::string> paths) {
  if (Status s = hold_.Take(RegistryRootUser, kStage, sizeof kStage - 1)) return s;
  {
    OpenKey stage(caller_);
    const Status s = Open(caller_, kStage, stage);
    if (s == 0) {
      stageLeft_ = true;
      return StatusTargetExists;
    }
    if (!StatusIs(s, StatusKeyNotFound)) return s;
  }
  // Everything is read before anything is made; a key is noted once it is known, so that
  // Restore deletes only keys known to have been missing.
  for (const std::string& path : paths) {
    Key k;
    k.path = path;
    OpenKey key(caller_);
    const Status s = Open(caller_, path, key);
    if (s == 0 && key) {
      char stored[RegistryPathMax + 1];
      int32_t length = sizeof stored;
      if (Status q = HostRegistryQueryAttribute(caller_, key.get(), nullptr, 0, RegistryAttributePath, stored, &length))
        return q;
      const std::string whole(stored, static_cast<size_t>(std::clamp(length, 0, RegistryPathMax)));
      k.leaf = whole.substr(whole.rfind('\\') + 1);
      if (k.leaf.empty()) return StatusRegistryInvalid;
    } else if (StatusIs(s, StatusKeyNotFound)) {
      for (std::string level = ParentOf(path); !level.empty(); level = ParentOf(level)) {
        OpenKey above(caller_);
        const Status a = Open(caller_, level, above);
        if (a == 0) break;
        if (!StatusIs(a, StatusKeyNotFound)) return a;
        k.missing.push_back(level);
      }
    } else {
      return s != 0 ? s : StatusFailed;
    }
    keys_.push_back(std::move(k));
  }
  // Every key gets its slot, one that did not exist too: a change cut off part way is
  // then always found, and the slot says which key it made.
  int32_t slots = 0;
  for (Key& k : keys_) {
    const std::string slot = std::string(kStage) + "\\" + std::to_string(++slots);
    OpenKey into(caller_);
    double disposition = 0;
    if (Status s = HostRegistryCreateKey(caller_, RegistryRootUser, slot.data(), Length(slot), into.out(),
                                         &disposition, 0))
      return s;
    staged_ = true;
    k.slot = slot;
    if (!k.leaf.empty()) {
      OpenKey from(caller_);
      if (Status s = Open(caller_, k.path, from)) return s;
      if (Status s = HostRegistryCopyKeyContents(caller_, from.get(), into.get(), 1, 0)) return s;
      k.copied = true;
    }
    // Named once its copy is there: a slot cut off between the two must never read as a
    // key that did not exist, which the user is told to delete.
    if (Status s = HostRegistrySetValue(caller_, into.get(), kSlotKey, sizeof kSlotKey - 1, RegistryString,
                                        k.path.data(), Length(k.path), 0))
      return s;
  }
  return 0;
}

Status KeptUserKeys::Drop() {
  if (!staged_) return 0;
  const Status s = HostRegistryRemoveKey(caller_, RegistryRootUser, kStage, sizeof kStage - 1, 0);
  return StatusIs(s, StatusKeyNotFound) ? 0 : s;
}

Status KeptUserKeys::Restore() {
  // Nothing was made, and the levels noted missing may be another session's by now.
  if (stageLeft_) return 0;
  Status first = 0;
  const auto note = [&first](Status s) {
    if (s != 0 && first == 0) first = s;
  };
  for (const Key& k : keys_) {
    if (!k.copied) continue;
    const std::string copy = k.slot + "\\" + k.leaf;
    const std::string back = ParentOf(k.path) + "\\" + k.leaf;
    note(HostRegistryRenameKey(caller_, RegistryRootUser, copy.data(), Length(copy), back.data(), Length(back), 0, 0));
  }
  if (staged_) {
    for (const Key& k : keys_)
      if (!k.slot.empty()) note(Delete(caller_, k.slot));
    note(Delete(caller_, kStage));
  }
  // What the change made, leaf first: a level two keys lacked goes once, after both.
  std::vector<std::string> made;
  for (const Key& k : keys_) {
    if (!k.leaf.empty()) continue;
    made.push_back(k.path);
    made.insert(made.end(), k.missing.begin(), k.missing.end());
  }
  const auto depth = [](const std::string& path) { return std::count(path.begin(), path.end(), '\\'); };
  std::sort(made.begin(), made.end(), [&](const std::string& a, const std::string& b) {
    return depth(a) != depth(b) ? depth(a) > depth(b) : a < b;
  });
  made.erase(std::unique(made.begin(), made.end()), made.end());
  for (const std::string& path : made) note(Delete(caller_, path));
  return first;
}

}  // namespace zolzu2
