/*
 * Maps a type name of up to eight characters to one registry key per view and keeps an icon number
 * in that key. The bound host services pass through a null check to the public functions, which
 * build the key first and touch the registry only if the type can name one. Lookups read the
 * merged view, while changes go to the user or system view. No icon is cached here.
 */
#include "simhost/registry/type_icons.h"

#include <cstring>
#include <string>

#include "host/files.h"
#include "host/registry.h"
#include "simhost/registry/registry.h"

namespace sim {

namespace {

constexpr char kIconValue[] = "Icon";

Registry& R() { return Sim::Current().area<Registry>(); }

// The type's key below a view; false for a type that no key can name (all blanks, or a
// key separator in it).
bool TypeKey(RegistryView view, TypeIconKind kind, std::string_view type8, RegistryKeyPath* out) {
  // Trailing blanks and NULs are padding, so "PROG    " and "PROG" reach the same key; characters
  // past the eighth are ignored.
  std::string name(type8.substr(0, std::min<size_t>(type8.size(), 8)));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\0')) name.pop_back();
  // The explicit length 2 keeps the NUL in the search set, so a NUL inside the name is refused
  // like a backslash.
  if (name.empty() || name.find_first_of(std::string_view("\\\0", 2)) != std::string::npos) return false;
  const char* word = kind == TypeIconKind::Members ? "MEMBERS" : kind == TypeIconKind::Entries ? "ENTRIES" : "FILES";
  *out = RegistryKeyPath{view, {"CORE", "EXPLORER", "ICONS", word, name}};
  return true;
}

// The icon a key registers; NoIcon without one.
int32_t IconOf(const RegistryTree& tree) {
  for (const RegistryValueData& v : tree.values)
    if (reg::SameName(v.name, kIconValue) && (v.type == RegistrySigned || v.type == RegistryUnsigned) &&
        v.data.size() == sizeof(int32_t)) {
      int32_t icon = NoIcon;
      // Copied bytewise because the data is a byte string with no promised alignment; the size
      // test above keeps the read in bounds.
      std::memcpy(&icon, v.data.data(), sizeof icon);
      return icon;
    }
  return NoIcon;
}

Status WriteIn(Registry& registry, const RegistryKeyPath& key, int32_t icon) {
  if (Status s = registry.CreatePath(key, nullptr)) return s;
  return registry.SetValueAt(key, kIconValue, RegistrySigned,
                             std::string(reinterpret_cast<const char*>(&icon), sizeof icon));
}

// Writes the icon into the key; NoIcon removes the key.
Status SetIn(Registry& registry, const RegistryKeyPath& key, int32_t icon) {
  if (icon != NoIcon) return WriteIn(registry, key, icon);
  const Status s = registry.RemoveAt(key, true);
  // An absent key counts as removed, so clearing a type twice succeeds.
  return s == StatusKeyNotFound ? 0 : s;
}

int32_t Lookup(TypeIconKind kind, const char* type8) {
  // Exactly eight characters are read with no stop at a NUL, so the caller must pass a full
  // blank-padded field.
  return type8 ? LookupTypeIcon(R(), kind, std::string_view(type8, 8)) : NoIcon;
}
Status Set(TypeIconKind kind, const char* type8, int32_t icon) {
  return type8 ? SetUserTypeIcon(R(), kind, std::string_view(type8, 8), icon) : StatusFailed;
}

int32_t LookupMember(const char* type8, int32_t) { return Lookup(TypeIconKind::Members, type8); }
int32_t LookupEntry(const char* type8, int32_t) { return Lookup(TypeIconKind::Entries, type8); }
int32_t LookupFile(const char* type8, int32_t) { return Lookup(TypeIconKind::Files, type8); }
Status SetMember(const char* type8, int32_t icon, int32_t) { return Set(TypeIconKind::Members, type8, icon); }
Status SetEntry(const char* type8, int32_t icon, int32_t) { return Set(TypeIconKind::Entries, type8, icon); }
Status SetFile(const char* type8, int32_t icon, int32_t) { return Set(TypeIconKind::Files, type8, icon); }

}  // namespace

int32_t LookupTypeIcon(Registry& registry, TypeIconKind kind, std::string_view type8) {
  RegistryKeyPath key;
  RegistryTree tree;
  if (!TypeKey(RegistryView::Merged, kind, type8, &key) || registry.Snapshot(key, false, &tree) != 0) return NoIcon;
  return IconOf(tree);
}

Status SetUserTypeIcon(Registry& registry, TypeIconKind kind, std::string_view type8, int32_t icon) {
  RegistryKeyPath key, system;
  // Both keys are built before any change, so an unusable type leaves the registry untouched.
  if (!TypeKey(RegistryView::User, kind, type8, &key) || !TypeKey(RegistryView::System, kind, type8, &system))
    return StatusRegistryInvalid;
  return registry.AsOneChange([&]() -> Status {
    // Only a successful removal goes on to look at the system's key.
    if (Status s = SetIn(registry, key, icon); s != 0 || icon != NoIcon) return s;
    // Where the system registers an icon for the type, the user's "no icon" stands over it.
    RegistryTree tree;
    if (registry.Snapshot(system, false, &tree) != 0 || IconOf(tree) == NoIcon) return 0;
    // Calls WriteIn directly, since SetIn would take NoIcon as a removal. With 12 in the system's
    // key and 40 in the user's, clearing removes the 40, finds the 12 and stores NoIcon over it.
    return WriteIn(registry, key, NoIcon);
  });
}

Status SetSystemTypeIcon(Registry& registry, TypeIconKind kind, std::string_view type8, int32_t icon) {
  RegistryKeyPath system, user;
  if (!TypeKey(RegistryView::System, kind, type8, &system) || !TypeKey(RegistryView::User, kind, type8, &user))
    return StatusRegistryInvalid;
  // The earlier setting is put back even when SetIn fails, so its status is held until afterwards.
  const bool writable = registry.Writable(RegistryView::System);
  registry.SetWritable(RegistryView::System, true);
  Status s = SetIn(registry, system, icon);
  registry.SetWritable(RegistryView::System, writable);
  // The user's key goes only after the system's removal succeeded; setting a real icon leaves it
  // in place.
  if (s == 0 && icon == NoIcon) s = SetIn(registry, user, NoIcon);
  return s;
}

void BindTypeIconServices(Sim& sim) {
  sim.Bind<host::svc::HostLookupMemberTypeIcon>(&LookupMember);
  sim.Bind<host::svc::HostLookupEntryTypeIcon>(&LookupEntry);
  sim.Bind<host::svc::HostLookupFileTypeIcon>(&LookupFile);
  sim.Bind<host::svc::HostSetMemberTypeIcon>(&SetMember);
  sim.Bind<host::svc::HostSetEntryTypeIcon>(&SetEntry);
  sim.Bind<host::svc::HostSetFileTypeIcon>(&SetFile);
}

}  // namespace sim
