#include "pictures/load_error.h"

#include <cstring>

#include "pictures/picture_limits.h"

namespace lcdpic::pictures {

LoadError OpenError(const std::string& fileName, int errnoValue) {
  return OpenError(fileName, std::string(std::strerror(errnoValue)));
}

LoadError OpenError(const std::string& fileName, const std::string& systemText) {
  return LoadError("Cannot open file \"" + fileName + "\". " + systemText);
}

LoadError NotAFileError(const std::string& fileName) {
  return LoadError("Cannot open file \"" + fileName + "\". Not a regular file");
}

LoadError InvalidBitmapError() { return LoadError("Bitmap image is not valid"); }

LoadError JpegError(int messageCode) {
  return LoadError("JPEG error #" + std::to_string(messageCode));
}

LoadError PngError(const std::string& message) { return LoadError("PNG error: " + message); }

LoadError JpegScanLimitError() {
  return LoadError("JPEG error: more than " + std::to_string(kMaxJpegScans) + " scans");
}

}  // namespace lcdpic::pictures
