/*
 * Checks by length, not by terminator, whether a name stays a single registry key or a single path
 * component.
 */
#include "module/safe_names.h"

#include <cstring>

#include "host/registry.h"

namespace zolzu2 {

namespace {

constexpr char kKeySeparator = '\\';
constexpr char kPathSeparator = '/';

// The length must be positive, as a negative one would turn huge in the cast; both callers test it
// first.
bool Holds(const char* text, int32_t length, char byte) {
  return std::memchr(text, byte, static_cast<size_t>(length)) != nullptr;
}

}  // namespace

bool RegistryKeyNameAllowed(const char* name, int32_t length) {
  return name != nullptr && length > 0 && length <= RegistryNameMax && !Holds(name, length, kKeySeparator) &&
         !Holds(name, length, '\0');
}

bool FileNameComponentAllowed(const char* name, int32_t length) {
  if (name == nullptr || length <= 0) return false;
  // Only the exact names are refused; ".a" and "..." pass.
  if ((length == 1 && name[0] == '.') || (length == 2 && name[0] == '.' && name[1] == '.')) return false;
  return !Holds(name, length, kPathSeparator) && !Holds(name, length, '\0');
}

}  // namespace zolzu2
