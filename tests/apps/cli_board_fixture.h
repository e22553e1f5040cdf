// The command line and the board emulator run as programs, in a folder of
// the test's own where the board also registers its virtual port.
#pragma once

#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>
#include <vector>

#include "board_process.h"
#include "temp_dir.h"

namespace lcdpic::testing {

class TCliBoardTest : public ::testing::Test {
 public:
  void SetUp() override { setenv("XDG_RUNTIME_DIR", FDir.Path().c_str(), 1); }

  std::string StartBoard(std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {LCDPIC_BOARD, "--name", FBoardName};
    args.insert(args.end(), extra.begin(), extra.end());
    const std::string port = FBoard.Start(args);
    EXPECT_FALSE(port.empty()) << "the board announced no port";
    return port;
  }

  TProcessRun Lcdpic(std::vector<std::string> args) {
    args.insert(args.begin(), LCDPIC_CLI);
    return RunProgram(FDir.Path(), args);
  }

  std::string FBoardName = "test-board";
  TTempDir FDir;
  TBoardProcess FBoard;
};

}  // namespace lcdpic::testing
