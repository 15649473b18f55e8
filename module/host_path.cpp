// Whether a host path names a folder, asked through a temporary fileref.
#include <cstring>

#include "module/host_calls.h"
#include "module/routines.h"

namespace zolzu2 {

Status HostPathIsFolder(PathRecord path, const char*) {
  char fileref[FilerefNameLength];
  std::memset(fileref, ' ', sizeof fileref);
  FileInfoRecord info{};
  char full[HostPathBufferSize] = {};
  const auto length = static_cast<int32_t>(static_cast<uint32_t>(path.length));
  if (Status s = HostAssignFileref(fileref, Session(), FilerefEngineDisk, path.text, length, 0)) return s;
  Status s = HostFileInfo(0, fileref, Session(), FileInfoPath, 0, &info);
  // A full path that the buffer cannot hold is refused: a cut one would name another path.
  if (s == 0 && (!info.path || info.pathLength < 0 || info.pathLength >= HostPathBufferSize))
    s = info.path ? StatusPathTooLong : StatusFailed;
  if (s == 0) std::memcpy(full, info.path, static_cast<size_t>(info.pathLength));
  HostDeassignFileref(fileref, Session());
  if (s != 0) return s;
  return HostTestPathType(full, info.pathLength, PathTypeFolder);
}

}  // namespace zolzu2
