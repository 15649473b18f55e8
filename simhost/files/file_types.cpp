// File-type icons: the registrations of types live in the registry (simhost/registry/
// type_icons.h; no blanket default), and icons that single files carry of their own.
#include "simhost/files/files.h"
#include "simhost/registry/registry.h"
#include "simhost/registry/type_icons.h"

namespace sim {

namespace {

Sim& S() { return Sim::Current(); }
Files& F() { return S().area<Files>(); }

Status QueryFileIcon(ControlAttribute* list, int32_t count) {
  if (!list || count < 2 || list[0].valueType != AttrTextAlt || !list[0].pointer || list[0].value <= 0)
    return StatusFailed;
  // Most hosts give no file an icon of its own: a large folder's rows ask for nothing.
  if (F().FileIcons().empty()) return StatusFailed;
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

void Files::SetTypeIcon(std::string_view type8, int32_t icon) {
  SetSystemTypeIcon(sim_.area<Registry>(), TypeIconKind::Files, type8, icon);
}
void Files::SetFileIcon(const std::string& path, int32_t icon) {
  std::string resolved;
  Status s = 0;
  fileIcons_[ResolvePath(path, &resolved, &s) ? resolved : path] = icon;
}
void Files::RemoveTypeIcon(std::string_view type8) {
  SetSystemTypeIcon(sim_.area<Registry>(), TypeIconKind::Files, type8, NoIcon);
}
int32_t Files::TypeIcon(std::string_view type8) const {
  return LookupTypeIcon(sim_.area<Registry>(), TypeIconKind::Files, type8);
}

void BindFileTypeServices(Sim& sim) {
  sim.Bind<host::svc::HostQueryFileIcon>(&QueryFileIcon);
}

}  // namespace sim
