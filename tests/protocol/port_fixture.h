// A comm device opened on a fresh pseudo-terminal, with the board's end of
// the line in the test's hands: played by the emulator library (TBoardLine)
// or by a script (TScriptBoard).
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <thread>

#include "board/board.h"
#include "board/board_line.h"
#include "bmp_builder.h"
#include "pictures/file_info.h"
#include "platform/pty.h"
#include "script_board.h"
#include "serial/comm_device.h"
#include "temp_dir.h"

namespace lcdpic::testing {

inline constexpr std::int32_t kBaud = 128000;

class TPortFixture : public ::testing::Test {
 public:
  void SetUp() override {
    platform::OsError error;
    FPty = platform::Pty::Open(false, &error);
    ASSERT_TRUE(FPty) << error.call << ": " << error.text;
    FDevice.FBaudRate = kBaud;
    ASSERT_TRUE(FDevice.OpenPort(FPty->SlavePath()));
  }

  void TearDown() override {
    StopEmulator();
    FScript.reset();
    FDevice.ClosePort();
  }

  // The emulator library plays the board until StopEmulator().
  board::TBoard& StartEmulator(board::TBoardOptions options) {
    FBoard = std::make_unique<board::TBoard>(options);
    FLine = std::make_unique<board::TBoardLine>(FPty->MasterFd(), *FBoard);
    FLineThread = std::thread([this] {
      FLineResult = FLine->Run();
      // The hang-up fault: the line goes dead for the tool.
      if (FLineResult.End == board::TLineResult::TEnd::HungUp) FPty->CloseMaster();
    });
    return *FBoard;
  }
  void StopEmulator() {
    if (!FLine) return;
    FLine->Stop();
    FLineThread.join();
    FLine.reset();
  }

  // The test plays the board with a script on its own thread.
  TScriptBoard& StartScript(std::function<void(TScriptBoard&)> script) {
    FScript = std::make_unique<TScriptBoard>(FPty->MasterFd());
    FScript->Start(std::move(script));
    return *FScript;
  }

  // A real 24-bit BMP of the given size, loaded as the window would. Its
  // neighbouring pixels differ, so a lost, doubled or shifted byte shows.
  std::unique_ptr<pictures::TFileInfo> Picture(int width, int height) {
    TBmpLayout layout;
    layout.Width = width;
    layout.Height = height;
    for (int y = 0; y < height; ++y) {
      std::vector<std::uint8_t>& row = layout.Rows.emplace_back();
      for (int x = 0; x < width; ++x) {
        row.push_back(static_cast<std::uint8_t>(x ^ y));              // blue
        row.push_back(static_cast<std::uint8_t>(y * 3 + x * 7));      // green
        row.push_back(static_cast<std::uint8_t>(x * 5 + y));          // red
      }
    }
    const std::string name = "p" + std::to_string(width) + "x" + std::to_string(height) + ".bmp";
    auto entry = pictures::CreateFileInfo(FDir.Write(name, BuildBmp(layout)));
    EXPECT_TRUE(pictures::IsPicture(*entry));
    return entry;
  }

  static const pictures::TImgFile* AsImg(const std::unique_ptr<pictures::TFileInfo>& entry) {
    return dynamic_cast<const pictures::TImgFile*>(entry.get());
  }

  serial::TCommDevice FDevice{"", false};
  std::unique_ptr<platform::Pty> FPty;
  TTempDir FDir;
  std::unique_ptr<board::TBoard> FBoard;
  std::unique_ptr<board::TBoardLine> FLine;
  std::thread FLineThread;
  board::TLineResult FLineResult;
  std::unique_ptr<TScriptBoard> FScript;
};

// Milliseconds a call took.
template <typename F>
long long TimeMs(F&& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace lcdpic::testing
