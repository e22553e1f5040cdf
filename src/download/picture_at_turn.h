// A picture goes to the board as its file is when the picture's turn comes,
// not as it was when it joined a list: a list keeps only what it shows of
// each file (its facts) and the picture is loaded, checked for the panel and
// let go again one at a time. The window and `lcdpic send` both load through
// LoadPictureAtTurn, so a list of any length holds one picture in memory and
// a file edited, replaced or deleted after it was listed is sent as it is
// then or refused with the reason.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "pictures/file_info.h"
#include "pictures/panel_fit.h"
#include "protocol/lcd_size.h"

namespace lcdpic::download {

// What tells that a file changed: its length and the time it was last
// written. A file that cannot be looked at has neither.
struct TFileStamp {
  std::int64_t Size = -1;
  std::int64_t WrittenNs = 0;
  bool operator==(const TFileStamp&) const = default;
};

TFileStamp StampOf(const std::string& path);

// What a list row shows of its file, taken from the file's entry: the kind
// and size texts of its cells, the picture's own size, and the stamp the
// file had when they were taken.
struct TFileFacts {
  bool IsPicture = false;
  std::string Kind;       // the entry's FFileType
  std::string SizeText;   // the entry's GetSizeText
  std::string PixelSize;  // the entry's FPixelSize; empty for a file that is no picture
  pictures::TPictureSize Size;
  TFileStamp Stamp;
  bool operator==(const TFileFacts&) const = default;
};

TFileFacts FactsOf(const pictures::TFileInfo& entry, TFileStamp stamp);

// Loads the file once, as adding it to a list checks it, and keeps the
// facts alone. Throws the entry's TLoadError.
TFileFacts ReadFileFacts(const std::string& path);

// Why a picture did not load at its turn.
enum class TTurnRefusal {
  None,
  Unreadable,   // gone, unreadable or broken: Reason is the loader's own text
  NotAPicture,  // the file no longer holds a picture
  OtherSize,    // a picture the panel does not take as the fit makes it; Size says its size now
};

struct TTurnLoad {
  std::unique_ptr<pictures::TFileInfo> Entry;  // the picture, made the panel's; null when refused
  TTurnRefusal Refusal = TTurnRefusal::None;
  std::string Reason;           // in English, as the command line prints it
  pictures::TPictureSize Size;  // the picture's own size when the header could be read
};

// The file read now: its header first, so a picture of another size is
// refused before a pixel is decoded, then the whole picture made the
// panel's as `fit` asks.
TTurnLoad LoadPictureAtTurn(const std::string& path, protocol::TLcdSize panel, const pictures::TFitOptions& fit = {});

}  // namespace lcdpic::download
