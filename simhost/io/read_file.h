// Reading a file of the host's data whole, with a reason when it cannot be read.
#pragma once
#include <filesystem>
#include <istream>
#include <streambuf>
#include <string>

namespace sim {

enum class ReadOutcome {
  Read,
  Missing,  // nothing at that name, not even a link
  Failed,   // there, but not a readable regular file; `problem` says why
};

// Follows symbolic links; never blocks on a pipe or a device.
ReadOutcome ReadWholeFile(const std::filesystem::path& file, std::string* content, std::string* problem);
// The file `name` within the open `folder`, never through a link.
ReadOutcome ReadWholeFileIn(int folder, const std::string& name, std::string* content, std::string* problem);
// The same checks, the file left open for reading as a stream (*fd, its size as it is now).
ReadOutcome OpenForReading(const std::filesystem::path& file, int* fd, size_t* size, std::string* problem);
// The same, of the file `name` within the open `folder`, never through a link.
ReadOutcome OpenForReadingIn(int folder, const std::string& name, int* fd, size_t* size, std::string* problem);

// A file opened above, read as a stream a buffer at a time (a large seed is never held
// whole); it closes the file.
class FileInput : public std::istream {
 public:
  explicit FileInput(int fd) : std::istream(&buffer_), buffer_(fd) {}

 private:
  class Buffer : public std::streambuf {
   public:
    explicit Buffer(int fd) : fd_(fd) {}
    ~Buffer() override;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

   protected:
    int_type underflow() override;

   private:
    int fd_;
    char bytes_[1 << 16];
  };
  Buffer buffer_;
};

}  // namespace sim
