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
#include "download/board_session.h"
#include "fit_options.h"
#include "interrupts.h"
#include "protocol/constants.h"
#include "protocol/lcd_size.h"
#include "send_host.h"
#include "send_report.h"
#include "send_rows.h"
#include "serial/port_list.h"
#include "session_events.h"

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
  int PauseMs = static_cast<int>(download::kPicturePauseMs);
  int Retries = 0;
  bool Json = false;
  std::string ListFile;
  std::vector<std::string> Files;
  pictures::TFitOptions Fit;
};

class TSendRun {
 public:
  TSendRun(const TSendOptions& options, TSendReport& report)
      : FOptions(options), FReport(report), FSession(FEvents.Sink()) {}

  int Run(std::shared_ptr<TSendRows> rows) {
    FSession.Open(serial::ResolvePortName(FOptions.Port), FOptions.Baud);
    if (!ReportOpened(WaitFor(download::TSessionEventKind::Opened), std::cerr)) return kExitPort;
    const protocol::TLcdSize panel = *protocol::ParseSizeText(FOptions.Size);
    TSendHost host(FReport, {FOptions.Retries, PanelPayloadBytes(panel), !FOptions.NoCheck}, rows->Count());
    if (!FOptions.NoTest) {
      FSession.TestLink(*protocol::LcdSizeCode(FOptions.Size));
      const download::TSessionEvent tested = WaitFor(download::TSessionEventKind::LinkTested);
      if (Interrupted()) {
        std::cerr << "lcdpic: stopped during the link test; nothing was sent\n";
        FReport.Finished(host.Summary(rows->Refused(), true));
        return InterruptedStatus();
      }
      if (tested.Failure.Kind != protocol::TFailureKind::None) {
        FReport.LinkTestFailed(tested.Failure);
        std::cerr << "lcdpic: " << LinkFailedText(tested, FOptions.Size) << '\n';
        return kExitPort;
      }
    }
    FReport.Plan(rows->Count(), rows->PayloadBytes(), FOptions.Baud, FOptions.PauseMs);
    const int refused = rows->Refused();
    FSession.StartRun(Request(std::move(rows), panel));
    while (host.Handle(FEvents.Next(FSession), FSession)) {
    }
    const int failed = refused + host.Failed();
    FReport.Finished(host.Summary(refused, Interrupted()));
    if (Interrupted()) return InterruptedStatus();
    if (host.PortLost()) {
      std::cerr << "lcdpic: " << host.LostText() << '\n';
      return kExitPort;
    }
    return failed > 0 ? kExitFailed : kExitOk;
  }

 private:
  // The run's rows, from here on read by the session's thread only.
  download::TRunRequest Request(std::shared_ptr<TSendRows> rows, protocol::TLcdSize panel) const {
    download::TRunRequest request;
    request.Rows = std::move(rows);
    request.Panel = panel;
    request.Fit = FOptions.Fit;
    request.LinkTested = true;
    request.WaitBack = !FOptions.NoCheck;
    request.PauseMs = static_cast<std::uint32_t>(FOptions.PauseMs);
    return request;
  }

  download::TSessionEvent WaitFor(download::TSessionEventKind kind) {
    return FEvents.WaitFor(kind, FSession, [this](const download::TSessionEvent& event) {
      if (event.Kind == download::TSessionEventKind::LineError) FReport.LineError(event.LineErrors);
    });
  }

  const TSendOptions& FOptions;
  TSendReport& FReport;
  TSessionEvents FEvents;
  download::TBoardSession FSession;
};

// The rows to send: the files given, checked and numbered, or the list's
// records, checked as their turn comes; null, with the status, when there
// are none.
std::shared_ptr<TSendRows> RowsToSend(const TSendOptions& options, TSendReport& report, int& status) {
  const protocol::TLcdSize panel = *protocol::ParseSizeText(options.Size);
  if (!options.ListFile.empty()) {
    try {
      return std::make_shared<TListSendRows>(options.ListFile, panel, options.Fit);
    } catch (const std::runtime_error& e) {
      std::cerr << "lcdpic: " << e.what() << '\n';
      status = kExitFailed;
      return nullptr;
    }
  }
  std::shared_ptr<TFileSendRows> rows = CheckSendFiles(options.Files, panel, report, options.Fit);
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
  std::shared_ptr<TSendRows> rows = RowsToSend(options, *report, status);
  if (!rows) return status;
  if (rows->Count() == 0) {
    std::cerr << kNoPictureText << '\n';
    // Files that were given but could not be sent are a failure, not a
    // mistake in the command.
    return rows->Refused() > 0 ? kExitFailed : kExitUsage;
  }
  // Ctrl-C is seen while the main thread waits for the session.
  TInterruptGuard interrupts;
  TSendRun run(options, *report);
  return run.Run(std::move(rows));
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
