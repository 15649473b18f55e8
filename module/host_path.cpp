// Whether a host path names a folder, asked through a temporary fileref.
#include <cstring>

#include "module/host_calls.h"
#include "module/host_resources.h"
#include "module/routines.h"

namespace zolzu2 {

Status HostPathIsFolder(PathRecord path, const char*) {
  AssignedFileref fileref;
  FileInfoRecord info{};
  char full[HostPathBufferSize] = {};
  const auto length = static_cast<int32_t>(static_cast<uint32_t>(path.length));
  if (Status s = fileref.Assign(FilerefEngineDisk, path.text, length)) return s;
  Status s = HostFileInfo(0, fileref.name(), Session(), FileInfoPath, 0, &info);
  // A full path that the buffer cannot hold is refused: a cut one would name another path.
  if (s == 0 && (!info.path || info.pathLength < 0 || info.pathLength >= HostPathBufferSize))
    s = info.path ? StatusPathTooLong : StatusFailed;
  if (s == 0) std::memcpy(full, info.path, static_cast<size_t>(info.pathLength));
  fileref.Deassign();
  if (s != 0) return s;
  return HostTestPathType(full, info.pathLength, PathTypeFolder);
}

}  // namespace zolzu2
