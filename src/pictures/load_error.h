// The one error type of the picture layer. Its what() is the exact text the
// operator sees: the window shows it in a message box, the command line
// prints it. Its first line is the system's own text ("Bitmap image is not
// valid"); where the decoder knows more, what exactly is wrong follows on a
// line of its own, the error's detail.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>

namespace lcdpic::pictures {

class TLoadError : public std::runtime_error {
 public:
  explicit TLoadError(const std::string& text, const std::string& detail = {});

  // The first line alone, and the rest (empty when there is none).
  std::string Text() const;
  std::string Detail() const;
  // Both on one line, "text: detail", for a line of the command line.
  std::string OneLine() const;

 private:
  std::size_t FTextLength;  // of what() before the detail's line
};

// "Cannot open file \"<path>\". <system text>" for the errno of the failed call.
TLoadError OpenError(const std::string& fileName, int errnoValue);
// The same with the system's text given (Windows, whose file errors are not
// errno values).
TLoadError OpenError(const std::string& fileName, const std::string& systemText);
// The same form for something that opened but is not a regular file (a FIFO,
// a device, a socket): the system has no error of its own for that.
TLoadError NotAFileError(const std::string& fileName);
// A file that says BMP but cannot be read as one; detail names the field or
// the part of the file that is wrong.
TLoadError InvalidBitmapError(const std::string& detail);
// The JPEG decoder stopped: "JPEG error #N: " and the decoder's own words.
TLoadError JpegError(int messageCode, const std::string& message);
// libpng stopped; its own message goes into the text.
TLoadError PngError(const std::string& message);
// A JPEG of more scans than the decoder is allowed to work through
// (kMaxJpegScans).
TLoadError JpegScanLimitError();

}  // namespace lcdpic::pictures
