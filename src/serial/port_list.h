// The serial ports this machine offers, for the port chooser and
// `lcdpic ports`: the tty devices backed by real hardware, then the virtual
// ports that a running board emulator has registered.
//
// A virtual port is a symlink NAME -> pseudo-terminal slave in the per-user
// folder VirtualPortFolder(), beside NAME.lock, which the emulator keeps
// locked (flock) while it lives. A port is listed only while its lock is
// held, so links left behind by an emulator that died never show.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/device_access.h"
#include "platform/os_error.h"

namespace lcdpic::serial {

struct PortEntry {
  std::string path;         // what TComm opens: /dev/ttyUSB0, <folder>/NAME
  bool is_virtual = false;
  // What the system calls the port's device, as Device Manager shows it
  // ("USB Serial Port (COM5)"); empty when the system names none.
  std::string description;
};

// $XDG_RUNTIME_DIR/lcdpic/ports, or /tmp/lcdpic-<uid>/ports when that
// variable is unset or empty.
std::filesystem::path VirtualPortFolder();

// Real ports in name order, then live virtual ports in name order.
std::vector<PortEntry> LoadPorts();
std::vector<PortEntry> LoadPorts(const std::filesystem::path& sys_class_tty,
                                 const std::filesystem::path& virtual_folder);
std::vector<std::string> LoadPortNames();

// The path to open for what a person typed: a path (anything with a '/')
// as given; a live virtual port's NAME as its link in `virtual_folder`; a
// device name such as "ttyUSB0" under /dev when it exists there; the link
// of a virtual port whose emulator has ended (opening it says so); anything
// else unchanged, so that opening it reports why it is not a port.
std::string ResolvePortName(const std::string& given);
std::string ResolvePortName(const std::string& given, const std::filesystem::path& virtual_folder);

inline constexpr const char* kStalePortText = "no such port: its emulator has ended";

// For a port about to be opened by its path: false when the path is a
// registered virtual port (a link beside NAME.lock) whose emulator has ended
// (the lock is free). The link may by now lead to another emulator's line or
// someone's terminal, so it must not be opened; the stale link and lock are
// removed and *error says kStalePortText. True for every other path.
bool CheckVirtualPortAlive(const std::string& path, platform::OsError* error = nullptr);

// The processes holding the virtual port NAME (its emulator), for a
// registration refused because the name is in use.
std::vector<platform::DeviceHolder> VirtualPortHolders(const std::string& name);

// Registers NAME -> target in the virtual-port folder and holds NAME.lock
// locked until destroyed, then removes both.
class VirtualPortRegistration {
 public:
  // Null on failure with *error filled when given: a name that is empty or
  // holds '/', a folder that cannot be made, or NAME already held by a live
  // emulator. A stale NAME (its lock free) is taken over.
  static std::unique_ptr<VirtualPortRegistration> Create(const std::string& name,
                                                         const std::string& target,
                                                         platform::OsError* error = nullptr);
  static std::unique_ptr<VirtualPortRegistration> Create(const std::filesystem::path& folder,
                                                         const std::string& name,
                                                         const std::string& target,
                                                         platform::OsError* error = nullptr);
  ~VirtualPortRegistration();
  VirtualPortRegistration(const VirtualPortRegistration&) = delete;
  VirtualPortRegistration& operator=(const VirtualPortRegistration&) = delete;

  // The path to open: <folder>/NAME.
  const std::filesystem::path& LinkPath() const { return FLink; }

 private:
  VirtualPortRegistration(std::filesystem::path link, std::filesystem::path lock, int lock_fd)
      : FLink(std::move(link)), FLock(std::move(lock)), FLockFd(lock_fd) {}
  std::filesystem::path FLink;
  std::filesystem::path FLock;
  int FLockFd;
};

}  // namespace lcdpic::serial
