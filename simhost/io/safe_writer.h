// The one way the simulated host writes a file of the user's.  The text goes to a new
// temporary file beside the target (a unique name, created exclusively, never through a
// symbolic link) and renamed over the target; when it replaces a file, it and then the
// folder are flushed to disk around the rename.  So a reader, a failure or a killed process
// sees the old file or the new one, never a mix, and a failure leaves no temporary behind;
// what a killed run leaves, a later one removes (RemoveOrphanTemporaries).
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sim {

enum class WriteMode {
  Replace,  // the target may exist and is replaced
  Create,   // refused when anything (a file, a link, a folder) is at the target's name
};

struct WriteOutcome {
  bool ok = false;
  bool existed = false;  // Create found something at the target's name
  int error = 0;         // the errno of the step that failed
  std::string problem;   // why it failed, naming the file
};

WriteOutcome WriteFileSafely(const std::filesystem::path& target, std::string_view content,
                             WriteMode mode = WriteMode::Replace);

// Writes what `fill` puts into the open temporary (it answers 0, or the errno that stops
// the write), for content that is not held in memory, such as a copy.  The new file takes
// `permissions` when given (>= 0), else those of the file it replaces.
using WriteFill = std::function<int(int fd)>;
WriteOutcome WriteFileSafely(const std::filesystem::path& target, const WriteFill& fill,
                             WriteMode mode = WriteMode::Replace, int permissions = -1);

// A file within a folder held open: its plain name there, and its path, which problems
// name.  Written this way, it lands in that folder whatever its path leads to meanwhile.
struct FileInFolder {
  int folder;
  std::string_view name;
  std::string_view path;
};
WriteOutcome WriteFileSafely(const FileInFolder& target, const WriteFill& fill, WriteMode mode = WriteMode::Replace,
                             int permissions = -1);

// A new file, as a plain copy makes one, that appears under its name whole or not at all:
// written unnamed in its folder and linked to its name when complete (where the file
// system cannot make an unnamed file, under a temporary name renamed into place), so that
// a failed, killed or crashed write leaves nothing under the name.  Nothing is replaced:
// refused (`existed`) when anything is at the name by then.
WriteOutcome CreateFileWhole(const std::filesystem::path& target, const WriteFill& fill, int permissions = -1);
WriteOutcome CreateFileWhole(const FileInFolder& target, const WriteFill& fill, int permissions = -1);

// A file of a change of several files: written whole and flushed under a temporary name
// beside its target, and held there until it takes its name (Place) or goes (Drop, or
// its end).  All of a change's files are prepared before the first takes its name, so
// that a full disk stops the change before anything of it is in place.
class PreparedFile {
 public:
  PreparedFile() = default;
  PreparedFile(PreparedFile&& other) noexcept;
  PreparedFile& operator=(PreparedFile&&) = delete;
  ~PreparedFile() { Drop(); }
  // `permissions` as WriteFileSafely takes them.
  WriteOutcome Prepare(const FileInFolder& target, const WriteFill& fill, int permissions = -1);
  bool ready() const { return lock_ >= 0; }
  // What it is (its device and inode stay once it is in place).
  const struct ::stat& Made() const { return made_; }
  // Takes the target's name: over what is there (Replace), or only where nothing is
  // (Create).  The outcome says why not.
  WriteOutcome Place(WriteMode mode);
  void Drop();

 private:
  int at_ = -1;
  int lock_ = -1;
  std::string temporary_, name_, shown_;
  struct ::stat made_{};
};

// Copies what is left to read of `from` into `to`; 0 or the errno that stopped it.
// `copied`, when given, counts the bytes.
int CopyFileBytes(int from, int to, uint64_t* copied = nullptr);

// Writes all of `content` to `fd`: 0, or the errno that stopped it.  For a fill.
int WriteAll(int fd, std::string_view content);

// Whether a file name is one of the writer's temporaries: a run killed in the middle of a
// write leaves them, and whoever lists a folder skips them.
bool IsWriterTemporary(std::string_view fileName);

// A writer holds a lock on its temporary from the moment it is made until it is in place
// or gone; one that nobody holds was left by a killed run.  Removes the temporary at
// `file` when it is such an orphan (a regular file of the writer's name form that no live
// writer holds) and answers whether it did.  A live writer's temporary is never touched.
bool RemoveOrphanTemporary(const std::filesystem::path& file);
// The same for every temporary in the folder.
void RemoveOrphanTemporaries(const std::filesystem::path& folder);

// Tests choose the random part of the temporaries' names, to plant files there; null
// goes back to random names.
void SetWriterNamesForTest(std::function<std::string()> next);

}  // namespace sim
