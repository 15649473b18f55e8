// Names that become part of what the host acts on, refused when they could reach further
// than meant.  Every name that becomes a registry key or a file name passes here.
#pragma once
#include <cstdint>

namespace zolzu2 {

// A name that becomes one key below its parent: not empty, at most RegistryNameMax bytes,
// and no key separator or NUL that would reach another key.
bool RegistryKeyNameAllowed(const char* name, int32_t length);

// A name that becomes the last component of a path: not empty, not "." or "..", and no
// path separator or NUL that would reach another folder.
bool FileNameComponentAllowed(const char* name, int32_t length);

}  // namespace zolzu2
