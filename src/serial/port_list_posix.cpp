// Ports on Linux: tty devices from sysfs, plus the virtual ports that board
// emulators register in a per-user folder.
#include "serial/port_list.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <system_error>

namespace lcdpic::serial {
namespace fs = std::filesystem;

namespace {

constexpr std::string_view kLockSuffix = ".lock";

// "ttyS2" before "ttyS10": runs of digits compare by value.
bool NaturalLess(const std::string& a, const std::string& b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const bool da = std::isdigit(static_cast<unsigned char>(a[i])) != 0;
    const bool db = std::isdigit(static_cast<unsigned char>(b[j])) != 0;
    if (da && db) {
      std::size_t ie = i;
      std::size_t je = j;
      while (ie < a.size() && std::isdigit(static_cast<unsigned char>(a[ie])) != 0) ++ie;
      while (je < b.size() && std::isdigit(static_cast<unsigned char>(b[je])) != 0) ++je;
      const std::string_view na = std::string_view(a).substr(i, ie - i);
      const std::string_view nb = std::string_view(b).substr(j, je - j);
      const std::string_view ta = na.substr(std::min(na.find_first_not_of('0'), na.size()));
      const std::string_view tb = nb.substr(std::min(nb.find_first_not_of('0'), nb.size()));
      if (ta.size() != tb.size()) return ta.size() < tb.size();
      if (ta != tb) return ta < tb;
      i = ie;
      j = je;
      continue;
    }
    if (a[i] != b[j]) return a[i] < b[j];
    ++i;
    ++j;
  }
  return a.size() - i < b.size() - j;
}

std::string ReadFirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// A sysfs tty entry backed by hardware: not under /virtual/, and for the
// 8250 ports (ttyS*), only those whose UART type is not 0 ("none").
bool IsRealSerial(const fs::directory_entry& entry) {
  std::error_code ec;
  const fs::path target = fs::read_symlink(entry.path(), ec);
  const fs::path resolved = ec ? entry.path() : target;
  if (resolved.generic_string().find("/virtual/") != std::string::npos) {
    return false;
  }
  if (!fs::exists(entry.path() / "device", ec)) {
    return false;
  }
  const std::string name = entry.path().filename().string();
  if (name.starts_with("ttyS")) {
    const std::string type = ReadFirstLine(entry.path() / "type");
    return !type.empty() && type != "0";
  }
  return true;
}

std::vector<std::string> RealPortNames(const fs::path& sys_class_tty) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(sys_class_tty, ec)) {
    if (IsRealSerial(entry)) {
      names.push_back(entry.path().filename().string());
    }
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

// True while some emulator holds `lock` locked.
bool LockIsHeld(const fs::path& lock) {
  const int fd = open(lock.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // also drops the shared lock when we got it
  return held;
}

std::vector<std::string> LiveVirtualNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    const std::string name = entry.path().filename().string();
    if (name.ends_with(kLockSuffix) || !entry.is_symlink(ec)) {
      continue;
    }
    if (LockIsHeld(folder / (name + std::string(kLockSuffix)))) {
      names.push_back(name);
    }
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

bool ValidPortName(const std::string& name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
         !name.ends_with(kLockSuffix);
}

platform::OsError MakeError(int number, const char* call) {
  errno = number;
  return platform::CaptureErrno(call);
}

// The per-user folder under /tmp must be ours and private: refuse one that
// another user made or that is a link.
bool PrepareFolder(const fs::path& folder, platform::OsError* error) {
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    if (error != nullptr) *error = MakeError(ec.value(), "mkdir");
    return false;
  }
  for (fs::path dir = folder; !dir.empty() && dir != dir.parent_path(); dir = dir.parent_path()) {
    if (dir.filename().string().starts_with("lcdpic")) {
      struct stat info {};
      if (lstat(dir.c_str(), &info) != 0) {
        if (error != nullptr) *error = platform::CaptureErrno("lstat");
        return false;
      }
      if (!S_ISDIR(info.st_mode) || info.st_uid != geteuid()) {
        if (error != nullptr) *error = MakeError(EPERM, "lstat");
        return false;
      }
      (void)chmod(dir.c_str(), 0700);
    }
  }
  return true;
}

// Takes NAME.lock; retries when the file we locked was unlinked meanwhile by
// an emulator that was just leaving.
int TakeLock(const fs::path& lock, platform::OsError* error) {
  for (;;) {
    const int fd = open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
      if (error != nullptr) *error = platform::CaptureErrno("open");
      return -1;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
      if (error != nullptr) *error = platform::CaptureErrno("flock");
      close(fd);
      return -1;
    }
    struct stat held {};
    struct stat named {};
    if (fstat(fd, &held) == 0 && stat(lock.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
        held.st_dev == named.st_dev) {
      return fd;
    }
    close(fd);
  }
}

// Whether `path` is a link that a registration made: a symlink with its lock
// file beside it.
bool IsRegisteredLink(const fs::path& path) {
  struct stat info {};
  if (lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) {
    return false;
  }
  std::error_code ec;
  return fs::exists(fs::symlink_status(path.string() + std::string(kLockSuffix), ec));
}

}  // namespace

bool CheckVirtualPortAlive(const std::string& path, platform::OsError* error) {
  if (!IsRegisteredLink(path)) {
    return true;
  }
  const fs::path lock = path + std::string(kLockSuffix);
  const int fd = open(lock.c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) {
    return true;  // gone meanwhile: the open that follows reports what is there
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    close(fd);
    return true;  // held: its emulator lives
  }
  // Ours now, so no emulator can take the name while the stale entry goes;
  // the link goes first, as when an emulator leaves.
  struct stat held {};
  struct stat named {};
  if (fstat(fd, &held) == 0 && stat(lock.c_str(), &named) == 0 && held.st_ino == named.st_ino &&
      held.st_dev == named.st_dev) {
    (void)unlink(path.c_str());
    (void)unlink(lock.c_str());
  }
  close(fd);
  if (error != nullptr) {
    *error = platform::OsError{ENOENT, "open", kStalePortText};
  }
  return false;
}

fs::path VirtualPortFolder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  if (runtime != nullptr && *runtime != '\0') {
    return fs::path(runtime) / "lcdpic" / "ports";
  }
  return fs::path("/tmp") / ("lcdpic-" + std::to_string(geteuid())) / "ports";
}

std::vector<PortEntry> LoadPorts(const fs::path& sys_class_tty, const fs::path& virtual_folder) {
  std::vector<PortEntry> ports;
  for (const std::string& name : RealPortNames(sys_class_tty)) {
    ports.push_back(PortEntry{"/dev/" + name, false, {}});
  }
  for (const std::string& name : LiveVirtualNames(virtual_folder)) {
    ports.push_back(PortEntry{(virtual_folder / name).string(), true, {}});
  }
  return ports;
}

std::vector<PortEntry> LoadPorts() { return LoadPorts("/sys/class/tty", VirtualPortFolder()); }

std::vector<std::string> LoadPortNames() {
  std::vector<std::string> names;
  for (PortEntry& port : LoadPorts()) {
    names.push_back(std::move(port.path));
  }
  return names;
}

std::string ResolvePortName(const std::string& given, const fs::path& virtual_folder) {
  if (given.find('/') != std::string::npos || !ValidPortName(given)) {
    return given;
  }
  const fs::path link = virtual_folder / given;
  if (LockIsHeld(virtual_folder / (given + std::string(kLockSuffix)))) {
    return link.string();
  }
  std::error_code ec;
  const fs::path device = fs::path("/dev") / given;
  if (fs::exists(device, ec)) return device.string();
  // The entry an emulator left when it ended: opened by its path, it is
  // refused with the reason and removed, as when opened by path.
  return IsRegisteredLink(link) ? link.string() : given;
}

std::vector<platform::DeviceHolder> VirtualPortHolders(const std::string& name) {
  if (!ValidPortName(name)) return {};
  return platform::DeviceHolders((VirtualPortFolder() / (name + std::string(kLockSuffix))).string());
}

std::string ResolvePortName(const std::string& given) {
  return ResolvePortName(given, VirtualPortFolder());
}

std::unique_ptr<VirtualPortRegistration> VirtualPortRegistration::Create(
    const std::string& name, const std::string& target, platform::OsError* error) {
  return Create(VirtualPortFolder(), name, target, error);
}

std::unique_ptr<VirtualPortRegistration> VirtualPortRegistration::Create(
    const fs::path& folder, const std::string& name, const std::string& target,
    platform::OsError* error) {
  if (!ValidPortName(name)) {
    if (error != nullptr) *error = MakeError(EINVAL, "register");
    return nullptr;
  }
  if (!PrepareFolder(folder, error)) {
    return nullptr;
  }
  const fs::path lock = folder / (name + std::string(kLockSuffix));
  const int lock_fd = TakeLock(lock, error);
  if (lock_fd < 0) {
    return nullptr;
  }
  // The lock is ours, so a link of that name is a stale one.
  const fs::path link = folder / name;
  (void)unlink(link.c_str());
  if (symlink(target.c_str(), link.c_str()) != 0) {
    if (error != nullptr) *error = platform::CaptureErrno("symlink");
    (void)unlink(lock.c_str());
    close(lock_fd);
    return nullptr;
  }
  return std::unique_ptr<VirtualPortRegistration>(new VirtualPortRegistration(link, lock, lock_fd));
}

VirtualPortRegistration::~VirtualPortRegistration() {
  // Unlinked while still locked, so nobody sees a live name without a link.
  (void)unlink(FLink.c_str());
  (void)unlink(FLock.c_str());
  close(FLockFd);
}

}  // namespace lcdpic::serial
