// lcdpic send --port P --size WxH [...] FILE...: the window's download run
// from a script. Every file is loaded as the window would; pictures of
// another size are refused with the window's text, other files skipped.
// After the link test (unless --no-test) each picture is sent with its
// number, a failed one retried from its header up to --retries times.
// Ctrl-C stops the transfer the way the window's stop action does (a second
// one closes the port). Exit 0 when every picture was sent, 1 when any was
// refused or failed, 2 usage, 3 port or link test failure, 130 interrupted.
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "board_link.h"
#include "commands.h"
#include "pictures/file_info.h"
#include "platform/process_messages.h"
#include "platform/ticks.h"
#include "protocol/com_test_cmd.h"
#include "protocol/lcd_size.h"
#include "protocol/send_img_cmd.h"
#include "send_report.h"
#include "serial/comm_device.h"

namespace lcdpic::cli {
namespace {

using protocol::kMaxPictureNumber;
constexpr std::uint32_t kPauseStepMs = 10;

struct TSendOptions {
  std::string Port;
  std::int32_t Baud = kWindowBaudRate;
  std::string Size;
  bool NoCheck = false;
  bool NoTest = false;
  int FirstNumber = 1;
  int PauseMs = 1000;
  int Retries = 0;
  bool Json = false;
  std::vector<std::string> Files;
};

std::atomic<int> gInterrupts{0};

extern "C" void OnInterrupt(int) { gInterrupts.fetch_add(1); }

// Ctrl-C only counts while a run is under way; the old handler comes back.
class TInterruptGuard {
 public:
  TInterruptGuard() {
    gInterrupts = 0;
    struct sigaction action {};
    action.sa_handler = OnInterrupt;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, &FPrevious);
  }
  ~TInterruptGuard() { sigaction(SIGINT, &FPrevious, nullptr); }

 private:
  struct sigaction FPrevious {};
};

bool Interrupted() { return gInterrupts.load() > 0; }

// The window's refusal of a picture whose size is not the panel's.
std::string RefusalText(const pictures::TImgFile& picture) {
  return "文件" + picture.FFileName + "的分辨率为" + picture.GetPixelSizeText() + ",\r\n" +
         "与所选液晶分辨率不一致，不能加入该图片!";
}

struct TLoaded {
  std::vector<std::unique_ptr<pictures::TFileInfo>> Pictures;
  int Refused = 0;
};

TLoaded LoadPictures(const TSendOptions& options, protocol::TLcdSize size, TSendReport& report) {
  TLoaded loaded;
  for (const std::string& file : options.Files) {
    std::unique_ptr<pictures::TFileInfo> entry;
    try {
      entry = pictures::CreateFileInfo(file);
    } catch (const pictures::LoadError& e) {
      report.Refused(file, e.what());
      ++loaded.Refused;
      continue;
    }
    if (!pictures::IsPicture(*entry)) {
      std::cerr << "skipped (not a picture): " << file << '\n';
      continue;
    }
    const auto& picture = static_cast<const pictures::TImgFile&>(*entry);
    if (picture.FWidth != size.Width || picture.FHeight != size.Height) {
      report.Refused(file, RefusalText(picture));
      ++loaded.Refused;
      continue;
    }
    loaded.Pictures.push_back(std::move(entry));
  }
  return loaded;
}

// Sleeps between pictures; a Ctrl-C cuts it short.
void Pause(int ms) {
  const std::uint32_t start = platform::GetTickCount();
  while (!Interrupted() && platform::TickDiff(platform::GetTickCount(), start) < static_cast<std::uint32_t>(ms)) {
    platform::Sleep(kPauseStepMs);
  }
}

class TSendRun {
 public:
  TSendRun(const TSendOptions& options, TSendReport& report) : FOptions(options), FReport(report) {
    FDevice.FBaudRate = options.Baud;
    FDevice.FSendDelay = kWindowSendDelayMs;
  }

  int Run(std::vector<std::unique_ptr<pictures::TFileInfo>>& pictures, int refused) {
    if (!FDevice.OpenPort(FOptions.Port)) {
      std::cerr << kPortOpenFailedText << ' ' << FOptions.Port << '\n';
      return kExitPort;
    }
    // Ctrl-C is seen inside the transfer's waits, as the window's stop is.
    const auto previousHook = platform::SetProcessMessagesHook([this] { HandleInterrupts(); });
    const int status = TestThenSend(pictures, refused);
    platform::SetProcessMessagesHook(previousHook);
    return status;
  }

 private:
  int TestThenSend(std::vector<std::unique_ptr<pictures::TFileInfo>>& pictures, int refused) {
    if (!FOptions.NoTest && !LinkTest()) {
      if (Interrupted()) return kExitInterrupted;
      std::cerr << kLinkFailedText << '\n';
      return kExitPort;
    }
    protocol::TSendImgCmd command(FDevice);
    command.FWaitBack = !FOptions.NoCheck;
    command.FSendLen = protocol::kDefaultPacketBytes;

    int sent = 0;
    int failed = refused;
    for (std::size_t i = 0; i < pictures.size() && !Interrupted(); ++i) {
      const auto& picture = static_cast<const pictures::TImgFile&>(*pictures[i]);
      const TPictureJob job{picture.FFileName, FOptions.FirstNumber + static_cast<int>(i),
                            static_cast<std::int32_t>(picture.FPayload.size())};
      if (SendWithRetries(command, picture, job)) {
        ++sent;
        Pause(FOptions.PauseMs);
      } else if (!Interrupted()) {
        ++failed;
      }
    }
    FReport.Finished(sent, failed, Interrupted());
    if (Interrupted()) return kExitInterrupted;
    return failed > 0 ? kExitFailed : kExitOk;
  }

  bool LinkTest() {
    protocol::TComTestCmd command(FDevice);
    command.FLcdSizeCode = *protocol::LcdSizeCode(FOptions.Size);
    return command.Execute() && !Interrupted();
  }

  // True when the picture went out whole; a stop is no success.
  bool SendWithRetries(protocol::TSendImgCmd& command, const pictures::TImgFile& picture,
                       const TPictureJob& job) {
    command.FFileInfo = &picture;
    command.FImgIndex = static_cast<std::uint8_t>(job.Number);
    command.FOnProgress = [this, job](void*, std::int32_t sent, std::int32_t total) {
      FReport.Progress(job, sent, total);
    };
    for (int attempt = 1; attempt <= FOptions.Retries + 1; ++attempt) {
      FReport.Start(job, attempt);
      const bool ok = command.Execute();
      if (Interrupted()) return false;
      if (ok) {
        FReport.Done(job);
        return true;
      }
      FReport.Failed(job, attempt, attempt <= FOptions.Retries);
    }
    return false;
  }

  void HandleInterrupts() {
    const int count = gInterrupts.load();
    if (count >= 1 && !FStopped) {
      FStopped = true;
      FDevice.StopSending();
    }
    // A writer that cannot drain (a board that stopped reading) only ends
    // when the port closes.
    if (count >= 2 && !FClosed) {
      FClosed = true;
      FDevice.ClosePort();
    }
  }

  const TSendOptions& FOptions;
  TSendReport& FReport;
  serial::TCommDevice FDevice{"", false};
  bool FStopped = false;
  bool FClosed = false;
};

int RunSend(const TSendOptions& options) {
  const auto report =
      options.Json ? MakeJsonReport(std::cout) : MakeTextReport(std::cout, isatty(STDOUT_FILENO) != 0);
  TLoaded loaded = LoadPictures(options, *protocol::ParseSizeText(options.Size), *report);
  if (loaded.Pictures.empty()) {
    std::cerr << "未选择任何图像进行上传,不能发送!" << '\n';
    return kExitUsage;
  }
  const std::size_t last = options.FirstNumber + loaded.Pictures.size() - 1;
  if (last > kMaxPictureNumber) {
    std::cerr << "picture numbers would run to " << last << "; the board takes " << protocol::kMinPictureNumber << " to " << kMaxPictureNumber << "\n";
    return kExitUsage;
  }
  TInterruptGuard interrupts;
  TSendRun run(options, *report);
  return run.Run(loaded.Pictures, loaded.Refused);
}

}  // namespace

void AddSendCommand(CLI::App& root, int& status) {
  auto options = std::make_shared<TSendOptions>();
  CLI::App* send = root.add_subcommand("send", "Send pictures to the board, as the window's download run does");
  send->add_option("--port", options->Port, "Serial port path")->required();
  send->add_option("--baud", options->Baud, "Baud rate")->capture_default_str()->check(CLI::PositiveNumber);
  send->add_option("--size", options->Size, "Panel size: " + protocol::PanelListText())
      ->required()
      ->check(LcdSizeValidator());
  send->add_flag("--no-check", options->NoCheck, "Do not wait for the board's acknowledgements");
  send->add_flag("--no-test", options->NoTest, "Skip the link test");
  send->add_option("--first-number", options->FirstNumber, "Number of the first picture; one more per picture")
      ->capture_default_str()
      ->check(CLI::Range(1, kMaxPictureNumber));
  send->add_option("--pause-ms", options->PauseMs, "Pause after each picture sent")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  send->add_option("--retries", options->Retries, "Send a failed picture again, from its header, up to N times")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  send->add_flag("--json", options->Json, "JSON lines: start, progress, picture_done, picture_failed, done");
  send->add_option("FILE", options->Files, "Picture files")->required();
  send->callback([options, &status] { status = RunSend(*options); });
}

}  // namespace lcdpic::cli
