// Programs run as a person or a script runs them: lcdpic-board in the
// background with its first output line (the port) read back, lcdpic to
// completion with its output and exit status.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace lcdpic::testing {

struct TProcessRun {
  int Status = -1;  // exit status; -1 when killed by a signal or not run
  std::string Out;
  std::string Err;
};

inline std::string SlurpFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::vector<char*> Argv(std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  return argv;
}

// Exit status of a child, or nullopt when it has not ended within `limit`.
inline std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int raw = 0;
    const pid_t done = waitpid(pid, &raw, WNOHANG);
    if (done == pid) return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    if (done < 0 || std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Runs a program to its end, stdout and stderr into files of `dir`.
inline TProcessRun RunProgram(const std::filesystem::path& dir, std::vector<std::string> args,
                              std::chrono::milliseconds limit = std::chrono::seconds(120)) {
  const auto out = dir / "run.out", err = dir / "run.err";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  auto argv = Argv(args);
  TProcessRun run;
  const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return run;
  const auto status = WaitExit(pid, limit);
  if (!status) {
    kill(pid, SIGKILL);
    WaitExit(pid, std::chrono::seconds(10));
  }
  run.Status = status.value_or(-1);
  run.Out = SlurpFile(out);
  run.Err = SlurpFile(err);
  return run;
}

// lcdpic-board in the background. Its stdout is a pipe; Start() returns the
// first line, the port to open. Stop() sends a signal and waits for the end.
class TBoardProcess {
 public:
  TBoardProcess() = default;
  ~TBoardProcess() {
    if (FPid > 0 && !FEnded) {
      kill(FPid, SIGKILL);
      WaitExit(FPid, std::chrono::seconds(10));
    }
    if (FOut >= 0) close(FOut);
  }
  TBoardProcess(const TBoardProcess&) = delete;
  TBoardProcess& operator=(const TBoardProcess&) = delete;

  // The port path; empty when the board did not announce one in time.
  std::string Start(std::vector<std::string> args, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    auto argv = Argv(args);
    const int spawned = posix_spawn(&FPid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    FOut = pipeFds[0];
    if (spawned != 0) {
      FPid = -1;
      return {};
    }
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (FText.find('\n') == std::string::npos && ReadSome(deadline)) {
    }
    const auto end = FText.find('\n');
    return end == std::string::npos ? std::string() : FText.substr(0, end);
  }

  // Exit status after `signal` (0: none, just wait); nullopt if it did not end.
  std::optional<int> Stop(int signal, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    if (FPid <= 0) return std::nullopt;
    if (signal != 0) kill(FPid, signal);
    const auto status = WaitExit(FPid, limit);
    FEnded = status.has_value();
    if (FEnded) {
      while (ReadSome(std::chrono::steady_clock::now())) {
      }
    }
    return status;
  }

  // Reads on until the output holds `text`; false when it did not in time.
  bool WaitForOutput(const std::string& text, std::chrono::milliseconds limit = std::chrono::seconds(60)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (FText.find(text) == std::string::npos) {
      if (!ReadSome(deadline)) return false;
    }
    return true;
  }

  // Everything printed so far (once stopped: everything).
  const std::string& Output() const { return FText; }
  pid_t Pid() const { return FPid; }

 private:
  bool ReadSome(std::chrono::steady_clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd fd{FOut, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(std::max<long long>(0, left.count()))) <= 0) return false;
    char buffer[4096];
    const ssize_t got = read(FOut, buffer, sizeof buffer);
    if (got <= 0) return false;
    FText.append(buffer, static_cast<std::size_t>(got));
    return true;
  }

  pid_t FPid = -1;
  int FOut = -1;
  bool FEnded = false;
  std::string FText;
};

}  // namespace lcdpic::testing
