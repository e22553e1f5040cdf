/*
 * Loads one picture file and sends it to a board through a freshly opened port, turning every
 * failure on the way into English text. The load is tried first, so a bad file never opens the
 * port. The port is then opened at the default line rate, and one checked transfer is run with the
 * default packet size.
 */
#include "protocol/send_picture_file.h"

#include <memory>

#include "pictures/file_info.h"
#include "pictures/load_error.h"
#include "protocol/constants.h"
#include "protocol/send_img_cmd.h"
#include "serial/comm_device.h"
#include "serial/line_profile.h"

namespace lcdpic::protocol {

std::string SendPictureFile(const std::string& port, const std::string& file, std::uint8_t number) {
  std::unique_ptr<pictures::TFileInfo> entry;
  try {
    entry = pictures::CreateFileInfo(file);
  } catch (const pictures::TLoadError& error) {
    return error.what();
  }
  // A file that loads but is not a picture is refused before any port is touched.
  const auto* picture = dynamic_cast<const pictures::TImgFile*>(entry.get());
  if (picture == nullptr) return file + ": not a picture the board can show";
  serial::TCommDevice device("", false);
  device.SetBaudRate(serial::kDefaultBaudRate);
  if (!device.OpenPort(port)) {
    const auto& report = device.LastOpen();
    // Appends the open's recorded cause only when there is one, so a failure without a cause reads
    // just "cannot open <port>".
    return "cannot open " + port + (report.Status.Cause ? ": " + report.Status.Cause.text : std::string());
  }
  TSendImgCmd command(device);
  command.FWaitBack = true;
  command.FSendLen = kDefaultPacketBytes;
  command.FFileInfo = picture;
  command.FImgIndex = number;
  const bool sent = command.Execute();
  // The port is closed whether or not the picture went out; the failure text is read from the
  // command afterwards.
  device.ClosePort();
  return sent ? std::string() : command.Failure().Text();
}

}  // namespace lcdpic::protocol
