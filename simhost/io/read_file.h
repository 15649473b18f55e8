// Reading a file of the host's data whole, with a reason when it cannot be read.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace sim {

enum class ReadOutcome {
  Read,
  Missing,  // nothing at that name, not even a link
  Failed,   // there, but not a readable regular file; `problem` says why
};

// Follows symbolic links; never blocks on a pipe or a device.
ReadOutcome ReadWholeFile(const std::filesystem::path& file, std::string* content, std::string* problem);
// The file `name` within the open `folder`, never through a link; `read`, when given, is
// what was read (its device, inode, size and time of change as it was opened).
ReadOutcome ReadWholeFileIn(int folder, const std::string& name, std::string* content, std::string* problem,
                            struct ::stat* read = nullptr);
// Hands what is left to read of an open file to `take`, a block at a time: 0 or the errno
// that stopped it.
int ReadChunks(int fd, const std::function<void(std::string_view)>& take);
// The same checks, the file left open for reading as a stream (*fd, its size as it is now).
ReadOutcome OpenForReading(const std::filesystem::path& file, int* fd, size_t* size, std::string* problem);

}  // namespace sim
