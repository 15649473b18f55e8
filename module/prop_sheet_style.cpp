#include "module/prop_sheet_style.h"

#include <cstring>

#include "host/registry.h"
#include "module/host_resources.h"
#include "module/text.h"

namespace zolzu2 {

namespace {
constexpr char kPropertiesKey[] = "CORE\\EXPLORER\\CONFIGURATION\\PROPERTIES";
constexpr char kStyleValue[] = "Style";
}  // namespace

void GetPropSheetStyle(char* style8) {
  if (!style8) return;
  std::memcpy(style8, DefaultPropSheetStyle, StyleLength);
  OpenKey key;
  if (HostRegistryOpenKey(Session(), RegistryRootMerged, kPropertiesKey, sizeof kPropertiesKey - 1, key.out()) != 0 ||
      !key)
    return;
  char value[StyleLength];
  int32_t type = 0, length = sizeof value;
  // A longer value does not fit and is not cut: the default stays.
  if (HostRegistryQueryValue(Session(), key.get(), kStyleValue, sizeof kStyleValue - 1, &type, value, &length, 0, 0) == 0 &&
      type == RegistryString && length > 0 && length <= StyleLength)
    SetBlankPadded({style8, StyleLength}, {value, static_cast<size_t>(length)});
}

}  // namespace zolzu2
