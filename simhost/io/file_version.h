// What a reader saw of a file: which file it was and what it held then.  A move removes
// its source only while it is the file its copy read, unchanged since: another program
// that saved the file meanwhile (most write a new file and rename it over the old) or
// wrote into it made a version the copy never saw, and removing that would lose it.
#pragma once
#include <sys/stat.h>

#include <cstdint>

namespace sim {

struct FileVersion {
  uint64_t device = 0, inode = 0;
  uint32_t type = 0;  // the S_IFMT bits: a link is not the file it names
  uint32_t links = 0;  // its names (hard links) then; not compared
  int64_t size = 0;
  struct timespec modified {}, changed {};

  static FileVersion Of(const struct ::stat& st);
  // Nothing was read.
  bool empty() const { return device == 0 && inode == 0; }
  // The same file, whatever it holds now.
  bool SameFile(const struct ::stat& st) const {
    return static_cast<uint64_t>(st.st_dev) == device && static_cast<uint64_t>(st.st_ino) == inode;
  }
  // The same file, with the same size and times.  Its times of change cover what a write,
  // a truncation, a change of mode or owner, and a rename of the file itself do.
  bool Same(const struct ::stat& st) const;
  // What Same compares, equal.
  bool SameAs(const FileVersion& other) const;
};

enum class RemoveOutcome {
  Removed,
  Changed,  // something else is at the name now, or the file changed: it stays
  Gone,     // nothing is at the name
  Failed,   // it is the file read, but it could not be removed (`*error`)
};

// Removes the file or link `name` within the open `folder` only while it is `read`.  The
// look and the unlink are two calls: what another program puts at the name in between is
// removed, as with any unlink; what it did before is seen.  A file that has other names
// is changed by the unlink itself (its time of change): `*left`, when given, is what those
// names hold afterwards (empty when it has none, or it could not be seen).
RemoveOutcome RemoveIfUnchanged(int folder, const char* name, const FileVersion& read, int* error,
                                FileVersion* left = nullptr);

}  // namespace sim
