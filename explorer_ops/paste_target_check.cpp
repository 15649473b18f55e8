// Whether a folder may be pasted into a target folder: never into itself or into a folder
// inside it, or the copy would meet what it made.
#include <cstring>
#include <string>

#include "explorer_ops/host_file_paths.h"
#include "module/text.h"

namespace zolzu2 {

namespace {

// The target or one of the folders that hold it equals the source as a text.  The walk
// goes up a folder at a time while the path is no shorter than the source, and ends
// where a split gives no shorter path (at the root).
bool TextWithin(PathText source, PathText target) {
  char current[PathTextSize];
  int32_t length = target.length;
  std::memcpy(current, target.text, static_cast<size_t>(length));
  for (;;) {
    if (SameHostPath(source.text, source.length, current, length)) return true;
    if (length < source.length) return false;
    char name[PathTextSize], rest[PathTextSize];
    int32_t nameLength = PathTextSize, restLength = PathTextSize;
    if (HostSplitPath(name, &nameLength, current, length, rest, &restLength) != 0) return false;
    if (restLength <= 0 || restLength >= length) return false;
    std::memcpy(current, rest, static_cast<size_t>(restLength));
    length = restLength;
  }
}

}  // namespace

Status TargetInsideSourceCheck(PathRecord sourceRecord, PathRecord targetRecord) {
  PathText source, target;
  // A path that cannot be read cannot be shown to lie outside the source.
  if (PathOf(sourceRecord, &source) != 0 || PathOf(targetRecord, &target) != 0) return StatusFailed;
  if (TextWithin(source, target)) return StatusFailed;
  // A link, "." or "..", or a trailing separator can hide what the texts do not show.
  std::string sourceFull, targetFull;
  if (FullPathOf(source, &sourceFull) && FullPathOf(target, &targetFull) && FullPathWithin(targetFull, sourceFull))
    return StatusFailed;
  return 0;
}

}  // namespace zolzu2
