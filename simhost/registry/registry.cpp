#include "simhost/registry/registry.h"

#include <algorithm>
#include <cstdio>

#include "simhost/registry/registry_file.h"

namespace sim {

namespace reg {

bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

bool NameLess(std::string_view a, std::string_view b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) {
    unsigned char x = Fold(a[i]), y = Fold(b[i]);
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

size_t FoldHash::operator()(std::string_view s) const {
  uint64_t h = 14695981039346656037ull;
  for (unsigned char c : s) {
    h ^= Fold(c);
    h *= 1099511628211ull;
  }
  return static_cast<size_t>(h);
}

uint64_t NextStamp() {
  static uint64_t next = 0;
  return ++next;
}

}  // namespace reg

namespace {

bool RootLabel(std::string_view name, RegistryView* view) {
  if (reg::SameName(name, RegistrySystemLabel)) {
    *view = RegistryView::System;
    return true;
  }
  if (reg::SameName(name, RegistryUserLabel)) {
    *view = RegistryView::User;
    return true;
  }
  return false;
}

bool ValidName(std::string_view name) {
  return !name.empty() && name.size() <= static_cast<size_t>(RegistryNameMax) &&
         name.find('\0') == std::string_view::npos;
}

// The names joined by the key separator, after `first` when that is not empty.
std::string Joined(std::string first, const std::vector<std::string>& names) {
  for (const auto& name : names) {
    if (!first.empty()) first += '\\';
    first += name;
  }
  return first;
}

size_t JoinedLength(const std::vector<std::string>& names) {
  size_t n = names.empty() ? 0 : names.size() - 1;
  for (const auto& s : names) n += s.size();
  return n;
}

// Whether `inner` names the key `outer` names, or one below it.
bool AtOrBelow(const std::vector<std::string>& inner, const std::vector<std::string>& outer) {
  if (inner.size() < outer.size()) return false;
  for (size_t i = 0; i < outer.size(); ++i)
    if (!reg::SameName(inner[i], outer[i])) return false;
  return true;
}

// The longest path that a subtree adds below its key.
size_t Depth(const reg::Key& key) {
  size_t d = 0;
  key.subkeys.ForEach([&](const reg::Key* k) { d = std::max(d, 1 + k->name.size() + Depth(*k)); });
  return d;
}
size_t Depth(const RegistryTree& tree) {
  size_t d = 0;
  for (const auto& t : tree.subkeys) d = std::max(d, 1 + t.name.size() + Depth(t));
  return d;
}

// Calls f(system item, user item) once per name the two lists hold between them: the
// system's order first, then what only the user holds.  Either list may be missing.
template <class T, class F>
void Merge(const reg::NamedList<T>* system, const reg::NamedList<T>* user, F&& f) {
  if (system) system->ForEach([&](T* s) { f(s, user ? user->Find(s->name) : nullptr); });
  if (user)
    user->ForEach([&](T* u) {
      if (!system || !system->Find(u->name)) f(nullptr, u);
    });
}

// The subkey of that name, made under this spelling when there is none.
reg::Key* Subkey(reg::Key* parent, std::string_view name, std::string_view spelling, bool* made = nullptr) {
  if (reg::Key* key = parent->subkeys.Find(name)) return key;
  auto key = std::make_unique<reg::Key>();
  key->name = spelling;
  key->parent = parent;
  if (made) *made = true;
  return parent->subkeys.Add(std::move(key));
}

// An overwrite keeps the value's place and spelling.
void Put(reg::NamedList<reg::Value>& values, std::string_view name, int32_t type, std::string data) {
  if (reg::Value* old = values.Find(name)) {
    old->type = type;
    old->data = std::move(data);
    values.Touch();
  } else {
    values.Add(std::make_unique<reg::Value>(reg::Value{std::string(name), type, std::move(data)}));
  }
}

template <class T>
const reg::NamedList<T>* ListOf(const reg::Key* key, reg::NamedList<T> reg::Key::*list) {
  return key ? &(key->*list) : nullptr;
}

void SnapshotNodes(const reg::Key* system, const reg::Key* user, bool subtree, RegistryTree* out) {
  Merge(ListOf(system, &reg::Key::values), ListOf(user, &reg::Key::values), [&](reg::Value* s, reg::Value* u) {
    const reg::Value* shown = u ? u : s;
    out->values.push_back(RegistryValueData{s ? s->name : u->name, shown->type, shown->data});
  });
  if (!subtree) return;
  Merge(ListOf(system, &reg::Key::subkeys), ListOf(user, &reg::Key::subkeys), [&](reg::Key* s, reg::Key* u) {
    RegistryTree& t = out->subkeys.emplace_back();
    t.name = s ? s->name : u->name;
    SnapshotNodes(s, u, true, &t);
  });
}

}  // namespace

Status AppendKeyName(RegistryKeyPath& path, std::string_view name, bool mayBeRootLabel) {
  if (!ValidName(name) || name.find('\\') != std::string_view::npos) return StatusRegistryInvalid;
  RegistryView root;
  if (path.names.empty() && RootLabel(name, &root)) {
    if (!mayBeRootLabel || (path.view != RegistryView::Merged && path.view != root)) return StatusRegistryInvalid;
    path.view = root;
    return 0;
  }
  path.names.emplace_back(name);
  return 0;
}

Status CheckKeyPath(const RegistryKeyPath& path) {
  RegistryView root;
  if (!path.names.empty() && RootLabel(path.names.front(), &root)) return StatusRegistryInvalid;
  for (const auto& name : path.names)
    if (!ValidName(name) || name.find('\\') != std::string::npos) return StatusRegistryInvalid;
  return JoinedLength(path.names) > static_cast<size_t>(RegistryPathMax) ? StatusRegistryInvalid : 0;
}

const char* RootLabelOf(RegistryView view) {
  return view == RegistryView::System ? RegistrySystemLabel : view == RegistryView::User ? RegistryUserLabel : "";
}

std::string KeyPathLabel(const RegistryKeyPath& path) { return Joined(RootLabelOf(path.view), path.names); }

Status CheckValue(std::string_view name, int32_t type, std::string_view data) {
  if (!ValidName(name)) return StatusRegistryInvalid;
  switch (type) {
    case RegistryBinary:
    case RegistryString:
    case RegistryLink:
      return data.size() > static_cast<size_t>(INT32_MAX) ? StatusRegistryInvalid : 0;
    case RegistryDouble:
      return data.size() == 8 ? 0 : StatusRegistryInvalid;
    case RegistryUnsigned:
    case RegistrySigned:
      return data.size() == 4 ? 0 : StatusRegistryInvalid;
    default:
      return StatusRegistryInvalid;
  }
}

// ---- the registry ----

Registry::Registry(Sim& sim) : sim_(sim) {
  system_.root = std::make_unique<reg::Key>();
  user_.root = std::make_unique<reg::Key>();
  words_[RegistryRootMerged].path.view = RegistryView::Merged;
  words_[RegistryRootSystem].path.view = RegistryView::System;
  words_[RegistryRootUser].path.view = RegistryView::User;

  system_.writable = false;
  std::string seed;
  RegistryFileError error;
  if (sim.ReadDataFile("registry.zolxreg", &seed) && ResetRegistry(*this, seed, &error) != 0)
    sim.ReportDataProblem({sim.DataFilePath("registry.zolxreg"), error.line, error.message, true});
}

void Registry::Account(std::vector<std::string>& problems) const {
  std::vector<std::pair<RegistryKey, std::string>> open;
  auto standing = [&](RegistryKey key) {
    for (const auto& [path, word] : standing_)
      if (word == key) return true;
    return false;
  };
  for (const auto& [key, word] : words_)
    if (key != RegistryRootMerged && key != RegistryRootSystem && key != RegistryRootUser && !standing(key))
      open.emplace_back(key, KeyPathLabel(word.path));
  std::sort(open.begin(), open.end());
  for (const auto& [key, label] : open)
    problems.push_back("registry key " + std::to_string(key) + " (" + label + ") never closed");
}

Registry::Word* Registry::Find(RegistryKey key) {
  auto it = words_.find(key);
  if (it != words_.end()) return &it->second;
  sim_.Fault("registry key " + std::to_string(key) + " used but not open");
  return nullptr;
}

reg::Key* Registry::FindIn(RegistryView layer, const std::vector<std::string>& names) const {
  reg::Key* key = Layer(layer).root.get();
  for (const auto& name : names) {
    key = key->subkeys.Find(name);
    if (!key) return nullptr;
  }
  return key;
}

Registry::Nodes Registry::Find(const RegistryKeyPath& path) const {
  Nodes n;
  if (path.view != RegistryView::User) n.system = FindIn(RegistryView::System, path.names);
  if (path.view != RegistryView::System) n.user = FindIn(RegistryView::User, path.names);
  return n;
}

void Registry::FailKeyPath(const std::string& path, Status status) { failures_.push_back({path, status}); }

Status Registry::Injected(const RegistryKeyPath& path) {
  if (failures_.empty()) return 0;
  std::string joined = Joined("", path.names);
  for (auto it = failures_.begin(); it != failures_.end(); ++it) {
    if (!reg::SameName(it->path, joined)) continue;
    Status status = it->status;
    failures_.erase(it);
    sim_.Record("fault-injected", "registry key " + KeyPathLabel(path));
    return status;
  }
  return 0;
}

Status Registry::Both(RegistryKey source, RegistryKey target, Word** from, Word** to) {
  *from = Find(source);
  *to = Find(target);
  if (!*from || !*to) return StatusRegistryBadKey;
  if (Status s = Injected((*from)->path)) return s;
  return Injected((*to)->path);
}

Status Registry::Listed(RegistryKey key, const Listing** out) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (Status s = Injected(w->path)) return s;
  Nodes n = Find(w->path);
  if (!n.Exists()) return StatusKeyNotFound;
  std::array<uint64_t, 4> stamps{n.system ? n.system->subkeys.stamp() : 0, n.system ? n.system->values.stamp() : 0,
                                 n.user ? n.user->subkeys.stamp() : 0, n.user ? n.user->values.stamp() : 0};
  Listing& l = w->listing;
  *out = &l;
  if (l.stamps == stamps) return 0;
  l.subkeys.clear();
  l.values.clear();
  size_t longestSubkey = 0, longestName = 0, longestData = 0;
  Merge(ListOf(n.system, &reg::Key::subkeys), ListOf(n.user, &reg::Key::subkeys), [&](reg::Key* s, reg::Key* u) {
    l.subkeys.emplace_back(s, u);
    longestSubkey = std::max(longestSubkey, (s ? s : u)->name.size());
  });
  Merge(ListOf(n.system, &reg::Key::values), ListOf(n.user, &reg::Key::values), [&](reg::Value* s, reg::Value* u) {
    l.values.emplace_back(s, u);
    longestName = std::max(longestName, (s ? s : u)->name.size());
    longestData = std::max(longestData, (u ? u : s)->data.size());
  });
  l.info = KeyInfo{static_cast<int32_t>(l.subkeys.size()), static_cast<int32_t>(longestSubkey),
                   static_cast<int32_t>(l.values.size()), static_cast<int32_t>(longestName),
                   static_cast<int32_t>(longestData)};
  l.stamps = stamps;
  return 0;
}

RegistryKey Registry::NewWord(RegistryKeyPath path) {
  if (path.names.empty()) {
    return path.view == RegistryView::System ? RegistryRootSystem
           : path.view == RegistryView::User ? RegistryRootUser
                                             : RegistryRootMerged;
  }
  RegistryKey key = nextWord_++;
  words_[key].path = std::move(path);
  return key;
}

reg::Key* Registry::Ensure(const RegistryKeyPath& path, bool* created) {
  reg::Key* key = Layer(WriteLayer(path.view)).root.get();
  const reg::Key* spelling = path.view == RegistryView::Merged ? system_.root.get() : nullptr;
  if (created) *created = false;
  for (const auto& name : path.names) {
    if (spelling) spelling = spelling->subkeys.Find(name);
    key = Subkey(key, name, spelling ? spelling->name : name, created);
  }
  return key;
}

Status Registry::WriteTarget(const RegistryKeyPath& path, reg::Key** out) {
  Nodes n = Find(path);
  if (!n.Exists()) return StatusKeyNotFound;
  RegistryView layer = WriteLayer(path.view);
  if (!Writable(layer)) return StatusRegistryReadOnly;
  reg::Key* key = layer == RegistryView::System ? n.system : n.user;
  *out = key ? key : Ensure(path, nullptr);
  return 0;
}

// ---- key words ----

Status Registry::PathBelow(RegistryKey parent, std::string_view path, RegistryKeyPath* out) {
  Word* base = Find(parent);
  if (!base) return StatusRegistryBadKey;
  out->view = base->path.view;
  out->names = base->path.names;
  for (size_t start = 0; !path.empty();) {
    size_t end = path.find('\\', start);
    std::string_view name = path.substr(start, end == std::string_view::npos ? end : end - start);
    if (Status s = AppendKeyName(*out, name, start == 0)) return s;
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return JoinedLength(out->names) > static_cast<size_t>(RegistryPathMax) ? StatusRegistryInvalid : 0;
}

Status Registry::Open(RegistryKey parent, std::string_view path, RegistryKey* key) {
  *key = 0;
  RegistryKeyPath& target = openScratch_;
  if (Status s = PathBelow(parent, path, &target)) return s;
  if (Status s = Injected(target)) return s;
  if (!Find(target).Exists()) return StatusKeyNotFound;
  *key = NewWord(target);
  return 0;
}

Status Registry::Create(RegistryKey parent, std::string_view path, RegistryKey* key, bool* created) {
  *key = 0;
  RegistryKeyPath target;
  if (Status s = PathBelow(parent, path, &target)) return s;
  if (Status s = CreatePath(target, created)) return s;
  *key = NewWord(std::move(target));
  return 0;
}

RegistryKey Registry::StandingWord(std::string_view path) {
  RegistryKeyPath target;
  if (PathBelow(RegistryRootMerged, path, &target) != 0 || !Find(target).Exists()) return 0;
  auto it = standing_.find(std::string(path));
  if (it != standing_.end() && words_.count(it->second)) return it->second;
  const RegistryKey key = NewWord(std::move(target));
  standing_[std::string(path)] = key;
  return key;
}

Status Registry::Close(RegistryKey key) {
  if (key == RegistryRootMerged || key == RegistryRootSystem || key == RegistryRootUser) return 0;
  for (const auto& [path, word] : standing_)
    if (word == key) return 0;
  if (words_.erase(key)) return 0;
  sim_.Fault("registry key " + std::to_string(key) + " closed but not open");
  return StatusRegistryBadKey;
}

// A value as the merged view shows it: the user's data under the system's spelling.
Registry::ValueRef Registry::Shown(const reg::Value* system, const reg::Value* user) {
  const reg::Value* data = user ? user : system;
  return ValueRef{(system ? system : user)->name, data->type, data->data};
}

Status Registry::QueryValue(RegistryKey key, std::string_view name, ValueRef* out) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (!ValidName(name)) return StatusRegistryInvalid;
  if (Status s = Injected(w->path)) return s;
  Nodes n = Find(w->path);
  if (!n.Exists()) return StatusKeyNotFound;
  reg::Value* s = n.system ? n.system->values.Find(name) : nullptr;
  reg::Value* u = n.user ? n.user->values.Find(name) : nullptr;
  if (!s && !u) return StatusValueNotFound;
  *out = Shown(s, u);
  return 0;
}

Status Registry::EnumKey(RegistryKey key, int64_t index, std::string_view* name) {
  const Listing* l;
  if (Status s = Listed(key, &l)) return s;
  if (index < 0) return StatusRegistryInvalid;
  if (static_cast<size_t>(index) >= l->subkeys.size()) return StatusNoMoreEntries;
  const auto& [s, u] = l->subkeys[static_cast<size_t>(index)];
  *name = (s ? s : u)->name;
  return 0;
}

Status Registry::EnumValue(RegistryKey key, int64_t index, ValueRef* out) {
  const Listing* l;
  if (Status s = Listed(key, &l)) return s;
  if (index < 0) return StatusRegistryInvalid;
  if (static_cast<size_t>(index) >= l->values.size()) return StatusNoMoreEntries;
  const auto& [s, u] = l->values[static_cast<size_t>(index)];
  *out = Shown(s, u);
  return 0;
}

Status Registry::QueryKeyInfo(RegistryKey key, KeyInfo* out) {
  const Listing* l;
  if (Status s = Listed(key, &l)) return s;
  *out = l->info;
  return 0;
}

Status Registry::SetValue(RegistryKey key, std::string_view name, int32_t type, std::string_view data) {
  Word* w = Find(key);
  return w ? SetValueAt(w->path, name, type, data) : StatusRegistryBadKey;
}

Status Registry::DeleteValue(RegistryKey key, std::string_view name) {
  Word* w = Find(key);
  return w ? DeleteValueAt(w->path, name) : StatusRegistryBadKey;
}

Status Registry::DeleteKey(RegistryKey parent, std::string_view path, bool subtree) {
  RegistryKeyPath target;
  if (Status s = PathBelow(parent, path, &target)) return s;
  return RemoveAt(target, subtree);
}

Status Registry::KeyFlags(RegistryKey key, uint32_t* flags) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (Status s = Injected(w->path)) return s;
  if (!Find(w->path).Exists()) return StatusKeyNotFound;
  *flags = Writable(WriteLayer(w->path.view)) ? RegistryWritable : RegistryReadOnly;
  return 0;
}

Status Registry::SetKeyFlags(RegistryKey key, uint32_t flags) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (key != RegistryRootSystem && key != RegistryRootUser) return StatusRegistryRefused;
  if (flags != (RegistrySetAccess | RegistryReadOnly) && flags != (RegistrySetAccess | RegistryWritable))
    return StatusRegistryInvalid;
  if (Status s = Injected(w->path)) return s;
  SetWritable(w->path.view, (flags & RegistryWritable) != 0);
  return 0;
}

Status Registry::StoredPath(RegistryKey key, std::string* out) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (Status s = Injected(w->path)) return s;
  RegistryKeyPath spelled;
  if (Status s = Spelled(w->path, &spelled)) return s;
  *out = Joined("", spelled.names);
  return 0;
}

Status Registry::Holders(RegistryKey key, std::string_view valueName, std::array<uint32_t, 2>* out) {
  Word* w = Find(key);
  if (!w) return StatusRegistryBadKey;
  if (!valueName.empty() && !ValidName(valueName)) return StatusRegistryInvalid;
  if (Status s = Injected(w->path)) return s;
  const reg::Key* s = FindIn(RegistryView::System, w->path.names);
  const reg::Key* u = FindIn(RegistryView::User, w->path.names);
  if (!s && !u) return StatusKeyNotFound;
  bool inSystem = s != nullptr, inUser = u != nullptr;
  if (!valueName.empty()) {
    inSystem = s && s->values.Find(valueName);
    inUser = u && u->values.Find(valueName);
    if (!inSystem && !inUser) return StatusValueNotFound;
  }
  *out = {inUser ? RegistryRootUser : 0, inSystem ? RegistryRootSystem : 0};
  return 0;
}

Status Registry::RenameKey(RegistryKey root, std::string_view oldPath, std::string_view newPath, bool keep) {
  RegistryKeyPath from, to;
  if (Status s = PathBelow(root, oldPath, &from)) return s;
  if (Status s = PathBelow(root, newPath, &to)) return s;
  RegistryView layer = WriteLayer(from.view);
  if (from.names.empty() || to.names.empty() || WriteLayer(to.view) != layer) return StatusRegistryRefused;
  if (Status s = Injected(from)) return s;
  if (Status s = Injected(to)) return s;
  reg::Key* key = FindIn(layer, from.names);
  if (!key) return StatusKeyNotFound;
  const std::string& newName = to.names.back();
  if (to.names.size() == from.names.size() && AtOrBelow(to.names, from.names)) {
    // The same key: at most a new spelling.
    if (key->name == newName) return 0;
    if (!Writable(layer)) return StatusRegistryReadOnly;
    key->parent->subkeys.Rename(key, newName);
    return 0;
  }
  if (AtOrBelow(to.names, from.names) || AtOrBelow(from.names, to.names)) return StatusRegistryRefused;
  RegistryKeyPath parent{to.view, {to.names.begin(), to.names.end() - 1}};
  if (!Find(parent).Exists()) return StatusKeyNotFound;
  if (JoinedLength(to.names) + Depth(*key) > static_cast<size_t>(RegistryPathMax)) return StatusRegistryInvalid;
  if (keep && Find(to).Exists()) return StatusTargetExists;
  if (!Writable(layer)) return StatusRegistryReadOnly;

  if (reg::Key* replaced = FindIn(layer, to.names)) replaced->parent->subkeys.Take(replaced);
  reg::Key* newParent = Ensure(parent, nullptr);
  key->parent->subkeys.MoveTo(key, newParent->subkeys, newName)->parent = newParent;
  return 0;
}

Status Registry::RenameValue(RegistryKey key, std::string_view oldName, RegistryKey target,
                             std::string_view newName, bool keep) {
  if (!ValidName(oldName) || !ValidName(newName)) return StatusRegistryInvalid;
  Word *from, *to;
  if (Status s = Both(key, target, &from, &to)) return s;
  Nodes destination = Find(to->path);
  if (!Find(from->path).Exists() || !destination.Exists()) return StatusKeyNotFound;
  RegistryView sourceLayer = WriteLayer(from->path.view), targetLayer = WriteLayer(to->path.view);
  reg::Key* source = FindIn(sourceLayer, from->path.names);
  reg::Value* value = source ? source->values.Find(oldName) : nullptr;
  if (!value) return StatusValueNotFound;

  bool sameKey = sourceLayer == targetLayer && from->path.names.size() == to->path.names.size() &&
                 AtOrBelow(from->path.names, to->path.names);
  if (sameKey && reg::SameName(oldName, newName)) {
    if (value->name == newName) return 0;
    if (!Writable(sourceLayer)) return StatusRegistryReadOnly;
    source->values.Rename(value, std::string(newName));
    return 0;
  }
  bool exists = (destination.user && destination.user->values.Find(newName)) ||
                (destination.system && destination.system->values.Find(newName));
  if (keep && exists) return StatusTargetExists;
  if (!Writable(sourceLayer)) return StatusRegistryReadOnly;
  reg::Key* into;
  if (Status s = WriteTarget(to->path, &into)) return s;

  if (into->values.Find(newName)) {
    Put(into->values, newName, value->type, std::move(value->data));
    source->values.Take(value);
  } else {
    source->values.MoveTo(value, into->values, std::string(newName));
  }
  return 0;
}

Status Registry::CopyValue(RegistryKey source, std::string_view name, RegistryKey target,
                           std::string_view targetName, bool keep) {
  ValueRef value;
  if (Status s = QueryValue(source, name, &value)) return s;
  ValueRef existing;
  Status probe = QueryValue(target, targetName, &existing);
  if (probe == 0 && keep) return StatusTargetExists;
  if (probe != 0 && probe != StatusValueNotFound) return probe;
  // The source may be the target itself: take the bytes before writing.
  return SetValue(target, targetName, value.type, std::string(value.data));
}

Status Registry::CopyKey(RegistryKey source, RegistryKey target, bool keep) {
  Word *from, *to;
  if (Status s = Both(source, target, &from, &to)) return s;
  if (from->path.names.empty()) return StatusRegistryRefused;
  if (!Find(to->path).Exists()) return StatusKeyNotFound;
  RegistryTree tree;
  if (Status s = Snapshot(from->path, true, &tree)) return s;

  RegistryKeyPath destination = to->path;
  destination.names.push_back(tree.name);
  RegistryView layer = WriteLayer(destination.view);
  bool sourceShowsLayer = from->path.view == RegistryView::Merged || from->path.view == layer;
  if (sourceShowsLayer && AtOrBelow(destination.names, from->path.names)) return StatusRegistryRefused;
  if (JoinedLength(destination.names) + Depth(tree) > static_cast<size_t>(RegistryPathMax))
    return StatusRegistryInvalid;
  if (keep && Find(destination).Exists()) return StatusTargetExists;
  if (!Writable(layer)) return StatusRegistryReadOnly;
  WriteTree(Ensure(destination, nullptr), tree);
  return 0;
}

void Registry::WriteTree(reg::Key* key, const RegistryTree& tree) {
  for (const auto& v : tree.values) Put(key->values, v.name, v.type, v.data);
  for (const auto& sub : tree.subkeys) {
    WriteTree(Subkey(key, sub.name, sub.name), sub);
  }
}

// ---- by path ----

Status Registry::CreatePath(const RegistryKeyPath& key, bool* created) {
  if (created) *created = false;
  if (Status s = CheckKeyPath(key)) return s;
  if (Status s = Injected(key)) return s;
  if (Find(key).Exists()) return 0;
  RegistryView layer = WriteLayer(key.view);
  if (!Writable(layer)) return StatusRegistryReadOnly;
  Ensure(key, created);
  return 0;
}

Status Registry::SetValueAt(const RegistryKeyPath& key, std::string_view name, int32_t type,
                            std::string_view data) {
  if (Status s = CheckKeyPath(key)) return s;
  if (Status s = CheckValue(name, type, data)) return s;
  if (Status s = Injected(key)) return s;
  reg::Key* into;
  if (Status s = WriteTarget(key, &into)) return s;
  Put(into->values, name, type, std::string(data));
  return 0;
}

Status Registry::DeleteValueAt(const RegistryKeyPath& key, std::string_view name) {
  if (Status s = CheckKeyPath(key)) return s;
  if (!ValidName(name)) return StatusRegistryInvalid;
  if (Status s = Injected(key)) return s;
  if (!Find(key).Exists()) return StatusKeyNotFound;
  RegistryView layer = WriteLayer(key.view);
  reg::Key* from = FindIn(layer, key.names);
  reg::Value* value = from ? from->values.Find(name) : nullptr;
  if (!value) return StatusValueNotFound;
  if (!Writable(layer)) return StatusRegistryReadOnly;
  from->values.Take(value);
  return 0;
}

Status Registry::RemoveAt(const RegistryKeyPath& key, bool subtree) {
  if (Status s = CheckKeyPath(key)) return s;
  if (key.names.empty()) return StatusRegistryRefused;
  if (Status s = Injected(key)) return s;
  RegistryView layer = WriteLayer(key.view);
  reg::Key* gone = FindIn(layer, key.names);
  if (!gone) return StatusKeyNotFound;
  if (!subtree && gone->subkeys.size() > 0) return StatusKeyHasSubkeys;
  if (!Writable(layer)) return StatusRegistryReadOnly;
  gone->parent->subkeys.Take(gone);
  return 0;
}

Status Registry::Snapshot(const RegistryKeyPath& key, bool subtree, RegistryTree* out) const {
  if (Status s = CheckKeyPath(key)) return s;
  Nodes n = Find(key);
  if (!n.Exists()) return StatusKeyNotFound;
  *out = RegistryTree{};
  if (!key.names.empty()) out->name = (n.system ? n.system : n.user)->name;
  SnapshotNodes(n.system, n.user, subtree, out);
  return 0;
}

Status Registry::Spelled(const RegistryKeyPath& key, RegistryKeyPath* out) const {
  if (!Find(key).Exists()) return StatusKeyNotFound;
  // Level by level, as the merged lists spell them.
  const reg::Key* s = key.view != RegistryView::User ? system_.root.get() : nullptr;
  const reg::Key* u = key.view != RegistryView::System ? user_.root.get() : nullptr;
  *out = RegistryKeyPath{key.view, {}};
  for (const auto& name : key.names) {
    if (s) s = s->subkeys.Find(name);
    if (u) u = u->subkeys.Find(name);
    out->names.push_back((s ? s : u)->name);
  }
  return 0;
}

void Registry::Clear() {
  system_.root = std::make_unique<reg::Key>();
  user_.root = std::make_unique<reg::Key>();
}

}  // namespace sim
