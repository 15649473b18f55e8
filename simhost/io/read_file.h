// Reading a file of the host's data whole, with a reason when it cannot be read.
#pragma once
#include <filesystem>
#include <string>

namespace sim {

enum class ReadOutcome {
  Read,
  Missing,  // nothing at that name, not even a link
  Failed,   // there, but not a readable regular file; `problem` says why
};

// Follows symbolic links; never blocks on a pipe or a device.  For a file the user names.
ReadOutcome ReadWholeFile(const std::filesystem::path& file, std::string* content, std::string* problem);
// A file of the host's own that sits in the data folder: by its path, which is the
// folder's (the one the user named, taken as it is) and the file's name, never through a
// link at that name; never blocking.
ReadOutcome ReadOwnFile(const std::filesystem::path& file, std::string* content, std::string* problem);
// The file `name` within the open `folder`, never through a link.
ReadOutcome ReadWholeFileIn(int folder, const std::string& name, std::string* content, std::string* problem);
// ReadOwnFile's checks, the file left open for reading as a stream (*fd, its size as it
// is now).
ReadOutcome OpenOwnFile(const std::filesystem::path& file, int* fd, size_t* size, std::string* problem);

}  // namespace sim
