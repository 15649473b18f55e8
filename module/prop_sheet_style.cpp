/*
 * Reads one configured value from the merged registry into a fixed blank padded field, with a
 * built-in style when the key does not open.
 */
#include "module/prop_sheet_style.h"

#include <cstring>

#include "host/registry.h"
#include "module/host_resources.h"

namespace zolzu2 {

namespace {
constexpr char kPropertiesKey[] = "CORE\\EXPLORER\\CONFIGURATION\\PROPERTIES";
constexpr char kStyleValue[] = "Style";
}  // namespace

Status GetPropSheetStyle(char* style8) {
  if (!style8) return StatusFailed;
  std::memset(style8, ' ', StyleLength);
  OpenKey key;
  const Status opened =
      HostRegistryOpenKey(Session(), RegistryRootMerged, kPropertiesKey, sizeof kPropertiesKey - 1, key.out());
  // An open that answers 0 but hands out no key also takes the default, and 0 is then the answer.
  if (opened != 0 || !key) {
    std::memcpy(style8, DefaultPropSheetStyle, StyleLength);
    return opened;
  }
  // The host never cuts: a value longer than the field is not read and the blanks stay.
  char value[StyleLength];
  int32_t type = 0, length = sizeof value;
  const Status read =
      HostRegistryQueryValue(Session(), key.get(), kStyleValue, sizeof kStyleValue - 1, &type, value, &length,
                             RegistryReadFlagsWide, 0);
  // Only the value's own bytes are copied: one of 3 bytes leaves the last five blanks standing.
  if (read == 0 && length > 0 && length <= StyleLength) std::memcpy(style8, value, static_cast<size_t>(length));
  return read;
}

}  // namespace zolzu2
