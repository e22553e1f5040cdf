/*
 * Loads a listed picture when its turn comes, and records what a list row shows of a file. StampOf
 * and FactsOf capture a file's length, write time and display texts. LoadPictureAtTurn reads the
 * header first, refuses a picture that is not a picture or is the wrong size, and only then
 * decodes it for the panel. Load errors are turned into refusals rather than passed on.
 */
#include "download/picture_at_turn.h"

#include <chrono>
#include <filesystem>

#include "download/picture_rules.h"
#include "pictures/load_error.h"
#include "pictures/picture_header.h"
#include "platform/utf8_path.h"

namespace lcdpic::download {

namespace {

constexpr const char* kNoLongerAPicture = "no longer a picture";

pictures::TPictureSize OwnSize(const pictures::TPictureHeader& header) { return {header.Width, header.Height}; }

TTurnLoad Refused(TTurnRefusal why, std::string reason, pictures::TPictureSize size = {}) {
  TTurnLoad load;
  load.Refusal = why;
  load.Reason = std::move(reason);
  load.Size = size;
  return load;
}

}  // namespace

TFileStamp StampOf(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path file = platform::PathFromUtf8(path);
  const std::uintmax_t size = fs::file_size(file, error);
  // If either query fails, the default stamp (Size -1) is returned. Every file that cannot be
  // looked at therefore compares equal to every other one, and unequal to any real stamp.
  if (error) return {};
  const fs::file_time_type written = fs::last_write_time(file, error);
  if (error) return {};
  // The time since the clock's epoch is counted in nanoseconds, so two writes that share a second
  // still give different stamps.
  const auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(written.time_since_epoch()).count();
  return {static_cast<std::int64_t>(size), static_cast<std::int64_t>(ns)};
}

TFileFacts FactsOf(const pictures::TFileInfo& entry, TFileStamp stamp) {
  TFileFacts facts;
  facts.Kind = entry.FFileType;
  facts.SizeText = entry.GetSizeText();
  facts.PixelSize = entry.FPixelSize;
  // Only an entry that is a TImgFile supplies a size. For any other entry, IsPicture stays false
  // and Size stays at its default.
  if (const auto* picture = dynamic_cast<const pictures::TImgFile*>(&entry)) {
    facts.IsPicture = true;
    facts.Size = {picture->FWidth, picture->FHeight};
  }
  facts.Stamp = stamp;
  return facts;
}

TFileFacts ReadFileFacts(const std::string& path) {
  // Stamped before the read: a change during the read shows as a change.
  const TFileStamp stamp = StampOf(path);
  return FactsOf(*pictures::CreateFileInfo(path), stamp);
}

TTurnLoad LoadPictureAtTurn(const std::string& path, protocol::TLcdSize panel, const pictures::TFitOptions& fit) {
  const pictures::TPanelFit panelFit{panel.Width, panel.Height, fit};
  try {
    // Reading only the header lets a picture of the wrong size be refused before any pixel is
    // decoded.
    const pictures::TPictureHeader header = pictures::ReadPictureHeader(path);
    if (!header.IsPicture) return Refused(TTurnRefusal::NotAPicture, kNoLongerAPicture);
    if (!FitsPanel(OwnSize(header), panel, fit)) {
      return Refused(TTurnRefusal::OtherSize, pictures::PanelRefusalText(OwnSize(header), panelFit),
                     OwnSize(header));
    }
    TTurnLoad load;
    load.Size = OwnSize(header);
    // The size reported is the header's own size, not the size of the picture after fitting.
    load.Entry = pictures::CreatePanelPicture(path, panelFit);
    // The file may have changed again between its header and its load.
    if (!pictures::IsPicture(*load.Entry)) return Refused(TTurnRefusal::NotAPicture, kNoLongerAPicture);
    return load;
  } catch (const pictures::TLoadError& e) {
    return Refused(TTurnRefusal::Unreadable, e.OneLine());
  }
}

}  // namespace lcdpic::download
