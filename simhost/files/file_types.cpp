// File-type icons: a table of registered types (no blanket default: a type without an
// icon answers NoIcon), and icons that single files carry of their own.
#include "simhost/files/files.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
Files& F() { return S().area<Files>(); }

std::string TypeKey(std::string_view type8) {
  std::string t(type8.substr(0, TypeLength));
  t.resize(TypeLength, ' ');
  for (char& c : t)
    if (c == '\0') c = ' ';
  return Upper(t);
}

int32_t LookupFileTypeIcon(const char* type8, int32_t) {
  return type8 ? F().TypeIcon(std::string_view(type8, TypeLength)) : NoIcon;
}

Status QueryFileIcon(ControlAttribute* list, int32_t count) {
  if (!list || count < 2 || list[0].valueType != AttrTextAlt || !list[0].pointer || list[0].value <= 0)
    return StatusFailed;
  std::string path;
  Status s = 0;
  if (!ResolvePath(std::string_view(static_cast<const char*>(list[0].pointer), static_cast<size_t>(list[0].value)),
                   &path, &s))
    return s;
  auto it = F().FileIcons().find(path);
  if (it == F().FileIcons().end()) return StatusFailed;
  list[1].value = it->second;
  return 0;
}

}  // namespace

void Files::SetTypeIcon(std::string_view type8, int32_t icon) { typeIcons_[TypeKey(type8)] = icon; }
void Files::SetFileIcon(const std::string& path, int32_t icon) {
  std::string resolved;
  Status s = 0;
  fileIcons_[ResolvePath(path, &resolved, &s) ? resolved : path] = icon;
}
void Files::RemoveTypeIcon(std::string_view type8) { typeIcons_.erase(TypeKey(type8)); }
int32_t Files::TypeIcon(std::string_view type8) const {
  auto it = typeIcons_.find(TypeKey(type8));
  return it == typeIcons_.end() ? NoIcon : it->second;
}

void BindFileTypeServices(Sim& sim) {
  sim.Bind<host::svc::HostLookupFileTypeIcon>(&LookupFileTypeIcon);
  sim.Bind<host::svc::HostQueryFileIcon>(&QueryFileIcon);
}

}  // namespace sim
