#include "pictures/load_error.h"

#include <cstring>

#include "pictures/picture_limits.h"

namespace lcdpic::pictures {

LoadError::LoadError(const std::string& text, const std::string& detail)
    : std::runtime_error(detail.empty() ? text : text + "\n" + detail), FTextLength(text.size()) {}

// Split where the constructor joined them: a file name in the text may hold
// a line break of its own.
std::string LoadError::Text() const { return std::string(what(), FTextLength); }

std::string LoadError::Detail() const {
  const std::string all = what();
  return all.size() > FTextLength ? all.substr(FTextLength + 1) : std::string();
}

std::string LoadError::OneLine() const {
  const std::string detail = Detail();
  return detail.empty() ? Text() : Text() + ": " + detail;
}

LoadError OpenError(const std::string& fileName, int errnoValue) {
  return OpenError(fileName, std::string(std::strerror(errnoValue)));
}

LoadError OpenError(const std::string& fileName, const std::string& systemText) {
  return LoadError("Cannot open file \"" + fileName + "\". " + systemText);
}

LoadError NotAFileError(const std::string& fileName) {
  return LoadError("Cannot open file \"" + fileName + "\". Not a regular file");
}

LoadError InvalidBitmapError(const std::string& detail) { return LoadError("Bitmap image is not valid", detail); }

LoadError JpegError(int messageCode, const std::string& message) {
  return LoadError("JPEG error #" + std::to_string(messageCode) + ": " + message);
}

LoadError PngError(const std::string& message) { return LoadError("PNG error: " + message); }

LoadError JpegScanLimitError() {
  return LoadError("JPEG error: more than " + std::to_string(kMaxJpegScans) + " scans");
}

}  // namespace lcdpic::pictures
