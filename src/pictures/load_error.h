// The one error type of the picture layer. Its what() is the exact text the
// operator sees: the window shows it in a message box, the command line
// prints it.
#pragma once

#include <stdexcept>
#include <string>

namespace lcdpic::pictures {

class LoadError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "Cannot open file \"<path>\". <system text>" for the errno of the failed call.
LoadError OpenError(const std::string& fileName, int errnoValue);
// The same with the system's text given (Windows, whose file errors are not
// errno values).
LoadError OpenError(const std::string& fileName, const std::string& systemText);
// The same form for something that opened but is not a regular file (a FIFO,
// a device, a socket): the system has no error of its own for that.
LoadError NotAFileError(const std::string& fileName);
// A file that says BMP but cannot be read as one.
LoadError InvalidBitmapError();
// The JPEG decoder stopped; its message number goes into the text.
LoadError JpegError(int messageCode);
// libpng stopped; its own message goes into the text.
LoadError PngError(const std::string& message);
// A JPEG of more scans than the decoder is allowed to work through
// (kMaxJpegScans).
LoadError JpegScanLimitError();

}  // namespace lcdpic::pictures
