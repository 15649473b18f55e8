// The one way the simulated host writes a file of the user's.  The text goes to a new
// temporary file beside the target (a unique name, created exclusively, never through a
// symbolic link) and renamed over the target; when it replaces a file, it and then the
// folder are flushed to disk around the rename.  So a reader, a failure or a killed process
// sees the old file or the new one, never a mix, and a failure leaves no temporary behind.
#pragma once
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

// A new file made directly under its name, as a plain copy makes one: nothing is
// replaced, so no temporary is needed.  Refused (`existed`) when anything is at the name;
// a fill that fails removes the file it made.
WriteOutcome CreateFileWhole(const std::filesystem::path& target, const WriteFill& fill, int permissions = -1);

// Copies what is left to read of `from` into `to`; 0 or the errno that stopped it.
// `copied`, when given, counts the bytes.
int CopyFileBytes(int from, int to, uint64_t* copied = nullptr);

// Whether a file name is one of the writer's temporaries: a run killed in the middle of a
// write leaves them, and whoever lists a folder skips them.
bool IsWriterTemporary(std::string_view fileName);

// Tests choose the random part of the temporaries' names, to plant files there; null
// goes back to random names.
void SetWriterNamesForTest(std::function<std::string()> next);

}  // namespace sim
