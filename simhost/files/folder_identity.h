// What a folder was when it was listed, so that a change is made in it only while its
// path still leads there.
#pragma once
#include <sys/stat.h>

#include <cstdint>

namespace sim {

// Its device and inode, and whether its path was a link then (a library assigned through
// one), which is followed again.
struct FolderIdentity {
  uint64_t device = 0, inode = 0;
  bool throughLink = false;
  bool Same(const struct ::stat& st) const {
    return static_cast<uint64_t>(st.st_dev) == device && static_cast<uint64_t>(st.st_ino) == inode;
  }
  static FolderIdentity Of(const struct ::stat& st, bool throughLink = false) {
    return {static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino), throughLink};
  }
};

}  // namespace sim
