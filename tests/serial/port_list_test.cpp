/*
 * Tests how ports are listed from a sysfs-shaped tree of tty entries and from a folder of
 * virtual-port links, and how a link is kept, found and retired. A virtual port is a symlink plus
 * a ".lock" file that the registering process holds with flock: a VirtualPortRegistration holds it
 * while it lives and removes both on destruction. Listing and CheckVirtualPortAlive judge a link
 * by that lock, not by where the link points, and a name whose lock is free can be taken over.
 * Trees and links live in mkdtemp scratch folders, and forked children stand in for emulator
 * processes that are killed.
 */
#include "serial/port_list.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/pty.h"
#include "serial/comm_device.h"

namespace lcdpic::serial {
namespace {
namespace fs = std::filesystem;

// A scratch folder per test, removed afterwards.
class ScratchFolder {
 public:
  // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array; its result is
  // copied into FPath before the array goes out of scope.
  ScratchFolder() {
    char name[] = "/tmp/lcdpic-port-list-XXXXXX";
    FPath = mkdtemp(name);
  }
  // Removes everything the test left, links and lock files included.
  ~ScratchFolder() { fs::remove_all(FPath); }
  const fs::path& path() const { return FPath; }

 private:
  fs::path FPath;
};

// A sysfs-shaped tree: class/tty entries are links into devices/.
void AddTty(const fs::path& root, const std::string& name, const std::string& device_dir,
            bool with_device, const char* uart_type = nullptr) {
  // The real entry lives under devices/<device_dir>/<name>, and class/tty/<name> is made a symlink
  // to it, as sysfs does.
  const fs::path target = root / "devices" / device_dir / name;
  fs::create_directories(target);
  // Entries made without a "device" folder (tty0, ptmx below) are the ones the first test expects
  // to be left out.
  if (with_device) {
    fs::create_directories(target / "device");
  }
  // The "type" file holds a UART type; in the first test ttyS0 with "4" is listed and ttyS1 with
  // "0" is not.
  if (uart_type != nullptr) {
    std::ofstream(target / "type") << uart_type << "\n";
  }
  fs::create_directories(root / "class" / "tty");
  fs::create_directory_symlink(target, root / "class" / "tty" / name);
}

// Reduces the entries to their paths so whole lists compare in one assertion.
std::vector<std::string> Paths(const std::vector<PortEntry>& ports) {
  std::vector<std::string> paths;
  for (const PortEntry& port : ports) paths.push_back(port.path);
  return paths;
}

// Expected order compares numbers by value, so ttyUSB2 comes before ttyUSB10; ttyS1 is dropped by
// its type and tty0 and ptmx by their missing device folder.
TEST(PortListTest, ListsHardwareTtysInNaturalOrder) {
  ScratchFolder sys;
  ScratchFolder none;
  AddTty(sys.path(), "tty0", "virtual/tty", false);
  AddTty(sys.path(), "ptmx", "virtual/tty", false);
  AddTty(sys.path(), "ttyS0", "platform/serial8250/tty", true, "4");
  AddTty(sys.path(), "ttyS1", "platform/serial8250/tty", true, "0");
  AddTty(sys.path(), "ttyUSB10", "pci0000:00/usb1/1-1/1-1:1.0/tty", true);
  AddTty(sys.path(), "ttyUSB2", "pci0000:00/usb1/1-2/1-2:1.0/tty", true);
  AddTty(sys.path(), "ttyACM0", "pci0000:00/usb1/1-3/1-3:1.0/tty", true);
  // The second folder does not exist, so only hardware ports can be listed.
  const auto ports = LoadPorts(sys.path() / "class" / "tty", none.path() / "ports");
  EXPECT_EQ(Paths(ports), (std::vector<std::string>{"/dev/ttyACM0", "/dev/ttyS0", "/dev/ttyUSB2",
                                                      "/dev/ttyUSB10"}));
  for (const PortEntry& port : ports) EXPECT_FALSE(port.is_virtual) << port.path;
}

// The registration lives only inside the inner block; the checks after it show what its destructor
// leaves behind.
TEST(PortListTest, VirtualPortIsListedOnlyWhileItsEmulatorHoldsTheLock) {
  ScratchFolder sys;
  ScratchFolder runtime;
  const fs::path folder = runtime.path() / "lcdpic" / "ports";
  auto pty = platform::Pty::Open();
  ASSERT_TRUE(pty);
  {
    platform::OsError error;
    auto board = VirtualPortRegistration::Create(folder, "board1", pty->SlavePath(), &error);
    ASSERT_TRUE(board) << error.call << ": " << error.text;
    EXPECT_EQ(fs::read_symlink(board->LinkPath()), pty->SlavePath());
    // The parent folder is made owner-only (rwx for the owner, nothing else), so other users
    // cannot plant links in it.
    EXPECT_EQ((fs::status(runtime.path() / "lcdpic").permissions() & fs::perms::all),
              fs::perms::owner_all);

    const auto ports = LoadPorts(sys.path(), folder);
    ASSERT_EQ(ports.size(), 1u);
    EXPECT_EQ(ports[0].path, (folder / "board1").string());
    EXPECT_TRUE(ports[0].is_virtual);

    // The first registration still holds the name's lock, so a second one with the same name
    // fails.
    EXPECT_FALSE(VirtualPortRegistration::Create(folder, "board1", pty->SlavePath()))
        << "a live name cannot be taken twice";
  }
  // After the destructor nothing is listed and the link is gone.
  EXPECT_TRUE(LoadPorts(sys.path(), folder).empty());
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "board1")));
}

TEST(PortListTest, StaleLinkIsHiddenAndCanBeTakenOver) {
  ScratchFolder sys;
  ScratchFolder runtime;
  const fs::path folder = runtime.path() / "ports";
  fs::create_directories(folder);
  // What an emulator that died leaves: a link and a lock nobody holds.
  fs::create_symlink("/dev/pts/999", folder / "ghost");
  std::ofstream(folder / "ghost.lock").put('\n');
  // A link registered by hand, with its lock held by this test.
  fs::create_symlink("/dev/pts/998", folder / "manual");
  // flock with LOCK_EX on the lock file is what marks "manual" live; both link targets are
  // missing, so only the locks tell the two links apart.
  const int lock = open((folder / "manual.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);

  // Only the link whose lock is held is listed; the stale "ghost" is hidden.
  EXPECT_EQ(Paths(LoadPorts(sys.path(), folder)),
            (std::vector<std::string>{(folder / "manual").string()}));
  // "ghost"'s lock is free, so Create takes the name over and repoints the link at the new target.
  auto taken = VirtualPortRegistration::Create(folder, "ghost", "/dev/pts/997");
  ASSERT_TRUE(taken);
  EXPECT_EQ(fs::read_symlink(folder / "ghost"), "/dev/pts/997");
  EXPECT_EQ(Paths(LoadPorts(sys.path(), folder)),
            (std::vector<std::string>{(folder / "ghost").string(), (folder / "manual").string()}));
  // Closing the descriptor releases the flock.
  close(lock);
}

TEST(PortListTest, APortIsFoundByTheNameThatIsListed) {
  ScratchFolder runtime;
  auto board = VirtualPortRegistration::Create(runtime.path(), "bench-board", "/dev/pts/996");
  ASSERT_TRUE(board);
  const struct {
    const char* given;
    std::string resolved;
  } cases[] = {
      {"bench-board", (runtime.path() / "bench-board").string()},
      {"/dev/ttyUSB3", "/dev/ttyUSB3"},
      {"./bench-board", "./bench-board"},
      {"tty", "/dev/tty"},
      {"no-such-board", "no-such-board"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolvePortName(c.given, runtime.path()), c.resolved) << c.given;
  }
  // Destroying the registration releases its name, so the bare name no longer resolves to the
  // folder.
  board.reset();
  EXPECT_EQ(ResolvePortName("bench-board", runtime.path()), "bench-board")
      << "an emulator that ended is no longer found by name";
}

TEST(PortListTest, BadNamesAreRefused) {
  ScratchFolder runtime;
  // Empty, ".", "..", a name with a slash and one ending in ".lock" are all refused with EINVAL; a
  // ".lock" name would collide with another link's lock file.
  for (const char* name : {"", ".", "..", "a/b", "x.lock"}) {
    platform::OsError error;
    EXPECT_FALSE(VirtualPortRegistration::Create(runtime.path(), name, "/dev/pts/1", &error))
        << name;
    EXPECT_EQ(error.number, EINVAL) << name;
  }
}

TEST(PortListTest, FolderFollowsTheRuntimeDirectory) {
  const char* saved = std::getenv("XDG_RUNTIME_DIR");
  // The value is copied because setenv below may replace the storage that getenv's pointer refers
  // to.
  const std::string restore = saved != nullptr ? saved : "";
  setenv("XDG_RUNTIME_DIR", "/run/user/4242", 1);
  EXPECT_EQ(VirtualPortFolder(), fs::path("/run/user/4242/lcdpic/ports"));
  // An empty XDG_RUNTIME_DIR is treated like an unset one: the folder falls back to
  // /tmp/lcdpic-<euid>/ports.
  setenv("XDG_RUNTIME_DIR", "", 1);
  EXPECT_EQ(VirtualPortFolder(), fs::path("/tmp/lcdpic-" + std::to_string(geteuid()) + "/ports"));
  // The variable is restored, or unset again, so later tests in this process see the environment
  // they started with.
  if (saved != nullptr) {
    setenv("XDG_RUNTIME_DIR", restore.c_str(), 1);
  } else {
    unsetenv("XDG_RUNTIME_DIR");
  }
}

// A process that registers `name` -> target in `folder` and then waits to be
// killed; returns once the registration is in place.
pid_t StartRegisteredProcess(const fs::path& folder, const std::string& name, const std::string& target) {
  // The pipe carries one byte telling the parent whether the child registered.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    // The registration lives in the child, so the child holds the lock until it is killed.
    auto registration = VirtualPortRegistration::Create(folder, name, target);
    const char byte = registration ? 1 : 0;
    (void)!write(ready[1], &byte, 1);
    // The child never returns into the test runner; it waits until SIGKILL ends it.
    for (;;) pause();
  }
  close(ready[1]);
  char byte = 0;
  // read yields 0, not 1, if the child ended before writing, so a child that died also counts as
  // not registered.
  const bool registered = read(ready[0], &byte, 1) == 1 && byte == 1;
  close(ready[0]);
  // A child that failed to register is killed and reaped so that no process is left behind.
  if (!registered && pid > 0) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return pid;
}

TEST(PortListTest, OpeningAPortWhoseEmulatorWasKilledIsRefusedAndItsEntryRemoved) {
  ScratchFolder folder;
  auto pty = platform::Pty::Open();
  ASSERT_TRUE(pty);
  const pid_t emulator = StartRegisteredProcess(folder.path(), "killed", pty->SlavePath());
  ASSERT_GT(emulator, 0);
  const std::string link = (folder.path() / "killed").string();
  EXPECT_TRUE(CheckVirtualPortAlive(link)) << "alive while its emulator runs";

  // SIGKILL gives the child no chance to run the registration's destructor, so link and lock stay
  // on disk.
  ASSERT_EQ(kill(emulator, SIGKILL), 0);
  ASSERT_EQ(waitpid(emulator, nullptr, 0), emulator);
  ASSERT_TRUE(fs::is_symlink(link)) << "SIGKILL leaves the link behind";
  // With no hardware tree, the list would hold only the killed entry, and it is hidden.
  EXPECT_TRUE(LoadPorts("/nonexistent", folder.path()).empty());

  // The link still leads to a live terminal (the pty is ours): only the lock
  // tells that it is not the emulator's any more.
  platform::OsError error;
  // The check fails with kStalePortText and removes both the link and its lock file.
  EXPECT_FALSE(CheckVirtualPortAlive(link, &error));
  EXPECT_EQ(error.text, kStalePortText);
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link + ".lock")));
}

TEST(PortListTest, TheCommDeviceRefusesAStalePortButOpensALiveOne) {
  ScratchFolder folder;
  auto pty = platform::Pty::Open();
  ASSERT_TRUE(pty);
  const pid_t emulator = StartRegisteredProcess(folder.path(), "stale", pty->SlavePath());
  ASSERT_GT(emulator, 0);
  ASSERT_EQ(kill(emulator, SIGKILL), 0);
  ASSERT_EQ(waitpid(emulator, nullptr, 0), emulator);
  const std::string link = (folder.path() / "stale").string();

  TCommDevice device("", false);
  // Opening a stale link is refused, and the link is removed as part of the refusal.
  EXPECT_FALSE(device.OpenPort(link));
  EXPECT_FALSE(fs::exists(fs::symlink_status(link)));

  auto live = VirtualPortRegistration::Create(folder.path(), "live", pty->SlavePath());
  ASSERT_TRUE(live);
  EXPECT_TRUE(device.OpenPort(live->LinkPath().string()));
  device.ClosePort();
  // The slave path is not a registered link, so the check passes and touches nothing.
  EXPECT_TRUE(CheckVirtualPortAlive(pty->SlavePath())) << "a path that is no registered link is left alone";
}

}  // namespace
}  // namespace lcdpic::serial
