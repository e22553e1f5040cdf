// Linux backend: group membership from the credentials of this process, the
// holders from the descriptor links under /proc.
#include "platform/device_access.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <system_error>

namespace lcdpic::platform {
namespace {

namespace fs = std::filesystem;

// Both the effective group and each supplementary group count. The first call only asks how many
// groups there are, and a failing second call gives false.
bool InGroup(gid_t group) {
  if (getegid() == group) return true;
  const int count = getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Only all-digit names under /proc are process directories, so entries such as "self" are skipped.
std::optional<int> ParsePid(std::string_view text) {
  if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  return std::atoi(std::string(text).c_str());
}

// An unreadable comm file leaves the name empty.
std::string CommandName(const fs::path& process) {
  std::ifstream in(process / "comm");
  std::string name;
  std::getline(in, name);
  return name;
}

// True when one of the process's descriptors refers to the same device (or
// file) as `target`.
bool Holds(const fs::path& process, const struct stat& target) {
  // A process whose fd directory cannot be listed, because it belongs to another user or has
  // exited, yields no entries through the error code instead of throwing.
  std::error_code ec;
  for (const auto& fd : fs::directory_iterator(process / "fd", ec)) {
    struct stat info {};
    if (stat(fd.path().c_str(), &info) != 0) continue;
    // A character device matches by device number, so another node for the same device still
    // counts. Any other file matches by device and inode.
    const bool same = S_ISCHR(target.st_mode) ? (S_ISCHR(info.st_mode) && info.st_rdev == target.st_rdev)
                                              : (info.st_dev == target.st_dev && info.st_ino == target.st_ino);
    if (same) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> GroupNotJoined(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  // Group access counts only when the group can both read and write.
  const bool group_grants = (info.st_mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
  if (!group_grants || InGroup(info.st_gid)) return std::nullopt;
  // With no group entry, the numeric id is returned as text.
  if (const group* entry = getgrgid(info.st_gid); entry != nullptr) return std::string(entry->gr_name);
  return std::to_string(info.st_gid);
}

std::vector<DeviceHolder> DeviceHolders(const std::string& path) {
  std::vector<DeviceHolder> holders;
  struct stat target {};
  if (stat(path.c_str(), &target) != 0) return holders;
  std::error_code ec;
  for (const auto& process : fs::directory_iterator("/proc", ec)) {
    const std::optional<int> pid = ParsePid(process.path().filename().string());
    if (!pid || !Holds(process.path(), target)) continue;
    holders.push_back(DeviceHolder{*pid, CommandName(process.path())});
  }
  // /proc is listed in no promised order, so the holders are sorted by pid.
  std::sort(holders.begin(), holders.end(),
            [](const DeviceHolder& a, const DeviceHolder& b) { return a.pid < b.pid; });
  return holders;
}

}  // namespace lcdpic::platform
