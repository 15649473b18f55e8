#include "simhost/io/read_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace sim {

ReadOutcome ReadWholeFile(const std::filesystem::path& file, std::string* content, std::string* problem) {
  content->clear();
  int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    int error = errno;
    struct stat link{};
    if (error == ENOENT && ::lstat(file.c_str(), &link) != 0) return ReadOutcome::Missing;
    *problem = error == ENOENT ? "a symbolic link to nothing" : std::strerror(error);
    return ReadOutcome::Failed;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    *problem = S_ISDIR(st.st_mode) ? "a folder, not a file" : "not a regular file";
    ::close(fd);
    return ReadOutcome::Failed;
  }
  // Sized once from the file as it is now: a large file is not copied as the text grows.
  content->reserve(static_cast<size_t>(st.st_size));
  char buffer[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      *problem = std::strerror(errno);
      ::close(fd);
      content->clear();
      return ReadOutcome::Failed;
    }
    if (n == 0) break;
    content->append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  return ReadOutcome::Read;
}

}  // namespace sim
