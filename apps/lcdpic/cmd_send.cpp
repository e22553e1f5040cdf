// lcdpic send --port P --size WxH [...] FILE... | --list FILE.pls: the
// window's download run from a script. Every file is checked from its
// header first; pictures of another size are refused, other files skipped.
// A list's records are read and checked each at its turn (a bad record, a
// file gone, numbered outside 1..255 or of another size is reported then),
// so a list of any length starts at once. Each picture is loaded when its
// turn comes. After the link test (unless
// --no-test) the download run sends each picture with its number, a failed
// one retried from its header up to --retries times. Ctrl-C stops the
// transfer the way the window's stop action does (a second one closes the
// port); SIGTERM, SIGQUIT and SIGHUP are taken the same way. Exit 0 when
// every picture was sent, 1 when any was refused, missing or failed, 2
// usage, 3 port or link test failure, 128 plus the signal when stopped (130
// for Ctrl-C).
#include <unistd.h>

#include <iostream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "board_link.h"
#include "commands.h"
#include "download/download_run.h"
#include "fit_options.h"
#include "interrupts.h"
#include "platform/process_messages.h"
#include "protocol/constants.h"
#include "protocol/lcd_size.h"
#include "send_host.h"
#include "send_report.h"
#include "send_rows.h"
#include "serial/comm_device.h"

namespace lcdpic::cli {
namespace {

constexpr const char* kNoPictureText = "no picture to send";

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
  std::string ListFile;
  std::vector<std::string> Files;
  pictures::TFitOptions Fit;
};

// Restores the previous message hook when the send ends.
class TMessageHook {
 public:
  explicit TMessageHook(std::function<void()> hook) : FPrevious(platform::SetProcessMessagesHook(std::move(hook))) {}
  ~TMessageHook() { platform::SetProcessMessagesHook(FPrevious); }
  TMessageHook(const TMessageHook&) = delete;
  TMessageHook& operator=(const TMessageHook&) = delete;

 private:
  std::function<void()> FPrevious;
};

class TSendRun {
 public:
  TSendRun(const TSendOptions& options, TSendReport& report) : FOptions(options), FReport(report) {
    FDevice.SetBaudRate(options.Baud);
    FDevice.SetSendDelay(kWindowSendDelayMs);
  }

  int Run(TSendRows& rows) {
    if (!OpenBoardPort(FDevice, FOptions.Port, std::cerr)) {
      return kExitPort;
    }
    const protocol::TLcdSize panel = *protocol::ParseSizeText(FOptions.Size);
    TCliDownloadHost host(rows, FReport, FDevice,
                          {FOptions.Retries, FOptions.PauseMs, panel, FOptions.Fit, !FOptions.NoCheck});
    // Ctrl-C is seen inside the transfer's waits, as the window's stop is.
    TMessageHook hook([&host] { host.HandleInterrupts(); });
    if (!FOptions.NoTest) {
      const protocol::TFailure failure =
          RunLinkTest(FDevice, *protocol::LcdSizeCode(FOptions.Size), [] { return Interrupted(); });
      if (Interrupted()) {
        std::cerr << "lcdpic: stopped during the link test; nothing was sent\n";
        FReport.Finished(host.Summary(rows.Refused(), true));
        return InterruptedStatus();
      }
      if (failure.Kind != protocol::TFailureKind::None) {
        FReport.LinkTestFailed(failure);
        std::cerr << "lcdpic: " << LinkFailedText(FDevice, FOptions.Size, failure) << '\n';
        return kExitPort;
      }
    }
    FReport.Plan(rows.Count(), rows.PayloadBytes(), FOptions.Baud, FOptions.PauseMs);
    SendAll(host);
    const int failed = rows.Refused() + host.Failed();
    FReport.Finished(host.Summary(rows.Refused(), Interrupted()));
    if (Interrupted()) return InterruptedStatus();
    if (host.PortLost()) {
      std::cerr << "lcdpic: " << PortLostText(FDevice) << '\n';
      return kExitPort;
    }
    return failed > 0 ? kExitFailed : kExitOk;
  }

 private:
  // A picture that failed for good ends a run as the window's Cancel does;
  // the host has unticked it and every picture sent, so the next run goes
  // on with the rest.
  void SendAll(TCliDownloadHost& host) {
    download::TRunSettings settings;
    settings.PortOpen = FDevice.PortOpen();
    settings.LinkTested = true;
    settings.WaitBack = !FOptions.NoCheck;
    settings.SendLen = protocol::kDefaultPacketBytes;
    while (download::DownloadRun(FDevice, host, settings) == download::TRunResult::Cancelled && !Interrupted() &&
           !host.PortLost()) {
    }
  }

  const TSendOptions& FOptions;
  TSendReport& FReport;
  serial::TCommDevice FDevice{"", false};
};

// The rows to send: the files given, checked and numbered, or the list's
// records, checked as their turn comes; null, with the status, when there
// are none.
std::unique_ptr<TSendRows> RowsToSend(const TSendOptions& options, TSendReport& report, int& status) {
  const protocol::TLcdSize panel = *protocol::ParseSizeText(options.Size);
  if (!options.ListFile.empty()) {
    try {
      return std::make_unique<TListSendRows>(options.ListFile, panel, report, options.Fit);
    } catch (const std::runtime_error& e) {
      std::cerr << "lcdpic: " << e.what() << '\n';
      status = kExitFailed;
      return nullptr;
    }
  }
  std::unique_ptr<TFileSendRows> rows = CheckSendFiles(options.Files, panel, report, options.Fit);
  const int last = rows->NumberPictures(options.FirstNumber);
  if (last > kMaxPictureNumber) {
    std::cerr << "picture numbers would run to " << last << "; the board takes " << kMinPictureNumber << " to "
              << kMaxPictureNumber << "\n";
    status = kExitUsage;
    return nullptr;
  }
  return rows;
}

int RunSend(const TSendOptions& options) {
  if (options.Files.empty() && options.ListFile.empty()) throw CLI::RequiredError("FILE or --list");
  const auto report =
      options.Json ? MakeJsonReport(std::cout) : MakeTextReport(std::cout, std::cerr, isatty(STDOUT_FILENO) != 0);
  int status = kExitOk;
  std::unique_ptr<TSendRows> rows = RowsToSend(options, *report, status);
  if (!rows) return status;
  if (rows->Count() == 0) {
    std::cerr << kNoPictureText << '\n';
    // Files that were given but could not be sent are a failure, not a
    // mistake in the command.
    return rows->Refused() > 0 ? kExitFailed : kExitUsage;
  }
  TInterruptGuard interrupts;
  TSendRun run(options, *report);
  return run.Run(*rows);
}

}  // namespace

void AddSendCommand(CLI::App& root, int& status) {
  auto options = std::make_shared<TSendOptions>();
  CLI::App* send = root.add_subcommand("send", "Send pictures to the board, as the window's download run does");
  send->add_option("--port", options->Port, "Serial port: a path, or a name that lcdpic ports shows")
      ->required();
  send->add_option("--baud", options->Baud, "Baud rate")->capture_default_str()->check(BaudRateValidator());
  send->add_option("--size", options->Size,
                   "Panel size: " + protocol::PanelListText() + " (or \"320 X 240\")")
      ->required()
      ->transform(LcdSizeTransformer());
  AddFitOptions(*send, options->Fit);
  send->add_flag("--no-check", options->NoCheck, "Do not wait for the board's acknowledgements");
  send->add_flag("--no-test", options->NoTest, "Skip the link test");
  CLI::Option* first =
      send->add_option("--first-number", options->FirstNumber, "Number of the first picture; one more per picture")
          ->capture_default_str()
          ->check(CLI::Range(1, kMaxPictureNumber));
  send->add_option("--pause-ms", options->PauseMs, "Pause after each picture sent")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  send->add_option("--retries", options->Retries, "Send a failed picture again, from its header, up to N times")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  send->add_flag("--json", options->Json,
                 "JSON lines: link_test_failed, start, progress, picture_done, picture_failed, done");
  CLI::Option* list =
      send->add_option("--list", options->ListFile, "A list file (.pls): its pictures in order, with its numbers")
          ->excludes(first);
  send->add_option("FILE", options->Files, "Picture files")->excludes(list);
  send->callback([options, &status] { status = RunSend(*options); });
}

}  // namespace lcdpic::cli
