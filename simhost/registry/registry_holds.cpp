#include "simhost/registry/registry_holds.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>

#include "simhost/registry/registry.h"

namespace sim {

namespace {

// Where a path's lock lies in the hold file: a hash of its view and folded names, kept
// below 2^62 so that the byte after it is a file offset too.
off_t PlaceOf(std::string_view folded) {
  uint64_t h = 14695981039346656037ull;
  for (const unsigned char c : folded) h = (h ^ c) * 1099511628211ull;
  return static_cast<off_t>(h >> 2);
}

// One byte's lock, taken (F_WRLCK) or let go (F_UNLCK) at once; the open file description
// owns it, so the process's other opens of the file neither share nor drop it.
int Lock(int fd, off_t at, short type) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = at;
  lock.l_len = 1;
  return ::fcntl(fd, F_OFD_SETLK, &lock);
}

}  // namespace

RegistryHolds::~RegistryHolds() {
  if (fd_ >= 0) ::close(fd_);
}

int RegistryHolds::File() {
  if (fd_ >= 0 || fileRefused_) return fd_;
  const std::string file = (std::filesystem::path(sim_.Options().dataDir) / kRegistryHoldFile).string();
  // Never a link followed nor a fifo waited on: only a regular file of the folder holds.
  const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  struct stat st{};
  std::string why;
  if (fd < 0) why = std::strerror(errno);
  else if (::fstat(fd, &st) != 0) why = std::strerror(errno);
  else if (!S_ISREG(st.st_mode)) why = "not a regular file";
  if (!why.empty()) {
    if (fd >= 0) ::close(fd);
    fileRefused_ = true;
    sim_.ReportDataProblem({file, 0, why + ": no registry key can be held, and no save that holds one is made", false});
    return -1;
  }
  return fd_ = fd;
}

Status RegistryHolds::Hold(RegistryKey root, std::string_view path, uint32_t* hold) {
  if (hold == nullptr) return StatusRegistryInvalid;
  *hold = 0;
  RegistryKeyPath key;
  if (Status s = sim_.area<Registry>().PathBelow(root, path, &key)) return s;
  Held h;
  h.label = KeyPathLabel(key);
  h.folded = std::to_string(static_cast<int>(key.view));
  for (const std::string& name : key.names) h.folded.append(1, '\\').append(reg::Folded(name));
  h.at = PlaceOf(h.folded);
  if (std::any_of(held_.begin(), held_.end(), [&](const auto& other) { return other.second.folded == h.folded; }))
    return StatusRegistryBusy;
  if (!sim_.Options().dataDir.empty()) {
    const int fd = File();
    if (fd < 0) return StatusFailed;
    // Waited for as a store's lock is.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(sim_.Options().busyMillis);
    while (Lock(fd, h.at, F_WRLCK) != 0) {
      if (errno != EAGAIN && errno != EACCES && errno != EINTR) return StatusFailed;
      if (std::chrono::steady_clock::now() >= until) return StatusRegistryBusy;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  }
  *hold = next_++;
  held_.emplace(*hold, std::move(h));
  return 0;
}

Status RegistryHolds::Release(uint32_t hold) {
  const auto it = held_.find(hold);
  if (it == held_.end()) return StatusRegistryBadKey;
  if (fd_ >= 0 && Lock(fd_, it->second.at, F_UNLCK) != 0) return StatusFailed;
  held_.erase(it);
  return 0;
}

void RegistryHolds::Account(std::vector<std::string>& problems) const {
  for (const auto& [number, h] : held_)
    problems.push_back("registry hold " + std::to_string(number) + " (" + h.label + ") never released");
}

namespace {

RegistryHolds& H() { return Sim::Current().area<RegistryHolds>(); }

Status HoldKey(SessionHandle, uint32_t root, const char* path, int32_t pathLength, uint32_t* hold) {
  if (pathLength < 0 || (pathLength > 0 && path == nullptr)) return StatusRegistryInvalid;
  return H().Hold(root, std::string_view(pathLength > 0 ? path : "", static_cast<size_t>(pathLength)), hold);
}

Status ReleaseKey(SessionHandle, uint32_t hold) { return H().Release(hold); }

}  // namespace

void BindRegistryHoldServices(Sim& sim) {
  sim.Bind<host::svc::HostRegistryHold>(&HoldKey);
  sim.Bind<host::svc::HostRegistryRelease>(&ReleaseKey);
}

}  // namespace sim
