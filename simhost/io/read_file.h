// Reading a file of the host's data whole, with a reason when it cannot be read.  Each
// read is bounded by what its reader ever takes: a file larger (a sparse one may claim
// terabytes) is refused as it is opened, without a byte read.
#pragma once
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <istream>
#include <streambuf>
#include <string>
#include <string_view>

namespace sim {

// The most the host reads of one of its text files in a data folder (its messages,
// formats, icons, options, registry seed, filerefs), or of a registry file to import:
// far more than any it writes, far less than a sparse file may claim.
inline constexpr size_t kDataTextLimit = size_t{256} << 20;

enum class ReadOutcome {
  Read,
  Missing,  // nothing at that name, not even a link
  Failed,   // there, but not a readable regular file; `problem` says why
};

// Follows symbolic links; never blocks on a pipe or a device.  For a file the user names.
ReadOutcome ReadWholeFile(const std::filesystem::path& file, std::string* content, std::string* problem,
                          size_t limit);
// A file of the host's own that sits in the data folder: by its path, which is the
// folder's (the one the user named, taken as it is) and the file's name, never through a
// link at that name; never blocking.
ReadOutcome ReadOwnFile(const std::filesystem::path& file, std::string* content, std::string* problem,
                        size_t limit);
// The file `name` within the open `folder`, never through a link; `read`, when given, is
// what was read (its device, inode, size and time of change as it was opened).
ReadOutcome ReadWholeFileIn(int folder, const std::string& name, std::string* content, std::string* problem,
                            size_t limit, struct ::stat* read = nullptr);
// Hands what is left to read of an open file to `take`, a block at a time: 0 or the errno
// that stopped it.
int ReadChunks(int fd, const std::function<void(std::string_view)>& take);
// ReadOwnFile's checks, the file left open for reading as a stream (*fd, its size as it
// is now).
ReadOutcome OpenOwnFile(const std::filesystem::path& file, int* fd, size_t* size, std::string* problem,
                        size_t limit);
// OpenOwnFile's, of the file `name` within the open `folder`, never through a link.
ReadOutcome OpenForReadingIn(int folder, const std::string& name, int* fd, size_t* size, std::string* problem,
                             size_t limit);

// The buffer of a FileInput: the file a buffer at a time.
class FileInputBuffer : public std::streambuf {
 public:
  explicit FileInputBuffer(int fd) : fd_(fd) {}
  ~FileInputBuffer() override;
  FileInputBuffer(const FileInputBuffer&) = delete;
  FileInputBuffer& operator=(const FileInputBuffer&) = delete;

 protected:
  int_type underflow() override;

 private:
  int fd_;
  char bytes_[1 << 16];
};

// A file opened above, read as a stream (a large seed is never held whole); it closes the
// file.  The buffer is a base made first, so the stream is given a whole one.
class FileInput : private FileInputBuffer, public std::istream {
 public:
  explicit FileInput(int fd) : FileInputBuffer(fd), std::istream(static_cast<FileInputBuffer*>(this)) {}
};

}  // namespace sim
