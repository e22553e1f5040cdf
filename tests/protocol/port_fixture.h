// A comm device opened on a fresh pseudo-terminal, with the board's end of
// the line in the test's hands: played by the emulator library (a
// TVirtualBoard) or by a script (TScriptBoard).
#pragma once

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

#include "board/board.h"
#include "board/virtual_board.h"
#include "bmp_builder.h"
#include "pictures/file_info.h"
#include "protocol/failure.h"
#include "script_board.h"
#include "serial/comm_device.h"
#include "temp_dir.h"

namespace lcdpic::testing {

inline constexpr std::int32_t kBaud = 128000;

class TPortFixture : public ::testing::Test {
 public:
  void SetUp() override {
    board::TLineSetupError error;
    FVirtual = board::TVirtualBoard::OnPty({"", false}, &error);
    ASSERT_TRUE(FVirtual) << error.What << ": " << error.Os.text;
    FDevice.SetBaudRate(kBaud);
    ASSERT_TRUE(FDevice.OpenPort(FVirtual->PortPath()));
  }

  void TearDown() override {
    StopEmulator();
    FScript.reset();
    FDevice.ClosePort();
  }

  // The emulator library plays the board until StopEmulator().
  // After the hang-up fault the line is dead for the tool.
  board::TBoard& StartEmulator(board::TBoardOptions options) { return FVirtual->Start(options); }
  void StopEmulator() { FLineResult = FVirtual->Stop(); }

  // The test plays the board with a script on its own thread.
  TScriptBoard& StartScript(std::function<void(TScriptBoard&)> script) {
    FScript = std::make_unique<TScriptBoard>(FVirtual->BoardFd());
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
  std::unique_ptr<board::TVirtualBoard> FVirtual;
  TTempDir FDir;
  board::TLineResult FLineResult;
  std::unique_ptr<TScriptBoard> FScript;
};

// The port was lost and the failure says the system's reason: a read or a
// write on a line whose other end went away fails with EIO, or a read meets
// end of file.
inline void ExpectLostWithLinesReason(const protocol::TFailure& failure) {
  EXPECT_EQ(failure.Kind, protocol::TFailureKind::PortLost) << failure.Text();
  EXPECT_TRUE(failure.Cause.call == "read" || failure.Cause.call == "write") << failure.Text();
  EXPECT_TRUE(failure.Text() == "the port was lost (" + failure.Cause.call + ": " + std::strerror(EIO) + ")" ||
              failure.Text() == "the port was lost (read: end of file, the other end hung up)")
      << failure.Text();
}

// Milliseconds a call took.
template <typename F>
long long TimeMs(F&& call) {
  const auto start = std::chrono::steady_clock::now();
  call();
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace lcdpic::testing
