/*
 * Opens regular files under a size limit and reads them whole, in blocks or as a stream. The
 * opening functions share one set of checks and differ in where the name is looked up and whether
 * a link is followed. The whole-file readers pass the opened descriptor on to be read and closed,
 * while the Open functions leave it to their caller.
 */
#include "simhost/io/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

namespace {

// Said after "is" or "cannot be read:".
std::string TooLarge(uint64_t size, size_t limit) {
  return "a file of " + std::to_string(size) + " bytes, more than the " + std::to_string(limit) +
         " the host reads of one";
}

// `name` within `at` (AT_FDCWD for a path), following a link or not; refused when it
// holds more than `limit` bytes.
ReadOutcome Open(int at, const char* name, bool followLink, size_t limit, int* fd, size_t* size, std::string* problem,
                 struct stat* read = nullptr) {
  *fd = ::openat(at, name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW));
  if (*fd < 0) {
    // Saved at once, because the fstatat below may overwrite errno.
    int error = errno;
    struct stat link{};
    // Opening a dangling link also answers ENOENT. If a look at the name itself finds something,
    // the outcome is Failed with a reason, not Missing.
    if (error == ENOENT && ::fstatat(at, name, &link, AT_SYMLINK_NOFOLLOW) != 0) return ReadOutcome::Missing;
    *problem = error == ENOENT ? "a symbolic link to nothing"
               : error == ELOOP && !followLink ? "a symbolic link, which is not followed"
                                : std::strerror(error);
    return ReadOutcome::Failed;
  }
  struct stat st{};
  // The type is taken from the descriptor, so what is checked is what will be read, even if the
  // name is given to another file meanwhile.
  if (::fstat(*fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *problem = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    ::close(*fd);
    *fd = -1;
    return ReadOutcome::Failed;
  }
  if (static_cast<uint64_t>(st.st_size) > limit) {
    *problem = TooLarge(static_cast<uint64_t>(st.st_size), limit);
    ::close(*fd);
    *fd = -1;
    return ReadOutcome::Failed;
  }
  *size = static_cast<size_t>(st.st_size);
  // Filled in only once all checks have passed; on failure the caller's structure is untouched.
  if (read) *read = st;
  return ReadOutcome::Read;
}

// Takes over `fd` and closes it whether or not the read succeeds. `size` is only a hint for the
// reservation; the limit is enforced again on the bytes that really arrive.
ReadOutcome ReadOpened(int fd, size_t size, size_t limit, std::string* content, std::string* problem) {
  // Sized once from the file as it is now: a large file is not copied as the text grows.
  content->reserve(size);
  bool over = false;
  const int error = ReadChunks(fd, [&](std::string_view block) {
    // One that grows as it is read stops at its bound.
    if (over || content->size() + block.size() > limit) over = true;
    else content->append(block);
  });
  ::close(fd);
  if (error || over) {
    *problem = over ? "a file that grew past the " + std::to_string(limit) + " bytes the host reads of one"
                    : std::strerror(error);
    // A failed read hands back no partial text.
    content->clear();
    return ReadOutcome::Failed;
  }
  return ReadOutcome::Read;
}

}  // namespace

// On success the caller owns `*fd` and must close it, for instance by giving it to a FileInput; on
// failure it is -1.
ReadOutcome OpenOwnFile(const std::filesystem::path& file, int* fd, size_t* size, std::string* problem,
                        size_t limit) {
  return Open(AT_FDCWD, file.c_str(), false, limit, fd, size, problem);
}

ReadOutcome OpenForReadingIn(int folder, const std::string& name, int* fd, size_t* size, std::string* problem,
                             size_t limit) {
  return Open(folder, name.c_str(), false, limit, fd, size, problem);
}

FileInputBuffer::~FileInputBuffer() {
  if (fd_ >= 0) ::close(fd_);
}

FileInputBuffer::int_type FileInputBuffer::underflow() {
  // Unread bytes are still in the buffer, so nothing is read from the file yet.
  if (gptr() < egptr()) return traits_type::to_int_type(*gptr());
  // Stays -1 when there is no open descriptor, which makes the stream end at once.
  ssize_t n = -1;
  while (fd_ >= 0 && (n = ::read(fd_, bytes_, sizeof bytes_)) < 0 && errno == EINTR) {
  }
  if (n <= 0) return traits_type::eof();
  // The end is set by what was read, not by the buffer's size, so a short block exposes no stale
  // bytes from the one before.
  setg(bytes_, bytes_, bytes_ + n);
  return traits_type::to_int_type(*gptr());
}

ReadOutcome ReadWholeFile(const std::filesystem::path& file, std::string* content, std::string* problem,
                          size_t limit) {
  // Emptied before the open, so a missing or refused file leaves no earlier text behind.
  content->clear();
  int fd = -1;
  size_t size = 0;
  if (const ReadOutcome opened = Open(AT_FDCWD, file.c_str(), true, limit, &fd, &size, problem);
      opened != ReadOutcome::Read)
    return opened;
  return ReadOpened(fd, size, limit, content, problem);
}

ReadOutcome ReadOwnFile(const std::filesystem::path& file, std::string* content, std::string* problem,
                        size_t limit) {
  content->clear();
  int fd = -1;
  size_t size = 0;
  if (const ReadOutcome opened = OpenOwnFile(file, &fd, &size, problem, limit); opened != ReadOutcome::Read)
    return opened;
  return ReadOpened(fd, size, limit, content, problem);
}

// Unlike ReadWholeFile it refuses a link at the name. `read` is taken from the open descriptor
// before the first byte is read, so a later change to the file can be told by comparing against
// it.
ReadOutcome ReadWholeFileIn(int folder, const std::string& name, std::string* content, std::string* problem,
                            size_t limit, struct stat* read) {
  content->clear();
  int fd = -1;
  size_t size = 0;
  if (const ReadOutcome opened = Open(folder, name.c_str(), false, limit, &fd, &size, problem, read);
      opened != ReadOutcome::Read)
    return opened;
  return ReadOpened(fd, size, limit, content, problem);
}

// Starts at the descriptor's current offset and leaves it open.
int ReadChunks(int fd, const std::function<void(std::string_view)>& take) {
  char buffer[1 << 16];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    // A signal that interrupts the read before any data arrives is no error; the read is simply
    // made again.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return 0;
    // The view points into the local buffer, which the next round overwrites: `take` must copy
    // what it wants to keep.
    take(std::string_view(buffer, static_cast<size_t>(n)));
  }
}

}  // namespace sim
