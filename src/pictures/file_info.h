// File entries: the in-memory object for one file of the picture list.
//
// An entry is built in one step from a file name by CreateFileInfo, which
// chooses the class from the name (and, for BMP files, from the pixel format),
// reads the file completely and closes it again. Afterwards the entry never
// changes. A failed construction throws TLoadError and leaves nothing.
//
// Entries are built, read and destroyed on one thread; because they never
// change, a transfer may read FPayload while the row that owns it lives.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "pictures/bitmap.h"
#include "pictures/load_error.h"
#include "pictures/panel_fit.h"

namespace lcdpic::pictures {

class TFileStream;
class TFileInfo;

// The entry classes, as values: what GetFileClass returns and what the
// virtual constructor is keyed by.
enum class TFileClass {
  FileInfo,
  BinFile,
  JpgFile,
  BmpFile,
  BmpFile16,
  BmpFile24,
  BmpFile32,
  PngFile,
};

// The class's own name ("TBmpFile24", ...), for scripts and logs.
const char* FileClassName(TFileClass fileClass);

// The kind of file a name promises by its own extension: the text after the
// last dot of the last component ("/" and "\" both end a folder, so a
// Windows path reads the same everywhere), ASCII case-insensitive. Folder
// names play no part: "old.bin/x.jpg" is a JPEG, "a.bin.bmp" a BMP.
enum class TNameKind { Other, Bin, Jpeg, Bmp, Png };
TNameKind NameKindOf(const std::string& fileName);

// Only the virtual constructor can make one, so no entry exists unloaded.
class TConstructKey {
  TConstructKey() = default;
  friend std::unique_ptr<TFileInfo> CreateFileInfo(TFileClass, std::unique_ptr<TFileStream>);
  friend std::unique_ptr<TFileInfo> CreatePanelPicture(const std::string&, const TPanelFit&);
};

// Any file: name and size only.
class TFileInfo {
 public:
  TFileInfo(TConstructKey, std::string fileName);
  virtual ~TFileInfo();
  TFileInfo(const TFileInfo&) = delete;
  TFileInfo& operator=(const TFileInfo&) = delete;

  // Chooses the entry class by the name's own extension (NameKindOf): ".bin",
  // ".jpg" or ".jpeg", ".bmp", ".png"; any other name is a plain TFileInfo.
  // A BMP name reads the file's headers to choose by pixel format, and so
  // can throw.
  static TFileClass GetFileClass(const std::string& fileName);
  // The same, reading a BMP's headers from a stream already open.
  static TFileClass GetFileClass(const std::string& fileName, TFileStream& stream);

  virtual TFileClass Class() const { return TFileClass::FileInfo; }

  // FFileSize as "1023B", "1.13K", "1.37M", "1.02E3K" (see size_text.h).
  std::string GetSizeText() const;

  std::string FFileName;       // exactly as given (the window passes full paths)
  std::int32_t FFileSize = 0;  // bytes
  std::string FFileType;       // kind text for the list; empty unless the class sets one
  std::string FPixelSize;      // "800 X 480" for pictures, empty otherwise
  std::vector<std::uint8_t> FPayload;  // the bytes the board receives

 protected:
  // Fills the entry from FStream. Every override runs its parent's first.
  virtual void Load();

  // Open only while the entry is being built.
  std::unique_ptr<TFileStream> FStream;

 private:
  friend std::unique_ptr<TFileInfo> CreateFileInfo(TFileClass, std::unique_ptr<TFileStream>);
  friend std::unique_ptr<TFileInfo> CreatePanelPicture(const std::string&, const TPanelFit&);
  void Construct(std::unique_ptr<TFileStream> stream);
};

// A raw data file. It is never sent, so only its size is taken: the file is
// not read, however large, and the payload stays empty.
class TBinFile : public TFileInfo {
 public:
  TFileClass Class() const override { return TFileClass::BinFile; }
  using TFileInfo::TFileInfo;

 protected:
  void Load() override;
};

// A picture: adds its size and the decoded picture the preview shows.
class TImgFile : public TFileInfo {
 public:
  // "800 X 480"; the window compares it with its panel resolution.
  std::string GetPixelSizeText() const;

  std::int32_t FWidth = 0;
  std::int32_t FHeight = 0;
  TBitmap FBitmap;

  using TFileInfo::TFileInfo;

 protected:
  void Load() override;
  // Takes width, height and pixel-size text from FBitmap and zeroes a
  // payload of two bytes per pixel.
  void TakeSizeFromBitmap();

  // The panel a picture is being made for, while CreatePanelPicture builds
  // it; empty for every other entry. A kind's Load may decode with it in
  // mind (a JPEG at a reduced scale, a PNG over its background colour);
  // the fitting itself follows the load.
  const TPanelFit* FFit = nullptr;
  // Whether a picture decoded at this size is going to be fitted after the
  // load, which replaces its payload: a kind's Load then does not pack it.
  bool FitFollows(std::int32_t width, std::int32_t height) const;

 private:
  friend std::unique_ptr<TFileInfo> CreatePanelPicture(const std::string&, const TPanelFit&);
};

// A BMP picture of any pixel format the other BMP classes do not take
// (palettes of 1, 2, 4 and 8 bits, run-length data, other 16-bit masks,
// 32-bit bit fields): packed from its colours to RGB565, high byte first.
// Its kind text names the format ("BMP 8位", "BMP 16位 5-5-5").
class TBmpFile : public TImgFile {
 public:
  // Chooses among the BMP classes by the file's pixel format.
  static TFileClass GetFileClass(TFileStream& stream);
  TFileClass Class() const override { return TFileClass::BmpFile; }
  using TImgFile::TImgFile;

  // The pixel format as the file stores it (run-length data included),
  // which names the kind.
  TPixelFormat FStoredFormat;

 protected:
  // Decodes, names the kind, then packs.
  void Load() override;
  // Fills the zeroed payload from FBitmap.
  virtual void PackPayload();
};

// 16 bits per pixel, 5-6-5 bit fields: each little-endian word high byte
// first. A file prepared for the board's byte order is taken as stored when
// the panel fit asks for it (Bmp16AsStored).
class TBmpFile16 : public TBmpFile {
 public:
  TFileClass Class() const override { return TFileClass::BmpFile16; }
  using TBmpFile::TBmpFile;

 protected:
  void PackPayload() override;
};

// 24 bits per pixel: packed to RGB565, high byte first.
class TBmpFile24 : public TBmpFile {
 public:
  TFileClass Class() const override { return TFileClass::BmpFile24; }
  using TBmpFile::TBmpFile;

 protected:
  void PackPayload() override;
};

// 32 bits per pixel without masks: packed to RGB565, fourth byte ignored.
class TBmpFile32 : public TBmpFile {
 public:
  TFileClass Class() const override { return TFileClass::BmpFile32; }
  using TBmpFile::TBmpFile;

 protected:
  void PackPayload() override;
};

// A JPEG picture, decoded to 24 bits and packed to RGB565, high byte first.
class TJpgFile : public TImgFile {
 public:
  TFileClass Class() const override { return TFileClass::JpgFile; }
  using TImgFile::TImgFile;

 protected:
  void Load() override;
};

// A PNG picture of any colour type and depth, transparency composed over
// black, packed to RGB565, high byte first.
class TPngFile : public TImgFile {
 public:
  TFileClass Class() const override { return TFileClass::PngFile; }
  using TImgFile::TImgFile;

 protected:
  void Load() override;
};

// The virtual constructor: builds a complete entry of the given class from
// the stream, which it closes.
std::unique_ptr<TFileInfo> CreateFileInfo(TFileClass fileClass, std::unique_ptr<TFileStream> stream);
std::unique_ptr<TFileInfo> CreateFileInfo(TFileClass fileClass, const std::string& fileName);
// The usual way in: class by TFileInfo::GetFileClass, then the entry.
std::unique_ptr<TFileInfo> CreateFileInfo(const std::string& fileName);
// The entry a file of that name holding these bytes would give, without a
// file (fuzzing, tests). FFileName is the name given.
std::unique_ptr<TFileInfo> CreateFileInfo(const std::string& fileName, std::span<const std::uint8_t> contents);

// An entry for a panel: a picture is loaded as CreateFileInfo loads it,
// then rotated, fitted and packed as `fit` asks (panel_fit.h); with no step
// to do, payload and all are CreateFileInfo's. Other files are loaded as
// they are. Throws TLoadError, also with PanelRefusalText for a picture that
// the Exact fit refuses.
std::unique_ptr<TFileInfo> CreatePanelPicture(const std::string& fileName, const TPanelFit& fit);

// Only picture entries (TImgFile and its descendants) are sent to the board.
bool IsPicture(const TFileInfo& entry);

}  // namespace lcdpic::pictures
